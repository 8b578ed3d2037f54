// A real Ctrl-C (SIGINT) sent to zolt-term while a function loops over a
// command that ends whole (a save of a big workspace, a copy from it), run
// from executed text, locally and through zolt-server: the first Ctrl-C
// stops the function, INTERRUPT (⎕ET 1 1) and the function suspended on the
// line that ran the command (the command then not made) or on the next one
// (the command made whole), and the next error shows. (The interrupt that
// came during the command was kept for a prompt the loop never reached.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/server_child.h"
#include "app/session_probes.h"
#include "app/term_child.h"
#include "support/scaled_deadline.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

namespace fs = std::filesystem;

// Room for the big workspace, in KB.
const std::string kBigWsSize = "300000";

TEST(InterruptedPrograms, ACtrlCStopsAFunctionThatLoopsOverAWholeCommand) {
  ServerChild server(kBigWsSize);
  ASSERT_FALSE(server.port().empty()) << "the server did not start";
  struct Road {
    const char* name;
    const char* line;  // the line the loop runs, in the function's text
  } roads[] = {{"a save", "R←⍎'')SAVE F''"}, {"a copy", "⍎'')COPY F X''"}};
  for (const bool remote : {false, true}) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(road.name) + (remote ? " through a server" : " locally"));
      TempDir docs;
      Term::Options o;
      o.args = {"-wssize", kBigWsSize};
      if (remote) o.args = {"-host", "127.0.0.1", "-port", server.port()};
      o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
      Term t(o);
      t.type(")WSID F\nA←20000000⍴⍳1000\nX←1\n)SAVE\n");
      ASSERT_TRUE(t.wait_for(" F\n      ", 120)) << t.output;
      const uintmax_t size = fs::file_size(docs.file("F"));
      t.type("⎕FX 'LOOP;R' 'I←0' ':While 1' '" + std::string(road.line) + "' 'I←I+1' ':EndWhile'\n");
      ASSERT_TRUE(t.wait_for("\nLOOP\n      ", 60)) << t.output;
      t.type("LOOP\n");
      ASSERT_TRUE(t.wait_for("      LOOP\n", 60)) << t.output;
      // The loop has been round a few times: the file moved thrice.
      const uint64_t before = file_bytes_moved(t.pid());
      for (ScaledDeadline by(120); file_bytes_moved(t.pid()) < before + 3 * size;) {
        ASSERT_FALSE(by.passed()) << t.output;
        ASSERT_GE(t.read_some(10), 0) << t.output;
      }
      const size_t from = t.output.size();
      t.interrupt();
      // One Ctrl-C stops it.
      ASSERT_TRUE(t.wait_for("LOOP[", 120, from)) << t.output.substr(from);
      t.type("⎕ET\n)SI\n⍴NOSUCH\n)OFF\n");
      ASSERT_EQ(t.finish(120), 0) << t.output;
      EXPECT_EQ(answer_to(t.output, "⎕ET"), "1 1\n") << t.output.substr(from);
      const std::string si = answer_to(t.output, ")SI");
      EXPECT_TRUE(si == "LOOP[3] *\n" || si == "LOOP[4] *\n") << t.output.substr(from);
      EXPECT_NE(t.output.find("      ⍴NOSUCH\nVALUE ERROR\n      ⍴NOSUCH\n       ^\n", from), std::string::npos)
          << t.output.substr(from);
    }
  }
}

}  // namespace
}  // namespace zolt::test
