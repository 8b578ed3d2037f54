// Unsigned division helpers of the number formatter and the random-number
// primitives.
#pragma once

#include <cstdint>

namespace zolt {

// dividend := dividend / divisor; returns the remainder. A zero divisor is
// the divide-by-zero trap.
uint32_t idiv(uint32_t& dividend, uint32_t divisor);
// Divides the 64-bit value (high, low) by divisor, the quotient replacing
// low (high must be below the divisor); returns the remainder.
uint32_t idiv_skip(uint32_t& low, uint32_t high, uint32_t divisor);

}  // namespace zolt
