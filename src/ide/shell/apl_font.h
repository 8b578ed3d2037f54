// The APL fonts of the environment's windows and dialogs: the dialog, text,
// status and window-title fonts, which the start-up form's labels carry
// (layout 1000). The start-up form lends them for as long as it is the
// fonts' holder; before and after, every font here is null and the windows
// keep their own.
#pragma once

namespace zolt {

class TFont;

struct APLFonts {
  TFont* dialog = nullptr;
  TFont* text = nullptr;
  TFont* status = nullptr;
  TFont* win_title = nullptr;
};

// Lends the fonts (an empty set takes them back).
void SetAPLFonts(const APLFonts& fonts);

TFont* GetAPLWinTitleFont();
TFont* GetAPLDialogFont();
TFont* GetAPLStatusFont();
// The text font at the text_font_size preference.
TFont* GetAPLTextFont();

}  // namespace zolt
