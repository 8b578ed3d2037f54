// zolt-term at a terminal (a pseudo-terminal): lines edited and recalled,
// Alt with a key typing the keyboard table's APL character, Ctrl-D that
// warns once while work would be lost, the history file (and something else
// in its place), and Ctrl-Cs typed ahead of a line, locally and through a
// server. Every step waits for what the session shows, with a generous
// bound, never for a time.
#include <gtest/gtest.h>
#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "host/keyboard_table.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "support/scaled_deadline.h"
#include "support/special_files.h"
#include "support/tempdir.h"

namespace {

using zolt::test::ScaledDeadline;

// zolt-term on a pseudo-terminal, in a home folder of the test's own, with
// `args` (a server to run on); its standard error is the terminal too.
class PtyTerm {
 public:
  explicit PtyTerm(const std::string& home, const std::vector<std::string>& args = {}) {
    std::vector<const char*> argv{ZOLT_TERM};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("HOME", home.c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
      setenv("XDG_DOCUMENTS_DIR", (home + "/docs").c_str(), 1);
      unsetenv("XDG_STATE_HOME");
      signal(SIGINT, SIG_DFL);
      execv(ZOLT_TERM, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
  }
  PtyTerm(const PtyTerm&) = delete;
  PtyTerm& operator=(const PtyTerm&) = delete;
  ~PtyTerm() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // Types once the program edits a line: the terminal leaves its line mode
  // (keys typed ahead while it computes wait in the terminal's line mode,
  // where Ctrl-D is not a key). Call it after waiting for what the line
  // before showed, so that the editing seen is the next line's.
  void type_when_editing(const std::string& keys) {
    wait_for_line_mode(false);
    type(keys);
  }
  // Waits until the program has read every key typed so far (the
  // terminal holds none for it), with a generous bound.
  void wait_until_read() {
    // The terminal's other side, open only meanwhile: while it is open
    // the terminal does not end with the program.
    const int slave = open(ptsname(fd_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int unread = 0;
    for (ScaledDeadline by(60); slave >= 0 && ioctl(slave, FIONREAD, &unread) == 0 && unread > 0 && !by.passed();)
      read_some(1);
    if (slave >= 0) close(slave);
  }
  // Waits until the terminal is in its line mode (`on`: the program has
  // taken the line it edited and runs it; keys typed now wait there) or out
  // of it (the program edits a line), with a generous bound.
  void wait_for_line_mode(bool on) {
    termios mode {};
    for (ScaledDeadline by(60); tcgetattr(fd_, &mode) == 0 && bool(mode.c_lflag & ICANON) != on && !by.passed();)
      read_some(10);
  }
  void type(const std::string& keys) {
    for (size_t done = 0; done < keys.size();) {
      const ssize_t n = write(fd_, keys.data() + done, keys.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }
  // Reads until what the terminal shows from `mark()` on holds `text`; false
  // when a minute passes first or the terminal closes.
  bool wait_for(const std::string& text) {
    for (ScaledDeadline by(60); shown.find(text, from_) == std::string::npos;) {
      if (by.passed() || !read_some(100)) return false;
    }
    from_ = shown.find(text, from_) + text.size();
    return true;
  }
  // The exit status once the program has ended (it reads to the end first);
  // -1 when it was not a normal exit or it did not end in a minute.
  int finish() {
    ScaledDeadline by(60);
    while (!by.passed() && read_some(100)) {
    }
    int st = 0;
    while (!by.passed()) {
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        waited_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      poll(nullptr, 0, 10);
    }
    return -1;
  }
  size_t count(const std::string& text, size_t from = 0) const {
    size_t n = 0;
    for (size_t at = shown.find(text, from); at != std::string::npos; at = shown.find(text, at + 1)) n++;
    return n;
  }
  // Where what is looked for next begins (past the last text waited for).
  size_t mark() const { return from_; }

  std::string shown;  // everything the program wrote to the terminal

 private:
  // False at the end of the output.
  bool read_some(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    shown.append(buf, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  size_t from_ = 0;
  bool waited_ = false;
};

// The UTF-8 text of the Alt character of the key that gives `key` plainly.
std::string alt_of(char key) {
  const int code = zolt::code_from_unicode(uint32_t(key));
  std::string s;
  zolt::append_utf8(s, zolt::convert_to_unicode(zolt::option_character(zolt::default_apl_kb_table(), uint8_t(code))));
  return s;
}

TEST(ZoltTermAtATerminal, EditsRecallsTypesAplAndWarnsBeforeCtrlDLosesWork) {
  zolt::test::TempDir home;
  {
    PtyTerm t(home.path());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("CLEAR WS"));
    t.type_when_editing("1+2\r");
    ASSERT_TRUE(t.wait_for("\r\n3\r\n")) << t.shown;
    // Up recalls 1+2; Left twice puts the caret before +, where 5 goes in.
    t.type_when_editing("\033[A\033[D\033[D5\r");
    ASSERT_TRUE(t.wait_for("\r\n17\r\n")) << t.shown;
    // Alt with a letter, Alt with Shift, and Alt with [ (which also starts
    // the cursor keys' sequences).
    ASSERT_EQ(alt_of('r'), "⍴");
    ASSERT_EQ(alt_of('i'), "⍳");
    t.type_when_editing("\033r\033i42\r");
    ASSERT_TRUE(t.wait_for("⍴⍳42")) << t.shown;
    ASSERT_TRUE(t.wait_for("\r\n42\r\n")) << t.shown;
    t.type_when_editing("3\033:3\r");
    ASSERT_TRUE(t.wait_for("3≡3")) << t.shown;
    ASSERT_TRUE(t.wait_for("\r\n1\r\n")) << t.shown;
    t.type_when_editing("V\033[");
    ASSERT_TRUE(t.wait_for("V←")) << t.shown;
    t.type_when_editing("'kept'\r");
    ASSERT_TRUE(t.wait_for("'kept'")) << t.shown;
    // Ctrl-D with nothing lost ends at once; with a suspended function it
    // warns once, and the session goes on.
    t.type_when_editing("∇F\r÷0\r∇\rF\r");
    ASSERT_TRUE(t.wait_for("DOMAIN ERROR")) << t.shown;
    ASSERT_TRUE(t.wait_for("F[1]")) << t.shown;
    t.type_when_editing("\004");
    ASSERT_TRUE(t.wait_for("use )OFF to end, or Ctrl-D again")) << t.shown;
    t.type_when_editing("V\r");
    ASSERT_TRUE(t.wait_for("\r\nkept\r\n")) << t.shown;
    t.type_when_editing("\004");
    ASSERT_TRUE(t.wait_for("use )OFF to end, or Ctrl-D again")) << t.shown;
    // A second Ctrl-D ends it.
    t.type_when_editing("\004");
    EXPECT_EQ(t.finish(), 0) << t.shown;
    EXPECT_EQ(t.count("use )OFF to end, or Ctrl-D again"), 2u) << t.shown;
  }
  // The history file holds the lines entered, and nobody else may read it.
  const std::string history = home.file(".local/state/zolt/history");
  std::ifstream f(history);
  std::stringstream lines;
  lines << f.rdbuf();
  EXPECT_EQ(lines.str(), "1+2\n15+2\n⍴⍳42\n3≡3\nV←'kept'\n∇F\n÷0\n∇\nF\nV\n");
  struct stat st {};
  ASSERT_EQ(stat(history.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The next session recalls them; with no work to lose, Ctrl-D ends it.
  PtyTerm t(home.path());
  ASSERT_TRUE(t.wait_for("CLEAR WS"));
  t.type_when_editing("\033[A\r");  // V, from the file: it has no value here
  ASSERT_TRUE(t.wait_for("\r\nVALUE ERROR\r\n")) << t.shown;
  t.type_when_editing("\004");
  EXPECT_EQ(t.finish(), 0) << t.shown;
  EXPECT_EQ(t.count("use )OFF"), 0u) << t.shown;
}

// Two Ctrl-Cs and a line typed at once, in one write, as a user types ahead
// of the session: the Ctrl-Cs belong to what ran when they were typed,
// never to the line typed after them. At the prompt they only show the
// prompt again, and the line runs and shows its whole answer (it clears
// ⎕ET); once the line that calls a function is taken they stop it (before
// it starts, or at its line, F[1]), and the line typed after them, waiting
// in the terminal meanwhile, runs when the prompt comes: ⎕ET says that an
// interrupt stopped the function. Many rounds, locally and through a
// server.
TEST(ZoltTermAtATerminal, CtrlCsTypedAheadOfALineLeaveTheLineWhole) {
  constexpr int kRounds = 25;
  zolt::test::ServerChild server;
  ASSERT_FALSE(server.port().empty());
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "through a server" : "local");
    zolt::test::TempDir home;
    PtyTerm t(home.path(), remote ? std::vector<std::string>{"-host", "127.0.0.1", "-port", server.port()}
                                  : std::vector<std::string>{});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("CLEAR WS")) << t.shown;
    t.type_when_editing("∇F\rL:→L\r∇\r'defined'\r");
    ASSERT_TRUE(t.wait_for("\r\ndefined\r\n")) << t.shown;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      const std::string answer = std::to_string(1000 + round);
      size_t from = t.mark();
      t.type_when_editing("\003\003⎕ES 0 0 ⋄ " + answer + "+0\r");
      ASSERT_TRUE(t.wait_for("\r\n" + answer + "\r\n")) << t.shown.substr(from);
      EXPECT_EQ(t.count("INTERRUPT", from), 0u) << t.shown.substr(from);
      // F's line is taken (the terminal is in its line mode again): F runs.
      t.type_when_editing("F\r");
      t.wait_for_line_mode(true);
      from = t.mark();
      t.type("\003\003⎕ET," + std::to_string(round) + "\r");
      ASSERT_TRUE(t.wait_for("\r\n1 1 " + std::to_string(round) + "\r\n")) << t.shown.substr(from);
    }
    t.type_when_editing(")OFF\r");
    EXPECT_EQ(t.finish(), 0) << t.shown;
  }
}

// Something else than a regular file in the history file's place (a FIFO,
// whose open would wait for a writer for good; a folder; a device, through
// a link) is named and skipped: the session starts, lines are recalled
// within it, and what is there is left as it was.
TEST(ZoltTermAtATerminal, AHistoryFileThatIsNoRegularFileIsNamedAndSkipped) {
  const struct {
    const char* kind;
    std::function<bool(const std::string&)> make;
    std::function<bool(const std::string&)> still_there;
  } cases[] = {
      {"a FIFO", zolt::test::make_fifo,
       [](const std::string& p) {
         struct stat st {};
         return lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
       }},
      {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
       [](const std::string& p) { return std::filesystem::is_directory(p) && std::filesystem::is_empty(p); }},
      {"a device", [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; },
       [](const std::string& p) {
         char target[64] = {};
         return readlink(p.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "/dev/zero";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    zolt::test::TempDir home;
    const std::string history = home.file(".local/state/zolt/history");
    ASSERT_EQ(mkdir(home.file(".local").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(home.file(".local/state").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(home.file(".local/state/zolt").c_str(), 0700), 0);
    ASSERT_TRUE(c.make(history));
    PtyTerm t(home.path());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("zolt-term: skipped " + history + ": " + c.kind +
                           ", not a regular file; the lines typed are not kept\r\n"))
        << t.shown;
    ASSERT_TRUE(t.wait_for("CLEAR WS")) << t.shown;
    t.type_when_editing("2+3\r");
    ASSERT_TRUE(t.wait_for("\r\n5\r\n")) << t.shown;
    t.type_when_editing("\033[A\r");  // 2+3 again
    ASSERT_TRUE(t.wait_for("\r\n5\r\n")) << t.shown;
    t.type_when_editing(")OFF\r");
    EXPECT_EQ(t.finish(), 0) << t.shown;
    EXPECT_TRUE(c.still_there(history));
  }
}

// A character whose UTF-8 bytes reach the program in two reads (a paste
// the terminal writes in pieces, a slow remote terminal) is one character:
// the first bytes are read, and the rest typed a while after (the program
// waited 50 ms for it, as for the rest of a key's sequence: what the
// program shows does not depend on the pause). Two and three byte
// characters cut at each place, locally and through a server; a line whose
// last character is cut by its Return is refused as a line with a
// character the set does not have, and the next line runs.
TEST(ZoltTermAtATerminal, ACharacterWhoseBytesComeInTwoReadsIsOneCharacter) {
  zolt::test::ServerChild server;
  ASSERT_FALSE(server.port().empty());
  const std::string chars[] = {"⍳", "←", "¨"};
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "through a server" : "local");
    zolt::test::TempDir home;
    PtyTerm t(home.path(), remote ? std::vector<std::string>{"-host", "127.0.0.1", "-port", server.port()}
                                  : std::vector<std::string>{});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("CLEAR WS")) << t.shown;
    for (const std::string& c : chars) {
      for (size_t cut = 1; cut < c.size(); ++cut) {
        SCOPED_TRACE(c + " cut after " + std::to_string(cut));
        const size_t from = t.mark();
        t.type_when_editing("'a" + c.substr(0, cut));
        t.wait_until_read();
        // The rest comes later than the bytes of one key do (a slow
        // terminal): the program waits for it however long it takes.
        poll(nullptr, 0, 200);
        t.type(c.substr(cut) + "b'\r");
        ASSERT_TRUE(t.wait_for("\r\na" + c + "b\r\n")) << t.shown.substr(from);
        EXPECT_EQ(t.count("UNKNOWN", from), 0u) << t.shown.substr(from);
      }
    }
    const size_t from = t.mark();
    t.type_when_editing("'a" + chars[0].substr(0, 1));
    t.wait_until_read();
    t.type("\r");
    ASSERT_TRUE(t.wait_for("UNKNOWN CHARACTER")) << t.shown.substr(from);
    t.type_when_editing("2+2\r");
    ASSERT_TRUE(t.wait_for("\r\n4\r\n")) << t.shown.substr(from);
    t.type_when_editing(")OFF\r");
    EXPECT_EQ(t.finish(), 0) << t.shown;
  }
}

// A history file the session may not write (made read-only) is named on
// the standard error, once, as the preference file is when it cannot be
// written; the session goes on and recalls its lines, and the file stays.
TEST(ZoltTermAtATerminal, AHistoryFileThatCannotBeWrittenIsNamedOnceAndTheSessionGoesOn) {
  zolt::test::TempDir home;
  const std::string history = home.file(".local/state/zolt/history");
  std::filesystem::create_directories(home.file(".local/state/zolt"));
  std::ofstream(history) << "1+1\n";
  ASSERT_EQ(chmod(history.c_str(), 0400), 0);
  PtyTerm t(home.path());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.wait_for("CLEAR WS")) << t.shown;
  t.type_when_editing("2+3\r");
  ASSERT_TRUE(t.wait_for("The lines typed were not kept: " + history + ": Permission denied\r\n")) << t.shown;
  ASSERT_TRUE(t.wait_for("5\r\n")) << t.shown;
  t.type_when_editing("\033[A\r");  // 2+3 again, from the session's ring
  ASSERT_TRUE(t.wait_for("\r\n5\r\n")) << t.shown;
  t.type_when_editing(")OFF\r");
  EXPECT_EQ(t.finish(), 0) << t.shown;
  EXPECT_EQ(t.count("The lines typed were not kept"), 1u) << t.shown;
  std::ifstream f(history);
  std::stringstream kept;
  kept << f.rdbuf();
  EXPECT_EQ(kept.str(), "1+1\n");
}

}  // namespace
