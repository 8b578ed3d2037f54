// Window-interface texts in UTF-8: read from APL values and answered back.
#include "wi/core/qwi_utf8_text.h"

#include <limits>
#include <new>

#include "host/arg_helpers.h"
#include "host/host_text.h"
#include "host/translate.h"
#include "host/utf8.h"

namespace zolt {

// Texts cross here between APL values, UTF-8 and the font code, with the internal code as the
// meeting point of each conversion. Readers check and fetch the raw characters first, hand back a
// non-zero code at once and convert only on success; the caption and unlimited readers build on
// the plain one. In the other direction UTF-8 becomes an image, which is then put into the
// caller's space or nested into a list.
int read_utf8_text(const uint8_t* value, std::string& out, int32_t max) {
  std::basic_string<uint8_t> chars;
  try {
    if (int rc = get_raw_chars(value, max, chars)) return rc;
    out = utf8_from_internal(chars);
  } catch (const std::bad_alloc&) {
    return 68;
  }
  return 0;
}

int read_long_utf8_text(const uint8_t* value, std::string& out) {
  return read_utf8_text(value, out, std::numeric_limits<int32_t>::max());
}

int read_utf8_caption(const uint8_t* value, std::string& out, int32_t max) {
  std::string raw;
  if (int rc = read_utf8_text(value, raw, max)) return rc;
  out.clear();
  // Working on bytes is sound because no byte of a multi-byte UTF-8 character equals "&". "&Save
  // && Exit" becomes "Save & Exit", and a single "&" at the very end is dropped.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&') {
      if (i + 1 >= raw.size() || raw[i + 1] != '&') continue;
      ++i;
    }
    out.push_back(raw[i]);
  }
  return 0;
}

std::string utf8_of_internal(std::basic_string_view<uint8_t> text, size_t max) {
  return utf8_from_internal(text.substr(0, std::min(max, text.size())));
}

std::string utf8_of_font_text(std::string_view font_text) {
  IText chars;
  chars.reserve(font_text.size());
  for (char c : font_text) chars.push_back(fontin(uint8_t(c)));
  return utf8_from_internal(chars);
}

std::string font_text_of_utf8(std::string_view utf8) {
  std::string out;
  for (uint8_t c : internal_from_utf8(utf8)) out.push_back(char(fontout(c)));
  return out;
}

Image utf8_text_image(std::string_view utf8, bool crlf_to_cr) {
  IText chars = internal_from_utf8(utf8);
  if (crlf_to_cr) {
    size_t kept = 0;
    // Compacts in place: kept never passes i, so chars[i - 1] still holds its original value. CR
    // LF LF therefore becomes CR LF, since the second LF follows an LF.
    for (size_t i = 0; i < chars.size(); ++i)
      if (!(chars[i] == 10 && i > 0 && chars[i - 1] == 13)) chars[kept++] = chars[i];
    chars.resize(kept);
  }
  return raw_text_image(chars);
}

int put_utf8_text(uint8_t* result, int32_t space, std::string_view utf8, bool crlf_to_cr) {
  return put_image(utf8_text_image(utf8, crlf_to_cr), result, space);
}

Image utf8_list_image(const std::vector<std::string>& texts) {
  if (texts.empty()) return empty_text_image();
  std::vector<Image> items;
  items.reserve(texts.size());
  for (const std::string& t : texts) items.push_back(utf8_text_image(t));
  return nested_image(items, {uint32_t(items.size())});
}

}  // namespace zolt
