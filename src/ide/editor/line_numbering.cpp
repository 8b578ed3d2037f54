// The conversion between a window's line numbers and the interpreter's.
#include "ide/editor/line_numbering.h"

#include "ide/editor/window.h"

namespace zolt {

bool IsBlankLine(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// The header is the first line that is not blank; the lines before it
// (blank ones) have no number of the interpreter's.
int InterpreterLine(const LineReader& line, int count, int windowLine) {
  if (windowLine < 0 || windowLine >= count || IsBlankLine(line(windowLine))) return 0;
  int n = -1;
  for (int l = 0; l <= windowLine; ++l)
    if (!IsBlankLine(line(l))) ++n;
  return n < 0 ? 0 : n;
}

int WindowLine(const LineReader& line, int count, int aplLine) {
  if (aplLine < 0) return -1;
  int n = -1;
  for (int l = 0; l < count; ++l) {
    if (IsBlankLine(line(l))) continue;
    if (++n == aplLine) return l;
  }
  return -1;
}

namespace {

LineReader reader(const TAPLEditWin& w) {
  return [&w](int l) { return w.ReadLine(l); };
}

}  // namespace

int InterpreterLineOf(const TAPLEditWin& window, int windowLine) {
  return InterpreterLine(reader(window), window.LineCount(), windowLine);
}

int WindowLineOf(const TAPLEditWin& window, int aplLine) {
  return WindowLine(reader(window), window.LineCount(), aplLine);
}

}  // namespace zolt
