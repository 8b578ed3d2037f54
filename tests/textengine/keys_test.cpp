// Keys, clicks, the caret and the Edit commands: which keys the engine
// takes, the cursor moves with their anchor and ideal column, scrolling by
// pages, single, shift, double and triple clicks and drags, the caret's
// blink, and when each Edit command is enabled.
#include "textengine/editkit.h"
#include "textengine/font_text.h"

namespace zolt::test {
namespace {

using Keys = EditFixture;

TEST_F(Keys, TabAndReturnAreTypedCommandKeysGoOnUp) {
  EditWith("");
  EXPECT_TRUE(Key(kTabCharCode, 0, kVK_Tab));
  EXPECT_TRUE(Key(kReturnCharCode, 0, kVK_Return));
  EXPECT_TRUE(Key(kReturnCharCode, cmdKey, kVK_Return));
  EXPECT_TRUE(Key(kEnterCharCode, 0, kVK_ANSI_KeypadEnter));
  EXPECT_TRUE(Key(kEnterCharCode, cmdKey, kVK_ANSI_KeypadEnter));
  EXPECT_EQ(edit->Text(), "\t\r\r\r\r");
  EXPECT_TRUE(Key(kTabCharCode, cmdKey, kVK_Tab));
  EXPECT_TRUE(Key('c', cmdKey, kVK_ANSI_C));
  EXPECT_TRUE(Key(kEscapeCharCode, 0, kVK_Escape));
  EXPECT_EQ(sink.keys, (std::vector<uint8_t>{kTabCharCode, 'c', kEscapeCharCode}));
  EXPECT_EQ(edit->Text(), "\t\r\r\r\r");
  // The keypad's Clear key does nothing.
  sink.keys.clear();
  EXPECT_TRUE(Key(kEscapeCharCode, 0, kVK_ANSI_KeypadClear));
  EXPECT_TRUE(sink.keys.empty());
  EXPECT_EQ(edit->TextLength(), 5);
}

// Where no menu takes them (a form of an APL program has no Edit menu),
// Ctrl-A selects all and Ctrl-C copies in the pane itself; a command that
// is not enabled (Copy of nothing) still goes on up.
TEST_F(Keys, CtrlKeysOfTheEditCommandsWorkWithoutAMenu) {
  EditWith("abc\rdef");
  edit->SetInsertionPoint(2, true);
  EXPECT_TRUE(Key('a', cmdKey, kVK_ANSI_A));
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelEnd(), edit->TextLength());
  EXPECT_TRUE(sink.keys.empty());
  edit->SetInsertionPoint(2, true);
  EXPECT_TRUE(Key('c', cmdKey, kVK_ANSI_C));
  EXPECT_EQ(sink.keys, (std::vector<uint8_t>{'c'}));
}

TEST_F(Keys, ACharacterBeyondASCIIIsTypedInTheFontCode) {
  EditWith("");
  // The rho and iota of the APL font, given as Unicode only.
  edit->HandleKeyPress(KeyEvent(0, 0, kVK_None, U'\u2374'));
  edit->HandleKeyPress(KeyEvent(0, 0, kVK_None, U'\u2373'));
  ASSERT_EQ(edit->TextLength(), 2);
  EXPECT_EQ(FontCodeUTF8(edit->Text()), "\u2374\u2373");
}

TEST_F(Keys, AReadOnlyPaneMovesButPassesTypingOn) {
  EditWith("abc\rdef");
  edit->SetAttribute(kTextEditable, false);
  edit->SetInsertionPoint(1, true);
  Key(kRightArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 2);
  Key('x');
  Key(kBackspaceCharCode, 0, kVK_Delete);
  Key(kDeleteCharCode, 0, kVK_ForwardDelete);
  EXPECT_EQ(sink.keys, (std::vector<uint8_t>{'x', kBackspaceCharCode, kDeleteCharCode}));
  EXPECT_EQ(edit->Text(), "abc\rdef");
  // A disabled pane swallows what would change the text.
  edit->SetAttribute(kTextEditable, true);
  edit->Disable();
  sink.keys.clear();
  EXPECT_TRUE(Key('x'));
  EXPECT_TRUE(Key(kBackspaceCharCode));
  EXPECT_TRUE(sink.keys.empty());
  EXPECT_EQ(edit->Text(), "abc\rdef");
  Key(kLeftArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 1);
}

TEST_F(Keys, OptionArrowsMoveByWords) {
  EditWith("abc def", 5);
  std::vector<int> seen;
  for (int i = 0; i < 2; ++i) {
    Key(kLeftArrowCharCode, optionKey);
    seen.push_back(edit->InsertionPoint());
  }
  for (int i = 0; i < 2; ++i) {
    Key(kRightArrowCharCode, optionKey);
    seen.push_back(edit->InsertionPoint());
  }
  EXPECT_EQ(seen, (std::vector<int>{4, 0, 3, 7}));
  // Across a CR and blanks, and with the right option key.
  EditWith("ab\r  cd", 7);
  Key(kLeftArrowCharCode, rightOptionKey);
  EXPECT_EQ(edit->InsertionPoint(), 5);
  Key(kLeftArrowCharCode, rightOptionKey);
  EXPECT_EQ(edit->InsertionPoint(), 0);
}

TEST_F(Keys, ShiftMovesTheEndAwayFromTheAnchor) {
  EditWith("0123456789");
  // A drag from 6 to 2: the anchor is 6.
  edit->SetInsertionPoint(6, true);
  edit->SetSelectionRange(2, 6);
  Key(kLeftArrowCharCode, shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(1, 6));
  Key(kRightArrowCharCode, shiftKey);
  Key(kRightArrowCharCode, shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(3, 6));
  Key(kLeftArrowCharCode);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(6, 6));
  // Command-shift-up selects from 0 to the anchor, down from it to the end.
  Key(kUpArrowCharCode, cmdKey | shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(0, 6));
  Key(kDownArrowCharCode, cmdKey | shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(6, 10));
  // Option-shift-left from 6 to 3 does not pass the anchor: nothing left.
  edit->SetInsertionPoint(3, true);
  edit->SetSelectionRange(3, 6);
  edit->mInsertionPoint = 3;
  Key(kLeftArrowCharCode, optionKey | shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(3, 3));
}

TEST_F(Keys, UpAndDownKeepTheColumnWhereTheyBegan) {
  // Lines of 10, 2 and 10 characters.
  EditWith("0123456789\rab\r0123456789", 8);
  Key(kDownArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 13);  // column 2 of the short line
  Key(kDownArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 22);  // column 8 again
  Key(kUpArrowCharCode);
  Key(kUpArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 8);
  Key(kUpArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 0);
  EXPECT_EQ(edit->mIdealColumn, 0);
  Key(kDownArrowCharCode, cmdKey);
  EXPECT_EQ(edit->InsertionPoint(), 24);
  Key(kDownArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 24);
}

TEST_F(Keys, TabsAdvanceTheColumnToTheNextStop) {
  EditWith("a\tb\rabcd\tx\r0123456789", 0);
  edit->SetTabStop(4);
  struct Case {
    int caret, column;
  };
  for (const Case& c : {Case{2, 4}, Case{3, 5}, Case{8, 4}, Case{9, 8}, Case{10, 9}}) {
    edit->SetInsertionPoint(c.caret, false);
    EXPECT_EQ(edit->mIdealColumn, c.column) << c.caret;
  }
  // Down from column 4 after the tab lands at column 4 of the last line.
  edit->SetInsertionPoint(9, false);
  Key(kDownArrowCharCode);
  EXPECT_EQ(edit->InsertionPoint(), 11 + 8);
}

TEST_F(Keys, OptionUpAndDownGoByParagraphs) {
  EditWith("aaa\rbbb\rccc", 7);  // just before the CR ending paragraph 1
  Key(kUpArrowCharCode, optionKey);
  EXPECT_EQ(edit->InsertionPoint(), 4);
  Key(kUpArrowCharCode, optionKey);
  EXPECT_EQ(edit->InsertionPoint(), 0);
  Key(kDownArrowCharCode, optionKey);
  EXPECT_EQ(edit->InsertionPoint(), 3);
  Key(kDownArrowCharCode, optionKey);
  EXPECT_EQ(edit->InsertionPoint(), 7);
  Key(kLeftArrowCharCode, cmdKey);
  EXPECT_EQ(edit->InsertionPoint(), 4);
  Key(kRightArrowCharCode, cmdKey);
  EXPECT_EQ(edit->InsertionPoint(), 7);
}

TEST_F(Keys, PageKeysScrollByTheVisibleLinesLessTwo) {
  struct Case {
    int visibleLines, shown;
  };
  for (const Case& c : {Case{20, 36}, Case{3, 4}}) {
    SCOPED_TRACE(c.visibleLines);
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r";
    MakeEdit(200, 100);
    const int h = edit->GetLineHeight(0);
    // The frame's bottom corner lies on line visibleLines - 1.
    edit->ResizeFrameTo(int16_t(200 + edit->GetBarWidth()), int16_t(edit->mTopMargin + c.visibleLines * h), false);
    edit->InsertText(text.data(), int(text.size()), -1);
    edit->SetInsertionPoint(0, true);
    Key(kPageDownCharCode, 0, kVK_PageDown);
    EXPECT_EQ(edit->InsertionPoint(), 0);
    // The line shown is the last whole line above the bar and margin.
    SRect32 frame, line;
    edit->CalcFrameRect32(frame);
    const int bottom = frame.bottom - (edit->HorizontalBarShowing() ? edit->GetBarWidth() : 0) - edit->mBottomMargin;
    edit->GetCharRectangle(edit->LineToChar(c.shown), line);
    EXPECT_EQ(line.bottom, bottom);
    Key(kHomeCharCode, 0, kVK_Home);
    int first = 0, last = 0;
    edit->GetVisibleRange(first, last);
    EXPECT_EQ(first, 0);
    delete window;
    window = nullptr;
  }
}

TEST_F(Keys, ClicksPlaceSelectWordsAndLines) {
  EditWith("alpha beta\rgamma delta\rlast line");
  const int h = edit->GetLineHeight(0), w = edit->CharWidth(), left = edit->mLeftMargin, top = edit->mTopMargin;
  auto at = [&](int column, int line) { return std::pair(left + column * w, top + line * h + h / 2); };
  auto [x1, y1] = at(2, 0);
  ClickAt(x1, y1);
  EXPECT_EQ(edit->InsertionPoint(), 2);
  EXPECT_TRUE(edit->IsTarget());
  // Shift-click after the caret extends; before the selection keeps its end.
  auto [x2, y2] = at(4, 1);
  ClickAt(x2, y2, shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(2, 15));
  auto [x3, y3] = at(1, 0);
  host.AdvanceTicks(100);
  ClickAt(x3, y3, shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(1, 15));
  auto [x4, y4] = at(8, 0);
  host.AdvanceTicks(100);
  ClickAt(x4, y4, shiftKey);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(1, 8));
  // Double click: the word; triple click on the last line: to the end.
  auto [x5, y5] = at(8, 1);
  host.AdvanceTicks(100);
  ClickAt(x5, y5);
  ClickAt(x5, y5);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(17, 22));
  auto [x6, y6] = at(2, 2);
  host.AdvanceTicks(100);
  ClickAt(x6, y6);
  ClickAt(x6, y6);
  ClickAt(x6, y6);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(23, 32));
  // A triple click on the first line takes its CR.
  host.AdvanceTicks(100);
  ClickAt(x1, y1);
  ClickAt(x1, y1);
  ClickAt(x1, y1);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(0, 11));
}

// Ctrl-End and Ctrl-Home drop a selection and go to the text's end and
// start, as without one (an arrow with a selection only collapses it);
// with Shift they select from the anchor.
TEST_F(Keys, CtrlEndAndCtrlHomeLeaveASelectionForTheTextsEnds) {
  EditWith("alpha beta\rgamma delta\rlast line");
  const int h = edit->GetLineHeight(0), w = edit->CharWidth(), left = edit->mLeftMargin, top = edit->mTopMargin;
  const int x = left + 8 * w, y = top + h / 2;
  struct Case {
    uint8_t ch, vk;
    uint16_t modifiers;
    std::pair<int, int> selection;
  };
  const Case cases[] = {
      {kEndCharCode, kVK_End, cmdKey, {32, 32}},
      {kHomeCharCode, kVK_Home, cmdKey, {0, 0}},
      {kEndCharCode, kVK_End, cmdKey | shiftKey, {8, 32}},
      {kHomeCharCode, kVK_Home, cmdKey | shiftKey, {0, 8}},
  };
  for (const Case& c : cases) {
    // A double click on "beta": the word selected, the anchor where the
    // first click fell.
    host.AdvanceTicks(100);
    ClickAt(x, y);
    ClickAt(x, y);
    ASSERT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(6, 10));
    Key(c.ch, c.modifiers, c.vk);
    EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), c.selection) << int(c.ch) << " " << c.modifiers;
  }
  // The down arrow with Ctrl only collapses a selection.
  edit->SetInsertionPoint(8, true);
  edit->SetSelectionRange(6, 10);
  edit->mInsertionPoint = 8;
  Key(kDownArrowCharCode, cmdKey, kVK_DownArrow);
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(8, 8));
}

// Scrolled to the right (a click in the horizontal scroll bar), Ctrl-End
// and Ctrl-Home show the line they go to from its start: a prompt of six
// blanks at the text's end is not left at the view's edge with the columns
// before it out of sight. A line longer than the view shows its end, where
// the caret is.
TEST_F(Keys, CtrlEndAndCtrlHomeShowTheirLineFromItsStart) {
  const std::string longLine(60, 'x');
  struct Case {
    const char* what;
    std::string text;
    int scrolledColumns;
    uint8_t ch, vk;
    uint16_t modifiers;
    bool atStart;  // else the caret's column at the view's right edge
  };
  const Case cases[] = {
      {"Ctrl-End to a prompt", longLine + "\rout\r      ", 6, kEndCharCode, kVK_End, cmdKey, true},
      {"Ctrl-Shift-End to a prompt", longLine + "\rout\r      ", 6, kEndCharCode, kVK_End, cmdKey | shiftKey, true},
      {"Ctrl-Home", "      " + longLine + "\rout", 6, kHomeCharCode, kVK_Home, cmdKey, true},
      {"Ctrl-End to a long line", "out\r" + longLine, 0, kEndCharCode, kVK_End, cmdKey, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditWith(c.text, 3);
    const int w = edit->CharWidth();
    SPoint32 at;
    edit->GetScrollPosition(at);
    edit->ScrollPinnedImageTo(c.scrolledColumns * w, at.v, true);
    edit->GetScrollPosition(at);
    ASSERT_EQ(at.h, c.scrolledColumns * w);
    Key(c.ch, c.modifiers, c.vk);
    edit->GetScrollPosition(at);
    if (c.atStart) {
      EXPECT_EQ(at.h, 0);
    } else {
      SRect32 caret, frame;
      edit->GetCharRectangle(edit->TextLength(), caret);
      edit->CalcFrameRect32(frame);
      EXPECT_GT(at.h, 0);
      EXPECT_LE(caret.right, frame.right);
    }
  }
}

TEST_F(Keys, ADragSelectsFromTheClickToTheMouse) {
  EditWith("0123456789 0123456789");
  const int w = edit->CharWidth(), left = edit->mLeftMargin, v = edit->mTopMargin + 5;
  // Down at column 6, dragged to column 2 and then 3.
  ClickAt(left + 6 * w, v, 0, {MakePoint(left + 2 * w, v), MakePoint(left + 3 * w, v)});
  EXPECT_EQ(std::pair(edit->SelStart(), edit->SelEnd()), std::pair(3, 6));
  EXPECT_EQ(edit->InsertionPoint(), 6);
}

TEST_F(Keys, TheCaretBlinksEvery31TicksAndShowsAtOnceAfterAnArrow) {
  EditWith("abc", 1);
  LCommander::SwitchTarget(edit);
  ASSERT_TRUE(edit->IsTarget());
  edit->HideInsertionPoint();
  edit->mLastBlinkTicks = int32_t(host.TickCount());
  EventRecord idle;
  edit->SpendTime(idle);
  EXPECT_FALSE(edit->mCaretVisible);
  host.AdvanceTicks(30);
  edit->SpendTime(idle);
  EXPECT_FALSE(edit->mCaretVisible);
  host.AdvanceTicks(1);
  edit->SpendTime(idle);
  EXPECT_TRUE(edit->mCaretVisible);
  host.AdvanceTicks(31);
  edit->SpendTime(idle);
  EXPECT_FALSE(edit->mCaretVisible);
  Key(kRightArrowCharCode);
  EXPECT_TRUE(edit->mCaretVisible);
  // A read-only pane shows no caret.
  edit->SetAttribute(kTextEditable, false);
  EXPECT_FALSE(edit->mCaretVisible);
  host.AdvanceTicks(31);
  edit->SpendTime(idle);
  EXPECT_FALSE(edit->mCaretVisible);
}

// The caret taken right across lines wider than the view and back, the
// view scrolling sideways a column at a time, each key's update drawn as
// the event loop draws it (only what the scroll uncovered), with and
// without the caret blinking between the keys: once the caret is hidden,
// the pane shows what a drawing afresh shows, no caret left behind.
TEST_F(Keys, TheCaretMovedAcrossAScrolledLineLeavesNoMarks) {
  std::string line;
  for (int i = 0; i < 12; ++i) line += "  " + std::to_string(101 + i) + "  ";
  struct Case {
    const char* what;
    bool blinks;
    int rights, lefts;
  };
  const Case cases[] = {
      {"right, no blink", false, 60, 0},
      {"right, blinking", true, 60, 0},
      {"right then left, blinking", true, 70, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditWith(line + "\r" + line + "\r" + line, 0);
    LCommander::SwitchTarget(edit);
    ASSERT_TRUE(edit->IsTarget());
    window->Refresh();
    window->UpdatePort();
    EventRecord idle;
    auto step = [&](uint8_t key, int i) {
      Key(key);
      if (c.blinks && i % 3 == 0) {
        host.AdvanceTicks(31);
        edit->SpendTime(idle);
      }
      window->UpdatePort();
    };
    for (int i = 0; i < c.rights; ++i) step(kRightArrowCharCode, i);
    for (int i = 0; i < c.lefts; ++i) step(kLeftArrowCharCode, i);
    SPoint32 at;
    edit->GetScrollPosition(at);
    ASSERT_GT(at.h, 0) << "the view did not scroll";
    edit->HideInsertionPoint();
    const PixMap& pixels = window->GetMacPort()->pixmap;
    const std::vector<uint32_t> shown(pixels.pixels.begin(), pixels.pixels.end());
    window->Refresh();
    window->UpdatePort();
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != pixels.pixels[i];
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(Keys, EditCommandsAreEnabledByTheirRules) {
  EditWith("text");
  auto enabled = [&](CommandT c) {
    bool on = false, usesMark = true;
    uint16_t mark = 0;
    edit->FindCommandStatus(c, on, usesMark, mark, nullptr);
    EXPECT_FALSE(usesMark);
    return on;
  };
  // Text put in by a program leaves nothing to undo; typing does.
  EXPECT_FALSE(enabled(cmd_Undo));
  Type("s");
  EXPECT_TRUE(enabled(cmd_Undo));
  EXPECT_TRUE(edit->ObeyCommand(cmd_Undo, nullptr));
  EXPECT_EQ(edit->Text(), "text");
  EXPECT_FALSE(enabled(cmd_Undo));
  EXPECT_FALSE(enabled(cmd_Cut));
  EXPECT_FALSE(enabled(cmd_Copy));
  EXPECT_FALSE(enabled(cmd_Clear));
  EXPECT_TRUE(enabled(cmd_SelectAll));
  EXPECT_FALSE(enabled(cmd_Paste));
  EXPECT_TRUE(edit->ObeyCommand(cmd_SelectAll, nullptr));
  EXPECT_TRUE(enabled(cmd_Cut));
  EXPECT_TRUE(enabled(cmd_Copy));
  EXPECT_TRUE(enabled(cmd_Clear));
  EXPECT_TRUE(edit->ObeyCommand(cmd_Copy, nullptr));
  EXPECT_TRUE(enabled(cmd_Paste));
  // Read-only: copy only.
  edit->SetAttribute(kTextEditable, false);
  EXPECT_FALSE(enabled(cmd_Cut));
  EXPECT_FALSE(enabled(cmd_Clear));
  EXPECT_FALSE(enabled(cmd_Paste));
  EXPECT_TRUE(enabled(cmd_Copy));
  edit->ObeyCommand(cmd_Cut, nullptr);
  EXPECT_EQ(edit->Text(), "text");
  // Without undo support the command is not the engine's.
  edit->SetAttribute(kTextEditable, true);
  edit->SetUndoSupport(false);
  EXPECT_FALSE(edit->ObeyCommand(cmd_Undo, nullptr));
  edit->ObeyCommand(cmd_Clear, nullptr);
  EXPECT_EQ(edit->TextLength(), 0);
  EXPECT_FALSE(enabled(cmd_SelectAll));
}

}  // namespace
}  // namespace zolt::test
