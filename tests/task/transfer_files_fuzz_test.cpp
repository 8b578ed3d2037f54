// Transfer files are outside input: )IN of random files and of mutated
// copies of a file that )OUT wrote refuses them or defines objects, never
// crashes, hangs or damages the workspace. The heap is verified before every
// line, and a variable that no file names keeps its value.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "support/transcript.h"

namespace zolt::test {
namespace {

// Runs the session in the folder (its documents folder and working folder).
class InFolder {
 public:
  explicit InFolder(const std::string& dir) {
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR")) docs_ = d;
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd) cwd_ = cwd;
    std::free(cwd);
    ::setenv("XDG_DOCUMENTS_DIR", dir.c_str(), 1);
    ok_ = ::chdir(dir.c_str()) == 0;
  }
  ~InFolder() {
    if (!cwd_.empty() && ::chdir(cwd_.c_str()) != 0) return;
    if (docs_.empty())
      ::unsetenv("XDG_DOCUMENTS_DIR");
    else
      ::setenv("XDG_DOCUMENTS_DIR", docs_.c_str(), 1);
  }
  bool ok() const { return ok_; }

 private:
  std::string docs_, cwd_;
  bool ok_ = false;
};

void expect_sound(const SessionRun& run) {
  EXPECT_TRUE(run.heap_error.empty()) << run.heap_error << " before line " << run.lines_read;
  EXPECT_EQ(run.output.find("SYSTEM ERROR"), std::string::npos) << run.output;
}

// A record of the file: its mark, up to 71 bytes of text, blanks, 0xF8 and
// a line end.
std::string record(char mark, const std::string& text) {
  std::string r(1, mark);
  r += text.substr(0, 71);
  r.resize(79, ' ');
  r += "\xF8\r\n";
  return r;
}

TEST(TransferFilesFuzz, RandomAndMutatedFilesAreRefusedOrDefinedSafely) {
  TempDir dir;
  InFolder folder(dir.path());
  ASSERT_TRUE(folder.ok());
  SessionRun out = run_session(typed_lines({
      "V←2 3⍴⍳6",
      "W←'hello' (1 2.5) (⊂'x' 7) (0⍴⊂'ab') (2 2⍴(1 2)(⊂'AB')(,3)(0⍴⊂1 2))",
      "F←0.1 ¯2E¯7 1E300",
      "C←2 2⍴'ab''c'",
      "∇Z←A PLUS B",
      "Z←A+B",
      "∇",
      ")OUT BASE",
  }));
  expect_sound(out);
  std::ifstream in(dir.file("BASE.atf"), std::ios::binary);
  const std::string base((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(base.size(), 82u * 8);

  std::mt19937 rng(20261213);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  // Characters of expressions and records, in the file's code (those of the
  // file that )OUT wrote), and marks.
  std::string alphabet;
  for (char c : base)
    if (alphabet.find(c) == std::string::npos) alphabet += c;
  const std::string marks = std::string("X *") + "\xE7\x40\x5C" + std::string(1, '\0') + "?";
  std::vector<std::string> lines = {"SENT←'SAFE' (1 2 3)"};
  constexpr int kFiles = 300;
  for (int k = 0; k < kFiles; k++) {
    std::string f;
    switch (k % 3) {
      case 0: {  // the file that )OUT wrote, with bytes changed, cut or doubled
        f = base;
        const size_t changes = 1 + pick(8);
        for (size_t i = 0; i < changes; i++) {
          const size_t at = pick(f.size());
          switch (pick(3)) {
            case 0: f[at] = char(rng()); break;
            case 1: f[at] = alphabet[pick(alphabet.size())]; break;
            default: f.insert(at, f.substr(at, pick(100))); break;
          }
        }
        if (pick(4) == 0) f.resize(pick(f.size()));
        break;
      }
      case 1: {  // records of random text under random marks
        const size_t n = 1 + pick(6);
        for (size_t i = 0; i < n; i++) {
          std::string text = std::string(1, "ANCF"[pick(4)]) + "Q" + std::to_string(pick(5));
          const size_t len = pick(140);
          while (text.size() < len) text += alphabet[pick(alphabet.size())];
          f += record(marks[pick(marks.size())], text);
        }
        break;
      }
      default:  // bytes
        f.resize(pick(400));
        for (char& c : f) c = char(rng());
        break;
    }
    std::ofstream(dir.file("R" + std::to_string(k) + ".atf"), std::ios::binary) << f;
    lines.push_back(")IN R" + std::to_string(k));
  }
  lines.push_back("SENT≡'SAFE' (1 2 3)");
  const SessionRun run = run_session(typed_lines(lines));
  expect_sound(run);
  EXPECT_EQ(run.lines_read, 0u);
  const std::string tail = "      SENT≡'SAFE' (1 2 3)\n1\n      \n";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail) << run.output.substr(run.output.size() - 400);
}

}  // namespace
}  // namespace zolt::test
