// MTextEdit's widths: text measured with tabs expanded, run by run and
// piece by piece, and the marks kept along each measure from a line's
// start, so that a position on a long line is measured from the nearest
// piece already measured; the search for the character under a point
// through them; the marks kept in step with edits.
#include <algorithm>
#include <string>

#include "textengine/font_text.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

constexpr char kTab = '\t';

int32_t next_tab_column(int32_t column, int32_t tabStop) { return ((column + tabStop) / tabStop) * tabStop; }

// Measures that start at more places than this are all forgotten (a line
// longer than a piece has one, its continuation another): the marks are a
// memory of widths, never needed for what is right.
constexpr std::size_t kMostMeasuredRuns = 4096;

}  // namespace

bool MTextEdit::sGeneralMeasure = false;
int32_t MTextEdit::sMeasurePiece = 16384;

int MTextEdit::MeasureTextWidth(int start, int count, int startColumn) {
  return measure_width(start, count, startColumn, nullptr);
}

MTextEdit::MeasuredRun* MTextEdit::measured_run(int32_t start, int32_t column, bool make) {
  const std::array<int32_t, 3> basis{mMonoSpaced, mCharWidth, mTabStop};
  if (mMeasures.basis != basis) {
    forget_all_measures();
    mMeasures.basis = basis;
  }
  std::vector<MeasuredRun>& runs = mMeasures.runs;
  auto it = std::lower_bound(runs.begin(), runs.end(), start,
                             [](const MeasuredRun& r, int32_t s) { return r.start < s; });
  for (auto at = it; at != runs.end() && at->start == start; ++at)
    if (at->startColumn == column) return &*at;
  if (!make) return nullptr;
  if (runs.size() >= kMostMeasuredRuns) {
    runs.clear();
    it = runs.begin();
  }
  return &*runs.insert(it, MeasuredRun{start, column, {}});
}

void MTextEdit::measures_edited(int32_t at, int32_t oldEnd, int32_t newEnd) {
  const int32_t delta = newEnd - oldEnd;
  if (delta == 0 && oldEnd <= at) return;
  forget_recent_widths();
  const int32_t piece = sMeasurePiece;
  std::vector<MeasuredRun>& runs = mMeasures.runs;
  for (MeasuredRun& run : runs) {
    if (run.start >= oldEnd) {
      run.start += delta;
    } else if (run.start < at) {
      // The marks whose characters all lie before the change.
      run.marks.resize(std::min<std::size_t>(run.marks.size(), std::size_t((at - run.start) / piece)));
    } else {
      run.marks.clear();
    }
  }
  std::erase_if(runs, [](const MeasuredRun& r) { return r.marks.empty(); });
}

int32_t MTextEdit::measure_width(int start, int count, int startColumn, const std::function<bool()>* interrupted,
                                 bool keep) {
  if (count <= 0 || start < 0 || start >= mTextLength) return 0;
  count = std::min(count, mTextLength - start);
  const int32_t tab = std::max(mTabStop, 1);
  const int32_t piece = std::max(sMeasurePiece, 1);
  keep = keep && !sGeneralMeasure;
  // Measured just before: the same width.
  const bool remember = keep && !interrupted;
  if (remember) {
    if (const int32_t* w = recent_width(start, startColumn, count)) return *w;
  }
  // From the last mark within the count; a measure of a piece or more
  // keeps a mark at each piece's end that it reaches.
  MeasuredRun* run = !keep || count < piece ? nullptr : measured_run(start, startColumn, true);
  int32_t from = 0, column = startColumn;
  int64_t width = 0;
  if (run) {
    const std::size_t k = std::min(run->marks.size(), std::size_t(count / piece));
    if (k > 0) {
      from = int32_t(k) * piece;
      column = run->marks[k - 1].column;
      width = run->marks[k - 1].width;
    }
  }
  auto mark = [&](int32_t n) {
    if (run && std::size_t(n / piece) == run->marks.size() + 1) run->marks.push_back(WidthMark{column, width});
  };
  if (mMonoSpaced) {
    for (int i = start + from; i < start + count; ++i) {
      if (i > start + from && (i - start) % piece == 0) {
        width = int64_t(column - startColumn) * mCharWidth;
        mark(i - start);
      }
      column = mText[i] == kTab ? next_tab_column(column, tab) : column + 1;
    }
    width = int64_t(column - startColumn) * mCharWidth;
    if (count % piece == 0) mark(count);
    const int32_t result = (column - startColumn) * mCharWidth;
    if (remember) remember_width(start, startColumn, count, result);
    return result;
  }
  // Run by run: a run ends where the style changes, at a tab, and at each
  // piece's end; a tab adds the columns it advances times a space of its
  // style.
  // (Counted as they are measured, a piece at a time.)
  int32_t counted = from;
  auto count_to = [&](int32_t n) {
    mMeasuredCharacters += n - counted;
    counted = n;
  };
  std::string text;
  int runStyle = StyleIndexAt(start + from);
  auto flush = [&] {
    if (text.empty()) return;
    width += MeasureText(StyleOf(runStyle), text);
    text.clear();
  };
  for (int i = start + from; i < start + count; ++i) {
    if (i > start + from && (i - start) % piece == 0) {
      flush();
      count_to(i - start);
      mark(i - start);
      if (interrupted && (*interrupted)()) return -1;
    }
    const int style = StyleIndexAt(i);
    if (style != runStyle) {
      flush();
      runStyle = style;
    }
    if (mText[i] == kTab) {
      flush();
      const int32_t next = next_tab_column(column, tab);
      width += int64_t(next - column) * MeasureText(StyleOf(style), " ");
      column = next;
    } else {
      AppendFontCodeUTF8(std::string_view(&mText[i], 1), text);
      ++column;
    }
  }
  flush();
  count_to(count);
  if (count % piece == 0) mark(count);
  const int32_t result = int32_t(std::clamp<int64_t>(width, 0, INT32_MAX));
  if (remember) remember_width(start, startColumn, count, result);
  return result;
}

const int32_t* MTextEdit::recent_width(int32_t start, int32_t column, int32_t count) {
  // (Only while the basis they were measured on stands.)
  measured_run(start, column, false);
  for (std::size_t k = 0; k < mMeasures.recentCount; ++k) {
    const std::array<int32_t, 4>& r = mMeasures.recent[k];
    if (r[0] == start && r[1] == column && r[2] == count) return &r[3];
  }
  return nullptr;
}

void MTextEdit::remember_width(int32_t start, int32_t column, int32_t count, int32_t width) {
  mMeasures.recent[mMeasures.recentNext] = {start, column, count, width};
  mMeasures.recentNext = (mMeasures.recentNext + 1) % mMeasures.recent.size();
  mMeasures.recentCount = std::min(mMeasures.recentCount + 1, mMeasures.recent.size());
}

bool MTextEdit::mark_below(int start, int count, int column, int64_t limit, int32_t& n, int32_t& markColumn,
                           int64_t& width) {
  const int32_t piece = std::max(sMeasurePiece, 1);
  if (sGeneralMeasure || count <= piece || limit <= 0) return false;
  // Marks measured on, a piece at a time, as far as the limit asks.
  const std::size_t most = std::size_t(count / piece);
  const MeasuredRun* run = measured_run(start, column, false);
  for (std::size_t have = run ? run->marks.size() : 0;
       have < most && (have == 0 || run->marks.back().width < limit); have = run->marks.size()) {
    measure_width(start, int32_t(have + 1) * piece, column, nullptr);
    run = measured_run(start, column, false);
    if (!run || run->marks.size() <= have) break;  // (nothing kept)
  }
  if (!run) return false;
  const auto end = run->marks.begin() + std::ptrdiff_t(std::min(most, run->marks.size()));
  const auto below =
      std::partition_point(run->marks.begin(), end, [limit](const WidthMark& m) { return m.width < limit; });
  if (below == run->marks.begin()) return false;
  const WidthMark& m = *(below - 1);
  n = int32_t(below - run->marks.begin()) * piece;
  markColumn = m.column;
  width = m.width;
  return true;
}

bool MTextEdit::mark_within(int start, int count, int column, int32_t& n, int32_t& markColumn) {
  const int32_t piece = std::max(sMeasurePiece, 1);
  if (sGeneralMeasure || count < piece) return false;
  const MeasuredRun* run = measured_run(start, column, false);
  const std::size_t k = run ? std::min(run->marks.size(), std::size_t(count / piece)) : 0;
  if (k == 0) return false;
  n = int32_t(k) * piece;
  markColumn = run->marks[k - 1].column;
  return true;
}

int32_t MTextEdit::count_wider(int start, int count, int column, int64_t limit) {
  if (count <= 0) return count + 1;
  if (limit < 0) return 1;
  // The answer lies in lo + 1 .. hi: the measure of lo characters is
  // within the limit, that of hi beyond it (once known).
  int32_t lo = 0, hi = count;
  int64_t wLo = 0, wHi = -1;
  auto width = [&](int32_t n) { return int64_t(measure_width(start, n, column, nullptr)); };
  const int32_t piece = std::max(sMeasurePiece, 1);
  if (count > piece) {
    int32_t n = 0, markColumn = 0;
    int64_t w = 0;
    // The last mark within the limit, and the one after it.
    if (mark_below(start, count, column, limit + 1, n, markColumn, w)) {
      lo = n;
      wLo = w;
    }
    if (const MeasuredRun* run = measured_run(start, column, false);
        run && lo + piece <= count && std::size_t(lo / piece) < run->marks.size()) {
      hi = lo + piece;
      wHi = run->marks[std::size_t(lo / piece)].width;
    }
  }
  if (wHi < 0) {
    wHi = width(hi);
    if (wHi <= limit) return count + 1;
  }
  // Between them, by where the widths put the limit (exact for characters
  // of one width), halving when that does not halve what is left.
  bool halve = false;
  while (hi - lo > 1) {
    const int32_t span = hi - lo;
    int32_t guess = halve ? lo + span / 2 : lo + 1 + int32_t((limit - wLo) * span / std::max<int64_t>(wHi - wLo, 1));
    guess = std::clamp(guess, lo + 1, hi - 1);
    const int64_t w = width(guess);
    if (w > limit) {
      hi = guess;
      wHi = w;
    } else {
      lo = guess;
      wLo = w;
    }
    halve = hi - lo > span / 2;
  }
  return hi;
}

}  // namespace zolt
