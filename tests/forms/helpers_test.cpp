// The shared helpers: colour words and drawing colours, the beep, and the
// case-insensitive comparisons.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "forms/beep.h"
#include "forms/colour.h"
#include "forms/text_compare.h"
#include "platform/offscreen_host.h"

namespace zolt {
namespace {

TEST(Colour, ToDrawingColour) {
  struct Case {
    uint32_t word;
    RGBColor rgb;
  };
  // The lowest byte is red and the third is blue. A byte moves up eight bits, so 0xFE gives 65024
  // and 0x80 gives 32768, but 0xFF becomes the full 0xFFFF.
  const Case cases[] = {
      {0x00FFFFFF, {0xFFFF, 0xFFFF, 0xFFFF}},
      {0x80000000, {0, 0, 0}},  // the top byte is ignored
      {0x000000FE, {65024, 0, 0}},
      {0x00800000, {0, 0, 32768}},
      {0x0000FF00, {0, 0xFFFF, 0}},
  };
  for (const Case& c : cases) {
    // Starts with nonzero parts so that a part left unwritten fails the comparison with 0.
    RGBColor rgb{1, 2, 3};
    ConvertToMacColour(c.word, rgb);
    EXPECT_EQ(rgb, c.rgb) << std::hex << c.word;
  }
}

TEST(Colour, ToColourWordAndBack) {
  // Low bytes of 0xFF show that the way back cuts off and does not round: 0x12FF gives 0x12, not
  // 0x13.
  const RGBColor rgb{0x12FF, 0x34FF, 0x56FF};
  EXPECT_EQ(ConvertToWindowsColour(&rgb), 0x00563412u);
  std::mt19937 rng(10142);
  for (int n = 0; n < 20000; ++n) {
    const uint32_t word = rng();
    RGBColor c;
    ConvertToMacColour(word, c);
    ASSERT_EQ(ConvertToWindowsColour(&c), word & 0x00FFFFFF) << std::hex << word;
  }
}

TEST(Beep, TheHostBeeps) {
  OffscreenHost host;
  SetCurrentHost(&host);
  Beep();
  MessageBeep(16);
  EXPECT_EQ(host.beeps(), 2);
  SetCurrentHost(nullptr);
  Beep();  // no host: nothing
}

TEST(TextCompare, Stricmp) {
  EXPECT_EQ(stricmp("abc", "ABC"), 0);
  EXPECT_LT(stricmp("abc", "abd"), 0);
  // By raw codes 'B' (66) comes before 'a' (97), so this holds only with case folded.
  EXPECT_GT(stricmp("B", "a"), 0);
  // The end of the shorter string counts as 0, and the result is the difference, 0 - 'c'.
  EXPECT_EQ(stricmp("ab", "abc"), -'c');
  EXPECT_EQ(stricmp("", ""), 0);
  // Bytes above 127 compare as they are.
  EXPECT_NE(stricmp("\xC4", "\xE4"), 0);
}

TEST(TextCompare, Strincmp) {
  EXPECT_EQ(strincmp("ABCx", "abcy", 3), 0);
  EXPECT_EQ(strincmp("ab", "abc", 2), 0);
  // The third place sets the end of "ab" against 'c'.
  EXPECT_LT(strincmp("ab", "abc", 3), 0);
  EXPECT_EQ(strincmp("abc", "xyz", 0), 0);
  // A negative count compares nothing, like 0.
  EXPECT_EQ(strincmp("abc", "xyz", -4), 0);
  EXPECT_LT(strincmp("abc", "xyz", 1), 0);
  EXPECT_EQ(strincmp("", "a", 0), 0);
  EXPECT_LT(strincmp("", "a", 1), 0);
}

}  // namespace
}  // namespace zolt
