// Printouts written to files: the numbered row of names, a new printout's
// name taken in its folder (stepping past whatever has a name, never
// sharing one between jobs at once), failures and kills that leave the
// folder as it was, and a printout written over a file a dialog chose. A
// new printout is written on two roads: into an unnamed file that takes
// its name whole, or where the file system has none into a hidden one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/replacement_file.h"
#include "platform/print_file.h"
#include "support/bounded_child.h"
#include "support/file_limit.h"
#include "support/kill_at_call.h"
#include "support/special_files.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The two roads of a new printout: an unnamed file, or a hidden one.
struct Road {
  explicit Road(bool unnamed) { ReplacementFile::UseUnnamedFiles(unnamed); }
  ~Road() { ReplacementFile::UseUnnamedFiles(true); }
};
constexpr bool kRoads[] = {true, false};
const char* road_name(bool unnamed) { return unnamed ? "unnamed file" : "hidden file"; }

TEST(PrintFile, NumberedNames) {
  struct Case {
    const char* path;
    int n;
    const char* name;
  } cases[] = {
      {"/d/ZOLT Print.pdf", 1, "/d/ZOLT Print.pdf"},   {"/d/ZOLT Print.pdf", 2, "/d/ZOLT Print 2.pdf"},
      {"/d/ZOLT Print.pdf", 12, "/d/ZOLT Print 12.pdf"}, {"/d/report", 3, "/d/report 3"},
      {"/d/.pdf", 2, "/d/.pdf 2"},                       {"/d.x/name", 2, "/d.x/name 2"},
      {"a.b.pdf", 2, "a.b 2.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberedPrintFile(c.path, c.n), c.name) << c.path << " " << c.n;
}

// Whatever has a name of the row is stepped past and left as it is: a
// folder, a placeholder a killed job left (an empty file), a link that
// leads nowhere, and the ".part" files and folders of an older version.
TEST(PrintFile, ANewPrintoutStepsPastEveryNameTaken) {
  for (const bool unnamed : kRoads) {
  SCOPED_TRACE(road_name(unnamed));
  const Road road(unnamed);
  test::TempDir dir;
  const std::string first = dir.file("P.pdf");
  fs::create_directory(dir.file("P.pdf"));
  std::ofstream(dir.file("P.pdf.part")) << "cut short";
  fs::create_directory(dir.file("P 2.pdf.part"));
  std::ofstream(dir.file("P 2.pdf")).flush();
  fs::create_symlink(dir.file("nowhere"), dir.file("P 3.pdf"));
  const mode_t mask = ::umask(022);
  std::string written, problem;
  const bool ok = WriteNewPrintFile(first, bytes_of("%PDF one"), written, problem);
  ::umask(mask);
  ASSERT_TRUE(ok) << problem;
  EXPECT_EQ(written, dir.file("P 4.pdf"));
  EXPECT_EQ(read_file(written), "%PDF one");
  struct stat st {};
  ASSERT_EQ(::stat(written.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_TRUE(WriteNewPrintFile(first, bytes_of("%PDF two"), written, problem)) << problem;
  EXPECT_EQ(written, dir.file("P 5.pdf"));
  EXPECT_EQ(read_file(dir.file("P 4.pdf")), "%PDF one");
  // What was there is untouched, and nothing else is left.
  EXPECT_TRUE(fs::is_directory(dir.file("P.pdf")));
  EXPECT_EQ(read_file(dir.file("P.pdf.part")), "cut short");
  EXPECT_EQ(fs::file_size(dir.file("P 2.pdf")), 0u);
  EXPECT_TRUE(fs::is_symlink(dir.file("P 3.pdf")));
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"P 2.pdf", "P 2.pdf.part", "P 3.pdf", "P 4.pdf", "P 5.pdf", "P.pdf",
                                      "P.pdf.part"}));
  }
}

// The hidden file a job killed while writing left a minute ago goes with
// the next printout of that name (where the file system keeps the mark
// that tells it ours); one of someone else's, or a fresh one, stays.
TEST(PrintFile, AKilledJobsHiddenFileIsSwept) {
  for (const bool unnamed : kRoads) {
  SCOPED_TRACE(road_name(unnamed));
  const Road road(unnamed);
  test::TempDir dir;
  std::string ours = dir.file(".P.pdf.tmp-XXXXXX");
  const int fd = ::mkostemp(ours.data(), O_CLOEXEC);
  ASSERT_GE(fd, 0);
  mark_own_temporary(fd);
  ::close(fd);
  const std::string theirs = dir.file(".P.pdf.tmp-Ab12Cd");
  std::ofstream(theirs) << "someone's";
  const timespec old_times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
  for (const std::string& p : {ours, theirs}) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
  const bool marked = is_own_temporary(AT_FDCWD, ours.c_str());
  std::string written, problem;
  ASSERT_TRUE(WriteNewPrintFile(dir.file("P.pdf"), bytes_of("%PDF"), written, problem)) << problem;
  EXPECT_EQ(written, dir.file("P.pdf"));
  EXPECT_TRUE(fs::exists(theirs));
  if (!marked) GTEST_SKIP() << "the file system keeps no extended attributes";
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".P.pdf.tmp-Ab12Cd", "P.pdf"}));
  }
}

// A job killed while it wrote its printout (as by SIGKILL, here at each
// step of the writing) left a hidden file of the printout's bytes, which
// only a printout of that name a minute later swept. Where the file system
// has unnamed files nothing is left at all, whatever the moment: the
// printout has no name until it is whole. Elsewhere what is left is a
// hidden file marked as ours (the sweep above takes it) and perhaps the
// empty placeholder of the name it took (stepped past). The next printout
// takes the first name free.
TEST(PrintFile, AJobKilledWhileWritingLeavesNoNamedPart) {
  for (const bool unnamed : kRoads) {
    for (const long call : {SYS_openat, SYS_write, SYS_fsync, SYS_linkat, SYS_rename}) {
      SCOPED_TRACE(std::string(road_name(unnamed)) + ", killed at call " + std::to_string(call));
      const Road road(unnamed);
      test::TempDir dir;
      const std::string first = dir.file("P.pdf");
      const std::vector<uint8_t> pdf(10000, 'x');
      const int status = test::run_bounded([&] {
        std::string written, problem;
        if (!test::kill_at_call(call)) return 2;
        return WriteNewPrintFile(first, pdf, written, problem) ? 0 : 1;
      });
      // Killed (run_bounded's -1), or done without that call (0).
      EXPECT_TRUE(status == -1 || status == 0) << status;
      const std::vector<std::string> names = names_in(dir.path());
      if (status == 0) {
        EXPECT_EQ(names, std::vector<std::string>{"P.pdf"});
        EXPECT_EQ(fs::file_size(first), pdf.size());
        continue;
      }
      // Whether the file system here keeps the mark.
      const int probe = ::open(dir.file("probe").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      ASSERT_GE(probe, 0);
      mark_own_temporary(probe);
      ::close(probe);
      const bool marks = is_own_temporary(AT_FDCWD, dir.file("probe").c_str());
      fs::remove(dir.file("probe"));
      for (const std::string& name : names) {
        if (name == "P.pdf") {
          // Whole, or (a hidden file's road) the empty placeholder.
          const auto size = fs::file_size(first);
          EXPECT_TRUE(size == pdf.size() || (!unnamed && size == 0)) << size;
        } else {
          EXPECT_FALSE(unnamed) << name;
          EXPECT_TRUE(name.starts_with(".P.pdf.tmp-")) << name;
          EXPECT_TRUE(is_own_temporary(AT_FDCWD, dir.file(name).c_str()) || !marks) << name;
        }
      }
      std::string written, problem;
      ASSERT_TRUE(WriteNewPrintFile(first, bytes_of("%PDF next"), written, problem)) << problem;
      EXPECT_EQ(written, std::find(names.begin(), names.end(), "P.pdf") == names.end() ? first : dir.file("P 2.pdf"));
    }
  }
}

// Jobs writing at once, each with the same first name, each get a name of
// their own and their own bytes in it.
TEST(PrintFile, JobsAtOnceNeverShareAName) {
  for (const bool unnamed : kRoads) {
  SCOPED_TRACE(road_name(unnamed));
  const Road road(unnamed);
  test::TempDir dir;
  constexpr int kThreads = 8, kEach = 20;
  std::vector<std::vector<std::string>> written(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string path, problem;
        if (WriteNewPrintFile(dir.file("P.pdf"), bytes_of("%PDF " + std::to_string(t * kEach + i)), path, problem))
          written[t].push_back(path);
      }
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> names;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(written[t].size(), size_t(kEach));
    for (int i = 0; i < kEach; ++i) {
      names.insert(written[t][i]);
      EXPECT_EQ(read_file(written[t][i]), "%PDF " + std::to_string(t * kEach + i));
    }
  }
  EXPECT_EQ(names.size(), size_t(kThreads * kEach));
  EXPECT_EQ(names_in(dir.path()).size(), size_t(kThreads * kEach));
  }
}

// A printout that cannot be written says why, naming the file, and leaves
// the folder as it was: no placeholder, no hidden file.
TEST(PrintFile, AFailedPrintoutLeavesTheFolderAsItWas) {
  for (const bool unnamed : kRoads) {
  SCOPED_TRACE(road_name(unnamed));
  const Road road(unnamed);
  test::TempDir dir;
  std::string written, problem;
  EXPECT_FALSE(WriteNewPrintFile(dir.file("none/P.pdf"), bytes_of("%PDF"), written, problem));
  EXPECT_EQ(problem, "the printout could not be written: " + dir.file("none/P.pdf") + " (No such file or directory)");
  std::ofstream(dir.file("P.pdf")) << "an earlier printout";
  {
    // The disk fills as the printout is written.
    test::FileSizeLimit limit(100);
    EXPECT_FALSE(WriteNewPrintFile(dir.file("P.pdf"), std::vector<uint8_t>(4096, 'x'), written, problem));
  }
  EXPECT_EQ(problem, "the printout could not be written: " + dir.file("P.pdf") + " (File too large)");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"P.pdf"});
  EXPECT_EQ(read_file(dir.file("P.pdf")), "an earlier printout");
  }
}

// A file a dialog chose is written over, whole; through a link the file it
// names; what is not a regular file is refused and left alone.
TEST(PrintFile, AChosenFileIsReplacedWhole) {
  test::TempDir dir;
  std::ofstream(dir.file("chosen.pdf")) << "old";
  std::ofstream(dir.file("chosen.pdf.part")) << "left by a job cut short";
  std::string problem;
  ASSERT_TRUE(WritePrintFile(dir.file("chosen.pdf"), bytes_of("%PDF new"), problem)) << problem;
  EXPECT_EQ(read_file(dir.file("chosen.pdf")), "%PDF new");
  fs::create_symlink("chosen.pdf", dir.file("link.pdf"));
  ASSERT_TRUE(WritePrintFile(dir.file("link.pdf"), bytes_of("%PDF linked"), problem)) << problem;
  EXPECT_TRUE(fs::is_symlink(dir.file("link.pdf")));
  EXPECT_EQ(read_file(dir.file("chosen.pdf")), "%PDF linked");
  ASSERT_TRUE(test::make_fifo(dir.file("fifo.pdf")));
  EXPECT_FALSE(WritePrintFile(dir.file("fifo.pdf"), bytes_of("%PDF"), problem));
  EXPECT_EQ(problem, "the printout could not be written: " + dir.file("fifo.pdf") + " (Not a regular file)");
  EXPECT_TRUE(fs::is_fifo(dir.file("fifo.pdf")));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"chosen.pdf", "chosen.pdf.part", "fifo.pdf", "link.pdf"}));
}

}  // namespace
}  // namespace zolt
