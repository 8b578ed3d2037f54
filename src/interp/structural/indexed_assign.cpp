// Indexed assignment and the store it shares with selective specification.
#include "interp/structural/indexed_assign.h"

#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// Free bytes every item of a rebuilt array must leave below the stack.
constexpr uint32_t kItemRoom = 500;

bool numeric(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT; }
bool rebuildable(uint8_t t) { return numeric(t) || t == T_CHR || t == T_NEST; }

bool single_value(const Ws& ws) { return ws.u8(argr + ac::aflags) & AF_SINGLE; }
// The value's element for the k-th selected position.
uint32_t value_index(uint32_t k, const Ws& ws) { return single_value(ws) ? 0 : k; }

wsoff target_slot(const Ws& ws) { return ws.u32(argl + ac::aslot); }
wsoff target(const Ws& ws) { return ws.u32(target_slot(ws)); }

// The narrowest numeric type, no narrower than the target's, that holds
// every element of the value, by the fit rules of mvval.
uint8_t fitting_type(uint8_t at, Ws& ws) {
  const uint8_t vt = ws.u8(argr + ac::atype);
  if (at == T_FLT || vt == T_BOOL) return at;
  const wsoff d = obj_data(ws, arg_object(argr, ws));
  const uint32_t m = single_value(ws) ? 1 : ws.u32(argr + ac::acount);
  uint8_t t = at;
  for (uint32_t i = 0; i < m && t != T_FLT; i++) {
    if (vt == T_INT) {
      const int32_t x = ws.i32(d + 4 * i);
      if (t == T_BOOL && x != 0 && x != 1) t = T_INT;
      continue;
    }
    const double x = ws.at<double>(d + 8 * i);
    if (t == T_BOOL && (x == 0 || x == 1)) continue;
    int32_t n;
    t = fltint(fltdbl(x), n) ? uint8_t(T_INT) : uint8_t(T_FLT);
  }
  return t;
}

// A new target of the wider numeric type `to`, holding the target's
// elements converted.
void widen(uint8_t to, Ws& ws) {
  wsoff a = target(ws);
  const uint32_t n = uint32_t(obj_count(ws, a));
  const uint32_t r4 = obj_r4(ws, a);
  const wsoff dims = oprslt(n, r4, to, 0, ws);
  a = target(ws);  // the allocation may have moved it
  std::memmove(ws.p(dims), ws.p(a + obj::dims), r4);
  const wsoff from = obj_data(ws, a), dst = dims + r4;
  const bool bits = obj_type(ws, a) == T_BOOL;
  for (uint32_t i = 0; i < n; i++) {
    const int32_t x = bits ? int32_t(get_bit(i, from, ws)) : ws.i32(from + 4 * i);
    if (to == T_INT)
      ws.w32(dst + 4 * i, uint32_t(x));
    else
      ws.at<double>(dst + 8 * i) = double(x);
  }
  replace_target(ws);
}

// Same storage type, not boolean: elements copied whole.
void store_same(IndexWalk& w, Ws& ws) {
  const uint32_t size = get_inc(ws.u8(argl + ac::atype));
  const wsoff data = obj_data(ws, target(ws));
  const wsoff v = arg_object(argr, ws);
  uint32_t cur = ws.u32(argr + ac::acur);
  const uint32_t stride = ws.u32(argr + ac::astride);
  if (w.offset_mode) {
    uint8_t* to = ws.p(data);
    const uint8_t* from = ws.p(v);
    auto each = [&]<uint32_t N>() {
      w.each_offset([&](uint32_t o) {
        std::memcpy(to + uint64_t(N) * o, from + cur, N);
        cur += stride;
      });
    };
    switch (size) {
      case 1: each.template operator()<1>(); break;
      case 4: each.template operator()<4>(); break;
      case 8: each.template operator()<8>(); break;
      default: each.template operator()<16>(); break;
    }
    ws.w32(argr + ac::acur, cur);
    return;
  }
  for (uint32_t k = 0; k < w.total; k++) {
    std::memmove(ws.p(data + size * w.ftind(ws)), ws.p(v + cur), size);
    cur += stride;
  }
  ws.w32(argr + ac::acur, cur);
}

// Numbers into numbers: the target is widened first when an element needs
// it, then each element is converted into place.
void store_converted(IndexWalk& w, Ws& ws) {
  const uint8_t at = ws.u8(argl + ac::atype);
  const uint8_t t = fitting_type(at, ws);
  if (t != at) widen(t, ws);
  const uint8_t type = ws.u8(argl + ac::atype);
  const wsoff data = obj_data(ws, target(ws));
  uint32_t remaining = w.total;
  for (;;) {
    const uint32_t i = w.ftind(ws);
    const uint32_t byteoff = type == T_BOOL ? 4 * (i / 32) : i * get_inc(type);
    const int r = mvval(type, data, byteoff, i, remaining, ws);
    if (r == 4) return;
    if (r == 8) syserr(ws);  // the widening above makes every element fit
  }
}

// Room for one item at the nesting area's end.
wsoff area_alloc(uint32_t size, Ws& ws) {
  const wsoff o = ws[nestlo];
  if (uint64_t(o) + size + kItemRoom > ws[nesthi]) xwsfll(ws);
  ws[nestlo] = o + size;
  return o;
}

// Element i of simple data as a scalar item at the area's end; returns its
// offset.
wsoff scalar_item(uint8_t type, wsoff data, uint32_t i, Ws& ws) {
  const uint32_t size = type == T_FLT ? 20 : 16;
  const wsoff o = area_alloc(size, ws);
  ws.w32(o + obj::state, 0);
  ws.w32(o + obj::size, size);
  ws.w8(o + obj::type, type);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, 0);
  const wsoff z = o + obj::dims;
  switch (type) {
    case T_BOOL: ws.w32(z, get_bit(i, data, ws) << 31); break;
    case T_INT: ws.w32(z, ws.u32(data + 4 * i)); break;
    case T_FLT: std::memmove(ws.p(z), ws.p(data + 8 * i), 8); break;
    case T_CHR:
      ws.w32(z, 0);
      ws.w8(z, ws.u8(data + i));
      break;
    default: syserr(ws);
  }
  return o;
}

// A copy of the item object at the area's end; returns its offset.
wsoff item_copy(wsoff item, Ws& ws) {
  const uint32_t size = obj_size(ws, item);
  const wsoff o = area_alloc(size, ws);
  std::memmove(ws.p(o), ws.p(item), size);
  ws.w8(o + obj::state, 0);
  return o;
}

void set_slot(wsoff rslot, uint32_t i, wsoff item, Ws& ws) {
  const wsoff res = ws.u32(rslot);
  ws.w32(obj_data(ws, res) + 4 * i, item - res);
}

// The target rebuilt as a nested array with the value's elements or items in
// the selected places; a result of simple scalars of one kind, after a simple
// value, is stored as a simple array.
void store_rebuilt(IndexWalk& w, Ws& ws) {
  const uint8_t at = ws.u8(argl + ac::atype);
  const uint8_t vt = ws.u8(argr + ac::atype);
  gcol(ws);
  const wsoff a = target(ws);
  const uint32_t n = uint32_t(obj_count(ws, a));
  const uint32_t r4 = obj_r4(ws, a);
  const wsoff dims = oprslt(n, r4, T_NEST, 0, ws);
  const wsoff rslot = ws.u32(argz + ac::aslot);
  const wsoff res = dims - obj::dims;
  std::memmove(ws.p(dims), ws.p(target(ws) + obj::dims), r4);
  std::memset(ws.p(dims + r4), 0, 4 * size_t(n));
  {
    NestArea area(res, ws);
    check_attention(ws);
    if (vt == T_NEST)
      xinda_nest_right(w, rslot, ws);
    else
      xinda_simp_right(w, rslot, ws);
    check_attention(ws);
    if (at == T_NEST)
      xinda_nest_left(rslot, ws);
    else
      xinda_simp_left(rslot, ws);
    area.close();
  }
  if (vt != T_NEST) {
    const wsoff r = ws.u32(rslot);
    const uint8_t t = check_simple(n, obj_data(ws, r), r, ws);
    if (t != T_NEST) copy_sub_simple(t, rslot, ws);
  }
  replace_target(ws);
}

}  // namespace

void replace_target(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff fresh = ent_value(ws, top);
  const wsoff slot = target_slot(ws);
  const wsoff old = ws.u32(slot);
  set_owner(ws, fresh, obj_owner(ws, old), OwnerKind(obj_state(ws, old) & obj::KIND_MASK));
  ws.w32(slot, fresh);
  mgarb(old, ws);
  ws[stktop] = top + ent::SIZE;
  xopafx_nest(AM_NOTEST, argl, slot, ws);
}

void check_assign_shape(const uint32_t* s, uint32_t srank, Ws& ws) {
  const wsoff v = arg_object(argr, ws);
  const uint32_t trank = obj_rank(ws, v);
  uint32_t j = 0;
  for (uint32_t i = 0; i < srank; i++) {
    if (s[i] == 1) continue;
    if (j >= trank) ranker(ws);
    uint32_t t;
    do t = obj_dim(ws, v, j++);
    while (t == 1 && j < trank);
    if (t != s[i]) lener(ws);
  }
  for (; j < trank; j++)
    if (obj_dim(ws, v, j) != 1) ranker(ws);
}

int mvval(uint8_t type, wsoff data, uint32_t byteoff, uint32_t i, uint32_t& remaining, Ws& ws) {
  xopftc(argr, ws);
  const flt80 v = load80(ws, argr + ac::aval);
  const wsoff at = data + byteoff;
  switch (type) {
    case T_BOOL: {
      const uint32_t bit = 0x80000000u >> (i % 32);
      if (v.m == 0)
        ws.w32(at, ws.u32(at) & ~bit);
      else if (v == _one)
        ws.w32(at, ws.u32(at) | bit);
      else
        return 8;
      break;
    }
    case T_INT: {
      int32_t x;
      if (!fltint(v, x)) return 8;
      ws.w32(at, uint32_t(x));
      break;
    }
    case T_FLT: ws.at<double>(at) = dblflt(v, ws); break;
    case T_CHR: ws.w8(at, ws.u8(argr + ac::aval)); break;
    default: syserr(ws);
  }
  return --remaining == 0 ? 4 : 0;
}

void xinda_simp_right(IndexWalk& w, wsoff rslot, Ws& ws) {
  const uint8_t vt = ws.u8(argr + ac::atype);
  for (uint32_t k = 0; k < w.total; k++) {
    const uint32_t i = w.ftind(ws);
    const wsoff item = scalar_item(vt, obj_data(ws, arg_object(argr, ws)), value_index(k, ws), ws);
    set_slot(rslot, i, item, ws);
  }
}

void xinda_nest_right(IndexWalk& w, wsoff rslot, Ws& ws) {
  for (uint32_t k = 0; k < w.total; k++) {
    const uint32_t i = w.ftind(ws);
    const wsoff item = item_copy(nested_item(ws, arg_object(argr, ws), value_index(k, ws)), ws);
    set_slot(rslot, i, item, ws);
  }
}

void xinda_simp_left(wsoff rslot, Ws& ws) {
  const uint8_t at = ws.u8(argl + ac::atype);
  const uint32_t n = uint32_t(obj_count(ws, ws.u32(rslot)));
  for (uint32_t i = 0; i < n; i++) {
    if (ws.u32(obj_data(ws, ws.u32(rslot)) + 4 * i) != 0) continue;
    set_slot(rslot, i, scalar_item(at, obj_data(ws, target(ws)), i, ws), ws);
  }
}

void xinda_nest_left(wsoff rslot, Ws& ws) {
  const uint32_t n = uint32_t(obj_count(ws, ws.u32(rslot)));
  for (uint32_t i = 0; i < n; i++) {
    if (ws.u32(obj_data(ws, ws.u32(rslot)) + 4 * i) != 0) continue;
    set_slot(rslot, i, item_copy(nested_item(ws, target(ws), i), ws), ws);
  }
}

void store_elements(IndexWalk& w, Ws& ws) {
  if (w.total == 0) return;
  // Every offset is checked before the first element is stored.
  if (!w.position_list() && !w.find_offsets(ws)) {
    w.rewind();
    for (uint32_t k = 0; k < w.total; k++) w.ftind(ws);
  }
  w.rewind();
  const uint8_t at = ws.u8(argl + ac::atype);
  const uint8_t vt = ws.u8(argr + ac::atype);
  if (at == vt && (at == T_INT || at == T_FLT || at == T_CHR || at == T_16))
    store_same(w, ws);
  else if (numeric(at) && numeric(vt))
    store_converted(w, ws);
  else if (rebuildable(at) && rebuildable(vt))
    store_rebuilt(w, ws);
  else
    domner(ws);
}

void xindex_assign(IndexWalk& w, Ws& ws) {
  // The stack: the empty result entry, A, the index list, the arrow, V.
  const wsoff a_entry = ws[stktop] + ent::SIZE;
  const wsoff v_entry = w.list_entry + 2 * ent::SIZE;
  // 1. A must be a variable; V a value.
  if (ws.u8(a_entry) & ent::OWNS) synter(ws);
  const uint8_t vc = ws.u8(v_entry);
  if ((vc & ent::OWNS) && ent_value(ws, v_entry) == 0) valer(ws);
  const uint8_t vcls = vc & 0x7f;
  if (!(vc & ent::OWNS) && (vcls == SC_VALUE || vcls == SC_BOUNDLEFT) &&
      ent_symref(ws, v_entry) == ent_symref(ws, a_entry))
    xfarg(v_entry, ws);
  xopafx(AM_NOTEST, argr, v_entry, ws);
  // A system variable keeps its storage type.
  if ((ws.u8(a_entry) & 0x7f) == SC_SYSVAR && ws.u8(argr + ac::atype) != ws.u8(argl + ac::atype))
    domner(ws);
  // 2. The value conforms to the selection, unless it is a single element.
  if (!single_value(ws)) {
    uint32_t s[kMaxRank + 1];
    for (uint32_t k = 0; k < w.result_rank; k++) s[k] = ws.u32(ws[ndxshape] + 4 * k);
    check_assign_shape(s, w.result_rank, ws);
  }
  // 3. to 7.
  store_elements(w, ws);
  // 8. V remains as the statement's value, not displayed.
  if (ws.u8(w.list_entry) & ent::OWNS) mgarb(ent_value(ws, w.list_entry), ws);
  ws[stktop] = v_entry;
  ws.w8(v_entry + ent::flags, 1);
}

}  // namespace zolt
