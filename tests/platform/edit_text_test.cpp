// The edit text as a single-line editor on the off-screen host: the caret
// and selection under keys and the mouse, the most characters, the
// clipboard commands, undo through the window's undoer, the user's changes
// broadcast and the program's not, scrolling to the caret, and what it
// draws.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/scrap.h"
#include "platform/undo.h"
#include "platform/window.h"

namespace zolt {
namespace {

constexpr MessageT kChanged = 77;

struct Heard : LListener {
  int changes = 0;
  void ListenToMessage(MessageT m, void*) override { changes += m == kChanged; }
};

struct EditText : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  LWindow* w = nullptr;
  LEditText* e = nullptr;
  LUndoer* undoer = nullptr;
  Heard heard;
  EditText() {
    SetCurrentHost(&host);
    LCommander::ForceTargetSwitch(&app);
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, 300, 100);
    w = new LWindow(info, &app);
    undoer = new LUndoer;
    w->AddAttachment(undoer);
    w->Select();
    e = new LEditText(test::PaneAt(1, 10, 10, 120, 22, w), w, "", 10, kChanged);
    e->AddListener(&heard);
    LCommander::SwitchTarget(e);
    UScrap::ClearData();
  }
  ~EditText() override {
    delete w;
    SetCurrentHost(nullptr);
  }
  void run() {
    while (host.EventAvail()) app.ProcessNextEvent();
  }
  void type(std::u32string text, uint16_t mods = 0) {
    for (char32_t c : text) host.Key(kVK_ANSI_A, c, mods);
    run();
  }
  void key(uint8_t vk, uint16_t mods = 0) {
    host.Key(vk, 0, mods);
    run();
  }
  void command(char c) {
    host.Key(kVK_ANSI_A, char32_t(c), cmdKey);
    run();
  }
  std::pair<int32_t, int32_t> selection() const {
    int32_t s = 0, t = 0;
    e->GetSelection(s, t);
    return {s, t};
  }
  uint32_t px(int x, int y) { return w->GetMacPort()->pixmap.at(x, y); }
};

TEST_F(EditText, TypingArrowsAndDeletingMoveTheCaret) {
  type(U"hello");
  EXPECT_EQ(e->GetDescriptor(), "hello");
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{5, 5}));
  key(kVK_LeftArrow);
  key(kVK_LeftArrow);
  type(U"X");
  EXPECT_EQ(e->GetDescriptor(), "helXlo");
  key(kVK_LeftArrow, shiftKey);
  key(kVK_LeftArrow, shiftKey);
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{2, 4}));
  EXPECT_EQ(e->GetSelectedText(), "lX");
  // A left arrow without shift goes to the selection's start.
  key(kVK_LeftArrow);
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{2, 2}));
  key(kVK_Delete);  // backspace
  EXPECT_EQ(e->GetDescriptor(), "hlXlo");
  key(kVK_ForwardDelete);
  EXPECT_EQ(e->GetDescriptor(), "hXlo");
  key(kVK_End, shiftKey);
  EXPECT_EQ(e->GetSelectedText(), "Xlo");
  type(U"ey");  // replaces the selection
  EXPECT_EQ(e->GetDescriptor(), "hey");
  key(kVK_Home);
  key(kVK_Delete);  // nothing before the caret
  EXPECT_EQ(e->GetDescriptor(), "hey");
  key(kVK_RightArrow, cmdKey);
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{3, 3}));
  // Characters beyond the Latin ones count as one each.
  type(U"\u2373\u2374");
  EXPECT_EQ(e->GetDescriptor(), "hey\u2373\u2374");
  EXPECT_EQ(e->GetTextLength(), 5);
  key(kVK_LeftArrow);
  key(kVK_Delete);
  EXPECT_EQ(e->GetDescriptor(), "hey\u2374");
  EXPECT_EQ(heard.changes, 13);
}

TEST_F(EditText, TheMostCharactersAreKept) {
  type(U"0123456789");
  EXPECT_EQ(host.beeps(), 0);
  type(U"x");
  EXPECT_EQ(e->GetDescriptor(), "0123456789");
  EXPECT_EQ(host.beeps(), 1);
  // A selection typed over makes room.
  e->SetSelection(0, 2);
  type(U"ab");
  EXPECT_EQ(e->GetDescriptor(), "ab23456789");
  // The program's text is cut, and it is no user change.
  int before = heard.changes;
  e->SetDescriptor("abcdefghijklmnop");
  EXPECT_EQ(e->GetDescriptor(), "abcdefghij");
  EXPECT_EQ(heard.changes, before);
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{10, 10}));
}

TEST_F(EditText, CutCopyPasteAndClearGoThroughTheClipboard) {
  type(U"one two");
  e->SetSelection(4, 7);
  command('c');
  std::vector<uint8_t> data;
  UScrap::GetData(kScrapFlavorTypeText, &data);
  EXPECT_EQ(std::string(data.begin(), data.end()), "two");
  command('x');
  EXPECT_EQ(e->GetDescriptor(), "one ");
  key(kVK_Home);
  command('v');
  EXPECT_EQ(e->GetDescriptor(), "twoone ");
  // Line ends of pasted text become blanks; a paste that does not fit is
  // refused.
  std::string lines = "a\r\nb";
  UScrap::SetData(kScrapFlavorTypeText, std::span(reinterpret_cast<const uint8_t*>(lines.data()), lines.size()));
  command('v');
  EXPECT_EQ(e->GetDescriptor(), "twoa bone ");
  command('v');
  EXPECT_EQ(e->GetDescriptor(), "twoa bone ");
  EXPECT_EQ(host.beeps(), 1);
  command('a');
  EXPECT_EQ(e->GetSelectedText(), "twoa bone ");
  e->ProcessCommand(cmd_Clear);
  EXPECT_EQ(e->GetDescriptor(), "");
  // Copy and cut need a selection, paste a text on the clipboard.
  bool enabled = true, mark = false;
  uint16_t m = 0;
  e->ProcessCommandStatus(cmd_Copy, enabled, mark, m, nullptr);
  EXPECT_FALSE(enabled);
  e->ProcessCommandStatus(cmd_Paste, enabled, mark, m, nullptr);
  EXPECT_TRUE(enabled);
  UScrap::ClearData();
  e->ProcessCommandStatus(cmd_Paste, enabled, mark, m, nullptr);
  EXPECT_FALSE(enabled);
}

TEST_F(EditText, UndoPutsBackTheTextAndRedoTheChange) {
  type(U"abc");  // one action for the typing
  e->SetSelection(0, 1);
  command('x');
  EXPECT_EQ(e->GetDescriptor(), "bc");
  command('z');
  EXPECT_EQ(e->GetDescriptor(), "abc");
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{0, 1}));
  command('z');  // redo
  EXPECT_EQ(e->GetDescriptor(), "bc");
  key(kVK_End);
  type(U"de");
  command('z');
  EXPECT_EQ(e->GetDescriptor(), "bc");
  // The undoer outlives nothing: deleting the field leaves its action
  // harmless.
  delete e;
  e = nullptr;
  w->ProcessCommand(cmd_Undo);
}

TEST_F(EditText, TheMouseSetsTheCaretAndSelects) {
  e->SetDescriptor("alpha beta");
  run();
  int mid = (e->CaretPosition(6) + e->CaretPosition(7)) / 2;
  Point at = MakePoint(e->CaretPosition(6) + 1, 20);
  host.AdvanceTicks(100);
  host.Click(w->GetMacWindow(), at);
  run();
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{6, 6}));
  // A drag selects to where the mouse goes up.
  host.AdvanceTicks(100);
  host.MouseDown(w->GetMacWindow(), MakePoint(e->CaretPosition(1), 20));
  host.MouseMoved(w->GetMacWindow(), MakePoint(e->CaretPosition(3), 20));
  host.MouseUp(w->GetMacWindow(), MakePoint(e->CaretPosition(4), 20));
  run();
  EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{1, 4}));
  // Shift extends from the far end; a double click takes the word.
  host.AdvanceTicks(100);
  host.Click(w->GetMacWindow(), MakePoint(mid + 20, 20), shiftKey);
  run();
  EXPECT_EQ(selection().first, 1);
  host.AdvanceTicks(100);
  host.Click(w->GetMacWindow(), MakePoint(e->CaretPosition(8), 20));
  host.Click(w->GetMacWindow(), MakePoint(e->CaretPosition(8), 20));
  run();
  EXPECT_EQ(e->GetSelectedText(), "beta");
  EXPECT_EQ(e->OffsetAt(-100), 0);
  EXPECT_EQ(e->OffsetAt(1000), 10);
}

TEST_F(EditText, TheCaretBlinksWhileTheFieldIsTheActiveTarget) {
  run();
  EXPECT_TRUE(e->CaretShown());
  host.AdvanceTicks(LEditText::kCaretTicks);
  LPeriodical::DevoteTimeToIdlers(EventRecord{});
  EXPECT_FALSE(e->CaretShown());
  host.AdvanceTicks(LEditText::kCaretTicks);
  LPeriodical::DevoteTimeToIdlers(EventRecord{});
  EXPECT_TRUE(e->CaretShown());
  run();
  // The caret: a black line where the text begins, in the field's own
  // colours otherwise.
  int x = e->CaretPosition(0);
  EXPECT_EQ(px(x, 20), test::kBlackPx);
  LCommander::SwitchTarget(w);
  run();
  EXPECT_FALSE(e->CaretShown());
  EXPECT_EQ(px(x, 20), test::kWhitePx);
}

TEST_F(EditText, ASelectionIsHighlightedAndLongTextScrollsToTheCaret) {
  type(U"WWWW");
  e->SetSelection(1, 3);
  run();
  const uint32_t sel = PixelOf(look::kSelection);
  int inside = 0;
  for (int x = e->CaretPosition(1); x < e->CaretPosition(3); ++x) inside += px(x, 14) == sel;
  EXPECT_GT(inside, 10);
  EXPECT_NE(px(e->CaretPosition(0) + 1, 14), sel);
  // A field of 40 pixels: the caret at the end of a long text stays inside.
  auto* narrow = new LEditText(test::PaneAt(2, 10, 50, 40, 22, w), w, "", 100, 0);
  LCommander::SwitchTarget(narrow);
  for (int i = 0; i < 20; ++i) host.Key(kVK_ANSI_W, U'W');
  run();
  int end = narrow->CaretPosition(20);
  EXPECT_GT(end, 10);
  EXPECT_LT(end, 50);
  key(kVK_Home);
  EXPECT_EQ(narrow->CaretPosition(0), 14);
}

// Text goes to the clipboard in the font code and whole in UTF-16; a paste
// takes the UTF-16 text when there is some.
TEST_F(EditText, TheClipboardHoldsUnicodeTextBesideTheFontCode) {
  e->SetMaxChars(40);
  type(U"a\u2373b");
  command('a');
  command('c');
  std::vector<uint8_t> data;
  UScrap::GetData(kScrapFlavorTypeUnicode, &data);
  EXPECT_EQ(data, (std::vector<uint8_t>{0, 'a', 0x23, 0x73, 0, 'b'}));
  UScrap::GetData(kScrapFlavorTypeText, &data);
  EXPECT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0], 'a');
  key(kVK_End);
  command('v');
  EXPECT_EQ(e->GetDescriptor(), "a\u2373ba\u2373b");
}

// Clipboard data is outside input: random bytes (broken UTF-8, line ends,
// NULs) pasted among random keys and selections keep the field within its
// limits and drawable.
TEST_F(EditText, RandomPastesAndKeysKeepTheFieldWhole) {
  std::mt19937 rng(48);
  const uint8_t keys[] = {kVK_LeftArrow, kVK_RightArrow, kVK_Home, kVK_End, kVK_Delete, kVK_ForwardDelete};
  e->SetMaxChars(40);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(rng() % 24);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    UScrap::SetData(kScrapFlavorTypeText, bytes);
    switch (rng() % 5) {
      case 0: command('v'); break;
      case 1: key(keys[rng() % std::size(keys)], rng() % 2 ? shiftKey : 0); break;
      case 2: e->SetSelection(int32_t(rng() % 50) - 5, int32_t(rng() % 50) - 5); break;
      case 3: command(rng() % 2 ? 'x' : 'z'); break;
      default: type(std::u32string(1, char32_t(0x20 + rng() % 0x2400))); break;
    }
    auto [s, t] = selection();
    ASSERT_LE(e->GetTextLength(), 40);
    ASSERT_LE(0, s);
    ASSERT_LE(s, t);
    ASSERT_LE(t, e->GetTextLength());
    ASSERT_LE(e->GetSelectedText().size(), e->GetDescriptor().size());
  }
  w->Refresh();
  run();
}

}  // namespace
}  // namespace zolt
