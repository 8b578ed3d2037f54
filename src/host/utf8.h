// UTF-8 at the host's edges: encoding code points and decoding text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

// Appends the UTF-8 form of a code point (U+FFFD for one that has none).
void append_utf8(std::string& out, uint32_t cp);
// The code points of a UTF-8 text; a malformed sequence gives U+FFFD and
// decoding goes on with the next byte.
std::u32string decode_utf8(std::string_view text);
// The character that starts at byte i of a UTF-8 text (i below its
// length): its code point, and the bytes it takes; a malformed sequence
// is U+FFFD taking one byte.
size_t decode_utf8_char(std::string_view text, size_t i, uint32_t& cp);
// The characters of a UTF-8 text (a malformed byte counts as one).
size_t utf8_length(std::string_view text);
// The text's first `chars` characters, never cut inside one.
std::string_view utf8_prefix(std::string_view text, size_t chars);
// A text from elsewhere as one line to show: at most `bytes` bytes of it
// (never cut inside a character), each control character (a line end, an
// escape, a bell; 1 to 31 and 127) a blank, so that nothing in it acts on
// a terminal.
std::string utf8_one_line(std::string_view text, size_t bytes);

}  // namespace zolt
