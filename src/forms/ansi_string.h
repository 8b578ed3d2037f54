// AnsiString: the string value type of the form layer and of everything that
// talks to it (captions, texts, file names, INI keys, list entries). A counted,
// NUL-terminated 8-bit string with value semantics: every copy, assignment and
// append makes a buffer of exactly the size needed; nothing is shared. It
// converts to and from numbers and length-prefixed strings.
//
// A string built from a null source has no buffer: c_str() is null, the
// length 0; assigning or appending gives it one. Allocation failure throws
// LException(err_NilPointer); a failed number conversion throws the int -1.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolt {

class LString;

class AnsiString {
 public:
  // The empty string, with a one-byte buffer: c_str() is "".
  AnsiString();
  AnsiString(const AnsiString& other);
  // Takes the other's buffer; the other is left without one.
  AnsiString(AnsiString&& other) noexcept;
  // The bytes up to the NUL; a null pointer gives a string without buffer.
  AnsiString(const char* text);
  // Exactly `count` bytes, NULs included; a null pointer gives a string
  // without buffer.
  AnsiString(const char* bytes, int count);
  explicit AnsiString(std::string_view text);
  // One character.
  explicit AnsiString(char c);
  explicit AnsiString(unsigned char c);
  // The bytes of a length-prefixed string; null gives a string without buffer.
  AnsiString(const unsigned char* pstring);
  explicit AnsiString(const LString* s);
  // The decimal text of a number ("%d").
  explicit AnsiString(int n);
  ~AnsiString();

  // Copies the other's bytes (nothing when it is this string).
  AnsiString& operator=(const AnsiString& other);
  AnsiString& operator=(AnsiString&& other) noexcept;
  // A length-prefixed string; nothing when its bytes are this string's own
  // buffer.
  AnsiString& operator=(const unsigned char* pstring);
  // `count` bytes from p, then the terminator; nothing when p is this
  // string's own buffer.
  void SetString(const void* p, int count);

  // Appends `count` bytes (a count below 1 changes nothing). The old buffer
  // is freed after the copy, so a string may append itself.
  AnsiString& Append(const void* p, int count);
  AnsiString& Append(const AnsiString& s);
  AnsiString& Append(const char* text);  // null appends nothing
  AnsiString& Append(const unsigned char* pstring);  // null appends nothing
  AnsiString& Append(unsigned char c);
  AnsiString& Append(char c);
  AnsiString& operator+=(const char* text) { return Append(text); }
  AnsiString& operator+=(const AnsiString& s) { return Append(s); }
  AnsiString& operator+=(unsigned char c) { return Append(c); }
  AnsiString& operator+=(char c) { return Append(c); }
  AnsiString& operator+=(const unsigned char* pstring) { return Append(pstring); }

  // The buffer, null for a string without one.
  const char* c_str() const { return buffer_; }
  int Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  // The bytes held (empty for a string without buffer).
  std::string_view view() const { return buffer_ ? std::string_view(buffer_, std::size_t(length_)) : std::string_view(); }

  // Same length and same bytes (case-sensitive).
  friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.view() == b.view(); }
  // strcmp of the two texts: negative, zero or positive.
  int AnsiCompare(const AnsiString& other) const;
  // Zero exactly when the texts are equal ignoring ASCII case; otherwise the
  // difference of the first bytes (as they stand) that differ ignoring case.
  int AnsiCompareIC(const AnsiString& other) const;

  // The text as a base-10 int: blanks (spaces, tabs) around it allowed, an
  // empty or blank text is 0. Anything else, or a number outside the range of
  // int, fails: ToInt throws the int -1, ToIntDef returns def.
  int ToInt() const;
  int ToIntDef(int def) const;
  // The text as a double, read with DecimalSeparator as its decimal point
  // (a '.' is refused when that is another character). Blanks around it
  // allowed, an empty or blank text is 0.0. Junk, NaN and infinity of either
  // sign (written, or by overflow) throw the int -1.
  double ToDouble() const;

 private:
  // Takes a buffer of length + 1 bytes in place of the old one.
  void take(char* buffer, int length);
  // A new buffer holding a copy of the bytes (the old one freed after).
  void set(const void* bytes, int64_t length);
  // The text to read: a string without buffer reads as the empty text.
  const char* text_or_empty() const { return buffer_ ? buffer_ : ""; }

  int32_t length_ = 0;
  char* buffer_ = nullptr;
};

AnsiString operator+(const AnsiString& a, unsigned char b);
AnsiString operator+(const AnsiString& a, char b);
AnsiString operator+(const char* a, const AnsiString& b);
AnsiString operator+(const AnsiString& a, const char* b);
AnsiString operator+(const AnsiString& a, const unsigned char* b);
AnsiString operator+(const AnsiString& a, const AnsiString& b);
AnsiString operator+(const unsigned char* a, const AnsiString& b);
AnsiString operator+(unsigned char a, const AnsiString& b);

}  // namespace zolt
