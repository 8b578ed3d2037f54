// Combos, scroll bars and track bars: the combo's items as a matrix or as a
// vector split at carriage returns, its selection and text, its fixed
// style; the scroll bar's value forms and its style; the track bar's
// range, selection, ticks, increments, style bits and slider length, and a
// drag that raises onChange with the new value.
#include "forms/combo_box.h"
#include "forms/scroll_bar.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

using Combo = ControlFixture;

// A character matrix read back, row by row.
std::vector<std::string> rows_of(const uint8_t* r) {
  // The image holds a 12-byte header, one 4-byte length per axis, then the characters row by row,
  // so a matrix has its data at byte 20. For a 3 by 5 matrix, row 1 is bytes 25 to 29.
  const auto s = shape(r);
  std::vector<std::string> out;
  // A result that is not a matrix gives no rows, so it fails against a case that expects some.
  if (s.size() != 2) return out;
  for (uint32_t i = 0; i < s[0]; ++i) {
    const Text row(r + 20 + size_t(i) * s[1], r + 20 + size_t(i + 1) * s[1]);
    out.push_back(chars(raw_text_image(row).data()));
  }
  return out;
}

// One combo serves the whole test, and each step builds on the items and selection the step before
// it left; moving a block changes what the later reads see.
TEST_F(Combo, ListAsVectorOrMatrixAndTheSelectedItem) {
  open_form();
  ASSERT_EQ(make("F.C", "Combo"), 0);
  QwiObj* o = find("F.C");
  EXPECT_EQ(o->class_number, 17);
  ASSERT_EQ(get(o, "value"), 0);
  // With nothing selected, "value" reads as an empty vector, not as 0; an empty list is still a
  // matrix, 0 by 0.
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  ASSERT_EQ(get(o, "list"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  struct Case {
    std::string list;
    std::vector<std::string> rows;
  };
  // Rows are padded with blanks to the longest item, here the five characters of "green". A
  // closing carriage return starts one more, empty item, which reads as five blanks, while an
  // empty vector gives no items at all.
  const Case cases[] = {
      {"red\rgreen\rblue", {"red  ", "green", "blue "}},
      {"red\rgreen\rblue\r", {"red  ", "green", "blue ", "     "}},
      {"one", {"one"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set(o, "list", text(c.list)), 0);
    ASSERT_EQ(get(o, "list"), 0);
    EXPECT_EQ(rows_of(buffer.data()), c.rows) << c.list;
  }
  ASSERT_EQ(set(o, "list", text("red\rgreen\rblue")), 0);
  ASSERT_EQ(get(o, "list"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{3, 5}));
  // No click follows: the event the queue must hold comes from setting "value" in code, so a
  // hooked handler hears of that too.
  ASSERT_EQ(o->AddCallback(23, text("X").data()), 0);
  o->HookCallback(23);
  // Items count from 1: 2 selects "green" and, further down, 3 selects "blue".
  ASSERT_EQ(set(o, "value", I(2)), 0);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{2}));
  ASSERT_EQ(get(o, "text"), 0);
  EXPECT_EQ(got_text(), "green");
  EXPECT_FALSE(queued().empty());
  // No item selected while the items stay; a number selects again.
  ASSERT_EQ(set(o, "value", V({})), 0);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_TRUE(got_ints().empty());
  ASSERT_EQ(get(o, "text"), 0);
  EXPECT_EQ(got_text(), "");
  ASSERT_EQ(get(o, "list"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{3, 5}));
  ASSERT_EQ(set(o, "value", I(3)), 0);
  ASSERT_EQ(get(o, "text"), 0);
  EXPECT_EQ(got_text(), "blue");
  // The selection is cleared before the list is emptied, and both "value" and "text" must still
  // read as empty once there are no items.
  ASSERT_EQ(set(o, "value", V({})), 0);
  ASSERT_EQ(set(o, "list", text("")), 0);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_TRUE(got_ints().empty());
  ASSERT_EQ(get(o, "text"), 0);
  EXPECT_EQ(got_text(), "");
  ASSERT_EQ(set(o, "list", text("red\rgreen\rblue")), 0);
  // A matrix gives one item per row; its trailing blanks stay.
  Image m = text("ab cd ");
  {
    // Built by hand because text() makes a vector, whose characters start at byte 16. The matrix
    // needs a second length, so its header takes 20 bytes, and 8 more hold the six characters.
    // Byte 4 takes the total size, byte 10 four times the rank, bytes 12 and 16 the lengths 2 and
    // 3.
    Image mat(20 + 8, 0);
    mat[8] = img::kChar;
    img::wr16(mat.data() + 10, 8);
    img::wr32(mat.data() + 4, uint32_t(mat.size()));
    img::wr32(mat.data() + 12, 2);
    img::wr32(mat.data() + 16, 3);
    std::copy(m.begin() + 16, m.begin() + 22, mat.begin() + 20);
    m = mat;
  }
  ASSERT_EQ(set(o, "list", m), 0);
  ASSERT_EQ(get(o, "list"), 0);
  EXPECT_EQ(rows_of(buffer.data()), (std::vector<std::string>{"ab ", "cd "}));
  // The pop-up keeps 255 characters of an item.
  ASSERT_EQ(set(o, "list", text(std::string(300, 'x') + "\ry")), 0);
  ASSERT_EQ(get(o, "list"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, 255}));
  // Each of these styles is accepted without an error, yet the property goes on reading 2.
  for (int32_t style : {0, 1, 2, 3}) {
    ASSERT_EQ(set(o, "style", I(style)), 0);
    EXPECT_EQ(read_int(o, "style"), 2);
  }
  // "limit" likewise accepts a number and drops it: it reads 0 afterwards.
  ASSERT_EQ(set(o, "limit", I(77)), 0);
  EXPECT_EQ(read_int(o, "limit"), 0);
  // Errors leave the items as they were.
  EXPECT_EQ(set(o, "list", V({1, 2})), kQwiDomain);
  EXPECT_EQ(set(o, "list", I(1)), kQwiDomain);
  ASSERT_EQ(get(o, "list"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, 255}));
  // "value" takes at most one number, so two are a length error, as is a text of 1024 characters;
  // the wrong type is a domain error.
  EXPECT_EQ(set(o, "value", V({1, 2})), kQwiLength);
  EXPECT_EQ(set(o, "text", text(std::string(1024, 'a'))), kQwiLength);
  EXPECT_EQ(set(o, "limit", text("a")), kQwiDomain);
  // A result area too small for the matrix.
  EXPECT_EQ(o->GetProperty(number("list"), buffer.data(), 100), kQwiTooSmall);
  // "PopUp" makes the same class.
  ASSERT_EQ(make("F.P", "PopUp"), 0);
  EXPECT_EQ(find("F.P")->class_number, 17);
}

using Scroll = ControlFixture;

TEST_F(Scroll, ValueFormsAndStyle) {
  open_form();
  ASSERT_EQ(make("F.S", "Scroll"), 0);
  QwiObj* o = find("F.S");
  EXPECT_EQ(o->class_number, 16);
  auto* bar = static_cast<TScrollBar*>(o->control);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 100, 1, 0, 0}));
  EXPECT_EQ(read_int(o, "style"), 0);
  struct Case {
    Image value;
    std::vector<int32_t> read;
  };
  // The cases share one bar, so elements not given keep what the case before left: the scalar 9
  // replaces just the first of 7 50 4 1, and the empty vector changes nothing. The fifth element
  // reads 0 even when 99 is given.
  const Case cases[] = {
      {V({5, 200, 10}), {5, 200, 10, 0, 0}},
      {V({5, 200, 10, 3}), {5, 200, 10, 3, 0}},
      {V({7, 50, 4, 1, 99}), {7, 50, 4, 1, 0}},
      {I(9), {9, 50, 4, 1, 0}},
      {V({}), {9, 50, 4, 1, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set(o, "value", c.value), 0);
    ASSERT_EQ(get(o, "value"), 0);
    EXPECT_EQ(got_ints(), c.read);
  }
  EXPECT_EQ(set(o, "value", V({1, 2, 3, 4, 5, 6})), kQwiLength);
  EXPECT_EQ(set(o, "value", F(0.5)), kQwiDomain);
  // Neither refused value may have changed a part of the five numbers.
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{9, 50, 4, 1, 0}));
  // Until a style is given the bar runs along its longer side.
  ASSERT_EQ(set(o, "size", V({100, 16})), 0);
  EXPECT_EQ(bar->Kind, 1);
  ASSERT_EQ(set(o, "size", V({16, 100})), 0);
  EXPECT_EQ(bar->Kind, 0);
  ASSERT_EQ(set(o, "style", I(1)), 0);
  EXPECT_EQ(read_int(o, "style"), 1);
  ASSERT_EQ(set(o, "size", V({100, 16})), 0);
  EXPECT_EQ(read_int(o, "style"), 1);
  EXPECT_EQ(bar->Kind, 0);
  ASSERT_EQ(set(o, "style", I(0)), 0);
  EXPECT_EQ(bar->Kind, 1);
  EXPECT_EQ(set(o, "colour", text("anything")), 0);
}

using Trackbar = ControlFixture;

TEST_F(Trackbar, RangeSelectionTicksIncrementStyleSlider) {
  open_form();
  ASSERT_EQ(make("F.T", "Trackbar"), 0);
  QwiObj* o = find("F.T");
  EXPECT_EQ(o->class_number, 33);
  ASSERT_EQ(get(o, "range"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 100}));
  ASSERT_EQ(get(o, "selection"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  ASSERT_EQ(get(o, "ticks"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  EXPECT_EQ(read_int(o, "style"), 0);
  EXPECT_EQ(read_int(o, "sliderlen"), 0);
  struct Range {
    Image value;
    std::vector<int32_t> read;
  };
  // A single number is one end of the range and 0 is the other: -5 gives -5 to 0, and 7 gives 0 to
  // 7. An empty vector restores 0 to 100.
  for (const Range& r : {Range{I(-5), {-5, 0}}, Range{I(7), {0, 7}}, Range{V({}), {0, 100}}, Range{V({3, 9}), {3, 9}}}) {
    ASSERT_EQ(set(o, "range", r.value), 0);
    ASSERT_EQ(get(o, "range"), 0);
    EXPECT_EQ(got_ints(), r.read);
  }
  // The last case left the range at 3 to 9, which would not hold the selection 10 to 20 or the
  // ticks set below.
  ASSERT_EQ(set(o, "range", V({})), 0);
  ASSERT_EQ(set(o, "selection", V({10, 20})), 0);
  ASSERT_EQ(get(o, "selection"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{10, 20}));
  // Bit 32 of "style" follows the selection: setting one turns it on, and clearing the selection
  // turns it off again.
  EXPECT_EQ(read_int(o, "style") & 32, 32);
  EXPECT_EQ(set(o, "selection", I(5)), kQwiLength);
  ASSERT_EQ(set(o, "selection", V({})), 0);
  ASSERT_EQ(get(o, "selection"), 0);
  EXPECT_TRUE(got_ints().empty());
  EXPECT_EQ(read_int(o, "style") & 32, 0);
  ASSERT_EQ(set(o, "ticks", V({10, 50, 90})), 0);
  ASSERT_EQ(get(o, "ticks"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{10, 50, 90}));
  EXPECT_EQ(o->GetProperty(number("ticks"), buffer.data(), 28), kQwiTooSmall);
  // 51 ticks are one too many to be taken; the values do not matter, so all are 1.
  std::vector<int32_t> many(51, 1);
  Image too_many = integer_matrix_image(1, 51, many);
  EXPECT_EQ(set(o, "ticks", too_many), kQwiLength);
  // Setting an interval discards the ticks placed one by one, so "ticks" reads empty again.
  ASSERT_EQ(set(o, "tickinterval", I(5)), 0);
  ASSERT_EQ(get(o, "ticks"), 0);
  EXPECT_TRUE(got_ints().empty());
  // In first place -1 is not kept as such but reads back as 2. A single number, as the 8 below,
  // replaces the first increment and leaves the second at 3.
  ASSERT_EQ(set(o, "increment", V({-1, 3})), 0);
  ASSERT_EQ(get(o, "increment"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{2, 3}));
  ASSERT_EQ(set(o, "increment", I(8)), 0);
  ASSERT_EQ(get(o, "increment"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{8, 3}));
  for (int32_t style : {1, 2, 4, 6, 8, 0}) {
    ASSERT_EQ(set(o, "style", I(style)), 0);
    // Bit 4 is kept alone but gives way to bit 2, so 6 reads 2; bit 8 is dropped, so 8 reads 0.
    const int32_t want = style == 6 ? 2 : style == 8 ? 0 : style;  // ticks always show here
    EXPECT_EQ(read_int(o, "style"), want) << style;
  }
  ASSERT_EQ(set(o, "sliderlen", I(2)), 0);  // character cells: 16 pixels each across
  ASSERT_EQ(get(o, "sliderlen"), 0);
  // The length comes back in the cells it was given in, as a floating-point number, so got_ints
  // would misread it.
  EXPECT_EQ(got_floats(), (std::vector<double>{2}));
  EXPECT_EQ(set(o, "sliderlen", V({1, 2})), kQwiLength);
  ASSERT_EQ(set(o, "sliderlen", I(0)), 0);
  EXPECT_EQ(read_int(o, "sliderlen"), 0);
  EXPECT_EQ(get(o, "sliderwhere"), kQwiDomain);
  EXPECT_EQ(set(o, "tickpos", I(1)), kQwiDomain);
  EXPECT_EQ(set(o, "colour", V({1, 2})), 0);
  EXPECT_EQ(set(o, "colour", V({})), kQwiLength);
}

TEST_F(Trackbar, ADragRaisesOnChangeWithTheNewValue) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.T", "Trackbar", {text("where"), V({1, 1})}), 0);
  QwiObj* o = find("F.T");
  ASSERT_EQ(o->AddCallback(23, text("X").data()), 0);
  o->HookCallback(23);
  // The mouse points are worked out from the control's own frame, halfway down its height, so the
  // drag does not rely on a fixed size.
  Rect frame;
  o->control->GetPaneObject()->CalcPortFrameRect(frame);
  const int16_t y = int16_t((frame.top + frame.bottom) / 2);
  host.AdvanceTicks(100);
  host.MouseDown(f->form()->GetMacWindow(), MakePoint(int16_t(frame.left + 6), y));
  host.MouseMoved(f->form()->GetMacWindow(), MakePoint(int16_t(frame.left + 60), y));
  host.MouseUp(f->form()->GetMacWindow(), MakePoint(int16_t(frame.right - 6), y));
  // The mouse calls come first and Run handles them, so the value and the queue are read after it.
  Run();
  // The release is 6 pixels from the right edge; the exact value depends on the slider's geometry,
  // so the test asks just for the upper half of the range.
  EXPECT_GT(read_int(o, "value"), 50);
  // The drag passes an intermediate point, yet exactly one event may be queued for it.
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{23, o->event_handle}}));
}

}  // namespace
}  // namespace zolt::test
