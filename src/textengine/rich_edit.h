// TRichEdit: the form layer's rich-edit control, the text engine dressed as
// a control: text and selection properties, read-only, word wrap, modified,
// maximum length and hide-selection switches, a border, the alignment, the
// selection's character attributes (SelAttributes) and paragraph
// attributes (Paragraph), protection with an asking event, change and
// selection events, fonts that restyle the whole text, and pages for
// printing.
#pragma once

#include "forms/closures.h"
#include "forms/property.h"
#include "textengine/text_edit.h"

namespace zolt {

class TRichEdit;

// The character attributes of a rich edit's selection: reading gives those
// of the last selected character (of the caret without a selection),
// writing applies to the selection (to the typing style without one).
class TRichEditAttributes : public TTextAttributes {
 public:
  explicit TRichEditAttributes(TRichEdit* edit);
  virtual ~TRichEditAttributes() = default;
  // The font's number, size, style and colour, one after the other.
  virtual void Assign(TFont* font);

  uint32_t GetProperty_Color();
  uint32_t SetProperty_Color(uint32_t colour);
  int GetProperty_Style();
  int SetProperty_Style(int style);
  // Protected text: the user's edits leave the characters as they are
  // (MTextEdit::UserMayChange); a program still changes them.
  bool GetProperty_Protected();
  bool SetProperty_Protected(bool on);

  using PropertyTAColor = Property<TRichEditAttributes, uint32_t, &TRichEditAttributes::GetProperty_Color,
                                   &TRichEditAttributes::SetProperty_Color>;
  using PropertyTAStyle = Property<TRichEditAttributes, int, &TRichEditAttributes::GetProperty_Style,
                                   &TRichEditAttributes::SetProperty_Style>;
  using PropertyTAProtected = Property<TRichEditAttributes, bool, &TRichEditAttributes::GetProperty_Protected,
                                       &TRichEditAttributes::SetProperty_Protected>;
  PropertyTAColor Color{this};
  PropertyTAStyle Style{this};
  PropertyTAProtected Protected{this};

 private:
  // The last selected character, or the caret.
  int offset() const;
  TRichEdit* mRichEdit;
};

// The paragraph attributes of a rich edit's selection: reading gives those
// of the paragraph at the last selected character (or the caret), writing
// applies to the selected paragraphs.
class TParagraphAttributes {
 public:
  explicit TParagraphAttributes(TRichEdit* edit) : mRichEdit(edit) {}

  int GetProperty_Alignment();
  int SetProperty_Alignment(int alignment);
  int GetProperty_FirstIndent();
  int SetProperty_FirstIndent(int pixels);
  int GetProperty_LeftIndent();
  int SetProperty_LeftIndent(int pixels);
  int GetProperty_RightIndent();
  int SetProperty_RightIndent(int pixels);
  int GetProperty_Numbering();
  int SetProperty_Numbering(int numbering);

  using PropertyPAAlignment = Property<TParagraphAttributes, int, &TParagraphAttributes::GetProperty_Alignment,
                                       &TParagraphAttributes::SetProperty_Alignment>;
  using PropertyPAFirstIndent = Property<TParagraphAttributes, int, &TParagraphAttributes::GetProperty_FirstIndent,
                                         &TParagraphAttributes::SetProperty_FirstIndent>;
  using PropertyPALeftIndent = Property<TParagraphAttributes, int, &TParagraphAttributes::GetProperty_LeftIndent,
                                        &TParagraphAttributes::SetProperty_LeftIndent>;
  using PropertyPARightIndent = Property<TParagraphAttributes, int, &TParagraphAttributes::GetProperty_RightIndent,
                                         &TParagraphAttributes::SetProperty_RightIndent>;
  using PropertyPANumbering = Property<TParagraphAttributes, int, &TParagraphAttributes::GetProperty_Numbering,
                                       &TParagraphAttributes::SetProperty_Numbering>;
  PropertyPAAlignment Alignment{this};
  PropertyPAFirstIndent FirstIndent{this};
  PropertyPALeftIndent LeftIndent{this};
  PropertyPARightIndent RightIndent{this};
  PropertyPANumbering Numbering{this};

  // The tab stops (pixels) of the paragraph at the last selected character
  // (or the caret); setting gives the selected paragraphs these stops, at
  // most kMaxTabStops of them.
  std::vector<int32_t> GetTabs();
  void SetTabs(std::span<const int32_t> stops);

 private:
  int offset() const;
  void range(int& start, int& count) const;
  TRichEdit* mRichEdit;
};

class TRichEdit : public MTextEdit, public BorderStyleOwner {
 public:
  // From a layout: the engine's data; no border.
  explicit TRichEdit(LStream* stream);
  // For forms made by code: a one-pixel border, bound to the container's
  // left and top, margins 2 at the top and left; word-wrapped, it takes
  // Return (WantReturns).
  explicit TRichEdit(TComponent* owner);
  ~TRichEdit() override = default;

  void InitRichEdit();

  void SetFocus() override;
  // A text that cannot be selected (a sample) takes no keyboard from Tab.
  bool ValidTargetForTab(bool mustBeShowing) override {
    return HasAttribute(kTextSelectable) && MTextEdit::ValidTargetForTab(mustBeShowing);
  }
  virtual void ProtectText(bool on) { mProtected = on; }
  bool IsProtected() const { return mProtected; }

  // Also takes back the pane's font, its bars, its option words and
  // whether it takes Return.
  bool ChangeUnlessInterrupted(const std::function<void()>& change,
                               const std::function<bool()>& interrupted) override;

  // The font's notifications restyle the whole text.
  void FontChanged() override;
  void FontSizeChanged() override;
  void FontColourChanged() override;
  void FontStyleChanged() override;

  virtual int GetProperty_Alignment();
  virtual int SetProperty_Alignment(int alignment);
  virtual bool GetProperty_ReadOnly();
  virtual bool SetProperty_ReadOnly(bool readOnly);
  virtual bool GetProperty_CanUndo() { return MTextEdit::CanUndo(); }
  virtual int GetProperty_SelStart() { return mSelStart; }
  // A negative start: the end of the text.
  virtual int SetProperty_SelStart(int start);
  virtual int GetProperty_SelLength() { return mSelEnd - mSelStart; }
  // A negative length: to the end of the text.
  virtual int SetProperty_SelLength(int length);
  virtual const AnsiString& GetProperty_SelText();
  virtual void SetProperty_SelText(const AnsiString& text);
  const char* GetProperty_Text_cstr() override;
  const AnsiString& GetProperty_Text() override;
  void SetProperty_Text(const AnsiString& text) override;
  virtual bool GetProperty_HideSelection() { return mKeepSelection == 0; }
  virtual bool SetProperty_HideSelection(bool hide);
  virtual int GetProperty_MaxLength() { return mMaxLength; }
  virtual int SetProperty_MaxLength(int length) { return mMaxLength = length; }
  virtual bool GetProperty_Modified() { return mModified != 0; }
  virtual bool SetProperty_Modified(bool modified) { return (mModified = modified) != 0; }
  virtual bool GetProperty_WordWrap() { return HasAttribute(kTextWordWrap); }
  // Also sets WantReturns: a text whose lines wrap takes Return itself.
  virtual bool SetProperty_WordWrap(bool wrap);
  int GetProperty_BorderStyle() override { return mBorder; }
  int SetProperty_BorderStyle(int style) override;

  // The engine's hooks made into the control's events.
  void ContentsAboutToChange(int start, int count, bool& allow) override;
  void ContentsChanged() override;
  void SelectionChanged() override;
  void CharacterCountLimitReached() override;
  void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;
  void Draw(RgnHandle superDrawRgn) override;

  // Prints the whole text, page by page, on the printer's job: the view is
  // lent a page-sized frame (the text laid out to the page's width) without
  // its scroll bars, then given back with its selection. The argument is
  // not used. Throws LException('nilP') when no job can start. Within a
  // change made under the question of an interrupt (ChangeUnlessInterrupted)
  // its layouts and each page ask the question, and an interrupt abandons
  // the job (TPrinter::Abort: nothing printed, no file) and takes the pane
  // back as it was.
  virtual void Print(const AnsiString& title);

  // Pages for printing: across, the frame widths that cover the image;
  // down, the frame heights filled with whole lines.
  void CountPanels(uint32_t& across, uint32_t& down);
  // Scrolls to a page (1-based, across first); false when there is none.
  bool ScrollToPanel(uint32_t across, uint32_t down);

  using PropertyAlignment =
      Property<TRichEdit, int, &TRichEdit::GetProperty_Alignment, &TRichEdit::SetProperty_Alignment>;
  using PropertyReadOnly =
      Property<TRichEdit, bool, &TRichEdit::GetProperty_ReadOnly, &TRichEdit::SetProperty_ReadOnly>;
  using PropertyCanUndo = Property<TRichEdit, bool, &TRichEdit::GetProperty_CanUndo>;
  using PropertySelStart =
      Property<TRichEdit, int, &TRichEdit::GetProperty_SelStart, &TRichEdit::SetProperty_SelStart>;
  using PropertySelLength =
      Property<TRichEdit, int, &TRichEdit::GetProperty_SelLength, &TRichEdit::SetProperty_SelLength>;
  using PropertySelText =
      Property<TRichEdit, AnsiString, &TRichEdit::GetProperty_SelText, &TRichEdit::SetProperty_SelText>;
  using PropertyHideSelection =
      Property<TRichEdit, bool, &TRichEdit::GetProperty_HideSelection, &TRichEdit::SetProperty_HideSelection>;
  using PropertyMaxLength =
      Property<TRichEdit, int, &TRichEdit::GetProperty_MaxLength, &TRichEdit::SetProperty_MaxLength>;
  using PropertyModified =
      Property<TRichEdit, bool, &TRichEdit::GetProperty_Modified, &TRichEdit::SetProperty_Modified>;
  using PropertyWordWrap =
      Property<TRichEdit, bool, &TRichEdit::GetProperty_WordWrap, &TRichEdit::SetProperty_WordWrap>;

  // The control's Text property (the engine's Text() view is hidden here).
  using TControl::Text;
  PropertyBorderStyle BorderStyle{this};
  PropertyHideSelection HideSelection{this};
  PropertySelStart SelStart{this};
  PropertySelLength SelLength{this};
  PropertySelText SelText{this};
  PropertyMaxLength MaxLength{this};
  PropertyModified Modified{this};
  PropertyReadOnly ReadOnly{this};
  TParagraphAttributes* Paragraph = nullptr;
  TRichEditAttributes* SelAttributes = nullptr;
  PropertyWordWrap WordWrap{this};
  PropertyAlignment Alignment{this};
  PropertyCanUndo CanUndo{this};
  NotifyEventHandler OnChange;
  NotifyEventHandler OnCharacterCountLimit;
  ProtectChangeEventHandler OnProtectChange;
  NotifyEventHandler OnSelectionChange;
  // Two option words that the window interface sets and reports (1 and 0
  // when made); the engine gives them no meaning of its own.
  int32_t FirstOption = 1;
  int32_t SecondOption = 0;

 protected:
  bool mProtected = false;
  AnsiString mSelTextCopy;
  AnsiString mTextCopy;
  TRichEditAttributes mAttributesObject{this};
  TParagraphAttributes mParagraphObject{this};

 private:
  // The first line of each page down.
  std::vector<int> page_first_lines();
  // The font is being put back as it was: its notification changes
  // nothing.
  bool mFontPutBack = false;
};

}  // namespace zolt
