// Font-code text in UTF-8: a table of the 256 characters' UTF-8 forms, made
// again when the character set in use changes.
#include "textengine/font_text.h"

#include <array>

#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/scrap.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Turns font-code bytes into UTF-8 by table lookup, and Unicode into font code one character at a
// time through the interpreter's conversions and fontout. Both output functions share one static
// table, checked on each call.
struct Utf8Table {
  const uint8_t* made_for = nullptr;
  std::array<std::string, 256> forms;
};

const Utf8Table& table() {
  static Utf8Table t;
  // Only the pointer is compared: new contents at the same address would keep the old forms.
  if (t.made_for != font_to_internal) {
    for (int c = 0; c < 256; ++c) t.forms[std::size_t(c)] = UTF8Of(char32_t(font_to_unicode(uint8_t(c))));
    t.made_for = font_to_internal;
  }
  return t;
}

}  // namespace

void AppendFontCodeUTF8(std::string_view fontText, std::string& out) {
  const Utf8Table& t = table();
  // Where char is signed, bytes from 128 up would index negatively without the cast.
  for (char c : fontText) out += t.forms[uint8_t(c)];
}

// The view points into the shared table, so a rebuild invalidates it.
std::string_view FontCharUTF8(uint8_t c) { return table().forms[c]; }

uint8_t FontCharOfUnicode(char32_t c) { return fontout(convert_from_unicode(uint32_t(c))); }

int TypedFontChar(char32_t c) {
  const int code = code_of_typed(uint32_t(c));
  // Tested before narrowing, since -1 would become 255.
  return code < 0 ? -1 : fontout(uint8_t(code));
}

std::string TypedFontText(std::u32string_view text, char32_t& refused) {
  refused = 0;
  std::string out;
  out.reserve(text.size());
  bool afterCR = false;
  for (char32_t c : text) {
    if (c == U'\r' || c == U'\n') {
      // CR LF gives one CR, LF LF two.
      if (!(c == U'\n' && afterCR)) out.push_back('\r');
      afterCR = c == U'\r';
      continue;
    }
    afterCR = false;
    const int f = TypedFontChar(c);
    if (f >= 0)
      out.push_back(char(f));
    else if (refused == 0)
      refused = c;
  }
  return out;
}

void UseFontCodeOnClipboard() {
  UScrap::SetTextCodec(ScrapTextCodec{[](uint8_t f) { return char32_t(font_to_unicode(f)); }, FontCharOfUnicode});
}

}  // namespace zolt
