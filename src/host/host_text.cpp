// Host text and the internal code.
#include "host/host_text.h"

#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

// Each internal character is one byte but may need several in UTF-8, so the reserve is a lower
// bound and the string can still grow.
std::string utf8_from_internal(ITextView text) {
  std::string out;
  out.reserve(text.size());
  for (uint8_t c : text) append_utf8(out, convert_to_unicode(c));
  return out;
}

IText internal_from_utf8(std::string_view text) {
  IText out;
  for (char32_t cp : decode_utf8(text)) out.push_back(convert_from_unicode(cp));
  return out;
}

// Writing over the input works because out never passes i: a character is decoded before its byte
// is stored, and takes at least the one byte it leaves. The bytes C3 A9 move i by 2 and out by 1.
size_t internal_from_utf8_in_place(uint8_t* data, size_t n) {
  const std::string_view text(reinterpret_cast<const char*>(data), n);
  size_t out = 0;
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    i += decode_utf8_char(text, i, cp);
    data[out++] = convert_from_unicode(cp);
  }
  return out;
}

// For a text ending in E2 82, the first step back meets a continuation byte and the second the
// lead byte E2, which needs 3 bytes and has 2, so 2 is returned.
size_t incomplete_utf8_tail(std::string_view s) {
  const size_t n = s.size();
  for (size_t back = 1; back <= 3 && back <= n; back++) {
    const uint8_t c = uint8_t(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // Only a lead byte begins a character still to be finished.
    const size_t need = c >= 0xF8 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  // An empty text, or one ending in three continuation bytes, has nothing worth waiting for.
  return 0;
}

// Between calls carry_ holds at most three bytes, the beginning of one character.
IText Utf8Decoder::feed(std::span<const uint8_t> bytes) {
  carry_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t keep = incomplete_utf8_tail(carry_);
  IText out = internal_from_utf8(std::string_view(carry_).substr(0, carry_.size() - keep));
  carry_.erase(0, carry_.size() - keep);
  return out;
}

IText Utf8Decoder::finish() {
  IText out = internal_from_utf8(carry_);
  carry_.clear();
  return out;
}

void session_send(ITextView text, Ws& ws) {
  for (size_t i = 0; i < text.size(); i++) {
    uint8_t c = text[i];
    if (c == 10) {
      c = 13;
    } else if (c == 13 && i + 1 < text.size() && text[i + 1] == 10) {
      i++;
    }
    task_csend(c, ws);
  }
}

}  // namespace zolt
