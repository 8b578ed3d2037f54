// MTextEdit's one-level undo: the record of the last typing run, deletion
// run, paste, cut or cleared selection (where, what was removed with its
// style runs, how much was typed), extended key by key and applied back.
#include <algorithm>
#include <new>

#include "textengine/text_edit.h"

namespace zolt {

namespace {

// Room kept in front of and behind the removed characters, so that a run of
// Backspace or Delete keys adds to them in place.
constexpr int32_t kUndoSlack = 50;
constexpr std::size_t kRunBytes = 20;

int32_t get32(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }
void put32(uint8_t* p, int32_t v) {
  p[0] = uint8_t(uint32_t(v) >> 24);
  p[1] = uint8_t(uint32_t(v) >> 16);
  p[2] = uint8_t(uint32_t(v) >> 8);
  p[3] = uint8_t(v);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void put16(uint8_t* p, int32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// The attributes of a run that decide whether two runs are one style: font,
// face, size and colour.
bool same_style(const uint8_t* a, const uint8_t* b) {
  return std::equal(a + 8, a + 11, b + 8) && std::equal(a + 12, a + 20, b + 12);
}

}  // namespace

void MTextEdit::SaveUndoInfo() {
  if (!mUndoEnabled) return;
  keep_undo();
  mUndoDeletedText.clear();
  mUndoDeletedStyles.clear();
  mUndoStart = mSelStart;
  mUndoDeletedLength = mSelEnd - mSelStart;
  mUndoTextOffset = 0;
  if (mUndoDeletedLength > 0) {
    try {
      mUndoDeletedText.assign(std::size_t(mUndoDeletedLength) + 2 * kUndoSlack, 0);
      std::copy_n(mText.get() + mSelStart, mUndoDeletedLength, mUndoDeletedText.begin() + kUndoSlack);
      mUndoTextOffset = kUndoSlack;
      if (mStyledPaste) mUndoDeletedStyles = MakeScrapHandle(mSelStart, mUndoDeletedLength);
    } catch (const std::bad_alloc&) {
      mUndoDeletedText.clear();
      mUndoDeletedLength = 0;
    }
  }
  mUndoTypedLength = 0;
}

void MTextEdit::ExtendUndoInfo(bool backwards) {
  if (!mUndoEnabled) return;
  keep_undo();
  const int32_t caret = mInsertionPoint;
  int32_t pos = 0;
  if (backwards) {
    if (caret <= 0) return;
    pos = caret - 1;
    // A character typed in the current run: it is simply not typed.
    if (mUndoStart < caret && mUndoTypedLength > 0) {
      --mUndoTypedLength;
      return;
    }
  } else {
    if (caret >= mTextLength) return;
    pos = caret;
    if (caret < mUndoStart + mUndoTypedLength) {
      --mUndoTypedLength;
      return;
    }
  }
  const char c = mText[pos];

  if (mUndoDeletedLength == 0 || mUndoDeletedText.empty()) {
    SaveUndoInfo();
    try {
      mUndoDeletedText.assign(2 * kUndoSlack, 0);
      mUndoDeletedText[kUndoSlack] = c;
      mUndoTextOffset = kUndoSlack;
      mUndoDeletedLength = 1;
      mUndoStart = pos;
      mUndoDeletedStyles = MakeScrapHandle(pos, 1);
    } catch (const std::bad_alloc&) {
      mUndoDeletedText.clear();
      mUndoDeletedLength = 0;
    }
    return;
  }

  const bool room = backwards ? mUndoTextOffset > 0
                              : std::size_t(mUndoTextOffset) + mUndoDeletedLength + 1 <= mUndoDeletedText.size();
  if (!room) {
    try {
      std::vector<char> block(std::size_t(mUndoDeletedLength) + 2 * kUndoSlack, 0);
      std::copy_n(mUndoDeletedText.begin() + mUndoTextOffset, mUndoDeletedLength, block.begin() + kUndoSlack);
      mUndoDeletedText = std::move(block);
      mUndoTextOffset = kUndoSlack;
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  if (backwards) {
    --mUndoTextOffset;
    --mUndoStart;
    mUndoDeletedText[std::size_t(mUndoTextOffset)] = c;
  } else {
    mUndoDeletedText[std::size_t(mUndoTextOffset + mUndoDeletedLength)] = c;
  }
  ++mUndoDeletedLength;

  // The style runs follow the saved text.
  if (!mStyledPaste || mUndoDeletedStyles.size() < 2 + kRunBytes) return;
  const std::vector<uint8_t> one = MakeScrapHandle(pos, 1);
  if (one.size() != 2 + kRunBytes) return;
  std::vector<uint8_t>& record = mUndoDeletedStyles;
  const int runs = std::min<int>(get16(record.data()), int((record.size() - 2) / kRunBytes));
  if (runs <= 0) return;
  const uint8_t* joined = record.data() + 2 + kRunBytes * std::size_t(backwards ? 0 : runs - 1);
  if (same_style(one.data() + 2, joined)) {
    if (backwards)
      for (int i = 1; i < runs; ++i) {
        uint8_t* run = record.data() + 2 + kRunBytes * std::size_t(i);
        put32(run, get32(run) + 1);
      }
    return;
  }
  if (runs >= 32767) return;
  try {
    std::vector<uint8_t> grown(2 + kRunBytes * std::size_t(runs + 1));
    put16(grown.data(), runs + 1);
    if (backwards) {
      std::copy_n(one.begin() + 2, kRunBytes, grown.begin() + 2);
      put32(grown.data() + 2, 0);
      for (int i = 0; i < runs; ++i) {
        uint8_t* run = grown.data() + 2 + kRunBytes * std::size_t(i + 1);
        std::copy_n(record.begin() + 2 + std::ptrdiff_t(kRunBytes) * i, kRunBytes, run);
        put32(run, get32(run) + 1);
      }
    } else {
      std::copy_n(record.begin() + 2, kRunBytes * std::size_t(runs), grown.begin() + 2);
      uint8_t* run = grown.data() + 2 + kRunBytes * std::size_t(runs);
      std::copy_n(one.begin() + 2, kRunBytes, run);
      put32(run, mUndoDeletedLength - 1);
    }
    record = std::move(grown);
  } catch (const std::bad_alloc&) {
  }
}

void MTextEdit::ApplyUndoInfo() {
  if (mUndoDeletedLength == 0 && mUndoTypedLength == 0) return;
  const int32_t start = mUndoStart;
  SetInsertionPoint(start, true);
  if (mUndoTypedLength > 0) DeleteText(start, mUndoTypedLength, false);
  if (mUndoDeletedLength > 0 && !mUndoDeletedText.empty()) {
    SetInsertionPoint(start, false);
    InsertText(mUndoDeletedText.data() + mUndoTextOffset, mUndoDeletedLength, mCurrentStyle);
    if (!mUndoDeletedStyles.empty()) ApplyTextStyleFromScrap(mUndoDeletedStyles, start, mUndoDeletedLength);
    SetSelectionRange(start, start + mUndoDeletedLength);
  }
  forget_undo();
}

void MTextEdit::Undo() {
  // Text protected since the edit stays as it is.
  if (mUndoEnabled && IsEnabled() && HasAttribute(kTextEditable) && UserMayChange(mUndoStart, mUndoTypedLength))
    ApplyUndoInfo();
}

}  // namespace zolt
