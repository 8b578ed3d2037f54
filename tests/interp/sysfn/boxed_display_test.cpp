// The boxed display's builders beyond what transcripts show: an inner
// scalar's narrow picture, refusals (a malformed stored prototype, nesting
// deeper than allowed) and a failing allocation at every point of a deep
// picture, which leaves no block behind and the heap sound.
#include "interp/sysfn/boxed_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "support/apltext.h"
#include "support/testkit.h"
#include "support/wskit.h"

namespace zolt::test {
namespace {

class BoxedDisplay : public WsTest {
 protected:
  BoxedDisplay() : WsTest(1024 * 1024) {}

  // The value of a variable.
  wsoff value_of(std::string_view name) {
    const itext n = apl(name);
    std::memcpy(ws.p(wsf::fmtbuf), n.data(), n.size());
    wsoff freeslot, entry;
    if (symfnd(freeslot, entry, uint32_t(n.size()), ws) != 0) return 0;
    return ws.u32(symabs(entry) + se::value);
  }
  // A picture's rows in UTF-8, each ended by a newline.
  static std::string rows(const Picture& p) {
    std::string s;
    const uint32_t h = picture_rows(p.get()), w = picture_cols(p.get());
    for (uint32_t r = 0; r < h; r++)
      s += uni(std::string_view(reinterpret_cast<const char*>(picture_text(p.get()) + r * w), w)) + "\n";
    return s;
  }
};

TEST_F(BoxedDisplay, ScalarsInsideAndOutside) {
  run_lines(w_, {"C←'a'", "N←¯2.5"});
  struct Case {
    const char* name;
    bool inner;
    const char* picture;
  };
  for (const Case& c : {Case{"C", true, " \na\n-\n"}, Case{"C", false, "   \n a \n - \n"},
                        Case{"N", true, "    \n¯2.5\n    \n"}, Case{"N", false, "      \n ¯2.5 \n      \n"}}) {
    int error = -1;
    const Picture p = apl_display_scalar(value_of(c.name), c.inner, error, ws);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rows(p), c.picture) << c.name << c.inner;
    // The picture is a character matrix image of its own size.
    EXPECT_EQ(p[8], 11);
    EXPECT_EQ(picture_size(p.get()) % 4, 0u);
    EXPECT_GE(picture_size(p.get()), 20 + picture_rows(p.get()) * picture_cols(p.get()));
  }
}

TEST_F(BoxedDisplay, MalformedPrototypeIsDomainError) {
  run_lines(w_, {"X←0⍴⊂1 2"});
  const wsoff x = value_of("X");
  const wsoff proto = stored_prototype(ws, x);
  int error = -1;
  ASSERT_TRUE(apl_display(x, error, ws));
  // Each fault in turn, put back afterwards.
  struct Poke {
    wsoff at;
    uint32_t value;
    bool word;
  };
  const uint32_t size = obj_size(ws, x);
  for (const Poke& k : {Poke{proto + obj::rank4, 6, false}, Poke{proto + obj::rank4, 64 * 4, false},
                        Poke{proto + obj::size, size, true}, Poke{x + obj::size, obj::dims + 4, true}}) {
    const uint32_t before = k.word ? ws.u32(k.at) : ws.u16(k.at);
    k.word ? ws.w32(k.at, k.value) : ws.w16(k.at, uint16_t(k.value));
    EXPECT_FALSE(apl_display(x, error, ws));
    EXPECT_EQ(error, 12);
    k.word ? ws.w32(k.at, before) : ws.w16(k.at, uint16_t(before));
  }
  EXPECT_EQ(display_testing::live_blocks(), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(BoxedDisplay, NestingDeeperThanAllowedIsSystemLimit) {
  run_lines(w_, {"X←1 2"});
  for (int i = 0; i < 100; i++) run_lines(w_, {"X←⊂X"});
  ws[wsf::nestlim] = 37;
  const int16_t nest = 37;
  int error = -1;
  const Picture p = apl_display(value_of("X"), error, ws);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(picture_rows(p.get()), 203u);
  EXPECT_EQ(int16_t(ws[wsf::nestlim]), nest);
  run_lines(w_, {"X←⊂X"});
  EXPECT_FALSE(apl_display(value_of("X"), error, ws));
  EXPECT_EQ(error, 104);
  EXPECT_EQ(int16_t(ws[wsf::nestlim]), nest);
  EXPECT_EQ(display_testing::live_blocks(), 1);
}

TEST_F(BoxedDisplay, AFailedAllocationLeavesNothingBehind) {
  run_lines(w_, {"X←1 ('ab' (2 3)) (⊂'c' 4) (0⍴⊂1 2) (2 2⍴'a' (1 2) 3 (⊂⍳0)) (0 2⍴⊂'xy')"});
  const wsoff x = value_of("X");
  int error = -1;
  const Picture whole = apl_display(x, error, ws);
  ASSERT_TRUE(whole);
  const std::string expected = rows(whole);
  int failures = 0;
  for (int64_t n = 0;; n++) {
    display_testing::fail_allocation(n);
    const Picture p = apl_display(x, error, ws);
    display_testing::fail_allocation(-1);
    if (p) {
      EXPECT_EQ(rows(p), expected);
      break;
    }
    failures++;
    EXPECT_EQ(error, 68) << n;
    EXPECT_EQ(display_testing::live_blocks(), 1) << n;  // the whole picture only
    ASSERT_LT(n, 1000);
  }
  EXPECT_GT(failures, 15);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
