// List boxes on the off-screen host: a new list's state, items and rows,
// the selection properties with their OnChange counts, clicks in single and
// multiple selection, MultiSelect, the border, layouts; the keyboard
// (navigation keys, type-ahead); and the pixels of a list with partial rows
// hidden and an inactive selection against an expected picture drawn from
// the drawing rules with the test font; a list a million pixels down.
#include <gtest/gtest.h>

#include <string>

#include "forms/formkit.h"
#include "forms/list_box.h"
#include "platform/appearance.h"
#include "platform/keys.h"
#include "platform/pixkit.h"

namespace zolt::test {
namespace {

class ListBoxes : public FormFixture {
 protected:
  // A list box in a shown form, at 10, 10, 120 by 100.
  TListBox* NewList(std::initializer_list<const char*> items = {}) {
    form = NewForm();
    auto* lb = new TListBox(form);
    lb->Parent = form;
    lb->Left = 10;
    lb->Top = 10;
    lb->Width = 120;
    lb->Height = 100;
    for (const char* s : items) lb->Items->Add(AnsiString(s));
    lb->OnChange = NotifyEventHandler(this, &ListBoxes::Changed);
    lb->OnClick = NotifyEventHandler(this, &ListBoxes::Clicked);
    ShowAndRun(form);
    return lb;
  }
  void Changed(TObject*) { ++changes; }
  void Clicked(TObject*) { ++clicks; }
  // A key as the toolbox gives it to HandleKeyPress.
  static EventRecord KeyEvent(uint8_t code, uint32_t when, uint16_t modifiers = 0) {
    EventRecord e;
    e.what = keyDown;
    e.message = code;
    e.when = when;
    e.modifiers = modifiers;
    return e;
  }
  Point RowPoint(TListBox* lb, int row) {
    Rect r;
    lb->CalcPortFrameRect(r);
    return MakePoint(r.left + 20, r.top + 18 * row + 9);
  }

  TForm* form = nullptr;
  int changes = 0;
  int clicks = 0;
};

TEST_F(ListBoxes, ANewListBox) {
  TListBox lb(static_cast<TComponent*>(nullptr));
  EXPECT_EQ(lb.Items->Count, 0);
  EXPECT_EQ(lb.ItemIndex, -1);
  EXPECT_EQ(lb.SelCount, 0);
  EXPECT_EQ(lb.ItemHeight, 18);
  EXPECT_FALSE(lb.MultiSelect);
  EXPECT_TRUE(lb.ExtendedSelect);
  EXPECT_EQ(lb.BorderStyle, 0);
  EXPECT_EQ(lb.Width, 100);
  ASSERT_NE(lb.GetVerticalBar(), nullptr);
  EXPECT_EQ(lb.GetHorizontalBar(), nullptr);
  EXPECT_EQ(lb.ScrollBars, ssVertical);
}

TEST_F(ListBoxes, ItemsAreRows) {
  TListBox* lb = NewList({"one", "two", "three"});
  TableIndexT rows = 0, cols = 0;
  lb->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(cols, 1u);
  lb->Items->Insert(0, AnsiString("zero"));
  lb->Items->Delete(3);
  lb->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(lb->GetCellFromIndex(2), STableCell(3, 1));
  EXPECT_EQ(lb->GetIndexFromCell(STableCell(2, 1)), 1);
  SDimension32 image;
  lb->GetImageSize(image);
  EXPECT_EQ(image.height, 54);
  // Clear scrolls back to the top.
  for (int i = 0; i < 20; ++i) lb->Items->Add(AnsiString("x"));
  lb->TopIndex = 10;
  EXPECT_EQ(lb->TopIndex, 10);
  lb->Clear();
  lb->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 0u);
  SPoint32 pos;
  lb->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 0);
  EXPECT_EQ(lb->TopIndex, -1);
}

TEST_F(ListBoxes, SelectionPropertiesAndTheirChangeEvents) {
  TListBox* lb = NewList({"a", "b", "c"});
  lb->ItemIndex = 7;  // out of range: nothing
  EXPECT_EQ(changes, 0);
  lb->ItemIndex = 1;  // unselect-all, then the item: two changes
  EXPECT_EQ(lb->ItemIndex, 1);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(lb->Selected[10]);
  lb->Selected[10] = true;
  EXPECT_EQ(lb->SelCount, 1);
  // One cell at a time in single selection.
  lb->Selected[2] = true;
  EXPECT_FALSE(lb->Selected[1]);
  EXPECT_TRUE(lb->Selected[2]);
  EXPECT_EQ(lb->SelCount, 1);
  // An item added above the selected one moves it down; deleting one above
  // moves it up; deleting it leaves nothing selected and says so.
  lb->Items->Insert(0, AnsiString("first"));
  EXPECT_EQ(lb->ItemIndex, 3);
  lb->Items->Delete(0);
  EXPECT_EQ(lb->ItemIndex, 2);
  changes = 0;
  lb->Items->Delete(2);
  EXPECT_EQ(lb->ItemIndex, -1);
  EXPECT_EQ(changes, 1);
  // Multiple selection: ItemIndex is the last selected item.
  lb->Items->Add(AnsiString("d"));
  lb->Items->Add(AnsiString("e"));
  lb->Items->Add(AnsiString("f"));
  lb->Items->Add(AnsiString("g"));
  lb->Selected[1] = true;
  lb->MultiSelect = true;  // the selection is lost
  EXPECT_TRUE(lb->MultiSelect);
  EXPECT_EQ(lb->SelCount, 0);
  lb->Selected[2] = true;
  lb->Selected[5] = true;
  EXPECT_EQ(lb->ItemIndex, 5);
  EXPECT_EQ(lb->SelCount, 2);
  STableCell first;
  ASSERT_TRUE(lb->GetFirstCellSelected(first));
  EXPECT_EQ(first, STableCell(3, 1));
  lb->MultiSelect = false;
  EXPECT_EQ(lb->SelCount, 0);
}

TEST_F(ListBoxes, ClicksSelect) {
  TListBox* lb = NewList({"a", "b", "c"});
  host.Click(form->GetMacWindow(), RowPoint(lb, 1));
  Run();
  EXPECT_EQ(lb->ItemIndex, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(LCommander::GetTarget(), lb);
  // Below the last item: all unselected, reported in single selection even
  // when nothing was selected.
  host.Click(form->GetMacWindow(), RowPoint(lb, 4));
  Run();
  EXPECT_EQ(lb->ItemIndex, -1);
  EXPECT_EQ(changes, 2);
  host.Click(form->GetMacWindow(), RowPoint(lb, 4));
  Run();
  EXPECT_EQ(changes, 3);
  // In multiple selection only when something was selected.
  lb->MultiSelect = true;
  host.Click(form->GetMacWindow(), RowPoint(lb, 4));
  Run();
  EXPECT_EQ(changes, 3);
  host.Click(form->GetMacWindow(), RowPoint(lb, 0));
  host.Click(form->GetMacWindow(), RowPoint(lb, 2), shiftKey);
  Run();
  EXPECT_EQ(lb->SelCount, 3);
  host.Click(form->GetMacWindow(), RowPoint(lb, 4));
  Run();
  EXPECT_EQ(lb->SelCount, 0);
  // A disabled list takes no clicks.
  lb->Enabled = false;
  host.Click(form->GetMacWindow(), RowPoint(lb, 1));
  Run();
  EXPECT_EQ(lb->SelCount, 0);
}

TEST_F(ListBoxes, TheBorderMovesTheBarInside) {
  TListBox* lb = NewList();
  LScrollBar* bar = lb->GetVerticalBar();
  Rect before;
  bar->CalcLocalFrameRect(before);
  lb->BorderStyle = 2;
  EXPECT_EQ(lb->BorderStyle, 1);
  Rect after;
  bar->CalcLocalFrameRect(after);
  EXPECT_EQ(after, MakeRect(before.left - 1, before.top + 1, before.right - 1, before.bottom - 1));
  lb->BorderStyle = 5;
  bar->CalcLocalFrameRect(after);
  EXPECT_EQ(after, MakeRect(before.left - 1, before.top + 1, before.right - 1, before.bottom - 1));
  lb->BorderStyle = 0;
  bar->CalcLocalFrameRect(after);
  EXPECT_EQ(after, before);
}

TEST_F(ListBoxes, FromALayout) {
  ResourceStore::SetText(ResKind::kLayout, 3200, R"(
object wind
window title="Lists" bounds=50,50,300,250
begin
object TLIS
pane id=5 size=150,120 at=10,10
view
string "Names"
int16 0
int16 20
int8 0 1
end
)");
  TForm* f = new TForm(nullptr, 3200);
  forms.push_back(f);
  auto* lb = f->BindPane<TListBox>(5);
  EXPECT_EQ(lb->Name, AnsiString("Names"));
  EXPECT_EQ(lb->ItemHeight, 20);
  EXPECT_FALSE(lb->ExtendedSelect);
  EXPECT_TRUE(lb->MultiSelect);
  EXPECT_EQ(lb->GetVerticalBar(), nullptr);  // the layout gives bars when wanted
  lb->Items->Add(AnsiString("x"));
  EXPECT_EQ(lb->GetRowHeight(1), 20);
}

// Keys.

TEST_F(ListBoxes, NavigationKeys) {
  TListBox* lb = NewList();
  for (int i = 0; i < 100; ++i) lb->Items->Add(AnsiString(std::to_string(i)));
  lb->Height = 10 * 18;  // shows 10 rows
  EXPECT_EQ(lb->GetVisibleRows(), 10);
  // Up with nothing selected: handled, nothing happens.
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kUpArrowCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, -1);
  EXPECT_EQ(clicks, 0);
  lb->ItemIndex = 94;  // row 95
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kPageDownCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, 99);
  EXPECT_EQ(clicks, 1);
  // The down arrow on the last row keeps it and still clicks.
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, 99);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(lb->TopIndex, 90);  // scrolled into view
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kPageUpCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, 89);
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kHomeCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, 0);
  EXPECT_EQ(lb->TopIndex, 0);
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kPageUpCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, 0);
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kEndCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, 99);
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kUpArrowCharCode, 1)));
  EXPECT_EQ(lb->ItemIndex, 98);
  // Shift and down in multiple selection adds the next row.
  lb->MultiSelect = true;
  lb->Selected[3] = true;
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1, shiftKey)));
  EXPECT_EQ(lb->SelCount, 2);
  EXPECT_TRUE(lb->Selected[4]);
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1, rightShiftKey)));
  EXPECT_EQ(lb->SelCount, 3);
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1)));  // without shift: alone
  EXPECT_EQ(lb->SelCount, 1);
  EXPECT_TRUE(lb->Selected[6]);
  // Modifiers pass the key on; left and right arrows too.
  for (uint16_t m : {cmdKey, optionKey, controlKey}) EXPECT_FALSE(lb->HandleKeyPress(KeyEvent('a', 1, m)));
  EXPECT_FALSE(lb->HandleKeyPress(KeyEvent(kLeftArrowCharCode, 1)));
  lb->Clear();
  EXPECT_FALSE(lb->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1)));
  EXPECT_FALSE(lb->HandleKeyPress(KeyEvent('a', 1)));
}

// Each key that moves the selection is one change of it: one OnChange, as a
// click gives, in single and in multiple selection (a change made in steps,
// one row unselected and the next selected, was reported at each step); a
// key that leaves the selection as it was gives none. Down with nothing
// selected starts at the first item.
TEST_F(ListBoxes, EachKeyIsOneChangeOfTheSelection) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "multiple selection" : "single selection");
    TListBox* lb = NewList({"apple", "banana", "cherry", "damson", "elder"});
    lb->MultiSelect = multi;
    struct Step {
      uint8_t key;
      uint16_t modifiers;
      int item;  // ItemIndex afterwards
      int changes;
    };
    const Step steps[] = {
        {kDownArrowCharCode, 0, 0, 1}, {kDownArrowCharCode, 0, 1, 1}, {kUpArrowCharCode, 0, 0, 1},
        {kUpArrowCharCode, 0, 0, 0},   {kEndCharCode, 0, 4, 1},       {kDownArrowCharCode, 0, 4, 0},
        {kHomeCharCode, 0, 0, 1},      {kPageDownCharCode, 0, 4, 1},  {'c', 0, 2, 1},
        // Extended: the next row joins the selection (alone in single).
        {kDownArrowCharCode, shiftKey, 3, 1},
    };
    uint32_t when = 100;
    for (const Step& s : steps) {
      changes = 0;
      EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(s.key, when += 100, s.modifiers)));
      EXPECT_EQ(lb->ItemIndex, s.item) << int(s.key);
      EXPECT_EQ(changes, s.changes) << int(s.key);
    }
    EXPECT_EQ(lb->SelCount, multi ? 2 : 1);
    // A click on another row: one change too.
    changes = 0;
    host.Click(form->GetMacWindow(), RowPoint(lb, 0));
    Run();
    EXPECT_EQ(lb->ItemIndex, 0);
    EXPECT_EQ(changes, 1);
  }
}

// While the list has the keyboard a ring in the selection colour shows it,
// inside its frame, and the rows (a selected one too) leave the ring's
// pixels alone; without the keyboard the rows reach the frame again.
TEST_F(ListBoxes, TheListWithTheKeyboardShowsARing) {
  TListBox* lb = NewList({"apple", "banana"});
  Rect frame;
  lb->CalcPortFrameRect(frame);
  const PixMap& pm = form->GetMacPort()->pixmap;
  const uint32_t ring = 0x3060C0u;
  LCommander::SwitchTarget(lb);
  Run();
  EXPECT_EQ(pm.at(frame.left, frame.top + 9), ring);
  EXPECT_EQ(pm.at(frame.left + 1, frame.top + 9), ring);
  EXPECT_TRUE(lb->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1)));
  Run();
  EXPECT_EQ(lb->ItemIndex, 0);
  EXPECT_EQ(pm.at(frame.left + 1, frame.top + 9), ring);
  EXPECT_NE(pm.at(frame.left + 4, frame.top + 9), ring);  // the selected row inside it
  LCommander::SwitchTarget(form);
  Run();
  EXPECT_NE(pm.at(frame.left, frame.top + 9), ring);
}

TEST_F(ListBoxes, TypeAhead) {
  TListBox* lb = NewList({"apple", "banana", "cherry"});
  lb->HandleKeyPress(KeyEvent('b', 100));
  EXPECT_EQ(lb->ItemIndex, 1);
  lb->HandleKeyPress(KeyEvent('a', 150));  // "ba" within 60 ticks
  EXPECT_EQ(lb->ItemIndex, 1);
  lb->HandleKeyPress(KeyEvent('c', 211));  // a pause of 61: "c"
  EXPECT_EQ(lb->ItemIndex, 2);
  lb->HandleKeyPress(KeyEvent('B', 500));  // case does not matter
  EXPECT_EQ(lb->ItemIndex, 1);
  EXPECT_EQ(lb->Items->Strings[1], AnsiString("banana"));
  // No full match: the nearest first character, the earlier item on a tie.
  lb->Items->Clear();
  lb->Items->Add(AnsiString("b"));
  lb->Items->Add(AnsiString("aa"));
  lb->HandleKeyPress(KeyEvent('a', 1000));
  lb->HandleKeyPress(KeyEvent('b', 1001));
  EXPECT_EQ(lb->ItemIndex, 0);
  // A later full match replaces a partial one.
  lb->Items->Clear();
  lb->Items->Add(AnsiString("abc"));
  lb->Items->Add(AnsiString("abd"));
  for (char c : std::string("abd")) lb->HandleKeyPress(KeyEvent(uint8_t(c), 2000));
  EXPECT_EQ(lb->ItemIndex, 1);
  // Typed through the application: the key reaches the list box as target.
  lb->Items->Clear();
  for (const char* s : {"apple", "banana", "cherry"}) lb->Items->Add(AnsiString(s));
  lb->SetFocus();
  host.AdvanceTicks(1000);
  host.Key(kVK_ANSI_C, U'c');
  Run();
  EXPECT_EQ(lb->ItemIndex, 2);
}

TEST_F(ListBoxes, TheTypeAheadBufferHoldsFortyNineCharacters) {
  TListBox* lb = NewList();
  lb->Items->Add(AnsiString(std::string(49, 'a') + "b"));
  lb->Items->Add(AnsiString(std::string(49, 'a') + "c"));
  lb->Items->Add(AnsiString(std::string(48, 'a')));
  for (int i = 0; i < 49; ++i) lb->HandleKeyPress(KeyEvent('a', 5));
  EXPECT_EQ(lb->ItemIndex, 0);  // the first full match of 49
  lb->HandleKeyPress(KeyEvent('c', 5));  // a 50th character is dropped
  EXPECT_EQ(lb->ItemIndex, 0);
}

// Pixels.

int16_t test_font() {
  int16_t num = 0;
  GetFNum(kMonoFontName, &num);
  return num;
}

// The list's visible area as drawn: its pixels in the window.
PixMap list_pixels(TListBox* lb) {
  Rect frame;
  lb->CalcPortFrameRect(frame);
  Rect v = lb->VisibleFrame();
  Point tl = MakePoint(v.left, v.top);
  lb->LocalToPortPoint(tl);
  const PixMap& src = lb->GetMacPort()->pixmap;
  PixMap out;
  out.resize(RectWidth(v), RectHeight(v));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.row(y)[x] = src.at(tl.h + x, tl.v + y);
  return out;
}

TEST_F(ListBoxes, PixelsOfPartialRowsAndAnInactiveSelection) {
  TListBox* lb = NewList({"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"});
  lb->Font->Name = AnsiString(kMonoFontName);
  lb->Font->Size = 12;
  FontInfo fi = MeasureFont(TextStyle{test_font(), 12, 0});
  int lh = fi.ascent + fi.descent + fi.leading;
  int row = lh * 5 / 4;
  ASSERT_EQ(lb->ItemHeight, row);
  lb->Height = 4 * row + row / 2;  // four rows and half of the fifth
  lb->HidePartialRows = 1;
  lb->ItemIndex = 1;
  Run();
  form->Deactivate();
  Run();
  PixMap got = list_pixels(lb);
  // The expected picture: white, the texts of rows 1 to 4 at 8 pixels in
  // and half the spare height down, row 5 blank, the selected row's white
  // turned to the highlight colour.
  Canvas want(got.width, got.height);
  TextFont(test_font());
  TextSize(12);
  const char* texts[] = {"alpha", "beta", "gamma", "delta"};
  for (int r = 0; r < 4; ++r) {
    int top = r * row + (row - lh) / 2;
    ClipRect(MakeRect(8, top, got.width - 3, (r + 1) * row));
    MoveTo(8, top + fi.ascent);
    DrawText(texts[r]);
  }
  ClipRect(MakeRect(0, 0, got.width, got.height));
  SetHiliteModeOn();
  InvertRect(MakeRect(0, row, got.width, 2 * row));
  EXPECT_TRUE(SamePixels(want.pixels(), got));
  // Selected, the partial row shows its text; unselected with the flag off
  // too.
  lb->ItemIndex = 4;
  form->Activate();
  Run();
  got = list_pixels(lb);
  int inked = 0;
  for (int y = 4 * row; y < got.height; ++y)
    for (int x = 8; x < got.width; ++x) inked += (got.at(x, y) & 0xFF) < 0x80;
  EXPECT_GT(inked, 10);
  EXPECT_EQ(got.at(2, 4 * row + 1), PixelOf(kDefaultHiliteColor));
}

// A list scrolled a million pixels down looks, scrolls its pixels and
// takes clicks as a short list showing the same items from its top.
TEST_F(ListBoxes, AMillionPixelsDownAsAtTheTop) {
  constexpr int kFirst = 55550;  // 55550 * 18 = 999,900
  TListBox* near = NewList();
  for (int i = kFirst; i < kFirst + 12; ++i) near->Items->Add(AnsiString(("item " + std::to_string(i)).c_str()));
  TListBox* far = NewList();  // in the front window
  for (int i = 0; i < 60000; ++i) far->Items->Add(AnsiString(("item " + std::to_string(i)).c_str()));
  far->TopIndex = kFirst;
  far->ItemIndex = kFirst + 2;
  near->ItemIndex = 2;
  Run();
  ASSERT_EQ(far->TopIndex, kFirst);
  EXPECT_TRUE(SamePixels(list_pixels(near), list_pixels(far)));
  // Scrolling moves the drawn pixels and draws what they uncover.
  for (int by : {7, 30, -25}) {
    far->ScrollPinnedImageBy(0, by, true);
    near->ScrollPinnedImageBy(0, by, true);
    Run();
    EXPECT_TRUE(SamePixels(list_pixels(near), list_pixels(far))) << "after a scroll by " << by;
  }
  // 12 pixels scrolled: a click 30 pixels down the frame is on the third
  // item shown.
  Rect frame;
  far->CalcPortFrameRect(frame);
  host.Click(form->GetMacWindow(), MakePoint(frame.left + 20, frame.top + 30));
  Run();
  EXPECT_EQ(far->ItemIndex, kFirst + 2);
  host.Click(form->GetMacWindow(), MakePoint(frame.left + 20, frame.top + 50));
  Run();
  EXPECT_EQ(far->ItemIndex, kFirst + 3);
}

TEST_F(ListBoxes, ABorderAndTheControlColour) {
  TListBox* lb = NewList({"a"});
  lb->BorderStyle = 1;
  lb->Color = 0x00FFFF;  // yellow, as 0x00BBGGRR
  lb->ItemIndex = 0;
  Run();
  Rect frame;
  lb->CalcPortFrameRect(frame);
  const PixMap& px = lb->GetMacPort()->pixmap;
  EXPECT_EQ(px.at(frame.left, frame.top + 50), 0x808080u);
  EXPECT_EQ(px.at(frame.left + 50, frame.bottom - 1), 0x808080u);
  EXPECT_EQ(px.at(frame.left + 50, frame.top + 60), 0xFFFF00u);
  // The selection highlights the control's colour.
  EXPECT_EQ(px.at(frame.left + 100, frame.top + 5), PixelOf(kDefaultHiliteColor));
  // Disabled, the text is dimmed (halfway to the yellow background: the
  // green channel stays high).
  lb->ItemIndex = -1;
  lb->Enabled = false;
  Run();
  uint32_t darkest = 0xFFFFFF;
  for (int y = frame.top + 1; y < frame.top + 18; ++y)
    for (int x = frame.left + 8; x < frame.left + 20; ++x) darkest = std::min(darkest, (px.at(x, y) >> 8) & 0xFF);
  EXPECT_GT(darkest, 0x60u);
}

}  // namespace
}  // namespace zolt::test
