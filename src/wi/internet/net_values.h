// The values the mail and HTTP objects exchange with APL besides their
// texts (which go to and come from the network in UTF-8,
// wi/core/qwi_utf8_text.h): the host and port of a server, the "status"
// pair and the answer of an operation that the user interrupted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

// A mail server as "host" names it: a name or address, optionally followed
// by ":" and a port (1 to 65535) when the server listens elsewhere than on
// the protocol's own port; `port` is `standard` without one.
void split_host_port(std::string_view text, std::string& host, int& port, int standard);

// "timeout" set: one integer of milliseconds for the engine, which refuses
// one whose whole seconds would not read back within 32 bits (DOMAIN ERROR,
// the setting unchanged).
int set_timeout(const uint8_t* value, const std::function<bool(int64_t)>& engine_set);
// "timeout" read: the engine's milliseconds (within 32 bits, as set_timeout
// keeps them).
int put_timeout(uint8_t* result, int32_t space, int64_t milliseconds);

// "status": whether the object is connected, and its latest error number.
int put_net_status(uint8_t* result, int32_t space, bool connected, int32_t error);

// The answer of an operation that failed with `failure` (an APL error
// number or a result the object reports): INTERRUPT when the wait was ended
// by the user (the engine's error number says so), else `failure`.
int interrupted_or(int32_t latest_error, int failure);
bool was_interrupted(int32_t latest_error);

}  // namespace zolt
