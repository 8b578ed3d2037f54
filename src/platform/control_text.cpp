// The text style of controls: records, font styles over them, the port.
#include "platform/control_text.h"

namespace zolt {

// Resolves a control's text look in two layers: the record loaded for the traits id, then the font
// style's fields whose flag bits are set. The getters work the result out anew at each call, so a
// setter has only to store its layer and call TextStyleChanged.
LControlText::LControlText(int16_t textTraitsID) : mTextTraitsID(textTraitsID) {
  UTextTraits::LoadTextTraits(mRecord, textTraitsID);
}

void LControlText::SetTextTraitsID(int16_t id) {
  mTextTraitsID = id;
  UTextTraits::LoadTextTraits(mRecord, id);
  TextStyleChanged();
}

void LControlText::SetFontStyle(const ControlFontStyleRec& style) {
  if (style == mFontStyle) return;
  mFontStyle = style;
  TextStyleChanged();
}

TextStyle LControlText::GetTextStyle() const {
  TextStyle st{mRecord.fontNumber, mRecord.size, mRecord.style};
  if (mRecord.fontName[0] != 0) {
    int16_t number = 0;
    GetFNum(PStringView(mRecord.fontName.data()), &number);
    // A font found by name replaces the record's number; a result of 0 counts as not found and
    // leaves that number standing.
    if (number != 0) st.font = number;
  }
  if (mFontStyle.flags & kControlUseFontMask) st.font = mFontStyle.font;
  if (mFontStyle.flags & kControlUseSizeMask) st.size = mFontStyle.size;
  if (mFontStyle.flags & kControlUseFaceMask) st.face = mFontStyle.style;
  // Tested last, so that a zero or negative size from either layer falls back to the default.
  if (st.size <= 0) st.size = kDefaultTextSize;
  return st;
}

RGBColor LControlText::GetTextColour() const {
  return (mFontStyle.flags & kControlUseForeColorMask) ? mFontStyle.foreColor : mRecord.color;
}

int16_t LControlText::GetTextJustification() const {
  int16_t just = (mFontStyle.flags & kControlUseJustMask) ? mFontStyle.just : mRecord.justification;
  // The toolbox's flush-left (-2) and flush-default (0) are both left here.
  return just == 1 || just == -1 ? just : 0;
}

void LControlText::UseTextStyle() const {
  TextStyle st = GetTextStyle();
  TextFont(st.font);
  TextSize(st.size);
  TextFace(st.face);
  TextMode(srcOr);
}

}  // namespace zolt
