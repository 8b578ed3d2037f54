// Unsigned division helpers.
#include "interp/kernel/idiv.h"

#include "interp/scalar/qnd68k.h"

namespace zolt {

uint32_t idiv(uint32_t& dividend, uint32_t divisor) {
  if (divisor == 0) _qnd_divide_by_zero_trap();
  uint32_t r = dividend % divisor;
  dividend /= divisor;
  return r;
}

uint32_t idiv_skip(uint32_t& low, uint32_t high, uint32_t divisor) {
  if (high == 0) return idiv(low, divisor);
  if (divisor == 0) _qnd_divide_by_zero_trap();
  if (high >= divisor) _qnd_flow_error_trap();  // the quotient would not fit
  // The quotient of shift and subtract, by the machine's 64-bit division.
  const uint64_t n = uint64_t(high) << 32 | low;
  low = uint32_t(n / divisor);
  return uint32_t(n % divisor);
}

}  // namespace zolt
