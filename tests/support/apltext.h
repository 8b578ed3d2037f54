// APL text in tests: UTF-8 literals to the internal code and back, through
// the system's Unicode table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt::test {

using itext = std::basic_string<uint8_t>;

// The internal code of a UTF-8 text.
itext apl(std::string_view utf8);
// The UTF-8 text of internal codes; code 13 shows as a newline.
std::string uni(const itext& text);
std::string uni(std::string_view bytes);

}  // namespace zolt::test
