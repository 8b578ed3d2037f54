// Bracket lists, the three forms of the axis descriptor, and bracket
// indexing: index lists as the executor builds them, axes as functions
// carry them, and the selection of elements of every type and depth.
#include "interp/structural/indexing.h"

#include <gtest/gtest.h>

#include <optional>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/bracket.h"
#include "support/arraykit.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

Node I0(double x) { return leaf(scal(T_INT, x)); }
Node M(std::vector<uint32_t> shape, std::vector<double> v) { return leaf(shaped(T_INT, std::move(shape), std::move(v))); }
// The items run from 1 to n regardless of ⎕IO, so iota(5) is still 1 2 3 4 5 in the cases that set
// the origin to 0.
Node iota(int n) {
  std::vector<double> v;
  for (int i = 1; i <= n; i++) v.push_back(i);
  return ints(v);
}

// Most cases here drive the executor's bracket actions directly on a stack built by hand; the
// others run whole lines. Changes to ⎕IO last until the end of a test, so a test that lowers it
// mid-way sets it back to 1.
class Brackets : public LexTest {
 protected:
  Brackets() : LexTest(1024 * 1024) {}
  // Writes the value field of the symbol entry directly, so no assignment line has to be run to
  // change the origin.
  void set_io(uint16_t io) { ws.w32(symtab + 16 + se::value, io); }
  // Gives the error number left in errnum when f is abandoned by ParserResume, or 0 when f returns
  // normally, so a missing error shows up as a mismatch.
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
  // A[sections] through the executor's action: each section a value or
  // elided (nullopt). The result described, or "ERROR n".
  std::string index(const Node& a, const std::vector<std::optional<Node>>& sections) {
    // These four marks are put back at the end, so every call starts from the same stack and heap,
    // even when the action was abandoned half-way and left entries behind.
    const wsoff reset = ws[stktop], heap = ws[heaptop];
    const uint32_t g = ws[garbage], low = ws[lowfree];
    push_primer(ws);
    std::vector<Node> items;
    // An elided section gets a scalar 0 as placeholder, only so that the list is built with one
    // slot per section.
    for (const auto& s : sections) items.push_back(s ? *s : I0(0));
    const wsoff list = push_node(ws, nest(items));
    // The placeholder's slot is then cleared, because a zero slot is what marks an elided section.
    // It is the same form bndx is expected to leave for A[1 2;].
    for (size_t k = 0; k < sections.size(); k++)
      if (!sections[k]) ws.w32(obj_data(ws, list) + 4 * uint32_t(k), 0);
    // Only the class byte changes: the nested vector becomes an index list that still owns its
    // object. The list is pushed before the array, so the array is on top when do_xindex runs.
    ws.w8(ws[stktop], ent::OWNS | SC_INDEXLIST);
    push_node(ws, a);
    std::string out;
    try {
      EXPECT_EQ(do_xindex(ws), PS_BIND);
      // The result must be turned into text before the marks are restored, since it lives in the
      // workspace. The primer directly beneath it shows that both operands were consumed.
      out = describe(ws, ent_value(ws, ws[stktop]));
      EXPECT_TRUE(is_primer(1, ws));
    } catch (const ParserResume&) {
      out = "ERROR " + std::to_string(ws[errnum]);
      kill_dead_man(ws);
    }
    EXPECT_HEAP_OK(ws);
    ws[stktop] = reset;
    ws[heaptop] = heap;
    ws[garbage] = g;
    ws[lowfree] = low;
    return out;
  }
};

TEST_F(Brackets, IndexListsFromTheStack) {
  // A[1 2;] as the executor leaves it before the `[`: value, ;, ].
  push_primer(ws);
  // Entries go on from right to left, so the leftmost section ends up on top. With nothing pushed
  // between ] and ; the second section is elided, and its slot is expected to be 0.
  push_entry(SC_RBRACKET, 0, 0, ws);
  push_entry(SC_SEMI, 0, 0, ws);
  push_value(ws, vec(T_INT, {1, 2}));
  EXPECT_EQ(bndx(SC_RBRACKET, ws), 1);
  wsoff list = ent_value(ws, ws[stktop]);
  EXPECT_EQ(obj_dim(ws, list, 0), 2u);
  EXPECT_EQ(describe(ws, nested_item(ws, list, 0)), "I:1 2");
  EXPECT_EQ(ws.u32(obj_data(ws, list) + 4), 0u);
  EXPECT_TRUE(is_primer(1, ws));
  EXPECT_HEAP_OK(ws);
  // The stack grows downwards, so adding one entry size pops the list and uncovers the primer,
  // which serves the next case.
  ws[stktop] += ent::SIZE;
  // [;] gives two elided sections, [] one.
  push_entry(SC_RBRACKET, 0, 0, ws);
  push_entry(SC_SEMI, 0, 0, ws);
  EXPECT_EQ(bndx(SC_RBRACKET, ws), 1);
  list = ent_value(ws, ws[stktop]);
  EXPECT_EQ(obj_dim(ws, list, 0), 2u);
  // The two slots are ORed together, which gives 0 only if both sections are elided.
  EXPECT_EQ(ws.u32(obj_data(ws, list)) | ws.u32(obj_data(ws, list) + 4), 0u);
  ws[stktop] += ent::SIZE;
  push_entry(SC_RBRACKET, 0, 0, ws);
  EXPECT_EQ(bndx(SC_RBRACKET, ws), 1);
  EXPECT_EQ(obj_dim(ws, ent_value(ws, ws[stktop]), 0), 1u);
  ws[stktop] += ent::SIZE;
  // No closing entry before the line start; a function among the sections.
  push_value(ws, vec(T_INT, {1}));
  EXPECT_EQ(apl_error([&] { bndx(SC_RBRACKET, ws); }), E_SYNTAX);
  // The refused call may leave entries behind, so the stack is emptied outright instead of popped.
  // This is the same top that IndexingLines expects after its last line.
  ws[stktop] = ws.size() - 4;
  push_primer(ws);
  push_entry(SC_RBRACKET, 0, 0, ws);
  push_fn(ws, 45);
  EXPECT_EQ(apl_error([&] { bndx(SC_RBRACKET, ws); }), E_SYNTAX);
  // A function with an axis is no section value either.
  EXPECT_EQ(run("(⍳5)[+[1 2]]").substr(0, 13), "SYNTAX ERROR\n");
}

TEST_F(Brackets, SemicolonLists) {
  // Accepted only after a semicolon or ⎕SS, and without an elided section.
  for (const char* line : {"X←(1;2)", "(1;2)", "⎕SS (1;;2)", "1 (2;3)"})
    EXPECT_EQ(run(line).substr(0, 13), "SYNTAX ERROR\n") << line;
}

TEST_F(Brackets, SingleAxes) {
  // The axis byte counts from 1 whatever ⎕IO is; a fraction sets the flag.
  struct Case {
    uint16_t io;
    const char* line;
    const char* out;
  };
  // The pairs for both origins check the shift by one: [1.5] with ⎕IO 1 and [0.5] with ⎕IO 0 both
  // put the new axis after the first and give 3 1, while [0.5] and [¯0.5] put it before and give 1
  // 3.
  const Case cases[] = {
      {1, "⍴,[1.5]1 2 3", "3 1\n"},
      {1, "⍴,[0.5]1 2 3", "1 3\n"},
      {1, "⍴,[,1.5]1 2 3", "3 1\n"},
      {1, "⍴,[1]2 3⍴0", "2 3\n"},
      {0, "⍴,[¯0.5]1 2 3", "1 3\n"},
      {0, "⍴,[0.5]1 2 3", "3 1\n"},
      {0, "⍴,[0]2 3⍴0", "2 3\n"},
      {0, "⍴⊂[1]2 3⍴0", "2\n"},
      {1, "+[0]1", "AXIS ERROR\n"},
      {0, "+[¯1]1", "AXIS ERROR\n"},
      {1, "+[64]1", "AXIS ERROR\n"},
      {1, "+[63.5]1", "AXIS ERROR\n"},
      {1, "+[1;2]1", "AXIS ERROR\n"},
      {1, "+['a']1", "AXIS ERROR\n"},
      {1, "+[]1", "AXIS ERROR\n"},
      {1, ",[1.5]5", "AXIS ERROR\n"},
      {1, ",[2.5]1 2", "AXIS ERROR\n"},
  };
  for (const Case& c : cases) {
    set_io(c.io);
    const std::string out = run(c.line);
    // Only the beginning of the output is compared, so whatever follows the first line of an error
    // report does not matter.
    EXPECT_EQ(out.substr(0, std::string(c.out).size()), c.out) << c.line << " with ⎕IO " << c.io;
  }
}

TEST_F(Brackets, AxisListsAndLibraryNumbers) {
  // A function entry over an index list, as do_xaxis finds them.
  auto axis_of = [&](uint8_t k, const Node& value, wsoff& rec) -> std::string {
    push_primer(ws);
    push_node(ws, nest({value}));
    ws.w8(ws[stktop], ent::OWNS | SC_INDEXLIST);
    const wsoff fn = push_fn(ws, k);
    rec = 0;
    try {
      EXPECT_EQ(do_xaxis(ws), PS_BIND);
    } catch (const ParserResume&) {
      kill_dead_man(ws);
      return "ERROR " + std::to_string(ws[errnum]);
    }
    // Two entries went in and one comes out: the top moves up by one entry, to the place where the
    // index list was.
    EXPECT_EQ(ws[stktop], fn + ent::SIZE);
    EXPECT_TRUE(is_primer(1, ws));
    EXPECT_HEAP_OK(ws);
    const wsoff e = ws[stktop];
    // The top bit of the class byte is masked off before the comparison. A derived entry means a
    // list of axes in a record of its own; otherwise the single axis sits in the entry itself.
    if ((ent_class(ws, e) & 0x7f) == SC_DERIVED) {
      rec = ent_value(ws, e);
      std::string s = "list";
      // The word at offset 34 locates the axis array relative to the record. The array starts with
      // its count, and the axes follow as 4-byte words.
      const wsoff arr = rec + ws.u32(rec + 34);
      for (uint32_t i = 0; i < ws.u32(arr); i++) s += " " + std::to_string(ws.u32(arr + 4 + 4 * i));
      return s;
    }
    return "byte " + std::to_string(ws.u8(e + 4)) + " fraction " + std::to_string(ws.u8(e + 5));
  };
  wsoff rec;
  EXPECT_EQ(axis_of(90, ints({2, 1}), rec), "list 2 1");
  EXPECT_EQ(ws.u32(rec + 34), 42u);
  EXPECT_EQ(ws.u8(rec + 21), 2 * 90 + 1);  // the operand image
  EXPECT_EQ(axis_of(90, ints({}), rec), "list");
  EXPECT_EQ(axis_of(90, str(""), rec), "list");
  // One axis given as a vector takes the byte form, not the list form, whereas an empty vector,
  // numeric or character, gives a list with count 0.
  EXPECT_EQ(axis_of(90, ints({2}), rec), "byte 2 fraction 0");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, 0.5)), rec), "byte 0 fraction 1");
  EXPECT_EQ(axis_of(90, ints({2, 64}), rec), "ERROR 96");
  // A fraction is accepted only for a single axis; within a list it is error 12, not the 96 of an
  // axis out of range.
  EXPECT_EQ(axis_of(90, leaf(vec(T_FLT, {1, 2.5})), rec), "ERROR 12");
  EXPECT_EQ(axis_of(90, nest({ints({1})}, {}), rec), "ERROR 96");
  // The range is checked here, against 63 axes; the primitive checks the rank.
  EXPECT_EQ(axis_of(90, I0(62), rec), "byte 62 fraction 0");
  EXPECT_EQ(axis_of(90, I0(63), rec), "byte 63 fraction 0");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, 62.5)), rec), "byte 62 fraction 1");
  // The limit is tighter for fractions: 62.5 is the largest accepted here, although the whole
  // number 63 still passes.
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, 63.5)), rec), "ERROR 96");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, 63.0)), rec), "byte 63 fraction 0");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, 64.0)), rec), "ERROR 96");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, -1.0)), rec), "ERROR 96");
  set_io(0);
  // The stored byte is independent of the origin: with ⎕IO 0, 62 is stored as 62 + 1 = 63, and 63
  // would become 64, which is refused. Likewise 61.5 becomes 62.5, that is byte 62 with the
  // fraction flag.
  EXPECT_EQ(axis_of(90, I0(62), rec), "byte 63 fraction 0");
  EXPECT_EQ(axis_of(90, I0(63), rec), "ERROR 96");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, 61.5)), rec), "byte 62 fraction 1");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, 62.5)), rec), "ERROR 96");
  EXPECT_EQ(axis_of(90, ints({1, 0}), rec), "list 2 1");
  EXPECT_EQ(axis_of(90, leaf(scal(T_FLT, -0.5)), rec), "byte 0 fraction 1");
  set_io(1);
  // The file primitives keep a library number in the same two bytes.
  EXPECT_EQ(axis_of(7, I0(0), rec), "byte 0 fraction 0");
  // 300 does not fit in one byte, so the text from axis_of is checked only for its form. The full
  // number is then read as 16 bits from the entry, which axis_of leaves on top of the stack.
  EXPECT_EQ(axis_of(7, I0(300), rec).substr(0, 4), "byte");
  EXPECT_EQ(ws.u16(ws[stktop] + 4), 300);
  EXPECT_EQ(axis_of(7, I0(40000), rec), "ERROR 12");
  EXPECT_EQ(axis_of(7, leaf(scal(T_FLT, 1.5)), rec), "ERROR 12");
  // A second bracket on a function that already carries an axis.
  {
    const wsoff stack = ws[stktop], heap = ws[heaptop];
    const uint32_t g = ws[garbage], low = ws[lowfree];
    push_primer(ws);
    push_node(ws, nest({I0(1)}));
    ws.w8(ws[stktop], ent::OWNS | SC_INDEXLIST);
    push_fn(ws, 90, 0, 2);
    EXPECT_EQ(apl_error([&] { do_xaxis(ws); }), E_AXIS);
    ws[stktop] = stack;
    ws[heaptop] = heap;
    ws[garbage] = g;
    ws[lowfree] = low;
  }
  // multiple_axis: a repeated axis or 64 of them.
  EXPECT_EQ(mon(ws, P_ENCLOSE, M({2, 2}, {1, 2, 3, 4}), axes({2, 2})), "ERROR 96");
  // These 64 axes also repeat, yet the error is 16 and not 96, so the count takes precedence over
  // the repetition.
  EXPECT_EQ(mon(ws, P_ENCLOSE, M({2, 2}, {1, 2, 3, 4}), axes(std::vector<uint32_t>(64, 1))), "ERROR 16");
  EXPECT_EQ(mon(ws, P_ENCLOSE, M({2, 2}, {1, 2, 3, 4}), axes({0})), "ERROR 96");
}

TEST_F(Brackets, Indexing) {
  const Node m34 = M({3, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // A scalar section removes its axis from the result, while the one-element vector two lines
  // below keeps it with length 1. Scalars in both positions give a scalar.
  EXPECT_EQ(index(m34, {I0(2), std::nullopt}), "I:5 6 7 8");
  EXPECT_EQ(index(m34, {std::nullopt, I0(2)}), "I:2 6 10");
  EXPECT_EQ(index(m34, {ints({2}), std::nullopt}), "I[1 4]:5 6 7 8");
  EXPECT_EQ(index(m34, {I0(2), I0(3)}), "I[]:7");
  EXPECT_EQ(index(m34, {M({2, 2}, {1, 1, 1, 1}), I0(3)}), "I[2 2]:3 3 3 3");
  // The result's shape is the sections' shapes joined: 2 2 and 2 give 2 2 2. Rows 1 2 3 1 each
  // supply columns 4 and 1, hence 4 1, 8 5, 12 9 and 4 1 again.
  EXPECT_EQ(index(m34, {M({2, 2}, {1, 2, 3, 1}), ints({4, 1})}), "I[2 2 2]:4 1 8 5 12 9 4 1");
  // Column 99 does not exist, but the empty row section means no element is selected, so no error
  // is raised.
  EXPECT_EQ(index(m34, {ints({}), I0(99)}), "I:");
  EXPECT_EQ(index(m34, {std::nullopt, std::nullopt}), "I[3 4]:1 2 3 4 5 6 7 8 9 10 11 12");
  EXPECT_EQ(index(iota(5), {ints({})}), "I:");
  // An index may be of float or boolean type as long as its value is whole, and an empty character
  // vector passes as an empty index, though a character itself is error 32.
  EXPECT_EQ(index(iota(5), {leaf(scal(T_FLT, 1.0))}), "I[]:1");
  EXPECT_EQ(index(iota(5), {leaf(scal(T_BOOL, 1))}), "I[]:1");
  EXPECT_EQ(index(iota(5), {str("")}), "I:");
  // Errors.
  EXPECT_EQ(index(iota(5), {leaf(scal(T_FLT, 1.5))}), "ERROR 12");
  EXPECT_EQ(index(iota(5), {I0(0)}), "ERROR 32");
  EXPECT_EQ(index(iota(5), {I0(-1)}), "ERROR 32");
  EXPECT_EQ(index(iota(5), {I0(6)}), "ERROR 32");
  EXPECT_EQ(index(iota(5), {str("a")}), "ERROR 32");
  EXPECT_EQ(index(iota(5), {nest({ints({1})}, {})}), "ERROR 32");
  EXPECT_EQ(index(I0(5), {I0(1)}), "ERROR 16");
  EXPECT_EQ(index(m34, {I0(1)}), "ERROR 16");
  EXPECT_EQ(index(m34, {I0(4), ints({})}), "I:");  // nothing is fetched
  EXPECT_EQ(index(m34, {I0(4), I0(1)}), "ERROR 32");
  EXPECT_EQ(index(ints({}), {ints({1})}), "ERROR 32");
  EXPECT_EQ(index(ints({}), {ints({})}), "I:");
  // ⎕IO 0.
  set_io(0);
  EXPECT_EQ(index(m34, {I0(0), ints({3, 0})}), "I:4 1");
  // With origin 0 the five positions are 0 to 4, so 5 is just past the end; the boolean 1 selects
  // the second item.
  EXPECT_EQ(index(iota(5), {I0(5)}), "ERROR 32");
  EXPECT_EQ(index(iota(5), {leaf(scal(T_BOOL, 1))}), "I[]:2");
  set_io(1);
  // Every storage type; booleans packed with the last word's unused bits 0.
  EXPECT_EQ(index(str("abcdef"), {M({2, 3}, {6, 5, 4, 3, 2, 1})}), "C[2 3]:'fedcba'");
  EXPECT_EQ(index(leaf(vec(T_FLT, {1.5, 2.5})), {ints({2, 2, 1})}), "F:2.5 2.5 1.5");
  std::vector<double> bits, idx;
  std::string want = "B:";
  // Seventy bits do not fill a whole number of words. Reversing them makes the result's item i
  // come from position 69-i, which is 1 when that position is divisible by 3.
  for (int i = 0; i < 70; i++) {
    bits.push_back(i % 3 == 0);
    idx.push_back(70 - i);
  }
  for (int i = 0; i < 70; i++) want += std::string(i ? " " : "") + ((69 - i) % 3 == 0 ? "1" : "0");
  EXPECT_EQ(index(leaf(vec(T_BOOL, bits)), {ints(idx)}), want);
  // Row 2 starts at bit 35, in the middle of a word. Positions 35, 36 and 37 hold 0 1 0, since
  // only 36 is divisible by 3.
  EXPECT_EQ(index(leaf(shaped(T_BOOL, {2, 35}, bits)), {I0(2), std::nullopt}).substr(0, 8), "B:0 1 0 ");
  // Nested: the items are copied; all simple scalars are demoted.
  const Node n = nest({ints({1, 2}), I0(3), str("ab"), leaf(scal(T_FLT, 4.5))});
  EXPECT_EQ(index(n, {ints({3, 1, 3})}), "N(C:'ab' I:1 2 C:'ab')");
  // The two selected items are simple scalars, so the result is a simple vector, and the integer 3
  // joins 4.5 as a float.
  EXPECT_EQ(index(n, {ints({2, 4})}), "F:3 4.5");
  EXPECT_EQ(index(n, {I0(1)}), "N[](I:1 2)");
  // An empty selection takes its prototype from the first item: 1 2 gives a nested empty with fill
  // 0 0, whereas the scalar 3 below gives a simple empty integer vector.
  EXPECT_EQ(index(n, {ints({})}), "N{B:0 0}");
  EXPECT_EQ(index(nest({I0(3), ints({1, 2})}), {ints({})}), "I:");
}

TEST_F(Brackets, IndexingLines) {
  EXPECT_EQ(run("(3 4⍴⍳12)[2;]"), "5 6 7 8\n");
  EXPECT_EQ(run("⍴(3 4⍴⍳12)[2 2⍴1;3]"), "2 2\n");
  EXPECT_EQ(run("⍴(3 4⍴⍳12)[⍳0;99]"), "0\n");
  EXPECT_EQ(run("(2 3⍴'abcdef')[2 1;3 2 1]"), "fed\ncba\n");
  EXPECT_EQ(run("((⍳5)[⍳5])[2]"), "2\n");
  EXPECT_EQ(run("'abc'[2]"), "b\n");
  // After complete lines the stack must be back at its empty position, with no index list or
  // operand left on it.
  EXPECT_EQ(ws[stktop], ws.size() - 4);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
