// The base64 codec: the standard vectors, the 128-column lines and the final
// CR LF of the encoder, the decoder's skipping and stopping, and the
// encoder in pieces, which writes what the whole encoder writes.
#include <gtest/gtest.h>

#include <random>

#include "net/base64.h"

namespace zolt::net {
namespace {

TEST(Base64, StandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(Base64Encode(plain, false), coded + "\r\n") << plain;
    EXPECT_EQ(Base64Encode(plain, true), coded + "\r\n") << plain;
    EXPECT_EQ(Base64Decode(coded), plain) << coded;
  }
}

TEST(Base64, LinesOf128CharactersAndTheFinalLineEnd) {
  const std::string b96(96, 'x'), b97(97, 'x');
  const std::string e96 = Base64Encode(b96, true);
  ASSERT_EQ(e96.size(), 128u + 4);
  EXPECT_EQ(e96.substr(128), "\r\n\r\n");
  EXPECT_EQ(e96.find('\r'), 128u);
  const std::string e97 = Base64Encode(b97, true);
  EXPECT_EQ(e97.substr(128, 2), "\r\n");
  EXPECT_EQ(e97.substr(130), "eA==\r\n");
  // Without breaks the only CR LF is the last.
  const std::string flat = Base64Encode(std::string(1000, 'y'), false);
  EXPECT_EQ(flat.find('\r'), flat.size() - 2);
}

TEST(Base64, DecoderSkipsForeignBytesAndStopsAtPadding) {
  EXPECT_EQ(Base64Decode("YW Jj\r\n"), "abc");
  EXPECT_EQ(Base64Decode("YWJjZA"), "abcd");
  EXPECT_EQ(Base64Decode("YQ==YWJj"), "a");
  EXPECT_EQ(Base64Decode("Y"), "");
  EXPECT_EQ(Base64Decode("*Y*W*J*j*"), "abc");
}

TEST(Base64, RandomRoundTrips) {
  std::mt19937 rng(81);
  for (int i = 0; i < 300; ++i) {
    std::string s(rng() % 700, '\0');
    for (char& c : s) c = char(rng());
    EXPECT_EQ(Base64Decode(Base64Encode(s, i % 2 == 0)), s);
  }
}

// Bytes given in pieces of any size (a group of 3 split between two, a line
// of 96 bytes ended inside one) give the text of the bytes given whole.
TEST(Base64, AWriterGivenPiecesWritesTheTextOfTheWhole) {
  std::mt19937 rng(117);
  for (int i = 0; i < 400; ++i) {
    std::string s(rng() % 1000, '\0');
    for (char& c : s) c = char(rng());
    const bool lines = i % 2 == 0;
    Base64Writer writer(lines);
    std::string text;
    for (size_t at = 0; at < s.size();) {
      const size_t n = std::min<size_t>(s.size() - at, rng() % 4 == 0 ? rng() % 4 : rng() % 200);
      writer.Add(std::string_view(s).substr(at, n), text);
      at += n;
    }
    writer.Finish(text);
    EXPECT_EQ(text, Base64Encode(s, lines)) << s.size();
  }
}

}  // namespace
}  // namespace zolt::net
