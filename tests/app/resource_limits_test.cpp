// The programs where the machine says no: a session whose memory runs out
// under a limit on its address space. What the user had stays, the program
// says what went wrong, and the session goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/term_child.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZOLT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLT_ADDRESS_SANITIZER 1
#endif
#endif

// The address space a process has mapped, in bytes.
uint64_t mapped_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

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
// large as the vector and past any room the limit leaves) cannot be had, nor
// can a series twice as long. Each is refused with an error named in the
// session, the workspace, the chart and the transfer file written before
// stay as they were, and the lines after run as ever.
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

}  // namespace
}  // namespace zolt::test
