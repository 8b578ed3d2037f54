// The ⎕SQL glue's driver loading: short names in the bin folder, anything
// else a path, and drivers that lack an entry point. (The keywords are
// tested by the transcripts under tests/transcripts/host/.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/host_utils.h"
#include "host/sql_glue.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;

// Runs in a folder and goes back to where it was.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(SqlGlue, ShortNamesAreLookedForInTheBinFolder) {
  SqlConnection conn;
  ASSERT_EQ(load_driver("sqlfixture", conn, 7), 0);
  EXPECT_NE(conn.bundle, nullptr);
  EXPECT_EQ(conn.tie, 7);
  EXPECT_NE(conn.entry.unknown, nullptr);
  EXPECT_EQ(conn.entry.version, nullptr);  // optional, and missing here
  SqlConnection real;
  ASSERT_EQ(load_driver("sqlite", real, 1), 0);
  EXPECT_NE(real.entry.version, nullptr);
  SqlConnection none;
  EXPECT_EQ(load_driver("nosuch", none, 1), 88);
  EXPECT_EQ(none.bundle, nullptr);
  // Lacking a required entry point: 80, and nothing is kept.
  SqlConnection broken;
  EXPECT_EQ(load_driver("sqlbroken", broken, 1), 80);
  EXPECT_EQ(broken.bundle, nullptr);
  EXPECT_EQ(broken.entry.connect, nullptr);
}

TEST(SqlGlue, NamesOfTwentyFourCharactersAndNamesWithFoldersArePaths) {
  test::TempDir dir;
  const std::string fixture = get_apl_path("bin", "sqlfixture.so");
  ASSERT_TRUE(fs::exists(fixture));
  // The same driver under names of 23 and 24 characters, in the current
  // folder: only the longer one is a path.
  const std::string name23(23, 'd'), name24(24, 'd');
  fs::copy_file(fixture, dir.file(name23));
  fs::copy_file(fixture, dir.file(name24));
  InFolder in(dir.path());
  SqlConnection shorter, longer, absolute;
  EXPECT_EQ(load_driver(name23.c_str(), shorter, 1), 88);  // looked for as bin/ddd….so
  EXPECT_EQ(load_driver(name24.c_str(), longer, 1), 0);
  EXPECT_EQ(load_driver(dir.file(name23).c_str(), absolute, 1), 0);
}

}  // namespace
}  // namespace zolt
