// MRichEdit's Unicode clipboard: the selection put as 'utxt' (UTF-16 in
// big-endian order) and 'utxt' text inserted, each character converted
// between the font code and Unicode through the one table (a character the
// set lacks refused). Offered by the environment's text windows, whose
// panes paste another program's text this way too.
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/scrap.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"

namespace zolt {

MTextWindowMark* MRichEdit::text_window() const {
  for (LView* v = GetSuperView(); v; v = v->GetSuperView())
    if (auto* mark = dynamic_cast<MTextWindowMark*>(v)) return mark;
  return nullptr;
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

void MRichEdit::insert_pasted(const std::string& text, char32_t refused, int* start, int* count) {
  *start = *count = 0;
  mInsertRemoved = false;
  mInsertStored = 0;
  if (!mSessionWindow || mSessionWindow->InsertsPaste(text)) {
    const int at = mSelStart;
    InsertText(text.data(), int(text.size()), UserInsertStyle());
    *start = at;
    *count = mInsertStored;
  }
  // Named on the line the caret ends on.
  if (refused != 0) RefuseCharacter(refused);
}

void MRichEdit::PasteTextFromClipboard(int* start, int* count) {
  if (!in_text_window()) return TRichEdit::PasteTextFromClipboard(start, count);
  *start = *count = 0;
  // The clipboard's text in Unicode where it has it (another program's
  // text, or text copied as Unicode), so that a character the set lacks is
  // told and refused rather than pasted as "?".
  std::vector<uint8_t> data;
  char32_t refused = 0;
  std::string text;
  if (UScrap::HasData(kScrapFlavorTypeUnicode) && UScrap::GetData(kScrapFlavorTypeUnicode, &data) > 0)
    text = TypedFontText(UTF16BECodePoints(data), refused);
  else if (UScrap::GetData(kScrapFlavorTypeText, &data) > 0)
    text.assign(data.begin(), data.end());
  else
    return;
  insert_pasted(text, refused, start, count);
}

void MRichEdit::PasteUnicodeTextFromClipboard(int* start, int* count) {
  *start = *count = 0;
  std::vector<uint8_t> data;
  try {
    if (UScrap::GetData(kScrapFlavorTypeUnicode, &data) == 0) return;
  } catch (...) {
    return;
  }
  char32_t refused = 0;
  const std::string text = TypedFontText(UTF16BECodePoints(data), refused);
  keep_session_log();
  insert_pasted(text, refused, start, count);
}

}  // namespace zolt
