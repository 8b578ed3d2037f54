// Scalar primitive dispatch: typed loops by storage types, the element path
// through the 80-bit routines.
#include "interp/scalar/scalar_dispatch.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/elem_circular.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/elem_residue.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/kernels_dyadic_bool.h"
#include "interp/scalar/kernels_dyadic_flt.h"
#include "interp/scalar/kernels_dyadic_int.h"
#include "interp/scalar/kernels_monadic.h"
#include "interp/scalar/kernels_monadic_flt.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/relational80.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/structural/roll.h"

namespace zolt {

using namespace wsf;

namespace {

// The offset formulas of the type tables hold only for these four types, so both drivers test with
// this before they index. A left type of 13 with right and result type 5 would give 52 + 80 + 5 -
// 105 = 32, which is the entry for boolean left, integer right.
bool simple_numeric_or_char(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR; }

// The data cursor of a block: its object plus its cursor.
uint8_t* data_cursor(wsoff blk, Ws& ws) {
  // The cursor is kept as an offset from the object, so the pointer is worked out afresh for each
  // run; it holds only until something allocates in the workspace.
  return ws.p(arg_object(blk, ws) + ws.u32(blk + ac::acur));
}

// A boolean argument's single bit as the integer 0 or 1.
struct BitAsInt {
  uint8_t word[4];
  // Points into this same object, so a copied BitAsInt would still refer to the word of the first
  // one, and the object has to outlive the kernel call that reads through it.
  uint8_t* p = word;
  // The element is the top bit of the word: top bit set gives 1, top bit clear gives 0, whatever
  // the lower bits hold. An argument whose bits start inside a word must therefore come through
  // the element path (EF_ELEMENT_PATH), not here.
  explicit BitAsInt(const uint8_t* bits) { kern::sti(word, int32_t(kern::ldw(bits) >> 31)); }
};

// The cursors go through by reference, so the kernel moves the driver's own pointers. The label
// must be non-zero, which xmn_scalar checks beforehand; 0 would end in the trap.
int run_monadic_kernel(uint16_t label, uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r,
                       uint32_t rstep, uint32_t count, Ws& ws) {
  switch (label) {
    case L_xmnbb: return xmnbb(kflags, primoff, z, r, rstep, count, ws);
    case L_xmnbi: return xmnbi(kflags, primoff, z, r, rstep, count, ws);
    case L_xmnxb: return xmnxb(kflags, primoff, z, r, rstep, count, ws);
    case L_xmnii: return xmnii(kflags, primoff, z, r, rstep, count, ws);
    case L_xmnbf: return xmnbf(kflags, primoff, z, r, rstep, count, ws);
    case L_xmnif: return xmnif(kflags, primoff, z, r, rstep, count, ws);
    case L_xmnfi: return xmnfi(kflags, primoff, z, r, rstep, count, ws);
    case L_xmnff: return xmnff(kflags, primoff, z, r, rstep, count, ws);
    default: _qnd_flow_error_trap();
  }
}

}  // namespace

int scalar_optimised_dyadic(uint32_t entry_off, uint32_t kflags, uint32_t primoff, uint8_t*& z,
                            uint8_t*& l, uint8_t*& r, uint32_t lstep, uint32_t rstep,
                            uint32_t count, Ws& ws) {
  // xdy_scalar has already turned zero entries away to the element path. Any other caller has to
  // make the same check, because an empty entry falls through to the trap.
  switch (_xdyoptab[(entry_off & 0xffff) / 2]) {
    case L_xdybbb: return xdybbb(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdybbi: return xdybbi(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyibi: return xdyibi(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyiii: return xdyiii(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyfalse: return xdyfalse(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyccb: return xdyccb(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdybii: return xdybii(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyiib: return xdyiib(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdybib:  // integer left, boolean right
      // Step 0 means one bit serves for every left element. Widened once to an integer it suits
      // the integer-integer loop, which then rereads the same word with step 0. The kernel is
      // given the temporary's cursor, not the caller's r.
      if (rstep == 0) {
        BitAsInt bit(r);
        return xdyiib(kflags, primoff, z, l, bit.p, lstep, 0, count, ws);
      }
      return xdybib(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyibb:  // boolean left, integer right
      // The mirror case: the left bit is widened and keeps step 0 while the integers on the right
      // advance. Operand order is kept, which matters for relations such as < that are not
      // symmetric.
      if (lstep == 0) {
        BitAsInt bit(l);
        return xdyiib(kflags, primoff, z, bit.p, r, 0, rstep, count, ws);
      }
      return xdyibb(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyxxb: return xdyxxb(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyiif: return xdyiif(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyiff: return xdyiff(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyfif: return xdyfif(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyfff: return xdyfff(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdybbf: return xdybbf(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdybif: return xdybif(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdybff: return xdybff(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyibf: return xdyibf(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    case L_xdyfbf: return xdyfbf(kflags, primoff, z, l, r, lstep, rstep, count, ws);
    default: _qnd_flow_error_trap();
  }
}

// Works purely on the registers, so both operands must have been fetched before the call, and Z
// must be stored before the next one. The offset is 4 × code: 180 for P_PLUS selects entry 45.
void scalar_prim_dyadic_slow(uint32_t primoff, Ws& ws) {
  switch (_prims_scalar_dyadic_slow[(primoff >> 2) & 127]) {
    case PL_nequalo: nequalo(ws); break;
    case PL_stard: stard(ws); break;
    case PL_minusd: minusd(ws); break;
    case PL_plusd: plusd(ws); break;
    case PL_divdd: divdd(ws); break;
    case PL_equalo: equalo(ws); break;
    case PL_resd: resd(ws); break;
    case PL_sfillo: sfillo(ws); break;
    case PL_multd: multd(ws); break;
    case PL_oro: oro(ws); break;
    case PL_nando: nando(ws); break;
    case PL_ando: ando(ws); break;
    case PL_noro: noro(ws); break;
    case PL_gteo: gteo(ws); break;
    case PL_lto: lto(ws); break;
    case PL_gto: gto(ws); break;
    case PL_lteo: lteo(ws); break;
    case PL_maxd: maxd(ws); break;
    case PL_mind: mind(ws); break;
    case PL_logd: logd(ws); break;
    case PL_bc: bc(ws); break;
    case PL_circld: circld(ws); break;
    default: _qnd_flow_error_trap();
  }
}

// Takes the same offset as the dyadic form of the primitive; only the choice of this routine and
// its table makes the call monadic.
void scalar_prim_monadic_slow(uint32_t primoff, Ws& ws) {
  switch (_prims_scalar_monadic_slow[(primoff >> 2) & 127]) {
    case PL_rtoz: rtoz(ws); break;
    case PL_slow_roll: slow_roll(ws); break;
    case PL_divd_4: divd_4(ws); break;
    case PL_sfillo_monadic: sfillo_monadic(ws); break;
    case PL_multm: multm(ws); break;
    case PL_minusm: minusm(ws); break;
    case PL_noto: noto(ws); break;
    case PL_maxm: maxm(ws); break;
    case PL_minm: minm(ws); break;
    case PL_log_4: log_4(ws); break;
    case PL_star_4: star_4(ws); break;
    case PL_resm: resm(ws); break;
    case PL_fact_4: fact_4(ws); break;
    case PL_circlm: circlm(ws); break;
    default: _qnd_flow_error_trap();
  }
}

// The end is tested after a store, so at least one element is always processed and empty arguments
// must be ruled out by the caller, as xdy_scalar does. Answer 4 means that a value did not fit the
// result type, and the whole primitive is then redone, not resumed.
int xdy_scalar_elements(Ws& ws) {
  const uint32_t off = ws[primno];
  for (;;) {
    xopftc(argl, ws);
    xopftc(argr, ws);
    scalar_prim_dyadic_slow(off, ws);
    switch (stuff_value(ws)) {
      case SV_MORE: break;
      case SV_LAST: return 0;
      default: return 4;
    }
  }
}

// Same loop as xdy_scalar_elements with the right operand alone, and the same demand that the
// argument is not empty.
int xmn_scalar_elements(Ws& ws) {
  const uint32_t off = ws[primno];
  for (;;) {
    xopftc(argr, ws);
    scalar_prim_monadic_slow(off, ws);
    switch (stuff_value(ws)) {
      case SV_MORE: break;
      case SV_LAST: return 0;
      default: return 4;
    }
  }
}

int xdy_scalar(Ws& ws) {
  const uint8_t lf = ws.u8(argl + ac::aflags), rf = ws.u8(argr + ac::aflags);
  // Has to come before either path is chosen, since the element loop would fetch and store one
  // element even from an empty argument.
  if ((lf | rf) & AF_EMPTY) return 0;
  if (ws[eflags] & EF_ELEMENT_PATH) return xdy_scalar_elements(ws);
  const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
  const uint8_t zt = ws.u8(argz + ac::atype);
  if (!simple_numeric_or_char(lt) || !simple_numeric_or_char(rt) || !simple_numeric_or_char(zt))
    return xdy_scalar_elements(ws);
  const uint32_t entry_off = xdyop_offset(lt, rt, zt);
  // No typed loop exists for this combination, for example a float operand with an integer result.
  if (_xdyoptab[entry_off / 2] == 0) return xdy_scalar_elements(ws);
  uint8_t* z = data_cursor(argz, ws);
  uint8_t* l = data_cursor(argl, ws);
  uint8_t* r = data_cursor(argr, ws);
  // Right flags fill bits 0-7, left flags bits 8-15, and the shift drops the upper half of the
  // primitive flags. A left flag byte of 0x80 thus arrives as 0x8000, KF_LEFT_SINGLE.
  const uint32_t kflags = rf | uint32_t(lf) << 8 | ws[opflags] << 16;
  const int rc = scalar_optimised_dyadic(entry_off, kflags, ws[primno], z, l, r,
                                         ws.u32(argl + ac::astride), ws.u32(argr + ac::astride),
                                         ws.u32(argz + ac::acount), ws);
  // The kernel declined before storing anything and moved only the local pointers, while the
  // cursors in the argument blocks were not written here, so the element path can start from the
  // first element. This must be caught before returning: callers take any non-zero code as a
  // request for a float result.
  if (rc == K_ELEMENT_PATH) return xdy_scalar_elements(ws);
  return rc;
}

int xmn_scalar(Ws& ws) {
  const uint8_t rf = ws.u8(argr + ac::aflags);
  if (rf & AF_EMPTY) return 0;
  const uint8_t rt = ws.u8(argr + ac::atype), zt = ws.u8(argz + ac::atype);
  if (!simple_numeric_or_char(rt) || !simple_numeric_or_char(zt)) return xmn_scalar_elements(ws);
  // A character argument passes the type test but has no entry in this table, so it too ends on
  // the element path.
  const uint16_t label = _xmnoptab[xmnop_offset(rt, zt) / 2];
  if (label == 0) return xmn_scalar_elements(ws);
  uint8_t* z = data_cursor(argz, ws);
  uint8_t* r = data_cursor(argr, ws);
  const uint32_t flags = ws[opflags];
  // With no left argument, bits 8-15 carry the top byte of the primitive flags instead; the low
  // half goes to bits 16-31 as in the dyadic driver. Flags 0x01000002 with right flags 0x80 give
  // 0x00020180.
  const uint32_t kflags = rf | (flags >> 24 & 0xff) << 8 | flags << 16;
  const int rc = run_monadic_kernel(label, kflags, ws[primno], z, r, ws.u32(argr + ac::astride),
                                    ws.u32(argz + ac::acount), ws);
  if (rc == K_ELEMENT_PATH) return xmn_scalar_elements(ws);
  return rc;
}

}  // namespace zolt
