// Writing session output to a terminal.
#include "task/terminal_sink.h"

#include "interp/sysfn/unicode_table.h"
#include "host/utf8.h"

namespace zolt {

std::string TerminalSink::translate(std::span<const uint8_t> chars) {
  std::string text;
  for (uint8_t c : chars) {
    const uint32_t cp = convert_to_unicode(c);
    if (c == 13) {
      text.push_back('\n');
      col_ = 0;
    } else if (c == 10) {
      text.push_back('\n');
      text.append(col_, ' ');
    } else if (cp < 32) {
      text.push_back(char(cp));
    } else {
      append_utf8(text, cp);
      ++col_;
    }
  }
  return text;
}

void TerminalSink::operator()(std::span<const uint8_t> chars) {
  const std::string text = translate(chars);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace zolt
