// A real Ctrl-C (SIGINT) sent to zolt-term while it loads, copies or saves a
// big workspace, locally and through zolt-server, at several moments from
// the command on: wherever it lands, the command is made whole (the loaded
// workspace's name, values and latent expression; a save's file, its answer
// and the function that ran it going on) or not at all (the user's
// workspace, its name and file as they were), and the next )SAVE writes
// the file of the workspace's own name, leaving the other as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/server_child.h"
#include "app/session_probes.h"
#include "app/term_child.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

namespace fs = std::filesystem;

// Room for the big workspace, in KB.
const std::string kWsSize = "300000";

Term::Options session(const TempDir& docs, const std::string& port) {
  Term::Options o;
  o.args = {"-wssize", kWsSize};
  if (!port.empty()) o.args = {"-host", "127.0.0.1", "-port", port};
  o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
  return o;
}

// A file as the test sees it changed: its size and the time it was written.
struct Stamp {
  uintmax_t size;
  fs::file_time_type time;
  bool operator==(const Stamp&) const = default;
};
Stamp stamp(const std::string& path) { return {fs::file_size(path), fs::last_write_time(path)}; }

struct Road {
  const char* command;
  // The name classes of MINE, A and LXRAN, and the workspace's name, when
  // the command was made.
  const char* classes;
  const char* name;
};

TEST(InterruptedLoads, ACtrlCAnywhereInABigLoadLeavesTheWholeLoadOrNone) {
  TempDir docs;
  {
    Term make(session(docs, ""));
    make.type(")WSID BIG\nA←25000000⍴⍳1000\n⎕LX←'LXRAN←1'\n)SAVE\n)CLEAR\n)WSID MYWORK\nMINE←42\n)SAVE\n)OFF\n");
    ASSERT_EQ(make.finish(300), 0) << make.output;
  }
  const std::string big = docs.file("BIG"), mine = docs.file("MYWORK");
  ASSERT_GT(fs::file_size(big), 100000000u);
  // Each run starts from the files as they were made: the one its save
  // wrote is put back.
  TempDir kept;
  fs::copy_file(big, kept.file("BIG"));
  fs::copy_file(mine, kept.file("MYWORK"));
  const auto put_back = [&](const char* name) {
    fs::copy_file(kept.file(name), docs.file(name), fs::copy_options::overwrite_existing);
  };
  ServerChild server(kWsSize);
  ASSERT_FALSE(server.port().empty()) << "the server did not start";
  const std::vector<Road> roads = {
      {")LOAD BIG", "0 2 2", "BIG"}, {")XLOAD BIG", "0 2 0", "BIG"}, {")COPY BIG", "2 2 0", "MYWORK"}};
  const std::string classes = "(⎕NC 'MINE'),(⎕NC 'A'),⎕NC 'LXRAN'";
  for (const std::string& port : {std::string(), server.port()}) {
    for (const Road& road : roads) {
      // From the command on, the moments an interrupt is sent at: before it
      // is read, while the file is read, while it is installed, after.
      for (const int ms : {0, 3, 10, 30, 100, 300}) {
        SCOPED_TRACE(std::string(road.command) + (port.empty() ? " locally" : " through a server") +
                     ", Ctrl-C after " + std::to_string(ms) + " ms");
        const Stamp big_before = stamp(big), mine_before = stamp(mine);
        Term t(session(docs, port));
        t.type(")LOAD MYWORK\n");
        ASSERT_TRUE(t.wait_for("SAVED ", 60)) << t.output;
        t.type(std::string(road.command) + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        t.interrupt();
        t.type(")WSID\n" + classes + "\n)SI\n)SAVE\n)OFF\n");
        ASSERT_EQ(t.finish(300), 0) << t.output;
        const std::string name = answer_to(t.output, ")WSID");
        const bool made = answer_to(t.output, classes) == std::string(road.classes) + "\n";
        if (made) {
          EXPECT_EQ(name, std::string(road.name) + "\n") << t.output;
        } else {
          EXPECT_EQ(name, "MYWORK\n") << t.output;
          EXPECT_EQ(answer_to(t.output, classes), "2 0 0\n") << t.output;
        }
        EXPECT_EQ(answer_to(t.output, ")SI"), "") << t.output;
        // The save names the workspace and writes its file alone.
        const std::string saved = answer_to(t.output, ")SAVE");
        EXPECT_EQ(saved.substr(saved.size() - name.size()), name) << t.output;
        if (name == "BIG\n") {
          EXPECT_TRUE(stamp(mine) == mine_before);
          put_back("BIG");
        } else {
          EXPECT_TRUE(stamp(big) == big_before);
          put_back("MYWORK");
        }
      }
    }
  }
}

// A save of a big workspace, typed or from executed text in a function:
// made, it has replaced the file, said its time stamp or given its answer,
// and the function has gone on to its end, or stopped with the interrupt on
// its next line; not made, the file is as it was and the function stopped
// on the line that ran it.
TEST(InterruptedLoads, ACtrlCAnywhereInABigSaveLeavesTheSaveMadeWholeOrNone) {
  TempDir docs;
  {
    Term make(session(docs, ""));
    make.type(")WSID MYWORK\nA←25000000⍴⍳1000\nNEWV←1\n⎕FX 'SAVER' 'R←⍎'')SAVE''' 'AFTER←1'\n)SAVE\n)OFF\n");
    ASSERT_EQ(make.finish(300), 0) << make.output;
  }
  const std::string mine = docs.file("MYWORK");
  TempDir kept;
  fs::copy_file(mine, kept.file("MYWORK"));
  ServerChild server(kWsSize);
  ASSERT_FALSE(server.port().empty()) << "the server did not start";
  const std::string classes = "(⎕NC 'R'),⎕NC 'AFTER'";
  for (const std::string& port : {std::string(), server.port()}) {
    for (const bool typed : {true, false}) {
      for (const int ms : {0, 3, 10, 30, 100, 300}) {
        SCOPED_TRACE(std::string(typed ? ")SAVE" : "SAVER") + (port.empty() ? " locally" : " through a server") +
                     ", Ctrl-C after " + std::to_string(ms) + " ms");
        fs::copy_file(kept.file("MYWORK"), mine, fs::copy_options::overwrite_existing);
        const Stamp before = stamp(mine);
        Term t(session(docs, port));
        t.type(")LOAD MYWORK\nNEWV←2\n");
        ASSERT_TRUE(t.wait_for("SAVED ", 60)) << t.output;
        t.type(typed ? ")SAVE\n" : "SAVER\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        t.interrupt();
        t.type(classes + "\n)SI\n)OFF\n");
        ASSERT_EQ(t.finish(300), 0) << t.output;
        const bool made = !(stamp(mine) == before);
        const std::string said = answer_to(t.output, typed ? ")SAVE" : "SAVER");
        if (typed) {
          // The time stamp is the only word that the file was written.
          EXPECT_EQ(made, said.find(" MYWORK\n") != std::string::npos) << t.output;
          EXPECT_EQ(answer_to(t.output, ")SI"), "") << t.output;
        } else {
          const std::string si = answer_to(t.output, ")SI");
          if (made) {
            // The interrupt came after the function ended, or it stopped
            // the function where the next line began.
            EXPECT_TRUE(si == "" || si == "SAVER[2] *\n") << t.output;
            EXPECT_EQ(answer_to(t.output, classes), si.empty() ? "2 2\n" : "2 0\n") << t.output;
          } else {
            EXPECT_EQ(si, "SAVER[1] *\n") << t.output;
            EXPECT_EQ(answer_to(t.output, classes), "0 0\n") << t.output;
          }
        }
        if (!made && port.empty()) {
          EXPECT_NE(said.find("INTERRUPT\n"), std::string::npos) << t.output;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zolt::test
