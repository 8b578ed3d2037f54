// The values the mail and HTTP objects exchange with APL: texts read in the
// font code and answered back in the internal code (line ends as APL keeps
// them: CR LF pairs as one CR where the object says so), the "status" pair,
// the "timeout" and the answer of an operation that the user interrupted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wi/core/qwi_values.h"

namespace zolt {

// A text of at most `max` characters (a character scalar, vector or one-row
// matrix), in the font code: 0 or the reader's error.
int read_font_text(const uint8_t* value, std::string& out, int32_t max);
// A text of any length in the font code.
int read_long_font_text(const uint8_t* value, std::string& out);

// A font-code text as a character vector in the internal code; with
// `crlf_to_cr` each CR LF pair becomes one CR.
Image font_text_image(std::string_view font_text, bool crlf_to_cr = false);
int put_font_text(uint8_t* result, int32_t space, std::string_view font_text, bool crlf_to_cr = false);
// A list of font-code texts as a nested vector, or an empty character
// vector when there are none.
Image font_text_list_image(const std::vector<std::string>& texts);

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
