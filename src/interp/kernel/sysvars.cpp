// System variables: their reference and assignment by the parser, the
// values built on reference, the checks and stores of their specification,
// and the near-integer rule.
#include "interp/kernel/sysvars.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/quadin.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/kernel/shared_var.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;  // the token register, a stack-shaped entry

constexpr wsoff kSvProcessor = svrec::processor;
constexpr wsoff kSvShareId = svrec::handle;

// --- Building values -------------------------------------------------------

// Hands the new object o to the entry-shaped place dest.
void give(wsoff dest, wsoff o, Ws& ws) {
  set_entry(ws, dest, ent::OWNS | SC_VALUE, 0, o);
  set_owner(ws, o, dest, OWN_STACK);
}

// Booleans are packed 32 to a word, so 33 of them take 8 bytes; characters are not rounded up
// here. The sums are in 64 bits so that a large count does not wrap.
uint64_t data_bytes(uint8_t type, uint32_t count) {
  switch (type) {
    case T_BOOL: return 4 * ((uint64_t(count) + 31) / 32);
    case T_CHR: return count;
    case T_FLT: return 8 * uint64_t(count);
    default: return 4 * uint64_t(count);
  }
}

// A new simple value of `count` elements, a scalar (rank 0) or a vector,
// handed to dest; returns the offset of its data.
wsoff new_value(uint8_t type, uint32_t rank, uint32_t count, wsoff dest, Ws& ws) {
  // The request leaves out the 8-byte header: a vector of 3 integers asks for 4 + 4 + 12 = 20
  // bytes. The data is left for the caller to fill in.
  const wsoff o = getspc(4 + 4 * rank + data_bytes(type, count), ws);
  ws.w8(o + obj::type, type);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, uint16_t(4 * rank));
  if (rank == 1) ws.w32(o + obj::dims, count);
  give(dest, o, ws);
  return obj_data(ws, o);
}

void int_scalar(int32_t v, wsoff dest, Ws& ws) {
  ws.at<int32_t>(new_value(T_INT, 0, 1, dest, ws)) = v;
}

// A copy of the object whose offset the word `slot` holds, handed to dest.
void copy_value(wsoff slot, wsoff dest, Ws& ws) {
  const uint32_t size = obj_size(ws, ws.u32(slot));
  const wsoff o = getspc(size - 8, ws);
  const wsoff src = ws.u32(slot);  // the allocation may have moved it
  std::memcpy(ws.p(o + 8), ws.p(src + 8), size - 8);
  give(dest, o, ws);
}

// --- Reading values --------------------------------------------------------

// The word holding the value object of a value entry: its own slot or its
// variable's; VALUE ERROR when it holds none.
wsoff value_slot(wsoff e, Ws& ws) {
  // The address of the word is returned, not the object's offset, so that callers still find the
  // object after a compaction. An entry naming a system or shared variable counts as holding no
  // value here.
  if (ent_class(ws, e) & ent::OWNS) {
    if (ent_value(ws, e) == 0) valer(ws);
    return e + ent::value;
  }
  const wsoff s = symentry(ent_symref(ws, e));
  const uint8_t kind = ws.u8(s + se::kind) & 0x7f;
  if ((kind != K_VAR && kind != K_LABEL) || ws.u32(s + se::value) == 0) valer(ws);
  return s + se::value;
}

// The one-element rule: the data offset of the single element of o (a
// scalar, or every dimension 1); LENGTH ERROR otherwise.
wsoff one_element(wsoff o, Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  for (uint32_t i = 0; i < rank; i++)
    if (obj_dim(ws, o, i) != 1) lener(ws);
  return obj_data(ws, o);
}

// A single integral element in [lo, hi]; DOMAIN ERROR otherwise.
int32_t ranged_int(wsoff slot, int32_t lo, int32_t hi, Ws& ws) {
  int32_t v;
  xqintf(v, ws.u32(slot), ws);
  if (v < lo || v > hi) domner(ws);
  return v;
}

void store16(SysVar v, uint16_t value, Ws& ws) { ws.w32(sysvar_entry(v) + se::value, value); }

// A copy of the value becomes the system variable's object; the old one is
// freed after the copy has been made.
void replace_object(SysVar v, wsoff slot, Ws& ws) {
  const uint32_t size = obj_size(ws, ws.u32(slot));
  const wsoff o = getspc(size - 8, ws);
  const wsoff src = ws.u32(slot);
  std::memcpy(ws.p(o + 8), ws.p(src + 8), size - 8);
  const wsoff e = sysvar_entry(v);
  // Read after getspc, which may raise an error or move the old object; until the store below the
  // variable keeps its former value.
  const wsoff old = ws.u32(e + se::value);
  ws.w32(e + se::value, o);
  set_owner(ws, o, e, OWN_SYM);
  mgarb(old, ws);
}

// --- The tab table ------------------------------------------------------------

uint32_t tab_word(wsoff table, int32_t w, const Ws& ws) { return ws.u32(table + tabs::map + 4 * w); }

// The value of a shared variable, read from its processor into the register.
void shared_ref(wsoff sym, Ws& ws) {
  // Compacting first makes the gap under the stack as large as it can be, since the value is read
  // straight into it. With 1100 bytes of room 1000 are offered and 100 stay clear of the stack.
  force_gcol(ws);
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  if (room <= 99) xwsfll(ws);
  const wsoff share = ws.u32(sym + se::value);
  const uint32_t r = sup_svref(ws.u32(share + kSvProcessor), ws.u32(share + kSvShareId), ws[heaptop],
                               uint32_t(room - 100), ws);
  if ((r & 0xffff) != 0) sv_error(int(r & ~3u), ws);
  const uint32_t size = obj_size(ws, ws[heaptop]);
  // The size, read from the incoming value, must cover the header and the type word, 12 bytes, and
  // fit the space offered. Nothing may be allocated before the adoption, as `heaptop` has not
  // moved past the value yet.
  if (size < 12 || size > room - 100) syserr(ws);
  adopt_at_heaptop(size, REG, ws);
}

}  // namespace

void adopt_at_heaptop(uint32_t size, wsoff dest, Ws& ws) {
  const wsoff o = ws[heaptop];
  // A size of 30 is stored as 32 and `heaptop` moves by 36, the last 4 bytes being the word in
  // front of the next object.
  const uint32_t rounded = (size + 3) & ~3u;
  ws.w32(o + obj::size, rounded);
  ws.w8(o + obj::state, 0);
  ws[heaptop] = o + rounded + 4;
  give(dest, o, ws);
}

bool is_quad_token(wsoff entry, const Ws& ws) {
  const uint8_t b = ws.u8(entry + ent::value + 1);
  return b == TOK_QUAD || b == TOK_QQUAD;
}

// --- Numbers ------------------------------------------------------------------------

bool near_int32(double d, int32_t& out) {
  // The double is widened to a 64-bit mantissa in `hi` and `lo`, its leading bit at the top of
  // `hi`. It counts as an integer when its distance from one is at most about 2^-44 of the leading
  // bit's value. `out` stays 0 on failure.
  out = 0;
  if (d == 0) return true;
  if (!std::isfinite(d)) return false;
  const flt80 f = fltdbl(d);
  int32_t e = int32_t(f.exp()) - kBias80;
  // Magnitudes below 2^-46 count as 0.
  if (e <= -47) return true;
  uint32_t hi = f.hi();
  uint32_t lo = f.lo();
  // Adding 0x7FFFF carries into `hi` when the value is just under an integer; just above one the
  // sum stays below 0x100000. For 3 - 2^-44 `lo` is 0xFFFC0000, the sum wraps to 0x3FFFF and `hi`
  // becomes 0xC0000000; 3 + 2^-42 gives 0x17FFFF and is refused.
  const uint32_t sum = lo + 0x7FFFFu;
  const bool carry = sum < lo;
  lo = sum;
  if (carry && ++hi == 0) {  // the mantissa overflowed: shift it right by one
    // So 1 - 2^-50, with exponent -1, becomes 1 with exponent 0 and passes the range test.
    hi = 0x80000000u;
    lo >>= 1;
    e += 1;
  }
  if (lo >= 0x100000u || e < 0 || e > 31) return false;
  if (e == 31 && !f.neg()) return false;
  // Bits of `hi` under the units place must be 0. For 3, e is 1, the mask 0x3FFFFFFF and the
  // magnitude 0xC0000000 >> 30 = 3; 2.5 has `hi` 0xA0000000 and fails. At e 31 there are no such
  // bits, and a shift by 32 would be undefined.
  if (e < 31 && (hi & (0xFFFFFFFFu >> (e + 1))) != 0) return false;
  const uint32_t mag = hi >> (31 - e);
  if (!f.neg()) {
    out = int32_t(mag);
    return true;
  }
  const int32_t v = int32_t(0u - mag);
  // A magnitude of 2^31 gives INT32_MIN; a larger one comes out positive and is refused.
  if (v >= 0) return false;
  out = v;
  return true;
}

int32_t getin3(double d, Ws& ws) {
  int32_t v;
  if (!near_int32(d, v)) domner(ws);
  return v;
}

int32_t getint(uint8_t type, wsoff data, Ws& ws) {
  switch (type) {
    case T_INT: return ws.i32(data);
    // The first element of a packed boolean is the top bit of its word.
    case T_BOOL: return int32_t(ws.u32(data) >> 31);
    case T_FLT: return getin3(ws.at<double>(data), ws);
    default: domner(ws);
  }
}

int xqintf(int32_t& out, wsoff o, Ws& ws) {
  const wsoff d = one_element(o, ws);
  out = getint(obj_type(ws, o), d, ws);
  if (out < 0) domner(ws);
  return out == 0 ? 1 : 0;
}

void xqhtts(int32_t pos, wsoff table, Ws& ws) {
  if (pos < 0) domner(ws);
  // Position 0 and positions past the table are ignored without an error.
  if (pos == 0 || pos > tabs::kPositions) return;
  const int32_t w = (pos - 1) / 32;
  ws.w8(table + tabs::flag, 1);
  // Bits run from the low end, the reverse of packed booleans: position 33 is bit 0 of word 1.
  ws.w32(table + tabs::map + 4 * w, tab_word(table, w, ws) | (1u << ((pos - 1) % 32)));
}

// --- Values built on reference ------------------------------------------------

void xqio(wsoff dest, Ws& ws) { int_scalar(sysvar_value(ws, SV_IO), dest, ws); }
void xqpp(wsoff dest, Ws& ws) { int_scalar(sysvar_value(ws, SV_PP), dest, ws); }
void xqpw(wsoff dest, Ws& ws) { int_scalar(sysvar_value(ws, SV_PW), dest, ws); }
void xqcs(wsoff dest, Ws& ws) { int_scalar(sysvar_value(ws, SV_CS), dest, ws); }
void xqrl(wsoff dest, Ws& ws) { int_scalar(int32_t(ws[qrl].get()), dest, ws); }

void xqct(wsoff dest, Ws& ws) {
  const double ct = dblflt(load80(ws, qct), ws);
  ws.at<double>(new_value(T_FLT, 0, 1, dest, ws)) = ct;
}

void xqpr(wsoff dest, Ws& ws) {
  const uint32_t code = ws.u32(sysvar_entry(SV_PR) + se::value) & 0xffff;
  // The stored code is a character or kQprEmpty, which xqpr_specified writes for an empty value.
  if (code == kQprEmpty) {
    new_value(T_CHR, 1, 0, dest, ws);
    return;
  }
  ws.w8(new_value(T_CHR, 1, 1, dest, ws), uint8_t(code));
}

void xqfc(wsoff dest, Ws& ws) {
  const wsoff slot = sysvar_entry(SV_FC) + se::value;
  // A zero value word means the variable has no object of its own, so the default is built
  // instead.
  if (ws.u32(slot) != 0) return copy_value(slot, dest, ws);
  const wsoff d = new_value(T_CHR, 1, uint32_t(_qfc_default.size()), dest, ws);
  std::memcpy(ws.p(d), _qfc_default.data(), _qfc_default.size());
}

void xqlx(wsoff dest, Ws& ws) {
  const wsoff slot = sysvar_entry(SV_LX) + se::value;
  if (ws.u32(slot) != 0) return copy_value(slot, dest, ws);
  new_value(T_CHR, 1, 0, dest, ws);
}

void xqht(wsoff dest, Ws& ws) {
  const wsoff table = sup_tabs(ws);
  uint32_t n = 0;
  // The count must be known before the vector is made. A clear flag means no positions; otherwise
  // they come out in ascending order without duplicates, whatever order they were given in.
  if (ws.u8(table + tabs::flag) != 0)
    for (int32_t w = 0; w < tabs::kPositions / 32; w++) n += uint32_t(std::popcount(tab_word(table, w, ws)));
  const wsoff d = new_value(T_INT, 1, n, dest, ws);
  if (n == 0) return;
  const wsoff t = sup_tabs(ws);  // a place in the task header: it does not move
  uint32_t k = 0;
  for (int32_t p = 1; p <= tabs::kPositions; p++)
    if (tab_word(t, (p - 1) / 32, ws) & (1u << ((p - 1) % 32))) ws.at<int32_t>(d + 4 * k++) = p;
}

void sysvar_read(SysVar v, wsoff dest, Ws& ws) {
  switch (v) {
    case SV_LX: return xqlx(dest, ws);
    case SV_IO: return xqio(dest, ws);
    case SV_PP: return xqpp(dest, ws);
    case SV_PW: return xqpw(dest, ws);
    case SV_RL: return xqrl(dest, ws);
    case SV_CT: return xqct(dest, ws);
    case SV_HT: return xqht(dest, ws);
    case SV_FC: return xqfc(dest, ws);
    case SV_PR: return xqpr(dest, ws);
    case SV_CS: return xqcs(dest, ws);
  }
  syserr(ws);
}

// --- Specification ---------------------------------------------------------------

void xqlx_specified(wsoff slot, Ws& ws) { replace_object(SV_LX, slot, ws); }

void xqio_specified(wsoff slot, Ws& ws) { store16(SV_IO, uint16_t(ranged_int(slot, 0, 1, ws)), ws); }

void xqpp_specified(wsoff slot, Ws& ws) {
  const int32_t v = ranged_int(slot, 1, INT32_MAX, ws);
  // Larger precisions are cut to 15 rather than refused; 0 has already raised DOMAIN ERROR.
  store16(SV_PP, uint16_t(v > 15 ? 15 : v), ws);
}

void xqpw_specified(wsoff slot, Ws& ws) {
  // Checked before the store, so a refused width changes neither the variable nor what sup_qpw was
  // last told.
  const int32_t v = ranged_int(slot, 40, 390, ws);
  store16(SV_PW, uint16_t(v), ws);
  sup_qpw(int16_t(v), ws);
}

void xqrl_specified(wsoff slot, Ws& ws) { ws[qrl] = uint32_t(ranged_int(slot, 1, 2147483646, ws)); }

void xqcs_specified(wsoff slot, Ws& ws) { store16(SV_CS, uint16_t(ranged_int(slot, 0, 7, ws)), ws); }

void xqct_specified(wsoff slot, Ws& ws) {
  const wsoff o = ws.u32(slot);
  const wsoff d = one_element(o, ws);
  if (obj_type(ws, o) == T_FLT) {
    const double x = ws.at<double>(d);
    // signbit also refuses -0.0, and the negated comparison refuses a NaN, which a plain x >= 1.0
    // would let through.
    if (std::signbit(x) || !(x < 1.0)) domner(ws);
    const flt80 f = fltdbl(x);
    if (x != 0 && f.exp() >= kBias80) domner(ws);
    store80(ws, qct, x == 0 ? flt80{} : f);
    return;
  }
  // Among integers and booleans just 0 fits the range; characters fail in getint.
  if (getint(obj_type(ws, o), d, ws) != 0) domner(ws);
  store80(ws, qct, flt80{});
}

void xqht_specified(wsoff slot, Ws& ws) {
  const wsoff o = ws.u32(slot);
  const uint32_t rank = obj_rank(ws, o);
  uint32_t count = 1;
  if (rank == 1) {
    count = obj_dim(ws, o, 0);
  } else if (rank > 1) {
    for (uint32_t i = 0; i < rank; i++)
      if (obj_dim(ws, o, i) != 1) ranker(ws);
  }
  // Positions come from numbers only: other storage has no positions to read.
  const uint8_t type = obj_type(ws, o);
  if (type != T_BOOL && type != T_INT && type != T_FLT) domner(ws);
  // The new table is built in fmtbuf and copied over at the end, so a bad position halfway leaves
  // the old tabs in force; an empty vector clears them all.
  std::memset(ws.p(fmtbuf), 0, tabs::SIZE);
  const wsoff d = obj_data(ws, o);
  for (uint32_t i = 0; i < count; i++) {
    int32_t pos;
    switch (type) {
      case T_BOOL: pos = int32_t((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1); break;
      case T_INT: pos = ws.i32(d + 4 * i); break;
      default: pos = getin3(ws.at<double>(d + 8 * i), ws); break;
    }
    xqhtts(pos, fmtbuf, ws);
  }
  std::memcpy(ws.p(sup_tabs(ws)), ws.p(fmtbuf), tabs::SIZE);
}

void qfc_spec(wsoff slot, Ws& ws) {
  const wsoff o = ws.u32(slot);
  if (obj_type(ws, o) != T_CHR || obj_rank(ws, o) != 1) domner(ws);
  if (obj_dim(ws, o, 0) > _qfc_default.size()) lener(ws);
  replace_object(SV_FC, slot, ws);
}

void xqpr_specified(wsoff slot, Ws& ws) {
  const wsoff o = ws.u32(slot);
  if (obj_type(ws, o) != T_CHR) domner(ws);
  bool empty = false;
  // The first dimension of 0 ends the scan: shape 0 2 is taken as empty, while 2 0 raises LENGTH
  // ERROR at the 2.
  for (uint32_t i = 0, rank = obj_rank(ws, o); i < rank && !empty; i++) {
    const uint32_t n = obj_dim(ws, o, i);
    if (n == 0) empty = true;
    else if (n != 1) lener(ws);
  }
  const uint16_t code = empty ? kQprEmpty : ws.u8(obj_data(ws, o));
  store16(SV_PR, code, ws);
  sup_qpr(empty ? int16_t(-1) : int16_t(code), ws);
}

void sysvar_specify(SysVar v, wsoff slot, Ws& ws) {
  switch (v) {
    case SV_LX: return xqlx_specified(slot, ws);
    case SV_IO: return xqio_specified(slot, ws);
    case SV_PP: return xqpp_specified(slot, ws);
    case SV_PW: return xqpw_specified(slot, ws);
    case SV_RL: return xqrl_specified(slot, ws);
    case SV_CT: return xqct_specified(slot, ws);
    case SV_HT: return xqht_specified(slot, ws);
    case SV_FC: return qfc_spec(slot, ws);
    case SV_PR: return xqpr_specified(slot, ws);
    case SV_CS: return xqcs_specified(slot, ws);
  }
  syserr(ws);
}

void qfc_default(Ws& ws) {
  const wsoff d = oprslt(int64_t(_qfc_default.size()), 4, T_CHR, 0, ws);
  ws.w32(d, uint32_t(_qfc_default.size()));
  std::memcpy(ws.p(d + 4), _qfc_default.data(), _qfc_default.size());
  // oprslt left the vector on the stack; qfc_spec stores a copy, so the temporary is released and
  // its entry popped here.
  const wsoff e = ws[stktop];
  qfc_spec(e + ent::value, ws);
  mgarb(ent_value(ws, e), ws);
  ws[stktop] = e + ent::SIZE;
}

// --- Parser actions ----------------------------------------------------------

int xsvspc(wsoff value, Ws& ws) {
  // The arrow goes; the value stays as the (undisplayed) result.
  ws[stktop] = value;
  ws.w8(value + ent::flags, 1);
  const wsoff slot = value_slot(value, ws);
  if (is_quad_token(REG, ws)) {
    // ⍞ output stays on the open line as the prompt of a following ⍞ input.
    if (ws.u8(REG + ent::value + 1) == TOK_QQUAD) ws[dflags] |= DF_NOFOLD;
    display_array(slot, ws);
  } else {
    const uint16_t ref = ent_symref(ws, REG);
    const wsoff sym = symentry(ref);
    if ((ws.u8(sym + se::kind) & 0x7f) == K_SHARED) {
      const wsoff share = ws.u32(sym + se::value);
      const wsoff o = ws.u32(slot);
      const uint32_t r = sup_svspc(ws.u32(share + kSvProcessor), ws.u32(share + kSvShareId), o,
                                   obj_size(ws, o), ws);
      if ((r & 0xffff) != 0) sv_error(int(r & 0xffff), ws);
    } else {
      // Entries are 16 bytes and references count in units of 8, so system variable 3 has
      // reference 6 and an odd one fits no entry.
      if (ref % 2 != 0 || ref / 2 >= kSysVars) syserr(ws);
      sysvar_specify(SysVar(ref / 2), slot, ws);
    }
  }
  // Comes last because the code above still reads the target of the assignment from REG.
  get_token(ws);
  return PS_BIND;
}

int xsvref(Ws& ws) {
  if (is_quad_token(REG, ws)) {
    return ws.u8(REG + ent::value + 1) == TOK_QUAD ? xsvref_quad(ws) : xsvref_qquad(ws);
  }
  // Taken out first, because the value is built straight into REG and replaces the token that
  // named the variable.
  const uint16_t ref = ent_symref(ws, REG);
  const wsoff sym = symentry(ref);
  if ((ws.u8(sym + se::kind) & 0x7f) == K_SHARED) {
    shared_ref(sym, ws);
  } else {
    if (ref % 2 != 0 || ref / 2 >= kSysVars) syserr(ws);
    sysvar_read(SysVar(ref / 2), REG, ws);
  }
  return PS_PUSH;
}

}  // namespace zolt
