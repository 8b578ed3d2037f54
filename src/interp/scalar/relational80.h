// The relational functions = ≠ < ≤ ≥ > on the 80-bit registers (the element
// path, match and membership, case lists): tolerant equality of L and R
// under ⎕CT, the relational element routines built on it and on the
// tolerant ≥, and the exact relations of 32-bit integers.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// 0 when L and R are tolerantly equal, 4 when not. A character equals only
// the same character; integers and booleans compare exactly; tolerance
// applies when a floating-point element takes part. L, R and Z are left as
// they were.
int ckeq(Ws& ws);
// Exact: 0 when the ten bytes of L and R are identical, 4 when not.
int ckeq2e(Ws& ws);
// Orders L and R by magnitude (L counts as the larger on a tie): returns
// the doubled sign-and-exponent word of the larger, its mantissa words
// through hi1 and lo1, the doubled word and mantissa words of the other
// through se2, hi2 and lo2.
uint32_t gtlrg(uint32_t& hi1, uint32_t& lo1, uint32_t& se2, uint32_t& hi2, uint32_t& lo2, Ws& ws);

// The relational element routines: Z := 1 when the relation of L to R holds,
// else 0; they return the comparison's code (0 true for =, ≥; see each).
int equalo(Ws& ws);   // =
int nequalo(Ws& ws);  // ≠
int gteo(Ws& ws);     // ≥
int lto(Ws& ws);      // <
int lteo(Ws& ws);     // ≤
int gto(Ws& ws);      // >

// Exact relations of integers: Z := 1 when a op b holds, Z untouched otherwise.
void equali(int32_t a, int32_t b, Ws& ws);
void nequali(int32_t a, int32_t b, Ws& ws);
void gtei(int32_t a, int32_t b, Ws& ws);
void lti(int32_t a, int32_t b, Ws& ws);
void gti(int32_t a, int32_t b, Ws& ws);
void ltei(int32_t a, int32_t b, Ws& ws);
// The one of them that `_prims_scalar_relational_integer` names for the
// primitive at offset primoff.
void scalar_rel_i_ii(uint32_t primoff, int32_t a, int32_t b, Ws& ws);

}  // namespace zolt
