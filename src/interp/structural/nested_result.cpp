// Completing nested results, demotion to simple arrays, and prototypes.
#include "interp/structural/nested_result.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kBlank = 32;

// Testing at > limit first keeps the unsigned subtraction from wrapping, and bytes is 64-bit so
// that a large count times its element size is not cut down before the comparison.
void need(wsoff at, uint64_t bytes, wsoff limit, Ws& ws) {
  if (at > limit || uint64_t(limit - at) < bytes) xwsfll(ws);
}

// Writes an object header at dest (no owner word: an item).
void item_header(wsoff dest, uint8_t type, uint32_t r4, Ws& ws) {
  ws.w32(dest, 0);
  ws.w32(dest + obj::size, 0);
  ws.w8(dest + obj::type, type);
  ws.w8(dest + obj::type + 1, 0);
  ws.w16(dest + obj::rank4, uint16_t(r4));
}

// Builds the object front to back and recurses for the items, with end as the next free byte. Room
// is checked before each piece is written, so an overrun raises WS FULL instead of being stored.
wsoff prototype_into(wsoff dest, wsoff src, wsoff limit, Ws& ws) {
  NestLevel level(ws);
  need(dest, 12, limit, ws);
  const uint8_t type = obj_type(ws, src);
  const uint32_t r4 = obj_r4(ws, src);
  const uint64_t n = obj_count(ws, src);
  const uint8_t ptype = type == T_NEST ? T_NEST : type == T_CHR ? T_CHR : T_BOOL;
  item_header(dest, ptype, r4, ws);
  wsoff end = dest + obj::dims;
  need(end, r4, limit, ws);
  std::memmove(ws.p(end), ws.p(src + obj::dims), r4);
  end += r4;
  if (type == T_NEST) {
    if (n == 0) {
      if (has_prototype(ws, src)) {
        const wsoff p = stored_prototype(ws, src);
        const uint32_t size = obj_size(ws, p);
        need(end, size, limit, ws);
        std::memmove(ws.p(end), ws.p(p), size);
        end += size;
      }
    } else {
      const wsoff slots = end;
      need(end, 4 * n, limit, ws);
      end += uint32_t(4 * n);
      for (uint64_t i = 0; i < n; i++) {
        // Stored before the recursion, while end is still where the item will begin. Slots count
        // from the start of their own object, so the object can later be moved whole.
        ws.w32(slots + 4 * uint32_t(i), end - dest);
        end = prototype_into(end, nested_item(ws, src, i), limit, ws);
      }
    }
  } else if (type == T_CHR) {
    // Character data is padded to whole words: 5 characters take 8 bytes, and the padding is
    // blanked too.
    const uint64_t bytes = (n + 3) & ~uint64_t(3);
    need(end, bytes, limit, ws);
    std::memset(ws.p(end), kBlank, bytes);
    end += uint32_t(bytes);
  } else {
    const uint64_t bytes = 4 * ((n + 31) / 32);
    need(end, bytes, limit, ws);
    std::memset(ws.p(end), 0, bytes);
    end += uint32_t(bytes);
  }
  ws.w32(dest + obj::size, end - dest);
  return end;
}

bool numeric(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_16; }

// The scalar item's value stored as element i of simple data of `type`.
void store_scalar(uint8_t type, wsoff data, uint32_t i, wsoff item, Ws& ws) {
  const uint8_t it = obj_type(ws, item);
  const wsoff v = item + obj::dims;
  switch (type) {
    case T_CHR: ws.w8(data + i, ws.u8(v)); break;
    case T_BOOL:
      // A zero is not written: fill_simple clears boolean data beforehand.
      if (ws.u32(v) >> 31) set_bit(i, data, ws);
      break;
    // A boolean scalar keeps its value in the top bit, so the shift turns 0x80000000 into 1.
    case T_INT: ws.w32(data + 4 * i, it == T_BOOL ? ws.u32(v) >> 31 : ws.u32(v)); break;
    case T_FLT: {
      double d;
      if (it == T_FLT)
        d = ws.at<double>(v);
      else
        d = it == T_BOOL ? double(ws.u32(v) >> 31) : double(ws.i32(v));
      ws.at<double>(data + 8 * i) = d;
      break;
    }
    // Copied without conversion, since check_simple lets this type join only itself.
    case T_16: std::memmove(ws.p(data + 16 * i), ws.p(v), 16); break;
    default: syserr(ws);
  }
}

// Fills the simple array `dst` of `type` from the slots of the nested `res`.
void fill_simple(uint8_t type, wsoff dst, wsoff res, wsoff src, Ws& ws) {
  const uint32_t r4 = obj_r4(ws, res);
  std::memmove(ws.p(dst + obj::dims), ws.p(res + obj::dims), r4);
  const uint32_t n = uint32_t(obj_count(ws, res));
  const wsoff slots = obj_data(ws, res);
  const wsoff data = dst + obj::dims + r4;
  if (type == T_BOOL) std::memset(ws.p(data), 0, 4 * ((uint64_t(n) + 31) / 32));
  for (uint32_t i = 0; i < n; i++) {
    const uint32_t s = ws.u32(slots + 4 * i);
    if (s & kFillMark) {
      if (type == T_CHR)
        ws.w8(data + i, kBlank);
      else if (type != T_BOOL)
        std::memset(ws.p(data + i * get_inc(type)), 0, get_inc(type));
      continue;
    }
    store_scalar(type, data, i, src + s, ws);
  }
}

}  // namespace

wsoff make_prototype(wsoff dest, wsoff src, uint64_t room, Ws& ws) {
  nest_reset(ws);
  // The sum is formed in 64 bits and capped, so a large room cannot wrap round to a low limit.
  const uint64_t lim = uint64_t(dest) + room;
  return prototype_into(dest, src, wsoff(lim > 0xFFFFFFF0u ? 0xFFFFFFF0u : lim), ws);
}

uint8_t check_simple(uint32_t count, wsoff slots, wsoff base, const Ws& ws) {
  uint8_t kind = 0;
  for (uint32_t i = 0; i < count; i++) {
    const wsoff item = base + (ws.u32(slots + 4 * i) & ~kFillMark);
    if (!is_simple_scalar(ws, item)) return T_NEST;
    const uint8_t t = obj_type(ws, item);
    if (kind == 0) {
      kind = t;
    } else if (kind == T_CHR || t == T_CHR) {
      if (kind != t) return T_NEST;
    } else if ((kind == T_16) != (t == T_16)) {
      return T_NEST;  // no conversion joins the 16-byte type with the others
    } else if (t > kind) {
      // Relies on the numeric type codes rising with what they can hold: boolean, floating-point
      // and integer scalars together give T_FLT.
      kind = t;
    }
    if (!numeric(t) && t != T_CHR) return T_NEST;
  }
  // With no slots there is no kind to choose, so the answer is nested.
  return kind == 0 ? uint8_t(T_NEST) : kind;
}

void copy_sub_simple(uint8_t type, wsoff srcslot, Ws& ws) {
  // Inside a nesting area the simple array is built apart first, because the slots it is filled
  // from lie in res and would be overwritten while still being read. It is then moved down over
  // res, and nestlo is set to its end.
  if (ws[eflags] & 0x01) {
    const wsoff res = ws.u32(argz + ac::aown);
    const wsoff dims = oprslt(obj_count(ws, res), obj_r4(ws, res), type, 0, ws);
    const wsoff dst = dims - obj::dims;
    fill_simple(type, dst, res, ws.u32(srcslot), ws);
    const uint32_t size = obj_size(ws, dst);
    std::memmove(ws.p(res), ws.p(dst), size);
    ws[nestlo] = res + size;
    ws.w32(argz + ac::aown, res);
    return;
  }
  // Kept across the allocation: the stack entry stays put while the object it refers to may move,
  // and argz is pointed back at it at the end.
  const wsoff rslot = ws.u32(argz + ac::aslot);  // a stack entry's value word
  const wsoff entry = rslot - ent::value;
  {
    const wsoff res = ws.u32(rslot);
    oprslt(obj_count(ws, res), obj_r4(ws, res), type, 0, ws);
  }
  // The new array arrives under its own stack entry on top. It is handed to the result's entry,
  // with its owner set to match, and the extra entry is then dropped.
  const wsoff top = ws[stktop];
  const wsoff dst = ent_value(ws, top);
  const wsoff res = ws.u32(rslot);  // after a compaction
  fill_simple(type, dst, res, ws.u32(srcslot), ws);
  mgarb(res, ws);
  ws.w32(rslot, dst);
  set_owner(ws, dst, entry, OWN_STACK);
  ws[stktop] = top + ent::SIZE;
  ws.w32(argz + ac::aslot, rslot);
}

void copy_sub_common(wsoff srcslot, Ws& ws) {
  const bool nesting = ws[eflags] & 0x01;
  const wsoff res = arg_object(argz, ws);
  // The last heap object is followed by 4 bytes that count in heaptop, hence the 4 taken off here
  // and added back when the result is complete.
  const wsoff areaend = nesting ? wsoff(ws[nestlo]) : wsoff(ws[heaptop] - 4);
  if (res + obj_size(ws, res) != areaend) syserr(ws);  // not the last object
  const wsoff top = nesting ? wsoff(ws[nesthi]) : wsoff(ws[stktop]);
  // At least 1000 bytes must separate the area from its upper bound, so limit cannot fall below
  // areaend: with areaend 5000 and top 6000 the test passes and limit is 5000.
  if (int64_t(top) - int64_t(areaend) <= 999) xwsfll(ws);
  const wsoff limit = top - 1000;
  check_attention(ws);

  const wsoff src = ws.u32(srcslot);
  const uint32_t n = uint32_t(obj_count(ws, res));
  const wsoff slots = obj_data(ws, res);
  wsoff end = slots + 4 * n;
  // An empty result takes its prototype from the source: the stored one if the source is empty as
  // well, else one made from its first item. A simple scalar as first item makes the result an
  // empty simple array instead.
  if (n == 0) {
    if (obj_count(ws, src) == 0) {
      if (has_prototype(ws, src)) {
        const wsoff p = stored_prototype(ws, src);
        const uint32_t size = obj_size(ws, p);
        need(end, size, limit, ws);
        std::memmove(ws.p(end), ws.p(p), size);
        end += size;
      }
    } else {
      const wsoff first = nested_item(ws, src, 0);
      if (is_simple_scalar(ws, first)) {
        copy_sub_simple(obj_type(ws, first), srcslot, ws);
        return;
      }
      end = make_prototype(end, first, limit - end, ws);
    }
  } else {
    const uint8_t t = check_simple(n, slots, src, ws);
    if (t != T_NEST) {
      copy_sub_simple(t, srcslot, ws);
      return;
    }
    for (uint32_t i = 0; i < n; i++) {
      const uint32_t s = ws.u32(slots + 4 * i);
      const wsoff item = src + (s & ~kFillMark);
      // s was read first because the slot changes base here: it referred from src and now refers
      // from res, to the place where the copy will start.
      ws.w32(slots + 4 * i, end - res);
      if (s & kFillMark) {
        end = make_prototype(end, item, limit - end, ws);
      } else {
        const uint32_t size = obj_size(ws, item);
        need(end, size, limit, ws);
        std::memmove(ws.p(end), ws.p(item), size);
        ws.w8(end + obj::state, 0);
        end += size;
      }
    }
  }
  ws.w32(res + obj::size, end - res);
  if (nesting)
    ws[nestlo] = end;
  else
    ws[heaptop] = end + 4;
}

namespace {

// Room for `bytes` more at the area's end.
wsoff area_room(uint64_t bytes, Ws& ws) {
  const wsoff end = ws[nestlo];
  // Signed 64-bit arithmetic makes an overshoot negative, so it fails the test rather than
  // wrapping.
  if (int64_t(ws[nesthi]) - int64_t(end) - int64_t(bytes) < 1000) xwsfll(ws);
  return end;
}

wsoff scalar_item(uint8_t type, const uint8_t* bytes, uint32_t n, Ws& ws) {
  const uint32_t size = uint32_t(obj::dims + ((n + 3) & ~3u));
  const wsoff at = area_room(size, ws);
  item_header(at, type, 0, ws);
  ws.w32(at + obj::size, size);
  // Clears the first data word, so a one-byte character has zero padding after it.
  ws.w32(at + obj::dims, 0);
  std::memcpy(ws.p(at + obj::dims), bytes, n);
  ws[nestlo] = at + size;
  return at;
}

}  // namespace

wsoff area_copy(wsoff item, Ws& ws) {
  const uint32_t size = obj_size(ws, item);
  const wsoff at = area_room(size, ws);
  std::memmove(ws.p(at), ws.p(item), size);
  ws.w8(at + obj::state, 0);
  ws[nestlo] = at + size;
  return at;
}

wsoff area_scalar(uint8_t type, wsoff data, uint64_t i, Ws& ws) {
  uint8_t bytes[16];
  uint32_t n;
  switch (type) {
    case T_BOOL: {
      const uint32_t w = get_bit(uint32_t(i), data, ws) ? 0x80000000u : 0u;
      std::memcpy(bytes, &w, 4);
      n = 4;
      break;
    }
    case T_CHR: n = 1; bytes[0] = ws.u8(data + uint32_t(i)); break;
    case T_INT:
    case T_FLT:
    case T_16:
      n = get_inc(type);
      std::memcpy(bytes, ws.p(data + uint32_t(i * n)), n);
      break;
    default: syserr(ws);
  }
  return scalar_item(type, bytes, n, ws);
}

wsoff area_prototype(wsoff src, Ws& ws) {
  // Asking for 0 bytes still checks for the 1000 in reserve, which keeps the room computed next
  // from going below zero.
  const wsoff at = area_room(0, ws);
  ws[nestlo] = make_prototype(at, src, ws[nesthi] - 1000 - at, ws);
  return at;
}

wsoff area_fill(uint8_t type, Ws& ws) {
  const uint8_t blank[1] = {kBlank};
  const uint8_t zero[4] = {0, 0, 0, 0};
  return type == T_CHR ? scalar_item(T_CHR, blank, 1, ws) : scalar_item(T_BOOL, zero, 4, ws);
}

void copy_sub_arrays(Ws& ws) { copy_sub_common(ws.u32(argr + ac::aslot), ws); }
void copy_left_arrays(Ws& ws) { copy_sub_common(ws.u32(argl + ac::aslot), ws); }

}  // namespace zolt
