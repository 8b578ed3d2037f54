// Tokeniser fixture: tokenises UTF-8 APL text in a cleared workspace, lists
// token lines back and reads their bytes, and runs lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/apltext.h"
#include "support/testkit.h"

namespace zolt::test {

class LexTest : public WsTest {
 protected:
  explicit LexTest(uint32_t size = 256 * 1024) : WsTest(size) {}

  // Tokenises the text (kept alive in `text_` for the error echo).
  int lex(std::string_view utf8);
  int lex_internal(const itext& text);
  // The last line listed by ldis, as UTF-8 (the output is cleared first).
  std::string listing();
  // The bytes of the last line from +18 through its terminator.
  std::vector<uint8_t> body();
  // The statements of the last line: each one's tokens without the length
  // field and start code.
  std::vector<std::vector<uint8_t>> statements();
  // The symbol reference of a name given in UTF-8 (0 when it has no entry).
  uint16_t ref_of(std::string_view utf8);
  // Runs the text as the immediate-execution loop runs a typed line
  // (tokenised, then parsed, resumed after every error); returns the output
  // as UTF-8.
  std::string run(std::string_view utf8);
  // Output collected since the last clear, as internal codes.
  itext out() const { return itext(w_.output.begin(), w_.output.end()); }

  itext text_;
};

// Raw bytes from a list.
std::vector<uint8_t> bytes(std::initializer_list<int> b);

}  // namespace zolt::test
