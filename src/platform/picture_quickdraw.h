// QuickDraw pictures (PICT data from other systems) checked whole: nothing
// here draws them (they show their frame), but data taken as one must be
// one, its opcodes walked from the version opcode to the end of the
// picture, each with the length its data has, all within the bytes.
#pragma once

#include <cstdint>
#include <span>

namespace zolt {

// Whether the bytes (the 2-byte size and 8-byte frame first, as in memory:
// no file header) are a QuickDraw picture of version 1 or 2 whose opcodes
// all lie within them, up to its end-of-picture opcode (bytes after it are
// allowed). False for data whose version opcode is missing, is followed by
// what no opcode walk takes, or that ends before the end of its picture.
bool IsWholeQuickDrawPicture(std::span<const uint8_t> bytes);

}  // namespace zolt
