// Harness for primitive calls made by hand.
#include "support/dispatchkit.h"

#include <cstring>
#include <sstream>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/scalar_dispatch.h"

namespace zolt::test {

using namespace wsf;

// Builds arrays as stack entries, calls a primitive on them and reads back the result or the
// error. call_dyadic and call_monadic note the stack and heap tops, push a line start and the
// operands, and hand the call to run as a lambda. run copies the result into a Val before it puts
// the tops back, because the result's object is given up at that point.
Val vec(uint8_t type, std::vector<double> v) {
  return Val{type, {uint32_t(v.size())}, std::move(v)};
}
Val scal(uint8_t type, double x) { return Val{type, {}, {x}}; }
Val shaped(uint8_t type, std::vector<uint32_t> shape, std::vector<double> v) {
  return Val{type, std::move(shape), std::move(v)};
}
Val chars(const std::string& s) {
  Val a{T_CHR, {uint32_t(s.size())}, {}};
  // Going through unsigned char keeps codes above 127 positive: byte 0xE9 is stored as 233, not
  // -23.
  for (unsigned char c : s) a.v.push_back(c);
  return a;
}

std::string show(const Val& a) {
  std::ostringstream os;
  os << "type " << int(a.type) << " shape [";
  for (auto d : a.shape) os << ' ' << d;
  os << " ] values [";
  for (double x : a.v) os << ' ' << x;
  os << " ]";
  return os.str();
}

std::string show(const Outcome& o) {
  if (o.error) return "error " + std::to_string(o.error);
  return show(o.z);
}

wsoff push_value(Ws& ws, const Val& a) {
  const wsoff dims = oprslt(int64_t(a.v.size()), uint32_t(4 * a.shape.size()), a.type, 0, ws);
  for (size_t i = 0; i < a.shape.size(); ++i) ws.w32(dims + 4 * i, a.shape[i]);
  // The elements follow the dimensions directly: for shape 2 3 they start 8 bytes after `dims`,
  // for a scalar at `dims` itself.
  const wsoff d = dims + 4 * uint32_t(a.shape.size());
  if (a.type == T_BOOL)  // the bits are or-ed in: clear the words first
    for (size_t i = 0; i < a.v.size(); i += 32) ws.w32(d + 4 * uint32_t(i / 32), 0);
  for (size_t i = 0; i < a.v.size(); ++i) {
    switch (a.type) {
      case T_BOOL:
        // Element 33 goes to word 1 under mask 0x40000000, the second bit from the top.
        if (a.v[i] != 0) ws.at<uint32_t>(d + 4 * uint32_t(i / 32)) |= 0x80000000u >> (i % 32);
        break;
      case T_INT: ws.at<int32_t>(d + 4 * uint32_t(i)) = int32_t(a.v[i]); break;
      case T_FLT: ws.at<double>(d + 8 * uint32_t(i)) = a.v[i]; break;
      default: ws.w8(d + uint32_t(i), uint8_t(a.v[i])); break;
    }
  }
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_VALUE);
  return dims - obj::dims;
}

wsoff push_fn(Ws& ws, uint8_t k, uint8_t flags, uint8_t axis) {
  const wsoff e = push_entry(SC_PRIM, flags, 0, ws);
  // k must not exceed 127, or the token wraps in its byte: 128 would give 1.
  ws.w8(e + ent::value + 1, uint8_t(2 * k + 1));
  ws.w8(e + ent::value + 2, axis);
  return e;
}

Val read_value(const Ws& ws, wsoff o) {
  Val a;
  a.type = obj_type(ws, o);
  // Starting from 1 makes a scalar, which has no dimensions, read one element, while a zero
  // dimension makes the count 0.
  uint64_t n = 1;
  for (uint32_t i = 0; i < obj_rank(ws, o); ++i) {
    a.shape.push_back(obj_dim(ws, o, i));
    n *= a.shape.back();
  }
  const wsoff d = obj_data(ws, o);
  for (uint64_t i = 0; i < n; ++i) {
    switch (a.type) {
      // The reverse of push_value's packing: element 33 is word 1 shifted right by 30.
      case T_BOOL: a.v.push_back((ws.u32(d + 4 * uint32_t(i / 32)) >> (31 - i % 32)) & 1); break;
      case T_INT: a.v.push_back(ws.i32(d + 4 * uint32_t(i))); break;
      case T_FLT: a.v.push_back(ws.at<double>(d + 8 * uint32_t(i))); break;
      default: a.v.push_back(ws.u8(d + uint32_t(i))); break;
    }
  }
  return a;
}

void set_ct(Ws& ws, double ct) { store80(ws, qct, fltdbl(ct)); }

namespace {

// Runs a call on the stack as it is and reads its result; afterwards the
// stack and the heap are put back as they were before the arguments were
// pushed (at `base` and `heap`), so that calls do not accumulate.
template <class F>
Outcome run(Ws& ws, wsoff reset, wsoff base, wsoff heap, F f) {
  const uint32_t g = ws[garbage], low = ws[lowfree];
  Outcome out;
  try {
    f();
    out.z = read_value(ws, ent_value(ws, ws[stktop]));
    // The stack grows downwards, so a call that leaves just its result one entry below `base`
    // gives a depth of 1.
    out.depth = int((base - ws[stktop]) / ent::SIZE);
  } catch (const ParserResume&) {
    // An APL error arrives as this exception, with its number and ⎕ET left in the workspace, from
    // where they are copied.
    out.error = ws[errnum];
    out.et_major = ws[qet_major];
    out.et_minor = ws[qet_minor];
    kill_dead_man(ws);  // the error's ⎕EM
  }
  // Clears the flag that call_dyadic may have forced, so that it does not carry over into the next
  // call.
  ws[eflags] &= uint8_t(~EF_ELEMENT_PATH);
  ws[stktop] = reset;
  ws[heaptop] = heap;
  ws[garbage] = g;
  ws[lowfree] = low;
  return out;
}

}  // namespace

Outcome call_dyadic(Ws& ws, const Val& l, uint8_t k, const Val& r, bool element_path) {
  // The arguments stand above a line start, as the parser leaves them.
  const wsoff reset = ws[stktop], heap = ws[heaptop];
  // `reset` was taken before this push and `base` is taken after it, so the line start is removed
  // at the end but not counted in the depth.
  push_primer(ws);
  const wsoff base = ws[stktop];
  // The right argument goes first, which leaves the left one on top, the function one entry above
  // it in memory and the right argument two above, where the set-up below looks for it.
  push_value(ws, r);
  push_fn(ws, k);
  push_value(ws, l);
  return run(ws, reset, base, heap, [&] {
    if (!element_path) {
      do_xdyop(ws);
      return;
    }
    // The dispatcher's set-up, then the scalar loop with the element path
    // forced (the dispatcher itself clears eflags 0x02).
    ws[opflags] = _opflg[k];
    ws[primno] = 4u * k;
    const wsoff top = ws[stktop];
    xopafx(AM_LEFT, argl, top, ws);
    xopafx(AM_RIGHT, argr, top + 2 * ent::SIZE, ws);
    ws[eflags] |= EF_ELEMENT_PATH;
    scalar_simple_dyadic(ws);
  });
}

Outcome call_monadic(Ws& ws, uint8_t k, const Val& r, bool element_path) {
  const wsoff reset = ws[stktop], heap = ws[heaptop];
  push_primer(ws);
  const wsoff base = ws[stktop];
  push_value(ws, r);
  push_fn(ws, k);
  return run(ws, reset, base, heap, [&] {
    if (!element_path) {
      do_xmnop(ws);
      return;
    }
    ws[opflags] = _opflg[k];
    ws[primno] = 4u * k;
    // There is no left argument, so its type is zeroed in case an earlier dyadic call left one in
    // the shared block.
    ws.w8(argl + ac::atype, 0);
    xopafx(AM_RIGHT, argr, ws[stktop] + ent::SIZE, ws);
    // Here the element path is chosen by the function passed in, not by the flag in eflags.
    scalar_simple_monadic(ws, xmn_scalar_elements);
  });
}

}  // namespace zolt::test
