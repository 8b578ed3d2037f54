// The pseudo-file channels seen from the kernel: the window-interface request
// names as they are stored, result buffers that are too small, and the
// callback name that the task's object table answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interp/files/pseudo_files.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

class PseudoFiles : public WsTest {
 protected:
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096, 0);

  int write(int32_t subfile, int32_t item, const std::string& text, std::vector<uint32_t> shape = {}) {
    const wsoff v = make_chr(ws, text, shape.empty() ? std::vector<uint32_t>{uint32_t(text.size())} : shape);
    int32_t it = item;
    return wr1000(subfile, it, 0, 0, v, int32_t(obj_size(ws, v)), ws);
  }
  int read(int32_t subfile, int32_t item, int32_t size, int32_t* code = nullptr) {
    int32_t it = item;
    const int r = rd1000(subfile, it, 0, 0, buffer.data(), size, ws);
    if (code) *code = it;
    return r;
  }
  // A read answers 4 (reported through the item) with a buffer one byte
  // smaller than `least`, and succeeds with `least`.
  void expect_least(int32_t subfile, int32_t item, int32_t least) {
    int32_t code = 0;
    EXPECT_EQ(read(subfile, item, least - 1, &code), 0);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(read(subfile, item, least), 4);
  }
  // Makes an object of the class through the channel.
  void make(const std::string& name, const std::string& cls) {
    write(21, 1, name);
    write(21, 2, "new");
    write(21, 3, cls);
  }
  std::string text_read() {
    uint32_t n;
    std::memcpy(&n, buffer.data() + obj::dims, 4);
    return std::string(buffer.begin() + 16, buffer.begin() + 16 + n);
  }
  static std::string str(const itext& t) { return std::string(t.begin(), t.end()); }
};

TEST_F(PseudoFiles, ObjectNamesSplitAtTheFirstSeparator) {
  struct Case {
    std::string name, object, path;
  } cases[] = {
      {"a.b.c", "a", "b.c"}, {".x", "", "x"}, {"a.", "a", ""}, {"abc", "abc", ""}, {"", "", ""},
  };
  ChannelState& c = channel_state(ws);
  for (const Case& k : cases) {
    EXPECT_EQ(write(21, 1, k.name), 4) << k.name;
    EXPECT_EQ(str(c.objname), k.object) << k.name;
    EXPECT_EQ(str(c.objpath), k.path) << k.name;
  }
  // A 1-by-n matrix counts as its n characters.
  EXPECT_EQ(write(21, 1, "q.r", {1, 3}), 4);
  EXPECT_EQ(str(c.objname), "q");
}

TEST_F(PseudoFiles, NameLimitsAndAnOverlongPathKeepTheNewObjectName) {
  ChannelState& c = channel_state(ws);
  EXPECT_EQ(write(21, 1, std::string(315, 'n') + "." + std::string(315, 'p')), 4);
  EXPECT_THROW(write(21, 1, std::string(316, 'n')), ParserResume);
  EXPECT_THROW(write(21, 1, "new." + std::string(316, 'p')), ParserResume);
  EXPECT_EQ(str(c.objname), "new");
  EXPECT_EQ(write(21, 2, std::string(105, 'p')), 4);
  EXPECT_THROW(write(21, 2, std::string(106, 'p')), ParserResume);
  EXPECT_EQ(c.propname.size(), 105u);
  // The top bit of each property character is cleared.
  EXPECT_EQ(write(21, 2, "\xE3\xE1"), 4);
  EXPECT_EQ(str(c.propname), "ca");
  EXPECT_THROW(write(21, 2, "abcdef", {2, 3}), ParserResume);
}

TEST_F(PseudoFiles, SmallBuffersAnswerFourAndKeepTheResult) {
  make("w", "Form");
  expect_least(21, 3, 256);
  EXPECT_EQ(text_read(), "w");
  // Nothing is kept now: the empty 0-by-0 integer matrix.
  EXPECT_EQ(read(21, 3, 256), 4);
  uint32_t size, d0, d1;
  std::memcpy(&size, buffer.data() + obj::size, 4);
  std::memcpy(&d0, buffer.data() + 12, 4);
  std::memcpy(&d1, buffer.data() + 16, 4);
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(buffer[obj::type], T_INT);
  EXPECT_EQ(d0 + d1, 0u);
  write(21, 2, "self");
  expect_least(21, 2, 256);
  // The channel text does not fit a buffer one word too small.
  write(6, 1, std::string(100, 'x'));
  EXPECT_THROW(read(6, 5, 112), ParserResume);
  EXPECT_EQ(read(6, 5, 116), 4);
}

TEST_F(PseudoFiles, TheRunningCallbackNamesItsObjectFromTheTopWindow) {
  make("f", "Form");
  make("f.b", "Button");
  expect_least(21, 4, 392);
  EXPECT_EQ(text_read(), "");
  WiTable& t = channel_state(ws).wi;
  const uint8_t f[] = {'f'}, b[] = {'b'};
  WiObject* form = t.root.child(itext_view(f, 1));
  ASSERT_NE(form, nullptr);
  t.running = form->child(itext_view(b, 1));
  ASSERT_NE(t.running, nullptr);
  EXPECT_EQ(read(21, 4, 392), 4);
  EXPECT_EQ(text_read(), "f.b");
  // Deleting an object forgets the callback that was running in it.
  write(21, 2, "delete");
  write(21, 3, "");
  EXPECT_EQ(t.running, nullptr);
}

}  // namespace
}  // namespace zolt::test
