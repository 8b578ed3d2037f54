// Host utilities: the clock and the date word, the system's folders, the
// private temporary folder and its files, error texts.
#include "host/host_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

std::basic_string<uint8_t> internal(std::string_view text) {
  std::basic_string<uint8_t> out;
  for (char32_t cp : decode_utf8(text)) out.push_back(convert_from_unicode(cp));
  return out;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(HostTime, DateWord) {
  EXPECT_EQ(date_word(2010, 12, 31), 123110);
  EXPECT_EQ(date_word(2000, 1, 1), 10100);
  EXPECT_EQ(date_word(2008, 3, 15), 31508);
  // From 2100 the year stays two digits and leaves the day alone.
  EXPECT_EQ(date_word(2101, 12, 31), 123101);
}

// The real-time clock itself, as get_system_time reads it: std::time reads
// a coarse clock that lags it by up to a few milliseconds, and a sleep is
// measured on the monotonic clock, so neither is compared with it.
timespec realtime_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

int64_t realtime_ms(const timespec& ts) { return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000; }

TEST(HostTime, TheClockIsReadOnEveryCall) {
  // Agrees with the calendar clock (a reading across midnight is retried).
  for (int tries = 0; tries < 3; tries++) {
    const timespec before = realtime_now();
    const SystemTime t = get_system_time();
    const timespec after = realtime_now();
    std::tm a{}, b{};
    localtime_r(&before.tv_sec, &a);
    localtime_r(&after.tv_sec, &b);
    if (a.tm_mday != b.tm_mday) continue;
    EXPECT_EQ(t.date, date_word(a.tm_year + 1900, a.tm_mon + 1, a.tm_mday));
    EXPECT_EQ(t.year, a.tm_year + 1900);
    const int lo = (a.tm_hour * 3600 + a.tm_min * 60 + a.tm_sec) * 1000 + int(before.tv_nsec / 1000000);
    const int hi = (b.tm_hour * 3600 + b.tm_min * 60 + b.tm_sec) * 1000 + int(after.tv_nsec / 1000000);
    EXPECT_GE(t.ms, lo);
    EXPECT_LE(t.ms, hi);
    break;
  }
  // Milliseconds, not sixtieths held since a first reading: 30 ms that pass
  // on the same clock show in full.
  const SystemTime t1 = get_system_time();
  const int64_t from = realtime_ms(realtime_now());
  while (realtime_ms(realtime_now()) < from + 30) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const SystemTime t2 = get_system_time();
  if (t2.date == t1.date) {
    EXPECT_GE(t2.ms - t1.ms, 30);
  }
  // Ticks come from the monotonic clock, which the sleep is measured on.
  const uint32_t k1 = tick_count();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_GE(tick_count() - k1, 2u);
}

TEST(HostTime, FormattedDateAndTime) {
  DateRecord d;
  d.year = 2010, d.month = 12, d.day = 31, d.hour = 14, d.minute = 5, d.second = 59;
  EXPECT_EQ(get_local_date_string(d), "12/31/10");
  EXPECT_EQ(get_local_time_string(d), "14:05");
}

TEST(HostPaths, RootIsTheExecutableFolderLessBin) {
  struct Case {
    const char* dir;
    const char* root;
  } cases[] = {
      {"/opt/zolt/bin/", "/opt/zolt/"}, {"/opt/zolt/BIN/", "/opt/zolt/"}, {"/opt/zolt/Bin/", "/opt/zolt/"},
      {"/opt/zolt/bins/", "/opt/zolt/bins/"}, {"/opt/cabin/", "/opt/cabin/"}, {"/opt/zolt", "/opt/zolt/"},
  };
  for (const Case& c : cases) EXPECT_EQ(root_of_directory(c.dir), c.root) << c.dir;

  // The terminal session program lies in <root>/lib/zolt/, started by
  // <root>/bin/zolt-term: its folder as started is bin, its root the same.
  const Case started[] = {
      {"/opt/zolt/lib/zolt/", "/opt/zolt/bin/"}, {"/opt/zolt/LIB/Zolt/", "/opt/zolt/bin/"},
      {"/lib/zolt/", "/bin/"},                   {"/opt/zolt/lib/zolts/", "/opt/zolt/lib/zolts/"},
      {"/opt/zolt/mylib/zolt/", "/opt/zolt/mylib/zolt/"}, {"/opt/zolt/bin/", "/opt/zolt/bin/"},
      {"/opt/zolt/", "/opt/zolt/"},
  };
  for (const Case& c : started) EXPECT_EQ(folder_as_started(c.dir), c.root) << c.dir;
  EXPECT_EQ(root_of_directory(folder_as_started("/opt/zolt/lib/zolt/")), "/opt/zolt/");

  // This test program runs from build/bin: the root is build/.
  const std::string dir = get_executable_directory();
  ASSERT_GE(dir.size(), 5u);
  EXPECT_EQ(dir.substr(dir.size() - 5), "/bin/");
  const std::string root = GetRootFolder();
  EXPECT_EQ(root + "bin/", dir);
  EXPECT_EQ(get_apl_path("", "aplhelp.afl"), root + "aplhelp.afl");
  EXPECT_EQ(get_apl_path("processors", "ap1.so"), root + "processors/ap1.so");
  EXPECT_EQ(get_executable_name(), "unit_host");
  EXPECT_EQ(get_bundle_name(), dir + "unit_host");
}

TEST(HostPaths, PreferenceAndDocumentFolders) {
  test::TempDir tmp;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", (tmp.path() + "/cfg").c_str(), 1);
  EXPECT_EQ(GetPreferencesFileName(), tmp.path() + "/cfg/zolt/ZOLT Preferences");
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() + "/cfg/zolt"));
  EXPECT_EQ(get_prefs_path("ZOLT Other Preferences"), tmp.path() + "/cfg/zolt/ZOLT Other Preferences");
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(get_home_path("a.aws"), get_home_path() + "/a.aws");
}

// The documents folder's entry of the XDG user directories.
TEST(HostPaths, UserDirsEntry) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/u/Documents"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\r\n", "/srv/papers"},
      {"  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/u/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/u"},
      {"XDG_DOCUMENTS_DIR=$HOME/bare", "/home/u/bare"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"", "/home/u/b"},
      // Not a full path, another variable, another key, an open quote: none.
      {"XDG_DOCUMENTS_DIR=\"Documents\"", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", ""},
      {"XDG_DOCUMENTS_DIRS=\"/x\"", ""},
      {"XDG_DOCUMENTS_DIR=\"/x", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(user_dirs_entry(c.text, "XDG_DOCUMENTS_DIR", "/home/u"), c.want) << c.text;
}

// Where the documents folder is: the environment's setting, else the user
// directories file, else ~/Documents; it is made (mode 0700) when first
// needed, not when only asked for.
TEST(HostPaths, DocumentsFolderFromTheUserDirectories) {
  test::TempDir tmp;
  struct Env {
    const char* name;
    std::optional<std::string> old;
  } env[] = {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_DOCUMENTS_DIR", {}}};
  for (Env& e : env)
    if (const char* v = std::getenv(e.name)) e.old = v;
  ::setenv("HOME", tmp.path().c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(documents_folder_path(), tmp.file("Documents"));
  EXPECT_FALSE(std::filesystem::exists(tmp.file("Documents")));
  EXPECT_EQ(make_documents_folder(), tmp.file("Documents"));
  EXPECT_EQ(mode_of(tmp.file("Documents")), 0700u);
  // The user directories name another folder; the folders above it are made
  // too.
  std::filesystem::create_directories(tmp.file(".config"));
  std::ofstream(tmp.file(".config/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/work/Papers\"\n";
  EXPECT_EQ(make_documents_folder(), tmp.file("work/Papers"));
  EXPECT_EQ(mode_of(tmp.file("work")), 0700u);
  EXPECT_EQ(mode_of(tmp.file("work/Papers")), 0700u);
  EXPECT_EQ(get_home_path("a.aws"), tmp.file("work/Papers/a.aws"));
  // An existing folder keeps its mode.
  ::chmod(tmp.file("work/Papers").c_str(), 0755);
  make_documents_folder();
  EXPECT_EQ(mode_of(tmp.file("work/Papers")), 0755u);
  // The environment's setting comes first.
  ::setenv("XDG_DOCUMENTS_DIR", tmp.file("env").c_str(), 1);
  EXPECT_EQ(documents_folder_path(), tmp.file("env"));
  for (const Env& e : env) {
    if (e.old)
      ::setenv(e.name, e.old->c_str(), 1);
    else
      ::unsetenv(e.name);
  }
}

TEST(TempFiles, PrivateFolderRefusesLinksAndOpenModes) {
  test::TempDir tmp;
  // Made with mode 0700; made again, it is the same folder.
  const std::string a = make_private_folder(tmp.path(), "p");
  EXPECT_EQ(a, tmp.file("p"));
  EXPECT_EQ(mode_of(a), 0700u);
  EXPECT_EQ(make_private_folder(tmp.path(), "p"), a);
  // A folder of ours that others may enter is closed.
  ASSERT_EQ(::mkdir(tmp.file("q").c_str(), 0777), 0);
  ::chmod(tmp.file("q").c_str(), 0777);
  EXPECT_EQ(make_private_folder(tmp.path(), "q"), tmp.file("q"));
  EXPECT_EQ(mode_of(tmp.file("q")), 0700u);
  // A link in its place is not followed: a fresh folder is made beside it.
  ASSERT_EQ(::mkdir(tmp.file("target").c_str(), 0777), 0);
  ::chmod(tmp.file("target").c_str(), 0777);
  ASSERT_EQ(::symlink(tmp.file("target").c_str(), tmp.file("r").c_str()), 0);
  const std::string r = make_private_folder(tmp.path(), "r");
  EXPECT_NE(r, tmp.file("r"));
  EXPECT_EQ(r.substr(0, tmp.file("r-").size()), tmp.file("r-"));
  EXPECT_EQ(mode_of(r), 0700u);
  EXPECT_EQ(mode_of(tmp.file("target")), 0777u);
  // A plain file in its place likewise.
  std::ofstream(tmp.file("s")) << "x";
  EXPECT_NE(make_private_folder(tmp.path(), "s"), tmp.file("s"));

  EXPECT_EQ(mode_of(private_temp_folder()), 0700u);
}

TEST(TempFiles, NamesAreFreshAndFilesAreMadeSafely) {
  const std::string n1 = my_tmpnam();
  const std::string n2 = my_tmpnam();
  EXPECT_NE(n1, n2);
  const std::string folder = private_temp_folder() + "/";
  ASSERT_EQ(n1.substr(0, folder.size()), folder);
  const std::string name = n1.substr(folder.size());
  EXPECT_EQ(name.substr(0, 3), "APL");
  EXPECT_NE(name.find('_'), std::string::npos);
  EXPECT_NE(name.find(".$"), std::string::npos);
  // The counter is the last part: two names of one tick differ there.
  const size_t d1 = n1.rfind('$'), d2 = n2.rfind('$');
  EXPECT_EQ(std::stoul(n2.substr(d2 + 1)), std::stoul(n1.substr(d1 + 1)) + 1);
  EXPECT_FALSE(std::filesystem::exists(n1));

  test::TempDir tmp;
  const std::string f = tmp.file("scratch.atm");
  const int fd = create_private_file(f);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(mode_of(f), 0600u);
  EXPECT_EQ(create_private_file(f), -1);  // an existing name is refused
  EXPECT_EQ(errno, EEXIST);
  // A link is not written through.
  std::ofstream(tmp.file("victim")) << "keep";
  ASSERT_EQ(::symlink(tmp.file("victim").c_str(), tmp.file("link").c_str()), 0);
  EXPECT_EQ(create_private_file(tmp.file("link")), -1);
  std::ifstream in(tmp.file("victim"));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

TEST(HostFiles, ExistenceAndTypeAttributes) {
  test::TempDir tmp;
  EXPECT_EQ(check_file_exists(tmp.file("none")), -43);
  std::ofstream(tmp.file("f")) << "x";
  EXPECT_EQ(check_file_exists(tmp.file("f")), 0);
  const int rc = SetPreferencesFinderInfo(tmp.file("f"));
  if (rc == 0) {
    char buf[8] = {};
    EXPECT_EQ(::getxattr(tmp.file("f").c_str(), "user.zolt.type", buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "APLp");
  } else {
    EXPECT_EQ(rc, ENOTSUP);  // a file system without user attributes
  }
  EXPECT_EQ(SetFileCreatorAndType(tmp.file("none"), "ZOLT", "ZOWS"), ENOENT);
}

TEST(ErrorTexts, TableAndHostTexts) {
  EXPECT_EQ(mac_error_text(-43), "File not found");
  EXPECT_EQ(mac_error_text(-54), "Permissions error ");  // with its blank
  EXPECT_EQ(mac_error_text(-124), "Server volume has been disconnected");
  EXPECT_EQ(mac_error_text(-50), "");
  EXPECT_EQ(mac_error_text(43), "");

  EXPECT_EQ(error_text(0), internal("No error message available"));
  EXPECT_EQ(error_text(-43), internal("File not found"));
  EXPECT_EQ(error_text(-34), internal("Disk full"));
  EXPECT_EQ(error_text(-50), internal(std::strerror(-50)));
  EXPECT_EQ(error_text(ENOENT), internal("No such file or directory"));
  EXPECT_EQ(error_text(EACCES), internal("Permission denied"));
  EXPECT_EQ(error_text(mac_error_code(ENOSPC)), internal("Disk full"));
  EXPECT_EQ(mac_error_code(EEXIST), -48);
  EXPECT_EQ(mac_error_code(EINVAL), EINVAL);
  errno = EIO;
  EXPECT_EQ(latest_error(), EIO);
}

}  // namespace
}  // namespace zolt
