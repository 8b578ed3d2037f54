// )OUT then )IN gives everything back as it was: every character of ⎕AV,
// whole and each alone, and random doubles (any bits, subnormals, both
// signs) in a vector, a matrix and as scalars, compared bit for bit through
// 1 ⎕DR. The records keep the bytes of the font code for every character it
// gives back, so that older readers read them as before. ZOLT_EXACT_SEED
// widens the run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/translate.h"
#include "support/random_doubles.h"
#include "support/tempdir.h"
#include "support/transcript.h"

namespace zolt::test {
namespace {

// The output of the session after its CLEAR WS line, less the echo of the
// lines typed: what each line showed.
std::string shown(const SessionRun& run) {
  std::string out;
  size_t at = run.output.find('\n') + 1;
  while (at < run.output.size()) {
    const size_t end = run.output.find('\n', at);
    const std::string line = run.output.substr(at, end - at);
    if (line.rfind("      ", 0) != 0) out += line + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

TEST(TransferExactFiles, CharactersAndDoublesComeBackAsTheyWere) {
  TempDir dir;
  std::mt19937_64 g(env_number("ZOLT_EXACT_SEED", 20260214));
  const std::string file = dir.file("ALL"), chars = dir.file("AV");
  std::vector<std::string> lines = {
      "A←⎕AV",
      // C0 … C255, each one character of ⎕AV.
      "⎕FX 'MK;I' 'I←0' 'L:⍎''C'',(⍕I),''←⎕AV[⎕IO+I]''' '→(256>I←I+1)/L'",
      "MK",
      "⎕FX 'Z←BADC;I' 'Z←⍳0' 'I←0' 'L:→(⍎''C'',(⍕I),''≡⎕AV[⎕IO+I]'')/N' 'Z←Z,I' 'N:→(256>I←I+1)/L'",
      "V←3 ⎕DR" + random_double_halves(g, 300),
      "M←5 8⍴3 ⎕DR" + random_double_halves(g, 40),
      "S1←↑3 ⎕DR" + random_double_halves(g, 1),
      "S2←↑3 ⎕DR" + random_double_halves(g, 1),
      "S3←↑3 ⎕DR" + random_double_halves(g, 1),
      "BITS←(1 ⎕DR V)(1 ⎕DR M)(1 ⎕DR S1)(1 ⎕DR S2)(1 ⎕DR S3)",
      ")OUT " + chars + " A",
      ")OUT " + file,
      ")CLEAR",
      ")IN " + file,
      "A≡⎕AV",
      "BADC",
      "BITS≡(1 ⎕DR V)(1 ⎕DR M)(1 ⎕DR S1)(1 ⎕DR S2)(1 ⎕DR S3)",
      "⍴M",
  };
  const SessionRun run = run_session(typed_lines(lines));
  EXPECT_TRUE(run.heap_error.empty()) << run.heap_error;
  EXPECT_EQ(shown(run), "MK\nBADC\nCLEAR WS\n1\n\n1\n5 8\n") << run.output.substr(0, 2000);

  // The record of A: CA 1 256 and the 256 characters, 71 to a record, each
  // record marked by 248 248 before its line end.
  std::ifstream in(chars + ".atf", std::ios::binary);  // a path without one takes ".atf"
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 82u * 4);
  std::string text;
  for (size_t r = 0; r < 4; r++) {
    const std::string rec = bytes.substr(82 * r, 82);
    EXPECT_EQ(rec.substr(78), "\xF8\xF8\r\n") << "record " << r;
    text += rec.substr(1, 71);
  }
  ASSERT_EQ(text.substr(0, 9), "CA 1 256 ");
  std::set<uint8_t> distinct;
  for (int c = 0; c < 256; c++) {
    const uint8_t b = uint8_t(text[size_t(9 + c)]);
    distinct.insert(b);
    const uint8_t font = mac_internal_to_font[size_t(c)];
    // A character the font code gives back keeps its byte; another takes a
    // byte the font code reads as "?" and no character is written as.
    if (mac_font_to_internal[font] == c)
      EXPECT_EQ(b, font) << "code " << c;
    else
      EXPECT_TRUE(mac_font_to_internal[b] == 81 && b != mac_internal_to_font[81]) << "code " << c;
  }
  EXPECT_EQ(distinct.size(), 256u);
}

}  // namespace
}  // namespace zolt::test
