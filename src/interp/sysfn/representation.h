// Data representation: characters to and from their internal codes and
// Unicode code points, the storage type of a value, the same bits seen as
// another type, and the hexadecimal digits of a dump.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

// Monadic ⎕DR: the integer scalar (type - 3) / 2 of the storage type of the
// argument in `argr` (1 boolean, 2 integer, 3 floating, 4 character, 5
// 16-byte elements, 6 nested, 8 progression); an empty integer vector whose
// object is not the 16 bytes of its plain form gives 5. Returns state 2.
int sfdr_monadic(Ws& ws);
// Dyadic ⎕DR: the bits of the simple right argument seen as the type the
// left argument names (1 boolean, 2 integer, 3 floating, 4 character), in
// the system's order (most significant byte and bit first); each row is
// padded with zero bits to a whole item of a wider type.
int sfdr_dyadic(Ws& ws);
// ⎕AF: characters to their internal codes and integers 0 to 255 back.
int sfaf_monadic(Ws& ws);
// ⎕UCS: characters to Unicode code points and code points 0 to 65535 back.
int sfucs_monadic(Ws& ws);

// The storage of a simple array as the bytes of the system's order: the
// elements one after another, integers and floats most significant byte
// first, booleans packed most significant bit first (whole 32-bit words),
// characters as they are. A progression gives its integers. False for a
// type that has no such view (nested, 16-byte items).
bool canonical_bytes(wsoff o, std::vector<uint8_t>& out, const Ws& ws);

// The hexadecimal digit (internal code) of the low 4 bits of v, and the two
// digits of a byte, high first; each returns the advanced output pointer.
uint8_t* puthex_n(uint32_t v, uint8_t* out);
uint8_t* puthex_b(uint8_t b, uint8_t* out);

}  // namespace zolt
