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
#include "app/session_probes.h"
#include "app/term_child.h"
#include "support/scaled_deadline.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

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
  // Types a line and sends `count` Ctrl-Cs at once when the client's file
  // work has moved `moved` more bytes (0: as soon as the line is echoed);
  // the session's answer (after the line, up to the prompt).
  static std::string interrupted(Term& t, const std::string& text, uint64_t moved, int count = 1) {
    const size_t from = t.output.size();
    const uint64_t before = file_bytes_moved(t.pid());
    t.type(text + "\n");
    EXPECT_TRUE(t.wait_for(text + "\n", 120, from)) << t.output.substr(from);
    for (ScaledDeadline by(60); moved != 0 && file_bytes_moved(t.pid()) < before + moved && !by.passed();) t.read_some(0);
    for (int i = 0; i < count; ++i) t.interrupt();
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
        // A save made gives its answer; what ran it goes on, or stops with
        // the interrupt where its next line begins.
        EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
        EXPECT_EQ(line(*t, "⎕NC 'R'"), "2\n") << said;
        if (in_function) {
          const std::string si = line(*t, ")SI");
          EXPECT_TRUE(si == "" || si == "SAVER[2] *\n") << said;
          EXPECT_EQ(line(*t, "⎕NC 'Q'"), si.empty() ? "2\n" : "0\n") << said;
          line(*t, ")RESET");
        }
        EXPECT_EQ(line(*t, ")SI"), "") << said;
      }
      next_error_shows(*t);
      t->type(")OFF\n");
      EXPECT_EQ(t->finish(120), 0) << t->output;
    }
  }
}

// How many times `word` stands in `text`.
size_t occurrences(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

// The names V0 to V19 as a matrix, and how many of them have values.
std::string names_defined() {
  std::string rows;
  for (int i = 0; i < 20; ++i) {
    const std::string n = "V" + std::to_string(i);
    rows += n + std::string(3 - n.size(), ' ');
  }
  return "+/2=⎕NC 20 3⍴'" + rows + "'";
}

// )IN and )PIN of a transfer file of 20 big names through the link, typed
// and run from executed text in a function, with one Ctrl-C or two at once
// at points of the file's two reads (the first checks it, the second
// defines its names): the command defines every name or none, and says
// INTERRUPT once when it defined none; a function that ran it stops there
// or on its next line; the next error shows. (The second read stopped part
// way, leaving 3 to 19 names defined.)
TEST_F(LinkInterrupts, ARemoteInDefinesEveryNameOrNone) {
  TempDir docs;
  {
    // The file, made by a local session: 20 names of 2 MB each.
    Term::Options o;
    o.args = {"-wssize", "200000"};
    o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
    Term make(o);
    make.type("⎕FX 'MK;I' 'I←0' ':While I<20' '⍎''V'',(⍕I),''←?250000⍴1000000''' 'I←I+1' ':EndWhile'\nMK\n"
              ")OUT TT\n)OFF\n");
    ASSERT_EQ(make.finish(300), 0) << make.output;
  }
  const uint64_t size = std::filesystem::file_size(docs.file("TT.atf"));
  ASSERT_GT(size, 30000000u);
  struct Road {
    const char* name;
    std::vector<std::string> setup;
    std::string command;
    const char* stops;  // the line a function that ran it stops at when it was made
  } roads[] = {{")IN", {}, ")IN TT", nullptr},
               {")PIN", {"V0←'old'"}, ")PIN TT", nullptr},
               {"⍎ )IN in a function", {"⎕FX 'IN2' 'R←⍎'')IN TT''' 'Q←1'"}, "IN2", "IN2[2] *\n"}};
  for (const Road& road : roads) {
    for (int point = 0; point < 6; ++point) {
      const int count = 1 + point % 2;
      SCOPED_TRACE(std::string(road.name) + ", " + std::to_string(count) + " Ctrl-C after " + std::to_string(point) +
                   "/3 of the file");
      auto t = client(docs);
      for (const std::string& l : road.setup) line(*t, l);
      const std::string said = interrupted(*t, road.command, point * size / 3, count);
      const std::string defined = line(*t, names_defined());
      const size_t interrupts = occurrences(said, "INTERRUPT");
      EXPECT_LE(interrupts, 1u) << said;
      const std::string si = line(*t, ")SI");
      if (defined == "20\n") {
        if (road.stops) {
          EXPECT_TRUE(si.empty() || si == road.stops) << said;
        }
        if (!road.setup.empty() && !road.stops) {
          EXPECT_EQ(line(*t, "V0"), "old\n") << said;
        }
      } else {
        // None: the old value kept, INTERRUPT said.
        EXPECT_EQ(defined, road.setup.empty() || road.stops ? "0\n" : "1\n") << said;
        EXPECT_EQ(interrupts, 1u) << said;
        EXPECT_EQ(line(*t, "⎕ET"), "1 1\n") << said;
        if (road.stops) {
          EXPECT_EQ(si, "IN2[1] *\n") << said;
        }
      }
      line(*t, ")RESET");
      next_error_shows(*t);
      t->type(")OFF\n");
      EXPECT_EQ(t->finish(120), 0) << t->output;
    }
  }
}

// Commands met by a Ctrl-C through the link as they run (sent as their line
// is echoed, five times each): each is made and says so (a drop's time
// stamp, ⎕EC's answer, the old name or setting) or is not made and says
// INTERRUPT; the next error shows. (A drop deleted the file and said
// nothing; )WSID and )DIGITS were sometimes not made and said nothing.)
TEST_F(LinkInterrupts, ACommandIsMadeAndSaidOrNotMadeAndSaysInterrupt) {
  TempDir docs;
  {
    auto t = client(docs);
    line(*t, ")WSID DROPME");
    line(*t, ")SAVE");
    t->type(")OFF\n");
    EXPECT_EQ(t->finish(120), 0) << t->output;
  }
  const std::string dropme = docs.file("DROPME"), kept = docs.file("KEPT");
  std::filesystem::copy_file(dropme, kept);
  struct Case {
    const char* command;
    const char* probe;      // a line that shows whether it was made (none: the file tells)
    const char* made;       // what the probe shows when it was
    const char* made_says;  // what the command says when made
    const char* refused;    // what the probe shows when not (none: INTERRUPT is said)
  } cases[] = {{")DROP DROPME", nullptr, nullptr, "\n", nullptr},
               {"R←⎕EC ')DROP DROPME'", "(↑R),2⊃R", "3 0 0\n", "", "0 1 1\n"},
               {")WSID NEWNAME", ")WSID", "NEWNAME\n", "WAS CLEAR WS\n", nullptr},
               {")DIGITS 5", "⎕PP", "5\n", "WAS 10\n", nullptr}};
  for (const Case& c : cases) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(c.command) + ", round " + std::to_string(round));
      std::filesystem::copy_file(kept, dropme, std::filesystem::copy_options::overwrite_existing);
      auto t = client(docs);
      const std::string said = interrupted(*t, c.command, 0);
      const std::string probe = c.probe ? line(*t, c.probe) : "";
      const bool made = c.probe ? probe == c.made : !std::filesystem::exists(dropme);
      if (std::string(c.command).find("DROP") != std::string::npos) {
        EXPECT_EQ(made, !std::filesystem::exists(dropme)) << said;
      }
      if (made) {
        EXPECT_EQ(said.find("INTERRUPT"), std::string::npos) << said;
        EXPECT_NE(said.find(c.made_says), std::string::npos) << said;
      } else if (c.refused) {
        EXPECT_EQ(probe, c.refused) << said;
      } else {
        EXPECT_EQ(occurrences(said, "INTERRUPT\n"), 1u) << said;
        if (c.probe) {
          EXPECT_EQ(said.find(c.made_says), std::string::npos) << said;
        }
      }
      next_error_shows(*t);
      t->type(")OFF\n");
      EXPECT_EQ(t->finish(120), 0) << t->output;
    }
  }
}

// A Ctrl-C sent at once after )CLEAR: the clear is made (CLEAR WS ends its
// line) or refused with INTERRUPT, and the line typed next runs alone (it
// ran as "CLEAR WS X←5"). Twenty rounds.
TEST_F(LinkInterrupts, ACtrlCWithClearLeavesTheNextLineToRunAlone) {
  TempDir docs;
  auto t = client(docs);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const size_t from = t->output.size();
    t->type(")CLEAR\n");
    t->interrupt();
    ASSERT_TRUE(t->wait_for(")CLEAR\n", 60, from)) << t->output.substr(from);
    for (ScaledDeadline by(60); t->output.find("CLEAR WS\n", from) == std::string::npos &&
                                t->output.find("INTERRUPT\n", from) == std::string::npos;) {
      ASSERT_FALSE(by.passed()) << t->output.substr(from);
      t->read_some(100);
    }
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
