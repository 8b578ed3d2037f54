// Primitive dispatch: the flag word and label tables by primitive number,
// the valence and argument checks, the hand-over to operators and non-scalar
// handlers, and the scalar functions on simple arguments with their redo in
// floating point.
#include "interp/kernel/primdisp.h"

#include <array>
#include <cmath>
#include <cstring>

#include "interp/files/quad_f.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/scalar_one.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/decode.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/domino.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/reduce.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/structural/catenate.h"
#include "interp/structural/disclose.h"
#include "interp/structural/enclose.h"
#include "interp/structural/execute.h"
#include "interp/structural/framework.h"
#include "interp/structural/grade.h"
#include "interp/structural/match.h"
#include "interp/structural/partition.h"
#include "interp/structural/pick.h"
#include "interp/structural/ravel.h"
#include "interp/structural/replicate.h"
#include "interp/structural/roll.h"
#include "interp/structural/search.h"
#include "interp/structural/rotate_transpose.h"
#include "interp/structural/shape.h"
#include "interp/structural/squad.h"
#include "interp/structural/take_drop.h"
#include "interp/sysfn/format.h"

namespace zolt {

using namespace wsf;

namespace {

// The token byte 2k+1 in a function entry.
constexpr wsoff kTokenByte = ent::value + 1;

constexpr uint8_t kXeqToken = 0x31;  // ⍎

uint8_t prim_of(wsoff fn, const Ws& ws) { return prim_number(ws.u8(fn + kTokenByte)); }
// An axis in brackets on the function entry, or an axis list in the
// derived-function record whose operand the entry is.
bool axis_written(uint32_t flags, wsoff fn, Ws& ws) {
  uint32_t count = 0, word = flags;
  int32_t fraction = 0;
  wsoff list = 0;
  return !lam_axis(count, fraction, word, list, fn, ws);
}

// Steps common to both dispatchers: the flag word, opflags and primno.
[[gnu::always_inline]] inline uint32_t enter(uint32_t callflags, wsoff fn, Ws& ws) {
  ws[tokcnt] -= 1;
  const uint8_t k = prim_of(fn, ws);
  const uint32_t f = _opflg[k];
  if (f == 0) synter_class(ws);
  const uint32_t flags = f | callflags;
  ws[opflags] = flags;
  ws[primno] = 4u * k;
  return flags;
}

void model_check(uint32_t flags, Ws& ws) {
  if (!(ws[eflags2] & 0x01)) return;
  ws[eflags2] &= uint8_t(~0x04);
  if (!(flags & OF_MODEL)) check_not_model(ws);
}

// The redo loop of the scalar functions on simple arguments.
int scalar_simple(bool dyadic, ScalarDriver driver, Ws& ws) {
  for (int attempt = 0;; ++attempt) {
    const wsoff donor = dyadic ? xdy_shape(ws) : argr;
    uint32_t type, extra;
    wsoff zdata, donorobj;
    xoprfx(type, extra, ws[opflags], donor, zdata, donorobj, ws);
    if (driver(ws) == 0) return kStateCallDone;
    if (attempt > 0) _qnd_flow_error_trap();  // a float result cannot overflow
    xoproe(ws);
  }
}

bool storable(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR; }

// The handlers by primitive number, from the label tables, found once.
template <class Handler, Handler (*Of)(uint32_t)>
struct HandlerTable {
  std::array<Handler, 128> by_prim{};
  explicit HandlerTable(const PrimWordTable& labels) {
    for (size_t k = 0; k < by_prim.size(); ++k) by_prim[k] = Of(labels[k]);
  }
};

void call_mixed_dyadic(uint32_t flags, wsoff fn, Ws& ws) {
  static const HandlerTable<DyadicHandler, mixed_dyadic_handler> table(_prims_mixed_dyadic);
  const uint8_t k = prim_of(fn, ws);
  const DyadicHandler h = table.by_prim[k];
  if (h == nullptr) {
    if (_prims_mixed_dyadic[k] == PL_NONCE) noncer_1(ws);
    _qnd_flow_error_trap();
  }
  h(arg_object(argl, ws) + obj::type, arg_object(argr, ws) + obj::type, fn, flags, ws);
}

void call_mixed_monadic(uint32_t flags, wsoff fn, Ws& ws) {
  static const HandlerTable<MonadicHandler, mixed_monadic_handler> table(_prims_mixed_monadic);
  const uint8_t k = prim_of(fn, ws);
  const MonadicHandler h = table.by_prim[k];
  if (h == nullptr) {
    if (_prims_mixed_monadic[k] == PL_NONCE) noncer_1(ws);
    _qnd_flow_error_trap();
  }
  h(arg_object(argr, ws) + obj::type, fn, flags, ws);
}

// The number in the value entry `entry` when it is one element of a
// boolean, integer or float scalar or vector, with its rank; false otherwise
// (and for anything xopafx would refuse). Inline: a temporary or a
// constant (an entry owning its object) is read in a few steps.
[[gnu::always_inline]] inline bool one_number(wsoff entry, one::Num& x, uint32_t& rank, const Ws ws) {
  const uint8_t cls = ws.u8(entry);
  wsoff o;
  if ((cls & 0x7f) == SC_VALUE || (cls & 0x7f) == SC_BOUNDLEFT) {
    if (cls & ent::OWNS) {
      o = ent_value(ws, entry);
    } else {
      const wsoff e = symentry(ent_symref(ws, entry));
      const uint8_t kind = ws.u8(e + se::kind) & 0x7f;
      if (kind != K_VAR && kind != K_LABEL) return false;
      o = ws.u32(e + se::value);
    }
  } else {
    return false;
  }
  if (o == 0) return false;
  // The type byte, its second byte and the rank in one word.
  const uint32_t head = ws.u32(o + obj::type);
  wsoff data = o + obj::dims;
  if ((head >> 16) == 0) {
    rank = 0;
  } else if ((head >> 16) == 4 && ws.u32(data) == 1) {
    rank = 1;
    data += 4;
  } else {
    return false;
  }
  x.type = uint8_t(head);
  switch (x.type) {
    case T_BOOL: x.i = int32_t(ws.u32(data) >> 31); return true;
    case T_INT: x.i = ws.i32(data); return true;
    case T_FLT: x.d = ws.at<double>(data); return true;
    default: return false;
  }
}

// The result of one element of storage type `t` (T_BOOL, T_INT or T_FLT) and
// rank `rank` (0 or 1), laid as oprslt lays it in its usual case (the same
// fields of argz, the entry pushed, the object at the heap top), with its
// value. False, nothing changed, where oprslt would need more than the room
// at hand: the caller then goes through oprslt.
[[gnu::always_inline]] inline bool one_result(uint32_t rank, const one::Num& z, const Ws ws) {
  const uint8_t t = z.type;
  const uint32_t r4 = 4 * rank;
  const uint32_t elsize = t == T_FLT ? 8 : 4;
  const uint32_t size = (r4 + elsize + 15) & ~3u;
  const wsoff entry = ws[stktop] - ent::SIZE;
  const wsoff o = ws[heaptop];
  if (!room_above(entry, uint64_t(o) + size + 100, ws)) return false;
  uint8_t* d = ws.p(lay_result(1, r4, t, elsize, size, entry, o, ws));
  auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
  if (rank != 0) {
    put32(d, 1);
    d += 4;
  }
  switch (t) {
    case T_BOOL: put32(d, uint32_t(z.i) << 31); break;
    case T_INT: put32(d, uint32_t(z.i)); break;
    default: std::memcpy(d, &z.d, 8); break;
  }
  return true;
}

// A scalar function without axis or operator on two one-element numbers
// that scalar_one computes: the result made as the general path makes it
// (its entry pushed, its shape the donor's: the left argument's unless the
// right one has the greater rank), and opflags marked when an integer
// overflow was redone in floating point. -1 (nothing changed) when not
// taken.
int dyadic_one(uint32_t flags, wsoff fn, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  const one::Op op = one::op_of(ws.u8(fn + kTokenByte));
  if (op == one::OP_NONE || op == one::OP_RHO || op == one::OP_COMPRESS) return -1;
  if (ws.u8(fn + ent::flags) != 0 || ws.u16(fn + ent::value + 2) != 0 || (ws[eflags] & 0x01)) return -1;
  const wsoff top = ws[stktop];
  one::Num a{}, z{};
  uint32_t lrank, rrank;
  if (!one_number(top, a, lrank, ws) || !one_number(top + 2 * ent::SIZE, z, rrank, ws)) return -1;
  bool redone;
  if (!one::dyadic(op, flags, a, z, redone)) return -1;
  const uint32_t rank = rrank > lrank ? rrank : lrank;
  if (!one_result(rank, z, ws)) {
    wsoff d = oprslt(1, 4 * rank, z.type, 0, ws_);
    if (rank != 0) {
      ws.w32(d, 1);
      d += 4;
    }
    switch (z.type) {
      case T_BOOL: ws.w32(d, uint32_t(z.i) << 31); break;
      case T_INT: ws.w32(d, uint32_t(z.i)); break;
      default: ws.at<double>(d) = z.d; break;
    }
  }
  if (redone) ws[opflags] = flags | OF_FLOATRES;
  // The call's end (the arguments freed, the result in the right
  // argument's place) at once, as the parser's next step would do it.
  return do_xmnopd(ws_);
}

// - and | without axis or operator on one integer (not -2147483648, whose
// result the general path redoes in floating point) or one nonzero float,
// computed directly: the stack left as the general path leaves it (the null
// entry pushed, the result made from the argument's shape, the call's end
// done). -1 (nothing changed) when not taken.
int monadic_one(uint32_t flags, wsoff fn, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  const one::Op op = one::op_of(ws.u8(fn + kTokenByte));
  if (op != one::OP_MINUS && op != one::OP_RES) return -1;
  if ((flags & (OF_SCALAR | OF_MONADIC | OF_BOOLRES | OF_FLOATRES)) != (OF_SCALAR | OF_MONADIC)) return -1;
  if (ws.u8(fn + ent::flags) != 0 || ws.u16(fn + ent::value + 2) != 0 || (ws[eflags] & 0x01)) return -1;
  const wsoff top = ws[stktop];
  one::Num z{};
  uint32_t rank;
  if (!one_number(top + ent::SIZE, z, rank, ws)) return -1;
  if (z.type == T_INT) {
    if (z.i == INT32_MIN) return -1;
    z.i = op == one::OP_MINUS || z.i < 0 ? -z.i : z.i;
  } else if (z.type == T_FLT) {
    if (z.d == 0 || std::isnan(z.d)) return -1;
    z.d = op == one::OP_MINUS ? -z.d : std::fabs(z.d);
  } else {
    return -1;
  }
  // The null entry, so that the stack reads result, null, function,
  // argument once the result is pushed.
  const wsoff newtop = top - ent::SIZE;
  check_stack_room(newtop, ws_);
  std::memset(ws.p(newtop), 0, ent::SIZE);
  ws[stktop] = newtop;
  model_check(flags, ws_);
  if (!one_result(rank, z, ws)) {
    wsoff d = oprslt(1, 4 * rank, z.type, 0, ws_);
    if (rank != 0) {
      ws.w32(d, 1);
      d += 4;
    }
    if (z.type == T_INT) ws.w32(d, uint32_t(z.i));
    else ws.at<double>(d) = z.d;
  }
  return do_xmnopd(ws_);
}

}  // namespace

int scalar_simple_dyadic(Ws& ws, ScalarDriver driver) {
  return scalar_simple(true, driver ? driver : xdy_scalar, ws);
}
int scalar_simple_monadic(Ws& ws, ScalarDriver driver) {
  return scalar_simple(false, driver ? driver : xmn_scalar, ws);
}

int scalar_dyadic_apply(uint32_t flags, Ws& ws) {
  const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
  if (lt == T_NEST || rt == T_NEST) return scalar_nested_dyadic(flags, ws);
  if (!storable(lt) || !storable(rt)) domner(ws);
  return scalar_simple_dyadic(ws);
}

DyadicHandler mixed_dyadic_handler(uint32_t label) {
  switch (label) {
    case PL_deal: return deal;
    case PL_rhod: return rhod;
    case PL_match: return match;
    case PL_iotad: return iotad;
    case PL_membership: return membership;
    case PL_findd: return findd;
    case PL_without: return without;
    case PL_decode: return decode;
    case PL_encode: return encode;
    case PL_domdy: return domdy;
    case PL_alpha: return alpha;
    case PL_fmt_dyadic: return fmt_dyadic;
    case PL_catd: return catd;
    case PL_taked: return taked;
    case PL_drop: return drop;
    case PL_rotd: return rotd;
    case PL_cmprs: return cmprs;
    case PL_expnd: return expnd;
    case PL_partition: return partition;
    case PL_pick: return pick;
    case PL_graded_dyadic: return graded_dyadic;
    case PL_gradeu_dyadic: return gradeu_dyadic;
    case PL_trans_dyadic: return trans_dyadic;
    case PL_squid_dyadic: return squid_dyadic;
    case PL_fwrit: return fwrit;
    case PL_frdd: return frdd;
    case PL_fhld: return fhld;
    case PL_fdrd: return fdrd;
    default: return nullptr;
  }
}

MonadicHandler mixed_monadic_handler(uint32_t label) {
  switch (label) {
    case PL_rho_monadic: return rho_monadic;
    case PL_ravel: return ravel;
    case PL_enlist: return enlist;
    case PL_enclose_monadic: return enclose_monadic;
    case PL_depth_monadic: return depth_monadic;
    case PL_iota_monadic: return iota_monadic;
    case PL_revm: return revm;
    case PL_domino_monadic: return domino_monadic;
    case PL_fmt_monadic: return fmt_monadic;
    case PL_trans_monadic: return trans_monadic;
    case PL_first: return first;
    case PL_gradeu_monadic: return gradeu_monadic;
    case PL_graded_monadic: return graded_monadic;
    case PL_disclose_monadic: return disclose_monadic;
    case PL_xeq_monadic: return xeq_monadic;
    case PL_fread_monadic: return fread_monadic;
    case PL_fhold_monadic: return fhold_monadic;
    case PL_fdrop_monadic: return fdrop_monadic;
    default: return nullptr;
  }
}

uint32_t xopsu(uint32_t& flags, uint32_t& callflags, wsoff fn, Ws& ws) {
  const uint8_t k = prim_of(fn, ws);
  flags = _opflg[k];
  if (flags == 0) synter_class(ws);
  callflags |= flags;
  ws[opflags] |= flags;
  ws[primno] = 4u * k;
  return 4u * k;
}

int xdyop_common(uint32_t callflags, wsoff fn, Ws& ws) {
  const uint32_t flags = enter(callflags, fn, ws);
  model_check(flags, ws);
  ws[eflags] &= uint8_t(~0x02);
  if (!(flags & OF_DYADIC)) valence_error(ws);
  // Also a primitive applied as an operand (a defined operator's `A F B`),
  // unless its record holds an axis list.
  if ((callflags == 0 || (callflags == CF_AXIS_LIST && axis_array(flags, fn, ws) == 0)) &&
      (flags & OF_DY_SCALAR) && fast_paths.one)
    if (const int st = dyadic_one(flags, fn, ws); st >= 0) return st;
  const wsoff top = ws[stktop];
  xopafx(AM_LEFT, argl, top, ws);
  xopafx(AM_RIGHT, argr, top + 2 * ent::SIZE, ws);

  const uint8_t ef = ent_flags(ws, fn);
  if (ef & FE_PRODUCT) return prod(flags, fn, ws);
  if (ef & FE_REDUCE) return nwise_reduce(flags, fn, ws);
  if (!(flags & OF_DY_SCALAR)) {
    if (ef & FE_EACH) return each_dyadic(flags, fn, ws);
    call_mixed_dyadic(flags, fn, ws);
    return kStateCallDone;
  }
  if ((ef & FE_EACH) && (ef & 0x1f)) return each_dyadic(flags, fn, ws);
  if (axis_written(flags, fn, ws)) return scalax(flags, fn, ws);
  return scalar_dyadic_apply(flags, ws);
}

int xmnop_common(uint32_t callflags, wsoff fn, Ws& ws) {
  const uint32_t flags = enter(callflags, fn, ws);
  ws.w8(argl + ac::atype, 0);
  if (callflags == 0 && fast_paths.one)
    if (const int st = monadic_one(flags, fn, ws); st >= 0) return st;
  const wsoff top = ws[stktop];
  xopafx(AM_RIGHT, argr, top + ent::SIZE, ws);
  // A null entry, so that the stack reads result, null, function, argument
  // once the result is pushed, as after a dyadic call.
  const wsoff newtop = top - ent::SIZE;
  check_stack_room(newtop, ws);
  std::memset(ws.p(newtop), 0, ent::SIZE);
  ws[stktop] = newtop;
  model_check(flags, ws);

  const uint8_t ef = ent_flags(ws, fn);
  if (ef & FE_PRODUCT) valence_error(ws);
  if (!(ef & FE_REDUCE)) {
    if (!(flags & OF_MONADIC)) valence_error(ws);
    if (flags & OF_SCALAR) {
      if (!(ef & FE_EACH) || !(ef & 0x1f)) {
        if (axis_written(flags, fn, ws)) axis_error(ws);
        const uint8_t rt = ws.u8(argr + ac::atype);
        if (rt == T_NEST) return scalar_nested_monadic(flags, ws);
        if (!storable(rt)) domner(ws);
        return scalar_simple_monadic(ws);
      }
      return each_monadic(flags, fn, ws);
    }
  }
  if (ef & FE_EACH) return each_monadic(flags, fn, ws);
  if (ef & FE_REDUCE) return do_reduce(flags, fn, ws);
  call_mixed_monadic(flags, fn, ws);
  return kStateCallDone;
}

int do_xdyop(Ws& ws) { return xdyop_common(0, ws[stktop] + ent::SIZE, ws); }
int do_xmnop(Ws& ws) { return xmnop_common(0, ws[stktop], ws); }

void make_arg_temp(uint32_t, wsoff fn, Ws& ws) {
  if ((ent_class(ws, fn) & 0x7f) != SC_PRIM || ws.u8(fn + kTokenByte) == kXeqToken) {
    if (fn != ws[stktop]) xfarg(fn - ent::SIZE, ws);
    xfarg(fn + ent::SIZE, ws);
  }
}

}  // namespace zolt
