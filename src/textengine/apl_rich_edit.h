// MRichEdit: the text pane of the environment's windows (session, editors,
// debugger, watch and display windows) and of the window interface's rich
// edit. A TRichEdit with line operations, the session's keys, context help
// on the Help key, APL names as words, notice of line-count changes to the
// line-number gutter, text files with their styles, and a Unicode clipboard
// that converts between the APL font code and Unicode.
//
// It is the text pane the line-number gutter numbers (CGutterText). What it
// needs of the windows above it (the session window, the text windows) it
// reaches through the interfaces below, which those windows implement.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/line_numbers.h"
#include "textengine/rich_edit.h"

namespace zolt {

// The session window whose pane this is: recalls input lines.
class MSessionLineRecall {
 public:
  // The previous input line (true) or the next one.
  virtual void RecallLastLine(bool previous) = 0;
  // Text the user pastes (font code, lines ending in CR): whether the pane
  // is to insert it where the user pasted it (in the colour of what the
  // user types); false when the session has kept it instead (typed ahead
  // while the task is busy).
  virtual bool InsertsPaste(std::string_view) { return true; }

 protected:
  ~MSessionLineRecall() = default;
};

// Marks a window (or a view) as one of the environment's text windows,
// whose panes offer the Unicode clipboard and refuse the characters the APL
// character set does not have.
class MTextWindowMark {
 public:
  virtual ~MTextWindowMark() = default;
  // A character typed or pasted that the set does not have was refused:
  // the window names it (0: the mark is over). A beep here.
  virtual void ShowRefusedCharacter(char32_t c);
};

// Set by APL programs through the host channel: the right arrow at the end
// of a session line extends it with a blank.
extern bool gRightArrowExtendsSession;

// The context-help command the Help key issues.
inline constexpr CommandT kCommandHelpOnSelection = 13202;
// "Copy as Unicode" and "Paste from Unicode".
inline constexpr CommandT kCommandCopyUnicode = 13350;
inline constexpr CommandT kCommandPasteUnicode = 13351;

class MRichEdit : public TRichEdit, public CGutterText {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("MRIC");
  // The kinds of text file: 2 styled; any other value plain.
  enum TextType : int { kPlainText = 1, kStyledText = 2 };

  explicit MRichEdit(LStream* stream);
  explicit MRichEdit(TComponent* owner);

  void SetSessionWindow(MSessionLineRecall* session) { mSessionWindow = session; }
  // The gutter beside the pane, told of line-count changes and of drawing
  // suspended; the caller also makes this pane the gutter's text pane.
  void SetLineNumberScroller(CScrollerWithLinenums* gutter) { mLineNumScroller = gutter; }

  // Lines are display lines of the line table, counted from 0.
  int GetLineCount() override { return mLineCount; }
  // With the empty line after a final CR.
  int GetLineCountWithCR() override;
  // The line's characters before its CR, at most size - 1, and a NUL.
  int GetLine(int line, char* buffer, int size);
  int GetTextRange(int start, int size, char* buffer);
  int GetWordAt(int offset, char* buffer, int size);
  // A new NUL-terminated copy of the text, freed by the caller (delete[]).
  char* GetTextCopy();
  int GetTextWidth(const char* text);
  // At a point of the pane's local coordinates.
  int CharFromPoint(int x, int y) override;
  int GetFirstVisibleLine() override;
  int GetLastVisibleLine() override;
  void ScrollBy(int lines);
  void InsertAt(int offset, const char* text);
  void AddLine(const char* text);
  void AppendLine(const char* text);
  void DeleteLine(int line);
  void SetHorizScrollbar(void*) {}
  void SetFontSize(int size);
  void SetNewColour(unsigned long colour);
  bool SetRedraw(bool on) override;

  // What the gutter reads of its text pane.
  LView* GetTextView() override { return this; }
  int CharToLineNum(int offset) override { return MTextEdit::CharToLineNum(offset); }
  int LineToChar(int line) override { return MTextEdit::LineToChar(line); }
  int GetTextLen() override { return mTextLength; }
  void GetCharRectangle(int offset, SRect32& r) override { MTextEdit::GetCharRectangle(offset, r); }
  void ShowCharPosition(int offset) override { TRichEdit::ShowCharPosition(offset); }
  TFont& GetTextFont() override { return mFont; }
  int GetTopMargin() override { return mTopMargin; }
  FontInfo GetLineMetrics() override;
  int32_t GetVerticalScrollPosition() override;

  bool HandleKeyPress(const EventRecord& e) override;
  // Cut, Clear and Paste keep a session's log (see keep_session_log).
  bool ObeyCommand(CommandT command, void* param) override;
  // A character the set does not have, typed or pasted here, is refused:
  // nothing of it goes in, and the text window names it while the caret
  // stays on the line it was refused on.
  void RefuseCharacter(char32_t c);
  // The line of the caret was refused (a session line too long to run):
  // the window's mark of it stays while the caret stays on that line.
  void MarkRefusedLine() { mRefusedLine = CharToLineNum(mSelStart); }
  // In a text window the clipboard's Unicode text when it has one, each
  // character taken through the one table (a refused one left out); a
  // session may keep it (typed ahead) instead.
  void PasteTextFromClipboard(int* start, int* count) override;
  void SelectionChanged() override;
  // Words are APL names; any other character is a word of its own.
  void FindWord(int offset, int* start, int* end) override;
  bool IsWordBreakAt(int offset) const override;
  void ContentsChanged() override;

  // Text files: UTF-8 with LF line ends, the styles in a side file (see
  // style_side_file.md). False when saving failed (the old file stays): the
  // pane shows "File I/O error saving text" with the reason, naming the
  // file, or, given `why`, leaves that reason there for a caller that
  // reports it itself. Styles that could not be written (the side file
  // read-only, a FIFO or a file of the user's own in its place) leave the
  // text saved; the pane says so when it says its failures itself.
  bool SaveTextToFile(const std::string& path, TextType type, std::string* why = nullptr);
  // Inserts a file's text and styles in place of the selection; the file's
  // text in place of the whole text. False (kLoadFailed) when the file
  // cannot be read (only a regular file is) or holds more characters than
  // the text can take (its limit, else the engine's maximum): the text then
  // stays as it was, and a file too large is refused before it is read.
  // A load lays the new text out before it replaces the old, asking
  // interrupted() now and then (none: never): when that answers true the
  // load ends there (kLoadInterrupted), the text as it was. A file that
  // holds more characters than the text can take is kLoadTooLong, shown by
  // nobody: `room` then holds what the text can take, for the caller to
  // say (the pane shows "File I/O error loading text" for a file it
  // cannot read).
  bool InsertTextFromFile(const std::string& path);
  enum LoadResult { kLoaded, kLoadFailed, kLoadInterrupted, kLoadTooLong };
  LoadResult LoadFromFile(const std::string& path, const std::function<bool()>& interrupted = {},
                          int64_t* room = nullptr);

  // The Unicode clipboard ('utxt', UTF-16 in big-endian order).
  virtual void CopyUnicodeToClipBoard(unsigned char clearFirst);
  virtual void PasteUnicodeTextFromClipboard(int* start, int* count);
  virtual bool PasteUnicodeFromClipboardPossible();

 protected:
  MSessionLineRecall* mSessionWindow = nullptr;
  CScrollerWithLinenums* mLineNumScroller = nullptr;
  int32_t mLineCountSeen = 0;

 private:
  bool session_key(const EventRecord& e);
  // Home and End in a session: to the start of the caret line's text (past
  // the prompt's blanks; from there to the line's start) and to the line's
  // end, extending the selection with Shift.
  void session_home_end(bool home, bool extend);
  // A session's log is not typed over, deleted, cut or pasted over by a
  // selection that reaches beyond one line: true when the selection does,
  // the caret then put at the end of the text (the input line).
  bool keep_session_log();
  MTextWindowMark* text_window() const;
  bool in_text_window() const { return text_window() != nullptr; }
  // Inserts pasted font-code text in place of the selection (or hands it
  // to the session): where, and how many characters were stored.
  void insert_pasted(const std::string& text, char32_t refused, int* start, int* count);
  // The line a refused character was named on, -1 when no mark is up.
  int32_t mRefusedLine = -1;
  // Characters the text may hold: the limit, within the engine's maximum.
  int64_t text_room() const;
  // Inserts a file's text (font code) at once in place of the selection,
  // with the style runs of its side file (none when empty).
  void insert_file_text(const std::vector<uint8_t>& text, const std::vector<uint8_t>& styles);
  // Shows a file error unless no application runs.
  static void file_error(const char* text);
};

}  // namespace zolt
