// Number scanning: the tokeniser's entry to the number scanner.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Reads the run of numbers that begins with `first` (already taken from the
// text) and appends one numeric constant at the token cursor. status: 0 text
// exhausted; 1 the returned character (already taken) follows the numbers;
// 2 the returned character must become a one-byte token at once.
int do_numeric_scan(uint8_t first, int& status, uint32_t& bytecount, uint32_t& textcount,
                    wsoff& tokcur, const uint8_t*& textcur, wsoff lenfield, Ws& ws);

}  // namespace zolt
