// Network text into UTF-8: the charset a content type names, bodies in
// ISO-8859-1, US-ASCII and UTF-8 with the bytes that are not valid there,
// and header values with RFC 2047 encoded words.
#include "net/charset.h"

#include <gtest/gtest.h>

#include <random>

#include "host/utf8.h"

namespace zolt::net {
namespace {

TEST(Charset, TheParameterOfAContentType) {
  struct Case {
    const char* type;
    const char* charset;
  };
  const Case cases[] = {
      {"text/plain", ""},
      {"text/plain; charset=UTF-8", "utf-8"},
      {"text/html;charset=\"ISO-8859-1\"", "iso-8859-1"},
      {"text/plain; format=flowed; Charset = us-ascii; delsp=yes", "us-ascii"},
      {"text/plain; xcharset=latin1", ""},
      {"text/plain; charset=", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentCharset(c.type), c.charset) << c.type;
}

TEST(Charset, BodiesInTheirCharsetWithInvalidBytesReplaced) {
  struct Case {
    std::string bytes;
    const char* charset;
    std::string utf8;
  };
  const std::string bad = "\xef\xbf\xbd";  // U+FFFD
  const Case cases[] = {
      {"caf\xc3\xa9 \xe2\x8d\xb3", "", "caf\xc3\xa9 \xe2\x8d\xb3"},
      {"caf\xc3\xa9", "utf-8", "caf\xc3\xa9"},
      {"caf\xc3\xa9", "windows-1250", "caf\xc3\xa9"},  // a name not served is read as UTF-8
      {"caf\xe9", "ISO-8859-1", "caf\xc3\xa9"},
      {"caf\xe9", "latin1", "caf\xc3\xa9"},
      {"caf\xe9", "us-ascii", "caf" + bad},
      {"a\xffz", "", "a" + bad + "z"},
      {"a\xe2\x8d", "utf-8", "a" + bad + bad},  // cut inside a character
      {"\xc0\xaf", "", bad + bad},              // an overlong form
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToUTF8(c.bytes, c.charset), c.utf8) << c.bytes << " " << c.charset;
}

TEST(Charset, HeaderValuesWithEncodedWords) {
  struct Case {
    const char* value;
    const char* utf8;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"=?UTF-8?B?w4VubiDijbM=?= <a@b>", "\xc3\x85nn \xe2\x8d\xb3 <a@b>"},
      {"=?iso-8859-1?q?caf=E9_au_lait?=", "caf\xc3\xa9 au lait"},
      {"=?ISO-8859-1?Q?a?= =?UTF-8?Q?b?=", "ab"},  // blanks between two words go
      {"x =?UTF-8?Q?b?= y", "x b y"},
      {"=?UTF-8*en?Q?lang?=", "lang"},
      {"=?UTF-8?X?nope?=", "=?UTF-8?X?nope?="},  // not an encoding
      {"=?UTF-8?Q?no end", "=?UTF-8?Q?no end"},
      {"raw \xe2\x8e\x95", "raw \xe2\x8e\x95"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHeaderWords(c.value), c.utf8) << c.value;
}

// Whatever bytes come, the text made of them is valid UTF-8 (a decoder
// that meets no malformed sequence in it) and no longer than a bound.
TEST(Charset, RandomBytesAndHeaderValuesGiveValidUtf8) {
  std::mt19937 random(20270105);
  const char* charsets[] = {"", "utf-8", "iso-8859-1", "us-ascii", "x-unknown"};
  const std::string pieces[] = {"=?", "?=", "?B?", "?Q?", "utf-8", "iso-8859-1", "=E9", "_", " ", "\xc3", "\xff", "w4U="};
  auto valid = [](const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      uint32_t cp;
      const size_t n = decode_utf8_char(s, i, cp);
      if (cp == 0xFFFD && s.compare(i, 3, "\xef\xbf\xbd") != 0) return false;
      i += n;
    }
    return true;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 200, '\0');
    for (char& c : bytes) c = char(random());
    const std::string charset = charsets[random() % std::size(charsets)];
    const std::string text = TextToUTF8(bytes, charset);
    ASSERT_TRUE(valid(text)) << round;
    ASSERT_LE(text.size(), 3 * bytes.size()) << round;
    std::string header;
    for (int k = random() % 12; k > 0; --k) header += pieces[random() % std::size(pieces)];
    const std::string decoded = DecodeHeaderWords(header);
    ASSERT_TRUE(valid(decoded)) << round << " " << header;
    ASSERT_LE(decoded.size(), 3 * header.size()) << round;
  }
}

}  // namespace
}  // namespace zolt::net
