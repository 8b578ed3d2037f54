// The number separators, read from the locale's numeric settings.
#include "forms/international.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace zolt {

char DecimalSeparator = '.';
char ThousandsSeparator = ',';

namespace {

// The locale's separator when it is one ASCII character, else the default.
char one_character(const char* text, char def) {
  if (text != nullptr && std::strlen(text) == 1 && static_cast<unsigned char>(text[0]) < 0x80 && text[0] >= ' ')
    return text[0];
  return def;
}

}  // namespace

void LoadInternationalSeparators(const char* localeName) {
  char decimal = '.';
  char thousands = ',';
  if (locale_t loc = newlocale(LC_NUMERIC_MASK, localeName, locale_t(0))) {
    decimal = one_character(nl_langinfo_l(RADIXCHAR, loc), '.');
    thousands = one_character(nl_langinfo_l(THOUSEP, loc), ',');
    freelocale(loc);
  }
  if (thousands == decimal) thousands = decimal == ',' ? '.' : ',';
  DecimalSeparator = decimal;
  ThousandsSeparator = thousands;
}

}  // namespace zolt
