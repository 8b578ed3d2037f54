// AnsiString: exact-size buffers, appending, comparison and the number
// conversions.
#include "forms/ansi_string.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "forms/international.h"
#include "forms/text_compare.h"
#include "platform/exception.h"
#include "platform/lstring.h"

namespace zolt {

namespace {

// A buffer of length + 1 bytes holding the bytes and a NUL.
char* new_buffer(const void* bytes, int64_t length) {
  // The largest length accepted is 2147483646, so that length + 1, with the terminator, still fits
  // an int32_t. A negative length fails in the same way as a failed allocation.
  if (length < 0 || length >= std::numeric_limits<int32_t>::max()) throw LException(err_NilPointer);
  char* b = new (std::nothrow) char[std::size_t(length) + 1];
  if (b == nullptr) throw LException(err_NilPointer);
  // An empty string may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) std::memcpy(b, bytes, std::size_t(length));
  b[length] = 0;
  return b;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Numbers are read in the C locale whatever the program's locale is.
locale_t c_locale() {
  // Made once, on the first call, and kept for the life of the program.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

// The text as a base-10 int: blanks around it, nothing else; an empty or
// blank text is 0. Text that strtoll reads but int cannot hold fails as junk
// does.
std::optional<int> parse_int(const char* text, int length) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  char* end = nullptr;
  // strtoll_l sets errno only on failure, so an ERANGE left by an earlier call would otherwise
  // look like an overflow here.
  errno = 0;
  const long long v = strtoll_l(p, &end, 10, c_locale());
  // ERANGE covers what long long cannot hold, the comparisons what only int cannot: 3000000000 is
  // converted without error and then refused here.
  if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return {};
  while (is_blank(*end)) ++end;
  // The end is checked against the counted length, not just for a NUL: the three bytes of "12" and
  // a NUL stop at 2 and fail. A blank text converts nothing, which leaves end at p, already past
  // the blanks, so it passes with v 0.
  if (end != text + length) return {};
  return int(v);
}

}  // namespace

AnsiString::AnsiString() : length_(0), buffer_(new_buffer(nullptr, 0)) {}

AnsiString::AnsiString(const AnsiString& other) {
  // When the source has no buffer the members keep their defaults, so a null c_str() is copied as
  // null and not as "".
  if (other.buffer_) set(other.buffer_, other.length_);
}

AnsiString::AnsiString(AnsiString&& other) noexcept : length_(other.length_), buffer_(other.buffer_) {
  other.length_ = 0;
  other.buffer_ = nullptr;
}

AnsiString::AnsiString(const char* text) {
  if (text) set(text, int64_t(std::strlen(text)));
}

AnsiString::AnsiString(const char* bytes, int count) {
  if (bytes) set(bytes, count);
}

AnsiString::AnsiString(std::string_view text) { set(text.data(), int64_t(text.size())); }

AnsiString::AnsiString(char c) : AnsiString(&c, 1) {}

AnsiString::AnsiString(unsigned char c) : AnsiString(reinterpret_cast<const char*>(&c), 1) {}

AnsiString::AnsiString(const unsigned char* pstring) {
  // The first byte is the length, so such a string holds 0 to 255 bytes and its text begins at the
  // second byte.
  if (pstring) set(pstring + 1, pstring[0]);
}

AnsiString::AnsiString(const LString* s) {
  if (s) set(s->view().data(), int64_t(s->view().size()));
}

AnsiString::AnsiString(int n) {
  // The longest 32-bit int, -2147483648, takes 11 characters, so to_chars cannot run out of room
  // and its error code needs no check.
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, n);
  set(digits, r.ptr - digits);
}

AnsiString::~AnsiString() { delete[] buffer_; }

void AnsiString::take(char* buffer, int length) {
  delete[] buffer_;
  buffer_ = buffer;
  length_ = length;
}

// The new buffer is complete before take frees the old one. A throw therefore leaves the string as
// it was, and the bytes may lie inside the string's own buffer.
void AnsiString::set(const void* bytes, int64_t length) { take(new_buffer(bytes, length), int(length)); }

AnsiString& AnsiString::operator=(const AnsiString& other) {
  // Comparing buffers catches assignment to itself and also the case where neither string has a
  // buffer; both need no work.
  if (other.buffer_ == buffer_) return *this;
  if (other.buffer_ == nullptr) {
    take(nullptr, 0);
    return *this;
  }
  set(other.buffer_, other.length_);
  return *this;
}

AnsiString& AnsiString::operator=(AnsiString&& other) noexcept {
  if (&other != this) {
    delete[] buffer_;
    buffer_ = other.buffer_;
    length_ = other.length_;
    other.buffer_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

AnsiString& AnsiString::operator=(const unsigned char* pstring) {
  if (pstring == nullptr) {
    take(nullptr, 0);
    return *this;
  }
  if (reinterpret_cast<const char*>(pstring + 1) == buffer_) return *this;
  set(pstring + 1, pstring[0]);
  return *this;
}

void AnsiString::SetString(const void* p, int count) {
  if (p == buffer_) return;
  set(p, count);
}

AnsiString& AnsiString::Append(const void* p, int count) {
  if (count < 1) return *this;
  // Added in 64 bits because the sum of two int lengths can overflow: 2000000000 + 2000000000 must
  // reach the check below as 4000000000, not as a negative number.
  const int64_t length = int64_t(length_) + count;
  if (length >= std::numeric_limits<int32_t>::max()) throw LException(err_NilPointer);
  char* b = new (std::nothrow) char[std::size_t(length) + 1];
  if (b == nullptr) throw LException(err_NilPointer);
  if (length_ > 0) std::memcpy(b, buffer_, std::size_t(length_));
  std::memcpy(b + length_, p, std::size_t(count));
  b[length] = 0;
  take(b, int(length));
  return *this;
}

AnsiString& AnsiString::Append(const AnsiString& s) {
  if (s.buffer_ == nullptr) {
    // Appending nothing to a string without buffer still gives it one.
    if (buffer_ == nullptr) set(nullptr, 0);
    return *this;
  }
  return Append(s.buffer_, s.length_);
}

AnsiString& AnsiString::Append(const char* text) {
  if (text == nullptr) return *this;
  return Append(text, int(std::strlen(text)));
}

AnsiString& AnsiString::Append(const unsigned char* pstring) {
  if (pstring == nullptr) return *this;
  return Append(pstring + 1, pstring[0]);
}

AnsiString& AnsiString::Append(unsigned char c) { return Append(&c, 1); }

AnsiString& AnsiString::Append(char c) { return Append(&c, 1); }

int AnsiString::AnsiCompare(const AnsiString& other) const {
  // strcmp stops at the first NUL, so bytes after an embedded NUL do not count here, while
  // operator== compares the full counted length.
  return std::strcmp(text_or_empty(), other.text_or_empty());
}

int AnsiString::AnsiCompareIC(const AnsiString& other) const {
  const auto* a = reinterpret_cast<const unsigned char*>(text_or_empty());
  const auto* b = reinterpret_cast<const unsigned char*>(other.text_or_empty());
  for (;; ++a, ++b) {
    // The text that ends first supplies a 0, which gives the sign: "ab" against "abc" gives 0 - 99
    // = -99. When both end together the result is 0.
    if (*a == 0 || *b == 0) return int(*a) - int(*b);
    // Case is ignored only in deciding whether the bytes differ; the result uses them as they
    // stand, so "B" against "a" gives 66 - 97 = -31.
    if (AsciiLower(*a) != AsciiLower(*b)) return int(*a) - int(*b);
  }
}

int AnsiString::ToInt() const {
  const std::optional<int> v = parse_int(text_or_empty(), length_);
  if (!v) throw -1;
  return *v;
}

int AnsiString::ToIntDef(int def) const { return parse_int(text_or_empty(), length_).value_or(def); }

double AnsiString::ToDouble() const {
  const char* start = text_or_empty();
  const char* p = start;
  while (is_blank(*p)) ++p;
  std::string text(p);
  // With ',' as the separator, "1.5" has to be refused before the replacement below, after which
  // it would look the same as "1,5".
  if (DecimalSeparator != '.' && text.find('.') != std::string::npos) throw -1;
  if (DecimalSeparator != 0) {
    const std::size_t at = text.find(DecimalSeparator);
    // Only the first separator is replaced. "1,2,3" becomes "1.2,3", strtod_l stops at the second
    // comma, and the end check below fails.
    if (at != std::string::npos) text[at] = '.';
  }
  char* end = nullptr;
  const double v = strtod_l(text.c_str(), &end, c_locale());
  // The replacement swaps one character for one, so an offset in the copy is the same offset in
  // the original. Going back to the original lets the end be checked against the counted length,
  // which also refuses a text with an embedded NUL, where the copy ended early.
  const char* q = p + (end - text.c_str());
  while (is_blank(*q)) ++q;
  // An infinity, written or reached by overflow, is no number either.
  if (q != start + length_ || !std::isfinite(v)) throw -1;
  return v;
}

namespace {

// Direct initialization lets the explicit constructors serve too, so a single character can stand
// on the left. The right side goes to the Append overload for its type, and neither operand is
// changed.
template <class Left, class Right>
AnsiString concatenate(const Left& left, const Right& right) {
  AnsiString result(left);
  result.Append(right);
  return result;
}

}  // namespace

AnsiString operator+(const AnsiString& a, unsigned char b) { return concatenate(a, b); }
AnsiString operator+(const AnsiString& a, char b) { return concatenate(a, b); }
AnsiString operator+(const char* a, const AnsiString& b) { return concatenate(a, b); }
AnsiString operator+(const AnsiString& a, const char* b) { return concatenate(a, b); }
AnsiString operator+(const AnsiString& a, const unsigned char* b) { return concatenate(a, b); }
AnsiString operator+(const AnsiString& a, const AnsiString& b) { return concatenate(a, b); }
AnsiString operator+(const unsigned char* a, const AnsiString& b) { return concatenate(a, b); }
AnsiString operator+(unsigned char a, const AnsiString& b) { return concatenate(a, b); }

}  // namespace zolt
