// The preference table, setting lines, the preference file, the options and
// the clamps.
#include "host/preferences.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/settings_file.h"
#include "host/translate.h"
#include "support/bounded_child.h"
#include "support/permission_bits.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What tells a file rewritten from one left alone: its inode (a replacement
// is a new file) and its change time.
struct FileState {
  ino_t ino = 0;
  timespec ctime{};
  bool operator==(const FileState& o) const {
    return ino == o.ino && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
FileState state_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_ctim};
}

// Each test starts from the defaults, with the preference folder in a
// temporary folder of its own.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", tmp_.path().c_str(), 1);
    initialise_default_resources();
    progname = "zolt-term";
    preference_file = tmp_.file("zolt/ZOLT Preferences");
    ::mkdir(tmp_.file("zolt").c_str(), 0700);
  }
  void TearDown() override {
    if (had_)
      ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    initialise_default_resources();
    select_charset("");
  }
  // Runs the start-up sequence on the arguments; false on a usage error.
  bool start(std::vector<std::string> args, std::string* input = nullptr) {
    args.insert(args.begin(), "/usr/local/bin/zolt-term");
    initialise_default_resources();
    prefs.c256 = 1;
    return apply_options(args, input);
  }
  test::TempDir tmp_;
  bool had_ = false;
  std::string saved_;
};

TEST_F(PrefsTest, TableRowsAndDefaults) {
  EXPECT_EQ(std::string(resources[0].name), "help_file");
  EXPECT_EQ(std::string(resources[12].name), "apl_file");
  EXPECT_EQ(std::string(resources[12].cls), "APL_file");
  EXPECT_EQ(std::string(resources[kResourceCount - 1].name), "alt_key_for_syms");
  int colours = 0;
  for (const Resource& r : resources) {
    if (std::string_view(r.name) == "nosigint") {
      EXPECT_EQ(std::string(r.cls), "NoSigInt");
    }
    if (std::string_view(r.name).ends_with("_color") && r.type == PrefType::Int) colours++;
  }
  EXPECT_EQ(colours, 21);
  EXPECT_EQ(prefs.in_place, 1);
  EXPECT_EQ(prefs.wssize, 20480);
  EXPECT_EQ(prefs.port, 1134);
  EXPECT_EQ(prefs.auto_id, kAutoId);
  EXPECT_EQ(prefs.safety, 1);
  EXPECT_EQ(prefs.debug, 0);
  EXPECT_EQ(prefs.apl_file, "aplsfile.afl");
  EXPECT_EQ(prefs.session_background_color, 0x00ffffff);
  EXPECT_EQ(prefs.syntax_flow_color, 0xa42fca);
  EXPECT_EQ(prefs.print_margin_left, 2540);
  EXPECT_EQ(prefs.help_file.substr(prefs.help_file.size() - 16), "help/aplhelp.afl");
  EXPECT_EQ(prefs.library10.substr(prefs.library10.size() - 3), "ws/");
  EXPECT_EQ(prefs.library(10), prefs.library10);
  EXPECT_EQ(get_prefs().time_fmt, 0x8004);
}

TEST_F(PrefsTest, SettingLines) {
  struct Case {
    const char* line;
    int rc;
  } cases[] = {
      {"*wssize: 0x64", 0},          {"ZOLT.port:   99", 0},   {"ZOLT*quad_pw:\t100", 0},
      {"zolt-term.id: 7", 0},         {"other.socket: 5", -1},  {"*nothing here", -1},
      {"*unknown_pref: 3", 0},        {"! comment", -1},        {"*safety: maybe", 0},
      {"*debug: True", 0},            {"*stay_alive: False", 0}, {"*host: example.org", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(set_resource(c.line, progname), c.rc) << c.line;
  EXPECT_EQ(prefs.wssize, 100);
  EXPECT_EQ(prefs.port, 99);
  EXPECT_EQ(prefs.quad_pw, 100);
  EXPECT_EQ(prefs.id, 7);
  EXPECT_EQ(prefs.socket, 0);
  EXPECT_EQ(prefs.safety, 1);  // neither True nor False: unchanged
  EXPECT_EQ(prefs.debug, 1);
  EXPECT_EQ(prefs.stay_alive, 0);
  EXPECT_EQ(prefs.host, "example.org");
}

TEST_F(PrefsTest, PrefixAndExactLinesInBothOrders) {
  set_resource("*library*: /lib/all", progname);
  set_resource("*library3: /lib/three", progname);
  for (int i = 0; i <= 10; i++) EXPECT_EQ(prefs.library(i), i == 3 ? "/lib/three" : "/lib/all") << i;

  initialise_default_resources();
  set_resource("*library3: /lib/three", progname);
  set_resource("*library*: /lib/all", progname);
  for (int i = 0; i <= 10; i++) EXPECT_EQ(prefs.library(i), i == 3 ? "/lib/three" : "/lib/all") << i;
  // An equally specific line later wins.
  set_resource("ZOLT.library3: /lib/again", progname);
  EXPECT_EQ(prefs.library3, "/lib/again");
}

TEST_F(PrefsTest, LineEndsReadAlike) {
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    initialise_default_resources();
    std::string text = "! a comment";
    for (const char* l : {"*wssize: 4096", "*quad_pw: 120", "*charset: win", "*loadws: start"}) text += eol + std::string(l);
    write_file(preference_file, text + eol);
    std::string input;
    const char* argv[] = {"zolt-term"};
    process_resources(1, argv, &input);
    EXPECT_EQ(prefs.wssize, 4096) << int(eol[0]);
    EXPECT_EQ(prefs.quad_pw, 120);
    EXPECT_EQ(prefs.charset, "win");
    EXPECT_EQ(prefs.loadws, "start");
    EXPECT_EQ(internal_to_font, win_internal_to_font.data());
  }
}

TEST_F(PrefsTest, LineReaderAndWriter) {
  const std::string path = tmp_.file("lines");
  auto lines = [&] {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<std::string> got;
    for (std::string line; read_line(f, line);) got.push_back(line);
    std::fclose(f);
    return got;
  };
  write_file(path, "ab\r\ncd\ref\n\ngh");
  EXPECT_EQ(lines(), (std::vector<std::string>{"ab", "cd", "ef", "", "gh"}));
  // Lines are read whole, whatever their length, with every byte in them.
  const std::string nul("a\0b", 3), long_line(5000, 'x');
  write_file(path, nul + "\n" + long_line + "\r\nend");
  EXPECT_EQ(lines(), (std::vector<std::string>{nul, long_line, "end"}));
  write_file(path, "");
  EXPECT_TRUE(lines().empty());

  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_EQ(my_fputs("a\r\nb\rc\n", f), 0);
  EXPECT_EQ(my_fprintf(f, "%s=%d\r\n", "x", 5), 5);
  EXPECT_TRUE(write_line(f, nul));
  std::fclose(f);
  EXPECT_EQ(read_file(path), "a\nb\nc\nx=5\n" + nul + "\n");
}

// A NUL byte in a line does not glue the next line to it when the file is
// rewritten, and a line longer than any buffer is one line: the end of a
// long comment is no setting, a long path is the whole path.
TEST_F(PrefsTest, LinesWithNulBytesOrOfAnyLengthAreKeptWhole) {
  const std::string nul_line = std::string("*unknown: a\0b", 14);
  const std::string comment = "! " + std::string(600, 'c') + "*quad_pw: 50";
  const std::string library = "/" + std::string(700, 'd') + "/lib";
  const std::string original = nul_line + "\n*port: 2001\n" + comment + "\n*library0: " + library + "\n";
  write_file(preference_file, original);
  const char* argv[] = {"zolt"};
  process_resources(1, argv);
  EXPECT_EQ(prefs.port, 2001);
  EXPECT_EQ(prefs.quad_pw, default_prefs.quad_pw);
  EXPECT_EQ(prefs.library0, library);
  prefs.debug = 1;
  ASSERT_TRUE(save_resources());
  EXPECT_EQ(read_file(preference_file), original + "*debug: True\n");
  initialise_default_resources();
  read_preference_file(preference_file);
  EXPECT_EQ(prefs.port, 2001);
  EXPECT_EQ(prefs.debug, 1);
  EXPECT_EQ(prefs.library0, library);
}

// What is not a regular file (a FIFO held the start in its open; see the
// programs' test), is too large for one the system wrote, or cannot be read
// (a loop of links; no read permission, which a child that obeys the
// permission bits meets), is named and skipped, the settings left at their
// defaults, and a save leaves it as it is; a regular file in its place is
// read and saved again. The last two were skipped without a word.
TEST_F(PrefsTest, APreferenceFileThatIsNotARegularFileOrTooLargeIsSkippedAndKept) {
  const char* argv[] = {"zolt"};
  const std::string& path = preference_file;
  enum Kind { kFolder, kTooLarge, kLinkLoop, kUnreadable };
  const struct {
    Kind kind;
    const char* why;
  } cases[] = {{kFolder, "a folder, not a regular file"},
               {kTooLarge, "larger than 4 MB"},
               {kLinkLoop, "Too many levels of symbolic links"},
               {kUnreadable, "Permission denied"}};
  take_settings_notes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    switch (c.kind) {
      case kFolder: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
      case kTooLarge:
        write_file(path, "*quad_pw: 50\n");
        std::filesystem::resize_file(path, kMaxSettingsFile + 1);
        break;
      case kLinkLoop:
        std::filesystem::create_symlink("loop", tmp_.file("zolt/loop"));
        std::filesystem::create_symlink("loop", path);
        break;
      case kUnreadable:
        write_file(path, "*quad_pw: 50\n");
        ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
        break;
    }
    const FileState before = state_of(path);
    const auto skip_and_save = [&] {
      initialise_default_resources();
      process_resources(1, argv);
      EXPECT_EQ(prefs.quad_pw, default_prefs.quad_pw);
      EXPECT_EQ(take_settings_notes(),
                std::vector<std::string>{"skipped " + path + ": " + c.why + "; its settings are the defaults"});
      prefs.debug = 1;
      errno = 0;
      EXPECT_FALSE(save_resources());
      EXPECT_EQ(errno, 0);
      return ::testing::Test::HasFailure() ? 1 : 0;
    };
    if (c.kind == kUnreadable)
      EXPECT_EQ(test::run_bounded([&] { return test::obey_permission_bits() ? skip_and_save() : 2; }), 0);
    else
      skip_and_save();
    EXPECT_EQ(state_of(path), before);
    switch (c.kind) {
      case kFolder:
        EXPECT_TRUE(std::filesystem::is_directory(path));
        std::filesystem::remove(path);
        break;
      case kTooLarge:
        EXPECT_EQ(std::filesystem::file_size(path), kMaxSettingsFile + 1);
        std::filesystem::remove(path);
        break;
      case kLinkLoop:
        EXPECT_EQ(std::filesystem::read_symlink(path), "loop");
        std::filesystem::remove(tmp_.file("zolt/loop"));
        std::filesystem::remove(path);
        break;
      case kUnreadable:
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_write);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(read_file(path), "*quad_pw: 50\n");
        std::filesystem::remove(path);
        break;
    }
  }
  write_file(path, "*quad_pw: 50\n");
  initialise_default_resources();
  process_resources(1, argv);
  EXPECT_EQ(prefs.quad_pw, 50);
  prefs.debug = 1;
  EXPECT_TRUE(save_resources());
  EXPECT_EQ(read_file(path), "*quad_pw: 50\n*debug: True\n");
}

TEST_F(PrefsTest, SaveKeepsLinesAndAppendsChanges) {
  const std::string original =
      "! my settings\n*wssize: 30000\nZOLT.port: 2000\n*unknown: keep me\n*session_background_color: 0x00ffffff\n\n";
  write_file(preference_file, original);
  struct stat first {};
  ASSERT_EQ(::stat(preference_file.c_str(), &first), 0);
  const mode_t first_mode = first.st_mode & 0777;
  const char* argv[] = {"zolt"};
  process_resources(1, argv);
  EXPECT_EQ(prefs.wssize, 30000);
  // Nothing changed: the file is left as it is.
  const FileState unchanged = state_of(preference_file);
  ASSERT_TRUE(save_resources());
  EXPECT_EQ(read_file(preference_file), original);
  EXPECT_EQ(state_of(preference_file), unchanged);

  prefs.session_background_color = 255;
  prefs.wssize = 4096;
  prefs.debug = 1;
  prefs.host = "h";
  ASSERT_TRUE(save_resources());
  const std::string once = read_file(preference_file);
  EXPECT_EQ(once,
            "! my settings\nZOLT.port: 2000\n*unknown: keep me\n\n"
            "*debug: True\n*wssize: 4096\n*host: h\n*session_background_color: 0xff\n");
  // A second save appends nothing, and writes nothing.
  const FileState saved = state_of(preference_file);
  ASSERT_TRUE(save_resources());
  EXPECT_EQ(read_file(preference_file), once);
  EXPECT_EQ(state_of(preference_file), saved);
  // The file keeps the permissions it had when it was first written here.
  struct stat st {};
  ASSERT_EQ(::stat(preference_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, first_mode);

  // The saved file reads back to the same settings.
  initialise_default_resources();
  process_resources(1, argv);
  EXPECT_EQ(prefs.session_background_color, 255);
  EXPECT_EQ(prefs.wssize, 4096);
  EXPECT_EQ(prefs.debug, 1);
  EXPECT_EQ(prefs.port, 2000);
}

// A rewritten preference file had its CR LF line ends (a file edited
// elsewhere) turned into LF. Its lines keep their own ends, and the
// settings added take the ends of its first line: CR LF, CR or LF.
TEST_F(PrefsTest, ARewrittenFileKeepsItsLineEnds) {
  const char* argv[] = {"zolt"};
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
    write_file(preference_file, "! my settings" + end + "*wssize: 30000" + end + "ZOLT.port: 2000" + end + "! last");
    initialise_default_resources();
    process_resources(1, argv);
    prefs.wssize = 4096;
    prefs.debug = 1;
    ASSERT_TRUE(save_resources());
    EXPECT_EQ(read_file(preference_file), "! my settings" + end + "ZOLT.port: 2000" + end + "! last" + end +
                                              "*debug: True" + end + "*wssize: 4096" + end);
  }
  // A file of mixed ends keeps each line's.
  write_file(preference_file, "! a\r\n! b\n! c\r");
  initialise_default_resources();
  process_resources(1, argv);
  prefs.debug = 1;
  ASSERT_TRUE(save_resources());
  EXPECT_EQ(read_file(preference_file), "! a\r\n! b\n! c\r*debug: True\r\n");
}

// The preference file was rewritten at every quit, whether or not a setting
// changed, and one made read-only was said to be unsaved at every quit.
// Without a change nothing is written, and that is no failure: the file as
// it was (its line ends too), a read-only one alike, and no file made where
// there was none. A setting changed and changed back is no change either.
TEST_F(PrefsTest, ASaveWithoutChangesWritesNothing) {
  const char* argv[] = {"zolt"};
  const struct {
    const char* text;  // null: no file
    mode_t mode;
    bool back_and_forth;
  } cases[] = {{"! mine\r*quad_pw: 50\r\n*unknown: x\n", 0600, false},
               {"*quad_pw: 50\n", 0444, false},
               {"*quad_pw: 50\n", 0400, true},
               {nullptr, 0, false},
               {nullptr, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    std::filesystem::remove(preference_file);
    if (c.text != nullptr) {
      write_file(preference_file, c.text);
      ASSERT_EQ(::chmod(preference_file.c_str(), c.mode), 0);
    }
    const FileState before = state_of(preference_file);
    initialise_default_resources();
    process_resources(1, argv);
    if (c.back_and_forth) {
      prefs.wssize = 1234;
      prefs.wssize = saved_prefs.wssize;
    }
    errno = 0;
    EXPECT_TRUE(save_resources());
    EXPECT_TRUE(save_resources());
    if (c.text != nullptr) {
      EXPECT_EQ(read_file(preference_file), c.text);
      EXPECT_EQ(state_of(preference_file), before);
    } else {
      EXPECT_FALSE(std::filesystem::exists(preference_file));
    }
    // A change is written, or said to fail where the file is read-only.
    const bool writable = (c.mode & 0200) != 0 || c.text == nullptr;
    prefs.quad_pw = 60;
    errno = 0;
    EXPECT_EQ(save_resources(), writable);
    if (!writable) {
      EXPECT_EQ(errno, EACCES);
      ASSERT_EQ(::chmod(preference_file.c_str(), 0600), 0);
    }
  }
}

TEST_F(PrefsTest, ANewFileHasAHeader) {
  const char* argv[] = {"zolt"};
  process_resources(1, argv);
  prefs.quad_pw = 100;
  ASSERT_TRUE(save_resources());
  const std::string text = read_file(preference_file);
  EXPECT_EQ(text.substr(0, 35), "! Preference file for ZOLT\n! Create");
  EXPECT_TRUE(text.ends_with("\n*quad_pw: 100\n")) << text;
  // A file the system makes is its user's alone.
  EXPECT_EQ(std::filesystem::status(preference_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0600));
}

TEST_F(PrefsTest, AFailedSaveKeepsTheOldFile) {
  const std::string original = "*wssize: 30000\n";
  write_file(preference_file, original);
  const char* argv[] = {"zolt"};
  process_resources(1, argv);
  prefs.wssize = 1;
  // A full disk (a file-size limit here): the writes fail, the old file
  // stays whole and no temporary file is left.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  errno = 0;
  const bool saved = save_resources();
  const int error = errno;
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(read_file(preference_file), original);
  // What the environment says of it names the file.
  EXPECT_EQ(preferences_not_saved(error), "The preferences were not saved: " + preference_file + ": File too large");
  // A file made read-only is not replaced.
  ASSERT_EQ(::chmod(preference_file.c_str(), 0444), 0);
  errno = 0;
  EXPECT_FALSE(save_resources());
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(read_file(preference_file), original);
  const auto only_the_file = [&] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp_.file("zolt"))) n++;
    return n == 1;
  };
  EXPECT_TRUE(only_the_file());
  // A saved file keeps its permissions.
  ASSERT_EQ(::chmod(preference_file.c_str(), 0640), 0);
  EXPECT_TRUE(save_resources());
  EXPECT_EQ(read_file(preference_file), "*wssize: 1\n");
  EXPECT_EQ(std::filesystem::status(preference_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
  EXPECT_TRUE(only_the_file());
}

TEST_F(PrefsTest, Options) {
  std::string input;
  EXPECT_TRUE(start({"-wssize", "4096", "-id", "42", "-stdin", "-c256", "off", "-kb", "ascii", "-wb", "ws1"}));
  EXPECT_EQ(prefs.wssize, 4096);
  EXPECT_EQ(prefs.id, 42);
  EXPECT_EQ(prefs.std_in, 1);
  EXPECT_EQ(prefs.c256, 0);
  EXPECT_EQ(prefs.aplkeybd, 0);
  EXPECT_EQ(prefs.loadws, "ws1");

  EXPECT_TRUE(start({"-port", "2001", "-xrm", "*quad_pw: 99", "-c256", "-noecho", "script.apl"}, &input));
  EXPECT_EQ(prefs.port, 2001);
  EXPECT_EQ(prefs.default_apl, 2);
  EXPECT_EQ(prefs.quad_pw, 99);
  EXPECT_EQ(prefs.c256, 1);  // neither on nor off: unchanged, and the next option read
  EXPECT_EQ(prefs.noecho, 1);
  EXPECT_EQ(input, "script.apl");
  EXPECT_EQ(prefs.loadws, "");

  EXPECT_TRUE(start({"-host", "h", "-name", "x", "-desktop", "d.ini", "-kbd", "k", "-ukbd", "u", "-c256"}));
  EXPECT_EQ(prefs.host, "h");
  EXPECT_EQ(prefs.std_keymap, "k");
  EXPECT_EQ(prefs.unified_keymap, "u");
  EXPECT_EQ(prefs.c256, 1);

  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"-bogus"}, {"-wssize"}, {"-kb"}, {"-kb", "dvorak"}, {"a", "b"}, {"-xrm"}})
    EXPECT_FALSE(start(bad)) << bad[0];
}

TEST_F(PrefsTest, ProgramNameAndAutoId) {
  write_file(preference_file, "mytask.quad_pw: 50\nzolt-term.quad_pw: 60\n*auto_id: 5\n");
  const char* argv[] = {"/opt/bin/zolt-term", "-name", "mytask", "-id", "9"};
  process_resources(5, argv);
  EXPECT_EQ(progname, "mytask");
  EXPECT_EQ(prefs.quad_pw, 50);
  EXPECT_EQ(prefs.id, 1000);  // auto_id changed: id forced to 1000
  EXPECT_EQ(desktop_ini_file, tmp_.file("zolt/ZOLT Desktop Preferences"));
}

TEST_F(PrefsTest, WorkspaceSizesOutsideTheLimitsOrNoNumberAreRefused) {
  // The setting from the file and from the option alike; the last one given
  // counts. A number beyond 32 bits is not wrapped into range.
  const std::string small = "Invalid WS size (less than 200 KB). Program aborted";
  const std::string large = "Invalid WS size (more than 2097152 KB). Program aborted";
  const std::string word = "Invalid WS size (not a number of KB from 200 to 2097152). Program aborted";
  const struct {
    const char* text;
    std::string refusal;
  } cases[] = {{"200", ""},       {"2097152", ""},     {" 4096 ", ""},    {"0xC8", ""},
               {"199", small},    {"100", small},      {"0x64", small},   {"99", small},
               {"-5", small},     {"2097153", large}, {"99999999999", large},
               {"4294967396", large}, {"4096x", word}, {"x", word},        {"", word}};
  for (const auto& c : cases) {
    ASSERT_TRUE(start({"-wssize", c.text})) << c.text;
    EXPECT_EQ(wssize_refusal(), c.refusal) << "-wssize " << c.text;
    initialise_default_resources();
    set_resource(std::string("*wssize: ") + c.text, "zolt-term");
    EXPECT_EQ(wssize_refusal(), c.refusal) << "*wssize: " << c.text;
  }
  // A good value after a bad one is taken.
  ASSERT_TRUE(start({"-wssize", "4096x", "-wssize", "4096"}));
  EXPECT_EQ(wssize_refusal(), "");
  EXPECT_EQ(prefs.wssize, 4096);
}

TEST_F(PrefsTest, Clamps) {
  struct Case {
    int32_t quad_pw, session_length, font, want_pw, want_len, want_font;
  } cases[] = {
      {30, 500, 200, 40, 2000, 12},       {400, 20000000, 5, 390, 10000000, 12},
      {80, 100000, 6, 80, 100000, 6},     {390, 2000, 100, 390, 2000, 100},
  };
  for (const Case& c : cases) {
    prefs.quad_pw = c.quad_pw;
    prefs.session_length = c.session_length;
    prefs.text_font_size = c.font;
    validate_resources();
    EXPECT_EQ(prefs.quad_pw, c.want_pw);
    EXPECT_EQ(prefs.session_length, c.want_len);
    EXPECT_EQ(prefs.text_font_size, c.want_font);
  }
  prefs.loadws = "";
  prefs.std_out = 1;
  validate_resources();
  EXPECT_FALSE(autows);
  EXPECT_EQ(prefs.loadws, " ");
  prefs.ap_libpath = "/plugins";
  validate_resources();
  EXPECT_TRUE(autows);
  EXPECT_EQ(ap_libpath, "/plugins");
}

TEST_F(PrefsTest, TaskBlocks) {
  prefs.quad_pw = 500;
  prefs.time_fmt = "211";
  prefs.id = 77;
  prefs.library0 = "/my/lib";
  const TaskPrefs p = get_prefs();
  EXPECT_EQ(p.quad_pw, 80);
  EXPECT_EQ(p.time_fmt, 0x8102);
  EXPECT_EQ(p.id, 77);
  const TaskNames n = get_names();
  EXPECT_NE(n.temp1, n.temp2);
  EXPECT_EQ(n.library[0].size(), 7u);
  EXPECT_EQ(uint8_t(n.library[0][1]), 237);  // m in the internal code
  EXPECT_EQ(n.apl_file.size(), 12u);
  EXPECT_EQ(n.library[10], prefs.library10);
}

TEST_F(PrefsTest, KeyboardLayout) {
  int calls = 0;
  keyboard_changed = [&] { calls++; };
  SetKeyboardLayout(2);
  EXPECT_EQ(prefs.apl_keyboard, 1);
  EXPECT_EQ(prefs.unified_keyboard, 1);
  SetKeyboardLayout(1);
  EXPECT_EQ(prefs.unified_keyboard, 0);
  SetKeyboardLayout(4);
  EXPECT_EQ(prefs.apl_keyboard, 0);
  SetKeyboardLayout(9);
  EXPECT_EQ(prefs.apl_keyboard, 0);
  EXPECT_EQ(calls, 4);
  keyboard_changed = nullptr;
}

TEST_F(PrefsTest, BadOptionsExitWithTheUsage) {
  EXPECT_TRUE(usage_text("zolt").starts_with("Usage:  zolt [-options ...]\r\n\nwhere options include:\n\r\n"));
  const char* argv[] = {"zolt-term", "-frobnicate"};
  EXPECT_EXIT(process_resources(2, argv), ::testing::ExitedWithCode(1), "Usage:  zolt-term \\[-options ...\\]");
  write_file(preference_file, "*charset: qwerty\n");
  const char* plain[] = {"zolt-term"};
  EXPECT_EXIT(process_resources(1, plain), ::testing::ExitedWithCode(1), "-xrm RESOURCE_STRING");
}

// Random preference files: reading never fails, a save without a change
// leaves the file as it is, and a save of a change keeps every line that
// sets nothing that changed.
TEST_F(PrefsTest, RandomFiles) {
  std::srand(17);
  using namespace std::string_view_literals;
  const std::string_view pieces[] = {"*", "ZOLT", ".", "*", ":", " ", "wssize", "library", "debug", "True", "0x",
                                     "12", "\r", "\n", "\r\n", "zolt-term", "!", "\t", "é", "x", "\0"sv};
  constexpr int kPieces = int(std::size(pieces));
  for (int round = 0; round < 100; round++) {
    std::string text;
    const int n = std::rand() % 40;
    for (int i = 0; i < n; i++) text += pieces[std::rand() % kPieces];
    text += std::string(std::rand() % 3 ? 0 : 600, 'y');
    text += "\n";
    write_file(preference_file, text);
    initialise_default_resources();
    read_preference_file(preference_file);
    saved_prefs = prefs;
    ASSERT_TRUE(save_resources());
    ASSERT_EQ(read_file(preference_file), text) << round;
    // A change (here none of the pieces' names): every line comes back as
    // it was, its end too, and only the change is appended, with the line
    // end of the file's first line.
    prefs.apl_file = "changed";
    ASSERT_TRUE(save_resources());
    const size_t first = text.find_first_of("\r\n");
    const std::string end = text[first] == '\n' ? "\n" : text.compare(first, 2, "\r\n") == 0 ? "\r\n" : "\r";
    EXPECT_EQ(read_file(preference_file), text + "*apl_file: changed" + end) << round;
  }
}

}  // namespace
}  // namespace zolt
