// The structural framework: shape counts, element sizes, the axis choice,
// the integer fetch, bit copies, prototypes, the completion of nested
// results with their demotion to simple arrays, and the nesting area.
#include "interp/structural/framework.h"

#include <gtest/gtest.h>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/nested_result.h"
#include "support/arraykit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

Node I0(double x) { return leaf(scal(T_INT, x)); }

class Framework : public WsTest {
 protected:
  template <class F>
  int apl_error(F f) {
    try {
      f();
    } catch (const ParserResume&) {
      kill_dead_man(ws);
      return ws[errnum];
    }
    return 0;
  }
  // A function entry carrying an axis byte and fraction flag.
  wsoff fn(uint8_t axis = 0, uint8_t fraction = 0) {
    const wsoff e = push_fn(ws, 82, 0, axis);
    ws.w8(e + fnent::fraction, fraction);
    return e;
  }
  // argr over the object o (held by a stack entry).
  void right(wsoff o) {
    ws[rwork] = o;
    xopafx_nest(AM_NOTEST, argr, rwork.off, ws);
    ws.w16(argr + ac::abitn, 0);
  }
};

TEST_F(Framework, ShapeCounts) {
  const uint32_t a[] = {1000000, 1000000, 0};
  EXPECT_EQ(shape_count(a, 3, ws), 0u);
  EXPECT_EQ(apl_error([&] { shape_count(a, 2, ws); }), E_WSFULL);
  const uint32_t b[] = {2147483647, 1};
  EXPECT_EQ(shape_count(b, 2, ws), 2147483647u);
  const uint32_t c[] = {65536, 32768};
  EXPECT_EQ(apl_error([&] { shape_count(c, 2, ws); }), E_WSFULL);
  EXPECT_EQ(shape_count(a, 0, ws), 1u);
}

TEST_F(Framework, ElementSizes) {
  int32_t s;
  EXPECT_FALSE(get_elsize(T_BOOL, s));
  EXPECT_EQ(s, -1);
  const std::pair<uint8_t, int32_t> sizes[] = {{T_INT, 2}, {T_FLT, 3}, {T_CHR, 0}, {T_16, 4}, {T_NEST, 2}};
  for (auto [t, log2] : sizes) {
    EXPECT_TRUE(get_elsize(t, s));
    EXPECT_EQ(s, log2);
    EXPECT_EQ(get_inc(t), 1u << log2);  // one element size for every type, 16 bytes for type 13
  }
}

TEST_F(Framework, AxisChoice) {
  uint32_t len = 0;
  right(push_value(ws, scal(T_INT, 5)));
  EXPECT_EQ(okndx(len, 0, fn(7), ws), 0u);  // a scalar ignores the axis
  EXPECT_EQ(len, 1u);
  right(push_value(ws, shaped(T_INT, {2, 3}, {1, 2, 3, 4, 5, 6})));
  EXPECT_EQ(okndx(len, 0, fn(), ws), 1u);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(okndx(len, CF_FIRST_AXIS, fn(), ws), 0u);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(okndx(len, 0, fn(1), ws), 0u);
  EXPECT_EQ(apl_error([&] { okndx(len, 0, fn(3), ws); }), E_AXIS);
  EXPECT_EQ(apl_error([&] { okndx(len, 0, fn(1, 1), ws); }), E_AXIS);
  EXPECT_EQ(okndx1(2, len, ws), 1u);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(apl_error([&] { noind(0, fn(0, 1), ws); }), E_AXIS);
  EXPECT_EQ(apl_error([&] { noind(0, fn(), ws); }), 0);
  EXPECT_EQ(idtcx(0, arg_object(argr, ws), ws), 3u);
  EXPECT_EQ(idtcx(4, arg_object(argr, ws), ws), 1u);
  // lam_axis: none, a single axis, a fraction.
  uint32_t count = 0, word = 0;
  int32_t frac = 0;
  wsoff list = 0;
  EXPECT_TRUE(lam_axis(count, frac, word, list, fn(), ws));
  word = 0;
  EXPECT_FALSE(lam_axis(count, frac, word, list, fn(2), ws));
  EXPECT_EQ(word, 1u);
  EXPECT_EQ(frac, 0);
  word = 0;
  EXPECT_FALSE(lam_axis(count, frac, word, list, fn(1, 1), ws));
  EXPECT_EQ(frac, 1);
}

TEST_F(Framework, AxisArraysOfOneAxis) {
  // Through a derived-function record: partition of a 2-by-3 matrix along
  // the axis given (1 2 fits the first axis only); an axis below the first
  // is no axis at all, not the default one.
  const Node m = leaf(shaped(T_INT, {2, 3}, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(dya(ws, ints({1, 2}), P_ENCLOSE, m, axes({1})), "N[2 3](I:1 I:2 I:3 I:4 I:5 I:6)");
  EXPECT_EQ(dya(ws, ints({1, 2}), P_ENCLOSE, m, axes({2})), "ERROR 20");
  EXPECT_EQ(dya(ws, ints({1, 2}), P_ENCLOSE, m, axes({0})), "ERROR 96");
  EXPECT_EQ(dya(ws, ints({1, 2}), P_ENCLOSE, m, axes({3})), "ERROR 96");
  EXPECT_EQ(dya(ws, ints({1, 2}), P_ENCLOSE, m, axes({1, 2})), "ERROR 96");
}

TEST_F(Framework, IntegerFetch) {
  right(push_value(ws, vec(T_FLT, {3.0, 2.5})));
  EXPECT_EQ(ftcint(argr, ws), 3);
  EXPECT_EQ(apl_error([&] { ftcint(argr, ws); }), E_DOMAIN);
  right(push_value(ws, vec(T_BOOL, std::vector<double>(40, 0))));
  ws.w32(arg_object(argr, ws) + obj::dims + 4, 0);
  ws.w32(arg_object(argr, ws) + obj::dims + 4 + 4, 0x80000000u);  // element 32
  for (int i = 0; i < 32; i++) EXPECT_EQ(ftcint(argr, ws), 0);
  EXPECT_EQ(ftcint(argr, ws), 1);
  right(push_value(ws, chars("a")));
  EXPECT_EQ(apl_error([&] { ftcint(argr, ws); }), E_DOMAIN);
}

TEST_F(Framework, BitCopies) {
  const wsoff src = obj_data(ws, push_value(ws, vec(T_INT, {0x12345678, int32_t(0x9abcdef0), 0x0f0f0f0f})));
  const wsoff dst = obj_data(ws, push_value(ws, vec(T_INT, {0, 0, 0, 0})));
  for (uint64_t s : {0, 5, 31, 33}) {
    for (uint64_t d : {0, 3, 32, 37}) {
      const uint64_t n = 50;
      for (int i = 0; i < 4; i++) ws.w32(dst + 4 * i, 0xFFFFFFFFu);
      copy_bits(src, s, dst, d, n, ws);
      for (uint64_t i = 0; i < 128; i++) {
        const uint32_t want = (i >= d && i < d + n) ? get_bit(uint32_t(s + i - d), src, ws) : 1;
        ASSERT_EQ(get_bit(uint32_t(i), dst, ws), want) << s << " " << d << " " << i;
      }
    }
  }
}

TEST_F(Framework, Prototypes) {
  const wsoff o = push_node(ws, nest({ints({1, 2, 3}), str("ab")}));
  const wsoff dest = ws[heaptop] + 64;
  const wsoff end = make_prototype(dest, o, 1000, ws);
  ws.w32(dest + obj::size, end - dest);
  EXPECT_EQ(describe(ws, dest), "N(B:0 0 0 C:'  ')");
  EXPECT_EQ(obj_size(ws, dest), end - dest);
  EXPECT_EQ(apl_error([&] { make_prototype(dest, o, 30, ws); }), E_WSFULL);
  EXPECT_EQ(apl_error([&] { make_prototype(dest, o, 8, ws); }), E_WSFULL);
  // An empty nested array keeps its stored prototype as it stands.
  const wsoff e = push_node(ws, empty_nest(std::make_shared<Node>(ints({7, 8})), {2, 0}));
  make_prototype(dest, e, 1000, ws);
  EXPECT_EQ(describe(ws, dest), "N[2 0]{I:7 8}");
}

TEST_F(Framework, CompletionAndDemotion) {
  // Slots referring to the simple scalars 1, 2.5 and 3 of a mixed vector
  // give a floating-point vector; 1 and a character stay nested.
  const Node mixed = nest({I0(1), leaf(scal(T_FLT, 2.5)), leaf(scal(T_INT, 3)), leaf(scal(T_CHR, 'q')), ints({4, 5})});
  auto complete = [&](std::vector<uint32_t> pick, std::vector<bool> fill = {}) {
    const wsoff src = push_node(ws, mixed);
    right(src);
    const wsoff zd = oprslt(pick.size(), 4, T_NEST, 0, ws);
    ws.w32(zd, uint32_t(pick.size()));
    const wsoff s = arg_object(argr, ws);
    for (size_t i = 0; i < pick.size(); i++)
      ws.w32(zd + 4 + 4 * uint32_t(i),
             ws.u32(obj_data(ws, s) + 4 * pick[i]) | (i < fill.size() && fill[i] ? kFillMark : 0));
    copy_sub_arrays(ws);
    EXPECT_HEAP_OK(ws);
    return describe(ws, ent_value(ws, ws[stktop]));
  };
  EXPECT_EQ(complete({0, 1, 2}), "F:1 2.5 3");
  EXPECT_EQ(complete({0, 2}), "I:1 3");
  EXPECT_EQ(complete({0, 3}), "N(I[]:1 C[]:'q')");
  EXPECT_EQ(complete({3, 3}), "C:'qq'");
  EXPECT_EQ(complete({4, 0}), "N(I:4 5 I[]:1)");
  // Fill-marked slots: prototypes, or 0 and blank when demoted.
  EXPECT_EQ(complete({4, 4, 0}, {false, true, true}), "N(I:4 5 B:0 0 B[]:0)");
  EXPECT_EQ(complete({0, 1}, {false, true}), "F:1 0");
  EXPECT_EQ(complete({3, 3}, {true, false}), "C:' q'");
  // Empty results: demoted after a simple scalar first item, else the
  // prototype of the first item.
  EXPECT_EQ(complete({}), "I:");
}

TEST_F(Framework, SimpleTypes) {
  const wsoff o = push_node(ws, nest({I0(1), leaf(scal(T_BOOL, 1)), leaf(scal(T_FLT, 2)), str("a")}));
  const wsoff slots = obj_data(ws, o);
  EXPECT_EQ(check_simple(2, slots, o, ws), T_INT);
  EXPECT_EQ(check_simple(3, slots, o, ws), T_FLT);
  EXPECT_EQ(check_simple(1, slots + 4, o, ws), T_BOOL);
  EXPECT_EQ(check_simple(4, slots, o, ws), T_NEST);  // 'a' is a vector
}

TEST_F(Framework, NestingAreaIsClosedByAnError) {
  const wsoff heap = ws[heaptop];
  const wsoff res = oprslt(1, 0, T_NEST, 0, ws) - obj::dims;
  EXPECT_EQ(apl_error([&] {
              NestArea area(res, ws);
              EXPECT_TRUE(ws[eflags] & 0x01);
              oprslt(1, 0, T_INT, 0, ws);  // placed in the area, without an entry
              xwsfll(ws);
            }),
            E_WSFULL);
  EXPECT_FALSE(ws[eflags] & 0x01);
  EXPECT_EQ(ws[heaptop], obj_size(ws, res) + res + 4);
  EXPECT_GT(ws[heaptop], heap);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Framework, AnErrorGivesAnOpenAreasResultItsAllocatedSize) {
  // A builder that has completed some items has made the result cover them
  // (the item loop does so after each item); the error that abandons the
  // area must not leave that size reaching past the heap top, while the
  // message it builds compacts and allocates.
  const wsoff res = oprslt(2, 0, T_NEST, 0, ws) - obj::dims;
  const uint32_t size = obj_size(ws, res);
  EXPECT_EQ(apl_error([&] {
              NestArea area(res, ws);
              const wsoff item = oprslt(3, 4, T_INT, 0, ws) - obj::dims;
              ws.w32(obj_data(ws, res), item - res);
              ws.w32(res + obj::size, ws[nestlo] - res);
              domner(ws);
            }),
            E_DOMAIN);
  EXPECT_EQ(obj_size(ws, res), size);
  EXPECT_FALSE(ws[eflags] & 0x01);
  EXPECT_HEAP_OK(ws);
  gcol(ws);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Framework, CopiesOfArguments) {
  right(push_node(ws, nest({str("ab"), I0(1), ints({2, 3})})));
  EXPECT_EQ(zisb(ws), 4u);
  EXPECT_EQ(describe(ws, ent_value(ws, ws[stktop])), "N(C:'ab' I[]:1 I:2 3)");
  right(push_value(ws, vec(T_BOOL, {1, 0, 1, 1})));
  const wsoff zd = create_similar(4, 4, T_BOOL, ws);
  ws.w32(zd, 0);
  for (uint32_t i = 0; i < 4; i++) movit(i, 3 - i, ws);
  EXPECT_EQ(describe(ws, ent_value(ws, ws[stktop])), "B:1 1 0 1");
  EXPECT_EQ(ptel(33, argr, ws), arg_object(argr, ws) + 16 + 4);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
