// FormatFloat: choose the section, count its placeholders, print the number,
// pad and group its integer digits, then walk the section again to compose
// the text, and finally drop the quote marks and put in the separators.
// Pictures come from APL programs: every text here grows as needed, and the
// printing precision is capped.
#include "forms/format_float.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "forms/international.h"

namespace zolt {

namespace {

// Decimal places printed at most; placeholders beyond show '0' or nothing.
constexpr int kMaxPrecision = 99;

constexpr std::size_t npos = std::string_view::npos;

bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether an exponent mark (E+, E-, e+, e-) starts at i.
bool exponent_mark_at(std::string_view s, std::size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// The end of the section starting at `from`: its ';' outside quotes, else the
// end of the picture (a quote without a partner makes the rest literal).
std::size_t section_end(std::string_view picture, std::size_t from) {
  for (std::size_t i = from; i < picture.size(); ++i) {
    if (is_quote(picture[i])) {
      const std::size_t close = picture.find(picture[i], i + 1);
      if (close == npos) return picture.size();
      i = close;
    } else if (picture[i] == ';') {
      return i;
    }
  }
  return picture.size();
}

// The start of the section after the ';' at `separator`, past blanks; npos
// when that section is empty (or there is no such ';').
std::size_t section_after(std::string_view picture, std::size_t separator) {
  if (separator >= picture.size()) return npos;
  std::size_t i = separator + 1;
  while (i < picture.size() && is_blank(picture[i])) ++i;
  if (i >= picture.size() || picture[i] == ';') return npos;
  return i;
}

// What a section asks for.
struct Counts {
  int integerPlaces = 0;
  int integerZeros = 0;  // integer digits always shown
  int decimalPlaces = 0;
  int decimalZeros = 0;  // decimal places always shown
  int exponentPlaces = 0;
  bool grouping = false;
  bool scientific = false;
};

Counts count_section(std::string_view section) {
  Counts n;
  bool afterPoint = false, inExponent = false;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (is_quote(c)) {
      const std::size_t close = section.find(c, i + 1);
      if (close == npos) break;
      i = close;
    } else if (c == '0' || c == '#') {
      if (inExponent) {
        ++n.exponentPlaces;
      } else if (afterPoint) {
        ++n.decimalPlaces;
        if (c == '0') ++n.decimalZeros;
      } else {
        ++n.integerPlaces;
        if (c == '0') ++n.integerZeros;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      n.grouping = true;
    } else if (exponent_mark_at(section, i)) {
      n.scientific = true;
      inExponent = true;
      ++i;
    }
  }
  return n;
}

// A double printed as printf would in the C locale.
std::string print(double value, std::chars_format format, int precision) {
  char buffer[512];  // 309 integer digits, a point and 99 places fit
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, r.ptr);
}

// The number text, its integer digits padded and grouped.
struct Number {
  std::string text;
  int integerLength = 0;  // digits before the point or exponent, no sign
  std::string exponentDigits;  // without sign and leading zeros
  bool negativeExponent = false;
};

Number print_number(double value, const Counts& n) {
  Number num;
  const int precision = std::min(n.decimalPlaces, kMaxPrecision);
  num.text = print(value, n.scientific ? std::chars_format::scientific : std::chars_format::fixed, precision);
  std::string& t = num.text;
  const std::size_t first = t[0] == '-' ? 1 : 0;
  std::size_t integerEnd = t.find('.');
  if (integerEnd == npos) integerEnd = t.find('e');
  if (integerEnd == npos) integerEnd = t.find('E');
  if (integerEnd == npos) integerEnd = t.size();
  num.integerLength = int(integerEnd - first);
  if (num.integerLength < n.integerZeros) {
    t.insert(first, std::size_t(n.integerZeros - num.integerLength), '0');
    num.integerLength = n.integerZeros;
  }
  if (n.grouping && num.integerLength > 3) {
    const int length = num.integerLength;
    std::string grouped;
    for (int k = 0; k < length; ++k) {
      if (k >= 1 && k <= length - 3 && (length - k) % 3 == 0) grouped += ',';
      grouped += t[first + std::size_t(k)];
    }
    t.replace(first, std::size_t(length), grouped);
  }
  std::size_t e = t.find('e');
  if (e == npos) e = t.find('E');
  if (e != npos) {
    std::size_t d = e + 1;
    if (d < t.size() && (t[d] == '+' || t[d] == '-')) {
      num.negativeExponent = t[d] == '-';
      ++d;
    }
    while (d + 1 < t.size() && t[d] == '0') ++d;
    num.exponentDigits = t.substr(d);
  }
  return num;
}

// Walks the section with a cursor in the number text.
class Composer {
 public:
  Composer(std::string_view section, const Counts& counts, Number number)
      : section_(section), counts_(counts), num_(std::move(number)) {
    integerPlacesLeft_ = counts.integerPlaces;
    integerLengthLeft_ = num_.integerLength;
    exponentPlacesLeft_ = counts.exponentPlaces;
  }

  std::string Compose() {
    for (std::size_t i = 0; i < section_.size(); ++i) {
      const char c = section_[i];
      if (is_quote(c)) {
        // Copied with its marks, which the finish drops.
        const std::size_t close = section_.find(c, i + 1);
        if (close == npos) {
          out_ += section_.substr(i);
          break;
        }
        out_ += section_.substr(i, close - i + 1);
        i = close;
      } else if (c == ',') {
        // Grouping is done in the number text.
      } else if (c == '0' || c == '#') {
        if (inExponent_)
          exponent_place(c);
        else if (afterPoint_)
          decimal_place(c);
        else
          integer_place();
      } else if (c == '.') {
        point();
      } else if (exponent_mark_at(section_, i)) {
        exponent(c, section_[i + 1]);
        ++i;
      } else {
        out_ += c;
      }
    }
    return out_;
  }

 private:
  const std::string& text() const { return num_.text; }
  bool at_end() const { return cursor_ >= text().size(); }

  // Integer digits (and commas) at the cursor that have no placeholder; a
  // minus sign still standing at the start goes with them.
  void copy_integer_rest() {
    if (cursor_ == 0 && !at_end() && text()[0] == '-') out_ += text()[cursor_++];
    while (!at_end() && (is_digit(text()[cursor_]) || text()[cursor_] == ',')) out_ += text()[cursor_++];
  }

  void integer_place() {
    if (integerPlacesLeft_ <= integerLengthLeft_) {
      // A minus sign is copied like a digit.
      if (!at_end()) out_ += text()[cursor_++];
      if (!at_end() && text()[cursor_] == ',') out_ += text()[cursor_++];
      --integerLengthLeft_;
    }
    if (--integerPlacesLeft_ == 0) copy_integer_rest();
  }

  void point() {
    copy_integer_rest();
    if (!at_end() && text()[cursor_] == '.') {
      out_ += '.';
      ++cursor_;
      trim_decimal_zeros();
    }
    afterPoint_ = true;
  }

  // Trailing zeros beyond the places always shown go, but one decimal digit
  // stays once the point is shown.
  void trim_decimal_zeros() {
    std::string& t = num_.text;
    std::size_t end = cursor_;
    while (end < t.size() && is_digit(t[end])) ++end;
    int count = int(end - cursor_);
    while (count > counts_.decimalZeros && count >= 2 && t[end - 1] == '0') {
      t.erase(end - 1, 1);
      --end;
      --count;
    }
  }

  void decimal_place(char c) {
    if (!at_end() && is_digit(text()[cursor_]))
      out_ += text()[cursor_++];
    else if ((at_end() || text()[cursor_] == 'e' || text()[cursor_] == 'E') && c == '0')
      out_ += '0';
  }

  void exponent(char letter, char sign) {
    // Decimal digits that had no placeholder come first.
    std::size_t mark = text().find_first_of("eE", cursor_);
    if (mark == npos) mark = text().size();
    out_ += text().substr(cursor_, mark - cursor_);
    cursor_ = text().size();
    inExponent_ = true;
    if (mark == text().size()) return;
    out_ += letter;
    if (sign == '+')
      out_ += num_.negativeExponent ? '-' : '+';
    else if (num_.negativeExponent)
      out_ += '-';
    if (counts_.exponentPlaces == 0) copy_exponent_rest();
  }

  void exponent_place(char c) {
    const int length = int(num_.exponentDigits.size());
    if (exponentPlacesLeft_ > length) {
      if (c == '0') out_ += '0';
    } else if (exponentNext_ < num_.exponentDigits.size()) {
      out_ += num_.exponentDigits[exponentNext_++];
    }
    if (--exponentPlacesLeft_ == 0) copy_exponent_rest();
  }

  void copy_exponent_rest() {
    out_ += num_.exponentDigits.substr(std::min(exponentNext_, num_.exponentDigits.size()));
    exponentNext_ = num_.exponentDigits.size();
  }

  std::string_view section_;
  const Counts& counts_;
  Number num_;
  std::string out_;
  std::size_t cursor_ = 0;
  bool afterPoint_ = false;
  bool inExponent_ = false;
  int integerPlacesLeft_ = 0;
  int integerLengthLeft_ = 0;
  int exponentPlacesLeft_ = 0;
  std::size_t exponentNext_ = 0;
};

// Drops the quote marks and puts in the separators.
std::string finish(std::string_view composed) {
  std::string result;
  for (std::size_t i = 0; i < composed.size(); ++i) {
    const char c = composed[i];
    if (is_quote(c)) {
      const std::size_t close = composed.find(c, i + 1);
      if (close == npos) {
        result += composed.substr(i + 1);
        break;
      }
      result += composed.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == ',') {
      if (ThousandsSeparator != 0) result += ThousandsSeparator;
    } else if (c == '.') {
      if (DecimalSeparator != 0) result += DecimalSeparator;
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

AnsiString FormatFloat(const AnsiString& format, double value) {
  if (!std::isfinite(value)) return AnsiString(print(value, std::chars_format::general, 15));
  if (value == 0) value = 0.0;  // no "-0.00" for a negative zero
  const std::string_view picture = format.view();

  // The section: positive, negative (the number then loses its sign) or
  // zero, where the picture has a non-empty one; else the positive.
  std::size_t start = 0;
  if (value < 0) {
    const std::size_t negative = section_after(picture, section_end(picture, 0));
    if (negative != npos) {
      start = negative;
      value = -value;
    }
  } else if (value == 0) {
    const std::size_t first = section_end(picture, 0);
    const std::size_t zero = first < picture.size() ? section_after(picture, section_end(picture, first + 1)) : npos;
    if (zero != npos) start = zero;
  }
  const std::string_view section = picture.substr(start, section_end(picture, start) - start);
  if (section.empty()) return AnsiString(print(value, std::chars_format::general, 15));

  const Counts counts = count_section(section);
  Composer composer(section, counts, print_number(value, counts));
  return AnsiString(finish(composer.Compose()));
}

}  // namespace zolt
