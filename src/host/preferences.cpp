// The settings and names a starting task takes from the preferences.
#include "host/preferences.h"

#include <string>

#include "host/host_utils.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

uint16_t time_format_word(std::string_view text) {
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0; };
  uint16_t w = uint16_t(digit(0) + 256 * digit(1));
  if (text.size() > 2 && text[2] == '1') w |= 0x8000;
  return w;
}

int16_t task_print_width(int32_t quad_pw) {
  return int16_t(quad_pw < 40 || quad_pw > 390 ? 80 : quad_pw);
}

TaskPrefs host_get_prefs() {
  TaskPrefs p;
  p.quad_pw = task_print_width(kDefaultQuadPw);
  p.time_fmt = time_format_word(kDefaultTimeFmt);
  p.id = kDefaultId;
  p.termtype = 0;
  return p;
}

TaskNames host_get_names() {
  TaskNames n;
  n.temp1 = my_tmpnam();
  n.temp2 = my_tmpnam();
  n.help_file = get_apl_path("help", "aplhelp.afl");
  for (char32_t cp : decode_utf8(kDefaultAplFile)) n.apl_file.push_back(convert_from_unicode(cp));
  n.library[10] = get_apl_path("ws", "");
  return n;
}

}  // namespace zolt
