// MTextEdit and the clipboard: copy, cut and paste of the text as 'TEXT'
// (the bytes as stored, no character conversion here) and, with styled copy
// and paste, its style runs as 'styl' put before it.
#include <algorithm>

#include "forms/beep.h"
#include "platform/scrap.h"
#include "textengine/text_edit.h"

namespace zolt {

void MTextEdit::put_selection_on_clipboard(const std::vector<uint8_t>& styles) {
  if (!styles.empty()) UScrap::SetData(kScrapFlavorTypeTextStyle, styles, true);
  const auto* bytes = reinterpret_cast<const uint8_t*>(mText.get() + mSelStart);
  UScrap::SetData(kScrapFlavorTypeText, std::span<const uint8_t>(bytes, std::size_t(mSelEnd - mSelStart)),
                  styles.empty());
}

void MTextEdit::CopyToClipboard() {
  if (mSelEnd <= mSelStart) return;
  try {
    std::vector<uint8_t> styles;
    if (mStyledCopy) styles = MakeScrapHandle(mSelStart, mSelEnd - mSelStart);
    put_selection_on_clipboard(styles);
    AddUnicodeToClipBoard();
  } catch (...) {
    Beep();
  }
}

void MTextEdit::CutToClipboard() {
  if (!IsEnabled() || !HasAttribute(kTextEditable) || mSelEnd <= mSelStart) return;
  if (!UserMayChange(mSelStart, mSelEnd - mSelStart)) return;
  SaveUndoInfo();
  try {
    std::vector<uint8_t> styles;
    if (mStyledCopy) {
      // The undo record's runs describe the same characters when it was
      // just made from this selection.
      const bool recordFits = mUndoEnabled && !mUndoDeletedStyles.empty() && mUndoStart == mSelStart &&
                              mUndoDeletedLength == mSelEnd - mSelStart;
      styles = recordFits ? mUndoDeletedStyles : MakeScrapHandle(mSelStart, mSelEnd - mSelStart);
    }
    put_selection_on_clipboard(styles);
    AddUnicodeToClipBoard();
  } catch (...) {
    // The text stays where it was.
    if (mUndoEnabled) forget_undo();
    Beep();
    return;
  }
  const uint32_t stamp = mTextStamp;
  DeleteText(mSelStart, mSelEnd - mSelStart, false);
  if (stamp == mTextStamp) {
    if (mUndoEnabled) forget_undo();
    return;
  }
  UserChangedText();
}

bool MTextEdit::PasteFromClipboardPossible() {
  return IsEnabled() && IsVisible() && HasAttribute(kTextEditable) && UScrap::HasData(kScrapFlavorTypeText);
}

void MTextEdit::PasteTextFromClipboard(int* start, int* count) {
  *start = *count = 0;
  std::vector<uint8_t> data;
  if (UScrap::GetData(kScrapFlavorTypeText, &data) == 0) return;
  const int at = mSelStart;
  InsertText(reinterpret_cast<const char*>(data.data()), int(std::min<std::size_t>(data.size(), INT32_MAX)),
             UserInsertStyle());
  *start = at;
  *count = mInsertStored;
}

void MTextEdit::PasteFromClipboard() {
  if (!PasteFromClipboardPossible() || !UserMayChange(mSelStart, mSelEnd - mSelStart)) return;
  SaveUndoInfo();
  bool styled = false, wasDrawing = true;
  try {
    styled = mStyledPaste && UScrap::HasData(kScrapFlavorTypeTextStyle);
    if (styled) wasDrawing = SetRedraw(false);
    int start = 0, count = 0;
    PasteTextFromClipboard(&start, &count);
    if (mUndoEnabled) {
      mUndoTypedLength = count;
      // Nothing was replaced: Undo has nothing to put back.
      if (!mInsertRemoved) mUndoDeletedLength = 0;
    }
    if (styled) {
      std::vector<uint8_t> record;
      UScrap::GetData(kScrapFlavorTypeTextStyle, &record);
      ApplyTextStyleFromScrap(record, start, count);
      SetRedraw(wasDrawing);
      styled = false;
      if (!mRedrawSuppressed) RedrawTextRange(0, mTextLength, true);
    }
    ShowCharPosition(mInsertionPoint);
    if (mInsertRemoved || mInsertStored) UserChangedText();
  } catch (const LayoutInterrupted&) {
    // A layout told to stop: the change that asked takes the paste back.
    throw;
  } catch (...) {
    if (styled) SetRedraw(wasDrawing);
    Beep();
  }
}

}  // namespace zolt
