// TLabel: captions, auto-sizing with and without word wrap, and drawing.
#include "forms/label.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/stream.h"
#include "platform/text_drawing.h"

namespace zolt {

// Set while SetProperty_Caption hands the text to the pane. It is shared by all labels, not kept
// per label.
bool TLabel::sRecursive = false;

namespace {

// The most characters the label's own drawing shows.
constexpr std::size_t kMostDrawn = 4999;

SPaneInfo label_pane() {
  SPaneInfo p;
  p.width = 75;
  p.height = 16;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The caption as the pane holds it: CR LF and LF become CR.
std::string pane_text(std::string_view caption) {
  // "a\r\nb\nc" becomes "a\rb\rc": at a CR followed by LF the index steps over the LF, and the CR
  // already read is what goes out. A lone CR stays.
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n') ++i;
    out += c == '\n' ? '\r' : c;
  }
  return out;
}

}  // namespace

TLabel::TLabel(TComponent* owner) : LStaticText(label_pane(), "Label"), TControl(this, owner) { init_label(); }

TLabel::TLabel(LStream* stream) : LStaticText(stream), TControl(stream, this) {
  // Both bytes follow what the base constructors read, in this order, and are needed before
  // init_label, since setting the caption there resizes by them.
  AutoSize = stream->ReadUInt8() != 0;
  WordWrap = stream->ReadUInt8() != 0;
  init_label();
}

void TLabel::init_label() {
  // With several base classes the LPane part may lie at another address than the label itself, so
  // the cast must come before the pointer is stored.
  mMacObject = static_cast<LPane*>(this);
  Font->SetFontRecord(GetTextTraitsID(), true);
  Caption = AnsiString(std::string_view(LStaticText::GetDescriptor()));
}

// Stores the caption, fits the frame to it, then gives the pane its text. SetDescriptor assigns
// Caption in turn, and the flag ends that loop at the first line.
void TLabel::SetProperty_Caption(const AnsiString& caption) {
  if (sRecursive) return;
  TComponent::SetProperty_Caption(caption);
  ResizeControl();
  sRecursive = true;
  std::string text = pane_text(caption.view());
  try {
    SetDescriptor(text);
  } catch (...) {
    // Left set, the flag would make every label ignore new captions from then on.
    sRecursive = false;
    throw;
  }
  sRecursive = false;
}

void TLabel::SetDescriptor(std::string_view text) {
  Caption = AnsiString(text);
  LStaticText::SetDescriptor(text);
  Refresh();
}

void TLabel::UpdateCaption() { Caption = AnsiString(std::string_view(LStaticText::GetDescriptor())); }

unsigned long TLabel::SetProperty_Color(unsigned long colour) { return TControl::SetProperty_Color(colour); }

int TLabel::SetProperty_BorderStyle(int style) {
  if (style != mBorderStyle) {
    mBorderStyle = style;
    Refresh();
  }
  return style;
}

bool TLabel::SetProperty_Transparent(bool on) {
  if (int32_t(on) != mTransparent) {
    mTransparent = on;
    Refresh();
  }
  return on;
}

void TLabel::FontChanged() {
  Font->MakeTextTraitsRecord(mTextTraits);
  mTextStyle.font = mTextTraits.fontNumber;
  if (mTextTraits.fontName[0] != 0) {
    int16_t number = 0;
    GetFNum(PStringView(mTextTraits.fontName.data()), &number);
    // A font found by name wins over the stored number; 0 means the name was not found, and the
    // number stays.
    if (number != 0) mTextStyle.font = number;
  }
  mTextStyle.size = mTextTraits.size;
  mTextStyle.face = mTextTraits.style;
  SetFontStyle(*Font->GetFontStyle());
  // Comes after mTextStyle is filled, because the measuring uses it.
  ResizeControl();
  Refresh();
}

void TLabel::SetTextTraitsID(int16_t id) {
  LStaticText::SetTextTraitsID(id);
  Canvas->SetTextTraits(id);
}

bool TLabel::DrawsOwnText() const {
  std::string_view name = PStringView(mTextTraits.fontName.data());
  return name == kAPLFontNames[0] || name == kAPLFontNames[1];
}

// Lines are broken at the present width, so a caller that changes the width must do so first. The
// views own no text: use them before the caption changes.
std::vector<std::string_view> TLabel::CaptionLines() {
  return UTextDrawing::BreakLines(mTextStyle, mCaption.view(), GetProperty_Width(), WordWrap);
}

void TLabel::ResizeControl() {
  if (!AutoSize) return;
  FontInfo fi = MeasureFont(mTextStyle);
  int lineHeight = fi.ascent + fi.descent + fi.leading;
  std::string_view text = mCaption.view();
  if (text.empty()) {
    // An empty caption keeps one line of height. With word wrap the width stays, as it is what
    // later text wraps to.
    if (!WordWrap) SetProperty_Width(0);
    SetProperty_Height(lineHeight);
    return;
  }
  if (!WordWrap) {
    int widest = 0;
    std::vector<std::string_view> lines = CaptionLines();
    for (std::string_view line : lines) widest = std::max(widest, int(MeasureText(mTextStyle, line)));
    SetProperty_Width(widest + 10);
    SetProperty_Height(int(lines.size()) * lineHeight);
    return;
  }
  // The width only grows, to the widest word and 10 more.
  int widestWord = 0;
  // Each pass measures one word and steps over the character that ended it. A second blank in a
  // row gives j == i, an empty word, which is not measured.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    while (j < text.size() && !is_blank(text[j]) && !is_line_end(text[j])) ++j;
    if (j > i) widestWord = std::max(widestWord, int(MeasureText(mTextStyle, text.substr(i, j - i))));
    i = j + 1;
  }
  // Set before the height, since CaptionLines wraps to the new width. A widest word of 80 turns a
  // width of 75 into 90, but leaves 120 as it is.
  if (widestWord + 10 > GetProperty_Width()) SetProperty_Width(widestWord + 10);
  SetProperty_Height(int(CaptionLines().size()) * lineHeight);
}

// Works whatever AutoSize says and leaves the width alone.
void TLabel::FitHeightToWidth() {
  FontInfo fi = MeasureFont(mTextStyle);
  SetProperty_Height(int(CaptionLines().size()) * (fi.ascent + fi.descent + fi.leading));
}

void TLabel::Draw(RgnHandle region) {
  LStaticText::Draw(region);
  EvtPaint();
}

void TLabel::DrawSelf() {
  if (!DrawsOwnText()) {
    LStaticText::DrawSelf();
    return;
  }
  Rect r;
  CalcLocalFrameRect(r);
  UTextTraits::SetPortTextTraits(mTextTraits);
  // Follows the traits because mTextStyle.font may hold the number FontChanged looked up by name.
  TextFont(mTextStyle.font);
  RGBColor colour = mTextTraits.color;
  bool live = IsActive() && IsEnabled();
  // Black text turns to the fixed disabled colour when the label is not live; other colours are
  // dimmed against white.
  if (colour == kBlackColor) {
    colour = live ? kBlackColor : look::kDisabled;
  } else if (!live) {
    colour = UTextDrawing::DimTextColor(colour, kWhiteColor);
  }
  RGBForeColor(colour);
  std::string text = pane_text(mCaption.view());
  if (text.size() > kMostDrawn) text.resize(kMostDrawn);
  // Only 1 and -1 pass through; other values, such as -2, draw as 0.
  int16_t just = mTextTraits.justification == 1 || mTextTraits.justification == -1 ? mTextTraits.justification : 0;
  UTextDrawing::DrawWithJustification(text, r, just, true);
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
