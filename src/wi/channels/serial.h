// Sub-file 3 of pseudo-file 1000: a serial or terminal device named by a
// path. Write 6 sets the device path (a character vector) or the six
// reading parameters (terminator, most characters, time-out in
// milliseconds, echo, stop on interrupt, strip parity); writes 5 and 7 send
// characters raw or translated for an APL terminal; reads 6 and 7 receive
// them raw or translated. The device is opened for each request without
// waiting on it (O_NONBLOCK), switched to raw mode, and restored and closed
// at the end; reads and writes wait at most their time-outs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zolt {

// The process-wide state of the channel, shared by all tasks.
struct SerialState {
  std::string terminal;  // the device path (font code), at most 99 characters
  std::array<int32_t, 6> parameters{};
};
SerialState& serial_state();

// What a request reaches of its task: the session window for echo, and the
// interrupt poll (true when an interrupt is pending, which it takes).
struct SerialTask {
  std::function<void(const uint8_t* text, size_t n)> echo;
  std::function<bool()> interrupted;
};

// A write that makes no progress for this long fails with 68.
inline constexpr int kSerialWriteTimeoutMs = 10000;

// 0, or 4 (result space under 32 bytes), 24 an unknown subcode, 68 the
// device cannot be opened, set, read or written.
int serial_read(int32_t subcode, uint8_t* result, int32_t space, const SerialTask& task);
// 0, or 12, 16, 20, 24, 68 as the write rules say.
int serial_write(int32_t subcode, const uint8_t* value);

}  // namespace zolt
