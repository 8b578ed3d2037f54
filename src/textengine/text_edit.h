// MTextEdit: the system's own styled text engine. A scrolling view holding
// 8-bit text in the font code of the APL font with a style index per
// character, a table of character styles, a table of paragraph formats and a
// line table built by its own layout; margins, a tab stop, a hanging indent
// and a selection. Every text pane of the environment and the rich-edit
// controls derive from it.
//
// Coordinates: the engine works in image coordinates (32 bits, the text
// starting at the left and top margins). Its local coordinates, those it
// draws in, are port coordinates: the image of a long text is taller than
// 16-bit coordinates reach.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/font.h"
#include "forms/scroll_bars.h"
#include "forms/win_control.h"
#include "platform/commander.h"
#include "platform/pane.h"
#include "platform/periodical.h"
#include "platform/text.h"
#include "platform/text_traits.h"

namespace zolt {

// One entry of the style table.
struct StyleInfo {
  uint16_t face = 0;  // bold 1, italic 2, underline 4, outline 8, shadow 16, condensed 32, extended 64
  // The user's edits may not change the character (protected text); drawn
  // as any other. Not carried by style runs ('styl'), so copies are free.
  bool protectedText = false;
  RGBColor colour;
  uint32_t windowsColour = 0;  // the colour as 0x00BBGGRR
  int32_t fontNumber = 0;
  int32_t pointSize = 0;
  FontInfo fontInfo;  // of the font in this face and size
  int32_t Height() const { return fontInfo.ascent + fontInfo.descent + fontInfo.leading; }
};

enum TNumberingStyle : int32_t { nsNone = 0, nsBullet = 1 };

// Paragraph alignments.
enum : int16_t { kAlignLeft = -2, kAlignRight = -1, kAlignCentre = 1 };

// The most tab stops a paragraph format holds.
inline constexpr int kMaxTabStops = 32;

// One entry of the paragraph-format table.
struct ParagraphInfo {
  int32_t leftIndent = 0;   // pixels from the left margin, every line
  int32_t firstIndent = 0;  // further pixels on the first line
  int32_t rightIndent = 0;  // pixels kept free before the right margin
  int16_t alignment = kAlignLeft;
  TNumberingStyle numbering = nsNone;
  // Tab stops in pixels, as set (the first tabCount entries; the rest 0).
  int16_t tabCount = 0;
  std::array<int32_t, kMaxTabStops> tabs{};
  friend bool operator==(const ParagraphInfo&, const ParagraphInfo&) = default;
};

// SRect32 (image coordinates, right and bottom exclusive) is the platform's
// (platform/pane.h).

// Attribute bits of mAttributes.
enum : uint16_t { kTextEditable = 0x4000, kTextSelectable = 0x2000, kTextWordWrap = 0x1000 };

class MTextEdit : public LView,
                  public LCommander,
                  public LPeriodical,
                  public TWinControl,
                  public CScrollBars,
                  public CStyledTextSource {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("MTXT");
  // Both tables only grow; their indexes are 16 bits.
  static constexpr int32_t kMaxTableEntries = 65535;
  // Pixels a bullet takes left of the text.
  static constexpr int32_t kBulletWidth = 15;
  // The most characters a text holds (above the longest session a
  // preference allows): an insertion past it is refused as a failure to
  // grow, with a beep and nothing inserted.
  static constexpr int32_t kMaxTextLength = 16 * 1024 * 1024;

  // From a layout: the pane and view data, then the attribute word, the
  // text-traits id, a word that is ignored and the Name.
  explicit MTextEdit(LStream* stream);
  // For forms made by code: editable, selectable, word-wrapped, in the
  // system font, 185 x 89 pixels, with both scroll bars.
  explicit MTextEdit(TComponent* owner);
  ~MTextEdit() override;

  void InitTextEdit();

  // Attributes and settings.
  virtual bool HasAttribute(uint16_t mask) const { return (mAttributes & mask) != 0; }
  virtual void SetAttribute(uint16_t mask, bool on);
  virtual void GetMargins(int& top, int& left, int& bottom, int& right);
  virtual void SetMargins(int top, int left, int bottom, int right);
  virtual void SetTabStop(int columns);
  virtual void SetHangingIndent(int columns);
  virtual bool SupportsStyledCopy() { return mStyledCopy != 0; }
  virtual bool SupportsStyledPaste() { return mStyledPaste != 0; }
  virtual void SetSupportsStyledCopy(bool on) { mStyledCopy = on; }
  virtual void SetSupportsStyledPaste(bool on) { mStyledPaste = on; }
  // Each answers whether it was on before.
  virtual bool SetRedraw(bool on);
  virtual bool DrawingIsSuppressed() { return mRedrawSuppressed != 0; }
  virtual bool SetRecalculate(bool on);

  // Styles (one per character) and paragraph formats (one per paragraph).
  virtual void SetAllTextToFont(const TextTraitsRecord& traits);
  virtual void SetBackgroundColour(const RGBColor& colour);
  int GetTextFontNumber(int offset) override;
  virtual void SetTextFontNumber(int start, int count, int fontNumber);
  int GetTextFontPointSize(int offset) override;
  virtual void SetTextFontPointSize(int start, int count, int pointSize);
  int GetTextStyle(int offset) override;
  virtual void SetTextStyle(int start, int count, int face);
  uint32_t GetTextColour(int offset) override;
  virtual void SetTextColour(int start, int count, uint32_t windowsColour);
  virtual bool GetTextProtected(int offset);
  virtual void SetTextProtected(int start, int count, bool on);
  virtual int GetParagraphLeftIndent(int offset);
  virtual void SetParagraphLeftIndent(int start, int count, int pixels);
  virtual int GetParagraphRightIndent(int offset);
  virtual void SetParagraphRightIndent(int start, int count, int pixels);
  virtual int GetParagraphFirstIndent(int offset);
  virtual void SetParagraphFirstIndent(int start, int count, int pixels);
  virtual int GetParagraphAlignment(int offset);
  virtual void SetParagraphAlignment(int start, int count, int alignment);
  virtual TNumberingStyle GetParagraphNumberingStyle(int offset);
  virtual void SetParagraphNumberingStyle(int start, int count, TNumberingStyle numbering);
  // The paragraph's tab stops; setting keeps at most kMaxTabStops of them.
  virtual std::vector<int32_t> GetParagraphTabs(int offset);
  virtual void SetParagraphTabs(int start, int count, std::span<const int32_t> stops);
  virtual void SetMonoSpacedFont(bool on) { mMonoSpaced = on; }
  // The index of the style or format equal to the one given, appended when
  // missing; 0, with a beep, when the table cannot take another.
  int GetStyleIndex(int fontNumber, int pointSize, int face, uint32_t windowsColour, bool protectedText = false);
  int GetParagraphStyleIndex(const ParagraphInfo& format);

  // Layout and measuring.
  virtual void RecalculateText(bool atEnd, int insertPos);
  virtual int GetLineHeight(int line);
  int MeasureTextWidth(int start, int count, int startColumn);
  int CharToLineNum(int offset);
  int CharToLineStart(int offset);
  int CharToLineEnd(int offset);
  int CharToParagraphNum(int offset);
  int LineToChar(int line);
  int LineLength(int line);
  virtual void FindCharContainingPoint(SPoint32 point, int& offset);
  void GetCharRectangle(int offset, SRect32& rect);
  virtual void ShowCharPosition(int offset);
  // The view at the text's end: its last line at the bottom of the pane
  // (the text from its top when it is shorter than the pane), from the left
  // edge.
  void ShowTextEnd();
  void GetVisibleRange(int& first, int& last);
  void CalcFrameRect32(SRect32& rect);
  void ImageToLocalRect(const SRect32& image, Rect& local);
  static void ClipRectangleToBoundary(Rect& rect, const Rect& bound);
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  // The word around an offset: a run of ASCII letters, digits, '_' and '$';
  // an empty range elsewhere.
  virtual void FindWord(int offset, int* start, int* end);
  // Whether the character at offset (within the text) separates words, by
  // FindWord's rule.
  virtual bool IsWordBreakAt(int offset) const;

  // Local coordinates are port coordinates.
  bool FocusDraw(LPane* subPane = nullptr) override;
  bool CalcLocalFrameRect(Rect& out) const override;
  void PortToLocalPoint(Point& p) const override;
  void LocalToPortPoint(Point& p) const override;

  // Drawing and highlighting.
  void SetDrawingAttributes(int offset);
  void DrawSelf() override;
  virtual void RedrawTextRange(int start, int count, bool toBottom);
  virtual void HilightCharRange(bool filled, int start, int end);
  virtual void HilightSelection(bool filled);
  virtual void ScrollBits(int32_t dh, int32_t dv) override;
  // The wheel scrolls the text; the bars follow.
  bool WheelScroll(int32_t h, int32_t v) override;
  // As far as the scroll bars reach: the image less the part of the frame
  // the text shows in (the frame less the shown bars), as the bars reckon
  // it, so that a thumb dragged to the end of its track stays there.
  bool ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) override;
  virtual void DrawBorder();
  void Refresh() override;

  // Editing. Every change of the text passes through InsertText or
  // DeleteText, which ask ContentsAboutToChange before and report
  // ContentsChanged after; UserChangedText follows the user's own edits.
  // InsertText replaces the selection; CR, LF and CR LF are each stored as
  // one CR; a style outside the table means the typing style.
  virtual void InsertText(const char* text, int count, int style);
  virtual void InsertString(const char* text, int style);
  // noCheck: the caller asked ContentsAboutToChange and reports the change.
  virtual void DeleteText(int start, int count, bool noCheck);
  virtual void ContentsAboutToChange(int start, int count, bool& allow);
  virtual void ContentsChanged() {}
  virtual void UserChangedText() {}
  virtual void CharacterCountLimitReached() {}
  // Removes all text; the typing style becomes the only style.
  virtual void Clear();
  virtual const char* GetPointerToText() { return mText.get(); }
  int GetTextLen() override { return mTextLength; }
  // At most size - 1 characters and a NUL; the count copied.
  int GetTextBuf(char* buffer, int size) override;
  void SetTextBuf(const char* text) override;
  virtual int GetSelTextBuf(char* buffer, int size);
  virtual void SetSelTextBuf(const char* text);
  // Deletes the selection as a user edit.
  virtual void ClearSelection();
  // Protected text and the user's edits (keys, cut, paste, clear, undo; as
  // read-only text, never a program's): a change may replace or remove no
  // protected character, and an insertion (count 0) may not fall inside a
  // run of them. What the user types or pastes is not protected: it takes
  // the typing style without protection.
  bool UserMayChange(int start, int count) const;
  int UserInsertStyle();
  virtual void SelectAll();

  // The one-level undo: the last typing run, deletion run, paste, cut or
  // cleared selection.
  virtual void SetUndoSupport(bool on) { mUndoEnabled = on; }
  virtual void SaveUndoInfo();
  // Before Backspace (backwards) or forward Delete of one character.
  virtual void ExtendUndoInfo(bool backwards);
  virtual void ApplyUndoInfo();
  virtual void Undo();
  bool CanUndo() const { return mUndoDeletedLength != 0 || mUndoTypedLength != 0; }

  // Keys, commands, the caret and the selection.
  bool HandleKeyPress(const EventRecord& e) override;
  // Arrows, Home, End, Page Up and Page Down.
  virtual void CursorKeyPressed(const EventRecord& e);
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  // An empty selection at the offset; takeStyle: the typing style becomes
  // that of the text there.
  virtual void SetInsertionPoint(int offset, bool takeStyle);
  virtual void SetSelectionRange(int start, int end);
  // Told after the selection or the caret changed.
  virtual void SelectionChanged() {}
  virtual void HideInsertionPoint();
  virtual void ToggleInsertionPoint();
  // Where the caret stands, in the image: its column and its top and
  // bottom.
  void CaretPlace(int32_t& x, int32_t& top, int32_t& bottom);
  virtual void CalculateIdealInsertionColumn();
  void GetSelectionRange(int* start, int* end) override;
  void SpendTime(const EventRecord& e) override;
  void ClickSelf(const SMouseDownEvent& e) override;
  void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;

  // The clipboard: 'TEXT' (the bytes as stored) and, with styled copy and
  // paste, 'styl' before it.
  virtual void CopyToClipboard();
  virtual void CutToClipboard();
  virtual void PasteFromClipboard();
  virtual bool PasteFromClipboardPossible();
  // Inserts the clipboard's 'TEXT' in place of the selection: where, and
  // how many characters were stored.
  virtual void PasteTextFromClipboard(int* start, int* count);
  // Called after every copy and cut.
  virtual void AddUnicodeToClipBoard() {}

  // The style-run record ('styl') of count characters from start: empty
  // when nothing is described or memory is short.
  std::vector<uint8_t> MakeScrapHandle(int start, int count);
  // Applies a style-run record, of the size given, to count characters from
  // start; runs past the record's end, at negative or decreasing offsets
  // are not used.
  void ApplyTextStyleFromScrap(std::span<const uint8_t> record, int start, int count);

  // A whole text laid out before it goes in: the lines that Clear followed
  // by InsertText of `text` (font code, each line end one CR) in the typing
  // style, with the style runs of `record` then applied to it (none when
  // empty), will make, found while the text stays as it is, asking
  // interrupted() now and then. The layouts of that change take these
  // lines when what they lay out is the same (anything else is laid out as
  // always), so that a long text can be refused part way through its
  // layout, its old text kept. False, nothing kept, when interrupted.
  bool PrepareWholeText(std::span<const uint8_t> text, std::span<const uint8_t> record,
                        const std::function<bool()>& interrupted);
  // Forgets the lines laid out ahead.
  void DropPreparedText();

  // A change made under the question of an interrupt: the layouts change()
  // causes ask interrupted() now and then (between the pieces of a long
  // line, every few dozen lines), and when it answers true the change is
  // taken back whole: the text, its styles, paragraphs and formats, the
  // settings, the selection, the undo record, the lines and the view are
  // as they were before it, and the answer is false. The notices a change
  // gives (changed, selection changed, limit reached) are given once it
  // has been made, and never for one taken back. Within another such
  // change, the same as change() (the outer one takes back both).
  virtual bool ChangeUnlessInterrupted(const std::function<void()>& change, const std::function<bool()>& interrupted);

  // The characters the text may hold: its limit (MaxLength, 0 for none),
  // within the engine's maximum.
  int64_t TextRoom() const;
  // The characters the text would hold with `count` characters of `text`
  // in place of the selection, or of the whole text (a CR LF is one).
  int64_t LengthWith(const char* text, int count, bool whole) const;

  // Read access for the other parts of the system and for tests.
  int32_t TextLength() const { return mTextLength; }
  std::string_view Text() const { return std::string_view(mText.get(), std::size_t(mTextLength)); }
  int32_t LineCount() const { return mLineCount; }
  int32_t LineStart(int line) const { return mLineStarts[line]; }
  int32_t LineOffset(int line) const { return mLineOffsets[line]; }
  int32_t StyleCount() const { return mStyleCount; }
  int32_t StyleCapacity() const { return mStyleCapacity; }
  const StyleInfo& Style(int index) const { return mStyles[index]; }
  int32_t ParaFormatCount() const { return mParaFormatCount; }
  const ParagraphInfo& ParaFormat(int index) const { return mParaFormats[index]; }
  uint16_t CharStyle(int offset) const { return mCharStyles[offset]; }
  int32_t CharWidth() const { return mCharWidth; }
  bool MonoSpaced() const { return mMonoSpaced != 0; }
  bool UniformStyle() const { return mUniformStyle != 0; }
  int32_t CurrentStyle() const { return mCurrentStyle; }
  int32_t InsertionPoint() const { return mInsertionPoint; }
  int32_t SelStart() const { return mSelStart; }
  int32_t SelEnd() const { return mSelEnd; }
  bool IsModified() const { return mModified != 0; }
  // The characters measured through the font so far, and the lines laid
  // out (the layout's work, which tests bound).
  int64_t MeasuredCharacters() const { return mMeasuredCharacters; }
  int64_t LinesLaidOut() const { return mLinesLaidOut; }

 protected:
  // FindWord's word around the character at offset, looked for no further
  // than from and to: its start (from when it starts there or before) and
  // its end (to when it ends there or after). A character that separates
  // words is a word of its own.
  void word_within(int offset, int from, int to, int& start, int& end) const;
  // Grows the line arrays at once to hold `lines` lines more than the text
  // has now (a whole file about to be inserted), so that laying the text
  // out does not grow them a thousand lines at a time; false when they
  // could not grow (they stay as they were).
  bool ReserveLines(int64_t lines);

  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
  void BeTarget() override;
  void DontBeTarget() override;

  // Width in pixels of a continuation line's hanging indent, 0 on a first
  // line.
  int32_t HangingIndentWidth(int line) const;
  bool IsFirstLineOfParagraph(int line) const;
  // The format of paragraph p, or null outside 0 .. mLastParagraph or for
  // an index beyond the table.
  const ParagraphInfo* ParagraphFormat(int paragraph) const;
  int32_t WrapWidth();
  int32_t AvailableWidth(const ParagraphInfo* format, bool firstLine, int32_t wrapWidth) const;
  TextStyle StyleOf(int index) const;
  int32_t StyleIndexAt(int offset) const;

  // Word wrap finds each line's end by measuring it once per character
  // while this is set (tests compare it with the quicker search).
  static bool sGeneralWrapScan;
  // Every deletion lays the whole text out again while this is set (tests
  // compare it with the quicker trim of whole lines, trim_lines).
  static bool sGeneralLayout;
  // No layout takes lines laid out ahead while this is set (tests compare
  // a load laid out ahead with one laid out as it goes in).
  static bool sNoLinesAhead;
  // Every width is measured from where it is asked for (no mark is kept
  // or taken), a point is found by measuring a line's characters one more
  // at a time, a line is drawn from its start and an edit lays the whole
  // text out again, while this is set (tests compare it with the quicker
  // ways).
  static bool sGeneralMeasure;
  // The most characters measured or drawn through the font at once: a
  // longer run (a line without word wrap may be a paragraph long) is taken
  // piece by piece from where its measure starts, so that measuring or
  // drawing it holds a bounded amount of memory, and its width cannot
  // overflow the font's measure. The measure from a line's start keeps a
  // mark at each piece's end. (Tests make it short.)
  static int32_t sMeasurePiece;

  // The scroll bars as the engine sees them.
  bool HasVerticalBar() const;
  bool VerticalBarShown() const;
  bool HorizontalBarShown() const;
  int32_t BarWidth() const;
  void AdjustBars();
  void FitBars();

  // Fields, in the order of the data model.
  int16_t mTextTraitsID = 0;
  uint16_t mAttributes = 0;
  std::unique_ptr<StyleInfo[]> mStyles;
  int32_t mStyleCount = 0;
  int32_t mStyleCapacity = 0;
  std::unique_ptr<ParagraphInfo[]> mParaFormats;
  int32_t mParaFormatCount = 0;
  int32_t mParaFormatCapacity = 0;
  int32_t mModified = 0;
  int32_t mRedrawSuppressed = 0;
  int32_t mBarsPending = 0;  // the bars wait for drawing to come back on
  int32_t mRecalcSuppressed = 0;
  int32_t mMonoSpaced = 0;
  int32_t mUniformStyle = 0;
  int32_t mPrinting = 0;
  // The page drawn on while printing.
  GrafPtr mPrintPort = nullptr;
  int32_t mInsertionPoint = 0;
  int32_t mCaretVisible = 0;
  int32_t mIdealColumn = 0;
  int32_t mLastBlinkTicks = 0;
  int32_t mSelStart = 0;
  int32_t mSelEnd = 0;
  int32_t mKeepSelection = 0;
  int16_t mCharWidth = 0;
  int32_t mMarginsSet = 0;
  int32_t mLeftMargin = 0;
  int32_t mRightMargin = 0;
  int32_t mTopMargin = 0;
  int32_t mBottomMargin = 0;
  int32_t mTabStop = 4;
  int32_t mHangingIndent = 0;
  int32_t mTextLength = 0;
  int32_t mTextCapacity = 0;
  std::unique_ptr<char[]> mText;
  int32_t mMaxLength = 0;
  std::unique_ptr<uint16_t[]> mCharStyles;
  int32_t mCurrentStyle = 0;
  int32_t mStyledCopy = 0;
  int32_t mStyledPaste = 0;
  std::unique_ptr<uint16_t[]> mParaIndex;
  int32_t mLastParagraph = 0;
  int32_t mParaIndexCapacity = 0;
  int32_t mLineCapacity = 0;
  std::unique_ptr<int32_t[]> mLineStarts;
  int32_t mLineCount = 0;
  std::unique_ptr<int32_t[]> mLineOffsets;
  // Each line's measured width (with its hanging indent), kept with the
  // line so that lines that stay need not be measured again.
  std::unique_ptr<int32_t[]> mLineWidths;
  // Each line's reach: the last character its layout read (the first that
  // did not fit, its CR, or the text's length for a line that ends the
  // text). A change at or before it may change the line; one after it
  // cannot, so that an edit lays out again only from the first line that
  // reaches it.
  std::unique_ptr<int32_t[]> mLineReach;
  // The line table waits for a layout of the whole text (the text changed
  // while layout was suppressed).
  int32_t mLinesStale = 0;
  // The characters whose styles changed since their lines were laid out
  // (a colour, which lays nothing out, but is measured apart): the next
  // layout of an edit lays their lines out too. Empty when from >= to.
  int32_t mRestyledFrom = 0, mRestyledTo = 0;
  // Moves that range with an edit that replaced the characters from at to
  // oldEnd by those up to newEnd.
  void restyled_edited(int32_t at, int32_t oldEnd, int32_t newEnd);
  int32_t mBorder = 0;
  int32_t mUndoEnabled = 0;
  // The one-level undo record.
  int32_t mUndoStart = 0;
  int32_t mUndoDeletedLength = 0;
  std::vector<char> mUndoDeletedText;
  int32_t mUndoTextOffset = 0;
  std::vector<uint8_t> mUndoDeletedStyles;
  int32_t mUndoTypedLength = 0;
  // What the last InsertText did: whether it removed a selection and how
  // many characters it stored; and a count of the changes of the text, so
  // that a caller tells a refused change from a made one.
  bool mInsertRemoved = false;
  int32_t mInsertStored = 0;
  uint32_t mTextStamp = 0;
  // The characters measured through the font and the lines laid out so far
  // (the layout's work, which tests bound), and the layouts that took lines
  // laid out ahead.
  int64_t mMeasuredCharacters = 0;
  int64_t mLinesLaidOut = 0;
  int32_t mPreparedTaken = 0;

  // Thrown by a layout (or other long work of a change) that was asked and
  // told to stop; caught where the change began, which takes it back.
  struct LayoutInterrupted {};
  // Within a change made under the question of an interrupt, that question
  // (as its layouts ask it): whether the change is to stop now. False
  // outside such a change.
  bool InterruptAsked() const;

  // The notices a change gives, told at once or, within a change made
  // under the question of an interrupt, once it stands.
  enum class Notice { kChanged, kSelectionChanged, kLimitReached };
  void tell(Notice notice);
  // While a deletion's lines are not yet laid out, the selection's notice
  // waits (a listener reads the lines): held, and due once told.
  bool mSelectionNoticeHeld = false;
  bool mSelectionNoticeDue = false;

  // Widths measured along the text and kept: for each place a measure
  // started from (a line's start) and its start column, the width and the
  // column reached after every piece (sMeasurePiece characters). A measure
  // from there takes the last mark within it and measures only the rest,
  // so that, once a line is laid out, any position on it costs the measure
  // of a piece or so, however long the line. The marks state what the
  // text measures: an edit keeps those before it and moves those after it
  // with the text; a change of styles forgets those across it.
  struct WidthMark {
    int32_t column = 0;
    int64_t width = 0;
  };
  struct MeasuredRun {
    int32_t start = 0, startColumn = 0;
    std::vector<WidthMark> marks;  // mark k after (k + 1) pieces
  };
  struct Measures {
    std::vector<MeasuredRun> runs;  // by start
    // What every width depends on besides the text and its styles: the
    // monospaced switch, the character width and the tab stop they were
    // measured with.
    std::array<int32_t, 3> basis{};
    // The last widths measured from where marks belong (start, start
    // column, count, width): a caret's place is asked for several times
    // over between two changes.
    std::array<std::array<int32_t, 4>, 4> recent{};
    std::size_t recentCount = 0, recentNext = 0;
  };
  Measures mMeasures;
  // The marks of the measure from start at column; made (empty) when asked
  // to, else null when there are none.
  MeasuredRun* measured_run(int32_t start, int32_t column, bool make);
  // After the characters from at to oldEnd were replaced by those from at
  // to newEnd: the marks before at stay, those of measures that start at
  // oldEnd or after move with the text, the rest go.
  void measures_edited(int32_t at, int32_t oldEnd, int32_t newEnd);
  // The characters from..to changed in place (their styles).
  void forget_measures(int32_t from, int32_t to) { measures_edited(from, to, to); }
  const int32_t* recent_width(int32_t start, int32_t column, int32_t count);
  void remember_width(int32_t start, int32_t column, int32_t count, int32_t width);
  void forget_recent_widths() { mMeasures.recentCount = mMeasures.recentNext = 0; }
  void forget_all_measures() {
    mMeasures.runs.clear();
    forget_recent_widths();
  }
  // The smallest n from 1 to count whose measure (from start, at column)
  // is wider than limit, or count + 1 when none is: found through the
  // marks and a few measures of a piece at most (widths grow no narrower
  // as characters are added).
  int32_t count_wider(int start, int count, int column, int64_t limit);
  // The last mark of the measure from start (at column), within count
  // characters, whose width is below limit: the characters before it, the
  // column and width there; false when there is none.
  bool mark_below(int start, int count, int column, int64_t limit, int32_t& n, int32_t& markColumn, int64_t& width);
  // The last mark kept of the measure from start (at column) within count
  // characters, measuring nothing: the characters before it and the column
  // there; false when there is none.
  bool mark_within(int start, int count, int column, int32_t& n, int32_t& markColumn);

 private:
  // What a layout's line loop found, for its finishing steps: the lines
  // from firstChanged up to lastLine are placed by their formats.
  struct LayoutExtent {
    int64_t totalHeight = 0;
    int32_t widest = 0;
    int firstChanged = 0;
    int firstParagraph = 0;
    int lastLine = 0;
  };
  // Where a layout's line loop starts, and where it may stop.
  struct LayoutFrom {
    int line = 0;  // the lines before it stand
    int32_t pos = 0;
    int paragraph = 0;
    int64_t totalHeight = 0;  // of the lines before, with the margins
    int32_t widest = 0;
    // The first line's start stands as the lines before it left it (the
    // punctuation rule is not asked again there).
    bool startStands = false;
    // Told before a line is laid out (its entries and the next line's
    // start about to be written).
    std::function<void(int line)> before_line;
    // Asked at each later line's start: true when the old lines take over
    // from there (the loop then ends, that line not laid out).
    std::function<bool(int32_t pos)> rejoins;
  };
  // The text, its styles, paragraphs, lines and selection: what a whole
  // text laid out ahead puts in place for its layout, and takes back.
  struct TextContents {
    std::unique_ptr<StyleInfo[]> styles;
    int32_t styleCount = 0, styleCapacity = 0, currentStyle = 0, uniformStyle = 0;
    int32_t insertionPoint = 0, selStart = 0, selEnd = 0;
    std::unique_ptr<char[]> text;
    int32_t textLength = 0, textCapacity = 0;
    std::unique_ptr<uint16_t[]> charStyles;
    std::unique_ptr<uint16_t[]> paraIndex;
    int32_t lastParagraph = 0, paraIndexCapacity = 0;
    std::unique_ptr<int32_t[]> lineStarts, lineOffsets, lineWidths, lineReach;
    int32_t lineCount = 0, lineCapacity = 0, linesStale = 0;
    Measures measures;
  };
  // A state of the text as a whole layout reads it, and the lines it made.
  struct PreparedLines {
    std::vector<StyleInfo> styles;
    int32_t currentStyle = 0, uniformStyle = 0;
    // The characters' style indexes as runs: where each starts, its index.
    std::vector<std::pair<int32_t, uint16_t>> styleRuns;
    std::vector<int32_t> starts, offsets, widths, reach;
    int32_t lineCount = 0;
    LayoutExtent extent;
    Measures measures;
  };
  struct PreparedText {
    // What every layout of the change reads alike: the text, the
    // paragraphs' formats, the pane's measures and switches.
    TextContents contents;
    std::vector<std::pair<int32_t, uint16_t>> paragraphRuns;
    std::vector<ParagraphInfo> formats;
    std::array<int32_t, 12> settings{};
    std::vector<PreparedLines> layouts;
  };
  // RecalculateText's layout, the marks kept.
  void relayout(bool atEnd, int insertPos);
  // Where RecalculateText's layout starts: the last line when appending at
  // the end of uniform text, else the start.
  LayoutFrom layout_from(bool atEnd, int insertPos);
  // The line loop of a layout: false, the lines unfinished, when
  // interrupted (null: never). rejoined: the loop ended where the old
  // lines take over (at out.lastLine), the sentinel not written.
  bool make_lines(const LayoutFrom& from, const std::function<bool()>* interrupted, LayoutExtent& out,
                  bool* rejoined = nullptr);
  // The layout after an edit that replaced the characters from at to
  // oldEnd by those up to newEnd: the lines from the first that reached
  // the change to where the old lines (moved with the text) take over
  // again; the lines a whole layout gives. joined: the paragraph the edit
  // ends in took another's format (old lines take over only past its end).
  void lay_out_edit(int32_t at, int32_t oldEnd, int32_t newEnd, bool joined);
  // The lines placed by their paragraphs' formats, and the caret's place
  // on an empty last line.
  void finish_lines(const LayoutExtent& extent);
  // A layout takes the lines laid out ahead of the same state: true when
  // it did.
  bool take_prepared_lines(bool atEnd, int insertPos);
  void swap_contents(TextContents& other);
  std::array<int32_t, 12> layout_settings();
  bool same_as_prepared(const PreparedLines& lines) const;
  std::unique_ptr<PreparedText> mPrepared;

  // What a change made under the question of an interrupt takes back: the
  // settings, tables, selection, marks and view as they were (kept when it
  // begins), the lines, paragraphs, undo record and characters' styles as
  // they were (kept before the first change of each), and the edits of the
  // text in order (each taken back, the last first).
  struct TextEditBack {
    enum Kind { kInserted, kDeleted, kStyles } kind;
    int32_t at = 0, count = 0;
    std::string text;              // kDeleted: the characters deleted
    std::vector<uint16_t> styles;  // kDeleted: theirs; kStyles: every character's
  };
  struct Rollback {
    std::function<bool()> interrupted;
    // Cleared when something could not be kept: the change is then made
    // as always, its layouts asking nothing.
    bool asking = true;
    std::vector<Notice> held;
    std::vector<TextEditBack> edits;
    bool stylesKept = false;
    bool linesKept = false;
    std::vector<int32_t> starts, offsets, widths, reach;
    int32_t lineCount = 0;
    bool paragraphsKept = false;
    std::vector<uint16_t> paraIndex;
    int32_t lastParagraph = 0;
    bool undoKept = false;
    std::vector<char> undoText;
    std::vector<uint8_t> undoStyles;
    std::array<int32_t, 5> undo{};  // start, deleted length, text offset, typed length, enabled
    std::vector<StyleInfo> styleTable;
    std::vector<ParagraphInfo> formats;
    int32_t currentStyle = 0, uniformStyle = 0, monoSpaced = 0;
    uint16_t attributes = 0;
    int16_t charWidth = 0;
    std::array<int32_t, 8> settings{};  // margins set, four margins, tab stop, hanging indent, kept selection
    std::array<int32_t, 14> state{};    // selection, caret, flags, counts (see roll_back)
    uint32_t textStamp = 0;
    Measures measures;
    SDimension32 image{};
    SPoint32 scrolled{}, unit{};
  };
  std::unique_ptr<Rollback> mRollback;
  // The question the layouts ask: that of the change under way, or null.
  const std::function<bool()>* layout_interrupt() const {
    return mRollback && mRollback->asking ? &mRollback->interrupted : nullptr;
  }
  // Before the first change of each within such a change: kept as it is.
  void keep_lines();
  void keep_styles();
  void keep_paragraphs();
  void keep_undo();
  // An insertion of count characters at at, just made; a deletion of count
  // characters at at, about to be made.
  void kept_insertion(int32_t at, int32_t count);
  void kept_deletion(int32_t at, int32_t count);
  // Nothing more is kept: the change goes on as always.
  void stop_keeping();
  void roll_back();

  void draw_line(int line, int32_t top, const SRect32& visible, const Rect& frame);
  void draw_bullet(int32_t left, int32_t baseline, int styleOffset, int pointSize);
  void draw_empty_paragraph_bullet();
  bool empty_bulleted_last_paragraph_shown() const;
  void layout_alignment(int firstLine, int paragraph, int lastLine);
  // tooWide: with overflow, the first character that did not fit.
  int32_t wrap_point(int32_t pos, int32_t lineEnd, int32_t hangColumns, int32_t room, bool& overflow,
                     int32_t& tooWide);
  // MeasureTextWidth's width, asking interrupted() (when given) between
  // pieces of a long run; -1 when it answered true. keep: the measure
  // starts where marks belong (a line's start), and takes and keeps them.
  int32_t measure_width(int start, int count, int startColumn, const std::function<bool()>* interrupted,
                        bool keep = true);
  const std::array<int32_t, 256>& character_widths(int style);
  int32_t line_top(int line);
  int32_t line_ascent(int line);
  int32_t line_left(int line);
  void range_to_region(int start, int end, bool toBottom, Region& out);
  template <class Field>
  void set_paragraph_field(int start, int count, Field field);
  template <class Change>
  void change_styles(int start, int count, Change change);
  void whole_text_font_changed(int fontNumber, int pointSize);
  const ParagraphInfo& format_at(int offset);
  // Editing helpers.
  int32_t stored_length(const char* text, int count) const;
  bool grow_text(int32_t storedLength);
  // Replaces the line arrays by arrays of `capacity` entries holding the
  // old ones; false when they could not be had (the old ones stay).
  bool grow_lines(int64_t capacity);
  int paragraph_of(int offset) const;
  // Whole lines deleted from the start of a text without word wrap in one
  // line height (a session trimmed): the lines that stay keep their layout,
  // their starts moved back; nothing is measured again. False when the
  // deletion is of another kind (the whole text is laid out instead).
  bool trim_lines(int start, int count);
  void fit_image(int64_t totalHeight, int32_t widest);
  void insert_paragraphs(int paragraph, int count);
  void remove_paragraphs(int start, int count);
  void redraw_after_edit(int start, int oldLineCount, int lineBefore);
  // Cursor movement helpers.
  int word_left(int position);
  int word_right(int position);
  int paragraph_up(int position);
  int paragraph_down(int position);
  int vertical_target(int origin, bool up);
  int line_last_offset(int line);
  void page_scroll(bool down);
  // Puts the selection on the clipboard: 'styl' first when a record is
  // given, then 'TEXT'.
  void put_selection_on_clipboard(const std::vector<uint8_t>& styles);
  void forget_undo() { mUndoDeletedLength = mUndoTypedLength = 0; }
  // Each character's width alone, per font, size and face: the wrap
  // search's guide.
  std::vector<std::pair<TextStyle, std::array<int32_t, 256>>> mCharacterWidths;
  // The wrap search's guessed widths of a line's first characters, and the
  // widths it measured (count, width).
  std::vector<int32_t> mWrapGuide;
  std::vector<std::pair<int32_t, int32_t>> mWrapMeasured;
  // How far the guess fell short of the last measurement, per 1024
  // characters.
  int32_t mWrapCorrection = 0;
};

// The point size a bullet is drawn in for text of the given size: the
// largest of size, size - 10, size - 20 ... at which it is narrower than a
// bullet's room (the smallest positive one tried when none is).
int BulletPointSize(int16_t fontNumber, int16_t face, int32_t size);

// Registers 'MTXT' (the engine) and 'MRIC' (the environment's rich edit) for
// layouts.
void RegisterTextEngineClasses();

}  // namespace zolt
