// Window line numbers against the interpreter's. An editor or debugger
// window counts every line of a function's text (0 the header); the
// interpreter drops blank lines when it defines a function, so its line n is
// the n-th line after the header that holds anything besides blanks and
// tabs. Every place that hands a line to the task or takes one from it
// (breakpoints, message 401, the debugger's resume line and marker)
// converts here and nowhere else.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zolt {

class TAPLEditWin;

// A line with nothing besides blanks and tabs.
bool IsBlankLine(std::string_view text);

// A text read line by line: line(i) for i from 0 to count - 1.
using LineReader = std::function<std::string(int)>;

// The interpreter's number of a window line: 0 for the header, and for a
// blank line or a line outside the text (no line of the interpreter's).
int InterpreterLine(const LineReader& line, int count, int windowLine);
// The window line that holds the interpreter's line aplLine (0 the header);
// -1 when the text has no such line.
int WindowLine(const LineReader& line, int count, int aplLine);

// The same over the text of an editor or debugger window.
int InterpreterLineOf(const TAPLEditWin& window, int windowLine);
int WindowLineOf(const TAPLEditWin& window, int aplLine);

}  // namespace zolt
