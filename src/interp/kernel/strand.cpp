// Strand notation: joining the two values on the top of the stack.
#include "interp/kernel/strand.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

namespace {

// An operand of the strand step, through its argument-control block.
struct Operand {
  wsoff blk;
  wsoff entry;  // its stack entry
  wsoff obj(const Ws& ws) const { return arg_object(blk, ws); }
  uint8_t type(const Ws& ws) const { return ws.u8(blk + ac::atype); }
  uint32_t count(const Ws& ws) const { return ws.u32(blk + ac::acount); }
  uint32_t rank(const Ws& ws) const { return obj_rank(ws, obj(ws)); }
  bool scalar(const Ws& ws) const { return rank(ws) == 0; }
  bool nested(const Ws& ws) const { return type(ws) == T_NEST; }
  uint32_t size(const Ws& ws) const { return obj_size(ws, obj(ws)); }
  // Takes the strand mark off the object; true when it was set. Only a
  // temporary that the entry owns can be marked: a name's value joins as one
  // item whatever its state byte says.
  bool take_mark(Ws& ws) const {
    if (!(ws.u8(entry) & ent::OWNS)) return false;
    const wsoff o = obj(ws);
    const uint8_t st = ws.u8(o + obj::state);
    ws.w8(o + obj::state, uint8_t(st & ~obj::NUMLIT));
    return st & obj::NUMLIT;
  }
};

// Size of the scalar item made from one element of a simple type.
uint64_t element_item_size(uint8_t type) {
  switch (type) {
    case T_FLT: return 20;
    case T_16: return 28;
    default: return 16;
  }
}

// Bytes of a nested object's items (its size less header, shape and slots).
uint64_t items_bytes(const Operand& a, const Ws& ws) {
  return a.size(ws) - 12u - 4u * a.rank(ws) - 4u * uint64_t(a.count(ws));
}

// How an operand enters the nested result.
enum class Part { Whole, Exploded, Items };

uint64_t part_count(Part p, const Operand& a, const Ws& ws) { return p == Part::Whole ? 1 : a.count(ws); }

uint64_t part_bytes(Part p, const Operand& a, const Ws& ws) {
  switch (p) {
    case Part::Whole: return a.size(ws);
    case Part::Exploded: return a.count(ws) * element_item_size(a.type(ws));
    case Part::Items: return items_bytes(a, ws);
  }
  return 0;
}

// Appends every item of a nested operand, each copied whole.
void copy_items(const Operand& a, Ws& ws) {
  const wsoff base = arg_object(argz, ws);
  wsoff dest = base + ws.u32(argz + ac::abitw);
  move_nested(ws.u32(argz + ac::acur), dest, a.obj(ws), base, ws);
  ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + 4 * a.count(ws));
  ws.w32(argz + ac::abitw, dest - base);
}

void append(Part p, const Operand& a, Ws& ws) {
  switch (p) {
    case Part::Whole: enclose_copy(a.blk, ws); break;
    case Part::Exploded: explode_copy(a.blk, ws); break;
    case Part::Items: copy_items(a, ws); break;
  }
}

// A nested vector of L's part then R's part.
void nested_result(Part pl, const Operand& L, Part pr, const Operand& R, Ws& ws) {
  const uint64_t n = part_count(pl, L, ws) + part_count(pr, R, ws);
  const uint64_t extra = part_bytes(pl, L, ws) + part_bytes(pr, R, ws);
  const wsoff dims = oprslt(int64_t(n), 4, T_NEST, extra, ws);
  ws.w32(dims, uint32_t(n));
  append(pl, L, ws);
  append(pr, R, ws);
}

// A simple vector of L's elements then R's, of the larger storage type.
void simple_result(const Operand& L, const Operand& R, Ws& ws) {
  const uint64_t n = uint64_t(L.count(ws)) + R.count(ws);
  const uint8_t type = std::max(L.type(ws), R.type(ws));
  const wsoff dims = oprslt(int64_t(n), 4, type, 0, ws);
  ws.w32(dims, uint32_t(n));
  if (movez(L.count(ws), L.blk, ws) != 0) syserr(ws);
  if (movez(R.count(ws), R.blk, ws) != 4) syserr(ws);
}

bool numeric(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT; }

}  // namespace

void enclose_copy(wsoff blk, Ws& ws) {
  const wsoff base = arg_object(argz, ws);
  const wsoff src = arg_object(blk, ws);
  const uint32_t at = ws.u32(argz + ac::abitw);
  const uint32_t size = obj_size(ws, src);
  ws.w32(base + ws.u32(argz + ac::acur), at);
  std::memmove(ws.p(base + at), ws.p(src), size);
  ws.w8(base + at + obj::state, 0);  // an embedded item has no owner
  ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + 4);
  ws.w32(argz + ac::abitw, at + size);
}

int do_xnest(Ws& ws) {
  // 1.
  ws[opflags] = 0;
  ws[tokcnt] -= 1;
  const wsoff top = ws[stktop];
  xopafx(AM_NOTEST, argl, top, ws);
  xopafx(AM_NOTEST, argr, top + ent::SIZE, ws);
  const Operand L{argl, top}, R{argr, top + ent::SIZE};
  // 2.
  const bool markR = R.take_mark(ws);
  if (!markR && (R.nested(ws) || !R.scalar(ws))) {
    // 3. R is a whole item.
    const bool markL = L.take_mark(ws);
    if (!markL || L.scalar(ws))
      nested_result(Part::Whole, L, Part::Whole, R, ws);
    else
      nested_result(Part::Exploded, L, Part::Whole, R, ws);
  } else if (R.nested(ws)) {
    // 4. R is a nested strand: its items are taken one by one.
    if (!L.scalar(ws) && L.take_mark(ws))
      nested_result(Part::Exploded, L, Part::Items, R, ws);
    else
      nested_result(Part::Whole, L, Part::Items, R, ws);
  } else {
    // 5. R is simple.
    const uint8_t lt = L.type(ws), rt = R.type(ws);
    const bool same = (lt == T_CHR && rt == T_CHR) || (numeric(lt) && numeric(rt));
    if (same && (L.scalar(ws) || L.take_mark(ws))) {
      L.take_mark(ws);
      simple_result(L, R, ws);
    } else if (L.take_mark(ws)) {
      nested_result(Part::Exploded, L, Part::Exploded, R, ws);
    } else if (R.rank(ws) == 1) {
      nested_result(Part::Whole, L, Part::Exploded, R, ws);
    } else {
      nested_result(Part::Whole, L, Part::Whole, R, ws);
    }
  }
  // 7. The result takes the lower operand's place, owned and marked.
  const wsoff result = ws[stktop];
  ws[stktop] = result + 2 * ent::SIZE;
  ws[tokcnt] += 1;
  const wsoff lower = ws[stktop];
  for (wsoff e : {top, lower})
    if (ws.u8(e) & ent::OWNS) mgarb(ent_value(ws, e), ws);
  std::memcpy(ws.p(lower), ws.p(result), ent::SIZE);
  const wsoff o = ent_value(ws, lower);
  set_owner(ws, o, lower, OWN_STACK);
  ws.w8(o + obj::state, uint8_t(ws.u8(o + obj::state) | obj::NUMLIT));
  return PS_BIND;
}

}  // namespace zolt
