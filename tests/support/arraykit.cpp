// Harness for the structural primitives.
#include "support/arraykit.h"

#include <cstring>
#include <sstream>

#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "support/testkit.h"

namespace zolt::test {

using namespace wsf;

Node leaf(const Val& v) {
  Node n;
  n.simple = v;
  return n;
}
Node ints(std::vector<double> v) { return leaf(vec(T_INT, std::move(v))); }
Node str(const std::string& s) { return leaf(chars(s)); }

// The default shape, a single uint32_t(-1), stands for a vector of all the items, so three items
// get shape {3}. The product of an explicit shape must equal the number of items: node_bytes
// writes a slot per item, while push_node counts from the shape.
Node nest(std::vector<Node> items, std::vector<uint32_t> shape) {
  Node n;
  n.nested = true;
  if (shape.size() == 1 && shape[0] == uint32_t(-1)) shape = {uint32_t(items.size())};
  n.shape = std::move(shape);
  n.items = std::move(items);
  return n;
}

// The shape needs a zero in it, since no items are stored. A null proto leaves the object without
// a prototype.
Node empty_nest(std::shared_ptr<Node> proto, std::vector<uint32_t> shape) {
  Node n;
  n.nested = true;
  n.shape = std::move(shape);
  n.proto = std::move(proto);
  return n;
}

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put_f(std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }

}  // namespace

// Builds header, shape and data in that order, calling itself for nested items. Byte 10 holds four
// times the rank, not the rank. ints({5, 6}) takes 12 + 4 + 8 = 24 bytes.
std::vector<uint8_t> node_bytes(const Node& n) {
  const std::vector<uint32_t>& shape = n.nested ? n.shape : n.simple.shape;
  const uint8_t type = n.nested ? uint8_t(T_NEST) : n.simple.type;
  std::vector<uint8_t> b(12 + 4 * shape.size(), 0);
  b[8] = type;
  const uint16_t r4 = uint16_t(4 * shape.size());
  std::memcpy(b.data() + 10, &r4, 2);
  for (size_t i = 0; i < shape.size(); i++) put32(b, 12 + 4 * i, shape[i]);
  if (n.nested) {
    const size_t slots = b.size();
    b.resize(b.size() + 4 * n.items.size(), 0);
    for (size_t i = 0; i < n.items.size(); i++) {
      // The slot gets the item's offset from the start of this object, taken before the item is
      // appended. With two items in a vector the first starts at 12 + 4 + 8 = 24. Being relative,
      // the offsets still hold when the whole is copied into an outer item or the workspace.
      put32(b, slots + 4 * i, uint32_t(b.size()));
      const std::vector<uint8_t> item = node_bytes(n.items[i]);
      b.insert(b.end(), item.begin(), item.end());
    }
    // An empty array has no slots, so the prototype begins right where the data would, and
    // describe_into looks for it there.
    if (n.items.empty() && n.proto) {
      const std::vector<uint8_t> p = node_bytes(*n.proto);
      b.insert(b.end(), p.begin(), p.end());
    }
  } else {
    const Val& v = n.simple;
    const size_t d = b.size();
    switch (v.type) {
      case T_BOOL:
        b.resize(d + 4 * ((v.v.size() + 31) / 32), 0);
        for (size_t i = 0; i < v.v.size(); i++)
          if (v.v[i] != 0) {
            // Bits fill each word from the top: element 0 is 0x80000000, and element 33 is
            // 0x40000000 in the second word. The shift binds tighter than the or.
            uint32_t w;
            std::memcpy(&w, b.data() + d + 4 * (i / 32), 4);
            put32(b, d + 4 * (i / 32), w | 0x80000000u >> (i % 32));
          }
        break;
      case T_INT:
        b.resize(d + 4 * v.v.size(), 0);
        for (size_t i = 0; i < v.v.size(); i++) put32(b, d + 4 * i, uint32_t(int32_t(v.v[i])));
        break;
      case T_FLT:
        b.resize(d + 8 * v.v.size(), 0);
        for (size_t i = 0; i < v.v.size(); i++) put_f(b, d + 8 * i, v.v[i]);
        break;
      case T_CHR:
        // Rounded up to whole words, so five characters take eight bytes and whatever follows
        // stays word-aligned.
        b.resize(d + ((v.v.size() + 3) & ~size_t(3)), 0);
        for (size_t i = 0; i < v.v.size(); i++) b[d + i] = uint8_t(v.v[i]);
        break;
      default:  // 16-byte elements: the value in the first eight bytes
        b.resize(d + 16 * v.v.size(), 0);
        for (size_t i = 0; i < v.v.size(); i++) put_f(b, d + 16 * i, v.v[i]);
        break;
    }
  }
  // The size can only be written now, as it covers padding, items and prototype.
  put32(b, 4, uint32_t(b.size()));
  return b;
}

wsoff push_node(Ws& ws, const Node& n) {
  const std::vector<uint8_t> b = node_bytes(n);
  const std::vector<uint32_t>& shape = n.nested ? n.shape : n.simple.shape;
  uint64_t count = 1;
  for (uint32_t d : shape) count *= d;
  const uint8_t type = b[8];
  const uint32_t r4 = uint32_t(4 * shape.size());
  // What a nested array needs beyond header, shape and slots. For a vector of ints({5, 6}) and
  // ints({7}) that is 68 - 12 - 4 - 8 = 44 bytes, the two items of 24 and 20.
  const uint64_t extra = type == T_NEST ? b.size() - 12 - r4 - 4 * count : 0;
  const wsoff dims = oprslt(int64_t(count), r4, type, extra, ws);
  const wsoff o = dims - obj::dims;
  // Checked before the copy, which would otherwise overrun or underfill the object. run_call does
  // not catch this exception, so it ends the test with the stack not put back.
  if (obj_size(ws, o) != b.size()) throw std::logic_error("push_node: size");
  // The first eight bytes stay as the allocation left them; only type, rank, shape and data are
  // copied.
  std::memcpy(ws.p(o + 8), b.data() + 8, b.size() - 8);
  return o;
}

namespace {

void describe_into(std::ostringstream& os, const Ws& ws, wsoff o) {
  const uint8_t type = obj_type(ws, o);
  const uint32_t rank = obj_rank(ws, o);
  uint64_t n = 1;
  std::string shape;
  for (uint32_t i = 0; i < rank; i++) {
    n *= obj_dim(ws, o, i);
    shape += (i ? " " : "") + std::to_string(obj_dim(ws, o, i));
  }
  // A scalar shows as "[]", which keeps it apart from a one-element vector.
  const std::string sh = rank == 1 ? "" : "[" + shape + "]";
  const wsoff d = obj_data(ws, o);
  if (type == T_NEST) {
    if (n == 0) {
      os << "N" << sh << "{";
      // A prototype is taken to be there only if the object has room for another 12-byte header
      // after its shape.
      if (obj_size(ws, o) >= obj::dims + 4 * rank + 12) describe_into(os, ws, d);
      os << "}";
      return;
    }
    os << "N" << sh << "(";
    for (uint64_t i = 0; i < n; i++) {
      if (i) os << " ";
      describe_into(os, ws, o + ws.u32(d + 4 * uint32_t(i)));
    }
    os << ")";
    return;
  }
  const char* letters = "??B?I?F?C?T";
  // The letter is indexed by type - 3, so type 5 prints B and type 7 prints I.
  os << (type <= 13 ? letters[type - 3] : '?') << sh << ":";
  if (type == T_CHR) os << "'";
  for (uint64_t i = 0; i < n; i++) {
    const uint32_t k = uint32_t(i);
    switch (type) {
      case T_BOOL: os << (i ? " " : "") << ((ws.u32(d + 4 * (k / 32)) >> (31 - k % 32)) & 1); break;
      case T_INT: os << (i ? " " : "") << ws.i32(d + 4 * k); break;
      case T_FLT: os << (i ? " " : "") << ws.at<double>(d + 8 * k); break;
      case T_CHR: os << char(ws.u8(d + k)); break;
      default: os << (i ? " " : "") << ws.at<double>(d + 16 * k); break;
    }
  }
  if (type == T_CHR) os << "'";
}

// Pushes the function entry for the axis form; a list goes into a
// derived-function record owned by the entry.
void push_function(Ws& ws, uint8_t k, const Axis& a) {
  if (a.kind != Axis::List) {
    push_fn(ws, k, 0, a.byte);
    ws.w8(ws[stktop] + ent::value + 3, a.fraction);
    return;
  }
  // 42 bytes of record, a count word and a word for each axis: two axes make 54.
  const uint32_t size = 42 + 4 + 4 * uint32_t(a.list.size());
  const wsoff slot = create_temp(size - 8, ws);
  const wsoff rec = ws.u32(slot);
  std::memset(ws.p(rec + 8), 0, size - 8);
  ws.w8(rec + 18, SC_PRIM);
  ws.w8(rec + 21, uint8_t(2 * k + 1));
  // Offset of the axis list within the record: the count sits at 42 and the axes follow from 46.
  ws.w32(rec + 34, 42);
  ws.w32(rec + 42, uint32_t(a.list.size()));
  for (size_t i = 0; i < a.list.size(); i++) ws.w32(rec + 46 + 4 * uint32_t(i), a.list[i]);
  // Changes the entry on top of the stack, so nothing may be pushed between create_temp and this
  // line.
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_DERIVED);
  ws.w8(ws[stktop] + ent::flags, 0);
}

template <class F>
std::string run_call(Ws& ws, F f) {
  // Everything the call can move is saved before the primer goes on, so that calls on one
  // workspace do not pile up.
  const wsoff reset = ws[stktop], heap = ws[heaptop];
  const uint32_t g = ws[garbage], low = ws[lowfree];
  push_primer(ws);
  std::string out;
  try {
    f();
    std::ostringstream os;
    // The result is still in the workspace, so it must be turned into text before the stack and
    // heap are reset below.
    describe_into(os, ws, ent_value(ws, ws[stktop]));
    out = os.str();
  } catch (const ParserResume&) {
    out = "ERROR " + std::to_string(ws[errnum]);
    kill_dead_man(ws);
  }
  // Runs after errors too, and before the reset, while the objects the call left are still within
  // the heap.
  const std::string heapfault = verify_heap(ws);
  if (!heapfault.empty()) out += " HEAP: " + heapfault;
  if (ws[eflags] & 0x01) out += " NESTING AREA LEFT OPEN";
  ws[stktop] = reset;
  ws[heaptop] = heap;
  ws[garbage] = g;
  ws[lowfree] = low;
  return out;
}

}  // namespace

std::string describe(const Ws& ws, wsoff o) {
  std::ostringstream os;
  describe_into(os, ws, o);
  return os.str();
}

std::string mon(Ws& ws, uint8_t k, const Node& r, const Axis& a) {
  return run_call(ws, [&] {
    push_node(ws, r);
    push_function(ws, k, a);
    if (a.kind == Axis::List)
      do_xmn_derfn(ws);
    else
      do_xmnop(ws);
  });
}

// Pushed from right to left, R, function, L, so the left argument ends on top.
std::string dya(Ws& ws, const Node& l, uint8_t k, const Node& r, const Axis& a) {
  return run_call(ws, [&] {
    push_node(ws, r);
    push_function(ws, k, a);
    push_node(ws, l);
    if (a.kind == Axis::List)
      do_xdy_derfn(ws);
    else
      do_xdyop(ws);
  });
}

}  // namespace zolt::test
