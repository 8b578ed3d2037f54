// The editor's access to objects: get_object gives a function's lines or a
// character matrix's name and rows, fix_object fixes them back, and both
// answer with their status codes.
#include <gtest/gtest.h>

#include <string>

#include "interp/sysfn/editor_objects.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

class EditorObjects : public DefnTest {
 protected:
  int get(const std::string& name, EditorText& t) { return get_object(apl(name), t, ws); }
  // The text with its lines separated by carriage returns.
  int fix(const std::string& text, int kind, int32_t& line) {
    itext t = apl(text);
    for (uint8_t& c : t)
      if (c == 10) c = 13;
    return fix_object(t, kind, line, ws);
  }
};

TEST_F(EditorObjects, GetGivesFunctionsAndCharacterMatricesAsLines) {
  lines({"∇Z←A PLUS B", "Z←A+B", "∇", "M←2 4⍴'ab  cde '", "N←1 2 3", "⎕FX 'Z←LK' 'Z←1'"});
  EditorText t;
  ASSERT_EQ(get("PLUS", t), 0);
  EXPECT_EQ(uni(t.text), "Z←A PLUS B\nZ←A+B");
  EXPECT_TRUE(t.stamped);
  ASSERT_EQ(get(" M ", t), 0);
  EXPECT_EQ(uni(t.text), "M\nab\ncde");
  EXPECT_FALSE(t.stamped);
  run("1 ⎕FX 'Z←LK' 'Z←1'");
  for (const char* bad : {"N", "LK", "3M", "⎕IO"}) EXPECT_EQ(get(bad, t), 12) << bad;
  EXPECT_EQ(get("NONE", t), 28);
  EXPECT_HEAP_OK(ws);
}

TEST_F(EditorObjects, FixDefinesFunctionsAndMatricesOrReportsTheFailingLine) {
  int32_t line = -1;
  EXPECT_EQ(fix("Z←INC X\nZ←X+1", 0, line), 0);
  EXPECT_EQ(run("INC 2"), "3\n");
  // A failing line keeps the function as it was.
  EXPECT_EQ(fix("Z←INC X\nZ←X+2\n[1]", 0, line), 12);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(run("INC 2"), "3\n");
  EXPECT_EQ(fix("M\nab\ncde", 1, line), 0);
  EXPECT_EQ(run("⍴M"), "2 3\n");
  EXPECT_EQ(run("M[1;]"), "ab \n");
  EXPECT_EQ(fix("M", 1, line), 8);
  EXPECT_EQ(fix("", 0, line), 8);
  EXPECT_EQ(fix("3M\nab", 1, line), 12);
  EXPECT_EQ(fix("M\nab", 2, line), 12);
  // A matrix cannot take the name of a function.
  EXPECT_NE(fix("INC\nab", 1, line), 0);
  EXPECT_EQ(run("INC 2"), "3\n");
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
