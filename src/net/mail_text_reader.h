// Reading the lines of a POP3 multi-line reply (a message of RETR or TOP, a
// listing) as its blocks arrive: ".." at a line start loses one dot, "." and
// CR at a line start ends the text ("." and a bare LF does not: that line
// is taken), every other line is taken up to and including its line feed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolt::net {

// The most bytes a line may hold before its line feed.
inline constexpr size_t kMaxMailLine = 1000;

class MailTextReader {
 public:
  // A text of more than `limit` bytes fails with kNetTooLarge.
  explicit MailTextReader(size_t limit) : limit_(limit) {}

  // Takes a block; true once the end line has come (what follows it is
  // ignored). A line of more than 1000 bytes fails with kNetAssert.
  bool Feed(std::string_view block);
  bool Done() const { return done_; }
  // The lines taken, line ends as they came.
  std::string& Text() { return text_; }
  // The number of lines taken.
  size_t Lines() const { return lines_; }

 private:
  // Takes the complete lines at the front of `pending_`.
  void TakeLines();

  size_t limit_;
  std::string pending_;  // the start of a line whose line feed has not come
  std::string text_;
  size_t lines_ = 0;
  bool done_ = false;
};

}  // namespace zolt::net
