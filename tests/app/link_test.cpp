// zolt-term -host against zolt-server on this machine: the same sessions
// print the same as the local ones (files going through the client),
// Ctrl-C reaches the server, host commands need the client's consent, and
// random packets neither crash nor hang the server, which serves the next
// client. The server listens on a free port of the loopback address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/process_time.h"
#include "support/special_files.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

using Server = ServerChild;

// A session's text after its banner, time stamps made alike.
std::string body(const std::string& out) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = out.find('\n', at) + 1;
  static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\\.[0-9]{2}\\.[0-9]{2}");
  return std::regex_replace(out.substr(at), stamp, "<time>");
}

// The options of a session, local (no port) or through the server, with
// library 0 in the folder given (and more environment variables).
Term::Options session(const std::string& port, const TempDir& docs, std::vector<std::string> args = {},
                      std::vector<std::pair<std::string, std::string>> env = {}) {
  if (!port.empty()) args.insert(args.end(), {"-host", "127.0.0.1", "-port", port});
  Term::Options o;
  o.args = std::move(args);
  o.env = std::move(env);
  o.env.emplace_back("XDG_DOCUMENTS_DIR", docs.path());
  return o;
}

// Runs the input in a session (as session() gives it); the output.
std::string run(const std::string& input, const std::string& port, const TempDir& docs,
                std::vector<std::string> args = {}, std::vector<std::pair<std::string, std::string>> env = {}) {
  Term t(session(port, docs, std::move(args), std::move(env)));
  t.type(input);
  EXPECT_EQ(t.finish(60), 0) << t.output;
  return t.output;
}

class Link : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(server_.port().empty()) << "the server did not start"; }
  Server server_;
};

TEST_F(Link, SessionsPrintAsLocalOnes) {
  const std::vector<std::string> sessions = {
      // Output, errors and ⎕PW.
      "⍳12\n2 3⍴'abcdef'\n1÷0\n'a'+1\n⎕PW←40\n⍳30\n⎕PW\n)OFF\n",
      // Evaluated and character input.
      "X←⎕\n2×⍳3\nX\n⍞←'NAME: '⋄N←⍞\nJOHN\nN\n⍴N\n)OFF\n",
      // Workspaces saved and loaded through the client's files.
      "A←⍳5\n)WSID LINKWS\n)SAVE\n)CLEAR\nA\n)LOAD LINKWS\nA\n)LIB\n)DROP LINKWS\n)LIB\n)OFF\n",
      // A definition, its errors and the state indicator.
      "∇Z←F X\nZ←X÷0\n∇\nF 3\n)SI\n)RESET\n)FNS\n)OFF\n",
  };
  for (const std::string& s : sessions) {
    TempDir local_docs, remote_docs;
    const std::string local = run(s, "", local_docs);
    const std::string remote = run(s, server_.port(), remote_docs);
    EXPECT_EQ(body(remote), body(local)) << s;
  }
  // The server's own documents stay untouched: the files were the client's.
  EXPECT_TRUE(std::filesystem::is_empty(server_.docs().path()));
}

TEST_F(Link, AClientReadsOnlyRegularFilesForItsServer) {
  // A FIFO held the client in its open, /dev/zero read it without end: the
  // server's session is refused as a local one is, and goes on.
  const std::string session = ")LOAD PIPE.aws\n)COPY PIPE.aws X\n)IN PIPE\n)IN /dev/zero\n1+1\n)OFF\n";
  TempDir local_docs, remote_docs;
  for (const TempDir* d : {&local_docs, &remote_docs}) {
    ASSERT_TRUE(make_fifo(d->file("PIPE.aws")));
    ASSERT_TRUE(make_fifo(d->file("PIPE.atf")));
  }
  // Each session's folder as "~".
  const auto in_docs = [](std::string out, const TempDir& docs) {
    for (size_t at; (at = out.find(docs.path())) != std::string::npos;) out.replace(at, docs.path().size(), "~");
    return out;
  };
  const std::string local = in_docs(run(session, "", local_docs), local_docs);
  const std::string remote = in_docs(run(session, server_.port(), remote_docs), remote_docs);
  EXPECT_EQ(body(remote), body(local));
  EXPECT_NE(remote.find("IO ERROR> Not a regular file\n      )IN /dev/zero\n/dev/zero\nIO ERROR> Not a regular file\n"),
            std::string::npos)
      << remote;
  EXPECT_NE(remote.find("\n2\n"), std::string::npos) << remote;
  for (const TempDir* d : {&local_docs, &remote_docs}) {
    std::filesystem::remove(d->file("PIPE.aws"));
    std::filesystem::remove(d->file("PIPE.atf"));
    EXPECT_TRUE(std::filesystem::is_empty(d->path()));
  }
}

TEST_F(Link, SavedWorkspacesAreTheClients) {
  TempDir docs;
  run("B←'kept'\n)WSID KEPT\n)SAVE\n)OFF\n", server_.port(), docs);
  EXPECT_TRUE(std::filesystem::exists(docs.file("KEPT")) || std::filesystem::exists(docs.file("KEPT.aws")));
  // Loaded again in a local session, as any workspace.
  const std::string out = run(")LOAD KEPT\nB\n)OFF\n", "", docs);
  EXPECT_NE(out.find("\nkept\n"), std::string::npos) << out;
}

// A workspace named at the start (-loadws) is found where )LOAD over the
// same link finds it: in the client's library 0, whatever the working
// folder; a name found nowhere is refused as a local session refuses it.
TEST_F(Link, AWorkspaceNamedAtTheStartIsFoundWhereLoadFindsIt) {
  TempDir docs, elsewhere;
  run("A←'found'\n)SAVE STARTWS\n)OFF\n", server_.port(), docs);
  ASSERT_TRUE(std::filesystem::exists(docs.file("STARTWS")));
  Term::Options o = session(server_.port(), docs, {"-loadws", "STARTWS"});
  o.cwd = elsewhere.path();
  {
    Term t(o);
    t.type("A\n)WSID\n)OFF\n");
    EXPECT_EQ(t.finish(60), 0) << t.output;
    EXPECT_NE(t.output.find("\nfound\n"), std::string::npos) << t.output;
    EXPECT_NE(t.output.find("STARTWS"), std::string::npos) << t.output;
  }
  o.args = {"-loadws", "NOSUCH", "-host", "127.0.0.1", "-port", server_.port()};
  o.with_stderr = true;
  Term t(o);
  t.end_input();
  EXPECT_EQ(t.finish(60), 1) << t.output;
  EXPECT_NE(t.output.find("Cannot load NOSUCH - not a valid workspace file"), std::string::npos) << t.output;
}

// A transfer file of several pieces, as the client reads it ahead for the
// server, defines what a local )IN defines; so does one whose last record
// ends without its line end.
TEST_F(Link, ATransferFileOfManyPiecesReadsAsLocally) {
  TempDir docs;
  run("X←0.001×?300000⍴1000000000\nY←'end'\n)OUT BIGT X Y\n)OFF\n", "", docs);
  ASSERT_GT(std::filesystem::file_size(docs.file("BIGT.atf")), 2u * 1052672u);
  std::filesystem::copy_file(docs.file("BIGT.atf"), docs.file("CUT.atf"));
  std::filesystem::resize_file(docs.file("CUT.atf"), std::filesystem::file_size(docs.file("CUT.atf")) - 2);
  const std::string session = ")IN BIGT\n⍴X\n+/X\nY\n)ERASE X Y\n)IN CUT\n⍴X\nY\n)OFF\n";
  // A server whose workspaces hold the file's text, as a local session's do.
  Server server("20480");
  ASSERT_FALSE(server.port().empty());
  const std::string local = run(session, "", docs), remote = run(session, server.port(), docs);
  EXPECT_EQ(body(remote), body(local));
  EXPECT_NE(remote.find("\n300000\n"), std::string::npos) << remote;
  EXPECT_NE(remote.find("\nend\n"), std::string::npos) << remote;
}

// Values larger than a piece of the link (its one-megabyte buffer) cross
// whole in both directions and come back as a local session's: a window
// object's properties set and read (an image's bitmap, a form's data, a
// property of the program's own), a callback's text set, read and run as an
// event's, a host command's output (a result, and 169 KB shown); one larger
// than the server's workspace has room for is WS FULL there, as locally,
// and the session goes on.
TEST_F(Link, ValuesLargerThanAPieceCrossWholeAsLocally) {
  const std::string session =
      "'I' ⎕WI 'New' 'Image'\n"
      "B←600 800⍴0 1 255 65535 123456 16777215\n"
      "'I' ⎕WI 'bitmap' B\n"
      "X←'I' ⎕WI 'bitmap'\n"
      "(⍴X) (X≡B)\n"
      "V←(⍳300000) (1000 1000⍴'ab⍳⍴') 3.25 (2 3⍴⊂'nested')\n"
      "'F' ⎕WI 'New' 'Form'\n"
      "'F' ⎕WI 'data' V\n"
      "(V≡'F' ⎕WI 'data') (⍴¨'F' ⎕WI 'data')\n"
      "'F' ⎕WI '∆big' V\n"
      "V≡'F' ⎕WI '∆big'\n"
      "T←'R←⍴''',(2000000⍴'x⍴'),''''\n"
      "'#' ⎕WI 'onAboutMenu' T\n"
      "T≡'#' ⎕WI 'onAboutMenu'\n"
      "'#' ⎕WI 'trigger' 'onAboutMenu'\n"
      "Z←⎕WE 0\n"
      "R\n"
      "H←⎕HOST 'head -c 3000000 /dev/zero | tr ''\\0'' x'\n"
      "(⍴H) (∧/H='x')\n"
      ")HOST seq 1 30000\n"
      "'I' ⎕WI 'bitmap' (3000 2000⍴7)\n"
      "⍴'I' ⎕WI 'bitmap'\n"
      "⎕EX¨'BXVTHR'\n"
      "A←3000 1000⍴1.5\n"
      "'F' ⎕WI 'data' A\n"
      "Y←'F' ⎕WI 'data'\n"
      "Y≡A\n"
      "Z←'F' ⎕WI 'data'\n"
      "⎕EX 'Y'\n"
      "⍴Z←'F' ⎕WI 'data'\n"
      ")OFF\n";
  TempDir docs;
  Server server("61440");
  ASSERT_FALSE(server.port().empty());
  const std::string local = run(session, "", docs, {"-wssize", "61440", "-xrm", "*host_commands: True"});
  const std::string remote = run(session, server.port(), docs, {"-xrm", "*host_commands: True"});
  EXPECT_EQ(body(remote), body(local));
  // A third value of 24 MB does not fit the workspace of 60.
  for (const char* line : {"\n 600 800  1\n", "\n2000000\n", "\n 3000000  1\n", "\n29999\n30000\n", "\n3000 2000\n",
                           "WS FULL\n      Z←'F' ⎕WI 'data'", "\n3000 1000\n"})
    EXPECT_NE(remote.find(line), std::string::npos) << line << "\n" << remote;
}

TEST_F(Link, TheServersHardCopyPrintsAtTheClient) {
  TempDir docs;
  // The client's printer lock in a folder of the test's own.
  const std::string out =
      run("⎕HC 1 ⋄ 'REMOTE COPY'\n⎕HC 99\n)OFF\n", server_.port(), docs, {}, {{"TMPDIR", docs.path()}});
  EXPECT_NE(out.find("\n0\nREMOTE COPY\n"), std::string::npos) << out;
  EXPECT_NE(out.find("⎕HC 99\n0\n"), std::string::npos) << out;
  // The session says where the copy went, on a line of its own before the
  // prompt that ended it (a terminal shows the prompt again after it).
  EXPECT_NE(out.find("\nprinted to " + docs.file("ZOLT Print.pdf") + "\n      ⎕HC 99\n"), std::string::npos) << out;
  // The printout is a PDF in the client's library 0.
  EXPECT_TRUE(std::filesystem::exists(docs.file("ZOLT Print.pdf")));
  EXPECT_TRUE(std::filesystem::is_empty(server_.docs().path()));
}

TEST_F(Link, CtrlCStopsALongLine) {
  TempDir docs;
  Term t(session(server_.port(), docs));
  ASSERT_TRUE(t.wait_for("CLEAR WS", 60)) << t.output;
  const size_t from = t.output.size();
  t.type(":While 1 ⋄ :EndWhile\n");
  ASSERT_TRUE(t.wait_for(":EndWhile\n", 60, from));
  // Interrupts until the loop reports one (the first may come before the
  // server runs the line).
  bool stopped = false;
  for (int i = 0; i < 120 && !stopped; ++i) {
    t.interrupt();
    stopped = t.wait_for("INTERRUPT", 0.5, from);
  }
  ASSERT_TRUE(stopped) << t.output;
  const size_t at = t.output.size();
  t.type("1+1\n");
  EXPECT_TRUE(t.wait_for("\n2\n", 60, at)) << t.output;
  EXPECT_EQ(t.finish(30), 0);
}

// A Ctrl-C stops a running function, and a second one at the prompt that
// follows only returns to the prompt: the line typed after it runs, through
// the server as in a local session (it was taken for the interrupted read,
// without a word). Each step waits for what it needs: the function under
// way (the processor time of the process that runs it), its stop and the
// prompt, then the prompt again. Five times in each session.
TEST_F(Link, ASecondCtrlCAtThePromptLeavesTheNextLineToRun) {
  TempDir docs;
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "through the server" : "local");
    Term t(session(remote ? server_.port() : "", docs));
    const pid_t runs = remote ? server_.pid() : t.pid();
    ASSERT_TRUE(t.wait_for("CLEAR WS\n", 60)) << t.output;
    t.type("∇F\nL:→L\n∇\n");
    ASSERT_TRUE(t.wait_for("[2]   ∇\n      ", 60)) << t.output;
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(t.output.ends_with("\n      ")) << t.output;
      const size_t from = t.output.size() - 6;  // at the prompt
      t.type("F\n");
      ASSERT_TRUE(t.wait_for("      F\n", 60, from)) << t.output.substr(from);
      const double before = process_seconds(runs);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (process_seconds(runs) < before + 0.2 && std::chrono::steady_clock::now() < until) t.read_some(10);
      t.interrupt();
      ASSERT_TRUE(t.wait_for("      F\nF[1]\n      ", 60, from)) << t.output.substr(from);
      const size_t at = t.output.size();
      t.interrupt();
      ASSERT_TRUE(t.wait_for("\n      ", 60, at)) << t.output.substr(from);
      t.type("1+1\n");
      EXPECT_TRUE(t.wait_for("      1+1\n2\n      ", 60, at)) << t.output.substr(from);
    }
    EXPECT_EQ(t.finish(60), 0);
  }
}

TEST_F(Link, HostCommandsNeedTheClientsConsent) {
  TempDir docs;
  const std::string refused = run("⎕HOST 'echo hi'\n)OFF\n", server_.port(), docs);
  EXPECT_NE(refused.find("NONCE ERROR"), std::string::npos) << refused;
  const std::string allowed = run("⎕HOST 'echo hi'\n)OFF\n", server_.port(), docs, {"-xrm", "*host_commands: True"});
  EXPECT_NE(allowed.find("\nhi\n"), std::string::npos) << allowed;
}

// The system object names the server its task runs on (empty for a local
// task); a terminal client has no chart window, so a quick chart of the
// server answers NONCE ERROR with a line saying why, and the session goes on.
TEST_F(Link, TheClientNamesItsServerAndRefusesQuickCharts) {
  const std::string input = "'[',('#' ⎕WI 'host'),']'\n⎕CHART 1 2 3\n2+2\n)OFF\n";
  TempDir docs;
  const std::string remote = run(input, server_.port(), docs);
  EXPECT_NE(remote.find("\n[127.0.0.1]\n"), std::string::npos) << remote;
  EXPECT_NE(remote.find("\nThe chart window needs the environment (zolt)\nNONCE ERROR\n"), std::string::npos) << remote;
  EXPECT_NE(remote.find("\n4\n"), std::string::npos) << remote;
  const std::string local = run(input, "", docs);
  EXPECT_NE(local.find("\n[]\n"), std::string::npos) << local;
}

// A server takes 2047 characters of an input line, its prompt included: a
// longer line typed at a terminal client is refused whole, as a line longer
// than a local session holds is, rather than cut there and run in part; the
// next line runs. After a ⍞ prompt the room is what the prompt leaves.
TEST_F(Link, ALineLongerThanTheServerTakesIsRefusedWholeAndTheNextRuns) {
  const auto quoted = [](size_t n) { return "⍴'" + std::string(n, 'a') + "'"; };
  const std::string fits = quoted(2038), over = quoted(2039);  // 2041 and 2042 characters after 6 blanks
  const std::string read_fits(2047 - 3, 'b'), read_over(2047 - 2, 'b');  // after the prompt "Q: "
  const std::string input = fits + "\n" + over + "\n2+2\n⍞←'Q: ' ⋄ X←⍞\n" + read_over + "\nshort\n⍴X\n⍞←'Q: ' ⋄ X←⍞\n" +
                            read_fits + "\n⍴X\n)OFF\n";
  TempDir docs;
  const std::string remote = run(input, server_.port(), docs);
  EXPECT_NE(remote.find("\n2038\n"), std::string::npos) << remote;
  const size_t refused = remote.find("\nLINE TOO LONG: MORE THAN 2041 CHARACTERS\n");
  ASSERT_NE(refused, std::string::npos) << remote;
  EXPECT_NE(remote.find("\n4\n", refused), std::string::npos) << remote;
  const size_t in_read = remote.find("\nLINE TOO LONG: MORE THAN 2044 CHARACTERS\n", refused + 1);
  ASSERT_NE(in_read, std::string::npos) << remote;
  // The read goes on: the short line is X (the prompt's blanks before it,
  // as ⍞ gives them), then a line that fills the room.
  EXPECT_NE(remote.find("\n8\n", in_read), std::string::npos) << remote;
  EXPECT_NE(remote.find("\n2047\n", in_read), std::string::npos) << remote;
  EXPECT_EQ(remote.find("\n2039\n"), std::string::npos) << "a line run cut:\n" << remote;
}

// One connection to the server's port: the greeting read, then bytes.
int connect_to(const std::string& port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(std::stoi(port)));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Reads what the server sends within a short while (it may send requests of
// its own); false when it closed the connection.
bool drain(int s, int ms) {
  pollfd p{s, POLLIN, 0};
  char buf[4096];
  while (::poll(&p, 1, ms) > 0) {
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) return false;
  }
  return true;
}

TEST_F(Link, RandomPacketsNeitherCrashNorHangTheServer) {
  std::mt19937 rng(1134);
  // A valid start request to mutate: 1002 with a name and a flag.
  std::vector<uint8_t> start(32 + 24 + 24, 0);
  const uint32_t params = 48;
  std::memcpy(&start[4], &params, 4);
  start[9] = 4;
  const uint16_t code = 1002, count = 2;
  std::memcpy(&start[12], &code, 2);
  std::memcpy(&start[14], &count, 2);
  const uint32_t string_type = 2, int_type = 0, size = 24, one = 1;
  std::memcpy(&start[32], &string_type, 4);
  std::memcpy(&start[36], &size, 4);
  std::memcpy(&start[40], &one, 4);
  std::memcpy(&start[48], "ws", 3);
  std::memcpy(&start[56], &int_type, 4);
  std::memcpy(&start[60], &size, 4);
  std::memcpy(&start[64], &one, 4);
  for (int round = 0; round < 100; ++round) {
    const int s = connect_to(server_.port());
    ASSERT_GE(s, 0) << "round " << round;
    char greeting[6];
    ASSERT_EQ(::recv(s, greeting, 6, MSG_WAITALL), 6) << "round " << round;
    std::vector<uint8_t> bytes;
    if (round % 10 != 0) bytes = {'Z', 'L', '1'};  // now and then a wrong answer
    std::vector<uint8_t> packet;
    switch (round % 3) {
      case 0:  // random bytes
        packet.resize(rng() % 200);
        for (uint8_t& b : packet) b = uint8_t(rng());
        break;
      case 1: {  // a start request with a few bytes changed
        packet = start;
        for (int k = 1 + int(rng() % 4); k > 0; --k) packet[rng() % packet.size()] = uint8_t(rng());
        break;
      }
      default: {  // a header of any command and size, then random records
        packet.resize(32 + 8 * (rng() % 12));
        for (uint8_t& b : packet) b = uint8_t(rng());
        const uint32_t n = uint32_t(packet.size() - 32);
        std::memcpy(&packet[4], &n, 4);
        packet[8] = uint8_t(rng() % 2);
        const uint16_t c = uint16_t(1000 + rng() % 1100);
        std::memcpy(&packet[12], &c, 2);
        break;
      }
    }
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    drain(s, 10);
    ::close(s);
  }
  ASSERT_TRUE(server_.alive());
  // The next client is served.
  TempDir docs;
  const std::string out = run("1+1\n)OFF\n", server_.port(), docs);
  EXPECT_NE(out.find("\n2\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace zolt::test
