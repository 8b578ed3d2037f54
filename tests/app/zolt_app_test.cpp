// The environment program off screen: the lines of an input file typed into
// its first session give the session zolt-term gives for the same file, the
// test dump shows the windows' text, a workspace named on the command line
// is loaded at the start, and the test snapshot ends a session that has no
// input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/term_child.h"
#include "support/hostile_images.h"
#include "support/permission_bits.h"
#include "support/scoped_env.h"
#include "support/special_files.h"
#include "support/tempdir.h"

namespace {

using zolt::test::ScopedEnv;
using zolt::test::Term;

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Files {
  zolt::test::TempDir dir;
  std::filesystem::path path(const std::string& name) const { return std::filesystem::path(dir.path()) / name; }
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
};

// zolt off screen with the input file; its status and the dump's text.
int run_zolt(const Files& f, const std::filesystem::path& input, std::string& dump,
             const std::vector<std::string>& more = {}) {
  const std::filesystem::path out = f.path("dump.txt");
  std::optional<ScopedEnv> dump_env;
  dump_env.emplace("ZOLT_TEST_DUMP", out);
  std::vector<std::string> args{"-offscreen"};
  args.insert(args.end(), more.begin(), more.end());
  if (!input.empty()) args.push_back(input.string());
  Term t(args, "", true, ZOLT_APP);
  const int status = t.finish();
  dump_env.reset();
  dump = read_all(out);
  return status;
}

TEST(ZoltApp, TheSameLinesGiveTheSameSessionAsZoltTerm) {
  Files f;
  const auto input = f.write("lines.apl",
                             "2 3⍴⍳6\n"
                             "∇Z←AVG X\n"
                             "Z←(+/X)÷⍴X\n"
                             "∇\n"
                             "AVG 1 2 3 4\n"
                             "'abc'[4]\n"
                             "⍞←'no line end'\n"
                             ")WSID\n");
  std::string dump;
  EXPECT_EQ(run_zolt(f, input, dump), 0);
  Term term(input.c_str());
  EXPECT_EQ(term.finish(), 0);
  ASSERT_TRUE(dump.starts_with("=== ZOLT Session 1: CLEAR WS\n")) << dump;
  EXPECT_EQ(dump.substr(dump.find('\n') + 1), term.output);
}

// A line of the file with a character the set lacks is not run (⍬ is not
// the roll "?"), as zolt-term does not run it, and is reported as zolt-term
// reports it: the character named, the line again with a caret under it
// (the session shows "?" in its place, its font lacking it), and the next
// line runs. The line was echoed without the character, its place lost.
TEST(ZoltApp, ALineWithACharacterOutsideTheSetIsNotRunAndIsMarked) {
  Files f;
  const auto input = f.write("lines.apl", "X\u2190'a\u236Cb'\nX\nY\u2190'ab'\nY\n");
  std::string dump;
  EXPECT_EQ(run_zolt(f, input, dump), 0);
  EXPECT_NE(dump.find("\n      X\u2190'a?b'\nUNKNOWN CHARACTER U+236C\n      X\u2190'a?b'\n          ^\n      X\nVALUE ERROR\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\n      Y\nab\n"), std::string::npos) << dump;
  Term term(input.c_str());
  EXPECT_EQ(term.finish(), 0);
  std::string marked = term.output;
  for (size_t at; (at = marked.find("\u236C")) != std::string::npos;) marked.replace(at, 3, "?");
  ASSERT_TRUE(dump.starts_with("=== ZOLT Session 1: CLEAR WS\n")) << dump;
  EXPECT_EQ(dump.substr(dump.find('\n') + 1), marked);
}

// A line longer than the session takes after the prompt (511 characters
// with it) is named as too long, as zolt-term names one, and the next line
// runs; one that fits runs. It was taken back without a word. The rest of a
// long line is read past without being kept (a sparse hole of 512 MiB, NULs,
// which the session shows as blanks): the program's memory stays well below
// the line's size, under the sanitizers too.
TEST(ZoltApp, ALineLongerThanTheSessionTakesIsNamedAndTheNextRuns) {
  Files f;
  std::string fits = "⍴'", start = "⍴'";
  for (int i = 0; i < 502; ++i) fits += "⍳";
  for (int i = 0; i < 58; ++i) start += "⍳";
  const std::string over = fits + "⍳'";  // 506 characters
  fits += "'";                          // 505 characters after the six blanks
  const auto input = f.write("long.apl", fits + "\n" + over + "\n'first'\n");
  std::filesystem::resize_file(input, std::filesystem::file_size(input) + (uint64_t(512) << 20));
  std::ofstream(input, std::ios::binary | std::ios::app) << "\n2+2\n";
  std::string dump;
  const std::filesystem::path out = f.path("dump.txt");
  std::optional<ScopedEnv> dump_env;
  dump_env.emplace("ZOLT_TEST_DUMP", out);
  Term t({"-offscreen", input.string()}, "", true, ZOLT_APP);
  EXPECT_EQ(t.finish(), 0);
  dump_env.reset();
  dump = read_all(out);
  const std::string named = "LINE TOO LONG: MORE THAN 505 CHARACTERS\n";
  EXPECT_NE(dump.find("      " + fits + "\n502\n      " + start + "...\n" + named +
                      "      'first'\nfirst\n      " + std::string(60, ' ') + "...\n" + named + "      2+2\n4\n"),
            std::string::npos)
      << dump;
  EXPECT_LT(t.peak_memory(), uint64_t(400) << 20);
}

TEST(ZoltApp, OffEndsTheSessionAndTheProgramWell) {
  Files f;
  std::string dump;
  EXPECT_EQ(run_zolt(f, f.write("off.apl", "1+1\n)OFF\n'never'\n"), dump), 0);
  EXPECT_NE(dump.find("      1+1\n2\n      )OFF\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("never"), std::string::npos) << dump;
}

TEST(ZoltApp, AWorkspaceNamedOnTheCommandLineIsLoadedAtTheStart) {
  Files f;
  std::string dump;
  const std::string ws = f.path("SAVED").string();
  ASSERT_EQ(run_zolt(f, f.write("save.apl", "X←42\n)WSID " + ws + "\n)SAVE\n"), dump), 0);
  ASSERT_TRUE(std::filesystem::exists(ws + ".aws") || std::filesystem::exists(ws)) << dump;
  const std::string file = std::filesystem::exists(ws + ".aws") ? ws + ".aws" : ws;
  // A workspace file as the argument: no input file, so the snapshot ends
  // the session once the workspace is in.
  std::optional<ScopedEnv> snapshot_env;
  snapshot_env.emplace("ZOLT_TEST_SNAPSHOT", f.path("snap"));
  EXPECT_EQ(run_zolt(f, file, dump), 0);
  snapshot_env.reset();
  EXPECT_NE(dump.find("=== ZOLT Session 1: SAVED"), std::string::npos) << dump;
}

// A workspace saved by a timer's callback from executed text, loaded in the
// environment: the callback ends, the wait for the form (gone in the new
// session) ends, and the session goes on as zolt-term's does.
TEST(ZoltApp, AWorkspaceSavedInACallbackGoesOnAsInZoltTerm) {
  Files f;
  const std::string ws = f.path("saved_in_a_callback").string();
  std::filesystem::copy_file(ZOLT_WS_FIXTURES "/saved_in_a_callback", ws);
  std::string dump;
  const auto input = f.write("lines.apl", ")LOAD " + ws + "\n⎕SI\nR\nA\n⎕NL 2 3\n");
  ASSERT_EQ(run_zolt(f, input, dump), 0);
  Term term(input.c_str());
  EXPECT_EQ(term.finish(), 0);
  ASSERT_TRUE(dump.starts_with("=== ZOLT Session 1: ")) << dump;
  EXPECT_EQ(dump.substr(dump.find('\n') + 1), term.output);
  EXPECT_NE(term.output.find("      R\n2026-12-16 16.02.50\n      A\n1 2 3 4 5\n"), std::string::npos) << term.output;
}

TEST(ZoltApp, AWorkspaceNamedByARelativePathIsThatFile) {
  // W2.aws in the current folder, not W2.aws.aws in library 0.
  Files f;
  std::string dump;
  ASSERT_EQ(run_zolt(f, f.write("save.apl", "X←42\n)WSID " + f.path("W2.aws").string() + "\n)SAVE\n"), dump), 0);
  ASSERT_TRUE(std::filesystem::exists(f.path("W2.aws"))) << dump;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(f.dir.path());
  std::optional<ScopedEnv> snapshot_env;
  snapshot_env.emplace("ZOLT_TEST_SNAPSHOT", f.path("snap"));
  const int status = run_zolt(f, "W2.aws", dump);
  snapshot_env.reset();
  std::filesystem::current_path(here);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dump.find("WS NOT FOUND"), std::string::npos) << dump;
  EXPECT_NE(dump.find("=== ZOLT Session 1: W2"), std::string::npos) << dump;
}

TEST(ZoltApp, TheSnapshotShowsTheSessionAndEndsIt) {
  Files f;
  std::optional<ScopedEnv> snapshot_env;
  snapshot_env.emplace("ZOLT_TEST_SNAPSHOT", f.path("snap"));
  std::string dump;
  EXPECT_EQ(run_zolt(f, "", dump), 0);
  snapshot_env.reset();
  EXPECT_TRUE(std::filesystem::file_size(f.path("snap.ppm")) > 1000);
  EXPECT_NE(dump.find("ZOLT for Linux\nType )OFF to end the session.\nWS Size = 20.0MB"), std::string::npos) << dump;
}

// Off screen nobody answers a modal window: each takes its cancel or
// default answer, says so on the standard error, and the program goes on
// (it never spins waiting for a click).
TEST(ZoltApp, OffScreenModalWindowsTakeTheirOwnAnswer) {
  Files f;
  // An error in a function brings up the stopped dialog (the default
  // function_error_action): cancelled, the error is in the session and the
  // next lines run.
  std::string dump;
  const auto input = f.write("error.apl", "∇F\n1÷0\n∇\nF\n2+2\n");
  const std::filesystem::path out = f.path("dump.txt");
  {
    std::optional<ScopedEnv> dump_env;
    dump_env.emplace("ZOLT_TEST_DUMP", out);
    Term run(Term::Options{{"-offscreen", input.string()}, "", true, ZOLT_APP, false, {}, {}});
    dump_env.reset();
    EXPECT_EQ(run.finish(), 0);
    dump = read_all(out);
    EXPECT_NE(dump.find("      F\nDOMAIN ERROR\nF[1] 1÷0\n     ^\n      2+2\n4\n"), std::string::npos) << dump;
    EXPECT_NE(run.output.find("Function Stopped: Stopped at F line number 1 DOMAIN ERROR"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[Cancel]\n"), std::string::npos) << run.output;
  }
  // A keymap file that is no keymap: the error box is answered, the session
  // runs with the built-in keymap.
  const auto keymap = f.write("keys.map", std::string(100, '\0'));
  {
    std::optional<ScopedEnv> dump_env;
    dump_env.emplace("ZOLT_TEST_DUMP", out);
    Term run(Term::Options{{"-offscreen", "-xrm", "*std_keymap: " + keymap.string(), f.write("one.apl", "1+1\n").string()},
                           "", true, ZOLT_APP, false, {}, {}});
    dump_env.reset();
    EXPECT_EQ(run.finish(), 0);
    // One message, and nothing else of the program's (a sanitizer build may
    // add its leak report after it).
    EXPECT_TRUE(run.output.starts_with("ZOLT Error: Error reading keymap file [OK]\n")) << run.output;
    EXPECT_EQ(run.output.find('[', run.output.find('\n')), std::string::npos) << run.output;
    EXPECT_NE(read_all(out).find("      1+1\n2\n"), std::string::npos) << read_all(out);
  }
  // A server that is not there: the program ends.
  {
    Term run(Term::Options{{"-offscreen", "-xrm", "*host: 127.0.0.1", "-xrm", "*port: 1", input.string()},
                           "", true, ZOLT_APP, false, {}, {}});
    EXPECT_EQ(run.finish(), 1);
    EXPECT_NE(run.output.find("ZOLT Error: "), std::string::npos) << run.output;
  }
}

// No answer is taken for a user. Off screen, where nobody can answer, a
// box or dialog takes only an answer that changes nothing (its Cancel, or
// OK where OK is its only button); one without either is refused: the
// session names why and the request is NONCE ERROR, as zolt-term refuses
// them all (it shows none), and the dialog's variable is left as it was.
// A ⎕WI message box, then the channel dialog of two rows (pushbuttons that
// end it).
TEST(ZoltApp, NobodyIsAnsweredForOffScreenAsInTheTerminal) {
  Files f;
  const std::string script =
      "'M' ⎕WI 'New' 'MsgBox' ('text' 'Delete all your files?') ('style' 3)\n"
      "'M' ⎕WI 'Show'\n"
      "'M' ⎕WI 'style' 5\n"
      "'M' ⎕WI 'Show'\n"
      "'M' ⎕WI 'style' 1\n"
      "'M' ⎕WI 'Show'\n"
      "'M' ⎕WI 'style' 0\n"
      "'M' ⎕WI 'Show'\n"
      "⎕FX 'R←T ROW X' 'R←20↑X,(⎕AV⍳T)-1'\n"
      "D←⎕AV[1+⊃('Yes' ROW 0 10 0 10 0 30 0 80 4 0 0 0 1 0)('No' ROW 0 10 0 90 0 30 0 160 4 0 0 0 1 0)]\n"
      "D ⍈[1000] 1 35 0 0\n"
      "X←⍇[1000] 1 35 0 0\n"
      "¯1+⎕AV⍳D[;14]\n"
      "D←⎕AV[1+⊃('Go' ROW 0 10 0 10 0 30 0 80 4 0 0 0 1 0)('Cancel' ROW 0 10 0 90 0 30 0 160 4 0 0 0 1 0)]\n"
      "D ⍈[1000] 1 35 0 0\n"
      "⍴X←⍇[1000] 1 35 0 0\n"
      "¯1+⎕AV⍳D[;14]\n";
  const auto input = f.write("asks.apl", script);
  const std::string box = "the message box has no OK alone or Cancel, and nobody is there to answer it\nNONCE ERROR\n",
                    dialog = "the dialog has no OK alone or Cancel, and nobody is there to answer it\nNONCE ERROR\n";
  const std::string no_box = "Message boxes need the environment (zolt)\nNONCE ERROR\n",
                    no_dialog = "The dialog needs the environment (zolt)\nNONCE ERROR\n";
  struct Case {
    bool term;
    std::vector<std::string> shown;  // in the session, in order
    std::string said;                // on the standard error
  };
  const Case cases[] = {
      {false,
       {"      'M' ⎕WI 'Show'\n" + box, "      'M' ⎕WI 'Show'\n" + box, "      'M' ⎕WI 'Show'\n2\n",
        "      'M' ⎕WI 'Show'\n1\n", "      X←⍇[1000] 1 35 0 0\n" + dialog, "      ¯1+⎕AV⍳D[;14]\n0 0\n",
        "      ⍴X←⍇[1000] 1 35 0 0\n2 270\n", "      ¯1+⎕AV⍳D[;14]\n0 1\n"},
       "Delete all your files? [Yes] [No] refused: nobody to answer\n"
       "Delete all your files? [Abort] [Retry] [Ignore] refused: nobody to answer\n"
       "Delete all your files? [Cancel]\n"
       "Delete all your files? [OK]\n"
       "[Yes] [No] refused: nobody to answer\n"
       "[Cancel]\n"},
      {true,
       {"      'M' ⎕WI 'Show'\n" + no_box, "      'M' ⎕WI 'Show'\n" + no_box, "      'M' ⎕WI 'Show'\n" + no_box,
        "      'M' ⎕WI 'Show'\n" + no_box, "      X←⍇[1000] 1 35 0 0\n" + no_dialog, "      ¯1+⎕AV⍳D[;14]\n0 0\n",
        "      ⍴X←⍇[1000] 1 35 0 0\n" + no_dialog, "      ¯1+⎕AV⍳D[;14]\n0 0\n"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? "zolt-term" : "zolt -offscreen");
    std::string session, said;
    if (c.term) {
      Term run(Term::Options{{input.string()}, "", false, ZOLT_TERM, false, {}, {}});
      EXPECT_EQ(run.finish(), 0);
      session = run.output;
    } else {
      std::optional<ScopedEnv> dump_env;
      dump_env.emplace("ZOLT_TEST_DUMP", f.path("dump.txt"));
      Term run(Term::Options{{"-offscreen", input.string()}, "", true, ZOLT_APP, false, {}, {}});
      dump_env.reset();
      EXPECT_EQ(run.finish(), 0);
      session = read_all(f.path("dump.txt"));
      said = run.output;
    }
    size_t at = 0;
    for (const std::string& shown : c.shown) {
      const size_t found = session.find(shown, at);
      ASSERT_NE(found, std::string::npos) << shown << "\n---\n" << session;
      at = found + shown.size();
    }
    // The lines of the boxes and dialogs, and nothing else of the program's
    // (a sanitizer's summary may follow at the end).
    EXPECT_EQ(said.substr(0, c.said.size()), c.said) << said;
    EXPECT_EQ(said.find('[', c.said.size()), std::string::npos) << said;
  }
}

// The cursor controls and an error's echoed line, in zolt's session window
// as in zolt-term. An address far below the session's end (a line of
// 20,000,000, or 2³¹−1) takes the window's caret at most 254 lines below its
// last line, at once, and moves nothing at a terminal; a bell leaves nothing
// in the line typed after it; long lines of ⍞ output with line feeds keep
// their column no further than 254; a line of the report that folds at ⎕PW
// has its caret right after the part that holds the marked character.
TEST(ZoltApp, CursorControlsAndAFoldedErrorLineAsInZoltTerm) {
  Files f;
  const auto input = f.write("controls.apl",
                             "⎕CC 0 20000000 0\n"
                             "⎕CC 0 2147483647 2147483647\n"
                             "⎕CC 35\n"
                             "1+1\n"
                             "⍞←∊100⍴⊂(512⍴'A'),⎕UCS 10\n"
                             "⎕PW←40\n"
                             "'ABCDEFGHIJKLMNOPQRSTUVWXYZAB' ⋄ ÷0\n");
  const std::string a(512, 'A'), reach(254, ' ');
  const std::string folded = "DOMAIN ERROR\n      'ABCDEFGHIJKLMNOPQRSTUVWXYZAB' ⋄ ÷\n" + std::string(39, ' ') + "^\n      0\n";
  for (const bool term : {false, true}) {
    SCOPED_TRACE(term ? "zolt-term" : "zolt -offscreen");
    std::string session;
    double seconds = 0;
    if (term) {
      Term run(Term::Options{{input.string()}, "", false, ZOLT_TERM, false, {}, {}});
      EXPECT_EQ(run.finish(), 0);
      session = run.output;
      seconds = run.processor_seconds();
    } else {
      std::optional<ScopedEnv> dump_env;
      dump_env.emplace("ZOLT_TEST_DUMP", f.path("dump.txt"));
      Term run(Term::Options{{"-offscreen", input.string()}, "", true, ZOLT_APP, false, {}, {}});
      dump_env.reset();
      EXPECT_EQ(run.finish(), 0) << run.output;
      session = read_all(f.path("dump.txt"));
      seconds = run.processor_seconds();
    }
    EXPECT_LT(seconds, 60.0);
    EXPECT_NE(session.find("      1+1\n2\n"), std::string::npos) << session.substr(0, 3000);
    EXPECT_EQ(session.find("SYNTAX ERROR"), std::string::npos);
    EXPECT_NE(session.find(a + "\n" + reach + a + "\n"), std::string::npos);
    EXPECT_LT(session.size(), 100 * (a.size() + reach.size() + 1) + 3 * 254 + 2000);
    EXPECT_NE(session.find(folded), std::string::npos) << session.substr(session.size() - std::min<size_t>(session.size(), 400));
  }
}

TEST(ZoltApp, AWorkspaceSizeNoWorkspaceCanHaveIsRefusedAtTheStart) {
  // From the option and from the preference file zolt-term shares: the
  // message and status 1, as zolt-term gives them, before anything starts.
  const std::string large = "Invalid WS size (more than 2097152 KB). Program aborted\n";
  const std::string small = "Invalid WS size (less than 200 KB). Program aborted\n";
  const struct {
    const char* size;
    const std::string& said;
  } cases[] = {{"2097153", large}, {"3000000", large}, {"199", small}, {"99", small}};
  Files f;
  const auto input = f.write("one.apl", "1+1\n");
  for (const auto& c : cases) {
    Term t({"-offscreen", "-wssize", c.size, input.string()}, "", true, ZOLT_APP);
    EXPECT_EQ(t.finish(), 1) << c.size;
    EXPECT_EQ(t.output, c.said) << c.size;
  }
  zolt::test::TempDir cfg;
  std::filesystem::create_directory(cfg.file("zolt"));
  for (const auto& c : cases) {
    std::ofstream(cfg.file("zolt/ZOLT Preferences")) << "*wssize: " << c.size << "\n";
    Term t({"-offscreen", input.string()}, cfg.path(), true, ZOLT_APP);
    EXPECT_EQ(t.finish(), 1) << c.size;
    EXPECT_EQ(t.output, c.said) << c.size;
  }
}

// A FIFO in place of a settings file held the start in open() for good:
// whatever is not a regular file (a FIFO, a socket, a device where the test
// may make one, a folder, a link to a FIFO), a file too large for one, and
// one that cannot be read (a loop of links, a file without read permission,
// which a program that obeys the permission bits meets; these two were
// skipped without a word) is named on the standard error, and in zolt's
// session too, and skipped, the settings left at their defaults; the thing
// itself is left as it was. zolt-term reads the preference file alone, zolt
// the two INI files too. A link to a regular file is read.
TEST(ZoltApp, SettingsFilesThatAreNotRegularFilesAreNamedAndSkipped) {
  const std::vector<std::string> files{"ZOLT Preferences", "ZOLT Desktop Preferences", "ZOLT Other Preferences"};
  Files f;
  const auto input = f.write("pw.apl", "⎕PW\n)OFF\n");
  std::ofstream(f.path("big"));
  std::filesystem::resize_file(f.path("big"), (std::size_t(4) << 20) + 1);
  ASSERT_TRUE(zolt::test::make_fifo(f.path("elsewhere").string()));
  enum Kind { kFifo, kSocket, kDevice, kFolder, kLinkToFifo, kTooLarge, kLinkLoop, kUnreadable };
  const struct {
    Kind kind;
    const char* why;
  } kinds[] = {{kFifo, "a FIFO, not a regular file"},
               {kSocket, "a socket, not a regular file"},
               {kDevice, "a device, not a regular file"},
               {kFolder, "a folder, not a regular file"},
               {kLinkToFifo, "a FIFO, not a regular file"},
               {kTooLarge, "larger than 4 MB"},
               {kLinkLoop, "Too many levels of symbolic links"},
               {kUnreadable, "Permission denied"}};
  for (const auto& k : kinds) {
    zolt::test::TempDir cfg;
    const std::string folder = cfg.file("zolt");
    std::filesystem::create_directory(folder);
    bool made = true;
    for (const std::string& name : files) {
      const std::string path = folder + "/" + name;
      switch (k.kind) {
        case kFifo: made = zolt::test::make_fifo(path); break;
        case kSocket: made = zolt::test::make_socket_file(path); break;
        case kDevice: made = zolt::test::make_null_device(path); break;
        case kFolder: made = std::filesystem::create_directory(path); break;
        case kLinkToFifo: std::filesystem::create_symlink(f.path("elsewhere"), path); break;
        case kTooLarge: std::filesystem::copy_file(f.path("big"), path); break;
        case kLinkLoop: std::filesystem::create_symlink(name, path); break;
        case kUnreadable:
          std::ofstream(path) << (name == files[0] ? "*quad_pw: 50\n" : "[Recent Workspaces]\nws1=x\n");
          std::filesystem::permissions(path, std::filesystem::perms::owner_write);
          break;
      }
    }
    if (!made) continue;  // no devices made here
    // What is in the files' places (kind and size), which nothing changes.
    const auto status = [&] {
      std::vector<std::pair<std::filesystem::file_type, uintmax_t>> seen;
      for (const std::string& name : files) {
        const std::string path = folder + "/" + name;
        const std::filesystem::file_type type = std::filesystem::symlink_status(path).type();
        seen.emplace_back(type, type == std::filesystem::file_type::regular ? std::filesystem::file_size(path) : 0);
      }
      return seen;
    };
    const auto before = status();
    for (const bool term : {true, false}) {
      SCOPED_TRACE(std::string(k.why) + (term ? " (zolt-term)" : " (zolt -offscreen)"));
      const std::string program = term ? "zolt-term" : "zolt";
      std::optional<ScopedEnv> dump_env;
      if (!term) dump_env.emplace("ZOLT_TEST_DUMP", f.path("dump.txt"));
      std::vector<std::string> args{input.string()};
      if (!term) args.insert(args.begin(), "-offscreen");
      Term::Options options{args, cfg.path(), true, term ? ZOLT_TERM : ZOLT_APP, false, {}, {}};
      if (k.kind == kUnreadable) options.in_child = [] {
        if (!zolt::test::obey_permission_bits()) _exit(125);
      };
      Term run(options);
      dump_env.reset();
      ASSERT_EQ(run.finish(), 0) << run.output;
      const std::string session = term ? run.output : read_all(f.path("dump.txt"));
      EXPECT_NE(session.find("      ⎕PW\n80\n"), std::string::npos) << session;
      for (size_t i = 0; i < files.size(); ++i) {
        const std::string note = "skipped " + folder + "/" + files[i] + ": " + k.why + "; its settings are the defaults";
        const bool read = i == 0 || !term;
        EXPECT_EQ(run.output.find(program + ": " + note + "\n") != std::string::npos, read) << run.output;
        // Named once, though zolt reads the preference file twice.
        EXPECT_EQ(run.output.find(note, run.output.find(note) + 1), std::string::npos) << run.output;
        if (!term) {
          EXPECT_NE(session.find(note + "\n"), std::string::npos) << session;
        }
      }
      EXPECT_EQ(status(), before);
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(f.path("elsewhere")));
  // A link to a regular file is read as the file.
  zolt::test::TempDir cfg;
  std::filesystem::create_directory(cfg.file("zolt"));
  std::ofstream(f.path("real")) << "*quad_pw: 50\n";
  std::filesystem::create_symlink(f.path("real"), cfg.file("zolt/ZOLT Preferences"));
  Term run({input.string()}, cfg.path(), true);
  ASSERT_EQ(run.finish(), 0);
  EXPECT_NE(run.output.find("      ⎕PW\n50\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("skipped"), std::string::npos) << run.output;
}

// zolt rewrote its three settings files at every quit, changed or not,
// emptied an INI file whose lines it did not know (before any section), and
// said a read-only preference file was not saved at every quit. A session
// that changes nothing leaves all three as they are (bytes and inode), and
// says nothing; one that changes a preference (safety, through the host
// channel) writes that file alone, its other lines kept, and is said to be
// unsaved, once, only then and only where that file is read-only. (The INI
// files' own writing: the form layer's tests.)
TEST(ZoltApp, SettingsFilesAreWrittenOnlyWhenTheirSettingsChange) {
  Files f;
  zolt::test::TempDir cfg;
  const std::string folder = cfg.file("zolt");
  std::filesystem::create_directory(folder);
  const std::string prefs = folder + "/ZOLT Preferences", desktop = folder + "/ZOLT Desktop Preferences",
                    other = folder + "/ZOLT Other Preferences";
  const std::string prefs_text = "! kept\r\n*quad_pw: 100\r\n*unknown_setting: 1\r\n";
  const std::string desktop_text = "a line zolt does not know\n[Other WS:F]\nleft=10\n";
  const std::string other_text = "my own line\n";
  std::ofstream(prefs, std::ios::binary) << prefs_text;
  std::ofstream(desktop, std::ios::binary) << desktop_text;
  std::ofstream(other, std::ios::binary) << other_text;
  std::filesystem::permissions(prefs, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const auto identity = [](const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return std::pair(st.st_ino, st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec);
  };
  const auto run = [&](const std::string& lines, std::string& dump) {
    const auto input = f.write("lines.apl", lines);
    std::optional<ScopedEnv> dump_env;
    dump_env.emplace("ZOLT_TEST_DUMP", f.path("dump.txt"));
    Term t({"-offscreen", input.string()}, cfg.path(), true, ZOLT_APP);
    const int status = t.finish();
    dump_env.reset();
    dump = read_all(f.path("dump.txt"));
    EXPECT_EQ(status, 0) << t.output;
    return t.output;
  };
  const auto before = std::vector{identity(prefs), identity(desktop), identity(other)};
  std::string dump;
  for (int quit = 0; quit < 2; ++quit) {
    const std::string said = run("⎕PW\n", dump);
    EXPECT_NE(dump.find("      ⎕PW\n100\n"), std::string::npos) << dump;
    EXPECT_EQ(said.find("not saved"), std::string::npos) << said;
    EXPECT_EQ(read_all(prefs), prefs_text);
    EXPECT_EQ(read_all(desktop), desktop_text);
    EXPECT_EQ(read_all(other), other_text);
    EXPECT_EQ((std::vector{identity(prefs), identity(desktop), identity(other)}), before);
  }
  // A preference changed (safety off) with the preference file read-only:
  // said once, the files as they were.
  std::string said = run("'' ⍈[1000] 1 15 0 0\n", dump);
  const std::string unsaved = "The preferences were not saved: " + prefs + ": Permission denied\n";
  EXPECT_NE(said.find(unsaved), std::string::npos) << said;
  EXPECT_EQ(said.find(unsaved, said.find(unsaved) + 1), std::string::npos) << said;
  EXPECT_EQ(read_all(prefs), prefs_text);
  EXPECT_EQ((std::vector{identity(prefs), identity(desktop), identity(other)}), before);
  // Writable, the change is written, its other lines kept with their CR LF
  // ends (they were turned into LF), the change with the file's; the INI
  // files are left as they are.
  std::filesystem::permissions(prefs, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  said = run("'' ⍈[1000] 1 15 0 0\n", dump);
  EXPECT_EQ(said.find("not saved"), std::string::npos) << said;
  EXPECT_EQ(read_all(prefs), "! kept\r\n*quad_pw: 100\r\n*unknown_setting: 1\r\n*safety: False\r\n");
  EXPECT_EQ(read_all(desktop), desktop_text);
  EXPECT_EQ(read_all(other), other_text);
  EXPECT_EQ(identity(desktop), before[1]);
  EXPECT_EQ(identity(other), before[2]);
}

// A GIF whose frame has a width or a height of 0 (on a sound screen)
// passed the system's own check of image headers, and the decoding
// library's "GdkPixbuf-CRITICAL" line landed in the session as the window
// was painted. It is refused as a header that is not sound, before any
// decoder sees it: it draws nothing, as the help says of such a file, the
// session says nothing of it, and a sound GIF drawn after it is drawn.
TEST(ZoltApp, AGifFrameWithoutPixelsIsRefusedBeforeItsDecoder) {
  Files f;
  std::string h0 = zolt::test::gif_declaring(4, 4), w0 = h0;
  h0[26] = h0[27] = 0;
  w0[24] = w0[25] = 0;
  f.write("h0.gif", h0);
  f.write("w0.gif", w0);
  f.write("ok.gif", zolt::test::gif_declaring(4, 4));
  const auto input = f.write("draw.apl", "'F' ⎕WI 'New' 'Form'\n'F' ⎕WI 'draw' ('bitmap' '" + f.path("h0.gif").string() +
                                             "')\n'F' ⎕WI 'draw' ('bitmap' '" + f.path("w0.gif").string() +
                                             "')\n'F' ⎕WI 'draw' ('bitmap' '" + f.path("ok.gif").string() +
                                             "' 10 10)\n⍴'F' ⎕WI 'draw' 'getbitmap'\n");
  std::optional<ScopedEnv> dump_env;
  dump_env.emplace("ZOLT_TEST_DUMP", f.path("dump.txt"));
  Term t({"-offscreen", input.string()}, "", true, ZOLT_APP);
  EXPECT_EQ(t.finish(), 0) << t.output;
  dump_env.reset();
  const std::string dump = read_all(f.path("dump.txt"));
  EXPECT_EQ(t.output.find("CRITICAL"), std::string::npos) << t.output;
  EXPECT_EQ(t.output.find("GdkPixbuf"), std::string::npos) << t.output;
  EXPECT_EQ(dump.find("ERROR"), std::string::npos) << dump;
  EXPECT_NE(dump.find("      ⍴'F' ⎕WI 'draw' 'getbitmap'\n"), std::string::npos) << dump;
}

TEST(ZoltApp, ABadFileIsRefused) {
  Files f;
  Term t({"-offscreen", f.path("missing.apl").string()}, "", true, ZOLT_APP);
  EXPECT_EQ(t.finish(), 2);
  EXPECT_NE(t.output.find("cannot open"), std::string::npos) << t.output;
}

TEST(ZoltApp, AnInputFileThatIsNotARegularFileIsRefusedAtOnce) {
  // A FIFO held the start in its open, /dev/zero was read without end, a
  // socket ended the session with status 0 and no word: each is refused
  // with its reason and status 2 (the child's output is read within a
  // minute, so that a wait fails the test instead of holding it).
  Files f;
  const std::string fifo = f.path("pipe.apl").string(), socket = f.path("socket.apl").string();
  ASSERT_TRUE(zolt::test::make_fifo(fifo));
  ASSERT_TRUE(zolt::test::make_socket_file(socket));
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{fifo, "Not a regular file"},
               {socket, "Not a regular file"},
               {"/dev/zero", "Not a regular file"},
               {f.dir.path(), "Is a directory"}};
  for (const auto& c : cases) {
    Term t({"-offscreen", c.path}, "", true, ZOLT_APP);
    EXPECT_EQ(t.finish(), 2) << c.path;
    EXPECT_NE(t.output.find("cannot open " + c.path + ": " + c.reason + "\n"), std::string::npos) << t.output;
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(socket);
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.path()));
}

}  // namespace
