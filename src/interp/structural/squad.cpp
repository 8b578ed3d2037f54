// Squad: the index list made from the left argument and the bracket
// indexing of the right argument by it, or the selection of one element as
// pick makes it.
#include "interp/structural/squad.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/bracket.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexing.h"
#include "interp/structural/pick.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint32_t kScalarItem = 16;  // a scalar item of 4 bytes

// Moves the entry at `from` to `to`, its object's owner following it; the
// old place keeps no class, flags or ownership.
void move_entry(wsoff from, wsoff to, uint8_t cls, Ws& ws) {
  std::memmove(ws.p(to), ws.p(from), ent::SIZE);
  ws.w8(to + ent::cls, uint8_t((ws.u8(from) & ent::OWNS) | cls));
  if (ws.u8(to) & ent::OWNS) set_owner(ws, ent_value(ws, to), to, OWN_STACK);
  ws.w8(from + ent::cls, 0);
  ws.w8(from + ent::flags, 0);
}

// Pushes a copy of the entry at `from` (which it leaves without class and
// ownership) with class `cls`; returns the new entry.
wsoff push_moved(wsoff from, uint8_t cls, Ws& ws) {
  const wsoff e = push_entry(0, 0, 0, ws);
  move_entry(from, e, cls, ws);
  return e;
}

// With an index list on top of the stack over the left argument, function
// and right argument: the right argument moves on top of it and is indexed
// by it; the result takes the list's place.
void index_right(Ws& ws) {
  const wsoff right = ws[stktop] + 3 * ent::SIZE;
  push_moved(right, SC_VALUE, ws);
  xindex_common(ws);
}

// A new index list of `sections` sections, every one elided, with room for
// `room` bytes of items, owned by a new entry on top of the stack.
wsoff new_list(uint32_t sections, uint64_t room, Ws& ws) {
  const wsoff dims = oprslt(sections, 4, T_NEST, room, ws);
  ws.w32(dims, sections);
  std::memset(ws.p(dims + 4), 0, 4 * size_t(sections));
  const wsoff top = ws[stktop];
  ws.w8(top + ent::cls, ent::OWNS | SC_INDEXLIST);
  return dims - obj::dims;
}

// Appends to the list the item at `src` (size bytes) as section k; returns
// the end of the list's items.
wsoff put_section(wsoff list, uint32_t k, wsoff end, wsoff src, uint32_t size, Ws& ws) {
  std::memmove(ws.p(end), ws.p(src), size);
  ws.w8(end + obj::state, 0);
  ws.w32(obj_data(ws, list) + 4 * k, end - list);
  return end + size;
}

// L⌷[X]R: the k-th listed axis is indexed by the k-th element (simple L) or
// item (nested L) of L.
void listed_axes(uint32_t c, uint32_t rank, Ws& ws) {
  const bool nested = ws.u8(argl + ac::atype) == T_NEST;
  uint64_t room = 0;
  {
    const wsoff l = arg_object(argl, ws);
    for (uint32_t k = 0; k < c; k++)
      room += nested ? obj_size(ws, nested_item(ws, l, k)) : uint64_t(kScalarItem + 4);
  }
  const wsoff list = new_list(rank, room, ws);
  const wsoff l = arg_object(argl, ws);  // after the allocation
  const uint8_t type = ws.u8(argl + ac::atype);
  wsoff end = obj_data(ws, list) + 4 * rank;
  for (uint32_t k = 0; k < c; k++) {
    const uint32_t axis = axis_list(k, ws);
    if (nested) {
      const wsoff item = nested_item(ws, l, k);
      end = put_section(list, axis, end, item, obj_size(ws, item), ws);
      continue;
    }
    // The element as a scalar item of L's type.
    const wsoff d = obj_data(ws, l);
    const uint32_t size = type == T_FLT ? 20 : 16;
    ws.w32(end + obj::state, 0);
    ws.w32(end + obj::size, size);
    ws.w8(end + obj::type, type);
    ws.w8(end + obj::type + 1, 0);
    ws.w16(end + obj::rank4, 0);
    if (type == T_BOOL)
      ws.w32(end + obj::dims, get_bit(k, d, ws) << 31);
    else
      std::memmove(ws.p(end + obj::dims), ws.p(d + k * get_inc(type)), get_inc(type));
    ws.w32(obj_data(ws, list) + 4 * axis, end - list);
    end += size;
  }
  index_right(ws);
}

}  // namespace

void squid_dyadic(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  if (ws.u8(left) == T_CHR) domner(ws);
  // 2.
  const uint32_t rr4 = ws.u16(right + 2);
  const uint32_t c = multiple_axis(rr4, flags, fn, ws);
  const wsoff l = left - obj::type;
  const uint32_t lrank = obj_rank(ws, l);
  const uint32_t llen = lrank == 0 ? 1 : obj_dim(ws, l, 0);
  // 3. One index, or index array, per listed axis.
  if (c > 0) {
    if (lrank > 1) ranker(ws);
    if (llen != c) indxer(ws);
    listed_axes(c, rr4 / 4, ws);
    return;
  }
  // 4. One per axis of R.
  const uint32_t rank = rr4 / 4;
  if (rank == 0) {
    if (lrank != 1 || llen != 0) ranker(ws);
    zisb(ws);
    return;
  }
  if (ws.u8(left) != T_NEST) {
    // A single element: each element of L indexes its axis as a scalar.
    if (lrank > 1) ranker(ws);
    if (llen > kMaxRank) indxer(ws);
    if (llen != rank) ranker(ws);
    for (uint32_t k = 0; k < rank; k++) ws.w32(ws[axisbuf] + 4 * k, uint32_t(ftcint(argl, ws)));
    pick_common(PickMode::Squad, argr, ws);
    return;
  }
  // L nested is itself the index list.
  push_moved(ws[stktop], SC_INDEXLIST, ws);
  index_right(ws);
}

}  // namespace zolt
