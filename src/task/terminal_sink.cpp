// Writing session output to a terminal.
#include "task/terminal_sink.h"

#include "interp/sysfn/unicode_table.h"
#include "host/utf8.h"

namespace zolt {

namespace {

// What each internal code becomes, made once: its character in UTF-8, or
// the control code the session passes on.
struct Utf8Table {
  std::string form[256];
  bool control[256] = {};
  Utf8Table() {
    for (int c = 0; c < 256; c++) {
      const uint32_t cp = convert_to_unicode(uint8_t(c));
      control[c] = cp < 32;
      if (control[c])
        form[c] = std::string(1, char(cp));
      else
        append_utf8(form[c], cp);
    }
  }
};

}  // namespace

std::string TerminalSink::translate(std::span<const uint8_t> chars) {
  static const Utf8Table utf8;
  std::string text;
  text.reserve(chars.size() + chars.size() / 2);
  for (uint8_t c : chars) {
    if (c == 13) {
      text.push_back('\n');
      col_ = 0;
    } else if (c == 10) {
      text.push_back('\n');
      text.append(col_, ' ');
    } else {
      text += utf8.form[c];
      if (!utf8.control[c]) ++col_;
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
