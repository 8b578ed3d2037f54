// Workspace, library and sequential files: library folders and full paths,
// file-dialog names, the )LIB columns, the ⎕LIB matrix, workspace reads and
// safe writes, and the task's sequential file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/arg_helpers.h"
#include "host/host_files.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "host/replacement_file.h"
#include "host/ws_files.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/task_header.h"
#include "support/file_limit.h"
#include "support/tempdir.h"
#include "support/testkit.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void set_quad_pw(Ws& ws, int width) { ws.w32(sysvar_entry(SV_PW) + se::value, uint32_t(width)); }

std::vector<uint8_t> ws_head(uint8_t name_len = 8) { return {0x02, 0x5B, '2', '2', 0x03, 0xF3, name_len, 1, 2, 3}; }

class WsFiles : public ::testing::Test {
 protected:
  WsFiles() {
    w.task().hooks.get_filesel_name = [this] { return filesel; };
    w.task().hooks.get_filesel_workspace_name = [this] { return filesel_ws; };
  }
  // Row n of the task's library table (internal code, blank-padded).
  void set_library(int n, const std::string& folder) {
    uint8_t* row = w.ws().host_p(th::libtable) + n * th::kLibRowLen;
    std::memset(row, ' ', th::kLibRowLen);
    const IText text = internal_from_utf8(folder);
    std::memcpy(row, text.data(), text.size());
  }
  std::optional<std::string> path_of(const std::string& name) {
    const IText text = internal_from_utf8(name);
    return get_pathname(text.data(), uint32_t(text.size()), 1);
  }
  std::string session() { return utf8_from_internal(IText(w.output.begin(), w.output.end())); }
  test::TempDir dir;
  test::Workspace w;
  std::string filesel, filesel_ws;
};

TEST_F(WsFiles, LibraryFolders) {
  set_library(3, "  /data/apl/ws3 \t");
  EXPECT_EQ(library_to_path(3), "/data/apl/ws3/");
  set_library(4, "/data/apl/ws4/");
  EXPECT_EQ(library_to_path(4), "/data/apl/ws4/");
  set_library(5, "");
  EXPECT_EQ(library_to_path(5), get_home_path() + "/");
  // Any other number: the library10 setting unchanged, by default the
  // interpreter's "ws" folder.
  w.task().names[3] = "/srv/lib10";
  EXPECT_EQ(library_to_path(42), "/srv/lib10");
  EXPECT_EQ(library_to_path(-1), "/srv/lib10");
  set_current_ws(nullptr);
  EXPECT_EQ(library_to_path(42), get_apl_path("ws", ""));
  EXPECT_EQ(library_to_path(42), get_names().library[10]);
  set_current_ws(&w.ws());
  // 99: the folder of the last file-dialog choice.
  filesel = "/home/u/chosen/File.aws";
  EXPECT_EQ(library_to_path(99), "/home/u/chosen/");
}

TEST_F(WsFiles, FullPaths) {
  set_library(0, "/lib0");
  set_library(3, "/lib3/");
  w.task().names[3] = "/lib10";
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"3 WS", "/lib3/WS"},          {"3\tWS", "/lib3/WS"},     {"3   WS", "/lib3/WS"},
      {"3WS", "/lib0/3WS"},          {"WS", "/lib0/WS"},        {"3 ", "/lib0/3 "},
      {"3 /abs/WS", "/abs/WS"},      {"sub/WS", "sub/WS"},      {"42 WS", "/lib10/WS"},
      {"99999999999 X", "/lib10/X"}, {"~", "~"},                {"~WS", "~WS"},
      {"3 ~WS", "/lib3/~WS"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_of(c.name).value_or("(none)"), c.path) << c.name;
  EXPECT_TRUE(path_of(std::string(255, 'A')).has_value());
  EXPECT_FALSE(path_of(std::string(256, 'A')).has_value());
}

TEST_F(WsFiles, FileDialogNames) {
  filesel_ws = "/d/e/MyWork.aws";
  bool same = false;
  EXPECT_EQ(expand_file_selector_path("~", true, &same), "/d/e/");
  EXPECT_FALSE(same);
  EXPECT_EQ(expand_file_selector_path("~My", true, &same), "/d/e/MyWork.aws");
  EXPECT_TRUE(same);
  EXPECT_EQ(expand_file_selector_path("~MyWork.aws", true, &same), "/d/e/MyWork.aws");
  EXPECT_TRUE(same);
  EXPECT_EQ(expand_file_selector_path("~Other", true, &same), "/d/e/Other");
  EXPECT_FALSE(same);
  EXPECT_EQ(expand_file_selector_path("plain", true, &same), "plain");
  // The general choice first, for other commands.
  filesel = "/g/data.txt";
  EXPECT_EQ(expand_file_selector_path("~x", false), "/g/x");
  EXPECT_EQ(expand_file_selector_path("~x", true), "/d/e/x");
  filesel.clear();
  EXPECT_EQ(expand_file_selector_path("~x", false), "/d/e/x");
}

TEST_F(WsFiles, LibColumns) {
  for (const char* n : {"ABCDE", "ABCDEFGHIJKLMN", "Zed"}) write_bytes(dir.file(n), ws_head());
  write_bytes(dir.file("notes"), {'h', 'e', 'l', 'l', 'o', ' ', 'w'});
  EXPECT_EQ(print_lib(dir.path(), 0), 0);
  // 5 characters padded to 12; 14 followed by exactly one blank.
  EXPECT_EQ(session(), "ABCDE       ABCDEFGHIJKLMN Zed         \r");
  w.output.clear();
  EXPECT_EQ(print_lib(dir.path(), internal_from_utf8("Z")[0]), 0);
  EXPECT_EQ(session(), "Zed         \r");
  w.output.clear();
  // A new line once the column has passed the print width less 12.
  set_quad_pw(w.ws(), 30);
  EXPECT_EQ(print_lib(dir.path(), 0), 0);
  EXPECT_EQ(session(), "ABCDE       ABCDEFGHIJKLMN \rZed         \r");
  w.output.clear();
  EXPECT_EQ(print_lib(dir.file("none"), 0), 0);  // silent
  EXPECT_EQ(session(), "");
}

TEST_F(WsFiles, LibOfManyFilesUnsorted) {
  for (int i = 1; i <= 301; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "WORKSPACE%04d", i);
    write_bytes(dir.file(name), ws_head());
  }
  set_quad_pw(w.ws(), 390);
  EXPECT_EQ(print_lib(dir.path(), 0), 0);
  // Every name advances 12 columns, long ones too.
  const std::string out = session();
  EXPECT_NE(out.find("WORKSPACE0001WORKSPACE0002"), std::string::npos);
  EXPECT_NE(out.find("WORKSPACE0301"), std::string::npos);
}

TEST_F(WsFiles, QuadLibMatrix) {
  for (const char* n : {"b.aqf", "Alpha.aqf", "z.txt"}) write_bytes(dir.file(n), {});
  std::vector<uint8_t> buf(4096, 0xEE);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, buf.data() + at, 4);
    return v;
  };
  auto rows = [&]() {
    std::vector<std::string> out;
    const uint32_t r = u32(obj::dims), c = u32(obj::dims + 4);
    for (uint32_t i = 0; i < r; i++)
      out.push_back(utf8_from_internal(ITextView(buf.data() + 20 + i * c, c)));
    return out;
  };
  ASSERT_EQ(quadlib_local(dir.path(), true, buf.data(), uint32_t(buf.size())), 0);
  EXPECT_EQ(buf[obj::type], T_CHR);
  EXPECT_EQ(buf[obj::rank4], 8);
  EXPECT_EQ(u32(0), 0u);
  EXPECT_EQ(u32(obj::dims), 2u);
  EXPECT_EQ(u32(obj::dims + 4), 5u);
  EXPECT_EQ(u32(obj::size), 12u + 20u);  // 10 characters rounded up to 12, and the header
  EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha", "b    "}));

  ASSERT_EQ(quadlib_local(dir.path(), false, buf.data(), uint32_t(buf.size())), 0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha.aqf", "b.aqf    ", "z.txt    "}));
  // A folder that does not exist: an empty matrix.
  ASSERT_EQ(quadlib_local(dir.file("none"), false, buf.data(), uint32_t(buf.size())), 0);
  EXPECT_EQ(u32(obj::dims), 0u);
  EXPECT_EQ(u32(obj::size), 20u);
  // Too little room.
  EXPECT_EQ(quadlib_local(dir.path(), false, buf.data(), 2047), kHostBusy);
  // The argument: a library number or a folder name, as a value image.
  std::vector<uint8_t> arg(1024);
  return_integer_scalar(arg.data(), -1);
  EXPECT_EQ(quadlib(arg.data(), buf.data(), 4096), kWsDomain);
  return_float_scalar(arg.data(), 2.5);
  EXPECT_EQ(quadlib(arg.data(), buf.data(), 4096), kWsDomain);
  return_integer_scalar(arg.data(), 1);
  EXPECT_EQ(quadlib(arg.data(), buf.data(), 511), kHostBusy);
  set_library(1, dir.path());
  ASSERT_EQ(quadlib(arg.data(), buf.data(), 4096), 0);
  EXPECT_EQ(u32(obj::dims), 3u);
  const IText name = internal_from_utf8(dir.path());
  ASSERT_EQ(return_raw_text(arg.data(), std::string(name.begin(), name.end()).c_str(), 1024), 0);
  ASSERT_EQ(quadlib(arg.data(), buf.data(), 4096), 0);
  EXPECT_EQ(u32(obj::dims), 3u);
  ASSERT_EQ(return_raw_text(arg.data(), std::string(256, 'A').c_str(), 1024), 0);
  EXPECT_NE(quadlib(arg.data(), buf.data(), 4096), 0);
}

TEST_F(WsFiles, ReadAcceptance) {
  struct Case {
    std::vector<uint8_t> head;
    int result;
  } cases[] = {
      {ws_head(8), 0},
      {ws_head(1), 0},
      {ws_head(11), 0},
      {ws_head(0), kWsNotWorkspace},
      {ws_head(12), kWsNotWorkspace},
      {{0x02, 0x5B, 'd', 'd', 0, 0, 5, 0, 0, 0}, kWsNotWorkspace},
      {{0x03, 0x1F, 'x', 'x', 0, 0, 5, 0, 0, 0}, 0},  // format 799
      {{0x03, 0x20, 'x', 'x', 0, 0, 5, 0, 0, 0}, kWsNotWorkspace},
  };
  const std::string path = dir.file("W.aws");
  std::vector<uint8_t> buf(10);
  for (const Case& c : cases) {
    write_bytes(path, c.head);
    EXPECT_EQ(read_ws(path, 10, buf.data()), c.result) << int(c.head[6]);
    EXPECT_EQ(read_ws_local(path, 10, buf.data()), 0);
  }
  EXPECT_EQ(read_ws(path, 11, buf.data()), kWsNotWorkspace);  // short
  EXPECT_EQ(read_ws(dir.file("none"), 10, buf.data()), kHostNotFound);
  EXPECT_EQ(size_ws(path), 10);
  EXPECT_EQ(size_ws(dir.file("none")), -1);
  write_bytes(path, ws_head());
  menu_save = true;
  EXPECT_EQ(read_ws(path, 10, buf.data()), kHostNotFound);  // once
  EXPECT_EQ(read_ws(path, 10, buf.data()), 0);
  // A name chosen in a file dialog.
  filesel_ws = path;
  EXPECT_EQ(read_ws("~W", 10, buf.data()), 0);
  EXPECT_EQ(size_ws("~W"), 10);
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WsFiles, WriteReplacesOnlyOnSuccess) {
  const std::string path = dir.file("W.aws");
  const std::vector<uint8_t> first = ws_head(3), second = ws_head(4);
  ASSERT_EQ(write_ws(path, uint32_t(first.size()), first.data()), 0);
  EXPECT_EQ(file_bytes(path), first);
  ASSERT_EQ(write_ws(path, uint32_t(second.size()), second.data()), 0);
  EXPECT_EQ(file_bytes(path), second);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"W.aws"});
  // The temporary names a save would have used ("W.aws~" included) are
  // left alone.
  write_bytes(path + "~", {1});
  ASSERT_EQ(write_ws(path, uint32_t(first.size()), first.data()), 0);
  EXPECT_EQ(file_bytes(path + "~"), std::vector<uint8_t>{1});
  fs::remove(path + "~");
  // A folder that does not exist.
  EXPECT_EQ(write_ws(dir.file("none/W"), 3, first.data()), kHostFailed);
  EXPECT_EQ(delete_ws(path), 0);
  EXPECT_EQ(delete_ws(path), kHostNotFound);
}

TEST_F(WsFiles, AReplacementTakesTheOldFilesModeAndAHiddenTemporaryName) {
  const std::string path = dir.file("W");
  const std::vector<uint8_t> image = ws_head(3);
  // A new file: 0666 less the umask.
  const mode_t mask = ::umask(027);
  ASSERT_EQ(write_ws(path, uint32_t(image.size()), image.data()), 0);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
  // A replacement keeps what the old file had, whatever the umask.
  for (const mode_t mode : {0600, 0644, 0660, 0200}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(write_ws(path, uint32_t(image.size()), image.data()), 0) << mode;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(mode)) << mode;
  }
  // One made read-only (its owner may not write it) is not replaced, even
  // by root: "Permission denied", the file as it was.
  const std::vector<uint8_t> other = ws_head(4);
  for (const mode_t mode : {0400, 0444, 0464}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    errno = 0;
    EXPECT_EQ(write_ws(path, uint32_t(other.size()), other.data()), kHostFailed) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
    EXPECT_EQ(file_bytes(path), image) << mode;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(mode)) << mode;
  }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ::umask(mask);
  // The temporary name is hidden and recognised, so that one a killed save
  // leaves is listed by no )LIB.
  std::string temp;
  const int fd = create_replacement_file(path, temp);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string name = fs::path(temp).filename().string();
  EXPECT_TRUE(name.starts_with(".W.tmp-")) << name;
  EXPECT_TRUE(is_replacement_name(name)) << name;
  for (const char* other : {"W", "W~", ".W", ".W.tmp-", "W.tmp-abcdef", ".profile"})
    EXPECT_FALSE(is_replacement_name(other)) << other;
  EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms(0600));
  ASSERT_EQ(host_opendir(dir.path().c_str()), 0);
  char buf[256];
  std::vector<std::string> listed;
  while (const int n = host_get_next_ws(buf, 0)) listed.emplace_back(buf, size_t(n));
  EXPECT_EQ(listed, std::vector<std::string>{"W"});
}

TEST_F(WsFiles, AFailedWriteKeepsTheOldFile) {
  const std::string path = dir.file("W.aws");
  const std::vector<uint8_t> old = ws_head(5);
  ASSERT_EQ(write_ws(path, uint32_t(old.size()), old.data()), 0);
  // A file size limit makes the write fail part-way.
  const std::vector<uint8_t> big(100000, 7);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const sighandler_t xfsz = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int r = write_ws(path, uint32_t(big.size()), big.data());
  const size_t n = write_file(path, big.data(), big.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, xfsz);
  EXPECT_EQ(r, kHostFailed);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(file_bytes(path), old);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"W.aws"});
  // Through a link the file it names is replaced; a folder is not.
  fs::create_symlink(path, dir.file("link"));
  ASSERT_EQ(write_ws(dir.file("link"), 3, big.data()), 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("link")));
  EXPECT_EQ(file_bytes(path), std::vector<uint8_t>(3, 7));
  fs::create_directory(dir.file("folder"));
  EXPECT_EQ(write_ws(dir.file("folder"), 3, big.data()), kHostFailed);
  EXPECT_TRUE(fs::is_directory(dir.file("folder")));
}

TEST_F(WsFiles, SequentialFile) {
  const std::string path = dir.file("seq");
  uint8_t buf[8];
  EXPECT_EQ(read_seq(4, buf), kHostFailed);  // none open
  EXPECT_EQ(write_seq(4, buf), kHostFailed);
  EXPECT_EQ(close_seq(), 0);
  ASSERT_EQ(create_seq(path), 0);
  EXPECT_EQ(write_seq(6, reinterpret_cast<const uint8_t*>("abcdef")), 0);
  EXPECT_EQ(close_seq(), 0);
  ASSERT_EQ(open_seq(path), 0);
  EXPECT_EQ(read_seq(4, buf), 0);
  EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);
  EXPECT_EQ(read_seq(4, buf), kWsEof);  // past the end
  EXPECT_EQ(close_seq(), 0);
  EXPECT_EQ(open_seq(dir.file("none")), kHostNotFound);
  EXPECT_EQ(create_seq(dir.file("none/x")), kHostFailed);
  // Each task has its own.
  ASSERT_EQ(open_seq(path), 0);
  {
    test::Workspace other;
    EXPECT_EQ(read_seq(1, buf), kHostFailed);
  }
  set_current_ws(&w.ws());
  EXPECT_EQ(read_seq(1, buf), 0);
  EXPECT_EQ(close_seq(), 0);
}

// A sequential file created ()OUT's transfer file, the dump) was emptied at
// once and written in place: a write that failed (a file-size limit) lost
// the old file, and what was written stayed. It is written as a
// replacement now: in the name's place at the close only when every write
// succeeded; a failure fails every later write and the close with the same
// error, and leaves the old file, as an abandoned file does.
TEST_F(WsFiles, ACreatedSequentialFileTakesItsNameOnlyWhenWhole) {
  const std::string path = dir.file("T.atf");
  const auto text = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
  ASSERT_EQ(create_seq(path), 0);
  ASSERT_EQ(write_seq(3, text("old")), 0);
  ASSERT_EQ(close_seq(), 0);
  // Nothing shows under the name until the close.
  ASSERT_EQ(create_seq(path), 0);
  ASSERT_EQ(write_seq(3, text("new")), 0);
  EXPECT_EQ(file_bytes(path), std::vector<uint8_t>({'o', 'l', 'd'}));
  ASSERT_EQ(close_seq(), 0);
  EXPECT_EQ(file_bytes(path), std::vector<uint8_t>({'n', 'e', 'w'}));
  // Abandoned: the old file stays.
  ASSERT_EQ(create_seq(path), 0);
  ASSERT_EQ(write_seq(4, text("half")), 0);
  EXPECT_EQ(discard_seq(), 0);
  EXPECT_EQ(file_bytes(path), std::vector<uint8_t>({'n', 'e', 'w'}));
  // A write past a file-size limit.
  const std::vector<uint8_t> big(100000, 7);
  ASSERT_EQ(create_seq(path), 0);
  int write_error = 0, close_error = 0, later = 0;
  {
    test::FileSizeLimit limit(4096);
    errno = 0;
    EXPECT_EQ(write_seq(uint32_t(big.size()), big.data()), kHostFailed);
    write_error = errno;
    EXPECT_EQ(write_seq(1, text("x")), kHostFailed);
    later = errno;
    errno = 0;
    EXPECT_EQ(close_seq(), kHostFailed);
    close_error = errno;
  }
  EXPECT_EQ(write_error, EFBIG);
  EXPECT_EQ(later, EFBIG);
  EXPECT_EQ(close_error, EFBIG);
  EXPECT_EQ(file_bytes(path), std::vector<uint8_t>({'n', 'e', 'w'}));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"T.atf"});
  // One made read-only is not replaced.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  errno = 0;
  EXPECT_EQ(create_seq(path), kHostFailed);
  EXPECT_EQ(errno, EACCES);
}

TEST_F(WsFiles, SmallRoutines) {
  const std::string path = dir.file("f");
  const uint8_t data[] = {1, 2, 3};
  EXPECT_EQ(write_file(path, data, 3), 3u);
  EXPECT_EQ(load_file(path).value(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(load_file(dir.file("none")).has_value());
  EXPECT_FALSE(load_file("").has_value());
  EXPECT_EQ(is_file(path), 1);
  EXPECT_EQ(is_file(dir.path()), 0);
  EXPECT_EQ(is_dir(dir.path()), 1);
  EXPECT_EQ(is_dir(path), 0);
  EXPECT_EQ(is_dir(""), 0);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(our_fseek64(f, 0, 2), 0);
  int32_t hi = -1, lo = -1;
  EXPECT_EQ(our_ftell64(f, hi, lo), 0);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(our_fseek64(f, 1, 0), -1);
  EXPECT_EQ(our_fseek64(f, 0, -1), -1);
  std::fclose(f);
}

}  // namespace
}  // namespace zolt
