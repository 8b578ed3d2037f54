// The decimal of a given number of significant digits nearest to a binary
// number F x 2^E, computed exactly in integer arithmetic: the same digits on
// every host, whatever its floating point, its C library or its rounding mode.
#pragma once

#include <cstdint>

namespace zolt {

// The first 19 significant digits of F x 2^E (F > 0 and below 2^62, 2^E
// within the range of a double's halves), truncated: D in [10^18, 10^19),
// the decimal exponent k of its first digit (F x 2^E = D x 10^(k-18) and a
// part below one unit of D), and whether that part is not 0.
struct Digits19 {
  uint64_t digits;
  bool sticky;
  int32_t exp10;
};
Digits19 decimal_digits(uint64_t f, int32_t e);

// The p significant digits (1 <= p <= 18) nearest to the number: D in
// [10^(p-1), 10^p) and the decimal exponent k of its first digit. A number
// exactly halfway between two takes the lower one.
struct Decimal {
  uint64_t digits;
  int32_t exp10;
};
Decimal round_decimal(const Digits19& d, int p);

}  // namespace zolt
