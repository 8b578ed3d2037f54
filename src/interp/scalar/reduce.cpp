// Reduce, n-wise reduce and their identity elements: the parser action that
// builds the derived function (or turns the slash into replicate), the
// entries, the in-place loops of a scalar primitive operand, and the frame
// path of any other operand.
#include "interp/scalar/reduce.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/bool_word.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/each.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/kernels_reduce.h"
#include "interp/scalar/operators.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/opframe.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexing.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

// × ÷ * ! ^ = ≤ ≥ have the identity 1; + - ∨ ≠ < > | have 0.
const uint8_t _idnt1[8] = {123, 87, 161, 61, 83, 75, 73, 189};
const uint8_t _idnt0[8] = {91, 191, 81, 85, 71, 77, 155, 0};

namespace {

constexpr uint8_t kMinCode = 2 * 68 + 1;   // ⌊
constexpr uint8_t kMaxCode = 2 * 83 + 1;   // ⌈
constexpr uint8_t kLessCode = 2 * 35 + 1;  // <
constexpr uint8_t kPlusCode = 2 * 45 + 1;  // +
constexpr uint8_t kFirstAxisMax = 55;      // ⌿ and ⍀ have the code bytes 55 and 53
constexpr uint8_t kScanFirstCode = 53;     // ⍀
constexpr uint8_t kScanCode = 127;         // backslash
constexpr uint8_t kSlashCode = 95, kSlashFirstCode = 55;
constexpr uint32_t kDerivedCall = 0x40000;
constexpr uint32_t kCommaPrim = 44, kTablePrim = 125;  // , and ⍪

// Flag-word bits read here.
enum : uint32_t {
  RF_LOGICAL = 0x2,
  RF_BOOLRES = 0x4,
  RF_INTLOOP = 0x8,
  RF_FLOAT = 0x10,
  RF_DYADIC = 0x40,
  RF_NOCHAR = 0x300,
  RF_ASSOC = 0x2000,
  RF_FIRSTAXIS = 0x8000,
  RF_DYSCALAR = 0x10000,
  RF_BOOLASSOC = 0x20000,
};

// The values of a reduction frame (byte offsets of values from F).
namespace rf {
constexpr wsoff count = 8;    // result elements
constexpr wsoff left = 14;    // results still to produce
constexpr wsoff blk = 32;     // result elements per block
constexpr wsoff window = 38;  // n-wise window
constexpr wsoff mode = 44;    // 8: n-wise mode
constexpr wsoff skip = 62;    // index skip at a block's end
constexpr wsoff code = 62;    // 8: the code byte (identity frames)
constexpr wsoff base = 68;    // index of the current result position's first element
constexpr wsoff pos = 74;     // positions left in the block
constexpr wsoff chain = 80;   // elements per application chain
constexpr wsoff step = 86;    // step between the elements of a chain (negative when reversed)
constexpr wsoff next = 92;    // index of the next left element
constexpr wsoff apps = 98;    // applications left for the current result element
constexpr wsoff axis = 106;   // 16: axis index x 4, inside the null entry under the frame
}  // namespace rf

uint8_t cls_of(const Ws& ws, wsoff e) { return ws.u8(e) & 0x7f; }

wsoff record_of(wsoff fn, Ws& ws) { return cls_of(ws, fn) == SC_DERIVED ? find_ws_entry(fn, ws) : 0; }

wsoff arg_data(wsoff blk, const Ws& ws) { return arg_object(blk, ws) + ws.u32(blk + ac::astart); }

// The result type of a scalar primitive operand by the type rule.
uint8_t typftc(Ws& ws) {
  uint32_t word = 0;
  return xoprfs(word, ws[opflags], ws);
}

// Rank and dimensions of the result as get_reduce_shape left them.
struct Shape {
  uint32_t rank = 0;
  uint32_t dims[kMaxRank];  // the first `rank` set, the rest never read
};
Shape read_shape(uint32_t rank, Ws& ws) {
  Shape s;
  s.rank = rank;
  const wsoff buf = ws[shapebuf];
  for (uint32_t i = 0; i < rank; ++i) s.dims[i] = ws.u32(buf + 4 * i);
  return s;
}
wsoff alloc_shaped(uint32_t count, const Shape& s, uint8_t type, uint64_t extra, Ws& ws) {
  const wsoff d = oprslt(count, 4 * s.rank, type, extra, ws);
  for (uint32_t i = 0; i < s.rank; ++i) ws.w32(d + 4 * i, s.dims[i]);
  return d;
}

// The stride along the axis: the product of the dimensions after it.
uint32_t axis_stride(Ws& ws) { return idtcx(ws[redaxis], arg_object(argr, ws), ws); }

// The walk over the result positions: base index of each result's chain.
struct Walk {
  uint64_t base = 0;
  uint32_t pos;
  uint32_t blk, skip;
  Walk(uint32_t b, uint32_t s) : pos(b), blk(b), skip(s) {}
  void advance() {
    ++base;
    if (--pos == 0) {
      base += skip;
      pos = blk;
    }
  }
};

// The first element and the step of the chain of a result at `base`.
uint64_t chain_first(uint64_t base, uint32_t chain, uint32_t stride, int8_t mode) {
  return mode == -1 ? base : base + uint64_t(chain - 1) * stride;
}

// Outcome of the in-place loops.
enum class Loop { Done, Redo };

Loop loop80(uint32_t count, uint32_t chain, uint32_t stride, uint8_t rtype, uint8_t ztype, Ws& ws) {
  const int8_t mode = ws[nwmode];
  const int64_t step = mode == -1 ? -int64_t(stride) : int64_t(stride);
  Walk w(ws[redblk], ws[redskip]);
  for (uint32_t p = 0; p < count; ++p, w.advance()) {
    reduce(chain_first(w.base, chain, stride, mode), step, chain, arg_data(argr, ws), rtype, ztype, ws);
    uint32_t flags;
    if (xoprsl(flags, ws) == SV_NOT_INT) return Loop::Redo;
  }
  return Loop::Done;
}

Loop loopint(uint32_t count, uint32_t chain, uint32_t stride, uint8_t rtype, Ws& ws) {
  const int8_t mode = ws[nwmode];
  const int64_t step = mode == -1 ? -int64_t(stride) : int64_t(stride);
  Walk w(ws[redblk], ws[redskip]);
  for (uint32_t p = 0; p < count; ++p, w.advance()) {
    int32_t v;
    if (reduci(chain_first(w.base, chain, stride, mode), step, chain, arg_data(argr, ws), rtype, v, ws) == 0) {
      xoproe(ws);
      return Loop::Redo;
    }
    const wsoff z = arg_object(argz, ws);
    ws.at<int32_t>(z + ws.u32(argz + ac::acur) + 4 * p) = v;
  }
  return Loop::Done;
}

// Booleans reduced along their last axis by an associative function: each
// row folded from its first bit.
void loopbits(uint32_t count, uint32_t chain, Ws& ws) {
  const wsoff a = arg_data(argr, ws);
  const wsoff zdata = arg_object(argz, ws) + ws.u32(argz + ac::acur);
  const uint32_t prim = ws[primno];
  uint32_t word = 0;
  int bit = 31;
  wsoff out = zdata;
  for (uint64_t r = 0; r < count; ++r) {
    const uint64_t start = r * chain;
    uint32_t acc = (ws.u32(a + 4 * (start / 32)) >> (31 - start % 32)) & 1;
    for (uint64_t j = 1; j < chain; ++j) {
      const uint64_t i = start + j;
      const uint32_t b = (ws.u32(a + 4 * (i / 32)) >> (31 - i % 32)) & 1;
      acc = scalar_opt_b_bb(prim, b, acc, ws) & 1;
    }
    word |= acc << bit;
    if (--bit < 0 || r + 1 == count) {
      ws.w32(out, word);
      out += 4;
      word = 0;
      bit = 31;
    }
    poll_tick(ws);
  }
}

int reduce_frame(uint32_t count, uint32_t chain, uint32_t stride, Ws& ws);
int finish_frame(wsoff F, uint32_t n, Ws& ws);

// A nested argument reduced along an axis of length 1: its items, in order
// (the slots refer into the argument until the result is completed).
void copy_items(uint32_t count, Ws& ws) {
  const wsoff z = arg_object(argz, ws), r = arg_object(argr, ws);
  const wsoff zs = obj_data(ws, z), rs = obj_data(ws, r);
  for (uint32_t i = 0; i < count; ++i) ws.w32(zs + 4 * i, ws.u32(rs + 4 * i));
}

// ,/ and ⍪/ along a vector whose items are simple scalars or vectors of
// one kind (numbers, or characters): applied pair by pair from the right,
// each catenation copies what has been joined so far, which is quadratic.
// Their result is the enclosed vector of all the items' elements in order,
// of the largest numeric type among them (boolean, integer, float: the
// conversions upwards are exact) or of characters; it is built here at once.
// False when the argument is of another kind (the frame path runs).
bool catenate_reduce(uint32_t len, Ws& ws) {
  if (!fast_paths.reduce || ws[nwmode] != 0 || len < 2) return false;
  if (!(ws[opflags] & kDerivedCall) || (ws[primno] != 4 * kCommaPrim && ws[primno] != 4 * kTablePrim))
    return false;
  const uint8_t code = ws[redcode];
  if (code != 2 * kCommaPrim + 1 && code != 2 * kTablePrim + 1) return false;
  wsoff r = arg_object(argr, ws);
  if (obj_rank(ws, r) != 1) return false;
  const uint8_t rtype = obj_type(ws, r);
  auto numeric = [](uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT; };
  uint8_t ztype = rtype;
  uint64_t n = len;
  if (rtype == T_NEST) {
    bool chars = false;
    n = 0;
    ztype = T_BOOL;
    for (uint32_t i = 0; i < len; ++i) {
      const wsoff it = nested_item(ws, r, i);
      const uint8_t t = obj_type(ws, it);
      if (obj_rank(ws, it) > 1 || !(numeric(t) || t == T_CHR)) return false;
      if (i == 0) chars = t == T_CHR;
      if ((t == T_CHR) != chars) return false;
      if (t > ztype) ztype = t;
      n += obj_count(ws, it);
    }
    if (chars) ztype = T_CHR;
  } else if (!numeric(rtype) && rtype != T_CHR) {
    return false;
  }
  if (n > kMaxCount) xwsfll(ws);
  // The item: a vector of n elements, sized as oprslt sizes one.
  const uint64_t data = ztype == T_BOOL ? 4 * ((n + 31) / 32) : n * get_inc(ztype);
  const uint64_t isize = (4 + data + 15) & ~uint64_t(3);
  if (isize > 0xFFFFFFF0u) xwsfll(ws);
  const wsoff zd = oprslt(1, 0, T_NEST, isize, ws);
  const wsoff item = zd + 4;
  ws.w32(zd, 16);
  ws.w8(item + obj::state, 0);
  ws.w8(item + obj::flags, 0);
  ws.w16(item + obj::cstruct, 0);
  ws.w32(item + obj::size, uint32_t(isize));
  ws.w8(item + obj::type, ztype);
  ws.w8(item + obj::type + 1, 0);
  ws.w16(item + obj::rank4, 4);
  ws.w32(item + obj::dims, uint32_t(n));
  const wsoff zdata = item + obj::dims + 4;
  r = arg_object(argr, ws);  // the allocation may have moved it
  if (ztype == T_BOOL) std::memset(ws.p(zdata), 0, data);
  // Appends the c elements of type t at src.
  uint64_t at = 0;
  auto append = [&](uint8_t t, wsoff src, uint64_t c) {
    if (ztype == T_BOOL) {
      copy_bits(src, 0, zdata, at, c, ws);
    } else if (t == ztype) {
      std::memmove(ws.p(zdata) + at * get_inc(t), ws.p(src), c * get_inc(t));
    } else {
      for (uint64_t k = 0; k < c; ++k) {
        const int32_t v = t == T_BOOL ? int32_t(get_bit(uint32_t(k), src, ws)) : ws.i32(src + 4 * uint32_t(k));
        if (ztype == T_INT)
          ws.at<int32_t>(zdata + 4 * uint32_t(at + k)) = v;
        else
          ws.at<double>(zdata + 8 * uint32_t(at + k)) = double(v);
      }
    }
    at += c;
  };
  if (rtype == T_NEST) {
    for (uint32_t i = 0; i < len; ++i) {
      const wsoff it = nested_item(ws, r, i);
      append(obj_type(ws, it), obj_data(ws, it), obj_count(ws, it));
      poll_tick(ws);
    }
  } else {
    append(rtype, obj_data(ws, r), n);
  }
  return true;
}

}  // namespace

bool idntft(uint8_t code, Ws& ws) {
  for (uint8_t c : _idnt1)
    if (c == code) {
      store80(ws, regZ, _one);
      return true;
    }
  for (uint8_t c : _idnt0) {
    if (c == 0) break;
    if (c == code) {
      store80(ws, regZ, flt80{});
      return true;
    }
  }
  if (code == kMinCode) {
    store80(ws, regZ, _posinf);
    return true;
  }
  if (code == kMaxCode) {
    store80(ws, regZ, _neginf);
    return true;
  }
  return false;
}

void reduce(uint64_t first, int64_t step, uint32_t n, wsoff data, uint8_t type, uint8_t ztype, Ws& ws) {
  ftvale(first, data, type, ws);
  const uint8_t rtype = ws.u8(argr + ac::atype);
  for (uint32_t j = 1; j < n; ++j) {
    ztor(ws);
    ftvale(uint64_t(int64_t(first) - int64_t(j) * step), data, type, ws);
    ztol(ws);
    store80(ws, regZ, flt80{});
    scalar_prim_dyadic_slow(ws[primno], ws);
    if (j == 1) ws.w8(argr + ac::atype, ztype);
  }
  ws.w8(argr + ac::atype, rtype);
  poll_tick(ws);
}

int reduci(uint64_t first, int64_t step, uint32_t n, wsoff data, uint8_t type, int32_t& out, Ws& ws) {
  auto item = [&](uint64_t i) -> int32_t {
    if (type == T_BOOL) return int32_t((ws.u32(data + 4 * (i / 32)) >> (31 - i % 32)) & 1);
    return ws.i32(data + 4 * i);
  };
  int32_t acc = item(first);
  const uint32_t prim = ws[primno];
  for (uint32_t j = 1; j < n; ++j) {
    int32_t v = item(uint64_t(int64_t(first) - int64_t(j) * step));
    if (scalar_arith_i_ii(prim, acc, v, ws) != 0) return 0;
    acc = v;
  }
  out = acc;
  poll_tick(ws);
  return 4;
}

int imvr(uint64_t i, Ws& ws) {
  const wsoff z = arg_object(argz, ws);
  const wsoff d = z + obj::dims + ws.u16(z + obj::rank4);
  switch (ws.u8(argz + ac::atype)) {
    case T_BOOL: {
      const wsoff w = d + 4 * (i / 32);
      const uint32_t mask = 1u << (31 - i % 32);
      ws.w32(w, ws.u32(regZ + 2) != 0 ? ws.u32(w) | mask : ws.u32(w) & ~mask);
      break;
    }
    case T_INT: {
      int32_t v;
      if (!fltint(load80(ws, regZ), v)) {
        xoproe(ws);
        return 0;
      }
      ws.at<int32_t>(d + 4 * i) = v;
      break;
    }
    case T_FLT: ws.at<double>(d + 8 * i) = dblflt(load80(ws, regZ), ws) + 0.0; break;
    case T_CHR: ws.w8(d + i, ws.u8(regZ)); break;
    default: syserr(ws);
  }
  return 4;
}

uint32_t get_reduce_shape(uint32_t& rank, Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  const uint32_t arank = obj_rank(ws, o);
  const wsoff buf = ws[shapebuf];
  const uint32_t k = ws[redaxis] / 4u;
  const int8_t mode = ws[nwmode];
  uint32_t r = 0;
  auto put = [&](uint32_t d) { ws.w32(buf + 4 * r++, d); };
  if (arank == 0) {
    if (mode != 0) {
      const int64_t n = 2 - int64_t(ws[nwsize]);
      if (n < 0) lener(ws);
      put(uint32_t(n));
    }
  } else {
    for (uint32_t i = 0; i < k; ++i) put(obj_dim(ws, o, i));
    if (mode != 0) {
      const int64_t n = int64_t(obj_dim(ws, o, k)) - int64_t(ws[nwsize]) + 1;
      if (n < 0) lener(ws);
      put(uint32_t(n));
    }
    for (uint32_t i = k + 1; i < arank; ++i) put(obj_dim(ws, o, i));
  }
  rank = r;
  int32_t count = 1;
  for (uint32_t i = 0; i < r; ++i) {
    const uint32_t d = ws.u32(buf + 4 * i);
    if (d > 0x7fffffffu || mul32(count, int32_t(d))) {
      for (uint32_t j = i; j < r; ++j)
        if (ws.u32(buf + 4 * j) == 0) return 0;
      xwsfll(ws);
    }
  }
  return uint32_t(count);
}

int do_xrdce(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff op = top + ent::SIZE;
  const wsoff next = op + ent::SIZE;
  if (ws.u8(op + ent::value + 3) != 0) axis_error(ws);
  if (cls_of(ws, top) == SC_VALUE && cls_of(ws, next) == SC_VALUE) {
    ws.w8(op, SC_PRIM);
    return PS_DYPRIM;
  }
  const uint8_t code = ws.u8(op + ent::value + 1);
  const uint8_t axis = ws.u8(op + ent::value + 2);
  const wsoff rec = build_derived(top, 0, ws);
  ws.w32(rec + dfr::axis, axis);
  uint8_t flags = FE_REDUCE;
  if (code <= kFirstAxisMax) flags |= 0x08;
  if (code == kScanFirstCode || code == kScanCode) flags |= 0x10;
  set_entry(ws, op, kDerivedOwned, flags, rec);
  set_owner(ws, rec, op, OWN_STACK);
  ws[stktop] = op;
  return PS_BIND;
}

int do_reduce(uint32_t, wsoff fn, Ws& ws) {
  ws[nwmode] = 0;
  return do_reduce_common(record_of(fn, ws), fn, ws);
}

int nwise_reduce(uint32_t, wsoff fn, Ws& ws) {
  const uint8_t t = ws.u8(argl + ac::atype);
  if (t == T_NEST || t == T_CHR) domner(ws);
  if (!(ws.u8(argl + ac::aflags) & AF_SINGLE)) {
    if (arg_rank(argl, ws) == 1) lener(ws);
    ranker(ws);
  }
  const int32_t n = ftcint(argl, ws);
  ws[nwmode] = int8_t(n < 0 ? -1 : 1);
  ws[nwsize] = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  const wsoff left = ws[stktop];
  if ((ws.u8(left) & ent::OWNS) && ent_value(ws, left) != 0) mgarb(ent_value(ws, left), ws);
  set_entry(ws, left, 0, 0, 0);
  ws.w8(argl + ac::atype, 0);
  return do_reduce_common(record_of(fn, ws), fn, ws);
}

namespace {

// f/ of a whole integer vector of a few items, f + - × ⌈ or ⌊ as the
// derived function's primitive operand: the scalar result made and the
// reduction's fields set as the general path makes and sets them, without
// its set-up of shapes and loops. False, with nothing changed, where the
// integer loop would redo the reduction in floating point or the general
// path must run for another reason.
bool small_int_reduction(wsoff rec, Ws& ws) {
  constexpr uint32_t kMost = 64;
  const wsoff a = rec + dfr::a;
  if (ws.u8(a + dfr::cls) != SC_PRIM || ws.u8(a + dfr::flags) != 0 || ws.u8(a + dfr::value + 2) != 0 ||
      ws.u8(a + dfr::value + 3) != 0)
    return false;
  if (ws[nwmode] != 0 || (ws[opflags] & (RF_FLOAT | RF_BOOLRES))) return false;
  if (ws.u8(argr + ac::atype) != T_INT) return false;
  const wsoff o = arg_object(argr, ws);
  if (ws.u16(o + obj::rank4) != 4 || ws.u32(argr + ac::astart) != obj::dims + 4) return false;
  const uint32_t len = ws.u32(o + obj::dims);
  if (len < 2 || len > kMost) return false;
  int32_t z;
  if (!int_reduction(ws[redcode], ws.p(o + obj::dims + 4), len, z)) return false;
  ws[redaxis] = 0;
  ws[redlen] = len;
  ws[redblk] = 1;
  ws[redskip] = len - 1;
  ws.w8(argl + ac::atype, T_INT);
  const wsoff d = oprslt(1, 0, T_INT, 0, ws);
  ws.w32(d, uint32_t(z));
  return true;
}

}  // namespace

int do_reduce_common(wsoff rec, wsoff fn, Ws& ws) {
  const wsoff a = rec ? rec + dfr::a : fn;
  ws[redcode] = ws.u8(a + dfr::value + 1);
  uint32_t axis = 0;
  if (cls_of(ws, fn) != SC_PRIM) {
    ws[redcode] = 0;
    ws[opflags] = RF_DYADIC;
    if (cls_of(ws, fn) == SC_DERIVED) {
      axis = ws.u32(rec + dfr::axis);
      const uint8_t acls = ws.u8(a + dfr::cls);
      if (acls == dfr::EMBEDDED && ws.u8(rec + ws.u32(a + dfr::value) + obj::type) != 0)
        return reduce_dogma(rec, fn, ws);
      if (acls == SC_PRIM && ws.u8(a + dfr::flags) == 0) {
        const uint8_t code = ws.u8(a + dfr::value + 1);
        ws[redcode] = code;
        if (ws.u8(a + dfr::value + 2) == 0 && ws.u8(a + dfr::value + 3) == 0) {
          const uint8_t k = prim_number(code);
          ws[primno] = 4u * k;
          ws[opflags] = (_opflg[k] | kDerivedCall) & ~uint32_t(RF_FIRSTAXIS);
        }
      }
    }
  } else {
    // A primitive entry carrying the reduce marks is the operand itself.
    if (ws.u8(fn + ent::value + 2) != 0 || ws.u8(fn + ent::value + 3) != 0)
      ws[opflags] = RF_DYADIC;
    else
      ws[opflags] = (ws[opflags] | kDerivedCall) & ~uint32_t(RF_FIRSTAXIS);
  }
  const uint8_t ef = ent_flags(ws, fn);
  if (ef & 0x08) ws[opflags] |= RF_FIRSTAXIS;
  if (fast_paths.reduce && !(ef & 0x18) && axis == 0 && cls_of(ws, fn) == SC_DERIVED && small_int_reduction(rec, ws))
    return PS_CALLDONE;
  uint32_t length;
  if (ef & 0x10) {
    if (ws[nwmode] != 0) synter(ws);
    uint32_t w = ws[opflags];
    if ((w & RF_DYSCALAR) && (w & RF_BOOLRES) && !(w & RF_LOGICAL) && ws.u8(argr + ac::atype) != T_BOOL) {
      w ^= RF_BOOLRES | RF_INTLOOP;
      ws[opflags] = w;
      ws[nwmode] = int8_t(w & 0xff);
    }
    const uint32_t k = okndx1(axis, length, ws);
    return scan_common(0, 4 * k, ws);
  }
  const uint32_t k = okndx1(axis, length, ws);
  ws[redaxis] = uint16_t(4 * k);
  ws[redlen] = length;
  for (;;) {
    ws.w8(argl + ac::atype, ws.u8(argr + ac::atype));
    const uint8_t rtype = ws.u8(argr + ac::atype);
    uint32_t rank;
    const uint32_t count = get_reduce_shape(rank, ws);
    const Shape shape = read_shape(rank, ws);
    const int8_t mode = ws[nwmode];
    uint32_t chain = mode ? ws[nwsize] : ws[redlen];
    const uint32_t stride = axis_stride(ws);
    const uint32_t len = ws[redlen];
    ws[redblk] = mode ? (len - chain + 1) * stride : stride;
    ws[redskip] = (mode ? (chain == 0 ? 0 : chain - 1) : (len == 0 ? 0 : len - 1)) * stride;
    uint8_t ztype;
    if (rtype == T_NEST && count == 0) {
      ztype = T_NEST;
    } else if (mode && chain == 1) {
      zisb(ws);
      return PS_CALLDONE;
    } else if (chain == 1) {
      ztype = rtype;
    } else {
      if (!(ws[opflags] & RF_DYSCALAR) || rtype == T_NEST) {
        if (count == 1 && catenate_reduce(chain, ws)) return PS_CALLDONE;
        return reduce_frame(count, chain, stride, ws);
      }
      ztype = typftc(ws);
    }
    if (ztype == T_NEST) gcol(ws);
    alloc_shaped(count, shape, ztype, 0, ws);
    if (count == 0) {
      if (rtype == T_NEST) copy_sub_arrays(ws);
      return PS_CALLDONE;
    }
    if (chain == 0) {
      if (!idntft(ws[redcode], ws)) domner(ws);
      uint32_t flags;
      int rc;
      while ((rc = xoprsl(flags, ws)) == SV_MORE) {}
      if (rc == SV_NOT_INT) continue;
      return PS_CALLDONE;
    }
    if (chain == 1) {
      if (ztype == T_NEST) {
        copy_items(count, ws);
        copy_sub_arrays(ws);
      } else {
        movez(count, argr, ws);
      }
      return PS_CALLDONE;
    }
    if (rtype == T_CHR && (ws[opflags] & RF_NOCHAR)) domner(ws);
    if (mode == 0) {
      const uint32_t off = xrdop_offset(rtype, ztype) / 2;
      const uint16_t label = off < _xrdoptab.size() ? _xrdoptab[off] : 0;
      if (label != 0) {
        const uint32_t start = (len - 1) * stride;
        uint8_t* z = ws.p(arg_object(argz, ws) + ws.u32(argz + ac::acur));
        const uint8_t* d = ws.p(arg_data(argr, ws));
        const uint32_t prim = ws[primno];
        int rc;
        switch (label) {
          case L_xrdbb: rc = xrdbb(start, stride, len, stride, prim, z, d, ws); break;
          case L_xrdbi: rc = xrdbi(start, stride, len, stride, prim, z, d, ws); break;
          case L_xrdii: rc = xrdii(start, stride, len, stride, prim, z, d, ws); break;
          case L_xrdif: rc = xrdif(start, stride, len, stride, prim, z, d, ws); break;
          case L_xrdff: rc = xrdff(start, stride, len, stride, prim, z, d, ws); break;
          default: _qnd_flow_error_trap();
        }
        if (rc == 0) return PS_CALLDONE;
        if (rc != -1) {
          xoproe(ws);
          continue;
        }
        ws.w32(argz + ac::acount, count);
      }
    }
    Loop done;
    if (ztype == T_FLT) {
      done = loop80(count, chain, stride, rtype, ztype, ws);
    } else if ((ws[opflags] & RF_INTLOOP) && (rtype == T_BOOL || rtype == T_INT)) {
      done = loopint(count, chain, stride, rtype, ws);
    } else if (ztype == T_BOOL && rtype == T_BOOL && stride == 1 && mode == 0 &&
               (ws[opflags] & (RF_ASSOC | RF_BOOLASSOC))) {
      loopbits(count, chain, ws);
      done = Loop::Done;
    } else {
      done = loop80(count, chain, stride, rtype, ztype, ws);
    }
    if (done == Loop::Done) return PS_CALLDONE;
  }
}

int reduce_dogma(wsoff rec, wsoff fn, Ws& ws) {
  const wsoff null = ws[stktop];
  const wsoff arr = rec + ws.u32(rec + dfr::a + dfr::value);
  const uint32_t size = obj_size(ws, arr);
  const wsoff o = getspc(size - 8, ws);
  const wsoff r = find_ws_entry(fn, ws);  // after the allocation
  std::memmove(ws.p(o + 8), ws.p(r + ws.u32(r + dfr::a + dfr::value) + 8), size - 8);
  set_entry(ws, null, ent::OWNS | SC_VALUE, 0, o);
  set_owner(ws, o, null, OWN_STACK);
  const uint8_t f = ent_flags(ws, fn);
  const bool scan = f & 0x10, first = f & 0x08;
  const uint8_t code = scan ? (first ? kScanFirstCode : kScanCode) : (first ? kSlashFirstCode : kSlashCode);
  const uint8_t axis = uint8_t(ws.u32(r + dfr::axis));
  if (ws.u8(fn) & ent::OWNS) mgarb(r, ws);
  ws.w8(fn, SC_PRIM);
  ws.w8(fn + ent::flags, uint8_t(f & ~(FE_REDUCE | 0x08)));
  ws.w8(fn + ent::value, 0);
  ws.w8(fn + ent::value + 1, code);
  ws.w8(fn + ent::value + 2, axis);
  ws.w8(fn + ent::value + 3, 0);
  return PS_DYPRIM;
}

namespace {

// The frame path of reduce.

// Pushes the first application of the chain at the frame's base.
int start_chain(wsoff F, Ws& ws) {
  const uint32_t chain = ws.u32(F + rf::chain);
  const int32_t step = ws.i32(F + rf::step);
  const uint32_t stride = uint32_t(step < 0 ? -int64_t(step) : step);
  const int8_t mode = ws.i8(F + rf::mode);
  const uint64_t first = chain_first(ws.u32(F + rf::base), chain, stride, mode);
  stack_table_ptr(F, ws);
  stack_nth_right(F, uint32_t(first), ws);
  wsoff unused;
  stack_fn(F, unused, ws);
  const uint32_t next = uint32_t(int64_t(first) - step);
  ws.w32(F + rf::next, next);
  stack_nth_right(F, next, ws);
  ws.w32(F + rf::apps, chain - 1);
  return PS_DYCALL;
}

// The identity item of one result element of an empty reduction: pushes a
// call (returning its state) or leaves the item on the stack (returning -1).
int make_ident_array(wsoff F, Ws& ws);

int ident_loop(wsoff F, Ws& ws) {
  for (;;) {
    if (ws.u32(F + rf::left) == 0) return finish_frame(F, ws.u32(F + rf::count), ws);
    const int st = make_ident_array(F, ws);
    if (st >= 0) return st;
    ws.w32(F + rf::left, ws.u32(F + rf::left) - 1);
  }
}

int reduce_frame(uint32_t count, uint32_t chain, uint32_t stride, Ws& ws) {
  if (count == 0) {
    // No result element: an empty result of the argument's kind.
    uint32_t rank;
    get_reduce_shape(rank, ws);
    const uint8_t rtype = ws.u8(argr + ac::atype);
    alloc_shaped(0, read_shape(rank, ws), rtype, 0, ws);
    if (rtype == T_NEST) copy_sub_arrays(ws);
    return PS_CALLDONE;
  }
  const int8_t mode = ws[nwmode];
  if (chain == 0) {
    const wsoff F = stack_opctl(OC_IDENTITY, count, 0, ws);
    ws.w32(F + rf::count, count);
    ws.w32(F + rf::left, count);
    ws.w32(F + rf::window, ws[nwsize]);
    ws.w8(F + rf::mode, uint8_t(mode));
    ws.w8(F + rf::code, ws[redcode]);
    ws.w16(F + rf::axis, ws[redaxis]);
    return ident_loop(F, ws);
  }
  const wsoff F = stack_opctl(OC_REDUCE, count, 0, ws);
  ws.w32(F + rf::count, count);
  ws.w32(F + rf::left, count);
  ws.w32(F + rf::blk, ws[redblk]);
  ws.w32(F + rf::window, ws[nwsize]);
  ws.w8(F + rf::mode, uint8_t(mode));
  ws.w32(F + rf::skip, ws[redskip]);
  ws.w32(F + rf::base, 0);
  ws.w32(F + rf::pos, ws[redblk]);
  ws.w32(F + rf::chain, chain);
  ws.w32(F + rf::step, uint32_t(mode == -1 ? -int32_t(stride) : int32_t(stride)));
  ws.w16(F + rf::axis, ws[redaxis]);
  return start_chain(F, ws);
}

// The result of a frame path: the element results combined into an array
// of the reduction's shape.
int finish_frame(wsoff F, uint32_t n, Ws& ws) {
  const ResultKind k = examine_result(F, n, ws);
  if (!k.any) return operator_nothing(F, n, ws);
  ws[nwmode] = ws.i8(F + rf::mode);
  ws[nwsize] = ws.u32(F + rf::window);
  ws[redaxis] = ws.u16(F + rf::axis);
  ws.w16(argr + ac::abitn, 0);
  xopafx_nest(AM_NOTEST, argr, ws.u32(F + opf::rslot), ws);
  uint32_t rank;
  get_reduce_shape(rank, ws);
  const Shape s = read_shape(rank, ws);
  return operator_finish_shape(F, n, s.dims, s.rank, ws);
}

// The shape of the prototype item of the right argument of frame F into
// the buffer at `protobuf`; returns its rank.
uint32_t proto_shape(wsoff F, Ws& ws) {
  const wsoff o = ws.u32(ws.u32(F + opf::rslot));
  if (obj_type(ws, o) != T_NEST) return 0;
  wsoff p = o;
  const uint64_t n = count_elements(p, ws);
  const wsoff item = n ? o + ws.u32(p) : p;
  const uint32_t r = obj_rank(ws, item);
  const wsoff buf = ws[protobuf];
  for (uint32_t i = 0; i < r; ++i) ws.w32(buf + 4 * i, obj_dim(ws, item, i));
  return r;
}

// An integer array of the given shape filled with `fill` (the identity
// items of the structural primitives), left on the stack.
wsoff int_array(const uint32_t* dims, uint32_t rank, Ws& ws) {
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank; ++i) n *= dims[i];
  if (n > 0x1FFFFFFE) xwsfll(ws);
  const wsoff d = oprslt(int64_t(n), 4 * rank, T_INT, 0, ws);
  for (uint32_t i = 0; i < rank; ++i) ws.w32(d + 4 * i, dims[i]);
  const wsoff data = d + 4 * rank;
  if (n) std::memset(ws.p(data), 0, 4 * n);
  return data;
}

int make_ident_array(wsoff F, Ws& ws) {
  const uint8_t code = ws.u8(F + rf::code);
  if (code == 0) domner(ws);
  const uint8_t k = prim_number(code);
  if (_opflg[k] & RF_DYSCALAR) {
    if (!idntft(code, ws)) domner(ws);
    stack_table_ptr(F, ws);
    get_right_proto(F, ws);
    push_entry(SC_PRIM, 0, uint32_t(kPlusCode) << 8, ws);
    const double id = dblflt(load80(ws, regZ), ws);
    const wsoff d = oprslt(1, 0, T_FLT, 0, ws);
    ws.at<double>(d) = id;
    return PS_DYCALL;
  }
  const uint32_t r = proto_shape(F, ws);
  uint32_t S[kMaxRank + 1] = {};
  const wsoff buf = ws[protobuf];
  for (uint32_t i = 0; i < r; ++i) S[i] = ws.u32(buf + 4 * i);
  uint32_t dims[kMaxRank + 1] = {};
  switch (k) {
    case 18:  // ⌽: zeros of S without its last length
      int_array(S, r ? r - 1 : 0, ws);
      break;
    case 20:  // ⊖: zeros of S without its first length
      int_array(S + (r ? 1 : 0), r ? r - 1 : 0, ws);
      break;
    case 19: {  // ⍉: ⎕IO, ⎕IO+1, ... r integers
      dims[0] = r;
      const wsoff d = int_array(dims, 1, ws);
      for (uint32_t i = 0; i < r; ++i) ws.at<int32_t>(d + 4 * i) = get_qio(ws) + int32_t(i);
      break;
    }
    case 31: {  // ⌹: the identity matrix of the first length
      const uint32_t n = r ? S[0] : 0;
      dims[0] = dims[1] = n;
      const wsoff d = int_array(dims, 2, ws);
      for (uint32_t i = 0; i < n; ++i) ws.at<int32_t>(d + 4 * (uint64_t(i) * n + i)) = 1;
      break;
    }
    case 44:  // ,: S with its last length 0
      for (uint32_t i = 0; i < r; ++i) dims[i] = S[i];
      if (r) dims[r - 1] = 0;
      int_array(dims, r ? r : 1, ws);
      break;
    case 82:    // ⍴
    case 89: {  // ↑: S as a vector
      dims[0] = r;
      const wsoff d = int_array(dims, 1, ws);
      for (uint32_t i = 0; i < r; ++i) ws.w32(d + 4 * i, S[i]);
      break;
    }
    case 84:  // ~
    case 88:  // ⊃: an empty vector
      int_array(dims, 1, ws);
      break;
    case 85:  // ↓: r zeros
      dims[0] = r;
      int_array(dims, 1, ws);
      break;
    default: domner(ws);
  }
  return -1;
}

}  // namespace

int reduce_return(Ws& ws) {
  const wsoff F = ent_value(ws, ws[stktop] + ent::SIZE);
  const uint32_t apps = ws.u32(F + rf::apps) - 1;
  ws.w32(F + rf::apps, apps);
  if (apps > 0) {
    // The result stays as the right argument of the next application.
    const uint32_t next = uint32_t(int64_t(ws.u32(F + rf::next)) - ws.i32(F + rf::step));
    ws.w32(F + rf::next, next);
    wsoff unused;
    stack_fn(F, unused, ws);
    stack_nth_right(F, next, ws);
    return PS_DYCALL;
  }
  stack_op_result(ws);
  const uint32_t left = ws.u32(F + rf::left) - 1;
  ws.w32(F + rf::left, left);
  if (left == 0) return finish_frame(F, ws.u32(F + rf::count), ws);
  uint32_t base = ws.u32(F + rf::base) + 1;
  uint32_t pos = ws.u32(F + rf::pos) - 1;
  if (pos == 0) {
    base += ws.u32(F + rf::skip);
    pos = ws.u32(F + rf::blk);
  }
  ws.w32(F + rf::base, base);
  ws.w32(F + rf::pos, pos);
  return start_chain(F, ws);
}

int makei_return(Ws& ws) {
  const wsoff F = stack_op_result(ws);
  ws.w32(F + rf::left, ws.u32(F + rf::left) - 1);
  return ident_loop(F, ws);
}

}  // namespace zolt
