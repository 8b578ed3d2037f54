// The terminal session's display: internal codes from the task's output
// buffer written to a stream as UTF-8 through the system's Unicode table.
// A carriage return ends the line; a line feed moves down one line and keeps
// the column (the caret under an echoed error line relies on it), as far as
// a cursor address reaches (kCursorReach); the blanks that keep it are
// written only when something is written on the new line. A backspace moves
// back one column.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace zolt {

class TerminalSink {
 public:
  explicit TerminalSink(std::FILE* out) : out_(out) {}
  void operator()(std::span<const uint8_t> chars);
  // The UTF-8 text of a run of internal codes, keeping the column across runs.
  std::string translate(std::span<const uint8_t> chars);
  // The terminal itself has moved to a new line (the user ended an input line).
  void line_entered() { col_ = pad_ = 0; }
  // The column the next character is written at.
  uint32_t column() const { return col_; }
  // The blanks a line feed left to write, which something typed on the line
  // needs now; taken.
  std::string take_pad();

 private:
  std::FILE* out_;
  uint32_t col_ = 0;
  uint32_t pad_ = 0;  // blanks of the column kept by a line feed, not yet written
};

}  // namespace zolt
