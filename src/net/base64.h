// Base64 (RFC 2045 alphabet, "=" padding) as the mail objects and the HTTP
// engine use it: the encoder writes lines of 128 characters and always ends
// with CR LF; the decoder skips every byte outside the alphabet and stops at
// the first "=".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zolt::net {

// With `break_lines`, CR LF after every 128 characters of output; the
// output always ends with CR LF (an empty input gives CR LF alone).
std::string Base64Encode(std::string_view in, bool break_lines);
// Every 4 characters of the alphabet give 3 bytes; a final group of 2 or 3
// gives 1 or 2 bytes, a lone one none.
std::string Base64Decode(std::string_view in);

// Base64Encode in pieces, for bytes that are never held together (an
// attached file): each piece given to Add is encoded as it comes, its text
// appended to `out`; Finish appends the last group and the final CR LF.
// The text of all the pieces is Base64Encode's of their bytes together.
class Base64Writer {
 public:
  explicit Base64Writer(bool break_lines) : break_lines_(break_lines) {}
  void Add(std::string_view in, std::string& out);
  void Finish(std::string& out);

 private:
  void put(char c, std::string& out);

  bool break_lines_;
  size_t column_ = 0;     // characters on the line being written
  uint8_t held_[2] = {};  // the bytes of a group not yet complete
  size_t held_count_ = 0;
};

}  // namespace zolt::net
