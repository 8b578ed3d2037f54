// Sub-file 19 of pseudo-file 1000: blocks of host memory for APL programs.
// Relocatable blocks (handles) and fixed blocks (pointers) are allocated,
// freed, locked, unlocked and resized, and bytes are copied out of and into
// them. Blocks are known by the ids of the host registry (host_blocks.h);
// every copy stays inside the block named, within its current size.
#pragma once

#include <cstdint>

namespace zolt {

// Reading: subcodes 1-8 answer an integer scalar, 9 and 10 a character
// vector of the block's bytes. 0, or an error number: 4 no room, 12 an
// unknown id or one of the wrong kind, or a copy outside the block, 24 an
// unknown subcode.
int memory_read(int32_t subcode, int32_t a, int32_t b, uint8_t* result, int32_t space);
// Writing: the character vector's bytes, untranslated, into fixed block a
// (9) or into relocatable block a from byte b on (10).
int memory_write(int32_t subcode, int32_t a, int32_t b, const uint8_t* value);

}  // namespace zolt
