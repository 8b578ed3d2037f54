// AnsiString: buffers and value semantics, appending, comparison and the
// number conversions, with the separators of the international settings.
#include "forms/ansi_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "forms/international.h"
#include "forms/printers.h"
#include "platform/lstring.h"

namespace zolt {
namespace {

// Restores the default separators after a test that changes them.
struct Separators {
  Separators(char decimal, char thousands) {
    DecimalSeparator = decimal;
    ThousandsSeparator = thousands;
  }
  // Writes the fixed defaults, not the values found at construction, so an inner guard would also
  // undo an outer one. As a destructor it runs even when a test leaves early through a failed
  // ASSERT or an exception.
  ~Separators() {
    DecimalSeparator = '.';
    ThousandsSeparator = ',';
  }
};

TEST(AnsiString, EmptyAndNullSources) {
  AnsiString empty;
  ASSERT_NE(empty.c_str(), nullptr);
  EXPECT_STREQ(empty.c_str(), "");
  EXPECT_TRUE(empty.IsEmpty());

  AnsiString null(static_cast<const char*>(nullptr));
  // A null source stays visible as a null c_str(), unlike the default-constructed string above,
  // which points to an empty text.
  EXPECT_EQ(null.c_str(), nullptr);
  EXPECT_EQ(null.Length(), 0);
  AnsiString copy(null);
  EXPECT_EQ(copy.c_str(), nullptr);
  // The count of 3 does not matter when the source is null: no bytes are read and no buffer is
  // made.
  EXPECT_EQ(AnsiString(static_cast<const char*>(nullptr), 3).c_str(), nullptr);
  // A string without buffer reads as empty and gets a buffer when assigned
  // or appended to.
  EXPECT_EQ(null, empty);
  EXPECT_EQ(null.ToInt(), 0);
  copy.Append("x");
  EXPECT_STREQ(copy.c_str(), "x");
  null = AnsiString("y");
  EXPECT_STREQ(null.c_str(), "y");
}

TEST(AnsiString, CopiesOwnTheirBytes) {
  AnsiString a("abc");
  AnsiString b(a);
  // The pointers themselves are compared here, not the text: equal addresses would mean a shared
  // buffer, and the append to b would then show in a.
  EXPECT_NE(a.c_str(), b.c_str());
  b.Append('d');
  EXPECT_STREQ(a.c_str(), "abc");
  EXPECT_STREQ(b.c_str(), "abcd");
  a = b;
  EXPECT_NE(a.c_str(), b.c_str());
  EXPECT_EQ(a, b);
}

TEST(AnsiString, SelfAssignmentAndOwnBufferLeaveTheString) {
  AnsiString a("hello");
  const char* before = a.c_str();
  const AnsiString& same = a;
  a = same;
  EXPECT_EQ(a.c_str(), before);
  // The source is the string's own buffer, so the call changes nothing: the text stays "hello" and
  // is not cut to the 3 bytes asked for.
  a.SetString(a.c_str(), 3);
  EXPECT_EQ(a.c_str(), before);
  EXPECT_STREQ(a.c_str(), "hello");
  a.SetString("xy", 2);
  EXPECT_STREQ(a.c_str(), "xy");
}

TEST(AnsiString, AppendCountsAndSelfAppend) {
  AnsiString a("ab");
  a.Append("zz", 0);
  a.Append("zz", -5);
  EXPECT_STREQ(a.c_str(), "ab");
  // Source and destination are the same object, so the append must still find the old two bytes
  // while the string grows to four.
  a.Append(a);
  EXPECT_STREQ(a.c_str(), "abab");
  EXPECT_EQ(a.Length(), 4);
  a.Append(static_cast<const char*>(nullptr));
  a.Append(static_cast<const unsigned char*>(nullptr));
  EXPECT_STREQ(a.c_str(), "abab");
  // A Pascal string: the first byte is the length, 2, and no NUL follows the text, so reading it
  // as a C string would run past the array.
  const unsigned char p[] = {2, 'x', 'y'};
  a += p;
  a += 'c';
  a += static_cast<unsigned char>('d');
  EXPECT_STREQ(a.c_str(), "ababxycd");
}

TEST(AnsiString, BytesAndNuls) {
  const char bytes[] = {1, 2, 0, 'x'};
  const char two[] = {1, 2};
  // Neither source is NUL-terminated within its count; only the count of 2 bounds what is read.
  EXPECT_EQ(AnsiString(two, 2), AnsiString(bytes, 2));
  EXPECT_NE(AnsiString("ab"), AnsiString("abc"));
  AnsiString withNul(bytes, 4);
  EXPECT_EQ(withNul.Length(), 4);
  // memcmp covers all four bytes, where a C string comparison would stop at the NUL at index 2 and
  // never see the 'x'.
  EXPECT_EQ(std::memcmp(withNul.c_str(), bytes, 4), 0);
  EXPECT_EQ(withNul.c_str()[4], 0);
}

TEST(AnsiString, ConstructorsAndConcatenation) {
  EXPECT_STREQ(AnsiString(-42).c_str(), "-42");
  EXPECT_STREQ(AnsiString('a').c_str(), "a");
  EXPECT_STREQ(AnsiString(static_cast<unsigned char>(200)).c_str(), "\xC8");
  // The length byte is 3, so the trailing 'z' lies outside the text and must not appear in the
  // result.
  const unsigned char p[] = {3, 'a', 'b', 'c', 'z'};
  EXPECT_STREQ(AnsiString(p).c_str(), "abc");
  LString l("framework");
  EXPECT_STREQ(AnsiString(&l).c_str(), "framework");
  AnsiString s("mid");
  EXPECT_STREQ(("<" + s + ">").c_str(), "<mid>");
  EXPECT_STREQ((p + s).c_str(), "abcmid");
  EXPECT_STREQ((s + p).c_str(), "midabc");
  EXPECT_STREQ((static_cast<unsigned char>('[') + s + static_cast<unsigned char>(']')).c_str(), "[mid]");
  AnsiString assigned;
  assigned = p;
  EXPECT_STREQ(assigned.c_str(), "abc");
}

TEST(AnsiString, PStringsAreCutTo255) {
  // One length byte holds at most 255, so 300 characters are cut to that; letting the length wrap
  // would give 300 - 256 = 44.
  const std::string long_text(300, 'q');
  LString l(long_text);
  EXPECT_EQ(l.Length(), 255);
  EXPECT_EQ(AnsiString(&l).Length(), 255);
  EXPECT_EQ(MakePString(long_text)[0], 255);
}

TEST(AnsiString, Compare) {
  EXPECT_LT(AnsiString("abc").AnsiCompare(AnsiString("abd")), 0);
  EXPECT_EQ(AnsiString("abc").AnsiCompareIC(AnsiString("ABC")), 0);
  // Ignoring case decides only whether characters match. The result for a mismatch is the
  // difference of the original bytes, 97 - 66 = 31, so "a" comes after "B" here.
  EXPECT_EQ(AnsiString("a").AnsiCompareIC(AnsiString("B")), 0x61 - 0x42);
  // Where one string ends first, the other's next byte is compared with 0, giving 'b' itself.
  EXPECT_EQ(AnsiString("ab").AnsiCompareIC(AnsiString("a")), 'b');
}

TEST(AnsiString, ToInt) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Blank text counts as 0, but a sign without digits is an error. The limits of int are accepted
  // and one past the maximum is not; 4294967297 is 2^32 + 1, which would pass as 1 if it were
  // merely truncated to 32 bits.
  const Case cases[] = {
      {" \t42  ", true, 42},     {"42x", false, 0},        {"", true, 0},
      {"   ", true, 0},          {"+7", true, 7},          {"-2147483648", true, std::numeric_limits<int>::min()},
      {"2147483647", true, 2147483647},                    {"2147483648", false, 0},
      {"4294967297", false, 0},  {"99999999999999999999", false, 0},
      {"+", false, 0},           {"1 2", false, 0},        {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.ok) {
      EXPECT_EQ(AnsiString(c.text).ToInt(), c.value);
    } else {
      EXPECT_THROW(AnsiString(c.text).ToInt(), int);
      EXPECT_EQ(AnsiString(c.text).ToIntDef(5), 5);
    }
  }
  const char nul[] = {'4', 0, '2'};
  // The embedded NUL makes the text invalid; a conversion that stopped there would return 4
  // instead of the default.
  EXPECT_EQ(AnsiString(nul, 3).ToIntDef(-1), -1);
  try {
    AnsiString("x").ToInt();
  } catch (int e) {
    EXPECT_EQ(e, -1);
  }
}

TEST(AnsiString, ToDoubleWithPoint) {
  EXPECT_EQ(AnsiString("1e3").ToDouble(), 1000.0);
  EXPECT_EQ(AnsiString(" 2.5 ").ToDouble(), 2.5);
  EXPECT_EQ(AnsiString("").ToDouble(), 0.0);
  EXPECT_EQ(AnsiString("  ").ToDouble(), 0.0);
  // Overflow of either sign, and infinity written out, are no number.
  for (const char* text : {"1e999", "-1e999", "inf", "-inf", " -Infinity ", "+INF"})
    EXPECT_THROW(AnsiString(text).ToDouble(), int) << text;
  // The largest finite magnitude still converts, so the overflow check must not reject values at
  // the very edge of the range.
  EXPECT_EQ(AnsiString("-1.7976931348623157e308").ToDouble(), -std::numeric_limits<double>::max());
  EXPECT_THROW(AnsiString("nan").ToDouble(), int);
  EXPECT_THROW(AnsiString("-nan").ToDouble(), int);
  EXPECT_THROW(AnsiString("1.5x").ToDouble(), int);
  EXPECT_THROW(AnsiString("1,5").ToDouble(), int);
}

TEST(AnsiString, ToDoubleWithComma) {
  // The separators are globals shared by all tests, so the guard must live until the end of the
  // test.
  Separators comma(',', '.');
  AnsiString text("1,5");
  EXPECT_EQ(text.ToDouble(), 1.5);
  // Converting must leave the comma in the string, even though the number is read with a point's
  // meaning.
  EXPECT_STREQ(text.c_str(), "1,5");
  EXPECT_THROW(AnsiString("1.5").ToDouble(), int);
  EXPECT_THROW(AnsiString("1,5,0").ToDouble(), int);
}

TEST(International, SeparatorsFromTheLocale) {
  // Starting from characters that are neither default shows that loading really writes both
  // globals; the guard's destructor then resets them for later tests.
  Separators restore('x', 'y');
  // The C locale gives a point and no thousands separator: the defaults.
  LoadInternationalSeparators("C");
  EXPECT_EQ(DecimalSeparator, '.');
  EXPECT_EQ(ThousandsSeparator, ',');
  // A locale that does not exist leaves the defaults too.
  LoadInternationalSeparators("no_SUCH.locale");
  EXPECT_EQ(DecimalSeparator, '.');
  EXPECT_EQ(ThousandsSeparator, ',');
}

}  // namespace
}  // namespace zolt
