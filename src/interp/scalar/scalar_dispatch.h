// Scalar primitive dispatch: the drivers that apply a scalar primitive to
// simple arrays whose argument-control blocks and result are set up, through
// a typed loop chosen by the storage types (`_xmnoptab`, `_xdyoptab`) or
// element by element through the 80-bit routines of the slow tables.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// eflags bit: take the element path (a boolean argument starting inside a
// word; also forces the element path for checking the typed loops).
inline constexpr uint8_t EF_ELEMENT_PATH = 0x02;

// The dyadic driver on argl, argr into argz: 0 when the result is complete,
// non-zero when an integer result does not fit (the caller redoes the
// primitive with a float result).
int xdy_scalar(Ws& ws);
// The monadic driver on argr into argz; same answers.
int xmn_scalar(Ws& ws);
// The element paths by themselves (the fallbacks of the drivers).
int xdy_scalar_elements(Ws& ws);
int xmn_scalar_elements(Ws& ws);

// The kernel that the `_xdyoptab` entry at byte offset `entry_off` names,
// on the caller's cursors (left advanced), steps and count: 0 when done,
// -1 when the kernel declines the primitive, any other value when the
// result type is too narrow.
int scalar_optimised_dyadic(uint32_t entry_off, uint32_t kflags, uint32_t primoff, uint8_t*& z,
                            uint8_t*& l, uint8_t*& r, uint32_t lstep, uint32_t rstep,
                            uint32_t count, Ws& ws);

// Z := L f R (or Z := f R) by the 80-bit element routine of the primitive at
// offset primoff in `_prims_scalar_dyadic_slow` (`_prims_scalar_monadic_slow`).
void scalar_prim_dyadic_slow(uint32_t primoff, Ws& ws);
void scalar_prim_monadic_slow(uint32_t primoff, Ws& ws);

}  // namespace zolt
