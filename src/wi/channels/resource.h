// Sub-file 18 of pseudo-file 1000: resources of the current resource file
// (resource_file.h) as character vectors of their bytes, untranslated: read
// (subcode 1), replaced (write 1) and extended (write 2). The type is four
// characters packed into 32 bits (first in the most significant byte), the
// id 16 bits.
#pragma once

#include <cstdint>

namespace zolt {

// 0, or 4 no room, 24 another subcode, 68 unreadable, 88 no such resource.
int resource_read(int32_t subcode, int32_t type, int32_t id, uint8_t* result, int32_t space);
// 0, or 12 not a character vector, 24 another subcode, 68 the resource
// cannot be written (or, appending, does not exist).
int resource_write(int32_t subcode, int32_t type, int32_t id, const uint8_t* value);

}  // namespace zolt
