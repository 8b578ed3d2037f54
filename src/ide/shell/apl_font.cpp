// The lent APL fonts.
#include "ide/shell/apl_font.h"

#include "forms/font.h"
#include "host/preferences.h"

namespace zolt {

namespace {

// Made at the first call, with four null pointers, so the getters can be called before any fonts
// are lent.
APLFonts& lent() {
  static APLFonts fonts;
  return fonts;
}

}  // namespace

void SetAPLFonts(const APLFonts& fonts) { lent() = fonts; }

TFont* GetAPLWinTitleFont() { return lent().win_title; }
TFont* GetAPLDialogFont() { return lent().dialog; }
TFont* GetAPLStatusFont() { return lent().status; }

TFont* GetAPLTextFont() {
  TFont* font = lent().text;
  // The size is set on the lent font itself, at each call.
  if (font) font->Size = prefs.text_font_size;
  return font;
}

}  // namespace zolt
