// The toolbox-call interpreter of the miscellaneous channel on a workspace
// with variables and an off-screen port: programs that draw from variables,
// the argument stack's bound, variable lookup, the registry's ids, results
// and peeks kept within their variables and blocks, the trap table, and a
// bounded fuzz of random programs.
#include "wi/channels/toolbox_calls.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/image_words.h"
#include "interp/kernel/wsobj.h"
#include "platform/quickdraw.h"
#include "support/tempdir.h"
#include "support/wskit.h"
#include "wi/channels/memory.h"
#include "wi/channels/windows.h"
#include "wi/channels/host_blocks.h"
#include "wi/core/qwi_values.h"
#include "wi/channels/resource_file.h"

namespace zolt::test {
namespace {

// Window 1 is an off-screen port; every other number has no window.
struct TestWindows : ChannelWindows {
  GWorld* world = nullptr;
  int ports_asked = 0;
  std::vector<std::string> alerts;
  int PortOf(int32_t window, GrafPtr& port) override {
    ++ports_asked;
    if (world == nullptr || window != 1) return 88;
    port = world;
    return 0;
  }
  int ContentSize(int32_t window, int32_t& w, int32_t& h) override {
    if (world == nullptr || window != 1) return 88;
    w = world->portRect.right - world->portRect.left;
    h = world->portRect.bottom - world->portRect.top;
    return 0;
  }
  bool GetTitle(int32_t, std::string&) override { return false; }
  bool SetTitle(int32_t, std::string_view) override { return false; }
  void Alert(std::string_view text, int) override { alerts.emplace_back(text); }
};

// A character vector of n bytes.
Image text_bytes(size_t n) { return raw_text_image(std::string(n, 'q')); }

// A program row: kind, an unused byte, then the operand.
std::string call(uint32_t trap) {
  return std::string{char(0), char(0), char(trap >> 24), char(trap >> 16), char(trap >> 8), char(trap)};
}
std::string push(uint32_t word) {
  return std::string{char(3), char(0), char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
}
// A row naming a variable (four characters, internal code).
std::string named(int kind, const std::string& name) {
  const auto n = internal(name);
  return std::string{char(kind), char(0)} + std::string(n.begin(), n.end());
}

class ToolboxCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    Rect bounds{0, 0, 60, 80};
    world = std::make_unique<GWorld>(bounds);
    windows.world = world.get();
    set_channel_windows(&windows);
    ResourceFile::SetFolder(folder.path());
  }
  void TearDown() override {
    set_channel_windows(nullptr);
    ResourceFile::SetFolder("");
  }

  void lines(std::initializer_list<std::string_view> l) { run_lines(w, l); }
  int run(const std::vector<std::string>& rows) {
    std::string bytes;
    for (const auto& r : rows) bytes += r;
    const wsoff program = make_chr(w.ws(), bytes, {uint32_t(rows.size()), 6});
    return quickdraw_op(program, w.ws(), vars);
  }
  uint32_t pixel(int v, int h) const { return world->pixmap.at(h, v) & 0xFFFFFF; }
  std::string out(const std::string& line) { return run_lines(w, {line}); }

  TempDir folder;
  Workspace w{1 << 20};
  ClientTaskVars vars = [] {
    ClientTaskVars v;
    mac_initialise_vol1000_taskvars(v);
    return v;
  }();
  TestWindows windows;
  std::unique_ptr<GWorld> world;
};

TEST_F(ToolboxCalls, FrameRectDrawsTheRectangleHeldInAVariable) {
  // Top 10, left 20, bottom 30, right 40: two 16-bit fields per element.
  lines({"RC←(10×65536)+20", "RC←RC,(30×65536)+40"});
  ASSERT_EQ(run({named(1, "  RC"), call(0xA8A1)}), 0);
  EXPECT_EQ(pixel(10, 20), 0u);
  EXPECT_EQ(pixel(29, 39), 0u);
  EXPECT_EQ(pixel(20, 20), 0u);
  EXPECT_EQ(pixel(20, 30), 0xFFFFFFu);  // inside
  EXPECT_EQ(pixel(9, 20), 0xFFFFFFu);   // outside
  EXPECT_EQ(pixel(30, 40), 0xFFFFFFu);
  // A pen size set by the program is the program's own: the port's state
  // comes back after it.
  ASSERT_EQ(run({push(4), push(4), call(0xA89B)}), 0);
  EXPECT_EQ(world->pen.pnSize.h, 1);
}

TEST_F(ToolboxCalls, PortFreeCallsRunWithoutAWindow) {
  windows.world = nullptr;
  lines({"CU←68⍴⎕AV[1]"});
  windows.ports_asked = 0;
  EXPECT_EQ(run({named(1, "  CU"), call(0xA851)}), 0);
  EXPECT_EQ(windows.ports_asked, 0);
  // A drawing call needs the window: none.
  lines({"RC←0 0"});
  EXPECT_EQ(run({named(1, "  RC"), call(0xA8A1)}), 88);
  // A cursor record shorter than a cursor is refused.
  lines({"CU←8⍴⎕AV[1]"});
  EXPECT_EQ(run({named(1, "  CU"), call(0xA851)}), 12);
}

TEST_F(ToolboxCalls, TheStackHoldsNinetyNineWordsBetweenSteps) {
  std::vector<std::string> rows(99, push(7));
  rows.push_back(call(0xA89E));  // PenNormal takes none
  EXPECT_EQ(run(rows), 0);
  rows.insert(rows.begin(), push(7));
  EXPECT_EQ(run(rows), 24);
  // As the last step a hundredth word is still taken.
  EXPECT_EQ(run(std::vector<std::string>(100, push(1))), 0);
  // A call with fewer words than its routine takes.
  EXPECT_EQ(run({push(1), call(0xA891)}), 24);
}

TEST_F(ToolboxCalls, NamesVariablesAndRefusesWhatIsNoVector) {
  lines({"RC←1 2", "M←2 2⍴1", "S←5", "F←{⍵}"});
  EXPECT_EQ(run({named(1, "  RC")}), 0);
  EXPECT_EQ(run({named(4, "RC  ")}), 0);
  EXPECT_EQ(run({named(1, "   M")}), 28);
  EXPECT_EQ(run({named(1, "   S")}), 28);
  EXPECT_EQ(run({named(1, "   F")}), 28);
  EXPECT_EQ(run({named(1, "  NO")}), 28);
  EXPECT_EQ(run({named(5, "    ")}), 28);
  // A program that is not a matrix of six columns; unknown kinds do nothing.
  EXPECT_EQ(quickdraw_op(make_chr(w.ws(), "abcde", {1, 5}), w.ws(), vars), 24);
  EXPECT_EQ(quickdraw_op(make_int(w.ws(), {1, 2, 3, 4, 5, 6}, {1, 6}), w.ws(), vars), 24);
  EXPECT_EQ(run({std::string("\x09\0\0\0\0\0", 6)}), 0);
  EXPECT_EQ(run({call(0xA999)}), 24);
}

TEST_F(ToolboxCalls, ResultsGoIntoTheResultVariableWithinItsSize) {
  lines({"R←3⍴1000", "T←⎕AV[1+4],'abcd'"});
  // The window's size, then a polygon's id.
  ASSERT_EQ(run({named(5, "   R"), call(uint32_t(-1)), call(0xA8CB), call(0xA8CC)}), 0);
  EXPECT_EQ(out("R[1 2]"), "80 60\n");
  const uint32_t poly = uint32_t(std::stoul(out("R[3]")));
  EXPECT_NE(poly, 0u);
  EXPECT_NE(HostBlocks::Get<Polygon>(poly, HostKind::kPolygon), nullptr);
  // A fourth result does not fit the variable.
  EXPECT_EQ(run({named(5, "   R"), call(uint32_t(-1)), call(uint32_t(-1))}), 12);
  // StringWidth: the width in the word's high half.
  lines({"R←,1000"});
  ASSERT_EQ(run({named(5, "   R"), named(1, "   T"), call(0xA88C)}), 0);
  const int32_t r = std::stoi(out("R"));
  EXPECT_GT(r >> 16, 0);
  EXPECT_EQ(r & 0xFFFF, 1000);  // the low half as it was
  // The polygon is used by its id, and only as a polygon.
  EXPECT_EQ(run({push(poly), call(0xA8C6)}), 0);
  EXPECT_EQ(run({push(poly), call(0xA9D0)}), 12);
  EXPECT_EQ(run({push(poly), call(0xA8CD)}), 0);
  EXPECT_EQ(run({push(poly), call(0xA8C6)}), 12);
  // A raw number is no record.
  EXPECT_EQ(run({push(0x1000), call(0xA8A1)}), 12);
}

TEST_F(ToolboxCalls, RecordsAreReadAndWrittenWithinTheirVariables) {
  lines({"PS←5⍴1000", "SH←4⍴' '"});
  ASSERT_EQ(run({push(3), push(2), call(0xA89B), push(7), push(9), call(0xA893), named(1, "  PS"), call(0xA898)}), 0);
  // pnLoc 9 7 (v, h), pnSize 2 3, mode 8, the black pattern.
  EXPECT_EQ(out("PS[1 2 3]"), "589831 131075 589823\n");
  // A pen state does not fit four characters.
  EXPECT_EQ(run({named(1, "  SH"), call(0xA898)}), 12);
}

TEST_F(ToolboxCalls, PeekCopiesOnlyFromBlocksTheProgramAllocated) {
  uint8_t result[64];
  ASSERT_EQ(memory_read(6, 8, 0, result, sizeof result), 0);
  const uint32_t block = img::rd32(result + 12);
  HostBlocks::Block(block, HostKind::kPointer)->bytes = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  lines({"R←4⍴' '", "LONG←9⍴' '", "N←0 0"});
  ASSERT_EQ(run({push(block), call(uint32_t(-5)), named(5, "   R"), call(uint32_t(-4))}), 0);
  EXPECT_EQ(out("⎕AV⍳R"), std::to_string(1 + 'a') + " " + std::to_string(1 + 'b') + " " + std::to_string(1 + 'c') +
                                " " + std::to_string(1 + 'd') + "\n");
  // More than the block holds, an address no block has, a result variable
  // that is not characters.
  EXPECT_EQ(run({named(5, "LONG"), call(uint32_t(-4))}), 12);
  EXPECT_EQ(run({push(0x2000), call(uint32_t(-5)), named(5, "   R"), call(uint32_t(-4))}), 12);
  EXPECT_EQ(run({push(block), call(uint32_t(-5)), named(5, "   N"), call(uint32_t(-4))}), 12);
}

TEST_F(ToolboxCalls, TextEditRecordsHoldDrawAndHandOutTheirText) {
  lines({"RC←0,(50×65536)+80", "TX←'hello world'", "R←2⍴1000"});
  ASSERT_EQ(run({named(5, "   R"), named(1, "  RC"), named(1, "  RC"), call(0xA9D2)}), 0);
  const uint32_t te = uint32_t(std::stoul(out("R[1]")));
  ASSERT_EQ(run({named(1, "  TX"), push(11), push(te), call(0xA9CF), push(te), call(0xA9D8), push(3), push(0),
                 push(te), call(0xA9D1), named(1, "  RC"), push(te), call(0xA9D3), named(5, "   R"), push(te),
                 call(0xA9CB)}),
            0);
  // The text drawn in the record's rectangle, nothing outside it.
  int inked = 0;
  for (int v = 0; v < 60; ++v)
    for (int h = 0; h < 80; ++h)
      if (pixel(v, h) != 0xFFFFFFu) {
        ++inked;
        EXPECT_LT(v, 50);
      }
  EXPECT_GT(inked, 0);
  // Its text, through the handle TEGetText gave, in the font code.
  const uint32_t handle = uint32_t(std::stoul(out("R[1]")));
  uint8_t result[64];
  ASSERT_EQ(memory_read(10, int32_t(handle), 11, result, sizeof result), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result + 16), 11), "hello world");
  // A key replaces the selection (the first three characters).
  ASSERT_EQ(run({push('J'), push(te), call(0xA9DC), named(5, "   R"), push(te), call(0xA9CB)}), 0);
  ASSERT_EQ(memory_read(10, int32_t(std::stoul(out("R[1]"))), 9, result, sizeof result), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result + 16), 9), "Jlo world");
  // Gone once disposed of.
  ASSERT_EQ(run({push(te), call(0xA9CD)}), 0);
  EXPECT_EQ(run({push(te), call(0xA9D0)}), 12);
}

TEST_F(ToolboxCalls, AlertsShowTheParamText) {
  lines({"A←⎕AV[1+2],'hi'", "B←⎕AV[1+2],'yo'"});
  ASSERT_EQ(run({named(1, "   A"), push(0), named(1, "   B"), push(0), call(0xA98B), push(1), push(0), call(0xA986)}),
            0);
  ASSERT_EQ(windows.alerts.size(), 1u);
  EXPECT_EQ(windows.alerts[0], "hi\r\ryo");
}

TEST_F(ToolboxCalls, TheTrapTableHoldsEachRoutineOnce) {
  EXPECT_EQ(kToolboxTraps.size(), 96u);
  for (size_t i = 0; i < kToolboxTraps.size(); ++i)
    for (size_t j = i + 1; j < kToolboxTraps.size(); ++j) EXPECT_NE(kToolboxTraps[i].trap, kToolboxTraps[j].trap);
  const ToolboxTrap* t = find_toolbox_trap(0xA9D4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name, "TEClick");
  EXPECT_EQ(t->words, 4);
  EXPECT_TRUE(find_toolbox_trap(0xA851)->port_free);
  EXPECT_FALSE(find_toolbox_trap(0xA8A1)->port_free);
  EXPECT_TRUE(find_toolbox_trap(0xA9D2)->result);
  EXPECT_EQ(find_toolbox_trap(0xA8B4)->words, 4);
}

// Random programs of pushes, variable addresses, block ids and calls of
// every trap, and random memory-channel requests: every run answers 0 or an
// error number, and nothing is touched outside its variable or block.
// All blocks together stay within the process's allowance: a request past
// it is refused (0, no block), and a block given back makes room again.
TEST(HostBlocksTotal, RequestsPastTheAllowanceAreRefusedUntilBlocksGoBack) {
  const int64_t start = HostBlocks::BytesInUse();
  const int64_t chunk = HostBlocks::kMaxTotal / 4;
  std::vector<uint32_t> ids;
  for (uint32_t id; (id = HostBlocks::NewBlock(HostKind::kHandle, chunk)) != 0;) ids.push_back(id);
  EXPECT_LE(HostBlocks::BytesInUse(), HostBlocks::kMaxTotal);
  EXPECT_GT(HostBlocks::BytesInUse() + chunk, HostBlocks::kMaxTotal);
  ASSERT_FALSE(ids.empty());
  // Growing a block past the allowance is refused and leaves it as it was.
  HostBlock* b = HostBlocks::Block(ids[0], HostKind::kHandle);
  EXPECT_FALSE(HostBlocks::Resize(*b, chunk * 2));
  EXPECT_EQ(int64_t(b->bytes.size()), chunk);
  EXPECT_TRUE(HostBlocks::Dispose(ids.back(), HostKind::kHandle));
  ids.pop_back();
  const uint32_t again = HostBlocks::NewBlock(HostKind::kPointer, chunk);
  EXPECT_NE(again, 0u);
  EXPECT_TRUE(HostBlocks::Dispose(again, HostKind::kPointer));
  for (uint32_t id : ids) EXPECT_TRUE(HostBlocks::Dispose(id, HostKind::kHandle));
  EXPECT_EQ(HostBlocks::BytesInUse(), start);
}

TEST_F(ToolboxCalls, RandomProgramsAndMemoryRequestsFailSafely) {
  lines({"A←10⍴0", "B←20⍴'x'", "C←5⍴0.5", "D←1 0 1", "E←(20⍴1000)+⍳20"});
  std::mt19937 rng(20261213);
  std::vector<uint32_t> ids;
  int completed = 0;
  uint8_t result[1024] = {};
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  const char* names[] = {"   A", "   B", "   C", "   D", "   E", "   E", "   B", "   Z"};
  for (int round = 0; round < 1500; ++round) {
    // The memory channel.
    const int32_t sub = int32_t(pick(13));
    const int32_t a = pick(3) == 0 || ids.empty() ? int32_t(rng() % 300) - 50 : int32_t(ids[pick(ids.size())]);
    const int32_t b = int32_t(rng() % 200) - 20;
    const int rc = memory_read(sub, a, b, result, int32_t(pick(2) ? sizeof result : 12));
    EXPECT_TRUE(rc == 0 || rc == 4 || rc == 12 || rc == 24) << rc;
    if (rc == 0 && (sub == 1 || sub == 6) && img::rd32(result + 16) != 0) ids.push_back(img::rd32(result + 16));
    const auto written = text_bytes(size_t(rng() % 40));
    memory_write(9 + int32_t(pick(2)), a, b, written.data());

    std::vector<std::string> rows;
    const size_t n = 1 + pick(12);
    for (size_t i = 0; i < n; ++i) {
      switch (pick(5)) {
        case 0: rows.push_back(named(1, names[pick(8)])); break;
        case 1: rows.push_back(named(5, names[pick(8)])); break;
        case 2: rows.push_back(push(ids.empty() || pick(2) ? rng() % 400 : ids[pick(ids.size())])); break;
        case 3: rows.push_back(push(rng())); break;
        default: {
          const ToolboxTrap& t = kToolboxTraps[pick(kToolboxTraps.size())];
          // The volume flush would only slow the loop down.
          rows.push_back(call(t.trap == 0xA013 ? 0xA89E : uint32_t(t.trap)));
        }
      }
    }
    const int prc = run(rows);
    EXPECT_TRUE(prc == 0 || prc == 12 || prc == 24 || prc == 28 || prc == 88) << prc;
    completed += prc == 0;
  }
  EXPECT_GT(completed, 40);
  // The variables are as long as before.
  EXPECT_EQ(out("(⍴A),(⍴B),(⍴C),⍴D"), "10 20 5 3\n");
  for (uint32_t id : ids) {
    HostBlocks::Dispose(id, HostKind::kHandle);
    HostBlocks::Dispose(id, HostKind::kPointer);
  }
}

}  // namespace
}  // namespace zolt::test
