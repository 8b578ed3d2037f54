// The rich edits: TRichEdit's properties, protection and events, the
// selection's attributes and pages; MRichEdit's lines, session keys, APL
// names as words, text files with their style side file and the Unicode
// clipboard; the APL name rule itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/translate.h"
#include "support/bounded_child.h"
#include "support/special_files.h"
#include "support/tempdir.h"
#include "textengine/apl_names.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/editkit.h"
#include "textengine/font_text.h"
#include "textengine/style_side_file.h"

namespace zolt::test {
namespace {

class Recorder : public TObject {
 public:
  void Change(TObject*) { log.push_back("change"); }
  void Selection(TObject*) { log.push_back("selection"); }
  void Limit(TObject*) { log.push_back("limit"); }
  void Protect(TObject*, int start, int end, bool& allow) {
    log.push_back("protect " + std::to_string(start) + " " + std::to_string(end));
    allow = allowChange;
  }
  std::vector<std::string> log;
  bool allowChange = false;
};

class SessionRecall : public MSessionLineRecall {
 public:
  void RecallLastLine(bool previous) override { recalled.push_back(previous); }
  std::vector<bool> recalled;
};

// A text window: records the characters its pane refused (0: the mark is
// over).
class TextWindowView : public LView, public MTextWindowMark {
 public:
  void ShowRefusedCharacter(char32_t c) override { refused.push_back(c); }
  std::vector<char32_t> refused;
};

class RichEdits : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentHost(&host); }
  void TearDown() override {
    delete window;
    SetCurrentHost(nullptr);
  }
  MRichEdit* Make(std::string_view text = {}) {
    SWindowInfo info;
    info.bounds = MakeRect(50, 50, 350, 250);
    window = new LWindow(info, nullptr);
    window->Show();
    holder = new TextWindowView;
    holder->PutInside(window, false);
    holder->ResizeFrameTo(300, 200, false);
    holder->Show();
    edit = new MRichEdit(static_cast<TComponent*>(nullptr));
    edit->PutInside(holder, false);
    edit->ResizeFrameTo(280, 180, false);
    edit->Show();
    window->Activate();
    edit->SetAllTextToFont(TestTraits());
    edit->SetSuperCommander(&sink);
    edit->SetTextBuf(std::string(text).c_str());
    edit->SetProperty_Modified(false);
    return edit;
  }
  std::string Font(std::string_view utf8) {
    const std::vector<uint8_t> f = UTF8ToFontText(utf8);
    return std::string(f.begin(), f.end());
  }

  ClipboardHost host;
  LWindow* window = nullptr;
  LView* holder = nullptr;
  MRichEdit* edit = nullptr;
  KeySink sink;
  Recorder recorder;
};

TEST_F(RichEdits, SelectionPropertiesTakeNegativeValuesAsTheEnd) {
  Make("hello world");
  edit->SelStart = -1;
  EXPECT_EQ(int(edit->SelStart), 11);
  edit->SelStart = 6;
  edit->SelLength = -1;
  EXPECT_EQ(int(edit->SelLength), 5);
  EXPECT_EQ(std::string(static_cast<const AnsiString&>(edit->SelText).c_str()), "world");
  edit->SelText = AnsiString("there");
  EXPECT_STREQ(edit->Text.c_str(), "hello there");
  edit->SelLength = 100;
  EXPECT_EQ(int(edit->SelLength), 0);
}

// A text whose lines wrap takes Return itself (WantReturns), one line hands
// it on to the form; a text that cannot be selected (a sample) is no stop
// of Tab.
TEST_F(RichEdits, AWrappedTextTakesReturnAndOneThatCannotBeSelectedIsNoTabStop) {
  Make("abc");
  EXPECT_TRUE(bool(edit->WordWrap));
  EXPECT_EQ(edit->WantReturns, 1);
  edit->WordWrap = false;
  EXPECT_EQ(edit->WantReturns, 0);
  edit->WordWrap = true;
  EXPECT_EQ(edit->WantReturns, 1);
  edit->TabStop = 1;
  EXPECT_TRUE(edit->ValidTargetForTab(false));
  edit->SetAttribute(kTextSelectable, false);
  EXPECT_FALSE(edit->ValidTargetForTab(false));
}

TEST_F(RichEdits, ProtectedTextAsksItsHandlerOnceAndChangesOnlyWhenAllowed) {
  Make("abc");
  edit->OnChange = NotifyEventHandler(&recorder, &Recorder::Change);
  edit->ProtectText(true);
  edit->Text = AnsiString("xyz");
  EXPECT_STREQ(edit->Text.c_str(), "abc");
  EXPECT_TRUE(recorder.log.empty());
  edit->OnProtectChange = ProtectChangeEventHandler(&recorder, &Recorder::Protect);
  edit->Text = AnsiString("xyz");
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"protect 0 3"}));
  EXPECT_STREQ(edit->Text.c_str(), "abc");
  recorder.log.clear();
  recorder.allowChange = true;
  edit->Text = AnsiString("xyzw");
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"protect 0 3", "change"}));
  EXPECT_STREQ(edit->Text.c_str(), "xyzw");
  EXPECT_TRUE(bool(edit->Modified));
}

TEST_F(RichEdits, ACaretMoveTellsTheSelectionEventButLeavesModifiedAlone) {
  Make("abc");
  edit->OnSelectionChange = NotifyEventHandler(&recorder, &Recorder::Selection);
  edit->OnCharacterCountLimit = NotifyEventHandler(&recorder, &Recorder::Limit);
  edit->SetInsertionPoint(1, true);
  edit->HandleKeyPress(KeyEvent(kRightArrowCharCode));
  EXPECT_FALSE(bool(edit->Modified));
  EXPECT_FALSE(recorder.log.empty());
  EXPECT_EQ(recorder.log.back(), "selection");
  edit->MaxLength = 3;
  edit->HandleKeyPress(KeyEvent('q'));
  EXPECT_EQ(recorder.log.back(), "limit");
  EXPECT_STREQ(edit->Text.c_str(), "abc");
}

TEST_F(RichEdits, BorderAlignmentAndAttributes) {
  Make("one\rtwo\rthree");
  edit->BorderStyle = 5;
  EXPECT_EQ(int(edit->BorderStyle), 1);
  edit->BorderStyle = 0;
  EXPECT_EQ(int(edit->BorderStyle), 0);
  edit->Alignment = kAlignCentre;
  for (int offset : {0, 5, 9}) EXPECT_EQ(edit->GetParagraphAlignment(offset), kAlignCentre);
  edit->Alignment = kAlignLeft;
  edit->SelStart = 5;
  edit->Paragraph->Alignment = kAlignCentre;
  EXPECT_EQ(edit->GetParagraphAlignment(0), kAlignLeft);
  EXPECT_EQ(edit->GetParagraphAlignment(5), kAlignCentre);
  EXPECT_EQ(int(edit->Paragraph->Alignment), kAlignCentre);
  // The style at a caret inside bold text is bold.
  edit->SetTextStyle(0, 3, bold);
  edit->SelStart = 2;
  EXPECT_EQ(int(edit->SelAttributes->Style), bold);
  edit->SelStart = 4;
  edit->SelLength = 3;
  edit->SelAttributes->Color = 0x0000FFu;
  EXPECT_EQ(edit->GetTextColour(5), 0x0000FFu);
  EXPECT_FALSE(bool(edit->SelAttributes->Protected));
  edit->ReadOnly = true;
  EXPECT_FALSE(edit->HasAttribute(kTextEditable));
  edit->WordWrap = false;
  EXPECT_FALSE(bool(edit->WordWrap));
}

TEST_F(RichEdits, PagesBreakBetweenLines) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\r";
  Make(text);
  uint32_t across = 0, down = 0;
  edit->CountPanels(across, down);
  int top = 0, left = 0, bottom = 0, right = 0;
  edit->GetMargins(top, left, bottom, right);
  const int perPage = (180 - top) / edit->GetLineHeight(0);
  EXPECT_EQ(across, 1u);
  EXPECT_EQ(down, uint32_t((30 + perPage - 1) / perPage));
  EXPECT_TRUE(edit->ScrollToPanel(1, 2));
  SRect32 frame, line;
  edit->CalcFrameRect32(frame);
  edit->GetCharRectangle(edit->LineToChar(perPage), line);
  EXPECT_EQ(frame.top, line.top);
  EXPECT_FALSE(edit->ScrollToPanel(1, down + 1));
}

TEST_F(RichEdits, PrintingLendsThePageAndGivesTheViewBack) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "printed line " + std::to_string(i) + "\r";
  Make(text);
  edit->SetSelectionRange(5, 9);
  Rect before;
  edit->CalcPortFrameRect(before);
  const std::size_t jobs = host.printedJobs.size();
  edit->Print(AnsiString(""));
  ASSERT_EQ(host.printedJobs.size(), jobs + 1);
  const int pages = host.printedJobs.back().pages;
  EXPECT_GE(pages, 2);
  EXPECT_LE(pages, 100);
  const std::vector<uint8_t>& pdf = host.printedJobs.back().pdf;
  ASSERT_GE(pdf.size(), 4u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
  Rect after;
  edit->CalcPortFrameRect(after);
  EXPECT_TRUE(EqualRect(before, after));
  EXPECT_EQ(int(edit->SelStart), 5);
  EXPECT_EQ(int(edit->SelLength), 4);
  EXPECT_EQ(std::string(edit->Text.c_str()), text);
  EXPECT_TRUE(edit->GetVerticalBar() == nullptr || edit->GetVerticalBar()->IsVisible());
}

TEST_F(RichEdits, LinesOfTheText) {
  Make("");
  EXPECT_EQ(edit->GetLineCountWithCR(), 0);
  edit->AddLine("first");
  EXPECT_STREQ(edit->Text.c_str(), "first");
  edit->AddLine("second");
  edit->AppendLine("third");
  EXPECT_STREQ(edit->Text.c_str(), "first\rsecond\rthird");
  EXPECT_EQ(edit->GetLineCountWithCR(), 3);
  char buffer[16];
  EXPECT_EQ(edit->GetLine(1, buffer, 4), 3);
  EXPECT_STREQ(buffer, "sec");
  EXPECT_EQ(edit->GetLine(7, buffer, 16), 0);
  EXPECT_STREQ(buffer, "");
  edit->DeleteLine(1);
  EXPECT_STREQ(edit->Text.c_str(), "first\rthird");
  edit->AddLine("");
  edit->AddLine("x");
  EXPECT_STREQ(edit->Text.c_str(), "first\rthird\rx");
  EXPECT_EQ(edit->GetTextRange(6, 4, buffer), 3);
  EXPECT_STREQ(buffer, "thi");
  edit->SetSelectionRange(0, 2);
  edit->InsertAt(6, "new ");
  EXPECT_STREQ(edit->Text.c_str(), "first\rnew third\rx");
  EXPECT_EQ(int(edit->SelStart), 0);
  EXPECT_EQ(int(edit->SelLength), 2);
  std::unique_ptr<char[]> copy(edit->GetTextCopy());
  EXPECT_STREQ(copy.get(), "first\rnew third\rx");
  EXPECT_EQ(edit->GetTextWidth("abcd"), 4 * edit->CharWidth());
}

TEST_F(RichEdits, SessionKeysRecallAndOpenLines) {
  Make("      1+1\r2\r      3");
  SessionRecall session;
  edit->SetSessionWindow(&session);
  edit->HandleKeyPress(KeyEvent(kUpArrowCharCode, cmdKey));
  edit->HandleKeyPress(KeyEvent(kDownArrowCharCode, controlKey));
  EXPECT_EQ(session.recalled, (std::vector<bool>{true, false}));
  // Down on the last line opens a fresh line after the prompt's blanks.
  edit->SetInsertionPoint(14, false);
  edit->HandleKeyPress(KeyEvent(kDownArrowCharCode, btnState));
  EXPECT_STREQ(edit->Text.c_str(), "      1+1\r2\r      3\r      ");
  // Shift-down moves as the engine does.
  edit->SetInsertionPoint(3, false);
  edit->HandleKeyPress(KeyEvent(kDownArrowCharCode, shiftKey));
  EXPECT_NE(int(edit->SelLength), 0);
  // The right arrow at the end extends the line only when asked.
  edit->SetInsertionPoint(edit->TextLength(), false);
  const int length = edit->TextLength();
  edit->HandleKeyPress(KeyEvent(kRightArrowCharCode));
  EXPECT_EQ(edit->TextLength(), length);
  gRightArrowExtendsSession = true;
  edit->HandleKeyPress(KeyEvent(kRightArrowCharCode));
  gRightArrowExtendsSession = false;
  EXPECT_EQ(edit->TextLength(), length + 1);
}

TEST_F(RichEdits, TheHelpKeyAsksForHelpAndGoesOn) {
  class HelpSink : public KeySink {
   public:
    bool ObeyCommand(CommandT c, void*) override {
      commands.push_back(c);
      return true;
    }
    std::vector<CommandT> commands;
  } help;
  Make("x");
  edit->SetSuperCommander(&help);
  edit->HandleKeyPress(KeyEvent(kHelpCharCode, 0, kVK_Help));
  EXPECT_EQ(help.commands, (std::vector<CommandT>{kCommandHelpOnSelection}));
  EXPECT_EQ(help.keys, (std::vector<uint8_t>{kHelpCharCode}));
  edit->SetSuperCommander(&sink);
}

TEST_F(RichEdits, TheGutterFollowsTheLineCountAndTheDrawingSwitch) {
  Make();
  LScrollerView::SScrollerViewInfo si;
  si.horizontalBar = si.verticalBar = false;
  SPaneInfo pi;
  pi.width = 280;
  pi.height = 180;
  auto* gutter = new CScrollerWithLinenums(pi, LView::SViewInfo{}, si);
  gutter->PutInside(holder, false);
  gutter->Show();
  edit->PutInside(gutter, false);
  gutter->InstallView(edit);
  gutter->SetTextPane(edit);
  edit->SetLineNumberScroller(gutter);
  EXPECT_EQ(edit->GetTextView(), edit);
  edit->SetRedraw(false);
  EXPECT_TRUE(gutter->IsSuspended());
  edit->SetTextBuf("one\rtwo\r");
  EXPECT_EQ(edit->GetLineCountWithCR(), 3);
  EXPECT_TRUE(gutter->IsRedrawPending());
  edit->SetRedraw(true);
  EXPECT_FALSE(gutter->IsSuspended());
  EXPECT_EQ(edit->GetVerticalScrollPosition(), 0);
  EXPECT_EQ(edit->GetLineMetrics().ascent, edit->Style(0).fontInfo.ascent);
}

// APL names.

TEST_F(RichEdits, TheNameRule) {
  Make();
  const auto f = [](uint8_t internal) { return char(fontout(internal)); };
  const char a = f(0x61), b = f(0x62), c = f(0x63), digit = f(0x31), start = f(0x4C), ctx = f(0x3E);
  const char blank = f(0x20), under = f(0x40), delta = f(0xE1);
  struct Case {
    std::string text;
    int pos, brk;
  };
  const std::vector<Case> cases = {
      {{a, b}, 0, 0},           {{a, start}, 0, 1},        {{start, a}, 0, 0},   {{digit}, 0, 0},
      {{under, a}, 0, 0},       {{delta}, 0, 0},           {{blank}, 0, 1},      {{a, ctx}, 1, 1},
      {{blank, ctx, 'a'}, 1, 0}, {{'1', ctx, 'a'}, 1, 1},  {{ctx, 'a'}, 0, 1},   {{blank, ctx, blank}, 1, 1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(IsWordBreak(k.text.data(), k.pos, int(k.text.size())), k.brk)
        << "text of " << k.text.size() << " at " << k.pos;
  EXPECT_TRUE(IsDelimiter(uint8_t(blank)));
  EXPECT_FALSE(IsDelimiter(uint8_t(a)));
  EXPECT_FALSE(IsDelimiter(uint8_t(under)));
  EXPECT_TRUE(IsDelimiter(uint8_t(start)));
  // A double click on the letters after the start character selects from
  // it; on an operator, the operator alone.
  const std::string text = {a, b, start, c, a, blank, f(0x2B), blank, b};
  edit->SetTextBuf(text.c_str());
  int s = 0, e = 0;
  edit->FindWord(4, &s, &e);
  EXPECT_EQ(std::pair(s, e), std::pair(2, 5));
  edit->FindWord(0, &s, &e);
  EXPECT_EQ(std::pair(s, e), std::pair(0, 1));
  edit->FindWord(6, &s, &e);
  EXPECT_EQ(std::pair(s, e), std::pair(6, 7));
  edit->FindWord(9, &s, &e);
  EXPECT_EQ(std::pair(s, e), std::pair(9, 9));
  char word[8];
  EXPECT_EQ(edit->GetWordAt(8, word, 8), 1);
}

// Text files.

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(RichEdits, AStyledSaveLoadsBackToTheSameBytes) {
  TempDir dir;
  const std::string path = dir.path() + "/styled.txt", again = dir.path() + "/again.txt";
  Make(Font("\u2374\u2373 bold\rred line\r"));
  edit->SetTextStyle(3, 4, bold);
  edit->SetTextColour(8, 8, 0x0000FF);
  ASSERT_TRUE(edit->SaveTextToFile(path, MRichEdit::kStyledText));
  const std::string utf8 = "\u2374\u2373 bold\nred line\n";
  EXPECT_EQ(Bytes(path), std::vector<uint8_t>(utf8.begin(), utf8.end()));
  const std::vector<uint8_t> side = Bytes(StyleSideFilePath(path));
  ASSERT_GT(side.size(), 14u);
  EXPECT_EQ(std::string(side.begin(), side.begin() + 8), "ZOLTstyl");
  const std::string text = edit->Text.c_str();

  edit->SetTextBuf("");
  ASSERT_EQ(edit->LoadFromFile(path), MRichEdit::kLoaded);
  EXPECT_EQ(std::string(edit->Text.c_str()), text);
  EXPECT_EQ(edit->GetTextStyle(4), bold);
  EXPECT_EQ(edit->GetTextColour(9), 0x0000FFu);
  ASSERT_TRUE(edit->SaveTextToFile(again, MRichEdit::kStyledText));
  EXPECT_EQ(Bytes(again), Bytes(path));
  EXPECT_EQ(Bytes(StyleSideFilePath(again)), side);

  // Inserted into another text, only the inserted characters take styles.
  edit->SetTextBuf("[]");
  edit->SetSelectionRange(1, 1);
  ASSERT_TRUE(edit->InsertTextFromFile(path));
  EXPECT_EQ(edit->GetTextStyle(0), normal);
  EXPECT_EQ(edit->GetTextStyle(5), bold);
  EXPECT_EQ(edit->GetTextColour(10), 0x0000FFu);
  EXPECT_EQ(edit->GetTextStyle(edit->TextLength() - 1), normal);

  // A plain save leaves no side file; a side file for another text is not
  // used.
  ASSERT_TRUE(edit->SaveTextToFile(path, MRichEdit::kPlainText));
  EXPECT_FALSE(std::ifstream(StyleSideFilePath(path)).good());
  const std::vector<uint8_t> record(side.begin() + 12, side.end());
  ASSERT_TRUE(WriteStyleSideFile(StyleSideFilePath(path), 3, record));
  EXPECT_TRUE(ReadStyleSideFile(StyleSideFilePath(path), 4).empty());
  EXPECT_EQ(ReadStyleSideFile(StyleSideFilePath(path), 3), record);
}

// A plain save removed any NAME.styl, whoever wrote it. Only a side file of
// this system's (its signature) is removed by a plain save or replaced by
// a styled one; the user's own file of that name, or a FIFO, stays.
TEST_F(RichEdits, OnlyAStyleSideFileThisSystemWroteIsRemovedOrReplaced) {
  TempDir dir;
  const std::string path = dir.path() + "/notes.txt", side = StyleSideFilePath(path);
  Make(Font("bold plain"));
  edit->SetTextStyle(0, 4, bold);
  // Ours: replaced by a styled save, removed by a plain one.
  ASSERT_TRUE(edit->SaveTextToFile(path, MRichEdit::kStyledText));
  const std::vector<uint8_t> ours = Bytes(side);
  ASSERT_TRUE(edit->SaveTextToFile(path, MRichEdit::kStyledText));
  EXPECT_EQ(Bytes(side), ours);
  ASSERT_TRUE(edit->SaveTextToFile(path, MRichEdit::kPlainText));
  EXPECT_FALSE(std::filesystem::exists(side));
  // The user's: kept by both; the text is saved all the same.
  const std::string theirs = "my stylus settings\n";
  for (const auto type : {MRichEdit::kPlainText, MRichEdit::kStyledText}) {
    { std::ofstream(side, std::ios::binary) << theirs; }
    ASSERT_TRUE(edit->SaveTextToFile(path, type));
    EXPECT_EQ(Bytes(side), std::vector<uint8_t>(theirs.begin(), theirs.end())) << type;
    EXPECT_EQ(Bytes(path), std::vector<uint8_t>({'b', 'o', 'l', 'd', ' ', 'p', 'l', 'a', 'i', 'n'})) << type;
  }
  // A FIFO of that name: neither waited on nor removed.
  std::filesystem::remove(side);
  ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
  for (const auto type : {MRichEdit::kPlainText, MRichEdit::kStyledText}) {
    ASSERT_EQ(run_bounded([&] { return edit->SaveTextToFile(path, type) ? 1 : 0; }), 1) << type;
    EXPECT_TRUE(std::filesystem::is_fifo(side)) << type;
  }
}

TEST_F(RichEdits, LineEndsOfEveryKindAcrossChunksAndCharactersSplitByThem) {
  TempDir dir;
  const std::string path = dir.path() + "/ends.txt";
  // A CR at byte 1023 before the LF at 1024, and a three-byte character
  // across the second chunk's end.
  std::string bytes(1023, 'a');
  bytes += "\r\n";
  bytes += std::string(2048 - bytes.size() - 1, 'b');
  bytes += "\u2374";
  bytes += "x\ry\nz";
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  Make();
  ASSERT_EQ(edit->LoadFromFile(path), MRichEdit::kLoaded);
  const std::string text = edit->Text.c_str();
  EXPECT_EQ(text.size(), 1023 + 1 + (2048 - 1023 - 2 - 1) + 1 + 5);
  EXPECT_EQ(text[1023], '\r');
  EXPECT_EQ(text[1024], 'b');
  EXPECT_EQ(FontCodeUTF8(text.substr(text.size() - 6)), "\u2374x\ry\rz");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3);
}

TEST_F(RichEdits, SavingReportsFailureAndKeepsTheOldFile) {
  TempDir dir;
  Make("text");
  EXPECT_FALSE(edit->SaveTextToFile(dir.path() + "/missing/folder/file.txt", MRichEdit::kPlainText));
  EXPECT_FALSE(edit->SaveTextToFile("", MRichEdit::kPlainText));
  EXPECT_EQ(edit->LoadFromFile(dir.path() + "/nothing.txt"), MRichEdit::kLoadFailed);
  const std::string path = dir.path() + "/kept.txt";
  ASSERT_TRUE(edit->SaveTextToFile(path, MRichEdit::kPlainText));
  chmod(dir.path().c_str(), 0500);
  edit->SetTextBuf("other");
  const bool saved = edit->SaveTextToFile(path, MRichEdit::kPlainText);
  chmod(dir.path().c_str(), 0700);
  if (geteuid() != 0) {
    EXPECT_FALSE(saved);
    EXPECT_EQ(Bytes(path), (std::vector<uint8_t>{'t', 'e', 'x', 't'}));
  }
}

// A FIFO or a device where the text is saved, named or through a link: a
// new plain file was renamed over it and the save succeeded. Refused now,
// reported as every failed save is, the node and the link as they were and
// nothing left beside them (a child saves, so that an open that waits
// fails the test instead of holding it).
TEST_F(RichEdits, ASaveOverWhatIsNotAFileIsRefusedAndLeavesIt) {
  TempDir dir;
  Make("text");
  std::vector<std::string> nodes = {dir.path() + "/pipe.txt"};
  ASSERT_TRUE(make_fifo(nodes[0]));
  if (make_null_device(dir.path() + "/null")) nodes.push_back(dir.path() + "/null");
  for (const std::string& node : nodes) {
    const std::string link = node + "-link";
    ASSERT_EQ(::symlink(node.c_str(), link.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(node.c_str(), &before), 0);
    for (const std::string& name : {node, link})
      for (const auto type : {MRichEdit::kPlainText, MRichEdit::kStyledText})
        EXPECT_EQ(run_bounded([&] { return edit->SaveTextToFile(name, type) ? 1 : 0; }), 0) << name;
    struct stat after {};
    ASSERT_EQ(::stat(node.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << node;
    EXPECT_EQ(after.st_mode, before.st_mode) << node;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << node;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), std::ptrdiff_t(2 * nodes.size()));
}

// The Unicode clipboard.

TEST_F(RichEdits, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
  // A FIFO without a writer never opens, /dev/zero never ends, a folder is
  // no text: each leaves the text as it was (a child tries, so that a wait
  // fails the test instead of holding it).
  TempDir dir;
  const std::string fifo = dir.path() + "/pipe.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Make("kept");
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
    const auto load = [&] { return edit->LoadFromFile(path) == MRichEdit::kLoaded ? 1 : std::string(edit->Text.c_str()) == "kept" ? 0 : 2; };
    EXPECT_EQ(run_bounded(load), 0) << path;
    EXPECT_EQ(run_bounded([&] { return edit->InsertTextFromFile(path) ? 1 : 0; }), 0) << path;
  }
  // A side file that is a FIFO is no style record either.
  const std::string text = dir.path() + "/styled.txt";
  std::ofstream(text) << "abc";
  ASSERT_EQ(mkfifo(StyleSideFilePath(text).c_str(), 0600), 0);
  EXPECT_EQ(run_bounded([&] { return edit->LoadFromFile(text) == MRichEdit::kLoaded && std::string(edit->Text.c_str()) == "abc" ? 0 : 1; }),
            0);
}

TEST_F(RichEdits, AFileLargerThanTheTextCanHoldIsRefusedBeforeItIsRead) {
  // Sparse files (no blocks on disk): 8 GiB, and one character more than
  // the engine holds. Each is refused, the text as it was; a child tries,
  // so that reading for minutes fails the test instead of holding it.
  TempDir dir;
  const auto sparse = [&](const std::string& name, off_t size) {
    const std::string path = dir.file(name);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
  };
  Make("kept");
  for (const std::string& path :
       {sparse("huge.txt", off_t(8) << 30), sparse("over.txt", off_t(MTextEdit::kMaxTextLength) + 1)}) {
    const auto load = [&] { return edit->LoadFromFile(path) == MRichEdit::kLoaded ? 1 : std::string(edit->Text.c_str()) == "kept" ? 0 : 2; };
    EXPECT_EQ(run_bounded(load), 0) << path;
    const auto insert = [&] {
      return edit->InsertTextFromFile(path) ? 1 : std::string(edit->Text.c_str()) == "kept" ? 0 : 2;
    };
    EXPECT_EQ(run_bounded(insert), 0) << path;
  }
  for (const char* name : {"huge.txt", "over.txt"}) ::unlink(dir.file(name).c_str());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(RichEdits, TheLimitCountsAFilesCharactersNotItsBytes) {
  // Ten APL characters are thirty bytes of UTF-8: within a limit of 10.
  TempDir dir;
  const std::string ten = dir.file("ten.txt"), eleven = dir.file("eleven.txt");
  std::ofstream(ten) << "\u2373\u2374\u2190\u2373\u2374\u2190\u2373\u2374\u2190\u2373";
  std::ofstream(eleven) << "abcdefghijk";
  Make("kept");
  edit->MaxLength = 10;
  EXPECT_EQ(edit->LoadFromFile(eleven), MRichEdit::kLoadTooLong);
  EXPECT_STREQ(edit->Text.c_str(), "kept");
  EXPECT_EQ(edit->LoadFromFile(ten), MRichEdit::kLoaded);
  EXPECT_EQ(edit->TextLength(), 10);
  // Inserting: the selection's characters are room (6 - 3 + 7 = 10).
  std::ofstream(eleven, std::ios::trunc) << "1234567";
  edit->SetTextBuf("abcdef");
  edit->SetSelectionRange(1, 4);
  EXPECT_TRUE(edit->InsertTextFromFile(eleven));
  EXPECT_STREQ(edit->Text.c_str(), "a1234567ef");
  std::ofstream(eleven, std::ios::trunc) << "12345678";
  edit->SetTextBuf("abcdef");
  edit->SetSelectionRange(1, 4);
  EXPECT_FALSE(edit->InsertTextFromFile(eleven));
  EXPECT_STREQ(edit->Text.c_str(), "abcdef");
}

TEST_F(RichEdits, AFileOfLineEndsAloneLoadsInOneGrowthOfTheLines) {
  // Four million empty lines: laid out with the line arrays grown a
  // thousand lines at a time this took minutes (a child loads it, so that
  // this fails the test instead of holding it).
  TempDir dir;
  const std::string path = dir.file("lines.txt");
  std::ofstream(path) << std::string(4 << 20, '\n');
  Make("");
  EXPECT_EQ(run_bounded([&] { return edit->LoadFromFile(path) == MRichEdit::kLoaded && edit->GetLineCountWithCR() == (4 << 20) + 1 ? 0 : 1; }),
            0);
}

TEST_F(RichEdits, ThreeAPLCharactersAreSixBytesOfUTF16) {
  Make(Font("a\u2374\u2373\u2190b"));
  edit->SetSelectionRange(1, 4);
  edit->CopyUnicodeToClipBoard(true);
  EXPECT_EQ(host.clipboard.items[kScrapFlavorTypeUnicode],
            (std::vector<uint8_t>{0x23, 0x74, 0x23, 0x73, 0x21, 0x90}));
  // Pasted back in place of "b", an odd last byte dropped.
  host.clipboard.items[kScrapFlavorTypeUnicode].push_back(0x00);
  ASSERT_TRUE(edit->PasteUnicodeFromClipboardPossible());
  edit->SetSelectionRange(4, 5);
  int start = 0, count = 0;
  edit->PasteUnicodeTextFromClipboard(&start, &count);
  EXPECT_EQ(std::pair(start, count), std::pair(4, 3));
  EXPECT_EQ(FontCodeUTF8(edit->Text.c_str()), "a\u2374\u2373\u2190\u2374\u2373\u2190");
  // Outside a text window nothing is put.
  host.clipboard.puts.clear();
  edit->PutInside(window, false);
  edit->CopyUnicodeToClipBoard(true);
  EXPECT_TRUE(host.clipboard.puts.empty());
  edit->PutInside(holder, false);
}

// In a text window a character the set lacks, typed (given as Unicode
// only) or pasted from another program's text, is refused: the window is
// told, nothing stands in its place, the rest goes in; the window is told
// the mark is over once the caret leaves that line. Another form of an APL
// symbol (∧) is the set's own.
TEST_F(RichEdits, ATextWindowsPaneRefusesWhatTheSetLacksAndTellsTheWindow) {
  Make(Font("x\ry"));
  auto& view = static_cast<TextWindowView&>(*holder);
  edit->SetSelectionRange(1, 1);
  for (char32_t c : {U'\u2373', U'\u236C', U'\u2227', U'\u03B2'})
    edit->HandleKeyPress(KeyEvent(0, 0, kVK_None, c));
  EXPECT_EQ(FontCodeUTF8(edit->Text.c_str()), "x\u2373^\ry");
  EXPECT_EQ(view.refused, (std::vector<char32_t>{U'\u236C', U'\u03B2'}));
  edit->SetSelectionRange(4, 4);
  EXPECT_EQ(view.refused.back(), 0u);
  // Pasted: the clipboard's Unicode text, not its "?" for the character.
  const std::string pasted = "a\u2713b\r\nc";
  UScrap::SetData(kScrapFlavorTypeText, UTF8ToFontText(pasted));
  UScrap::SetData(kScrapFlavorTypeUnicode, UTF8ToUTF16BE(pasted), false);
  view.refused.clear();
  edit->PasteFromClipboard();
  EXPECT_EQ(FontCodeUTF8(edit->Text.c_str()), "x\u2373^\rab\rcy");
  EXPECT_EQ(view.refused, (std::vector<char32_t>{U'\u2713'}));
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// Clipboard data and side files from outside: random bytes pasted as text,
// style runs and Unicode, and read as side files, change nothing they
// should not and never fault.
TEST_F(RichEdits, RandomClipboardDataAndSideFilesAreTakenSafely) {
  Make("start");
  edit->SetSupportsStyledPaste(true);
  TempDir dir;
  const std::string side = dir.path() + "/random.styl";
  uint32_t seed = 2024;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return uint8_t(seed >> 24);
  };
  auto bytes = [&](std::size_t most) {
    std::vector<uint8_t> v(next() % most);
    for (uint8_t& b : v) b = next();
    return v;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> styles = bytes(120);
    if (round % 3 == 0 && styles.size() >= 2) styles[0] = 0, styles[1] = uint8_t(styles.size() / 20);
    UScrap::SetData(kScrapFlavorTypeText, bytes(60));
    UScrap::SetData(kScrapFlavorTypeTextStyle, styles, false);
    UScrap::SetData(kScrapFlavorTypeUnicode, bytes(60), false);
    edit->SetSelectionRange(next() % (edit->TextLength() + 1), next() % (edit->TextLength() + 1));
    edit->PasteFromClipboard();
    int start = 0, count = 0;
    edit->PasteUnicodeTextFromClipboard(&start, &count);
    EXPECT_LE(start + count, edit->TextLength());
    if (edit->TextLength() > 2000) edit->SetTextBuf("restart");
    {
      std::ofstream out(side, std::ios::binary);
      std::vector<uint8_t> junk = bytes(80);
      if (round % 2 == 0) out << "ZOLTstyl";
      out.write(reinterpret_cast<const char*>(junk.data()), std::streamsize(junk.size()));
    }
    const std::vector<uint8_t> record = ReadStyleSideFile(side, uint32_t(next()));
    EXPECT_TRUE(record.empty() || (record.size() - 2) % 20 == 0);
  }
  for (int i = 0; i < edit->TextLength(); ++i) EXPECT_LT(edit->CharStyle(i), edit->StyleCount());
}

}  // namespace
}  // namespace zolt::test
