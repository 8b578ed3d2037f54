// Line input from a terminal for the terminal session, edited with libedit:
// the arrows, Home and End, Delete, Ctrl-A, Ctrl-E, Ctrl-K and Ctrl-U edit
// the line; Up and Down recall earlier lines from a ring of 100 (the session
// window's), kept in a history file between sessions; Alt with a key types
// the APL character of the keyboard table's Option position (Alt with Shift
// its Option-with-Shift one), as terminals send it: Escape, then the key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/keyboard_table.h"
#include "host/read_interrupt.h"

namespace zolt {

class LineEditor {
 public:
  enum class Read {
    Line,         // a line was entered
    EndKey,       // Ctrl-D on an empty line, or the end of the terminal's input
    Interrupted,  // an interrupt (Ctrl-C) ended the read
    Ended,        // the terminal cannot be read
  };
  // The number of lines kept for recall.
  static constexpr int kRingSize = 100;

  // Edits lines read from the terminal `in_fd`, drawn on `out_fd`, with the
  // keyboard table's Alt characters. `history_file`: where the lines are
  // kept between sessions (none when empty).
  // Made only where available() says so.
  LineEditor(int in_fd, int out_fd, const KeyboardTable& keyboard, std::string history_file);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Reads one line after `prompt` (UTF-8), which the output line shows
  // already: it is drawn again from the line's start, so that editing can
  // redraw it. The line, without its line end, goes to `line`; a line that
  // is not blank is kept for recall. With an `interrupt` to watch, an
  // interrupt ends the read, and the keys read once it has come are kept
  // for the next read (read_interrupt.h).
  Read read(std::string_view prompt, std::string& line, const ReadInterrupt* interrupt = nullptr);

  // Whether line editing can be had (libedit is loaded at the first ask);
  // a terminal reads plain lines when it cannot.
  static bool available();

  // The history file's default place: $XDG_STATE_HOME/zolt/history, else
  // ~/.local/state/zolt/history.
  static std::string default_history_file();

  // The editor's state, which libedit's callbacks reach.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zolt
