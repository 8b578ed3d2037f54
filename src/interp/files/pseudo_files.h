// Pseudo-file 1000: numbered channels to host services that are not files,
// reached by ⍇ and ⍈ with the library number 1000. The first number of the
// request is the channel (sub-file), the second an item code, the third and
// fourth two arguments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// A read: builds one workspace value in `buffer` (its first word left to the
// caller) within `size` bytes and returns 4; or returns 0 with the error
// number of a host half in `item`. Refusals of the kernel raise their APL
// error at once.
int rd1000(int32_t subfile, int32_t& item, int32_t arg1, int32_t arg2, uint8_t* buffer, int32_t size, Ws& ws);
// A write of the value (the object at `value`): 4, or 0 with the error number
// in `item`.
int wr1000(int32_t subfile, int32_t& item, int32_t arg1, int32_t arg2, wsoff value, int32_t value_size, Ws& ws);

// The checks of an integer (or boolean, at most 120) and of a character
// array whose axes but the last have length 1: the element count, which must
// be n when n is 0 or more (a scalar only when n is at most 1). DOMAIN ERROR
// and LENGTH ERROR. `out` receives the integers.
uint32_t check_intvec(int32_t n, wsoff value, std::vector<int32_t>& out, Ws& ws);
uint32_t check_chrvec(int32_t n, wsoff value, Ws& ws);

// Whether the sub-file is a host channel (1 to 5, 8, 13, 16, 18, 19), and
// the APL error of a host channel's error number: 4 WS FULL, 12 DOMAIN, 16
// RANK, 20 LENGTH, 24 NONCE, 28 VALUE, 88 LOGICAL UNIT NOT FOUND, any other
// FILE I/O ERROR.
bool is_host_channel(int32_t subfile);
[[noreturn]] void host_channel_error(int32_t code, Ws& ws);

// Header of an n-character vector in a result buffer; its total size.
uint32_t return_cv(uint32_t n, uint8_t* buffer);

// The width of each of the ten rows of the ⎕MOUNT table.
inline int qmount_width() { return 255; }

// The channel state of the task: the channel text and the request names.
struct ChannelState {
  static constexpr uint32_t kTextMax = 1792;
  static constexpr uint32_t kObjMax = 315;
  static constexpr uint32_t kPropMax = 105;
  uint8_t text[kTextMax] = {};
  int32_t textlen = 0;
  wsoff shared_var = 0;  // symbol-table entry remembered by sub-file 20, 0 none
  itext propname, objname, objpath;
};
ChannelState& channel_state(Ws& ws);

// A window-interface request with its value given as an image (⎕WI builds
// the value list outside the workspace): 4, or 0 with the error number in
// `item`.
int w_file21_value(int32_t& item, const uint8_t* value, Ws& ws);

}  // namespace zolt
