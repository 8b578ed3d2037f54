// Reading the small resources kept as text (patterns, cursors, colour
// icons): lines of words separated by blanks, '#' starting a comment, and
// numbers written in decimal or with 0x in hexadecimal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// The non-empty lines of a resource text, each as its words.
std::vector<std::vector<std::string>> ResourceWords(std::string_view text);
// A whole word as a number within lo..hi; false for anything else.
bool ResourceNumber(std::string_view word, int lo, int hi, int& out);

}  // namespace zolt
