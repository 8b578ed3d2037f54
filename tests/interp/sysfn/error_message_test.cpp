// The ⎕EM matrix: three rows as wide as the longest line, a blank row before
// a message of one or two lines, only the first three lines of a longer one.
#include <gtest/gtest.h>

#include <string>

#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/error_message.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class ErrorMessage : public WsTest {
 protected:
  // The matrix of the text (lines separated by \r; nullptr: no message),
  // its rows joined by '/'.
  std::string matrix(const char* text) {
    uint32_t slot = 0;
    if (text != nullptr) slot = make_chr(ws, text);
    ws.w32(msgbuf, slot);
    sfem_common(msgbuf, ws);
    const wsoff z = ent_value(ws, ws[stktop]);
    EXPECT_EQ(obj_type(ws, z), T_CHR);
    EXPECT_EQ(obj_dim(ws, z, 0), 3u);
    const uint32_t w = obj_dim(ws, z, 1);
    std::string rows;
    for (uint32_t r = 0; r < 3; r++) {
      if (r) rows += '/';
      rows.append(reinterpret_cast<const char*>(ws.p(obj_data(ws, z) + r * w)), w);
    }
    return rows;
  }
};

TEST_F(ErrorMessage, LaysTheLinesOutInThreeRows) {
  EXPECT_EQ(matrix("ab\rcdef\rg"), "ab  /cdef/g   ");
  EXPECT_EQ(matrix("ab\rc"), "  /ab/c ");
  EXPECT_EQ(matrix("abc"), "   /abc/   ");
  // A longer text keeps its first three lines, the width of its longest.
  EXPECT_EQ(matrix("a\rb\rc\rdddd"), "a   /b   /c   ");
  // An empty line counts as a line.
  EXPECT_EQ(matrix("a\r\rb"), "a/ /b");
}

TEST_F(ErrorMessage, NoMessageIsAThreeByZeroMatrix) {
  EXPECT_EQ(matrix(nullptr), "//");
  EXPECT_EQ(matrix(""), "//");
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
