// The Image object in zolt-term when the machine says no, the steps
// as a user types them: a full TMPDIR (a tmpfs of 8 MB of its own) and a
// limit on the size of files (10 MB, SIGXFSZ as a new process has it). An
// image that the library's memory does not hold goes to its cache on disk,
// under TMPDIR: a full file system ended the session with SIGBUS, the limit
// with SIGXFSZ. Each request answers FILE I/O ERROR now, the line before
// naming the cause, the images stay as they were, and the session goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/term_child.h"
#include "support/small_tmpfs.h"
#include "support/tempdir.h"

namespace {

using zolt::test::Term;
using zolt::test::TempDir;

// Whether a tmpfs can be mounted here, asked of a child of its own.
bool can_mount_tmpfs(const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) _exit(zolt::test::mount_small_tmpfs(folder, 1 << 20) ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the lines in zolt-term (its standard error joined) with `in_child`
// run before it starts; the session's output, which must end with status 0.
std::string session(const std::vector<std::string>& lines, const std::vector<std::pair<std::string, std::string>>& env,
                    const std::function<void()>& in_child) {
  Term::Options o;
  o.with_stderr = true;
  o.env = env;
  o.in_child = in_child;
  Term t(o);
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  t.type(input + ")OFF\n");
  EXPECT_EQ(t.finish(120), 0) << "ended by signal " << t.end_signal() << "\n" << t.output;
  return t.output;
}

// Each expected piece found in the output, in order.
void expect_in_order(const std::string& output, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    const size_t found = output.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing: " << piece << "\n---\n" << output;
    at = found + piece.size();
  }
}

// Echoed input lines, as the session shows them.
std::string typed(const std::string& line) { return "      " + line + "\n"; }

// The lines both tests type, up to what each then asks of L (lines 13 on):
// an image too big for the library's memory (line 2, I's size asked at 3),
// a file whose image takes 72 MB in the library's cache (K), then 200 MB in
// the library's memory (256 MiB), so that what comes beside it (J's load of
// the file, line 11) goes to disk.
std::vector<std::string> images_beside(const std::string& big, std::vector<std::string> then) {
  std::vector<std::string> lines = {
      "'I' ⎕WI 'New' 'Image' ('scale' 3)",
      "'I' ⎕WI 'imagesize' (10 10)",
      "'I' ⎕WI 'imagesize' (6000 6000)",
      "'I' ⎕WI 'imagesize'",
      "'K' ⎕WI 'New' 'Image' ('scale' 3)",
      "'K' ⎕WI 'imagesize' (3000 3000)",
      "'K' ⎕WI 'Save' '" + big + "'",
      "'K' ⎕WI 'Delete'",
      "'L' ⎕WI 'New' 'Image' ('scale' 3)",
      "'L' ⎕WI 'imagesize' (5000 5000)",
      "'J' ⎕WI 'New' 'Image' ('scale' 3)",
      "'J' ⎕WI 'Load' '" + big + "'",
      "'J' ⎕WI 'imagecount'",
  };
  lines.insert(lines.end(), then.begin(), then.end());
  return lines;
}

TEST(ImageWhenTheMachineSaysNo, AFullTemporaryFolderIsAFileIOError) {
  TempDir dir;
  const std::string tmpdir = dir.file("tmp");
  std::filesystem::create_directory(tmpdir);
  if (!can_mount_tmpfs(tmpdir)) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string big = dir.file("big.jpg");
  const std::vector<std::string> lines =
      images_beside(big, {"'L' ⎕WI 'Transform' 'Flip'", "'L' ⎕WI 'imagesize'", "1+1"});
  const std::string output =
      session(lines, {{"TMPDIR", tmpdir}}, [&] {
        if (!zolt::test::mount_small_tmpfs(tmpdir, 8 << 20)) _exit(125);
      });
  const std::string full = ": No space left on device)\nFILE I/O ERROR\n";
  const std::string no_room = "the image library has no room for ";
  const std::string disk = "(its disk for images, " + tmpdir + "/zolt-magick-";
  expect_in_order(output, {
                              typed(lines[2]), "imagesize: " + no_room + "6000 by 6000 pixels " + disk, full,
                              typed(lines[3]), "10 10\n",
                              typed(lines[11]), "load: " + big + " " + no_room + "its images " + disk, full,
                              typed(lines[12]), "0\n",
                              typed(lines[13]), "Flip: " + no_room + "5000 by 5000 pixels " + disk, full,
                              typed(lines[14]), "5000 5000\n",
                              typed(lines[15]), "2\n",
                          });
}

TEST(ImageWhenTheMachineSaysNo, ALimitOnTheSizeOfFilesIsAFileIOError) {
  TempDir dir;
  const std::string big = dir.file("big.jpg"), bmp = dir.file("big.bmp");
  // L saved as 75 MB of BMP.
  const std::vector<std::string> lines =
      images_beside(big, {"'L' ⎕WI 'Save' '" + bmp + "'", "'L' ⎕WI 'imagesize'", "1+1"});
  const std::string output = session(lines, {}, [] {
    // The limit, and SIGXFSZ as a new process has it: the program itself
    // must not be ended by it.
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 10 << 20;
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  const std::string too_large = ": File too large)\nFILE I/O ERROR\n";
  const std::string no_room = "the image library has no room for ";
  expect_in_order(output, {
                              typed(lines[2]), "imagesize: " + no_room + "6000 by 6000 pixels (its disk for images, ",
                              too_large,
                              typed(lines[3]), "10 10\n",
                              typed(lines[11]), "load: " + big + " " + no_room + "its images (its disk for images, ",
                              too_large,
                              typed(lines[12]), "0\n",
                              typed(lines[13]), "save: cannot write " + bmp + ": File too large\nFILE I/O ERROR\n",
                              typed(lines[14]), "5000 5000\n",
                              typed(lines[15]), "2\n",
                          });
  EXPECT_FALSE(std::filesystem::exists(bmp));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
