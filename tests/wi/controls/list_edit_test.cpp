// The List and Edit objects: the forms a list's items come from, single
// and multiple selection, the list's style bits and first visible item;
// the edit's text and selection, its style bits (word wrap, alignment,
// scroll bars, the option flags), the clipboard and undo methods on their
// two roads, the limit, and "onChange" once per change notification.
#include "forms/list_box.h"
#include "platform/keys.h"
#include "platform/pane.h"
#include "textengine/rich_edit.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_edit.h"
#include "wi/controls/qwi_list_box.h"

namespace zolt::test {
namespace {

class ListEdit : public ControlFixture {
 protected:
  QwiListBox* make_list(const std::string& n = "F.L") {
    EXPECT_EQ(make(n, "List", {text("where"), V({10, 10, 120, 100})}), 0);
    return dynamic_cast<QwiListBox*>(find(n));
  }
  QwiEdit* make_edit(const std::string& n = "F.E") {
    EXPECT_EQ(make(n, "Edit", {text("where"), V({10, 120, 60, 150})}), 0);
    return dynamic_cast<QwiEdit*>(find(n));
  }
  // The "list" read back: its shape and rows without their padding.
  struct Rows {
    std::vector<uint32_t> shape;
    std::vector<std::string> rows;
  };
  Rows list_of(QwiObj* l) {
    Rows r;
    EXPECT_EQ(get(l, "list"), 0);
    r.shape = shape(buffer.data());
    if (r.shape.size() != 2) return r;
    // Every cell (ASCII letters come back lower case, as `chars` gives them).
    const uint64_t cells = uint64_t(r.shape[0]) * r.shape[1];
    std::string all;
    for (uint64_t i = 0; i < cells; ++i) all.push_back(char(buffer[20 + i] & 0x7f));
    for (uint32_t i = 0; i < r.shape[0]; ++i) r.rows.push_back(all.substr(i * r.shape[1], r.shape[1]));
    return r;
  }
  std::vector<int32_t> value_of(QwiObj* l) {
    EXPECT_EQ(get(l, "value"), 0);
    EXPECT_EQ(shape(buffer.data()).size(), 1u);  // always a vector
    return got_ints();
  }
  std::string text_of(QwiObj* o, const std::string& property = "text") {
    EXPECT_EQ(get(o, property), 0);
    return got_text();
  }
  static Image CharScalar(char c) {
    Image s(16, 0);
    img::wr32(s.data() + 4, 16);
    s[8] = img::kChar;
    s[12] = typed(std::string(1, c))[0];
    return s;
  }
  // A character matrix value of the rows (each as long as the first).
  static Image CharMatrix(const std::vector<std::string>& rows) {
    Text all;
    for (const std::string& r : rows) all += typed(r);
    return text_matrix_image(uint32_t(rows.size()), rows.empty() ? 0 : uint32_t(typed(rows[0]).size()), all);
  }
};

TEST_F(ListEdit, AListTakesItsItemsFromAVectorAMatrixOrANestedVector) {
  open_form();
  QwiListBox* l = make_list();
  EXPECT_EQ(l->class_number, 6);
  struct Case {
    const char* what;
    Image value;
    std::vector<uint32_t> shape;
    std::vector<std::string> rows;
  } cases[] = {
      {"a CR bcd: two items, the first padded", text("a\rbcd"), {2, 3}, {"a  ", "bcd"}},
      {"a final CR adds an empty item", text("one\rtwo\r"), {3, 3}, {"one", "two", "   "}},
      {"CR alone: two empty items", text("\r"), {2, 0}, {"", ""}},
      {"CRs only: empty lines", text("\r\r\r"), {4, 0}, {"", "", "", ""}},
      {"no CR: one item", text("single"), {1, 6}, {"single"}},
      {"an empty vector: no items", text(""), {0, 0}, {}},
      {"matrix rows keep their blanks", CharMatrix({"ab  ", "cdef"}), {2, 4}, {"ab  ", "cdef"}},
      {"a nested vector: one item each", List({text("one"), text("three"), text("")}), {3, 5},
       {"one  ", "three", "     "}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set(l, "list", c.value), 0) << c.what;
    const Rows r = list_of(l);
    EXPECT_EQ(r.shape, c.shape) << c.what;
    EXPECT_EQ(r.rows, c.rows) << c.what;
    EXPECT_EQ(int(l->list()->Items->Count), int(c.rows.size())) << c.what;
  }
  // The items are the list's text, UTF-8, translated from the internal code.
  ASSERT_EQ(set(l, "list", text("\u2374\u2373\rx")), 0);
  EXPECT_EQ(l->list()->Items->GetProperty_StringByIndex(0).view(), "\u2374\u2373");
  ASSERT_EQ(get(l, "list"), 0);
  EXPECT_EQ(Text(buffer.data() + 20, buffer.data() + 22), typed("\u2374\u2373"));
}

TEST_F(ListEdit, ItemsAreCutAt1023CharactersAndBadListsChangeNothing) {
  open_form();
  QwiListBox* l = make_list();
  ASSERT_EQ(set(l, "list", text(std::string(2000, 'x') + "\ry")), 0);
  EXPECT_EQ(l->list()->Items->GetProperty_StringByIndex(0).Length(), 1023);
  EXPECT_EQ(l->list()->Items->GetProperty_StringByIndex(1).Length(), 1);
  ASSERT_EQ(set(l, "list", CharMatrix({std::string(1500, 'm')})), 0);
  EXPECT_EQ(l->list()->Items->GetProperty_StringByIndex(0).Length(), 1023);
  ASSERT_EQ(set(l, "list", List({text(std::string(1024, 'n'))})), 0);
  EXPECT_EQ(l->list()->Items->GetProperty_StringByIndex(0).Length(), 1023);
  ASSERT_EQ(set(l, "list", text("keep\rthese")), 0);
  struct Case {
    const char* what;
    Image value;
  } bad[] = {
      {"a number", I(5)},
      {"a character scalar", CharScalar('a')},
      {"a nested vector with a number", List({text("a"), I(1)})},
      {"a nested vector with a matrix", List({text("a"), CharMatrix({"xy", "zw"})})},
      {"a numeric matrix", M(2, 2, {1, 2, 3, 4})},
  };
  for (const Case& c : bad) {
    EXPECT_EQ(set(l, "list", c.value), kQwiDomain) << c.what;
    EXPECT_EQ(list_of(l).rows, (std::vector<std::string>{"keep ", "these"})) << c.what;
  }
}

TEST_F(ListEdit, SingleSelectionIgnoresNumbersOutsideTheList) {
  open_form();
  QwiListBox* l = make_list();
  ASSERT_EQ(set(l, "list", text("a\rb\rc")), 0);
  EXPECT_EQ(value_of(l), std::vector<int32_t>{});
  struct Case {
    Image value;
    int answer;
    std::vector<int32_t> selected;
  } cases[] = {
      {I(2), 0, {2}},        {I(0), 0, {2}},          {I(4), 0, {2}},   {I(-1), 0, {2}},
      {V({3}), 0, {3}},      {F(1.0), 0, {1}},        {V({}), 0, {}},   {I(3), 0, {3}},
      {V({1, 2}), kQwiDomain, {3}}, {text("1"), kQwiDomain, {3}}, {F(1.5), kQwiDomain, {3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(l, "value", c.value), c.answer);
    EXPECT_EQ(value_of(l), c.selected);
  }
  // Item numbers do not follow the index origin: the first item is 1.
  EXPECT_EQ(l->list()->ItemIndex, 2);
}

TEST_F(ListEdit, MultipleSelectionTakesListsAndMinusOneForAll) {
  open_form();
  QwiListBox* l = make_list();
  ASSERT_EQ(set(l, "style", I(1)), 0);
  EXPECT_TRUE(l->list()->MultiSelect);
  ASSERT_EQ(set(l, "list", text("a\rb\rc")), 0);
  struct Case {
    Image value;
    int answer;
    std::vector<int32_t> selected;
  } cases[] = {
      {I(-1), 0, {1, 2, 3}},
      {V({2, 5}), 0, {2}},           // 5 is past the three items
      {V({3, 1, 3}), 0, {1, 3}},     // in ascending order, each once
      {V({2, -1, 9}), 0, {1, 2, 3}}, // -1 ends the list with every item
      {V({}), 0, {}},
      {I(2), 0, {2}},
      {M(1, 2, {1, 2}), 0, {1, 2}},  // a one-row matrix reads as a vector
      // A bad element stops there: what came before it is applied.
      {float_image({3, 1.5, 1}), kQwiDomain, {3}},
      {text("ab"), kQwiDomain, {}},
      {M(2, 1, {1, 2}), kQwiRank, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(l, "value", c.value), c.answer);
    EXPECT_EQ(value_of(l), c.selected);
  }
}

TEST_F(ListEdit, ListStyleBorderAndFirstVisibleItem) {
  open_form();
  QwiListBox* l = make_list();
  // A new list, empty: its first item is at the top all the same.
  EXPECT_EQ(read_int(l, "firstvisible"), 1);
  // A new list: single selection, rows not snapped (bit 2), its vertical
  // bar hiding while there is nothing to scroll (no 128), a border.
  const int32_t start = read_int(l, "style");
  EXPECT_EQ(start & 3, 2);
  EXPECT_EQ(start & 128, 0);
  EXPECT_EQ(read_int(l, "border"), 1);
  EXPECT_FALSE(l->list()->HidePartialRows);
  ASSERT_EQ(set(l, "style", I(1)), 0);  // bit 2 clear: rows snap
  EXPECT_EQ(read_int(l, "style") & 3, 1);
  EXPECT_TRUE(l->list()->HidePartialRows);
  ASSERT_EQ(set(l, "style", I(2 + 16 + 128)), 0);
  EXPECT_EQ(read_int(l, "style") & (1 | 2 | 128), 2 | 128);
  bool hide_h = true, hide_v = true;
  l->list()->GetHideScrollBars(hide_h, hide_v);
  EXPECT_FALSE(hide_v);
  EXPECT_EQ(set(l, "style", text("x")), kQwiDomain);
  EXPECT_EQ(set(l, "style", V({1, 2})), kQwiDomain);
  ASSERT_EQ(set(l, "border", I(0)), 0);
  EXPECT_EQ(read_int(l, "border"), 0);
  EXPECT_EQ(set(l, "border", I(2)), kQwiDomain);

  std::string many;
  for (int i = 1; i <= 40; ++i) many += "item " + std::to_string(i) + (i < 40 ? "\r" : "");
  ASSERT_EQ(set(l, "list", text(many)), 0);
  EXPECT_EQ(read_int(l, "firstvisible"), 1);
  ASSERT_EQ(set(l, "firstvisible", I(12)), 0);
  EXPECT_EQ(read_int(l, "firstvisible"), 12);
  EXPECT_EQ(set(l, "firstvisible", text("a")), kQwiDomain);
}

TEST_F(ListEdit, AClickOnAnItemQueuesOnChange) {
  QwiWindow* f = open_form();
  QwiListBox* l = make_list();
  ASSERT_EQ(set(l, "list", text("first\rsecond\rthird")), 0);
  ASSERT_EQ(l->AddCallback(23, text("X").data()), 0);
  l->HookCallback(23);
  Rect frame;
  l->control->GetPaneObject()->CalcPortFrameRect(frame);
  host.Click(f->form()->GetMacWindow(), MakePoint(int16_t(frame.left + 20), int16_t(frame.top + 18 + 9)));
  Run();
  EXPECT_EQ(value_of(l), std::vector<int32_t>{2});
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{23, l->event_handle}}));
}

TEST_F(ListEdit, ListColourIsRecordedTextAndBackground) {
  open_form();
  QwiListBox* l = make_list();
  ASSERT_EQ(set(l, "colour", V({255, 0, 0, 0, 0, 255})), 0);
  EXPECT_EQ(text_colour(l), 0x0000FFu);
  EXPECT_EQ(back_colour(l), 0xFF0000u);
  ASSERT_EQ(set(l, "colour", I(-2)), 0);
  EXPECT_EQ(text_colour(l), 0u);
  ASSERT_EQ(get(l, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{-2, 0xFF0000}));
}

// --- Edit ------------------------------------------------------------------------

TEST_F(ListEdit, ANewEditHasNoWrapNoBarsAndAnEmptyText) {
  open_form();
  QwiEdit* e = make_edit();
  EXPECT_EQ(e->class_number, 7);
  EXPECT_EQ(read_int(e, "style"), 0);
  EXPECT_FALSE(e->edit()->WordWrap);
  EXPECT_EQ(e->edit()->FirstOption, 0);
  EXPECT_EQ(e->edit()->SecondOption, 0);
  EXPECT_EQ(text_of(e), "");
  // Not captioned with its name.
  EXPECT_EQ(text_of(e, "caption"), "");
  ASSERT_EQ(get(e, "selection"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(read_int(e, "canundo"), 0);
  EXPECT_EQ(read_int(e, "border"), 1);
}

TEST_F(ListEdit, EditStyleBits) {
  open_form();
  QwiEdit* e = make_edit();
  TRichEdit* pane = e->edit();
  struct Case {
    int32_t set, reads;
    bool wrap;
  } cases[] = {
      {36, 36, true},           // 4 and 32: word wrap
      {4, 0, false},            // 4 alone: off, and no option flag to report it
      {4 + 8192, 4 + 8192, false},  // the first option flag reports 4
      {32, 0, false},           // 32 alone: off
      {36 + 1, 37, true},       // centred
      {36 + 3, 37, true},       // 3 keeps the alignment
      {2, 2, false},            // flush right
      {3, 2, false},
      {0, 0, false},            // flush left
      {16, 16, false},          // a vertical bar that hides while idle
      {16 + 0x40000, 16 + 0x40000, false},
      {64 + 16 + 0x40000, 64 + 16 + 0x40000, false},
      {0x40000, 0, false},      // no bar asked for: nothing to report
      {0x400, 0x400, false},    // the selection stays visible
      {0x1000, 0x1000, false},  // read only
      {0x20000, 0x20000, false},
      // Every bit: the low two (3) keep the last alignment, flush left.
      {0x7FFFFFFF & ~0x10000, 0x400 | 0x1000 | 0x2000 | 0x20000 | 0x40000 | 64 | 32 | 16 | 4, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set(e, "style", I(c.set)), 0) << c.set;
    EXPECT_EQ(read_int(e, "style"), c.reads) << c.set;
    EXPECT_EQ(bool(pane->WordWrap), c.wrap) << c.set;
  }
  ASSERT_EQ(set(e, "style", I(0x1000)), 0);
  EXPECT_TRUE(pane->ReadOnly);
  EXPECT_TRUE(pane->HideSelection);
  ASSERT_EQ(set(e, "style", I(1)), 0);
  EXPECT_EQ(int(pane->Alignment), 1);
  ASSERT_EQ(set(e, "style", I(2)), 0);
  EXPECT_EQ(int(pane->Alignment), -1);
  ASSERT_EQ(set(e, "style", I(0)), 0);
  EXPECT_EQ(int(pane->Alignment), -2);
  EXPECT_EQ(set(e, "style", F(1.5)), kQwiDomain);
  EXPECT_EQ(set(e, "style", V({1, 2})), kQwiDomain);
}

TEST_F(ListEdit, EditTextSelectionAndSelectedText) {
  open_form();
  QwiEdit* e = make_edit();
  ASSERT_EQ(set(e, "text", text("ab\rcd")), 0);
  EXPECT_EQ(text_of(e), "ab\rcd");
  EXPECT_EQ(text_of(e, "caption"), "ab\rcd");
  ASSERT_EQ(set(e, "selection", V({1, 3})), 0);
  EXPECT_EQ(text_of(e, "seltext"), "b\rc");
  ASSERT_EQ(set(e, "seltext", text("x")), 0);
  EXPECT_EQ(text_of(e), "axd");
  ASSERT_EQ(set(e, "caption", text("new")), 0);
  EXPECT_EQ(text_of(e), "new");
  // Line feeds are no part of the text: CR LF is one line end.
  ASSERT_EQ(set(e, "text", text("1\r\n2\n3")), 0);
  EXPECT_EQ(text_of(e), "1\r2\r3");
  ASSERT_EQ(set(e, "selection", I(2)), 0);  // the start alone: length 0
  ASSERT_EQ(get(e, "selection"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{2, 0}));
  struct Case {
    const char* property;
    Image value;
    int answer;
  } bad[] = {
      {"text", I(5), kQwiDomain},           {"text", M(1, 1, {1}), kQwiDomain},
      {"text", CharMatrix({"ab", "cd"}), kQwiRank}, {"selection", text("a"), kQwiDomain},
      {"selection", V({}), kQwiLength},      {"selection", V({1, 2, 3}), kQwiLength},
      {"seltext", List({text("a")}), kQwiDomain},
  };
  for (const Case& c : bad) EXPECT_EQ(set(e, c.property, c.value), c.answer) << c.property;
  EXPECT_EQ(text_of(e), "1\r2\r3");
  // A one-row matrix is a text.
  ASSERT_EQ(set(e, "text", CharMatrix({"row"})), 0);
  EXPECT_EQ(text_of(e), "row");
}

TEST_F(ListEdit, ClipboardAndUndoAreMethodsWithoutAValue) {
  open_form();
  QwiEdit* e = make_edit();
  ASSERT_EQ(set(e, "text", text("hello world")), 0);
  ASSERT_EQ(set(e, "selection", V({0, 5})), 0);
  for (const char* m : {"copy", "cut", "paste", "clear", "undo"}) {
    EXPECT_EQ(set(e, m, I(1)), kQwiDomain) << m;  // the write road: no such method
    EXPECT_EQ(set(e, m, text("")), kQwiDomain) << m;
  }
  EXPECT_EQ(text_of(e), "hello world");
  ASSERT_EQ(get(e, "copy"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));  // an empty matrix
  ASSERT_EQ(set(e, "selection", V({11, 0})), 0);
  ASSERT_EQ(get(e, "paste"), 0);
  EXPECT_EQ(text_of(e), "hello worldhello");
  ASSERT_EQ(set(e, "selection", V({5, 6})), 0);
  ASSERT_EQ(get(e, "cut"), 0);
  EXPECT_EQ(text_of(e), "hellohello");
  EXPECT_EQ(read_int(e, "canundo"), 1);
  ASSERT_EQ(get(e, "undo"), 0);
  EXPECT_EQ(text_of(e), "hello worldhello");
  ASSERT_EQ(set(e, "selection", V({0, 6})), 0);
  ASSERT_EQ(get(e, "clear"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(text_of(e), "worldhello");
}

TEST_F(ListEdit, TypingQueuesOnChangeOncePerNotificationAndOnLimitAtTheLimit) {
  QwiWindow* f = open_form();
  QwiEdit* e = make_edit();
  ASSERT_EQ(e->AddCallback(23, text("X").data()), 0);
  e->HookCallback(23);
  host.Click(f->form()->GetMacWindow(), CentreOf(e->control->GetPaneObject()));
  Run();
  drain();
  for (char32_t c : {U'a', U'b', U'c'}) host.Key(0, c);
  Run();
  EXPECT_EQ(text_of(e), "abc");
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>(3, {23, e->event_handle})));
  EXPECT_FALSE(e->edit()->Modified);
  // Nothing while the mark is clear.
  drain();
  e->EditChangeHandler(nullptr);
  EXPECT_TRUE(queued().empty());
  // A text set by APL is a change too.
  ASSERT_EQ(set(e, "text", text("set")), 0);
  EXPECT_EQ(queued().size(), 1u);
  drain();

  // The limit: "onLimit" when typing would pass it.
  ASSERT_EQ(set(e, "limit", I(4)), 0);
  EXPECT_EQ(read_int(e, "limit"), 4);
  EXPECT_EQ(set(e, "limit", text("4")), kQwiDomain);
  ASSERT_EQ(e->AddCallback(22, text("L").data()), 0);
  e->HookCallback(22);
  ASSERT_EQ(set(e, "selection", V({3, 0})), 0);
  host.Key(0, U'x');
  host.Key(0, U'y');
  Run();
  EXPECT_EQ(text_of(e), "setx");
  const auto events = queued();
  EXPECT_NE(std::find(events.begin(), events.end(), std::pair<int32_t, int32_t>{22, e->event_handle}), events.end());
}

// A word-wrapped Edit (style 36) takes Return as a new line in its text; a
// one-line Edit hands it to the form's default button (style 1), whose
// click is queued. Word wrap turned off again hands it on too.
TEST_F(ListEdit, ReturnIsANewLineInAWrappedEditAndPressesTheDefaultInAOneLineEdit) {
  QwiWindow* f = open_form();
  QwiEdit* wrapped = make_edit("F.W");
  ASSERT_EQ(set(wrapped, "style", I(36)), 0);
  ASSERT_EQ(make("F.E", "Edit", {text("where"), V({80, 120, 20, 150})}), 0);
  QwiEdit* line = dynamic_cast<QwiEdit*>(find("F.E"));
  ASSERT_EQ(make("F.B", "Button", {text("where"), V({110, 10, 20, 60}), text("style"), I(1)}), 0);
  QwiObj* b = find("F.B");
  ASSERT_EQ(b->AddCallback(24, text("X←1").data()), 0);
  b->HookCallback(24);
  auto type_into = [&](QwiEdit* e, std::u32string keys) {
    host.Click(f->form()->GetMacWindow(), CentreOf(e->control->GetPaneObject()));
    Run();
    for (char32_t c : keys) host.Key(c == U'\r' ? kVK_Return : 0, c);
    Run();
  };
  type_into(wrapped, U"a\rb");
  EXPECT_EQ(text_of(wrapped), "a\rb");
  EXPECT_TRUE(queued().empty());
  type_into(line, U"c\r");
  EXPECT_EQ(text_of(line), "c");
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, b->event_handle}}));
  drain();
  ASSERT_EQ(set(wrapped, "style", I(4)), 0);
  type_into(wrapped, U"\r");
  EXPECT_EQ(text_of(wrapped), "a\rb");
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, b->event_handle}}));
}

TEST_F(ListEdit, TheListsOfListAndEdit) {
  open_form();
  QwiListBox* l = make_list();
  QwiEdit* e = make_edit();
  const Validity lv(l), ev(e);
  for (int32_t n : {2, 11, 12, 13, 21, 165}) EXPECT_TRUE(lv.props.count(n)) << n;
  EXPECT_TRUE(lv.events.count(23));
  for (int32_t n : {0, 7, 12, 13, 21, 26, 63, 77, 263, 266, 267, 272, 297}) EXPECT_TRUE(ev.props.count(n)) << n;
  EXPECT_TRUE(ev.events.count(22));
  EXPECT_TRUE(ev.events.count(23));
  EXPECT_FALSE(ev.props.count(11));
}

}  // namespace
}  // namespace zolt::test
