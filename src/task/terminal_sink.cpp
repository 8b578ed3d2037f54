// Writing session output to a terminal.
#include "task/terminal_sink.h"

#include <algorithm>
#include <cstring>

#include "interp/sysfn/unicode_table.h"
#include "host/utf8.h"
#include "task/session_window.h"

namespace zolt {

namespace {

// What each internal code becomes, made once: its character in UTF-8, or
// the control code the session passes on.
struct Utf8Table {
  struct Form {
    char bytes[4] = {};
    uint8_t size = 0;
    bool control = false;
  };
  Form form[256];
  Utf8Table() {
    for (int c = 0; c < 256; c++) {
      const uint32_t cp = convert_to_unicode(uint8_t(c));
      Form& f = form[c];
      f.control = cp < 32;
      std::string s;
      if (f.control)
        s.push_back(char(cp));
      else
        append_utf8(s, cp);
      f.size = uint8_t(s.size());
      std::memcpy(f.bytes, s.data(), s.size());
    }
  }
};

}  // namespace

std::string TerminalSink::translate(std::span<const uint8_t> chars) {
  static const Utf8Table utf8;
  // Room for four bytes a character and the blanks a line feed left.
  std::string text(4 * chars.size() + pad_, '\0');
  size_t n = 0;
  for (size_t i = 0; i < chars.size(); i++) {
    const uint8_t c = chars[i];
    if (c == 13) {
      text[n++] = '\n';
      col_ = pad_ = 0;
    } else if (c == 10) {
      // The new line keeps the column; its blanks wait for what is written
      // on it.
      text[n++] = '\n';
      col_ = std::min<uint32_t>(col_, kCursorReach);
      pad_ = col_;
      text.resize(n + 4 * (chars.size() - i) + pad_);
    } else {
      const Utf8Table::Form& f = utf8.form[c];
      if (f.control && f.bytes[0] == '\b') {
        // Back one column: out of the blanks not yet written, else on the
        // terminal; nothing at the line's start.
        if (col_ == 0) continue;
        --col_;
        if (pad_ > 0) {
          --pad_;
          continue;
        }
      } else if (!f.control) {
        std::memset(text.data() + n, ' ', pad_);
        n += pad_;
        pad_ = 0;
        ++col_;
      }
      std::memcpy(text.data() + n, f.bytes, 4);
      n += f.size;
    }
  }
  text.resize(n);
  return text;
}

std::string TerminalSink::take_pad() {
  std::string blanks(pad_, ' ');
  pad_ = 0;
  return blanks;
}

void TerminalSink::operator()(std::span<const uint8_t> chars) {
  const std::string text = translate(chars);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace zolt
