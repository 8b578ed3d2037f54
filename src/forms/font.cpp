// Fonts: text-traits records, the properties and their notifications.
#include "forms/font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "forms/colour.h"

namespace zolt {

namespace {

// Keeps a font as a style record, a family name and an angle, filled from a text-traits record,
// another font or a text selection. The colour, size and style setters compare the new value in
// the record's own form and send their own notification only when it differs; name changes and
// whole-font assignments go through notify_changed. A font without an owner changes silently.
// MakeTextTraitsRecord turns the state back into a traits record.
constexpr int16_t kUseFlags = kControlUseFontMask | kControlUseFaceMask | kControlUseSizeMask |
                              kControlUseForeColorMask | kControlUseModeMask | kControlUseJustMask;
static_assert(kUseFlags == 0x6F);

AnsiString font_name_of(int16_t number) {
  std::string name;
  GetFontName(number, &name);
  return AnsiString(std::string_view(name));
}

bool same_record(const ControlFontStyleRec& a, const ControlFontStyleRec& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TFont::TFont() { SetFontRecord(0, false); }

TFont::TFont(CFontOwner* owner, int16_t textTraitsId) : mOwner(owner) { SetFontRecord(textTraitsId, false); }

TFont::TFont(CFontOwner* owner, const TFont* src)
    : Orientation(src->Orientation), mStyle(src->mStyle), mName(src->mName), mOwner(owner) {}

// The owner stays null, so changes to the copy reach nobody. The property members are left to
// their initialisers, which bind them to this object and not to src.
TFont::TFont(const TFont& src) : TPersistent(src), Orientation(src.Orientation), mStyle(src.mStyle), mName(src.mName) {}

TFont& TFont::operator=(const TFont& src) {
  Assign(&src);
  return *this;
}

TFont::~TFont() = default;

void TFont::notify_changed() {
  if (mOwner) mOwner->FontChanged();
}

void TFont::SetFontRecord(int16_t textTraitsId, bool notify) {
  TextTraitsRecord rec;
  UTextTraits::LoadTextTraits(rec, textTraitsId);
  mStyle.flags = kUseFlags;
  mStyle.font = rec.fontNumber;
  mStyle.size = rec.size;
  mStyle.style = rec.style;
  mStyle.mode = rec.mode;
  mStyle.just = rec.justification;
  mStyle.foreColor = rec.color;
  mStyle.backColor = RGBColor{};
  mName = AnsiString(PStringView(rec.fontName.data()));
  Orientation = 0;
  // A record may give only a font number; the name then comes from it, so mStyle.font must be set
  // first.
  if (mName.IsEmpty()) mName = font_name_of(mStyle.font);
  if (notify) notify_changed();
}

void TFont::Assign(const TFont* src) {
  if (src == this) return;
  if (same_record(mStyle, src->mStyle) && mName == src->mName && Orientation == src->Orientation) return;
  mStyle = src->mStyle;
  mName = src->mName;
  Orientation = src->Orientation;
  notify_changed();
}

void TFont::Assign(const TTextAttributes* attrs) {
  CStyledTextSource* engine = attrs ? attrs->GetTextEngine() : nullptr;
  if (!engine) return;
  int start = 0, end = 0;
  engine->GetSelectionRange(&start, &end);
  // The end offset is exclusive: a selection 3 to 7 reads character 6, and a caret at 5 reads
  // character 4, the one before it.
  const int at = end > 0 ? end - 1 : 0;
  mStyle.flags = kUseFlags;
  mStyle.font = int16_t(engine->GetTextFontNumber(at));
  mStyle.size = int16_t(engine->GetTextFontPointSize(at));
  mStyle.style = int16_t(engine->GetTextStyle(at));
  mStyle.just = 0;
  mStyle.mode = 0;
  mStyle.backColor = RGBColor{};
  ConvertToMacColour(engine->GetTextColour(at), mStyle.foreColor);
  mName = font_name_of(mStyle.font);
  Orientation = 0;
  notify_changed();
}

uint32_t TFont::GetProperty_FontColor() { return ConvertToWindowsColour(&mStyle.foreColor); }

uint32_t TFont::SetProperty_FontColor(uint32_t colour) {
  RGBColor rgb;
  ConvertToMacColour(colour, rgb);
  if (rgb != mStyle.foreColor) {
    mStyle.foreColor = rgb;
    if (mOwner) mOwner->FontColourChanged();
  }
  return colour;
}

int TFont::GetProperty_FontHeight() { return GetProperty_FontSize(); }

int TFont::SetProperty_FontHeight(int height) {
  // Widening to 64 bits lets INT32_MIN be negated without overflow; min then brings 2147483648
  // back into int range. A height of -12 becomes size 12.
  const int size = int(std::min<int64_t>(height < 0 ? -int64_t(height) : height, INT32_MAX));
  if (int16_t(size) != mStyle.size) {
    mStyle.size = int16_t(size);
    if (mOwner) mOwner->FontSizeChanged();
  }
  return size;
}

int TFont::GetProperty_FontSize() {
  // Size 0 asks for the default. With ascent 12, descent 3 and leading 1 it becomes 16, stored
  // without notifying the owner, so this getter can change the record that Assign compares.
  if (mStyle.size == 0) {
    const FontInfo fi = MeasureFont(TextStyle{mStyle.font, 0, mStyle.style});
    mStyle.size = int16_t(fi.ascent + fi.descent + fi.leading);
  }
  return mStyle.size;
}

int TFont::SetProperty_FontSize(int size) {
  if (int16_t(size) != mStyle.size) {
    mStyle.size = int16_t(size);
    if (mOwner) mOwner->FontSizeChanged();
  }
  return mStyle.size;
}

int TFont::GetProperty_FontStyle() { return mStyle.style; }

int TFont::SetProperty_FontStyle(int style) {
  if (int16_t(style) != mStyle.style) {
    mStyle.style = int16_t(style);
    if (mOwner) mOwner->FontStyleChanged();
  }
  return mStyle.style;
}

const AnsiString& TFont::GetProperty_FontName() { return mName; }

const AnsiString& TFont::SetProperty_FontName(const AnsiString& name) {
  if (name == mName || name.IsEmpty()) return mName;
  // The lookup sees the name as a length-prefixed string would hold it.
  std::string_view key = name.view().substr(0, std::size_t(name.Length() % 256));
  int16_t number = 0;
  GetFNum(key, &number);
  // The name is the font's as set, installed or not; text in a family that
  // is not installed goes on being drawn in the font it had (drawing looks
  // the name up and falls back to the number).
  if (number != 0) mStyle.font = number;
  mName = name;
  notify_changed();
  return mName;
}

void TFont::MakeTextTraitsRecord(TextTraitsRecord& out) const {
  out = TextTraitsRecord{};
  out.size = mStyle.size;
  out.style = mStyle.style;
  out.justification = mStyle.just;
  out.mode = mStyle.mode;
  out.color = mStyle.foreColor;
  out.fontNumber = mStyle.font;
  // One length byte holds at most 255, so the length wraps as in SetProperty_FontName: a
  // 300-character name leaves its first 44 characters, a 256-character one an empty name.
  const std::size_t n = std::size_t(mName.Length() % 256);
  out.fontName[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(out.fontName.data() + 1, mName.view().data(), n);
}

// The cast picks the traits constructor; a plain 0 would also match the TFont pointer overload and
// be ambiguous. That constructor does not notify, so no virtual call reaches the half-built owner.
CFontOwner::CFontOwner() : mFont(this, int16_t(0)) {}

CFontOwner::~CFontOwner() = default;

}  // namespace zolt
