// Harness of the operator tests.
#include "opkit.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/fncall.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/operators.h"

namespace zolt::test {

using namespace wsf;

namespace {

// Booleans are packed into whole 32-bit words, so 33 of them take 8 bytes. Characters take one
// byte each and are not rounded here; item_size rounds the whole item up to a multiple of 4.
uint32_t data_bytes(const Val& v) {
  const size_t n = v.v.size();
  switch (v.type) {
    case T_BOOL: return uint32_t(4 * ((n + 31) / 32));
    case T_INT: return uint32_t(4 * n);
    case T_FLT: return uint32_t(8 * n);
    default: return uint32_t(n);
  }
}

// Size of a simple value as an embedded item (header included).
uint32_t item_size(const Val& v) { return (12 + 4 * uint32_t(v.shape.size()) + data_bytes(v) + 3) & ~3u; }

// Writes a simple value as an item at `at`.
void write_item(Ws& ws, wsoff at, const Val& v) {
  // The item is cleared first because boolean elements are only ORed in, and because the padding
  // after characters must be zero.
  std::memset(ws.p(at), 0, item_size(v));
  ws.w32(at + obj::size, item_size(v));
  ws.w8(at + obj::type, v.type);
  // The rank is stored times 4, which is also the length of the dimensions in bytes.
  ws.w16(at + obj::rank4, uint16_t(4 * v.shape.size()));
  for (size_t i = 0; i < v.shape.size(); ++i) ws.w32(at + obj::dims + 4 * uint32_t(i), v.shape[i]);
  const wsoff d = at + obj::dims + 4 * uint32_t(v.shape.size());
  for (size_t i = 0; i < v.v.size(); ++i) {
    switch (v.type) {
      case T_BOOL:
        // Element 0 is the highest bit of the first word. Element 33 falls in the second word as
        // 0x40000000.
        if (v.v[i] != 0) ws.at<uint32_t>(d + 4 * uint32_t(i / 32)) |= 0x80000000u >> (i % 32);
        break;
      case T_INT: ws.at<int32_t>(d + 4 * uint32_t(i)) = int32_t(v.v[i]); break;
      case T_FLT: ws.at<double>(d + 8 * uint32_t(i)) = v.v[i]; break;
      default: ws.w8(d + uint32_t(i), uint8_t(v.v[i])); break;
    }
  }
}

}  // namespace

OpTest::OpTest(uint32_t size) : WsTest(size) {
  push_primer(ws);
  base_ = ws[stktop];
}

wsoff OpTest::push(const Val& v) { return push_value(ws, v); }

// Lays out one nested object: dimensions, one slot per element, then the items themselves. A
// scalar has no dimensions but still one element, as the product starts at 1. An empty array has
// no slots, so its prototype begins where they would have been, which is where nested_proto reads
// it.
wsoff OpTest::push(const NVal& v) {
  uint32_t n = 1;
  for (uint32_t d : v.shape) n *= d;
  uint32_t items = 0;
  for (const Val& i : v.items) items += item_size(i);
  if (n == 0) items = item_size(v.proto);
  const wsoff dims = oprslt(n, 4 * uint32_t(v.shape.size()), T_NEST, items, ws);
  for (size_t i = 0; i < v.shape.size(); ++i) ws.w32(dims + 4 * uint32_t(i), v.shape[i]);
  const wsoff o = dims - obj::dims;
  const wsoff slots = dims + 4 * uint32_t(v.shape.size());
  wsoff at = slots + 4 * n;
  if (n == 0) {
    write_item(ws, at, v.proto);
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      // A slot holds the item's distance from the start of the object, so the object can move as a
      // whole.
      ws.w32(slots + 4 * i, at - o);
      write_item(ws, at, v.items[i]);
      at += item_size(v.items[i]);
    }
  }
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_VALUE);
  return o;
}

wsoff OpTest::prim(uint8_t k, uint8_t axis) { return push_fn(ws, k, 0, axis); }

void OpTest::each() {
  // The operand is on top: the each token goes under it.
  const wsoff top = ws[stktop];
  uint8_t operand[ent::SIZE];
  std::memcpy(operand, ws.p(top), ent::SIZE);
  set_entry(ws, top, SC_EACH, 0, 0);
  ws.w8(top + ent::value + 1, 2 * 33 + 1);
  const wsoff e = push_entry(0, 0, 0, ws);
  std::memcpy(ws.p(e), operand, ent::SIZE);
  // The operand now stands in a new entry, so an object it owns must be told its new owner, or it
  // would still name the old place.
  if (ws.u8(e) & ent::OWNS) set_owner(ws, ent_value(ws, e), e, OWN_STACK);
  do_xeach(ws);
}

// Puts the operator under its operand as each() does. The token's value holds the code byte at
// offset 1 and the axis at offset 2, where an axis of 0 means that none was written.
void OpTest::slash(uint8_t k, uint8_t axis) {
  const wsoff top = ws[stktop];
  uint8_t operand[ent::SIZE];
  std::memcpy(operand, ws.p(top), ent::SIZE);
  set_entry(ws, top, SC_REDOP, 0, 0);
  ws.w8(top + ent::value + 1, uint8_t(2 * k + 1));
  ws.w8(top + ent::value + 2, axis);
  const wsoff e = push_entry(0, 0, 0, ws);
  std::memcpy(ws.p(e), operand, ent::SIZE);
  if (ws.u8(e) & ent::OWNS) set_owner(ws, ent_value(ws, e), e, OWN_STACK);
  do_xrdce(ws);
}

void OpTest::outer() {
  // g on top: the dot and the jot go above it.
  push_entry(SC_DOT, 0, 0, ws);
  do_xprod(ws);
  prim(74);
  do_xprod_res(ws);
}

void OpTest::inner() {
  // f on top, g below: the dot goes between them.
  const wsoff top = ws[stktop];
  uint8_t f[ent::SIZE];
  std::memcpy(f, ws.p(top), ent::SIZE);
  set_entry(ws, top, SC_DOT, 0, 0);
  // The dot is handled while it is the top entry, with g below it. Only then is f put back above
  // it from the local copy and the product completed.
  do_xprod(ws);
  const wsoff e = push_entry(0, 0, 0, ws);
  std::memcpy(ws.p(e), f, ent::SIZE);
  if (ws.u8(e) & ent::OWNS) set_owner(ws, ent_value(ws, e), e, OWN_STACK);
  do_xprod_res(ws);
}

// Each action returns the next parser state, and the loop goes on while that is one of the four
// call states. In a dyadic call the left argument is on top and the function one entry above it in
// memory; in a monadic call the function is the top entry. The mask drops the high bit of the
// class byte before the choice.
int OpTest::drive(int state) {
  for (;;) {
    switch (state) {
      case PS_DYCALL: {
        const wsoff fn = ws[stktop] + ent::SIZE;
        const uint8_t c = ws.u8(fn) & 0x7f;
        state = c == SC_PRIM ? xdyop_common(0, fn, ws) : c == SC_FNNAME ? do_xdyfn(ws) : do_xdy_derfn(ws);
        break;
      }
      case PS_MNCALL: {
        const wsoff fn = ws[stktop];
        const uint8_t c = ws.u8(fn) & 0x7f;
        state = c == SC_PRIM ? xmnop_common(0, fn, ws) : c == SC_FNNAME ? do_xmnfn(ws) : do_xmn_derfn(ws);
        break;
      }
      case PS_CALLDONE: state = do_xmnopd(ws); break;
      case PS_DYPRIM: state = xdyop_common(0, ws[stktop] + ent::SIZE, ws); break;
      default: return state;
    }
  }
}

// After success the result stays on the stack, still owned by its entry, and the caller clears it.
// After an APL error obj stays 0, and the error number and event type are copied before the stack
// is cut. Only ParserResume is caught, so a system error passes through to the caller.
OpTest::Result OpTest::run(int state) {
  Result r;
  try {
    drive(state);
    r.obj = ent_value(ws, ws[stktop]);
  } catch (const ParserResume&) {
    r.error = ws[errnum];
    r.et_major = ws[qet_major];
    r.et_minor = ws[qet_minor];
    // Cut the stack back through the line start, as the error path does,
    // and start a new line.
    clrstk(0, ws);
    kill_dead_man(ws);
    push_primer(ws);
    base_ = ws[stktop];
  }
  return r;
}

std::vector<uint32_t> shape_of(const Ws& ws, wsoff o) {
  std::vector<uint32_t> s;
  for (uint32_t i = 0; i < obj_rank(ws, o); ++i) s.push_back(obj_dim(ws, o, i));
  return s;
}

std::vector<Val> nested_items(const Ws& ws, wsoff o) {
  std::vector<Val> items;
  // The product starts at 1, so a nested scalar, which has no dimensions, yields its one item.
  uint64_t n = 1;
  for (uint32_t d : shape_of(ws, o)) n *= d;
  const wsoff slots = obj_data(ws, o);
  for (uint64_t i = 0; i < n; ++i) items.push_back(read_value(ws, o + ws.u32(slots + 4 * uint32_t(i))));
  return items;
}

Val nested_proto(const Ws& ws, wsoff o) { return read_value(ws, obj_data(ws, o)); }

}  // namespace zolt::test
