// MRichEdit's Unicode clipboard: the selection put as 'utxt' (UTF-16 in
// big-endian order) and 'utxt' text inserted, each character converted
// between the font code and Unicode through the one table. Offered by the
// environment's text windows.
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/scrap.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"

namespace zolt {

bool MRichEdit::in_text_window() const {
  for (const LView* v = GetSuperView(); v; v = v->GetSuperView())
    if (dynamic_cast<const MTextWindowMark*>(v)) return true;
  return false;
}

void MRichEdit::CopyUnicodeToClipBoard(unsigned char clearFirst) {
  if (!in_text_window() || mSelEnd <= mSelStart) return;
  try {
    std::vector<uint8_t> block;
    block.reserve(std::size_t(mSelEnd - mSelStart) * 2);
    for (int i = mSelStart; i < mSelEnd; ++i) {
      const uint32_t u = convert_to_unicode(fontin(uint8_t(mText[i])));
      block.push_back(uint8_t(u >> 8));
      block.push_back(uint8_t(u));
    }
    UScrap::SetData(kScrapFlavorTypeUnicode, block, clearFirst != 0);
  } catch (...) {
    // Clipboard errors and a shortage of memory end it without a word.
  }
}

bool MRichEdit::PasteUnicodeFromClipboardPossible() {
  return IsEnabled() && IsVisible() && HasAttribute(kTextEditable) && UScrap::HasData(kScrapFlavorTypeUnicode);
}

void MRichEdit::PasteUnicodeTextFromClipboard(int* start, int* count) {
  *start = *count = 0;
  std::vector<uint8_t> data;
  try {
    if (UScrap::GetData(kScrapFlavorTypeUnicode, &data) == 0) return;
  } catch (...) {
    return;
  }
  // Each 16-bit character (a surrogate pair as one) in the font code; an odd
  // last byte is not used.
  std::vector<char> text;
  text.reserve(data.size() / 2);
  const std::size_t n = data.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t u = char32_t(data[2 * i]) << 8 | data[2 * i + 1];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char32_t low = char32_t(data[2 * i + 2]) << 8 | data[2 * i + 3];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    text.push_back(char(FontCharOfUnicode(u)));
  }
  keep_session_log();
  const int at = mSelStart;
  InsertText(text.data(), int(text.size()), UserInsertStyle());
  *start = at;
  *count = mInsertStored;
}

}  // namespace zolt
