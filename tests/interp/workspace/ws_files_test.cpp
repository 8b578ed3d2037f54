// Supervisor calls for workspace files: paths, save and load through files,
// drop, key lookup, listing, the )COPY calls and the system-error dump.
#include <filesystem>
#include <fstream>

#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"
#include "interp/workspace/ws_image.h"
#include "support/apltext.h"
#include "support/tempdir.h"
#include "support/wskit.h"

namespace zolt {
namespace {

using namespace wsf;
using test::Workspace;
namespace fs = std::filesystem;

constexpr uint32_t kSize = 256 * 1024;
const uint8_t kKey[8] = {1, 2, 3, 4, 5, 6, 7, 0x82};

// A workspace whose library 0 is a temporary folder and whose temporary
// files lie there too.
struct FileWs {
  test::TempDir dir;
  Workspace w;
  explicit FileWs(uint32_t size = kSize) : w(size) {
    test::set_library(0, dir.path(), ws());
    w.task().names[0] = dir.file("active.atm");
    w.task().names[1] = dir.file("copy.aff");
  }
  // The workspace whose library table the host layer reads.
  Ws& ws() {
    set_current_ws(&w.ws());
    return w.ws();
  }
  // The identity words a save writes, then the save.
  int save(const char* name, const uint8_t* key = kKey) {
    ws()[wsversion] = img::kFormat;
    std::memcpy(ws().p(2), img::kMark, 2);
    ws().w16(4, img::kVersion);
    std::memcpy(ws().p(wskey), key, 8);
    clrkil(ws());
    force_gcol(ws());
    const auto n = test::counted(name);
    return sup_save(0, n.data(), key, 0, ws());
  }
  int load(const char* name, int32_t library = 0) {
    const auto n = test::counted(name);
    return sup_load(library, n.data(), kKey, 0, ws());
  }
  std::string out() {
    std::string o = test::uni(w.output);
    w.output.clear();
    return o;
  }
};

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(WsFiles, PathsOfNames) {
  FileWs f;
  Ws& ws = f.ws();
  auto path = [&](const char* ext, int32_t lib, int16_t sign, const char* name) {
    set_extension(ext, ws);
    const auto n = test::counted(name);
    const uint8_t* cur = n.data();
    const std::string p = wsset(lib, sign, cur, ws);
    set_extension(".aws", ws);
    if (std::string_view(ext) != ".atm" && std::string_view(ext) != ".aff") {
      EXPECT_EQ(cur, n.data() + n.size());
    }
    return p;
  };
  EXPECT_EQ(path(".aws", 0, 0, "SAMPLE"), f.dir.file("SAMPLE"));
  EXPECT_EQ(path(".aws", 0, 0, "SAMPLE.aws"), f.dir.file("SAMPLE.aws"));
  EXPECT_EQ(path(".atf", 0, 0, "T"), f.dir.file("T.atf"));
  EXPECT_EQ(path(".atf", 0, -1, "/x/T"), "/x/T");
  EXPECT_EQ(path(".aws", 99, 0, "W"), "~W");
  EXPECT_EQ(path(".atm", 0, 0, "W"), f.dir.file("active.atm"));
  EXPECT_EQ(path(".aff", 0, 0, "W"), f.dir.file("copy.aff"));
  // The header's buffer keeps the last path.
  path(".aws", 0, 0, "LAST");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.host_p(th::filename))), f.dir.file("LAST"));
}

TEST(WsFiles, ClearWorkspaceFile) {
  FileWs f;
  ASSERT_EQ(f.save("CLEAN"), 0);
  const std::vector<uint8_t> bytes = file_bytes(f.dir.file("CLEAN"));
  ASSERT_EQ(bytes.size(), 17696u);
  const uint8_t head[] = {0x5B, 0x02, '2', '2', 0xF3, 0x03, 8};
  EXPECT_TRUE(std::equal(head, head + sizeof head, bytes.begin()));
  EXPECT_FALSE(fs::exists(f.dir.file("CLEAN~")));
  // The workspace itself is as it was: the stack back at the top.
  EXPECT_EQ(f.ws()[stktop], kSize - 4);
  EXPECT_EQ(f.ws().u32(kSize - 4), 0u);
}

TEST(WsFiles, SavedAndLoaded) {
  FileWs a;
  test::fill_workspace(a.w);
  const std::string before = test::run_lines(a.w, test::kShowAll);
  ASSERT_EQ(a.save("FULL"), 0);
  for (uint32_t size : {kSize, 2 * kSize}) {
    FileWs b(size);
    fs::copy_file(a.dir.file("FULL"), b.dir.file("FULL"));
    b.ws()[libnum] = 7;
    ASSERT_EQ(b.load("FULL"), 0) << b.out();
    EXPECT_EQ(b.ws()[libnum], 0);
    EXPECT_EQ(b.ws()[loadwssize], size);
    EXPECT_EQ(b.ws()[synjmp], th::hostoff(th::synbuf));
    EXPECT_HEAP_OK(b.ws());
    EXPECT_EQ(test::run_lines(b.w, test::kShowAll), before);
  }
}

TEST(WsFiles, LoadFailuresLeaveTheWorkspace) {
  FileWs f;
  test::run_lines(f.w, {"KEEP←'mine'"});
  clrkil(f.ws());
  const std::vector<uint8_t> mine = test::image_of(f.ws());
  auto unchanged = [&] {
    std::vector<uint8_t> now = test::image_of(f.ws());
    return now == mine;
  };
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(f.dir.file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  // Missing: the path tried, then the failure.
  EXPECT_EQ(f.load("NONE"), 4);
  EXPECT_EQ(f.out(), f.dir.file("NONE") + "\nIO ERROR> No such file or directory\n");
  EXPECT_TRUE(unchanged());
  // Larger than the workspace.
  write("BIG", std::vector<uint8_t>(kSize + 4, 0));
  EXPECT_EQ(f.load("BIG"), 4);
  EXPECT_EQ(f.out(), f.dir.file("BIG") + "\nIO ERROR> WORKSPACE TOO LARGE\n");
  EXPECT_TRUE(unchanged());
  // Not a workspace.
  write("TEXT", std::vector<uint8_t>(100, 'x'));
  EXPECT_EQ(f.load("TEXT"), 4);
  EXPECT_EQ(f.out(), f.dir.file("TEXT") + "\nFILE FORMAT NOT RECOGNIZED\n");
  EXPECT_TRUE(unchanged());
  // A workspace's header over a damaged image.
  Workspace other(kSize);
  test::fill_workspace(other);
  clrkil(other.ws());
  force_gcol(other.ws());
  std::vector<uint8_t> bad = test::image_of(other.ws());
  bad.resize(bad.size() - 40);
  write("BAD", bad);
  EXPECT_EQ(f.load("BAD"), 4);
  EXPECT_EQ(f.out(), f.dir.file("BAD") + "\nIT IS CUT SHORT\nWS INVALID\n");
  EXPECT_TRUE(unchanged());
  // Files that hold nothing of a workspace are named as every other is; a
  // sound image with more after its end says so.
  std::vector<uint8_t> longer = test::image_of(other.ws());
  longer.insert(longer.end(), 12, 'x');
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* said;
  } named[] = {
      {"EMPTY", {}, "FILE FORMAT NOT RECOGNIZED\n"},
      {"ZEROS", std::vector<uint8_t>(20000, 0), "FILE FORMAT NOT RECOGNIZED\n"},
      {"LONGER", longer, "IT IS LONGER THAN ITS IMAGE\nWS INVALID\n"},
  };
  for (const auto& c : named) {
    write(c.name, c.bytes);
    EXPECT_EQ(f.load(c.name), 4);
    EXPECT_EQ(f.out(), f.dir.file(c.name) + "\n" + c.said);
    EXPECT_TRUE(unchanged()) << c.name;
  }
  EXPECT_EQ(test::run_lines(f.w, {"KEEP"}), "mine\n");
}

TEST(WsFiles, DropFindAndList) {
  FileWs f;
  ASSERT_EQ(f.save("ONE"), 0);
  int32_t answer = 9;
  auto find = [&](const char* name, const uint8_t* key) {
    const auto n = test::counted(name);
    return sup_wsfnd(0, n.data(), key, 0, answer, f.ws());
  };
  EXPECT_EQ(find("ONE", kKey), 0);
  EXPECT_EQ(answer, 1);
  const uint8_t other[8] = {1, 2, 3, 4, 5, 6, 7, 0x80};
  EXPECT_EQ(find("ONE", other), 0);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(find("TWO", kKey), 0);
  EXPECT_EQ(answer, 0);
  std::ofstream(f.dir.file("NOTWS")) << "hello, world";
  EXPECT_EQ(find("NOTWS", kKey), 4);
  EXPECT_EQ(f.out(), f.dir.file("NOTWS") + "\nFILE FORMAT NOT RECOGNIZED\n");
  // )LIB lists the workspaces only.
  ASSERT_EQ(f.save("ANOTHER"), 0);
  EXPECT_EQ(sup_lib(0, 0, nullptr, f.ws()), 0);
  EXPECT_EQ(f.out(), "ANOTHER     ONE         \n");
  // Dropping: the file goes; a missing one is no failure.
  const auto one = test::counted("ONE");
  EXPECT_EQ(sup_drop(0, one.data(), kKey, 0, f.ws()), 0);
  EXPECT_FALSE(fs::exists(f.dir.file("ONE")));
  EXPECT_EQ(sup_drop(0, one.data(), kKey, 0, f.ws()), 0);
  EXPECT_EQ(f.out(), "");
}

TEST(WsFiles, SaveFailureLeavesTheWorkspace) {
  FileWs f;
  test::run_lines(f.w, {"∇Z←HALT X", "Z←X÷0", "∇", "HALT 1"});
  clrkil(f.ws());
  force_gcol(f.ws());
  const std::vector<uint8_t> before = test::image_of(f.ws());
  f.out();
  test::set_library(0, f.dir.file("missing/folder"), f.ws());
  const auto n = test::counted("X");
  EXPECT_EQ(sup_save(0, n.data(), kKey, 0, f.ws()), 4);
  const std::string said = f.out();
  EXPECT_EQ(said.rfind(f.dir.file("missing/folder/X") + "\nIO ERROR> ", 0), 0u) << said;
  EXPECT_EQ(test::image_of(f.ws()), before);
}

// An image the loader would refuse is not written: the file of the name
// keeps its workspace, and the session says why.
TEST(WsFiles, AnImageThatWouldNotLoadIsNotSaved) {
  FileWs f;
  test::run_lines(f.w, {"∇Z←HALT X", "Z←X÷0", "∇", "HALT 1", "KEEP←'mine'"});
  ASSERT_EQ(f.save("GOOD"), 0);
  const std::vector<uint8_t> good = file_bytes(f.dir.file("GOOD"));
  f.out();
  const wsoff pp = sysvar_entry(SV_PP) + se::value;
  const uint32_t kept_pp = f.ws().u32(pp);
  f.ws().w32(pp, 99);
  const std::vector<uint8_t> before = test::image_of(f.ws());
  EXPECT_EQ(f.save("GOOD"), 4);
  EXPECT_EQ(f.out(), f.dir.file("GOOD") + "\nNOT SAVED, WS INVALID: A SYSTEM VARIABLE IN IT IS DAMAGED\n");
  EXPECT_EQ(file_bytes(f.dir.file("GOOD")), good);
  EXPECT_EQ(test::image_of(f.ws()), before);
  f.ws().w32(pp, kept_pp);
  clear_ws_image(f.ws());
  ASSERT_EQ(f.load("GOOD"), 0);
  EXPECT_EQ(test::run_lines(f.w, {"KEEP"}), "mine\n");
}

// A file saved right after a VALUE ERROR by builds that left the token
// register naming the erased entry of the undefined name: it loads whole.
TEST(WsFiles, AFileSavedAfterAValueErrorByAnEarlierBuildLoads) {
  FileWs f;
  fs::copy_file(ZOLT_WS_FIXTURES "/saved_after_value_error", f.dir.file("OLD"));
  ASSERT_EQ(f.load("OLD"), 0) << f.out();
  EXPECT_EQ(test::run_lines(f.w, {"A", "B", "F 3", "⎕CR 'F'", "⎕NL 2 3", "⎕SI"}),
            "1 2 3 4 5\n text   1 2 3 \n        4 5 6 \n4\nZ←F X\nZ←X+1\nA\nB\nF\n\n");
}

// --- )COPY ----------------------------------------------------------------------------

// The records the copy engine would write: an object image of the given
// length and fill.
void record_at_heaptop(uint32_t len, uint8_t fill, Ws& ws) {
  const wsoff at = ws[heaptop];
  std::memset(ws.p(at), fill, len);
  ws.w32(at + 4, len);
}

TEST(WsFiles, CopyCarriesRecordsAndBringsTheWorkspaceBack) {
  FileWs f;
  test::run_lines(f.w, {"SOURCE←'theirs'"});
  ASSERT_EQ(f.save("SRC"), 0);
  Workspace& w = f.w;
  clear_ws_image(f.ws());
  test::set_library(0, f.dir.path(), f.ws());
  test::run_lines(w, {"MINE←'user''s own'"});
  clrkil(f.ws());
  const std::vector<uint8_t> mine = test::image_of(f.ws());

  const auto src = test::counted("SRC");
  ASSERT_EQ(sup_copyi(0, src.data(), kKey, 0, f.ws()), 0) << f.out();
  EXPECT_TRUE(fs::exists(f.dir.file("active.atm")));
  // The source is in place now.
  EXPECT_EQ(test::run_lines(w, {"SOURCE"}), "theirs\n");
  clrkil(f.ws());
  record_at_heaptop(48, 0x11, f.ws());
  EXPECT_EQ(sup_copyw(f.ws()), 0);
  record_at_heaptop(24, 0x22, f.ws());
  EXPECT_EQ(sup_copyw(f.ws()), 0);
  ASSERT_EQ(sup_copys(f.ws()), 0) << f.out();
  // The user's workspace is back, byte for byte where it counts.
  EXPECT_EQ(test::image_of(f.ws()).size(), mine.size());
  EXPECT_EQ(test::run_lines(w, {"MINE"}), "user's own\n");
  clrkil(f.ws());
  const wsoff at = f.ws()[heaptop];
  EXPECT_EQ(sup_copyr(f.ws()), 0);
  EXPECT_EQ(f.ws().u32(at + 4), 48u);
  EXPECT_EQ(f.ws().u8(at + 20), 0x11);
  EXPECT_EQ(sup_copyr(f.ws()), 0);
  EXPECT_EQ(f.ws().u32(at + 4), 24u);
  EXPECT_EQ(f.ws().u8(at + 20), 0x22);
  EXPECT_EQ(sup_copyr(f.ws()), 8);
  EXPECT_EQ(sup_copyd(f.ws()), 0);
  EXPECT_FALSE(fs::exists(f.dir.file("active.atm")));
  EXPECT_FALSE(fs::exists(f.dir.file("copy.aff")));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.ws().host_p(th::fileext)), 4), ".aws");
}

TEST(WsFiles, CopyOfAMissingOrDamagedSourceKeepsTheWorkspace) {
  FileWs f;
  test::run_lines(f.w, {"MINE←⍳4"});
  std::vector<uint8_t> damaged(20000, 0);
  damaged[6] = 3;
  damaged[2] = damaged[3] = '2';
  std::ofstream(f.dir.file("DAMAGED"), std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), damaged.size());
  for (const char* name : {"NONE", "DAMAGED"}) {
    clrkil(f.ws());
    const std::vector<uint8_t> mine = test::image_of(f.ws());
    const auto src = test::counted(name);
    EXPECT_EQ(sup_copyi(0, src.data(), kKey, 0, f.ws()), 4) << name;
    f.out();
    EXPECT_EQ(test::image_of(f.ws()), mine) << name;
    EXPECT_FALSE(fs::exists(f.dir.file("active.atm"))) << name;
    EXPECT_EQ(test::run_lines(f.w, {"MINE"}), "1 2 3 4\n");
  }
}

TEST(WsFiles, CopyThatCannotBringTheWorkspaceBackKeepsItsFile) {
  FileWs f;
  test::run_lines(f.w, {"SOURCE←1"});
  ASSERT_EQ(f.save("SRC"), 0);
  clear_ws_image(f.ws());
  test::set_library(0, f.dir.path(), f.ws());
  test::run_lines(f.w, {"MINE←2"});
  clrkil(f.ws());
  const auto src = test::counted("SRC");
  ASSERT_EQ(sup_copyi(0, src.data(), kKey, 0, f.ws()), 0);
  // The set-aside file is damaged before it is read back.
  const std::string atm = f.dir.file("active.atm");
  std::vector<uint8_t> bytes = file_bytes(atm);
  const std::vector<uint8_t> saved = bytes;
  bytes[408] ^= 0x40;
  std::ofstream(atm, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EXPECT_THROW(sup_copys(f.ws()), ParserResume);
  // Kept in library 0 under a name of its own, which no later )COPY takes.
  const std::string kept = f.dir.file("KEPT1");
  EXPECT_EQ(f.out(), atm + "\nITS STATE INDICATOR'S STACK IS DAMAGED\nWS INVALID\nACTIVE WS KEPT IN " + kept +
                         "\nCLEAR WS\n");
  EXPECT_FALSE(fs::exists(atm));
  EXPECT_EQ(file_bytes(kept), bytes);
  EXPECT_FALSE(fs::exists(f.dir.file("copy.aff")));
  EXPECT_EQ(f.ws()[heaptop], img::kClearHeapTop);
  ASSERT_EQ(sup_copyi(0, src.data(), kKey, 0, f.ws()), 0);
  EXPECT_EQ(sup_copys(f.ws()), 0);
  EXPECT_EQ(sup_copyd(f.ws()), 0);
  EXPECT_EQ(file_bytes(kept), bytes);
}

// A set-aside file that cannot be read back (the disk, the memory) is sound:
// kept, it loads with the user's names.
TEST(WsFiles, AnActiveWorkspaceKeptByACopyLoads) {
  FileWs f;
  test::run_lines(f.w, {"SOURCE←1"});
  ASSERT_EQ(f.save("SRC"), 0);
  clear_ws_image(f.ws());
  test::set_library(0, f.dir.path(), f.ws());
  test::run_lines(f.w, {"MINE←2 3", "KEPT1←'taken'"});
  ASSERT_EQ(f.save("KEPT1"), 0);
  f.out();
  clrkil(f.ws());
  const auto src = test::counted("SRC");
  ASSERT_EQ(sup_copyi(0, src.data(), kKey, 0, f.ws()), 0);
  WorkspaceServices& services = workspace_services();
  const auto read_ws = services.read_ws;
  services.read_ws = [](const std::string&, uint32_t, uint8_t*) {
    errno = EIO;
    return 3;
  };
  EXPECT_THROW(sup_copys(f.ws()), ParserResume);
  services.read_ws = read_ws;
  // The name a file has already is not taken.
  const std::string kept = f.dir.file("KEPT2");
  EXPECT_EQ(f.out(), f.dir.file("active.atm") + "\nIO ERROR> Input/output error\nACTIVE WS KEPT IN " + kept +
                         "\nCLEAR WS\n");
  EXPECT_FALSE(fs::exists(f.dir.file("active.atm")));
  EXPECT_EQ(f.load("KEPT2"), 0);
  EXPECT_EQ(test::run_lines(f.w, {"MINE", "KEPT1"}), "2 3\ntaken\n");
}

// --- The system-error dump ----------------------------------------------------------

TEST(WsFiles, SystemErrorDumpsToLibraryZero) {
  FileWs f;
  f.w.task().syser_hook = nullptr;
  test::run_lines(f.w, {"V←⍳100"});
  const uint32_t top = f.ws()[heaptop];
  std::memcpy(f.ws().host_p(th::channelbuf), "channel", 7);
  const std::string dump = dump_path(f.ws());
  EXPECT_EQ(dump, f.dir.file("zolterr.dmp"));
  EXPECT_THROW(sup_syser(f.ws()), ParserResume);
  EXPECT_EQ(f.out(), "SYSTEM ERROR\nCLEAR WS\n");
  const std::vector<uint8_t> bytes = file_bytes(dump);
  ASSERT_EQ(bytes.size(), 9216u + top);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "channel");
  EXPECT_EQ(std::count(bytes.begin() + 1024, bytes.begin() + 9216, 0), 8192);
  EXPECT_EQ(bytes[9216 + 6], 8);  // the workspace's name length
  // A dump that cannot be made is skipped: the report and the clear remain.
  test::set_library(0, f.dir.file("no/such"), f.ws());
  EXPECT_THROW(sup_syser(f.ws()), ParserResume);
  EXPECT_EQ(f.out(), "SYSTEM ERROR\nCLEAR WS\n");
}

}  // namespace
}  // namespace zolt
