// Commands that a server's client refuses, run from executed text through
// the link: host commands, which the client runs only with the user's
// consent, are NONCE ERROR, and in executed text that refusal is the text's
// error as every refusal is: ⎕EA runs its alternate, ⎕EC answers code 0
// with the message, a function stops on the line that ran the command.
#include <gtest/gtest.h>

#include <string>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

TEST(RemoteRefusals, AHostCommandTheClientRefusesIsAnErrorOfTheTextThatRanIt) {
  ServerChild server;
  ASSERT_FALSE(server.port().empty()) << "the server did not start";
  TempDir docs;
  Term::Options o;
  o.args = {"-host", "127.0.0.1", "-port", server.port()};
  o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
  Term t(o);
  t.type("⍎')HOST ls'\n⎕ET\n'''ALT''' ⎕EA ')HOST ls'\n⎕EC ')HOST ls'\n)HOST ls\n"
         "⎕FX 'F' '⍎'')HOST ls''' '''went on'''\nF\n)SI\n)OFF\n");
  ASSERT_EQ(t.finish(60), 0) << t.output;
  const std::string want =
      "      ⍎')HOST ls'\nNONCE ERROR\n      ⍎')HOST ls'\n      ^\n"
      "      ⎕ET\n0 1\n"
      "      '''ALT''' ⎕EA ')HOST ls'\nALT\n"
      "      ⎕EC ')HOST ls'\n 0  0 1  NONCE ERROR\n               ⎕EC ')HOST ls'\n               ^\n"
      "      )HOST ls\nNONCE ERROR\n"
      "      ⎕FX 'F' '⍎'')HOST ls''' '''went on'''\nF\n"
      "      F\nNONCE ERROR\nF[1] ⍎')HOST ls'\n     ^\n"
      "      )SI\nF[1] *\n      )OFF\n";
  EXPECT_NE(t.output.find(want), std::string::npos) << t.output;
}

}  // namespace
}  // namespace zolt::test
