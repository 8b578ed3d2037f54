// The pseudo-file channels seen from the kernel: the window-interface request
// names as they are stored and handed to the task's hooks, and result
// buffers that are too small.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interp/files/pseudo_files.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

// Drives the pseudo-file channels through the write call wr1000 and the read call rd1000, each
// addressed by a subfile and an item number. On subfile 21 a write to item 1 stores the object
// name and path, and one to item 2 stores the property name. A write to item 3 then hands the
// value to the task's hook with those stored names, so the names must be written first. A call
// returns 4 when it succeeds and 0 when it is answered with a code, while input or a buffer of the
// wrong size throws ParserResume.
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
    // The call takes the item by reference and leaves the answer code there, hence the local copy.
    // The size is only what the call is told: keep it within the 4096 bytes of buffer.
    const int r = rd1000(subfile, it, 0, 0, buffer.data(), size, ws);
    if (code) *code = it;
    return r;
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
  // All cases share one channel state, so "a." must also clear the path "x" left by ".x".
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
  // The object name is stored before the path length is checked, so "new" stays although the write
  // throws.
  EXPECT_THROW(write(21, 1, "new." + std::string(316, 'p')), ParserResume);
  EXPECT_EQ(str(c.objname), "new");
  EXPECT_EQ(write(21, 2, std::string(105, 'p')), 4);
  EXPECT_THROW(write(21, 2, std::string(106, 'p')), ParserResume);
  EXPECT_EQ(c.propname.size(), 105u);
  // The top bit of each property character is cleared.
  EXPECT_EQ(write(21, 2, "\xE3\xE1"), 4);
  // 0xE3 less its top bit is 0x63, "c", and 0xE1 becomes 0x61, "a".
  EXPECT_EQ(str(c.propname), "ca");
  EXPECT_THROW(write(21, 2, "abcdef", {2, 3}), ParserResume);
}

TEST_F(PseudoFiles, RequestsAndEventsReachTheTasksHooks) {
  // Without a window interface every request and event read answers 24.
  int32_t code = 0;
  write(21, 1, "f.b");
  write(21, 2, "caption");
  EXPECT_EQ(write(21, 3, "Hi"), 0);
  for (int32_t item : {2, 3, 4, 5}) {
    EXPECT_EQ(read(21, item, 400, &code), 0) << item;
    EXPECT_EQ(code, 24) << item;
  }
  EXPECT_EQ(read(15, 7, 400, &code), 0);
  EXPECT_EQ(code, 24);
  // With hooks, the names and values arrive as written.
  TaskHooks& h = ws.task->hooks;
  std::string seen;
  h.qwi_set_property = [&](const itext& p, const itext& t, const itext& path, const uint8_t* value) {
    // The hook gets the whole object, and the two characters start after its 16 header bytes.
    seen = str(p) + "|" + str(t) + "|" + str(path) + "|" + std::string(reinterpret_cast<const char*>(value) + 16, 2);
    return 0;
  };
  h.qwi_get_property = [&](const itext* p, const itext&, const itext&, uint8_t*, int32_t) { return p ? 12 : 0; };
  h.read_events = [&](int32_t sub, int32_t arg, uint8_t*, int32_t) { return sub == 8 && arg == 3 ? 0 : 12; };
  EXPECT_EQ(write(21, 3, "Hi"), 4);
  EXPECT_EQ(seen, "caption|f|b|Hi");
  EXPECT_EQ(read(21, 2, 400, &code), 0);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(read(21, 3, 400), 4);
  int32_t it = 8;
  EXPECT_EQ(rd1000(15, it, 3, 0, buffer.data(), 400, ws), 4);
  // The set hook refers to the local variable seen, so the hooks are dropped before it goes out of
  // scope.
  ws.task->hooks = TaskHooks{};
}

TEST_F(PseudoFiles, TheChannelTextDoesNotFitABufferOneWordTooSmall) {
  write(6, 1, std::string(100, 'x'));
  EXPECT_THROW(read(6, 5, 112), ParserResume);
  // 100 characters and 16 header bytes need exactly 116.
  EXPECT_EQ(read(6, 5, 116), 4);
}

}  // namespace
}  // namespace zolt::test
