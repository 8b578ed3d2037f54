// Scan and monadic reverse: the walker over the positions of one axis, the
// in-place loops of a scalar primitive operand (quadratic where the
// function is not associative, accumulating where it is, bit by bit on
// booleans), the frame path of any other operand, and reverse.
#include <algorithm>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/bool_word.h"
#include "interp/scalar/each.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/opframe.h"
#include "interp/scalar/reduce.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexing.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kLessCode = 2 * 35 + 1;  // <

enum : uint32_t {
  RF_BOOLRES = 0x4,
  RF_INTLOOP = 0x8,
  RF_FLOAT = 0x10,
  RF_ASSOC = 0x2000,
  RF_DYSCALAR = 0x10000,
  RF_BOOLASSOC = 0x20000,
};

// The values of a scan frame (byte offsets of values from F).
namespace sf {
constexpr wsoff count = 8;   // elements
constexpr wsoff apps = 14;   // applications left for the current element
constexpr wsoff axpos = 56;  // position along the axis of the current element
constexpr wsoff block = 62;  // length x stride
constexpr wsoff index = 68;  // index of the current element
constexpr wsoff stride = 86;
constexpr wsoff next = 98;   // index of the next left element
}  // namespace sf

// The positions of an axis: `blocks` blocks of `len` x `stride` elements;
// position (b, s) has its elements at b x len x stride + s + j x stride.
struct Axis {
  uint32_t len, stride;
  uint64_t blocks;
};
Axis axis_of(uint32_t k, Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  Axis a;
  a.len = obj_rank(ws, o) ? obj_dim(ws, o, k) : 1;
  a.stride = idtcx(4 * k, o, ws);
  const uint64_t per = uint64_t(a.len) * a.stride;
  a.blocks = per ? ws.u32(argr + ac::acount) / per : 0;
  return a;
}
template <class F>
void each_position(const Axis& a, F f) {
  for (uint64_t b = 0; b < a.blocks; ++b)
    for (uint32_t s = 0; s < a.stride; ++s) f(b * a.len * a.stride + s);
}

wsoff arg_data(const Ws& ws) { return arg_object(argr, ws) + ws.u32(argr + ac::astart); }

uint8_t typftc(Ws& ws) {
  uint32_t word = 0;
  return xoprfs(word, ws[opflags], ws);
}

// Z := element i of the argument.
void load(uint64_t i, Ws& ws) { ftvale(i, arg_data(ws), ws.u8(argr + ac::atype), ws); }

// The loops; false when an integer result overflowed (the result has been
// abandoned and the scan starts again in floating point).
bool quad80(const Axis& a, uint8_t rtype, uint8_t ztype, Ws& ws) {
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    for (uint32_t j = a.len; ok && j-- > 0;) {
      reduce(base + uint64_t(j) * a.stride, a.stride, j + 1, arg_data(ws), rtype, ztype, ws);
      ok = imvr(base + uint64_t(j) * a.stride, ws) != 0;
    }
  });
  return ok;
}

bool quadint(const Axis& a, uint8_t rtype, Ws& ws) {
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    for (uint32_t j = a.len; ok && j-- > 0;) {
      int32_t v;
      if (reduci(base + uint64_t(j) * a.stride, a.stride, j + 1, arg_data(ws), rtype, v, ws) == 0) {
        xoproe(ws);
        ok = false;
        return;
      }
      const wsoff z = arg_object(argz, ws);
      ws.at<int32_t>(z + ws.u32(argz + ac::acur) + 4 * (base + uint64_t(j) * a.stride)) = v;
    }
  });
  return ok;
}

bool accint(const Axis& a, uint8_t rtype, Ws& ws) {
  const uint32_t prim = ws[primno];
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    if (!ok) return;
    const wsoff d = arg_data(ws);
    const wsoff z = arg_object(argz, ws) + ws.u32(argz + ac::acur);
    auto item = [&](uint64_t i) -> int32_t {
      if (rtype == T_BOOL) return int32_t((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1);
      return ws.i32(d + 4 * i);
    };
    int32_t acc = item(base);
    ws.at<int32_t>(z + 4 * base) = acc;
    for (uint32_t j = 1; j < a.len; ++j) {
      const uint64_t i = base + uint64_t(j) * a.stride;
      if (scalar_arith_i_ii(prim, item(i), acc, ws) != 0) {
        xoproe(ws);
        ok = false;
        return;
      }
      ws.at<int32_t>(z + 4 * i) = acc;
    }
    poll_tick(ws);
  });
  return ok;
}

bool acc80(const Axis& a, uint8_t ztype, Ws& ws) {
  const uint8_t ltype = ws.u8(argl + ac::atype);
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    if (!ok) return;
    load(base, ws);
    if (!imvr(base, ws)) {
      ok = false;
      return;
    }
    ws.w8(argl + ac::atype, ztype);
    for (uint32_t j = 1; j < a.len; ++j) {
      const uint64_t i = base + uint64_t(j) * a.stride;
      ztol(ws);
      load(i, ws);
      ztor(ws);
      store80(ws, regZ, flt80{});
      scalar_prim_dyadic_slow(ws[primno], ws);
      if (!imvr(i, ws)) {
        ok = false;
        break;
      }
    }
    ws.w8(argl + ac::atype, ltype);
    poll_tick(ws);
  });
  return ok;
}

// Booleans along their last axis: the rows are consecutive bits.
void bitscan(const Axis& a, Ws& ws) {
  const wsoff d = arg_data(ws);
  const wsoff z = arg_object(argz, ws) + ws.u32(argz + ac::acur);
  const uint32_t prim = ws[primno];
  const bool less = ws[redcode] == kLessCode;
  const uint64_t n = ws.u32(argr + ac::acount);
  uint32_t word = 0;
  uint64_t i = 0;
  auto put = [&](uint32_t bit) {
    word |= bit << (31 - i % 32);
    if (i % 32 == 31 || i + 1 == n) {
      ws.w32(z + 4 * (i / 32), word);
      word = 0;
    }
    ++i;
  };
  for (uint64_t row = 0; row < a.blocks; ++row) {
    uint32_t acc = 0;
    bool seen = false;
    for (uint32_t j = 0; j < a.len; ++j) {
      const uint64_t k = row * a.len + j;
      const uint32_t bit = (ws.u32(d + 4 * (k / 32)) >> (31 - k % 32)) & 1;
      if (less) {
        put(bit && !seen ? 1 : 0);
        seen = seen || bit;
        continue;
      }
      acc = j == 0 ? bit : scalar_opt_b_bb(prim, bit, acc, ws) & 1;
      put(acc);
    }
    poll_tick(ws);
  }
}

// The frame path: one element at a time, element j taking j applications.
int scan_next(wsoff F, Ws& ws) {
  for (;;) {
    if (ws.u32(F + sf::apps) == 0) {
      stack_op_result(ws);
      const uint32_t idx = ws.u32(F + sf::index) + 1;
      if (idx == ws.u32(F + sf::count)) return each_done(F, ws);
      ws.w32(F + sf::index, idx);
      const uint32_t pos = (idx % ws.u32(F + sf::block)) / ws.u32(F + sf::stride);
      ws.w32(F + sf::axpos, pos);
      ws.w32(F + sf::apps, pos);
      stack_table_ptr(F, ws);
      stack_nth_right(F, idx, ws);
      continue;
    }
    const uint32_t next = ws.u32(F + sf::index) - ws.u32(F + sf::stride);
    ws.w32(F + sf::next, next);
    wsoff unused;
    stack_fn(F, unused, ws);
    stack_nth_right(F, next, ws);
    return PS_DYCALL;
  }
}

int scan_nest(const Axis& a, Ws& ws) {
  const uint32_t count = ws.u32(argr + ac::acount);
  const wsoff F = stack_opctl(OC_SCAN, count, ws.u32(argr + ac::aslot), ws);
  ws.w32(F + sf::block, a.len * a.stride);
  ws.w32(F + sf::stride, a.stride);
  ws.w32(F + sf::index, 0);
  ws.w32(F + sf::axpos, 0);
  ws.w32(F + sf::apps, 0);
  stack_table_ptr(F, ws);
  stack_nth_right(F, 0, ws);
  return scan_next(F, ws);
}

// Reverses a run of n elements of type T (read and written through memcpy, so
// unaligned data is fine).
template <class T>
void reverse_run(const uint8_t* src, uint8_t* dst, uint64_t n) {
  for (uint64_t j = 0; j < n; ++j) std::memcpy(dst + sizeof(T) * j, src + sizeof(T) * (n - 1 - j), sizeof(T));
}

void reverse(const Axis& a, Ws& ws) {
  const uint8_t type = ws.u8(argr + ac::atype);
  const uint32_t count = ws.u32(argr + ac::acount);
  const uint32_t r4 = 4 * arg_rank(argr, ws);
  const wsoff data = create_similar(count, r4, type, ws);
  if (type == T_BOOL && count) std::memset(ws.p(data), 0, 4 * ((uint64_t(count) + 31) / 32));
  if (type == T_INT || type == T_FLT || type == T_CHR || type == T_16) {
    // Simple elements of fixed size: whole runs of bytes, no per-element moves.
    const uint32_t es = get_inc(type);
    const uint8_t* src = ws.p(arg_data(ws));
    uint8_t* dst = ws.p(data);
    if (a.stride == 1 && es == 4) {
      for (uint64_t b = 0; b < a.blocks; ++b)
        reverse_run<uint32_t>(src + 4 * b * a.len, dst + 4 * b * a.len, a.len);
      return;
    }
    if (a.stride == 1 && es == 8) {
      for (uint64_t b = 0; b < a.blocks; ++b)
        reverse_run<uint64_t>(src + 8 * b * a.len, dst + 8 * b * a.len, a.len);
      return;
    }
    // Along an inner axis (or for characters): the cells of the axis move whole.
    const uint64_t cell = uint64_t(a.stride) * es;
    for (uint64_t b = 0; b < a.blocks; ++b) {
      const uint64_t base = b * a.len * cell;
      if (a.stride == 1 && es == 1) {
        std::reverse_copy(src + base, src + base + a.len, dst + base);
        continue;
      }
      for (uint32_t j = 0; j < a.len; ++j)
        std::memcpy(dst + base + j * cell, src + base + (a.len - 1 - j) * cell, cell);
    }
    return;
  }
  each_position(a, [&](uint64_t base) {
    for (uint32_t j = 0; j < a.len; ++j)
      movit(base + uint64_t(a.len - 1 - j) * a.stride, base + uint64_t(j) * a.stride, ws);
  });
}

}  // namespace

int scan_common(int mode, uint32_t axis4, Ws& ws) {
  const uint32_t k = axis4 / 4;
  if (mode == 1) {
    reverse(axis_of(k, ws), ws);
    return PS_CALLDONE;
  }
  for (;;) {
    ws.w8(argl + ac::atype, ws.u8(argr + ac::atype));
    const Axis a = axis_of(k, ws);
    const uint8_t rtype = ws.u8(argr + ac::atype);
    const uint32_t count = ws.u32(argr + ac::acount);
    const bool single = ws.u8(argr + ac::aflags) & AF_SINGLE;
    if (single || a.len == 1 || (rtype == T_NEST && count == 0)) {
      // Nothing to apply: the result is the argument.
      if (rtype == T_NEST) gcol(ws);
      zisb(ws);
      return PS_CALLDONE;
    }
    if ((count != 0 && !(ws[opflags] & RF_DYSCALAR)) || rtype == T_NEST) return scan_nest(a, ws);
    const uint8_t ztype = typftc(ws);
    const wsoff data = create_similar(count, 4 * arg_rank(argr, ws), ztype, ws);
    if (count == 0) return PS_CALLDONE;
    if (rtype == T_CHR) domner(ws);
    if (ztype == T_BOOL) std::memset(ws.p(data), 0, 4 * ((uint64_t(count) + 31) / 32));
    const uint32_t f = ws[opflags];
    const bool lessbool = rtype == T_BOOL && ws[redcode] == kLessCode;
    const bool boolassoc = rtype == T_BOOL && ((f & RF_BOOLASSOC) || lessbool);
    bool ok;
    if (!(f & RF_ASSOC) && !boolassoc) {
      if (ztype == T_FLT || rtype == T_FLT || ws[nwmode] != 0)
        ok = quad80(a, rtype, ztype, ws);
      else if (f & RF_INTLOOP)
        ok = quadint(a, rtype, ws);
      else
        ok = quad80(a, rtype, ztype, ws);
    } else if (ztype == T_BOOL && rtype == T_BOOL) {
      if (a.stride == 1) {
        bitscan(a, ws);
        ok = true;
      } else if (lessbool) {
        ok = quad80(a, rtype, ztype, ws);
      } else {
        ok = acc80(a, ztype, ws);
      }
    } else if (!(f & RF_FLOAT) && (f & RF_INTLOOP) && (rtype == T_BOOL || rtype == T_INT)) {
      ok = accint(a, rtype, ws);
    } else {
      ok = acc80(a, ztype, ws);
    }
    if (ok) return PS_CALLDONE;
  }
}

void revm(wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  uint32_t length;
  const uint32_t k = okndx(length, flags, fn, ws);
  scan_common(1, 4 * k, ws);
}

int scan_return(Ws& ws) {
  const wsoff F = ent_value(ws, ws[stktop] + ent::SIZE);
  const uint32_t apps = ws.u32(F + sf::apps) - 1;
  ws.w32(F + sf::apps, apps);
  if (apps == 0) return scan_next(F, ws);
  const uint32_t next = ws.u32(F + sf::next) - ws.u32(F + sf::stride);
  ws.w32(F + sf::next, next);
  wsoff unused;
  stack_fn(F, unused, ws);
  stack_nth_right(F, next, ws);
  return PS_DYCALL;
}

}  // namespace zolt
