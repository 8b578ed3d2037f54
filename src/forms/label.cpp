// TLabel: captions, auto-sizing with and without word wrap, and drawing.
#include "forms/label.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/stream.h"

namespace zolt {

bool TLabel::sRecursive = false;

namespace {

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
  AutoSize = stream->ReadUInt8() != 0;
  WordWrap = stream->ReadUInt8() != 0;
  init_label();
}

void TLabel::init_label() {
  mMacObject = static_cast<LPane*>(this);
  Font->SetFontRecord(0, true);
  Caption = AnsiString(std::string_view(LStaticText::GetDescriptor()));
}

void TLabel::SetProperty_Caption(const AnsiString& caption) {
  if (sRecursive) return;
  TComponent::SetProperty_Caption(caption);
  ResizeControl();
  sRecursive = true;
  std::string text = pane_text(caption.view());
  try {
    SetDescriptor(std::string_view(text).substr(0, 255));
  } catch (...) {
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
    GetFNum(std::string_view(reinterpret_cast<const char*>(&mTextTraits.fontName[1]), mTextTraits.fontName[0]), &number);
    if (number != 0) mTextStyle.font = number;
  }
  mTextStyle.size = mTextTraits.size;
  mTextStyle.face = mTextTraits.style;
  ResizeControl();
  Refresh();
}

std::vector<std::string_view> TLabel::CaptionLines() {
  std::string_view text = mCaption.view();
  std::vector<std::string_view> lines;
  if (!WordWrap) {
    std::size_t s = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || is_line_end(text[i])) {
        lines.push_back(text.substr(s, i - s));
        s = i + 1;
      }
    }
    return lines;
  }
  // Broken where a line grows wider than the label: at the last blank or
  // tab of the line, else inside the word.
  int width = GetProperty_Width();
  std::size_t i = 0, s = 0;
  while (i < text.size()) {
    if (is_line_end(text[i])) {
      lines.push_back(text.substr(s, i - s));
      s = ++i;
    } else if (MeasureText(mTextStyle, text.substr(s, i - s)) <= width) {
      ++i;
    } else {
      std::size_t k = i;
      if (i > s && !is_blank(text[i])) {
        k = s;
        for (std::size_t j = i - 1; j > s; --j)
          if (is_blank(text[j])) {
            k = j;
            break;
          }
      }
      lines.push_back(text.substr(s, std::max(k, s + 1) - s));
      i = std::max(k, s) + 1;
      while (i < text.size() && is_blank(text[i])) ++i;
      s = i;
    }
  }
  lines.push_back(text.substr(s, std::min(i, text.size()) - s));
  return lines;
}

void TLabel::ResizeControl() {
  if (!AutoSize) return;
  FontInfo fi = MeasureFont(mTextStyle);
  int lineHeight = fi.ascent + fi.descent + fi.leading;
  std::string_view text = mCaption.view();
  if (text.empty()) {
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
  int widestWord = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    while (j < text.size() && !is_blank(text[j]) && !is_line_end(text[j])) ++j;
    if (j > i) widestWord = std::max(widestWord, int(MeasureText(mTextStyle, text.substr(i, j - i))));
    i = j + 1;
  }
  if (widestWord + 10 > GetProperty_Width()) SetProperty_Width(widestWord + 10);
  SetProperty_Height(int(CaptionLines().size()) * lineHeight);
}

void TLabel::Draw(RgnHandle region) {
  LStaticText::Draw(region);
  EvtPaint();
}

void TLabel::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  TextFont(mTextStyle.font);
  TextSize(mTextStyle.size);
  TextFace(mTextStyle.face);
  TextMode(srcOr);
  FontInfo fi;
  GetFontInfo(&fi);
  int lineHeight = fi.ascent + fi.descent + fi.leading;
  RGBForeColor(IsEnabled() && IsActive() ? mTextTraits.color : look::kDisabled);
  RgnHandle saved = NewRgn();
  GetClip(saved);
  RgnHandle clip = NewRgn();
  RectRgn(clip, r);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  int y = r.top + fi.ascent;
  for (std::string_view line : CaptionLines()) {
    MoveTo(r.left, y);
    DrawText(line);
    y += lineHeight;
  }
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
