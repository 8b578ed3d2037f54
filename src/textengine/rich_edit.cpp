// TRichEdit: the properties, attribute objects, protection, events, font
// hooks and pages of the rich-edit control.
#include "textengine/rich_edit.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/colour.h"
#include "forms/printer.h"
#include "platform/controls.h"
#include "platform/host.h"

namespace zolt {

// The selection's character attributes.

TRichEditAttributes::TRichEditAttributes(TRichEdit* edit) : TTextAttributes(edit), mRichEdit(edit) {}

int TRichEditAttributes::offset() const {
  int start = 0, end = 0;
  mRichEdit->GetSelectionRange(&start, &end);
  return end > start ? end - 1 : start;
}

uint32_t TRichEditAttributes::GetProperty_Color() { return mRichEdit->GetTextColour(offset()); }

uint32_t TRichEditAttributes::SetProperty_Color(uint32_t colour) {
  int start = 0, end = 0;
  mRichEdit->GetSelectionRange(&start, &end);
  mRichEdit->SetTextColour(start, end - start, colour);
  return colour;
}

int TRichEditAttributes::GetProperty_Style() { return mRichEdit->GetTextStyle(offset()); }

int TRichEditAttributes::SetProperty_Style(int style) {
  int start = 0, end = 0;
  mRichEdit->GetSelectionRange(&start, &end);
  mRichEdit->SetTextStyle(start, end - start, style);
  return style;
}

bool TRichEditAttributes::GetProperty_Protected() { return mRichEdit->GetTextProtected(offset()); }

bool TRichEditAttributes::SetProperty_Protected(bool on) {
  int start = 0, end = 0;
  mRichEdit->GetSelectionRange(&start, &end);
  mRichEdit->SetTextProtected(start, end - start, on);
  return on;
}

void TRichEditAttributes::Assign(TFont* font) {
  if (!font) return;
  int start = 0, end = 0;
  mRichEdit->GetSelectionRange(&start, &end);
  const bool wasDrawing = mRichEdit->SetRedraw(false);
  TextTraitsRecord traits;
  font->MakeTextTraitsRecord(traits);
  mRichEdit->SetTextFontNumber(start, end - start, traits.fontNumber);
  mRichEdit->SetTextFontPointSize(start, end - start, font->Size);
  mRichEdit->SetTextStyle(start, end - start, font->Style);
  mRichEdit->SetTextColour(start, end - start, font->Color);
  mRichEdit->SetRedraw(wasDrawing);
  if (wasDrawing) {
    mRichEdit->Refresh();
    mRichEdit->ShowCharPosition(end);
  }
}

// The selection's paragraph attributes.

int TParagraphAttributes::offset() const {
  int start = 0, end = 0;
  mRichEdit->GetSelectionRange(&start, &end);
  return end > start ? end - 1 : start;
}

void TParagraphAttributes::range(int& start, int& count) const {
  int end = 0;
  mRichEdit->GetSelectionRange(&start, &end);
  count = end - start;
}

#define ZOLT_PARAGRAPH_ATTRIBUTE(Name, Getter, Setter, Cast)     \
  int TParagraphAttributes::GetProperty_##Name() { return int(mRichEdit->Getter(offset())); } \
  int TParagraphAttributes::SetProperty_##Name(int value) {      \
    int start = 0, count = 0;                                    \
    range(start, count);                                         \
    mRichEdit->Setter(start, count, Cast(value));                \
    return value;                                                \
  }
ZOLT_PARAGRAPH_ATTRIBUTE(Alignment, GetParagraphAlignment, SetParagraphAlignment, int)
ZOLT_PARAGRAPH_ATTRIBUTE(FirstIndent, GetParagraphFirstIndent, SetParagraphFirstIndent, int)
ZOLT_PARAGRAPH_ATTRIBUTE(LeftIndent, GetParagraphLeftIndent, SetParagraphLeftIndent, int)
ZOLT_PARAGRAPH_ATTRIBUTE(RightIndent, GetParagraphRightIndent, SetParagraphRightIndent, int)
ZOLT_PARAGRAPH_ATTRIBUTE(Numbering, GetParagraphNumberingStyle, SetParagraphNumberingStyle, TNumberingStyle)
#undef ZOLT_PARAGRAPH_ATTRIBUTE

std::vector<int32_t> TParagraphAttributes::GetTabs() { return mRichEdit->GetParagraphTabs(offset()); }

void TParagraphAttributes::SetTabs(std::span<const int32_t> stops) {
  int start = 0, count = 0;
  range(start, count);
  mRichEdit->SetParagraphTabs(start, count, stops);
}

// The control.

TRichEdit::TRichEdit(LStream* stream) : MTextEdit(stream) { InitRichEdit(); }

TRichEdit::TRichEdit(TComponent* owner) : MTextEdit(owner) {
  InitRichEdit();
  // Word-wrapped, it takes Return as a new line.
  WantReturns = HasAttribute(kTextWordWrap) ? 1 : 0;
  SetProperty_BorderStyle(1);
  SetFrameBinding(SBooleanRect{true, true, false, false});
  SetMargins(2, 2, 0, 0);
}

void TRichEdit::InitRichEdit() {
  SelAttributes = &mAttributesObject;
  Paragraph = &mParagraphObject;
  mProtected = false;
  mFont.GetFontStyle()->size = int16_t(Style(0).pointSize);
}

void TRichEdit::SetFocus() {
  LCommander* super = GetSuperCommander();
  if (!super) return;
  if (super->IsOnDuty()) {
    TComponent::SetActiveControl(this);
    LCommander::SwitchTarget(this);
  } else {
    super->SetLatentSub(this);
  }
}

bool TRichEdit::ChangeUnlessInterrupted(const std::function<void()>& change,
                                        const std::function<bool()>& interrupted) {
  // What the pane keeps outside the engine.
  const TFont font(mFont);
  const TScrollStyle bars = GetProperty_ScrollStyle();
  bool hideHorizontal = false, hideVertical = false;
  GetHideScrollBars(hideHorizontal, hideVertical);
  const int32_t first = FirstOption, second = SecondOption, wantReturns = WantReturns;
  // Each bar's place in the pane's frame and its size.
  struct BarFrame {
    LScrollBar* bar;
    SPoint32 at;
    SDimension16 size;
  };
  SPoint32 origin;
  GetFrameLocation(origin);
  std::vector<BarFrame> frames;
  for (LScrollBar* bar : {mHorizBar, mVertBar}) {
    if (!bar) continue;
    BarFrame f{bar, {}, {}};
    bar->GetFrameLocation(f.at);
    bar->GetFrameSize(f.size);
    frames.push_back(f);
  }
  if (MTextEdit::ChangeUnlessInterrupted(change, interrupted)) return true;
  mFontPutBack = true;
  mFont.Assign(&font);
  mFontPutBack = false;
  SetProperty_ScrollStyle(bars);
  SetHideScrollBars(hideHorizontal, hideVertical);
  for (const BarFrame& f : frames) {
    f.bar->ResizeFrameTo(f.size.width, f.size.height, true);
    f.bar->PlaceInSuperFrameAt(f.at.h - origin.h, f.at.v - origin.v, true);
  }
  FirstOption = first;
  SecondOption = second;
  WantReturns = wantReturns;
  return false;
}

void TRichEdit::FontChanged() {
  if (mFontPutBack) return;
  TextTraitsRecord traits;
  mFont.MakeTextTraitsRecord(traits);
  SetAllTextToFont(traits);
}

void TRichEdit::FontSizeChanged() { SetTextFontPointSize(0, -1, mFont.Size); }

void TRichEdit::FontColourChanged() { SetTextColour(0, -1, mFont.Color); }

void TRichEdit::FontStyleChanged() {
  SetTextStyle(0, -1, mFont.Style);
  Refresh();
}

int TRichEdit::GetProperty_Alignment() { return ParaFormat(0).alignment; }

int TRichEdit::SetProperty_Alignment(int alignment) {
  for (int i = 0; i < mParaFormatCount; ++i) mParaFormats[i].alignment = int16_t(alignment);
  RecalculateText(false, 0);
  RedrawTextRange(0, mTextLength, true);
  return alignment;
}

bool TRichEdit::GetProperty_ReadOnly() { return !HasAttribute(kTextEditable); }

bool TRichEdit::SetProperty_ReadOnly(bool readOnly) {
  SetAttribute(kTextEditable, !readOnly);
  return readOnly;
}

int TRichEdit::SetProperty_SelStart(int start) {
  if (start < 0) start = mTextLength;
  SetSelectionRange(start, start);
  return start;
}

int TRichEdit::SetProperty_SelLength(int length) {
  const int64_t end = length < 0 ? int64_t(mTextLength) : int64_t(mSelStart) + length;
  SetSelectionRange(mSelStart, int(std::min<int64_t>(end, mTextLength)));
  return length;
}

const AnsiString& TRichEdit::GetProperty_SelText() {
  mSelTextCopy = AnsiString(mText.get() + mSelStart, mSelEnd - mSelStart);
  return mSelTextCopy;
}

void TRichEdit::SetProperty_SelText(const AnsiString& text) { InsertText(text.c_str(), text.Length(), -1); }

const char* TRichEdit::GetProperty_Text_cstr() {
  // The buffer always has room for one more byte.
  mText[mTextLength] = 0;
  return mText.get();
}

const AnsiString& TRichEdit::GetProperty_Text() {
  mTextCopy = AnsiString(mText.get(), mTextLength);
  return mTextCopy;
}

void TRichEdit::SetProperty_Text(const AnsiString& text) {
  Refresh();
  SelectAll();
  InsertText(text.c_str(), text.Length(), -1);
}

bool TRichEdit::SetProperty_HideSelection(bool hide) {
  const int32_t keep = hide ? 0 : 1;
  if (keep != mKeepSelection) {
    mKeepSelection = keep;
    Refresh();
  }
  return hide;
}

bool TRichEdit::SetProperty_WordWrap(bool wrap) {
  // Lines that wrap make a text of several lines: Return is a new line in
  // it, not a press of the form's default button (one line hands Return on).
  WantReturns = wrap ? 1 : 0;
  if (wrap != HasAttribute(kTextWordWrap)) {
    SetAttribute(kTextWordWrap, wrap);
    ScrollImageTo(0, 0, false);
    RecalculateText(false, 0);
    Refresh();
  }
  return wrap;
}

int TRichEdit::SetProperty_BorderStyle(int style) {
  const int border = style != 0 ? 1 : 0;
  const int d = border - mBorder;
  if (d == 0) return border;
  // The bars sit inside the one-pixel frame.
  if (mHorizBar) {
    mHorizBar->MoveBy(d, -d, false);
    mHorizBar->ResizeFrameBy(int16_t(-2 * d), 0, false);
  }
  if (mVertBar) {
    mVertBar->MoveBy(-d, d, false);
    mVertBar->ResizeFrameBy(0, int16_t(-2 * d), false);
  }
  mBorder = border;
  Refresh();
  return border;
}

void TRichEdit::ContentsAboutToChange(int start, int count, bool& allow) {
  allow = !mProtected;
  if (mProtected && OnProtectChange) OnProtectChange(this, start, start + count, allow);
}

void TRichEdit::ContentsChanged() {
  mModified = 1;
  if (OnChange) OnChange(this);
}

// A change of the selection alone leaves Modified as it was: only the text
// changing marks it.
void TRichEdit::SelectionChanged() {
  if (OnSelectionChange) OnSelectionChange(this);
}

void TRichEdit::CharacterCountLimitReached() {
  if (OnCharacterCountLimit) OnCharacterCountLimit(this);
}

void TRichEdit::AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) {
  if (Screen && Screen->Cursor != 0) return;
  MTextEdit::AdjustMouseSelf(portMouse, e, mouseRgn);
}

void TRichEdit::Draw(RgnHandle superDrawRgn) {
  MTextEdit::Draw(superDrawRgn);
  EvtPaint();
}

// Printing and pages.

void TRichEdit::Print(const AnsiString&) {
  TPrinter* printer = Printer();
  printer->BeginDoc();
  const int pageWidth = printer->PageWidth, pageHeight = printer->PageHeight;
  // What is lent and given back.
  const SDimension16 frameSize = mFrameSize;
  SPoint32 scroll;
  GetScrollPosition(scroll);
  const int selStart = mSelStart, selEnd = mSelEnd, anchor = mInsertionPoint;
  const bool horizontal = HorizontalBarShowing(), vertical = VerticalBarShowing();
  const int32_t horizontalFlag = mHorizShown, verticalFlag = mVertShown;
  if (horizontal) mHorizBar->Hide();
  if (vertical) mVertBar->Hide();
  mHorizShown = mVertShown = 0;
  HideInsertionPoint();
  const int32_t wasSuppressed = mRedrawSuppressed;
  mRedrawSuppressed = 0;
  mPrinting = 1;
  // The view given back: its frame, bars and selection; with layOut, its
  // lines laid out again to its own width (which may be interrupted), else
  // left for the change that was interrupted to put back.
  bool givenBack = false;
  auto give_back = [&](bool layOut) {
    givenBack = true;
    mPrintPort = nullptr;
    mPrinting = 0;
    mRedrawSuppressed = wasSuppressed;
    OutOfFocus(nullptr);
    const int32_t recalc = mRecalcSuppressed;
    mRecalcSuppressed = 1;
    ResizeFrameTo(frameSize.width, frameSize.height, false);
    mRecalcSuppressed = recalc;
    mHorizShown = horizontalFlag;
    mVertShown = verticalFlag;
    if (horizontal) mHorizBar->Show();
    if (vertical) mVertBar->Show();
    mInsertionPoint = anchor;
    mSelStart = selStart;
    mSelEnd = selEnd;
    if (layOut && mLinesStale) RecalculateText(false, 0);
    ScrollImageTo(scroll.h, scroll.v, false);
    AdjustBars();
  };
  try {
    // Laid out to the page's width: within a change made under the
    // question of an interrupt, the layout asks it, and so does each page.
    ResizeFrameTo(int16_t(std::clamp(pageWidth, 1, 32767)), int16_t(std::clamp(pageHeight, 1, 32767)), false);
    uint32_t across = 0, down = 0;
    CountPanels(across, down);
    for (uint32_t d = 1; d <= down; ++d) {
      for (uint32_t a = 1; a <= across; ++a) {
        if (InterruptAsked()) throw LayoutInterrupted{};
        if (d > 1 || a > 1) printer->NewPage();
        ScrollToPanel(a, d);
        if (printer->SetPort()) {
          mPrintPort = printer->GetMacPort();
          if (FocusDraw()) DrawSelf();
          mPrintPort = nullptr;
          printer->UnsetPort();
        }
      }
    }
    // The view is back (its layout too) before the job is handed over: an
    // interrupt up to here abandons the job, none afterwards.
    give_back(true);
    printer->EndDoc();
  } catch (const LayoutInterrupted&) {
    // Nothing printed, no file left; the change that asked takes the lines
    // and the view back as they were.
    printer->Abort();
    if (!givenBack) give_back(false);
    throw;
  } catch (...) {
    // The job goes; the view comes back as it was.
    printer->Abort();
  }
  if (!givenBack)
    give_back(true);
  else if (mLinesStale)
    RecalculateText(false, 0);
  Refresh();
}

std::vector<int> TRichEdit::page_first_lines() {
  std::vector<int> firsts{0};
  int32_t height = 0;
  int onPage = 0;
  for (int line = 0; line < mLineCount; ++line) {
    const int32_t h = GetLineHeight(line);
    // A line that does not fit starts a page; the first line of a page
    // stays there however tall.
    if (onPage > 0 && height + h + mTopMargin > mFrameSize.height) {
      firsts.push_back(line);
      height = 0;
      onPage = 0;
    }
    height += h;
    ++onPage;
  }
  return firsts;
}

void TRichEdit::CountPanels(uint32_t& across, uint32_t& down) {
  const int32_t w = std::max<int32_t>(mFrameSize.width, 1);
  across = uint32_t(std::max<int64_t>(1, (int64_t(mImageSize.width) + w - 1) / w));
  down = uint32_t(page_first_lines().size());
}

bool TRichEdit::ScrollToPanel(uint32_t across, uint32_t down) {
  uint32_t pagesAcross = 0, pagesDown = 0;
  CountPanels(pagesAcross, pagesDown);
  if (across < 1 || down < 1 || across > pagesAcross || down > pagesDown) return false;
  const int line = page_first_lines()[down - 1];
  SRect32 r;
  GetCharRectangle(LineToChar(line), r);
  ScrollImageTo(int32_t(across - 1) * mFrameSize.width, line == 0 ? 0 : r.top, false);
  return true;
}

}  // namespace zolt
