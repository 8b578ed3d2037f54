// Auxiliary processors with the test processor (echo_processor.c): the
// channel's items and messages, shared variables of processor 3 (loaded by
// the first value) and of a numbered processor, a processor's failed start
// and unsound answer, and processor 800 shared between two workspaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/aux_processors.h"
#include "host/host_utils.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "image_bytes.h"
#include "support/apltext.h"
#include "support/wskit.h"

namespace zolt {
namespace {

using testimg::Bytes;
using testimg::get32;
using testimg::image;

// A character vector of an ASCII text, in the internal code.
// Every character through the character set, so that a path holding "-"
// or "." reaches the host as it is.
Bytes chars(const std::string& ascii) {
  std::basic_string<uint8_t> s;
  for (char32_t c : decode_utf8(ascii)) s.push_back(uint8_t(code_from_unicode(c)));
  return image(11, {uint32_t(s.size())}, Bytes(s.begin(), s.end()));
}
Bytes ints(const std::vector<int32_t>& v) {
  Bytes data(4 * v.size());
  if (!v.empty()) std::memcpy(data.data(), v.data(), data.size());
  return image(7, {uint32_t(v.size())}, data);
}

// The text of a character-vector answer (bytes as they are).
std::string text_of(const uint8_t* buf) { return std::string(reinterpret_cast<const char*>(buf + 16), get32(buf + 12)); }
// An internal-code text as the host writes it (the font code's ASCII).
std::string internal_of(const std::string& ascii) {
  std::string r;
  for (char32_t c : decode_utf8(ascii)) r.push_back(char(code_from_unicode(c)));
  return r;
}

class Channel : public ::testing::Test {
 protected:
  void SetUp() override { set_current_ws(&w.ws()); }
  void TearDown() override { unload_all_aps(); }
  test::Workspace w;
  uint8_t buf[4096] = {};
  // Items 1 and 2: the last error's text.
  std::string message() {
    EXPECT_EQ(r1000_ap(1, 0, 0, buf, sizeof buf, nullptr), 0);
    return text_of(buf);
  }
  int load(int32_t tie) { return w1000_ap(1, tie, 0, chars(ECHO_PROCESSOR).data()); }
};

TEST_F(Channel, LoadSendReceiveListAndEnd) {
  ASSERT_EQ(load(5), 0);
  // Nothing sent yet: the value the channel hands over comes back.
  const Bytes handed = ints({7, 8});
  ASSERT_EQ(r1000_ap(3, 5, 0, buf, sizeof buf, handed.data()), 0);
  EXPECT_EQ(Bytes(buf, buf + handed.size()), handed);
  EXPECT_EQ(r1000_ap(3, 5, 0, buf, sizeof buf, nullptr), 28);
  const Bytes sent = chars("echo me");
  ASSERT_EQ(w1000_ap(3, 5, 0, sent.data()), 0);
  ASSERT_EQ(r1000_ap(3, 5, 0, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(Bytes(buf, buf + sent.size()), sent);
  ASSERT_EQ(load(9), 0);
  ASSERT_EQ(r1000_ap(4, 0, 0, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(Bytes(buf, buf + 24), ints({5, 9}));
  ASSERT_EQ(r1000_ap(5, 0, 0, buf, sizeof buf, nullptr), 0);
  const uint32_t cols = get32(buf + 16);
  EXPECT_EQ(get32(buf + 12), 2u);
  EXPECT_EQ(cols, std::string(ECHO_PROCESSOR).size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 20), cols), internal_of(ECHO_PROCESSOR));
  // A successful operation leaves no error.
  EXPECT_EQ(message(), std::string(reinterpret_cast<const char*>(error_text(0).c_str())));
  ASSERT_EQ(w1000_ap(2, 5, 0, nullptr), 0);
  ASSERT_EQ(w1000_ap(2, 9, 0, nullptr), 0);
  ASSERT_EQ(r1000_ap(4, 0, 0, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(Bytes(buf, buf + 16), ints({}));
  ASSERT_EQ(r1000_ap(5, 0, 0, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(get32(buf + 12), 0u);
  EXPECT_EQ(get32(buf + 16), 0u);
}

TEST_F(Channel, RefusalsAndTheirMessages) {
  struct Case {
    int32_t tie;
    const char* message;
  };
  ASSERT_EQ(load(5), 0);
  for (const Case& c : {Case{0, "invalid tie number"}, Case{100, "invalid tie number"},
                        Case{5, "duplicate tie number"}}) {
    EXPECT_EQ(load(c.tie), 68) << c.tie;
    EXPECT_EQ(message(), internal_of(c.message)) << c.tie;
  }
  for (int item : {2, 3}) {
    EXPECT_EQ(w1000_ap(item, 6, 0, chars("x").data()), 68);
    EXPECT_EQ(message(), internal_of("invalid tie number"));
  }
  EXPECT_EQ(r1000_ap(3, 6, 0, buf, sizeof buf, nullptr), 68);
  EXPECT_EQ(w1000_ap(1, 7, 0, ints({1}).data()), 12);
  EXPECT_EQ(w1000_ap(1, 7, 0, chars(std::string(513, 'x')).data()), 20);
  EXPECT_EQ(w1000_ap(1, 7, 0, chars(std::string(512, 'x')).data()), 88);
  EXPECT_EQ(w1000_ap(1, 7, 0, chars("/no/such/library.so").data()), 88);
  // A library without the routine.
  EXPECT_EQ(w1000_ap(1, 7, 0, chars("libm.so.6").data()), 44);
  for (int item : {0, 4})
    EXPECT_EQ(w1000_ap(item, 5, 0, chars("x").data()), 24);
  for (int item : {0, 6})
    EXPECT_EQ(r1000_ap(item, 5, 0, buf, sizeof buf, nullptr), 24);
  // No room for an answer.
  EXPECT_EQ(r1000_ap(1, 0, 0, buf, 255, nullptr), 4);
  EXPECT_EQ(r1000_ap(3, 5, 0, buf, 255, nullptr), 4);
  EXPECT_EQ(r1000_ap(4, 0, 0, buf, 259, nullptr), 4);
}

TEST(ChannelPrimitives, TheFileFunctionsOfLibrary1000ReachTheProcessors) {
  test::Workspace w;
  auto run = [&](std::initializer_list<std::string_view> lines) { return test::run_lines(w, lines); };
  EXPECT_EQ(run({"P←'" ECHO_PROCESSOR "'", "P⍈[1000] 20 1 5", "'echo'⍈[1000] 20 3 5", "⍇[1000] 20 3 5"}), "echo\n");
  EXPECT_EQ(run({"P⍈[1000] 20 1 6", "⍇[1000] 20 4"}), "5 6\n");
  // A refusal is a file error, its message read back with item 1.
  EXPECT_NE(run({"P⍈[1000] 20 1 5"}).find("FILE I/O ERROR\n      P⍈[1000]20 1 5\n"), std::string::npos);
  EXPECT_EQ(run({"⍇[1000] 20 1"}), "duplicate tie number\n");
  // A variable written with item 3 is remembered: a processor with nothing
  // of its own is handed its current value.
  const std::string refused = run({"S←'given'", "S⍈[1000] 20 3 7"});
  EXPECT_NE(refused.find("FILE I/O ERROR"), std::string::npos);
  EXPECT_EQ(run({"⍇[1000] 20 3 6", "S←'changed'", "⍇[1000] 20 3 6", "⍇[1000] 20 3 5"}), "given\nchanged\necho\n");
  EXPECT_NE(run({"⍇[1000] 20 0"}).find("FILE I/O ERROR"), std::string::npos);
  EXPECT_EQ(run({"'x'⍈[1000] 20 2 5", "'x'⍈[1000] 20 2 6", "⍴⍇[1000] 20 5"}), "0 0\n");
  EXPECT_HEAP_OK(w.ws());
}

TEST(ProcessorTable, EveryTieUntilTheSlotsAreGone) {
  test::Workspace w;
  set_current_ws(&w.ws());
  const Bytes path = chars(ECHO_PROCESSOR);
  for (int32_t tie = 1; tie <= 99; tie++) ASSERT_EQ(w1000_ap(1, tie, 0, path.data()), 0) << tie;
  // Shared variables take the other slots.
  uint32_t handle = 0;
  for (int i = 99; i < kApSlots; i++) ASSERT_EQ(svar_offer(3, handle, reinterpret_cast<const uint8_t*>("")), 2);
  EXPECT_EQ(svar_offer(3, handle, reinterpret_cast<const uint8_t*>("")), 0);
  uint8_t buf[512];
  ASSERT_EQ(w1000_ap(2, 1, 0, nullptr), 0);
  ASSERT_EQ(svar_offer(3, handle, reinterpret_cast<const uint8_t*>("")), 2);
  EXPECT_EQ(w1000_ap(1, 1, 0, path.data()), 68);
  ASSERT_EQ(r1000_ap(1, 0, 0, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(text_of(buf), internal_of("number of processors limit exceeded"));
  unload_all_aps();
  ASSERT_EQ(r1000_ap(4, 0, 0, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(get32(buf + 12), 0u);
}

// Shared variables as APL sees them.
class SharedVariables : public ::testing::Test {
 protected:
  std::string run(std::initializer_list<std::string_view> lines) { return test::run_lines(w, lines); }
  test::Workspace w;
};

TEST_F(SharedVariables, ProcessorThreeLoadsItsPluginOnTheFirstValue) {
  const std::string path = ECHO_PROCESSOR;
  EXPECT_EQ(run({"3 ⎕SVO 'P'", "P"}), "2\nNONCE ERROR\n      P\n      ^\n");
  EXPECT_EQ(run({"P←'" + path + "'"}), "");
  EXPECT_EQ(run({"P←2 2⍴⍳4", "P"}), "1 2\n3 4\n");
  EXPECT_EQ(run({"⎕SVR 'P'", "P"}), "2\nVALUE ERROR\n      P\n      ^\n");
  EXPECT_HEAP_OK(w.ws());
}

TEST_F(SharedVariables, NumberedProcessorsAndHandles) {
  // Processor 150 is the test processor in the processors folder.
  EXPECT_EQ(run({"150 ⎕SVO 2 6⍴'Q     FAILED'"}), "2 0\n");
  EXPECT_EQ(run({"Q←'hello'", "Q", "⎕SVO 'Q'", "⎕SVC 'Q'"}), "hello\n2\n1 1 1 1\n");
  // The start that failed still used its handle: 100 and 101 are gone.
  uint32_t handle = 0;
  set_current_ws(&w.ws());
  ASSERT_EQ(svar_offer(3, handle, reinterpret_cast<const uint8_t*>("")), 2);
  EXPECT_EQ(handle, 102u);
  uint8_t buf[512];
  ASSERT_EQ(r1000_ap(1, 0, 0, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(text_of(buf), internal_of("processor initialisation error"));
  EXPECT_EQ(run({"151 ⎕SVO 'R'", "R←1"}), "0\nVALUE ERROR\n      R←1\n      ^\n");
  // An answer that is no sound value is refused.
  EXPECT_EQ(run({"Q←'BAD'", "Q"}), "DOMAIN ERROR\n      Q\n      ^\n");
  EXPECT_EQ(run({"Q←'fine'", "Q"}), "fine\n");
  EXPECT_HEAP_OK(w.ws());
}

TEST(CommonVariables, TwoWorkspacesShareOneValue) {
  test::Workspace a, b;
  const size_t before = common_svar_count();
  EXPECT_EQ(test::run_lines(a, {"800 ⎕SVO 'SHARED'", "SHARED"}), "2\nVALUE ERROR\n      SHARED\n      ^\n");
  EXPECT_EQ(test::run_lines(b, {"800 ⎕SVO 'SHARED'"}), "2\n");
  EXPECT_EQ(common_svar_count(), before + 1);
  EXPECT_EQ(test::run_lines(a, {"SHARED←'from a'"}), "");
  EXPECT_EQ(test::run_lines(b, {"SHARED", "SHARED←⍳3"}), "from a\n");
  EXPECT_EQ(test::run_lines(a, {"SHARED", "⎕SVR 'SHARED'", "SHARED"}), "1 2 3\n2\nVALUE ERROR\n      SHARED\n      ^\n");
  // One retraction leaves the value to the other.
  EXPECT_EQ(test::run_lines(b, {"SHARED"}), "1 2 3\n");
  // A name offered with a value gives it to a record that has none.
  EXPECT_EQ(test::run_lines(a, {"OTHER←5", "800 ⎕SVO 'OTHER  SHARED2'"}), "2\n");
  EXPECT_EQ(test::run_lines(b, {"800 ⎕SVO 'SHARED2'", "SHARED2"}), "2\n5\n");
  EXPECT_EQ(test::run_lines(b, {"⎕SVR 2 7⍴'SHARED SHARED2'"}), "2 2\n");
  EXPECT_EQ(test::run_lines(a, {"⎕SVR 'OTHER'"}), "2\n");
  EXPECT_EQ(common_svar_count(), before);
  // A task that ends gives up what it still shares.
  {
    test::Workspace c;
    EXPECT_EQ(test::run_lines(c, {"800 ⎕SVO 'SHARED'", "SHARED←'from c'"}), "2\n");
    EXPECT_EQ(test::run_lines(a, {"800 ⎕SVO 'SHARED'", "SHARED"}), "2\nfrom c\n");
    EXPECT_EQ(common_svar_count(), before + 1);
  }
  EXPECT_EQ(test::run_lines(a, {"SHARED", "⎕SVR 'SHARED'"}), "from c\n2\n");
  EXPECT_EQ(common_svar_count(), before);
  {
    test::Workspace d;
    EXPECT_EQ(test::run_lines(d, {"800 ⎕SVO 'SHARED'"}), "2\n");
  }
  EXPECT_EQ(common_svar_count(), before);
  EXPECT_HEAP_OK(a.ws());
  EXPECT_HEAP_OK(b.ws());
}

}  // namespace
}  // namespace zolt
