// Host text and the internal code. The host's own texts (paths, file names,
// command lines and their output) are UTF-8; they meet the internal code
// through the system's one Unicode table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

std::string utf8_from_internal(ITextView text);
IText internal_from_utf8(std::string_view text);
// Decodes n bytes of UTF-8 into the internal code where they lie (a
// character the set lacks, or a malformed byte, becomes ?); the characters
// made, never more than n.
size_t internal_from_utf8_in_place(uint8_t* data, size_t n);
// The length of the incomplete UTF-8 character that ends `s`, 0 when none.
size_t incomplete_utf8_tail(std::string_view s);

// UTF-8 arriving in pieces: a character split between two pieces is
// translated whole.
class Utf8Decoder {
 public:
  IText feed(std::span<const uint8_t> bytes);
  // What is left of an incomplete character at the end.
  IText finish();

 private:
  std::string carry_;
};

// Sends internal-code text to the task's session output, each LF, CR or
// CR LF as one line end (CR).
void session_send(ITextView text, Ws& ws);

}  // namespace zolt
