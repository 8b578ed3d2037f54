// The programs where the machine says no: a session whose memory runs out
// under a limit on its address space, and a process that can start no more
// threads (a limit on processes), for zolt-term, zolt-server and the child
// tasks of the window interface. What the user had stays, the program says
// what went wrong, and the session goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "host/address_sanitizer.h"
#include "net/net_testkit.h"
#include "support/tempdir.h"
#include "support/thread_limit.h"

namespace zolt::test {
namespace {

#if !defined(ZOLT_ADDRESS_SANITIZER)
// The address space a process has mapped, in bytes.
uint64_t mapped_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}
#endif

// The output from the line that shows `from` on.
std::string from_line(const std::string& output, const std::string& from) {
  const size_t at = output.find(from);
  return at == std::string::npos ? output : output.substr(output.rfind('\n', at) + 1);
}

Term::Options session(const TempDir& docs, std::vector<std::string> args = {}) {
  Term::Options o;
  o.args = std::move(args);
  o.with_stderr = true;
  o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
  return o;
}

// The session's memory is limited once it holds a large vector and a chart
// series: the transfer text of the vector (made outside the workspace, as
// large as the vector and past any room the limit leaves) cannot be had,
// neither to write it nor to read it back, nor can a series twice as long.
// Each is refused with an error named in the session, the workspace, the
// chart and the transfer file written before stay as they were, and the
// lines after run as ever.
TEST(MemoryLimit, WorkThatHostMemoryCannotHoldIsAnErrorAndTheSessionGoesOn) {
#if defined(ZOLT_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no limit on it can be set";
#else
  TempDir docs;
  Term t(session(docs, {"-wssize", "250000"}));
  t.type("V←120000000⍴'abcdefgh'\n"
         "'F' ⎕WI 'New' 'Form'\n"
         "'F.C' ⎕WI 'New' 'Chart'\n"
         "'F.C.S' ⎕WI 'New' 'Series' ('yvalues' (⍳5000000))\n"
         "W←⍳10\n"
         ")OUT T W\n"
         ")OUT BIG V\n"
         "'limit'\n");
  ASSERT_TRUE(t.wait_for("\nlimit\n")) << t.output;
  // Little room beyond what the session maps now: far less than the
  // vector's text, and than the largest block the allocator keeps in
  // reserve (64 MB).
  const uint64_t mapped = mapped_bytes(t.pid());
  ASSERT_GT(mapped, 0u);
  const rlimit space{mapped + (uint64_t(16) << 20), mapped + (uint64_t(16) << 20)};
  ASSERT_EQ(::prlimit(t.pid(), RLIMIT_AS, &space, nullptr), 0);
  t.type(")OUT T\n"
         ")IN BIG\n"
         "⍴V\n"
         "'F.C.S2' ⎕WI 'New' 'Series' ('yvalues' (⍳10000000))\n"
         "⍴'F.C.S' ⎕WI 'yvalues'\n"
         "⍴'F.C' ⎕WI 'bitmap'\n"
         ")ERASE W\n"
         ")IN T\n"
         "W\n"
         ")OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  EXPECT_EQ(from_line(t.output, ")OUT T\n"),
            "      )OUT T\n"
            "WS FULL\n"
            "      )IN BIG\n"
            "WS FULL\n"
            "      ⍴V\n"
            "120000000\n"
            "      'F.C.S2' ⎕WI 'New' 'Series' ('yvalues' (⍳10000000))\n"
            "FILE I/O ERROR\n"
            "      'F.C.S2' ⎕WI 'New' 'Series'('yvalues'(⍳10000000))\n"
            "      ^\n"
            "      ⍴'F.C.S' ⎕WI 'yvalues'\n"
            "5000000\n"
            "      ⍴'F.C' ⎕WI 'bitmap'\n"
            "100 100\n"
            "      )ERASE W\n"
            "      )IN T\n"
            "      W\n"
            "1 2 3 4 5 6 7 8 9 10\n"
            "      )OFF\n");
#endif
}

#if !defined(ZOLT_ADDRESS_SANITIZER)
// Limits the session's address space to what it maps now and `room` more
// (its soft limit only, when `lifted_later`).
void limit_to_room(const Term& t, uint64_t room, bool lifted_later = false) {
  const uint64_t mapped = mapped_bytes(t.pid());
  ASSERT_GT(mapped, 0u);
  const rlimit space{mapped + room, lifted_later ? RLIM_INFINITY : mapped + room};
  ASSERT_EQ(::prlimit(t.pid(), RLIMIT_AS, &space, nullptr), 0);
}

// A session of 250,000 KB that runs the lines `first`, is then limited to
// what it maps and `room` more, and runs the lines `then` to its end: its
// output from the line that shows `from` on.
std::string limited_session(const std::string& first, uint64_t room, const std::string& then,
                            const std::string& from) {
  TempDir docs;
  Term t(session(docs, {"-wssize", "250000"}));
  t.type(first + "'limit'\n");
  if (!t.wait_for("\nlimit\n")) return t.output;
  limit_to_room(t, room);
  t.type(then + ")OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  return from_line(t.output, from);
}
#endif

// A fetch of more rows than the process has room for (its workspace room
// enough for their answer: 3,000,000 rows packed take some 75 MB) is WS FULL, with nothing assigned: the rows the
// driver stepped to are given up, so that the memory they took is had
// again, and the statement says so until it is executed again. The lines
// after run and show their output, the statement fetches again once
// executed, and the connection closes, after )CLEAR too.
TEST(MemoryLimit, AFetchTheProcessCannotHoldIsWsFullAndTheConnectionCloses) {
#if defined(ZOLT_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no limit on it can be set";
#else
  TempDir docs;
  Term t(session(docs, {"-wssize", "250000"}));
  t.type("1 ⎕SQL 'connect' 'sqlite' 'rows.db'\n"
         "1 ⎕SQL 'do' 'CREATE TABLE t AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
         "WHERE x<3000000) SELECT x, ''text''||x AS s FROM c'\n"
         "1 ⎕SQL 'prepare' 'S1' 'SELECT * FROM t ORDER BY x'\n"
         "1 ⎕SQL 'execute' 'S1'\n"
         "R←'old'\n"
         "'limit'\n");
  ASSERT_TRUE(t.wait_for("\nlimit\n")) << t.output;
  limit_to_room(t, uint64_t(16) << 20);
  t.type("R←1 ⎕SQL 'fetch' 'S1' 3000000\n"
         "R\n"
         "1 ⎕SQL 'fetch' 'S1' 2\n"
         "1 ⎕SQL 'execute' 'S1'\n"
         "1 ⎕SQL 'fetch' 'S1' 2\n"
         ")CLEAR\n"
         "1 ⎕SQL 'disconnect'\n"
         "⍴⎕SQL 'connections'\n"
         ")OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  EXPECT_EQ(from_line(t.output, "R←1 ⎕SQL 'fetch'"),
            "      R←1 ⎕SQL 'fetch' 'S1' 3000000\n"
            "WS FULL\n"
            "      R←1 ⎕SQL 'fetch' 'S1' 3000000\n"
            "        ^\n"
            "      R\n"
            "old\n"
            "      1 ⎕SQL 'fetch' 'S1' 2\n"
            " 1 21 0 21  Rows given up when memory ran out; execute the statement again\n"
            "      1 ⎕SQL 'execute' 'S1'\n"
            " 0 0 0 0   0\n"
            "      1 ⎕SQL 'fetch' 'S1' 2\n"
            " 0 0 0 0    1 text1\n"
            "            2 text2\n"
            "      )CLEAR\n"
            "CLEAR WS\n"
            "      1 ⎕SQL 'disconnect'\n"
            " 0 0 0 0\n"
            "      ⍴⎕SQL 'connections'\n"
            "0\n"
            "      )OFF\n");
#endif
}

#if !defined(ZOLT_ADDRESS_SANITIZER)
// A session of 120,000 KB in `docs` (its address space limited to `space`
// bytes from its start; 0: no limit) connected to its database rows.db,
// with the statement S1 prepared as `sql` and executed, and R←'old': once
// it has done that, the address space it maps.
uint64_t fetch_session(std::unique_ptr<Term>& t, const TempDir& docs, const std::string& sql, uint64_t space) {
  Term::Options o = session(docs, {"-wssize", "120000"});
  if (space != 0)
    o.in_child = [space] {
      const rlimit limit{space, space};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    };
  t = std::make_unique<Term>(o);
  t->type("1 ⎕SQL 'connect' 'sqlite' 'rows.db'\n1 ⎕SQL 'prepare' 'S1' '" + sql + "'\n1 ⎕SQL 'execute' 'S1'\n"
          "R←'old'\n'ready'\n");
  EXPECT_TRUE(t->wait_for("\nready\n")) << t->output;
  return mapped_bytes(t->pid());
}
#endif

// A fetch the process could not hold took long to be refused, and could not
// be stopped: near the limit of the address space every allocation became
// a mapping of its own, unmapped again (1,000,000 rows under a 200 MB
// address space: WS FULL after 3.9 s of processor time against 1.1-1.9 s
// for the whole fetch without the limit; 3,000,000 rows: 14 minutes, deaf
// to Ctrl-C). The rows are packed and written as they come, without an
// allocation of a row's or a cell's own, and the fetch gives up at the
// first allocation that fails: refused, it costs no more processor time
// than the same fetch that fits without the limit (here within twice it;
// it took 30 times as long). A Ctrl-C (a real SIGINT) during a fetch,
// under the same limit, ends it with INTERRUPT, its rows given up as for
// WS FULL (the statement says so until it is executed again), also where
// SQLite steps on without a row; the session goes on.
TEST(MemoryLimit, AFetchIsRefusedAsSoonAsOneThatFitsIsMadeAndCtrlCEndsIt) {
#if defined(ZOLT_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no limit on it can be set";
#else
  TempDir docs;
  {
    Term make(session(docs));
    make.type("1 ⎕SQL 'connect' 'sqlite' 'rows.db'\n"
              "1 ⎕SQL 'do' 'CREATE TABLE t AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
              "WHERE x<1000000) SELECT x, ''text''||x AS s FROM c'\n)OFF\n");
    ASSERT_EQ(make.finish(120), 0) << make.output;
  }
  std::unique_ptr<Term> fits, refused, stopped;
  const uint64_t mapped = fetch_session(fits, docs, "SELECT * FROM t", 0);
  ASSERT_GT(mapped, uint64_t(64) << 20);
  fits->type("R←1 ⎕SQL 'fetch' 'S1' 0\n⍴¨R\n)OFF\n");
  ASSERT_EQ(fits->finish(120), 0) << fits->output;
  ASSERT_NE(fits->output.find("1000000 2"), std::string::npos) << fits->output;
  // An address space of 48 MB less than the session maps once it is
  // connected (which holds its task's reserve of 64 MB for allocations):
  // from its start, as the limit of a user's shell is.
  const uint64_t space = mapped - (uint64_t(48) << 20);
  fetch_session(refused, docs, "SELECT * FROM t", space);
  refused->type("R←1 ⎕SQL 'fetch' 'S1' 0\nR\n)OFF\n");
  ASSERT_EQ(refused->finish(600), 0) << refused->output;
  EXPECT_EQ(from_line(refused->output, "R←1 ⎕SQL 'fetch'"),
            "      R←1 ⎕SQL 'fetch' 'S1' 0\n"
            "WS FULL\n"
            "      R←1 ⎕SQL 'fetch' 'S1' 0\n"
            "        ^\n"
            "      R\n"
            "old\n"
            "      )OFF\n");
  EXPECT_LT(refused->processor_seconds(), 2 * fits->processor_seconds())
      << "refused after " << refused->processor_seconds() << " s of processor time; the fetch that fits took "
      << fits->processor_seconds() << " s";

  // 1,000 rows, then SQLite steps on for ever without another.
  fetch_session(stopped, docs,
                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c WHERE x<=1000 OR x<0",
                space);
  Term& t = *stopped;
  t.type("R←1 ⎕SQL 'fetch' 'S1' 0\n");
  // Once the line is taken (echoed), an interrupt is the line's; sent until
  // the fetch ends (one that comes before the fetch begins is held for the
  // line's end).
  ASSERT_TRUE(t.wait_for("      R←1 ⎕SQL 'fetch' 'S1' 0\n")) << t.output;
  for (int sent = 0; sent < 120 && !t.wait_for("INTERRUPT\n", sent == 0 ? 0 : 0.5); ++sent) t.interrupt();
  t.type("R\n1 ⎕SQL 'fetch' 'S1' 2\n1 ⎕SQL 'execute' 'S1'\n1 ⎕SQL 'fetch' 'S1' 2\n)OFF\n");
  ASSERT_EQ(t.finish(), 0) << t.output;
  EXPECT_EQ(from_line(t.output, "R←1 ⎕SQL 'fetch'"),
            "      R←1 ⎕SQL 'fetch' 'S1' 0\n"
            "INTERRUPT\n"
            "      R←1 ⎕SQL 'fetch' 'S1' 0\n"
            "        ^\n"
            "      R\n"
            "old\n"
            "      1 ⎕SQL 'fetch' 'S1' 2\n"
            " 1 21 0 21  Rows given up at an interrupt; execute the statement again\n"
            "      1 ⎕SQL 'execute' 'S1'\n"
            " 0 0 0 0   0\n"
            "      1 ⎕SQL 'fetch' 'S1' 2\n"
            " 0 0 0 0     1\n"
            "             2\n"
            "      )OFF\n");
#endif
}

// An Edit's text that the process has no room for is refused before the
// old text goes: it had become empty, the error unsaid. The request fails
// with the reason, the old text stays, and the lines after run.
TEST(MemoryLimit, AnEditTextThatCannotBeHeldIsRefusedAndTheOldTextStays) {
#if defined(ZOLT_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no limit on it can be set";
#else
  EXPECT_EQ(limited_session("'F' ⎕WI 'New' 'Form'\n"
                            "'F.E' ⎕WI 'New' 'Edit'\n"
                            "'F.E' ⎕WI 'text' (2000000⍴'abcdefg ')\n"
                            "T←16000000⍴'xyz '\n",
                            uint64_t(16) << 20,
                            "'F.E' ⎕WI 'text' T\n"
                            "⍴'F.E' ⎕WI 'text'\n"
                            "7↑'F.E' ⎕WI 'text'\n"
                            "'after'\n",
                            "'F.E' ⎕WI 'text' T"),
            "      'F.E' ⎕WI 'text' T\n"
            "text: no room for a text of 16000000 characters\n"
            "FILE I/O ERROR\n"
            "      'F.E' ⎕WI 'text' T\n"
            "      ^\n"
            "      ⍴'F.E' ⎕WI 'text'\n"
            "2000000\n"
            "      7↑'F.E' ⎕WI 'text'\n"
            "abcdefg\n"
            "      'after'\n"
            "after\n"
            "      )OFF\n");
#endif
}

// An HTTP Get whose reply the process had no room to make into a value was
// FILE I/O ERROR with no line saying why, and "status" then read 0 0, as
// after a success. The line before the error says why, "status" gives the
// failure, and the session goes on: a Get that fits is answered, and
// "status" reads 0 0 again.
TEST(MemoryLimit, AnHttpReplyThatCannotBeHeldSaysWhyAndTheStatusIsAFailure) {
#if defined(ZOLT_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no limit on it can be set";
#else
  const std::string big(48 << 20, 'x');
  HttpTestServer server([&](const std::string& request, int) {
    const std::string body = request.rfind("GET /big", 0) == 0 ? big : "small";
    return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  });
  // Room for the reply as it comes (48 MB), not for its value besides.
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  EXPECT_EQ(limited_session("'H' ⎕WI 'new' 'HTTPClient'\nU←'" + url + "'\n",
                            uint64_t(64) << 20,
                            "'H' ⎕WI 'get' (U,'big')\n"
                            "'H' ⎕WI 'status'\n"
                            "(1⊃R),⍴3⊃R←'H' ⎕WI 'get' (U,'small')\n"
                            "'H' ⎕WI 'status'\n",
                            "'H' ⎕WI 'get' (U,'big')"),
            "      'H' ⎕WI 'get' (U,'big')\n"
            "get: no room for a reply of 50331648 bytes\n"
            "FILE I/O ERROR\n"
            "      'H' ⎕WI 'get'(U,'big')\n"
            "      ^\n"
            "      'H' ⎕WI 'status'\n"
            "0 1852402768\n"
            "      (1⊃R),⍴3⊃R←'H' ⎕WI 'get' (U,'small')\n"
            "200 5\n"
            "      'H' ⎕WI 'status'\n"
            "0 0\n"
            "      )OFF\n");
#endif
}

// Under a 600 MB address space, `-wssize 2097152` started with "WS Size =
// 2048MB" where the workspace had, tried again at three quarters, 485 MB
// (⎕WA). The banner gives the size had, as the environment's does, and a
// size had at once is given as asked.
TEST(MemoryLimit, TheBannerGivesTheWorkspaceSizeThatWasHad) {
#if defined(ZOLT_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no limit on it can be set";
#else
  TempDir docs;
  Term::Options o = session(docs, {"-wssize", "2097152"});
  o.in_child = [] {
    const rlimit space{rlim_t(600) << 20, rlim_t(600) << 20};
    if (::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(125);
  };
  Term t(o);
  t.type("⎕WA\n)OFF\n");
  ASSERT_EQ(t.finish(), 0) << t.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(t.output, m, std::regex("\nWS Size = ([0-9]+)MB, Version")) &&
              t.output.find("\n      ⎕WA\n") != std::string::npos)
      << t.output;
  const uint64_t shown = std::stoull(m[1]);
  const std::string asked = "      ⎕WA\n";
  const uint64_t free = std::stoull(t.output.substr(t.output.find(asked) + asked.size()));
  EXPECT_LT(shown, 600u) << t.output;
  // The workspace holds what ⎕WA says is free, and little more.
  EXPECT_LT(free, (shown + 1) << 20) << t.output;
  EXPECT_GT(free, (shown << 20) / 10 * 9) << t.output;
  Term plain(session(docs, {"-wssize", "300000"}));
  plain.type(")OFF\n");
  ASSERT_EQ(plain.finish(), 0) << plain.output;
  EXPECT_NE(plain.output.find("\nWS Size = 292MB, Version"), std::string::npos) << plain.output;
#endif
}

// The window interface is started at the first request; its libraries
// (the toolkit's, the fonts') end the process when an allocation fails
// while they start (SIGSEGV in the font library, SIGTRAP where GLib makes
// no thread). Where the address space has no room for them, the request is
// refused with a line saying so, as when the module cannot be loaded, and
// the session goes on; once there is room, the next request starts it.
TEST(MemoryLimit, TheWindowInterfaceIsRefusedWhereTheAddressSpaceCannotHoldIt) {
#if defined(ZOLT_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no limit on it can be set";
#else
  TempDir docs;
  Term t(session(docs, {"-wssize", "250000"}));
  t.type("'limit'\n");
  ASSERT_TRUE(t.wait_for("\nlimit\n")) << t.output;
  limit_to_room(t, uint64_t(64) << 20, true);
  t.type("'F' ⎕WI 'New' 'Form'\n"
         "'F.E' ⎕WI 'New' 'Edit'\n"
         "1+1\n"
         "'unlimit'\n");
  ASSERT_TRUE(t.wait_for("\nunlimit\n")) << t.output;
  const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(t.pid(), RLIMIT_AS, &none, nullptr), 0) << t.output;
  t.type("'F' ⎕WI 'New' 'Form'\n"
         "'F.E' ⎕WI 'New' 'Edit'\n"
         "'F.E' ⎕WI 'class'\n"
         ")OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  EXPECT_EQ(t.end_signal(), 0);
  const std::string refused = from_line(t.output, "'F' ⎕WI 'New' 'Form'");
  EXPECT_EQ(refused.substr(0, refused.find("\n", refused.find("\n") + 1) + 1),
            "      'F' ⎕WI 'New' 'Form'\n"
            "cannot start the window interface: the address space has no room for it (it takes about 256 MB)\n")
      << t.output;
  EXPECT_NE(refused.find("NONCE ERROR\n"), std::string::npos) << t.output;
  EXPECT_NE(refused.find("      'F.E' ⎕WI 'New' 'Edit'\ncannot start the window interface"), std::string::npos)
      << t.output;
  EXPECT_NE(refused.find("      1+1\n2\n"), std::string::npos) << t.output;
  EXPECT_NE(refused.find("      'F.E' ⎕WI 'class'\nEdit\n"), std::string::npos) << t.output;
#endif
}

// zolt-term in a process that can start no thread for its task: it says so
// on its standard error and ends with status 1, at the start.
TEST(ThreadLimit, ZoltTermWithNoThreadForItsTaskSaysSoAndEnds) {
  ThreadLimit limit;
  limit.set(true);
  TempDir docs;
  Term::Options o = session(docs);
  o.in_child = [&] {
    if (!limit.install_in_child()) ::_exit(125);
  };
  Term t(o);
  t.type("1+1\n");
  EXPECT_EQ(t.finish(), 1) << t.output;
  EXPECT_EQ(t.end_signal(), 0);
  EXPECT_NE(t.output.find("cannot start the session: no thread for its task (Resource temporarily unavailable)\n"),
            std::string::npos)
      << t.output;
  EXPECT_EQ(t.output.find("CLEAR WS"), std::string::npos) << t.output;
  EXPECT_GE(limit.refused(), 1);
}

// A server that can start no thread for a client's task refuses that
// client (the connection closes before the greeting) and serves the next
// once threads can be had again.
TEST(ThreadLimit, TheServerRefusesOnlyTheClientItHasNoThreadFor) {
  ThreadLimit limit;
  ServerChild server("2048", [&] {
    if (!limit.install_in_child()) ::_exit(125);
  });
  ASSERT_FALSE(server.port().empty()) << server.output();
  TempDir docs;
  const std::vector<std::string> to_server = {"-host", "127.0.0.1", "-port", server.port()};
  limit.set(true);
  {
    Term refused(session(docs, to_server));
    refused.type("2+3\n");
    EXPECT_EQ(refused.finish(), 1) << refused.output;
    EXPECT_NE(refused.output.find("cannot connect to 127.0.0.1:" + server.port()), std::string::npos)
        << refused.output;
  }
  EXPECT_TRUE(server.wait_for("zolt-server: client refused: no thread for its task (Resource temporarily unavailable)\n"))
      << server.output();
  EXPECT_TRUE(server.alive());
  limit.set(false);
  Term served(session(docs, to_server));
  served.type("2+3\n)OFF\n");
  EXPECT_EQ(served.finish(), 0) << served.output;
  EXPECT_NE(served.output.find("      2+3\n5\n"), std::string::npos) << served.output;
  EXPECT_TRUE(server.alive());
}

// A child task opened where no thread can be had is refused, and the
// object is left without a child: deleting or closing it, or ending the
// session, is done at once (nothing waits for a task that never ran). Once
// threads can be had again a child opens and runs.
TEST(ThreadLimit, AChildTaskWithNoThreadIsRefusedAndNothingWaitsForIt) {
  const char* const ends[] = {"'B' ⎕WI 'Delete'", "'B' ⎕WI 'Close'", ")OFF"};
  for (const std::string end : ends) {
    SCOPED_TRACE(end);
    ThreadLimit limit;
    TempDir docs;
    Term::Options o = session(docs);
    o.in_child = [&] {
      if (!limit.install_in_child()) ::_exit(125);
    };
    Term t(o);
    t.type("'B' ⎕WI 'New' 'APL' ('background' 1)\n'made'\n");
    ASSERT_TRUE(t.wait_for("\nmade\n")) << t.output;
    limit.set(true);
    t.type("'B' ⎕WI 'Open'\n'B' ⎕WI 'status'\n" + end + "\n'after'\n");
    if (end == ")OFF") {
      EXPECT_EQ(t.finish(), 0) << t.output;
    } else {
      ASSERT_TRUE(t.wait_for("\nafter\n")) << t.output;
      limit.set(false);
      t.type("⎕FX 'R←READY' 'R←0' 'L:→((1=''C'' ⎕WI ''status'')∨R≥6000)/0 ⋄ R←R+1+0×⎕DL 0.01 ⋄ →L'\n"
             "'C' ⎕WI 'New' 'APL' ('background' 1)\n"
             "'C' ⎕WI 'Open'\n"
             "6000>READY\n"
             "'C' ⎕WI 'Delete'\n"
             ")OFF\n");
      EXPECT_EQ(t.finish(), 0) << t.output;
      EXPECT_NE(t.output.find("      6000>READY\n1\n"), std::string::npos) << t.output;
    }
    EXPECT_NE(from_line(t.output, "'B' ⎕WI 'Open'\n")
                  .find("      'B' ⎕WI 'Open'\n"
                        "open refused by B (APL): no thread for the child task (Resource temporarily unavailable)\n"
                        "FILE I/O ERROR\n"
                        "      'B' ⎕WI 'Open'\n"
                        "      ^\n"
                        "      'B' ⎕WI 'status'\n"
                        "¯1\n"
                        "      " +
                        end + "\n"),
              std::string::npos)
        << t.output;
    EXPECT_GE(limit.refused(), 1);
  }
}

}  // namespace
}  // namespace zolt::test
