// Dyadic typed loops with integer results.
#include "interp/scalar/kernels_dyadic_int.h"

#include "interp/scalar/fastpath_int.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/scalar/scalar_typed_tables.h"

namespace zolt {

using namespace kern;

namespace {

// Readers of one argument's elements as integers.
struct IntArg {
  uint8_t* p;
  uint32_t step;
  int32_t value() const { return ldi(p); }
  void advance() { p += step; }
};
// A packed boolean argument: the bit at the position (31 first), which falls
// by one per element unless the argument is single.
struct BitArg {
  uint8_t* p;
  bool single;
  int pos = 31;
  int32_t value() const { return int32_t((ldw(p) >> pos) & 1); }
  void advance() {
    // A single argument stops at the first test, so its position never falls. Otherwise the 32nd
    // advance takes pos below 0, and reading goes on at bit 31 of the next word.
    if (!single && --pos < 0) {
      pos = 31;
      p += 4;
    }
  }
};

using ElementRoutine = int (*)(int32_t&, int32_t, Ws&);

// The element loop: left op right through the element routine, stored 4
// bytes at a time; a non-zero code stops it at once with the cursors on the
// failing element.
template <ElementRoutine F, class L, class R>
int element_run(uint8_t*& z, L& la, R& ra, uint8_t*& l, uint8_t*& r, uint32_t count, Ws& ws) {
  uint8_t* zp = z;
  Countdown poll(count);
  int rc = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // v goes in as the left operand and comes back as the result, so it must be loaded afresh for
    // each element.
    int32_t v = la.value();
    rc = F(v, ra.value(), ws);
    // Leaving before the store and the two advances keeps the cursors in step: if the sixth
    // element fails, five results are stored and z is 20 bytes on.
    if (rc != 0) break;
    sti(zp, v);
    zp += 4;
    la.advance();
    ra.advance();
    poll.step(ws);
  }
  z = zp;
  l = la.p;
  r = ra.p;
  return rc;
}

template <class L, class R>
int element_loop(uint32_t primoff, uint8_t*& z, L la, R ra, uint8_t*& l, uint8_t*& r,
                 uint32_t count, Ws& ws) {
  // The label is resolved once, and each case is a loop with its own element routine as template
  // argument. Label 0 is declined before an element is read, with the caller's cursors untouched.
  switch (prim_label(_prims_scalar_dyadic_i_ii, primoff)) {
    case 0: return K_ELEMENT_PATH;
    case DI_FILL: return element_run<sfillfi>(z, la, ra, l, r, count, ws);
    case DI_TIMES: return element_run<multfd>(z, la, ra, l, r, count, ws);
    case DI_PLUS: return element_run<plusdf>(z, la, ra, l, r, count, ws);
    case DI_MINUS: return element_run<minusf>(z, la, ra, l, r, count, ws);
    case DI_MAX: return element_run<maxfd>(z, la, ra, l, r, count, ws);
    case DI_MIN: return element_run<minfd>(z, la, ra, l, r, count, ws);
    case DI_RES: return element_run<resfd>(z, la, ra, l, r, count, ws);
    case DI_POW: return element_run<starfd>(z, la, ra, l, r, count, ws);
    case DI_BINOM: return element_run<factfd>(z, la, ra, l, r, count, ws);
    default: _qnd_flow_error_trap();
  }
}

}  // namespace

int call_superopt_i_ii(uint32_t label, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv,
                       uint32_t radv, uint32_t count, Ws& ws) {
  switch (label) {
    case SI_TIMES: return mult_i_ii(z, l, r, ladv, radv, count, ws);
    case SI_PLUS: return plus_i_ii(z, l, r, ladv, radv, count, ws);
    case SI_MINUS: return minus_i_ii(z, l, r, ladv, radv, count, ws);
    case SI_MAX: return max_i_ii(z, l, r, ladv, radv, count, ws);
    case SI_MIN: return min_i_ii(z, l, r, ladv, radv, count, ws);
    default: _qnd_flow_error_trap();
  }
}

int xdyiii(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
           uint32_t rstep, uint32_t count, Ws& ws) {
  // Both arguments are already integers, so the whole-vector routine can read them in place,
  // single or advancing, through their steps.
  if (const uint32_t sup = prim_label(_prims_superopt_i_ii, primoff))
    return call_superopt_i_ii(sup, z, l, r, lstep, rstep, count, ws);
  return element_loop(primoff, z, IntArg{l, lstep}, IntArg{r, rstep}, l, r, count, ws);
}

int xdybii(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws) {
  const uint32_t sup = prim_label(_prims_superopt_i_ii, primoff);
  // The whole-vector routines read 32-bit integers, so a boolean argument can use them only when
  // it is single. An advancing one is unpacked bit by bit through BitArg.
  if (sup && rstep == 0) {
    // The single right boolean as the integer 0 or 1 in a scratch word.
    uint8_t scratch[4];
    // The single element is the top bit, and the unsigned shift by 31 brings it down to 0 or 1
    // with the other bits gone.
    sti(scratch, int32_t(ldw(r) >> 31));
    // The routine gets a cursor into the scratch word, so r itself stays put; the step of 0 keeps
    // it on that one word.
    uint8_t* rs = scratch;
    return call_superopt_i_ii(sup, z, l, rs, lstep, 0, count, ws);
  }
  return element_loop(primoff, z, IntArg{l, lstep}, BitArg{r, (kflags & KF_RIGHT_SINGLE) != 0},
                      l, r, count, ws);
}

int xdyibi(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws) {
  const uint32_t sup = prim_label(_prims_superopt_i_ii, primoff);
  // The mirror case: the single left boolean becomes an integer, and ls is handed over in place of
  // l.
  if (sup && lstep == 0) {
    uint8_t scratch[4];
    sti(scratch, int32_t(ldw(l) >> 31));
    uint8_t* ls = scratch;
    return call_superopt_i_ii(sup, z, ls, r, 0, rstep, count, ws);
  }
  return element_loop(primoff, z, BitArg{l, (kflags & KF_LEFT_SINGLE) != 0}, IntArg{r, rstep},
                      l, r, count, ws);
}

int xdybbi(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t,
           uint32_t, uint32_t count, Ws& ws) {
  // Two booleans have no whole-vector route here, so even × and + go bit by bit; 1 + 1 gives 2,
  // stored as a 4-byte integer.
  return element_loop(primoff, z, BitArg{l, (kflags & KF_LEFT_SINGLE) != 0},
                      BitArg{r, (kflags & KF_RIGHT_SINGLE) != 0}, l, r, count, ws);
}

}  // namespace zolt
