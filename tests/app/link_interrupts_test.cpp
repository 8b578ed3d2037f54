// A real Ctrl-C through the link while a big )SAVE, )LOAD, )COPY, )OUT or
// )IN moves its file between the client and a server on the loopback, at
// several points of the move: whatever the point the interrupt lands at,
// the command ends whole or says that it was interrupted and leaves the
// file and the workspace as they were (never a failure of the file, "IO
// ERROR"), and the next line that fails shows its error. The same for a
// save run from executed text, and for a Ctrl-C sent with )CLEAR: the
// next line runs alone. Every wait is for what the session shows or for
// the client's file work under way, with a generous bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/scaled_deadline.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

// The bytes the process has read from files and written to them (sockets
// not counted): the client's side of a transfer under way.
uint64_t file_bytes(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  uint64_t total = 0;
  for (std::string key; io >> key;) {
    uint64_t n = 0;
    io >> n;
    if (key == "rchar:" || key == "wchar:") total += n;
  }
  return total;
}

std::string contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The files of a folder, temporaries included.
std::vector<std::string> names(const TempDir& d) {
  std::vector<std::string> n;
  for (const auto& e : std::filesystem::directory_iterator(d.path())) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

class LinkInterrupts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(server_.port().empty()) << "the server did not start"; }

  // A session through the server, library 0 in `docs`, at its first prompt.
  std::unique_ptr<Term> client(const TempDir& docs) {
    Term::Options o;
    o.args = {"-host", "127.0.0.1", "-port", server_.port()};
    o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}, {"XDG_CONFIG_HOME", docs.path()}};
    auto t = std::make_unique<Term>(o);
    EXPECT_TRUE(t->wait_for("CLEAR WS\n      ", 60)) << t->output;
    return t;
  }
  // Waits until the output from `from` ends at a prompt (a line end and the
  // six blanks: blanks the session writes before anything else on a line
  // come with it); false after the bound.
  static bool wait_for_prompt(Term& t, size_t from) {
    for (ScaledDeadline by(120); !by.passed();) {
      if (t.output.size() >= from + 7 && t.output.ends_with("\n      ")) return true;
      if (t.read_some(100) < 0) return false;
    }
    return false;
  }
  // Types a line and waits for the prompt after its answer; the answer.
  static std::string line(Term& t, const std::string& text) {
    const size_t from = t.output.size();
    t.type(text + "\n");
    EXPECT_TRUE(t.wait_for(text + "\n", 120, from)) << t.output.substr(from);
    const size_t answer = t.output.find(text + "\n", from) + text.size() + 1;
    EXPECT_TRUE(wait_for_prompt(t, answer - 1)) << t.output.substr(from);
    return t.output.substr(answer, t.output.size() - 6 - answer);
  }
  // Types a line and sends a Ctrl-C once the client's file work has moved
  // `moved` more bytes (0: as soon as the line is echoed); the session's
  // answer (after the line, up to the prompt).
  static std::string interrupted(Term& t, const std::string& text, uint64_t moved) {
    const size_t from = t.output.size();
    const uint64_t before = file_bytes(t.pid());
    t.type(text + "\n");
    EXPECT_TRUE(t.wait_for(text + "\n", 120, from)) << t.output.substr(from);
    for (ScaledDeadline by(60); moved != 0 && file_bytes(t.pid()) < before + moved && !by.passed();) t.read_some(0);
    t.interrupt();
    const size_t answer = t.output.find(text + "\n", from) + text.size() + 1;
    EXPECT_TRUE(wait_for_prompt(t, answer - 1)) << t.output.substr(from);
    return t.output.substr(answer);
  }
  // The next line that fails shows its error, and ⎕ET says what it was.
  static void next_error_shows(Term& t) {
    EXPECT_EQ(line(t, "1÷0"), "DOMAIN ERROR\n      1÷0\n      ^\n");
    EXPECT_EQ(line(t, "⎕ET"), "5 4\n");
  }

  ServerChild server_{"200000"};
};

// The points of the move at which the Ctrl-C is sent: as the line is
// taken, once a few megabytes moved, once most of them did.
constexpr uint64_t kPoints[] = {0, 2u << 20, 12u << 20};
// The big variable: 5,000,000 numbers below a million, 20 MB.
const char kBig[] = "BIG←?5000000⍴1000000";

TEST_F(LinkInterrupts, ABigTransferEndsWholeOrSaysItWasInterruptedAndKeepsWhatWasThere) {
  for (const uint64_t point : kPoints) {
    SCOPED_TRACE("Ctrl-C after " + std::to_string(point) + " bytes");
    TempDir docs;
    // The files the commands replace or read: small old ones, and the big
    // workspace and transfer file, made through the link.
    {
      auto t = client(docs);
      line(*t, "OLD←1");
      line(*t, ")SAVE OLDWS");
      line(*t, ")OUT OLDT OLD");
      line(*t, kBig);
      line(*t, ")SAVE BIGWS");
      line(*t, ")OUT BIGT BIG");
      t->type(")OFF\n");
      EXPECT_EQ(t->finish(120), 0) << t->output;
    }
    std::filesystem::copy_file(docs.file("OLDWS"), docs.file("SAVED"));
    std::filesystem::copy_file(docs.file("OLDT.atf"), docs.file("OUT.atf"));
    const std::string old_ws = contents(docs.file("SAVED")), old_out = contents(docs.file("OUT.atf"));
    const std::vector<std::string> files = names(docs);
    struct Case {
      const char* command;
      bool writes;  // the client writes a file (else reads one)
    } cases[] = {{")SAVE", true}, {")OUT OUT BIG", true}, {")LOAD BIGWS", false},
                 {")COPY BIGWS BIG", false}, {")IN BIGT", false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      auto t = client(docs);
      line(*t, "MINE←'mine'");
      line(*t, c.writes ? ")WSID SAVED" : ")WSID MYWORK");
      if (c.writes) line(*t, kBig);
      const std::string said = interrupted(*t, c.command, point);
      EXPECT_EQ(said.find("IO ERROR"), std::string::npos) << said;
      const bool interrupt_said = said.find("INTERRUPT\n") != std::string::npos;
      if (c.writes) {
        const std::string path = docs.file(std::string(c.command) == ")SAVE" ? "SAVED" : "OUT.atf");
        const std::string now = contents(path);
        const bool made = now != (path.ends_with("SAVED") ? old_ws : old_out);
        // Made whole, or not made at all and said so; the file is the old one.
        if (made) {
          EXPECT_GT(now.size(), 5000000u);
        } else {
          EXPECT_TRUE(interrupt_said) << said;
        }
      } else {
        const bool big = line(*t, "⎕NC 'BIG'") == "2\n";
        // Not done at all (said so): the workspace is as it was.
        if (!big) {
          EXPECT_TRUE(interrupt_said) << said;
          EXPECT_EQ(line(*t, "MINE"), "mine\n");
          EXPECT_EQ(line(*t, ")WSID"), "MYWORK\n");
        }
      }
      next_error_shows(*t);
      t->type(")OFF\n");
      EXPECT_EQ(t->finish(120), 0) << t->output;
      // No temporary is left at the client.
      EXPECT_EQ(names(docs), files);
    }
  }
}

// R←⍎')SAVE' through the link, at the top and in a function: a save that
// the interrupt stopped is not made: INTERRUPT (⎕ET 1 1), R is not set and
// the old file stays.
TEST_F(LinkInterrupts, ASaveFromExecutedTextGivesItsAnswerOrIsAnInterrupt) {
  for (const uint64_t point : kPoints) {
    for (const bool in_function : {false, true}) {
      SCOPED_TRACE((in_function ? "in SAVER, " : "at the top, ") + std::string("Ctrl-C after ") +
                   std::to_string(point) + " bytes");
      TempDir docs;
      auto t = client(docs);
      line(*t, "OLD←1");
      line(*t, ")WSID SAVED");
      line(*t, ")SAVE");
      const std::string old_ws = contents(docs.file("SAVED"));
      line(*t, kBig);
      line(*t, "⎕FX 'R←SAVER' 'R←⍎'')SAVE''' 'Q←''went on'''");
      const std::string said = interrupted(*t, in_function ? "R←SAVER" : "R←⍎')SAVE'", point);
      EXPECT_EQ(said.find("IO ERROR"), std::string::npos) << said;
      const bool made = contents(docs.file("SAVED")) != old_ws;
      if (!made) {
        EXPECT_NE(said.find("INTERRUPT"), std::string::npos) << said;
        EXPECT_EQ(line(*t, "⎕ET"), "1 1\n") << said;
        EXPECT_EQ(line(*t, "⎕NC 'R'"), "0\n") << said;
        line(*t, ")RESET");
      } else {
        // A save made gives its answer and what ran it goes on; the
        // interrupt waits for the prompt.
        EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
        EXPECT_EQ(line(*t, "⎕NC 'R'"), "2\n") << said;
        if (in_function) {
          EXPECT_EQ(line(*t, "Q"), "went on\n") << said;
        }
        EXPECT_EQ(line(*t, ")SI"), "") << said;
      }
      next_error_shows(*t);
      t->type(")OFF\n");
      EXPECT_EQ(t->finish(120), 0) << t->output;
    }
  }
}

// A Ctrl-C sent at once after )CLEAR: CLEAR WS ends its line, and the line
// typed next runs alone (it ran as "CLEAR WS X←5"). Twenty rounds.
TEST_F(LinkInterrupts, ACtrlCWithClearLeavesTheNextLineToRunAlone) {
  TempDir docs;
  auto t = client(docs);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const size_t from = t->output.size();
    t->type(")CLEAR\n");
    t->interrupt();
    ASSERT_TRUE(t->wait_for("CLEAR WS\n", 60, from)) << t->output.substr(from);
    const std::string value = std::to_string(100 + round);
    t->type("X←" + value + "\nX\n");
    ASSERT_TRUE(t->wait_for("      X\n" + value + "\n      ", 60, from)) << t->output.substr(from);
    EXPECT_EQ(t->output.find("ERROR", from), std::string::npos) << t->output.substr(from);
  }
  t->type(")OFF\n");
  EXPECT_EQ(t->finish(60), 0) << t->output;
}

}  // namespace
}  // namespace zolt::test
