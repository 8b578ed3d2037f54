// The style-run record ('styl'): the character styles of a range written as
// a run count and 20-byte runs, big-endian, and applied back to a range.
// The clipboard, the one-level undo and styled text files carry it.
#include <algorithm>
#include <new>

#include "forms/colour.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

constexpr std::size_t kRunBytes = 20;
// The run count is a signed 16-bit number.
constexpr int32_t kMaxRuns = 32767;

void put16(uint8_t* p, int32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void put32(uint8_t* p, int32_t v) {
  put16(p, int32_t(uint32_t(v) >> 16));
  put16(p + 2, v);
}
int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
uint16_t getu16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int32_t get32(const uint8_t* p) { return int32_t(uint32_t(getu16(p)) << 16 | getu16(p + 2)); }

}  // namespace

std::vector<uint8_t> MTextEdit::MakeScrapHandle(int start, int count) {
  if (start < 0) start = 0;
  count = int(std::min<int64_t>(count, int64_t(mTextLength) - start));
  if (count <= 0) return {};
  // A run starts at the first character and wherever the index changes.
  std::vector<int32_t> runStarts{start};
  for (int i = start + 1; i < start + count && int32_t(runStarts.size()) < kMaxRuns; ++i)
    if (mCharStyles[i] != mCharStyles[i - 1]) runStarts.push_back(i);
  std::vector<uint8_t> record;
  try {
    record.assign(2 + kRunBytes * runStarts.size(), 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  put16(record.data(), int32_t(runStarts.size()));
  for (std::size_t i = 0; i < runStarts.size(); ++i) {
    uint8_t* run = record.data() + 2 + kRunBytes * i;
    const int index = mCharStyles[runStarts[i]];
    const StyleInfo& s = mStyles[index < mStyleCount ? index : 0];
    put32(run, runStarts[i] - start);
    put16(run + 4, GetLineHeight(CharToLineNum(runStarts[i])));
    put16(run + 6, s.fontInfo.ascent);
    put16(run + 8, s.fontNumber);
    run[10] = uint8_t(s.face);
    put16(run + 12, s.pointSize);
    put16(run + 14, s.colour.red);
    put16(run + 16, s.colour.green);
    put16(run + 18, s.colour.blue);
  }
  return record;
}

void MTextEdit::ApplyTextStyleFromScrap(std::span<const uint8_t> record, int start, int count) {
  if (record.size() < 2 || count <= 0) return;
  // No more runs than the data holds.
  const int64_t n = std::min<int64_t>(get16(record.data()), int64_t((record.size() - 2) / kRunBytes));
  if (n <= 0) return;
  const int64_t rangeEnd = std::min<int64_t>(int64_t(start) + count, mTextLength);
  struct Run {
    int32_t offset;
    int style;
  };
  std::vector<Run> runs;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* run = record.data() + 2 + kRunBytes * std::size_t(i);
    const int32_t offset = get32(run);
    // Offsets before the first or before the run before are not used.
    if (offset < 0 || (!runs.empty() && offset < runs.back().offset)) continue;
    const RGBColor rgb{getu16(run + 14), getu16(run + 16), getu16(run + 18)};
    runs.push_back(Run{offset, GetStyleIndex(get16(run + 8), get16(run + 12), run[10], ConvertToWindowsColour(&rgb))});
  }
  keep_styles();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int64_t from = std::max<int64_t>({int64_t(start) + runs[i].offset, start, 0});
    const int64_t to = std::min(i + 1 < runs.size() ? int64_t(start) + runs[i + 1].offset : rangeEnd, rangeEnd);
    for (int64_t c = from; c < to; ++c) mCharStyles[c] = uint16_t(runs[i].style);
  }
  const int before = mInsertionPoint - 1;
  if (before >= start && before < rangeEnd && before >= 0) mCurrentStyle = mCharStyles[before];
  RecalculateText(false, 0);
  if (!mRedrawSuppressed) RedrawTextRange(0, mTextLength, true);
}

}  // namespace zolt
