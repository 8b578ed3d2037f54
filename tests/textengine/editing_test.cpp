// Editing: line ends stored as CR with the paragraphs they make, the order
// of the notifications, protection and the character limit, how deletion
// moves the selection and joins paragraphs, Clear, the text accessors, the
// word finder and the one-level undo.
#include "textengine/editkit.h"

namespace zolt::test {
namespace {

using Editing = EditFixture;

// The eight bytes hold CR LF, a lone LF and a lone CR; the pair counts as one line end, so seven
// characters are stored and the zero-based last paragraph is 3.
TEST_F(Editing, LineEndsAreStoredAsOneCREachAndMakeParagraphsInTheFormatInsertedInto) {
  MakeEdit();
  edit->SetParagraphLeftIndent(0, 0, 20);
  // Read after the indent is set, so this is the number of the indented format; all four
  // paragraphs must share it rather than fall back to the default one.
  const int format = edit->mParaIndex[0];
  const char text[] = {'a', '\r', '\n', 'b', '\n', 'c', '\r', 'd'};
  edit->InsertText(text, 8, -1);
  EXPECT_EQ(edit->Text(), std::string_view("a\rb\rc\rd"));
  EXPECT_EQ(edit->TextLength(), 7);
  EXPECT_EQ(edit->mLastParagraph, 3);
  for (int p = 0; p <= 3; ++p) EXPECT_EQ(edit->mParaIndex[p], format) << p;
  EXPECT_EQ(edit->GetParagraphLeftIndent(6), 20);
  EXPECT_EQ(edit->InsertionPoint(), 7);
  EXPECT_TRUE(edit->IsModified());
}

// The log pairs each question, "about start count", with the report that follows it. The count is
// the number of characters to be removed, so an insertion at a caret asks with 0.
TEST_F(Editing, NotificationsComeInTheirOrderAndOnlyWhereAChangeHappens) {
  EditWith("abcdef", 2);
  edit->InsertString("xy", -1);
  EXPECT_EQ(edit->log, (std::vector<std::string>{"about 2 0", "changed"}));
  EXPECT_GE(edit->selectionChanges, 1);
  // An empty insertion over a selection removes it and reports once; over
  // a caret nothing follows the question.
  edit->SetSelectionRange(1, 3);
  // The text is now "abxycdef", so the selection 1 to 3 covers "bx" and its removal leaves
  // "aycdef" with the caret at 1.
  edit->log.clear();
  edit->InsertString("", -1);
  EXPECT_EQ(edit->log, (std::vector<std::string>{"about 1 2", "changed"}));
  EXPECT_EQ(edit->Text(), "aycdef");
  edit->log.clear();
  edit->InsertString("", -1);
  EXPECT_EQ(edit->log, (std::vector<std::string>{"about 1 0"}));
  // A refused change changes nothing and says nothing more.
  edit->refuse = true;
  edit->log.clear();
  edit->InsertString("q", -1);
  edit->DeleteText(0, 2, false);
  EXPECT_EQ(edit->log, (std::vector<std::string>{"about 1 0", "about 0 2"}));
  EXPECT_EQ(edit->Text(), "aycdef");
  // noCheck: no question, no report.
  edit->log.clear();
  edit->DeleteText(0, 1, true);
  EXPECT_TRUE(edit->log.empty());
  EXPECT_EQ(edit->Text(), "ycdef");
  // Programmatic changes are not the user's.
  for (const std::string& entry : edit->log) EXPECT_NE(entry, "user");
}

// The limit applies to the length after the replacement. With 8 characters, 3 of them selected,
// and a limit of 10, there is room for 10 - (8 - 3) = 5: four characters fit and six do not. Text
// that doesn't fit is dropped whole, not cut to five, yet the selection is still removed, so
// "limit" is followed by "changed".
TEST_F(Editing, TheCharacterLimitCountsARemovedSelectionAsFreeRoom) {
  struct Case {
    const char* pasted;
    const char* text;
    bool limit;
  };
  for (const Case& c : {Case{"wxyz", "abwxyzfgh", false}, Case{"uvwxyz", "abfgh", true}}) {
    SCOPED_TRACE(c.pasted);
    EditWith("abcdefgh");
    edit->mMaxLength = 10;
    edit->SetSelectionRange(2, 5);
    edit->log.clear();
    edit->InsertString(c.pasted, -1);
    EXPECT_EQ(edit->Text(), c.text);
    const std::vector<std::string> limited{"about 2 3", "limit", "changed"};
    const std::vector<std::string> done{"about 2 3", "changed"};
    EXPECT_EQ(edit->log, c.limit ? limited : done);
    // MakeEdit and TearDown both delete the window too, so the pointer must be null here or the
    // same window would be deleted twice.
    delete window;
    window = nullptr;
  }
}

TEST_F(Editing, DeletionIsCutToTheTextAndNothingOutsideIt) {
  EditWith("0123456789");
  edit->DeleteText(5, 100, false);
  EXPECT_EQ(edit->Text(), "01234");
  edit->log.clear();
  // A start at the text's end, a negative start and a zero count are each dropped before the
  // question is asked, which is why even "about" is missing from the log.
  edit->DeleteText(5, 1, false);
  edit->DeleteText(-1, 1, false);
  edit->DeleteText(2, 0, false);
  EXPECT_TRUE(edit->log.empty());
  EXPECT_EQ(edit->Text(), "01234");
}

TEST_F(Editing, TheSelectionFollowsADeletion) {
  struct Case {
    int selStart, selEnd, start, count, newStart, newEnd;
  };
  // Deleting 5 to 20 from the selection 10 to 30 pulls its start to 5 and its end to 30 - 15 = 15.
  // The next cases cut off the selection's tail, shift it whole, leave it alone because the
  // deletion lies behind it, and collapse it to a caret at 8 because the deletion covers it.
  for (const Case& c : {Case{10, 30, 5, 15, 5, 15}, Case{10, 30, 20, 20, 10, 20}, Case{30, 35, 5, 10, 20, 25},
                        Case{2, 4, 10, 5, 2, 4}, Case{10, 12, 8, 6, 8, 8}}) {
    SCOPED_TRACE(testing::Message() << c.selStart << "-" << c.selEnd << " delete " << c.start << "," << c.count);
    EditWith("0123456789012345678901234567890123456789");
    edit->SetSelectionRange(c.selStart, c.selEnd);
    edit->DeleteText(c.start, c.count, false);
    EXPECT_EQ(edit->SelStart(), c.newStart);
    EXPECT_EQ(edit->SelEnd(), c.newEnd);
    EXPECT_EQ(edit->TextLength(), 40 - c.count);
    delete window;
    window = nullptr;
  }
}

// A deletion that moves the selection tells it once the lines are laid out
// again: a listener that reads the caret's line (as the session window does,
// to keep the line for putting back) finds that line of the new text, also
// where the old lines reached past the new text's end.
TEST_F(Editing, TheSelectionMovedByADeletionIsToldWithTheNewLines) {
  struct Case {
    int caret, start, count;
    std::string line;  // the caret's line, as the listener reads it
  };
  // "ab\rcdef\rghij\rklmno": lines start at 0, 3, 8 and 13.
  for (const Case& c : {Case{15, 3, 10, "klmno"}, Case{17, 0, 8, "klmno"}, Case{16, 10, 8, "gh"},
                        Case{11, 5, 13, "cd"}, Case{6, 2, 16, "ab"}}) {
    SCOPED_TRACE(testing::Message() << "caret " << c.caret << ", delete " << c.start << "," << c.count);
    EditWith("ab\rcdef\rghij\rklmno", c.caret);
    std::vector<std::string> seen;
    edit->onSelection = [&] {
      const int line = edit->CharToLineNum(edit->SelStart());
      const int from = edit->LineToChar(line), n = edit->LineLength(line);
      // A failed ASSERT leaves only the lambda, so a stale line is reported and nothing is added
      // to seen, instead of substr being called with a range outside the text.
      ASSERT_LE(from + n, edit->TextLength());
      seen.emplace_back(edit->Text().substr(size_t(from), size_t(n)));
    };
    edit->DeleteText(c.start, c.count, false);
    EXPECT_EQ(seen, std::vector<std::string>{c.line});
    // The listener holds a reference to seen, which ends with this pass of the loop, so it is
    // removed before the window goes.
    edit->onSelection = nullptr;
    delete window;
    window = nullptr;
  }
}

TEST_F(Editing, JoinedParagraphsTakeTheFormatOfWhereTheDeletionStarted) {
  // Three paragraphs with left indents 0, 10 and 20; paragraph 1 is "bbbb".
  for (bool fromStart : {false, true}) {
    SCOPED_TRACE(fromStart ? "from the paragraph's start" : "from its middle");
    EditWith("aaaa\rbbbb\rcccc");
    edit->SetParagraphLeftIndent(5, 1, 10);
    edit->SetParagraphLeftIndent(10, 1, 20);
    // Deleting 5 to 10 takes "bbbb\r" whole, so "cccc" keeps its own indent of 20. Deleting 7 to
    // 10 takes "bb\r" and leaves "bb" in front, so the joined paragraph keeps the 10 of paragraph
    // 1. Offset 6 lies in that paragraph both times.
    edit->DeleteText(fromStart ? 5 : 7, fromStart ? 5 : 3, false);
    EXPECT_EQ(edit->mLastParagraph, 1);
    EXPECT_EQ(edit->Text(), fromStart ? "aaaa\rcccc" : "aaaa\rbbcccc");
    EXPECT_EQ(edit->GetParagraphLeftIndent(6), fromStart ? 20 : 10);
    delete window;
    window = nullptr;
  }
}

TEST_F(Editing, ClearKeepsTheTypingStyleAsTheOnlyStyle) {
  EditWith("plain");
  edit->SetTextStyle(5, 0, bold);  // the typing style
  const int typing = edit->CurrentStyle();
  ASSERT_NE(typing, 0);
  edit->InsertString("bold", -1);
  // Copied before Clear, which renumbers the styles: the typing style moves from its nonzero
  // number to 0, so its old number can't be used to look it up afterwards.
  const StyleInfo boldStyle = edit->Style(typing);
  edit->Clear();
  EXPECT_EQ(edit->TextLength(), 0);
  EXPECT_EQ(edit->StyleCount(), 1);
  EXPECT_EQ(edit->CurrentStyle(), 0);
  EXPECT_EQ(edit->Style(0).face, boldStyle.face);
  // Protected text is not cleared and keeps its styles.
  edit->InsertString("ab", -1);
  edit->SetTextStyle(0, 1, italic);
  const int styles = edit->StyleCount();
  edit->refuse = true;
  edit->Clear();
  EXPECT_EQ(edit->Text(), "ab");
  EXPECT_EQ(edit->StyleCount(), styles);
}

TEST_F(Editing, TextAndSelectionAccessors) {
  EditWith("hello world");
  char buffer[8] = {'?', '?', '?', '?', '?', '?', '?', '?'};
  // The size includes the terminating zero, and the result doesn't count it. Size 0 writes nothing
  // at all, size 1 has room for the zero alone, and size 6 gives the five characters of "hello".
  EXPECT_EQ(edit->GetTextBuf(buffer, 0), 0);
  EXPECT_EQ(buffer[0], '?');
  EXPECT_EQ(edit->GetTextBuf(buffer, 1), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(edit->GetTextBuf(buffer, 6), 5);
  EXPECT_STREQ(buffer, "hello");
  edit->SetSelectionRange(6, 11);
  EXPECT_EQ(edit->GetSelTextBuf(buffer, 8), 5);
  EXPECT_STREQ(buffer, "world");
  edit->SetSelTextBuf("there");
  EXPECT_EQ(edit->Text(), "hello there");
  edit->SetTextBuf("new\ntext");
  EXPECT_EQ(edit->Text(), "new\rtext");
  edit->SelectAll();
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelEnd(), 8);
  // ClearSelection is the user's edit and can be undone.
  edit->log.clear();
  edit->ClearSelection();
  EXPECT_EQ(edit->TextLength(), 0);
  EXPECT_EQ(edit->log.back(), "user");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "new\rtext");
}

TEST_F(Editing, FindWordTakesLettersDigitsUnderscoreAndDollar) {
  EditWith("ab_c9$ x");
  struct Case {
    int offset, start, end;
  };
  // The character after the offset decides: at 6 it is the space, so the range is empty although a
  // word ends there, and 8 is empty although "x" stands just before it. Offsets outside the text
  // are moved to its nearest end, so -5 acts as 0 and 99 as 8.
  for (const Case& c : {Case{2, 0, 6}, Case{0, 0, 6}, Case{6, 6, 6}, Case{7, 7, 8}, Case{8, 8, 8}, Case{-5, 0, 6},
                        Case{99, 8, 8}}) {
    int s = -1, e = -1;
    edit->FindWord(c.offset, &s, &e);
    EXPECT_EQ(s, c.start) << c.offset;
    EXPECT_EQ(e, c.end) << c.offset;
  }
}

// The one-level undo.

TEST_F(Editing, UndoOfTypingRemovesWhatWasTypedAndRestoresWhatItReplaced) {
  EditWith("0123456789", 4);
  Type("abc");
  // Backspace over a character typed in the same run shortens that run instead of starting a new
  // undo record, so Undo has only "ab" to remove.
  Key(kBackspaceCharCode);
  EXPECT_EQ(edit->Text(), "0123ab456789");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "0123456789");
  EXPECT_EQ(edit->SelStart(), 4);
  EXPECT_EQ(edit->SelEnd(), 4);
  EXPECT_FALSE(edit->CanUndo());

  // Typing over "23" records the replaced text along with the typed run; Undo puts it back and
  // selects it again.
  edit->SetSelectionRange(2, 4);
  Type("abc");
  EXPECT_EQ(edit->Text(), "01abc456789");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "0123456789");
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelEnd(), 4);
  // An undo is not undone.
  edit->Undo();
  EXPECT_EQ(edit->Text(), "0123456789");
}

TEST_F(Editing, UndoOfABackspaceRunRestoresTheCharactersInTheirStyles) {
  for (bool styled : {true, false}) {
    SCOPED_TRACE(styled ? "styled paste" : "plain");
    EditWith("0123456789");
    edit->mStyledPaste = styled;
    edit->SetTextStyle(4, 1, bold);
    edit->SetTextColour(5, 1, 0x0000FF);
    const uint16_t s4 = edit->CharStyle(4), s5 = edit->CharStyle(5), s6 = edit->CharStyle(6);
    edit->SetInsertionPoint(7, true);
    // The run removes 6, then 5, then 4, so each character must go in front of those already
    // recorded for Undo to restore "456" in order.
    for (int i = 0; i < 3; ++i) Key(kBackspaceCharCode);
    EXPECT_EQ(edit->Text(), "0123789");
    edit->Undo();
    EXPECT_EQ(edit->Text(), "0123456789");
    EXPECT_EQ(edit->SelStart(), 4);
    EXPECT_EQ(edit->SelEnd(), 7);
    if (styled) {
      EXPECT_EQ(edit->GetTextStyle(4), bold);
      EXPECT_EQ(edit->GetTextColour(5), 0x0000FFu);
      EXPECT_EQ(edit->GetTextStyle(6), normal);
      // The same style numbers must return, not just styles that look alike.
      EXPECT_EQ(edit->CharStyle(4), s4);
      EXPECT_EQ(edit->CharStyle(5), s5);
      EXPECT_EQ(edit->CharStyle(6), s6);
    }
    delete window;
    window = nullptr;
  }
}

TEST_F(Editing, UndoOfAForwardDeleteRunAndOfAReplacement) {
  EditWith("abcdefgh", 2);
  edit->mStyledPaste = true;
  edit->SetTextStyle(3, 1, italic);
  edit->SetInsertionPoint(2, true);
  // Unlike Backspace, the caret stays at 2 while c, d and e are removed in reading order, so each
  // one is added at the end of the record. Undo then selects the restored range 2 to 5.
  for (int i = 0; i < 3; ++i) Key(kDeleteCharCode, 0, kVK_ForwardDelete);
  EXPECT_EQ(edit->Text(), "abfgh");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abcdefgh");
  EXPECT_EQ(edit->GetTextStyle(3), italic);
  EXPECT_EQ(edit->GetTextStyle(4), normal);
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelEnd(), 5);
}

TEST_F(Editing, ARefusedKeyLeavesAnUndoThatChangesNothing) {
  EditWith("abcdef", 3);
  edit->SetSelectionRange(1, 3);
  edit->refuse = true;
  Type("x");
  Key(kBackspaceCharCode);
  EXPECT_EQ(edit->Text(), "abcdef");
  edit->refuse = false;
  // Changes are allowed again here, so a record that wrongly counted "x" as typed or "bc" as
  // deleted would show up as altered text.
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abcdef");
}

TEST_F(Editing, WithoutUndoSupportNothingIsRecorded) {
  EditWith("abc");
  edit->SetUndoSupport(false);
  Type("de");
  Key(kBackspaceCharCode);
  EXPECT_FALSE(edit->CanUndo());
  edit->Undo();
  // The keys still edit as usual, "abcde" less one character, and Undo leaves that result alone.
  EXPECT_EQ(edit->Text(), "abcd");
}

}  // namespace
}  // namespace zolt::test
