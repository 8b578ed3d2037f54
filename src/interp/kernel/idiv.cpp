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
  // Shift and subtract, one quotient bit per step.
  uint64_t rem = high;
  uint32_t q = 0;
  for (int i = 31; i >= 0; i--) {
    rem = rem << 1 | ((low >> i) & 1);
    q <<= 1;
    if (rem >= divisor) {
      rem -= divisor;
      q |= 1;
    }
  }
  low = q;
  return uint32_t(rem);
}

}  // namespace zolt
