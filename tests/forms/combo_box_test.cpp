// The combo box: items and the current item kept in range, OnChange on every
// change of it, the item list, the texts of long items, the style and text
// that cannot be changed, and a choice made with the mouse or the keyboard.
#include "forms/combo_box.h"

#include <cstring>

#include "forms/formkit.h"
#include "platform/keys.h"

namespace zolt::test {
namespace {

struct ChangeLog {
  Log log;
  void Change(TObject*) { log.add("change"); }
  void Click(TObject*) { log.add("click"); }
};

class Combos : public FormFixture {
 protected:
  TComboBox* NewCombo(TForm* f) {
    auto* c = new TComboBox(f);
    c->Parent = f;
    c->OnChange = NotifyEventHandler(&h, &ChangeLog::Change);
    return c;
  }
  ChangeLog h;
};

TEST_F(Combos, TheFirstItemBecomesCurrentAndClearingLeavesNone) {
  TComboBox* c = NewCombo(NewForm());
  EXPECT_EQ(c->ItemIndex, -1);
  EXPECT_EQ(c->Width, 120);
  EXPECT_EQ(c->Height, 20);
  c->Items.Add("red");
  EXPECT_EQ(c->ItemIndex, 0);
  EXPECT_EQ(h.log.joined(), "change");
  c->Items.Add("green");
  c->Add("blue");
  EXPECT_EQ(h.log.lines.size(), 1u);  // the current item stayed
  EXPECT_EQ(AnsiString(c->Text), AnsiString("red"));
  h.log.lines.clear();
  c->Clear();
  EXPECT_EQ(c->ItemIndex, -1);
  EXPECT_EQ(h.log.joined(), "change");
  EXPECT_EQ(AnsiString(c->Text), AnsiString(""));
}

TEST_F(Combos, ItemIndexIsClampedIntoTheList) {
  TComboBox* c = NewCombo(NewForm());
  for (const char* item : {"a", "b", "c"}) c->Items.Add(item);
  h.log.lines.clear();
  EXPECT_EQ(c->ItemIndex = 5, 2);
  EXPECT_EQ(c->ItemIndex, 2);
  EXPECT_EQ(h.log.joined(), "change");
  EXPECT_EQ(c->ItemIndex = -1, 0);
  EXPECT_EQ(c->ItemIndex, 0);
  // Writing the index it has already changes nothing.
  h.log.lines.clear();
  c->ItemIndex = 0;
  EXPECT_EQ(h.log.joined(), "");
  // Truncated to 16 bits: 65536 is item 1.
  EXPECT_EQ(c->ItemIndex = 65536, 0);
  // Another combo's ItemIndex copies its item number as it is.
  TComboBox* other = NewCombo(forms.back());
  for (const char* item : {"x", "y", "z"}) other->Items.Add(item);
  other->ItemIndex = 1;
  EXPECT_EQ(c->ItemIndex = other->ItemIndex, 1);
  EXPECT_EQ(AnsiString(c->Text), AnsiString("b"));
}

TEST_F(Combos, SelectNoneLeavesTheItemsWithNoneCurrent) {
  TComboBox* c = NewCombo(NewForm());
  for (const char* item : {"a", "b", "c"}) c->Items.Add(item);
  c->ItemIndex = 1;
  h.log.lines.clear();
  c->SelectNone();
  EXPECT_EQ(c->ItemIndex, -1);
  EXPECT_EQ(AnsiString(c->Text), AnsiString(""));
  EXPECT_EQ(h.log.joined(), "change");
  EXPECT_EQ(std::string(c->GetItemList().get()), "a\rb\rc\r");
  // Again: nothing changes, nothing is raised.
  h.log.lines.clear();
  c->SelectNone();
  EXPECT_EQ(h.log.joined(), "");
  // An index set or an item added makes one current again.
  EXPECT_EQ(c->ItemIndex = 2, 2);
  c->SelectNone();
  c->Add("d");
  EXPECT_EQ(c->ItemIndex, 0);
}

TEST_F(Combos, TheItemListEndsEachItemWithACarriageReturn) {
  TComboBox* c = NewCombo(NewForm());
  std::unique_ptr<char[]> none = c->GetItemList();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none[0], '\0');
  c->Items.Add("ab");
  c->Items.Add("c");
  std::unique_ptr<char[]> list = c->GetItemList();
  EXPECT_EQ(std::memcmp(list.get(), "ab\rc\r", 6), 0);  // the NUL included
}

TEST_F(Combos, ItemsAreLengthPrefixedAndTakenLiterally) {
  TComboBox* c = NewCombo(NewForm());
  // 300 characters keep their first 255 (not 300 modulo 256).
  c->Items.Add(AnsiString(std::string(300, 'x')));
  EXPECT_EQ(c->LPopupButton::Items().at(0).size(), 255u);
  EXPECT_EQ(AnsiString(c->Text).Length(), 255);
  // Characters a menu would take as commands stay in the one item.
  c->Items.Add("(-;/X^!<B");
  ASSERT_EQ(c->LPopupButton::Items().size(), 2u);
  EXPECT_EQ(c->LPopupButton::Items()[1], "(-;/X^!<B");
  // A character never cut in two at the limit.
  std::string apl = std::string(254, 'x') + "\u2373";
  c->Items.Add(AnsiString(apl));
  EXPECT_EQ(c->LPopupButton::Items()[2], std::string(254, 'x'));
}

TEST_F(Combos, StyleTextAndItemsCannotBeReplaced) {
  TForm* f = NewForm();
  TComboBox* c = NewCombo(f);
  TComboBox* other = NewCombo(f);
  c->Items.Add("one");
  EXPECT_EQ(c->Style, 2);
  EXPECT_EQ(c->Style = 0, 0);
  EXPECT_EQ(c->Style, 2);
  c->Style = other->Style;
  EXPECT_EQ(c->Style, 2);
  c->Text = "two";
  EXPECT_EQ(AnsiString(c->Text), AnsiString("one"));
  other->Items.Add("three");
  EXPECT_THROW(c->Items = other->Items, LException);
  EXPECT_EQ(c->LPopupButton::Items().size(), 1u);
}

TEST_F(Combos, ChoosingAnItemWithTheMouseRaisesChangeAndClick) {
  TForm* f = NewForm();
  TComboBox* c = NewCombo(f);
  c->OnClick = NotifyEventHandler(&h, &ChangeLog::Click);
  for (const char* item : {"a", "b", "c"}) c->Items.Add(item);
  ShowAndRun(f);
  h.log.lines.clear();
  Rect list = c->ListRect();
  host.MouseDown(f->GetMacWindow(), CentreOf(c));
  host.MouseUp(f->GetMacWindow(), MakePoint(list.left + 10, list.top + 1 + 18 * 2 + 9));
  Run();
  EXPECT_EQ(c->ItemIndex, 2);
  EXPECT_EQ(h.log.joined(), "change click");
}

// With the keyboard (Tab brings it there): Down and Up make the item after
// or before current (each a change; none past the ends), Space opens the
// items as a menu, the current one marked, and the item chosen there
// becomes current; a menu left without a choice changes nothing.
TEST_F(Combos, TheKeyboardChoosesAnItem) {
  TForm* f = NewForm();
  TComboBox* c = NewCombo(f);
  for (const char* item : {"10", "12", "14"}) c->Items.Add(item);
  c->TabStop = 1;
  auto* after = new TestEdit(f, f, PaneAt(0, 60, 50, 20));
  ShowAndRun(f);
  LCommander::SwitchTarget(after);
  ASSERT_EQ(Tab(true), c);
  h.log.lines.clear();
  auto key = [&](uint8_t vk, char32_t ch) {
    KeyTo(vk, ch);
    return int(c->ItemIndex);
  };
  EXPECT_EQ(key(kVK_DownArrow, 0x1F), 1);
  EXPECT_EQ(key(kVK_DownArrow, 0x1F), 2);
  EXPECT_EQ(key(kVK_DownArrow, 0x1F), 2);
  EXPECT_EQ(key(kVK_UpArrow, 0x1E), 1);
  EXPECT_EQ(h.log.joined(), "change change change");
  host.ScriptPopUpChoice(1);
  EXPECT_EQ(key(kVK_Space, U' '), 0);
  ASSERT_EQ(host.shownPopUps.size(), 1u);
  EXPECT_EQ(host.shownPopUps[0].menu.items.size(), 3u);
  EXPECT_EQ(host.shownPopUps[0].item, 2);
  EXPECT_EQ(key(kVK_Space, U' '), 0);  // nothing chosen
  EXPECT_EQ(h.log.joined(), "change change change change");
}

}  // namespace
}  // namespace zolt::test
