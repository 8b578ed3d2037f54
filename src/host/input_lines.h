// The lines of an input file (a script named to zolt or zolt-term, or
// zolt-term's piped input), read so that memory stays small whatever the
// file: each line is kept only up to a bound and the rest of it is read
// past, so that a line of gigabytes, or a file with no line end at all,
// costs a buffer and the bound.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/read_interrupt.h"

namespace zolt {

// The bytes to keep of a line of an input line's `chars` characters, so
// that a longer one still shows as longer: 4 bytes each at the most, and
// one character more.
constexpr std::size_t kept_line_bytes(std::size_t chars) { return 4 * (chars + 1); }

class InputLines {
 public:
  // What a read gave: a line; the end of the file (or a read that failed,
  // or one that would wait); an interrupt that ended the read (the line
  // goes on at the next call).
  enum class Read { Line, End, Interrupted };

  // Lines from `fd` (not closed here), keeping `keep` bytes of each.
  InputLines(int fd, std::size_t keep);

  // The next line, without its LF: its first `keep` bytes. With an
  // `interrupt` to watch, an interrupt ends a wait for input, and input
  // read once one has come is kept for the next call (read_interrupt.h);
  // lines read already are taken without a look at it.
  Read next(std::string& line, const ReadInterrupt* interrupt = nullptr);

 private:
  int fd_;
  std::size_t keep_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;  // what the buffer holds still to take
  std::string part_;              // the line so far, as far as it is kept
  bool begun_ = false;            // some of a line has been read
  bool ended_ = false;
};

}  // namespace zolt
