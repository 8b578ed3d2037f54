// Display of nested values where the session cannot show it: the pieces'
// layout, the blanks that end lines, format_APL_array (blank separator
// rows, compact spacing, control characters, failures handed back), the
// state left by an error inside a display, and the stop at an attention.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/nested_display.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "support/apltext.h"
#include "support/arraykit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class NestedDisplay : public WsTest {
 protected:
  // Shows the value on the stack top; the session output as UTF-8.
  std::string show() {
    w_.output.clear();
    display_array(ws[stktop] + ent::value, ws);
    return uni(w_.output);
  }
  // The rows of a character matrix rendered by format_APL_array.
  std::vector<std::string> rows(wsoff m) {
    std::vector<std::string> out;
    const uint32_t r = ws.u32(m + piece::rows), c = ws.u32(m + piece::cols);
    for (uint32_t i = 0; i < r; i++)
      out.push_back(uni(std::string_view(reinterpret_cast<const char*>(ws.p(m + piece::text + i * c)), c)));
    return out;
  }
  std::vector<std::string> format(wsoff value, int expect_rc = 0) {
    wsoff m = 0;
    EXPECT_EQ(format_APL_array(ws, value, m), expect_rc);
    EXPECT_EQ(ws[istate] & (IS_CAPTURE | IS_COPY | IS_OVERFLOW), 0);
    EXPECT_EQ(ws[eflags] & 0x01, 0);
    EXPECT_EQ(ws[sflags] & (SF_CTLBLANK | SF_COMPACT), 0);
    if (expect_rc != 0) return {};
    EXPECT_EQ(ws.u32(m + piece::type), 0x0008000Bu);  // type 11, flags 0, rank x 4 = 8
    return rows(m);
  }
  int apl_error(auto f) {
    try {
      f();
    } catch (const ParserResume&) {
      kill_dead_man(ws);
      return ws[errnum];
    }
    return 0;
  }
  // A vector of n boolean vectors of 100 elements: small to hold, but its
  // display needs about 200 characters an item.
  wsoff wide_value(uint32_t n) {
    std::vector<Node> items(n, leaf(vec(T_BOOL, std::vector<double>(100, 1))));
    return push_node(ws, nest(items));
  }
  Node deep(int levels) {
    Node n = ints({1, 2});
    for (int i = 0; i < levels; i++) n = nest({n}, {});
    return n;
  }
};

TEST_F(NestedDisplay, LinesEndWithTheGapOfTheirLastColumn) {
  struct Case {
    Node value;
    const char* shown;
  } cases[] = {
      {nest({ints({1, 2}), ints({3, 4})}), " 1 2  3 4 \n"},
      {nest({str("ab"), str("cd")}), " AB CD \n"},  // (ASCII letters are the upper-case codes)
      {nest({leaf(scal(T_INT, 1)), leaf(scal(T_INT, 2)), leaf(scal(T_CHR, 'a'))}), "1 2 A \n"},
      {nest({leaf(scal(T_INT, 1)), leaf(chars("a"))}), " 1 A \n"},
      // An empty item shows as nothing between its gaps.
      {nest({ints({}), ints({1, 2})}), "   1 2 \n"},
      {empty_nest(std::make_shared<Node>(ints({1, 2}))), "\n"},
      {nest({nest({ints({1, 2})}, {})}, {}), "  1 2  \n"},
  };
  for (const Case& c : cases) {
    push_node(ws, c.value);
    EXPECT_EQ(show(), c.shown);
  }
  EXPECT_HEAP_OK(ws);
}

TEST_F(NestedDisplay, PiecesOfSimpleValues) {
  struct Case {
    Val value;
    int16_t rank;
    uint8_t numeric, numscalar;
    uint32_t rows, cols;
    const char* text;
  } cases[] = {
      {vec(T_INT, {1, 2, 3}), 1, 1, 0, 1, 5, "1 2 3"},
      {scal(T_FLT, 2.5), 0, 1, 1, 1, 3, "2.5"},
      {scal(T_CHR, 'x'), 0, 0, 0, 1, 1, "X"},
      {shaped(T_CHR, {2, 2}, {'a', 'b', 'c', 'd'}), 2, 0, 0, 2, 2, "ABCD"},
      {vec(T_INT, {}), 1, 1, 0, 1, 0, ""},
      // Planes are separated by lines of blanks as wide as the rows.
      {shaped(T_INT, {2, 1, 2}, {1, 2, 3, 4}), 3, 1, 0, 3, 3, "1 2   3 4"},
  };
  for (const Case& c : cases) {
    const wsoff o = push_value(ws, c.value);
    const wsoff p = ws[heaptop];
    ws[capptr] = p;
    ws[istate] |= IS_CAPTURE;
    ws[eflags] |= 0x01;
    make_display_array(o, ws);
    ws[istate] &= uint16_t(~IS_CAPTURE);
    ws[eflags] &= uint8_t(~0x01);
    EXPECT_EQ(ws.i16(p + piece::rank), c.rank);
    EXPECT_EQ(ws.u8(p + piece::numeric), c.numeric);
    EXPECT_EQ(ws.u8(p + piece::numscalar), c.numscalar);
    EXPECT_EQ(ws.u32(p + piece::rows), c.rows);
    EXPECT_EQ(ws.u32(p + piece::cols), c.cols);
    const uint32_t n = c.rows * c.cols;
    EXPECT_EQ(uni(std::string_view(reinterpret_cast<const char*>(ws.p(p + piece::text)), n)), c.text);
    EXPECT_EQ(ws.u32(p + piece::size) % 4, 0u);
    EXPECT_EQ(ws[capptr], p + ws.u32(p + piece::size));
  }
}

TEST_F(NestedDisplay, FormatOfSimpleValues) {
  const wsoff v = push_value(ws, vec(T_INT, {1, 22, 3}));
  wsoff m = 0;
  ASSERT_EQ(format_APL_array(ws, v, m), 0);
  // A simple value gives its item piece, flags included.
  EXPECT_EQ(ws.i16(m + piece::rank), 1);
  EXPECT_EQ(ws.u8(m + piece::numeric), 1);
  EXPECT_EQ(rows(m), std::vector<std::string>{"1 22 3"});
  const wsoff r3 = push_value(ws, shaped(T_INT, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(format(r3), (std::vector<std::string>{"1 2", "3 4", "   ", "5 6", "7 8"}));
  // Control characters are shown as blanks.
  const wsoff ctl = push_value(ws, vec(T_CHR, {'a', 8, 13, 'b'}));
  EXPECT_EQ(format(ctl), std::vector<std::string>{"A  B"});
}

TEST_F(NestedDisplay, FormatOfNestedValuesAndCompactSpacing) {
  const Node m = nest({leaf(shaped(T_INT, {2, 2}, {1, 1, 1, 1})), ints({3, 4}), leaf(scal(T_CHR, 'x')),
                       leaf(shaped(T_INT, {2, 1, 2}, {8, 8, 8, 8}))},
                      {2, 2});
  const wsoff v = push_node(ws, m);
  // Every row has the width of the widest; separating lines are blanks.
  EXPECT_EQ(format(v), (std::vector<std::string>{" 1 1    3 4 ", " 1 1        ", "            ",
                                                 "            ", " X      8 8 ", "            ",
                                                 "        8 8 "}));
  // Compact spacing: gaps of 1 + the numeric flag, no blank lines between rows.
  ws.w8(v, ws.u8(v) | 0x80);
  EXPECT_EQ(format(v), (std::vector<std::string>{" 1 1  3 4 ", " 1 1      ", " X    8 8 ",
                                                 "          ", "      8 8 "}));
  ws.w8(v, ws.u8(v) & 0x7f);
  EXPECT_HEAP_OK(ws);
}

TEST_F(NestedDisplay, FormatHandsItsFailuresBack) {
  const wsoff v = wide_value(2000);
  const uint16_t before = ws[istate];
  EXPECT_EQ(format(v, E_WSFULL), std::vector<std::string>{});
  EXPECT_EQ(ws[istate], before);
  EXPECT_EQ(format(push_node(ws, deep(101)), E_LIMIT), std::vector<std::string>{});
  EXPECT_EQ(format(push_node(ws, deep(100))).size(), 1u);
  EXPECT_EQ(ws[outcol], 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(NestedDisplay, AnErrorInsideTheDisplayLeavesNoCaptureBehind) {
  wide_value(2000);
  EXPECT_EQ(apl_error([&] { show(); }), E_WSFULL);
  EXPECT_EQ(ws[istate] & IS_CAPTURE, 0);
  EXPECT_EQ(ws[eflags] & 0x01, 0);
  EXPECT_EQ(ws[outcol], 0);
  // The next result is allocated on the heap, with its stack entry.
  const wsoff top = ws[stktop];
  make_int(ws, {1, 2, 3});
  EXPECT_EQ(ws[stktop], top - ent::SIZE);
  EXPECT_HEAP_OK(ws);
  push_node(ws, deep(101));
  EXPECT_EQ(apl_error([&] { show(); }), E_LIMIT);
  EXPECT_EQ(ws[qet_major], 1);
  EXPECT_EQ(ws[qet_minor], 10);
}

TEST_F(NestedDisplay, AnAttentionStopsTheDisplay) {
  push_node(ws, nest({ints({1, 2}), ints({3, 4})}));
  ws[istate] |= IS_ATTN;
  EXPECT_EQ(show(), "\n");
}

}  // namespace
}  // namespace zolt::test
