// The page setup's file: stored beside the preference file, read back from
// the preference folder, kept when there is nothing to store or it cannot be
// written, written only when the page setup changed, and left alone when it
// is no regular file; kept with the preferences, each of whose saves stores
// it, whatever the settings.
#include "forms/page_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/preferences.h"
#include "host/settings_file.h"
#include "platform/print_spec.h"
#include "support/file_limit.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

class PageSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_config_ = old != nullptr;
    if (old) old_config_ = old;
    ::setenv("XDG_CONFIG_HOME", root_.path().c_str(), 1);
    folder_ = root_.file("zolt");
    ::mkdir(folder_.c_str(), 0700);
    file_ = folder_ + "/" + kPageSettingsFile;
    gPrintSpec.ClearFlatPageFormat();
  }
  void TearDown() override {
    KeepPageSetupWithPreferences(false);
    initialise_default_resources();
    preference_file.clear();
    gPrintSpec.ClearFlatPageFormat();
    if (had_config_)
      ::setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  std::string Read() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Preferences() const { return folder_ + "/ZOLT Preferences"; }
  // The file's identity and change time: the same when it was not written.
  std::pair<ino_t, timespec> State(const std::string& path) const {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_ino, st.st_ctim};
  }
  static bool Same(const std::pair<ino_t, timespec>& a, const std::pair<ino_t, timespec>& b) {
    return a.first == b.first && a.second.tv_sec == b.second.tv_sec && a.second.tv_nsec == b.second.tv_nsec;
  }

  test::TempDir root_;
  std::string folder_, file_, old_config_;
  bool had_config_ = false;
};

TEST_F(PageSetupTest, StoreAndGetBack) {
  const std::vector<uint8_t> format = {0, 1, 2, 0xFF, 'P', 'M', 0};
  gPrintSpec.SetFlatPageFormat(format);
  EXPECT_EQ(StorePageSetupPreferences(Preferences().c_str()), 0);
  EXPECT_EQ(Read(), std::string(format.begin(), format.end()));
  gPrintSpec.ClearFlatPageFormat();
  EXPECT_EQ(GetPageSetupPreferences(), 0);
  ASSERT_NE(gPrintSpec.GetFlatPageFormat(), nullptr);
  EXPECT_EQ(*gPrintSpec.GetFlatPageFormat(), format);
}

TEST_F(PageSetupTest, NoFileIsNoError) {
  EXPECT_EQ(GetPageSetupPreferences(), 0);
  EXPECT_EQ(gPrintSpec.GetFlatPageFormat(), nullptr);
}

TEST_F(PageSetupTest, NothingToStoreKeepsTheFile) {
  std::ofstream(file_, std::ios::binary) << "old";
  EXPECT_EQ(StorePageSetupPreferences(Preferences().c_str()), 0);
  EXPECT_EQ(Read(), "old");
}

TEST_F(PageSetupTest, FailedStoreKeepsTheOldRecord) {
  std::ofstream(file_, std::ios::binary) << "old";
  gPrintSpec.SetFlatPageFormat({1, 2, 3});
  // The new file cannot be written whole (a full disk).
  int result;
  {
    zolt::test::FileSizeLimit full(2);
    result = StorePageSetupPreferences(Preferences().c_str());
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Read(), "old");
}

TEST_F(PageSetupTest, OversizedFileIsRefused) {
  std::ofstream(file_, std::ios::binary) << std::string(kMaxPageSettingsSize + 1, 'x');
  EXPECT_EQ(GetPageSetupPreferences(), -1);
  EXPECT_EQ(gPrintSpec.GetFlatPageFormat(), nullptr);
}

// A page setup stored again unchanged leaves the file as it is; a new one
// replaces it.
TEST_F(PageSetupTest, StoredOnlyWhenItChanged) {
  gPrintSpec.SetFlatPageFormat({1, 2, 3});
  ASSERT_EQ(StorePageSetupPreferences(Preferences().c_str()), 0);
  const auto written = State(file_);
  ASSERT_EQ(StorePageSetupPreferences(Preferences().c_str()), 0);
  EXPECT_TRUE(Same(State(file_), written));
  gPrintSpec.SetFlatPageFormat({4, 5});
  ASSERT_EQ(StorePageSetupPreferences(Preferences().c_str()), 0);
  EXPECT_FALSE(Same(State(file_), written));
  EXPECT_EQ(Read(), "\x04\x05");
}

// A FIFO, a folder or a file too large in the page setup's place is named
// as the settings files are, not read (a FIFO's open would hold the start),
// and never written over: the page setup stays the default.
TEST_F(PageSetupTest, AFileThatIsNoPageSetupIsSkippedAndKept) {
  enum Kind { kFifo, kFolder, kTooLarge };
  const struct {
    Kind kind;
    const char* why;
  } cases[] = {{kFifo, "a FIFO"}, {kFolder, "a folder"}, {kTooLarge, "too large"}};
  take_settings_notes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    switch (c.kind) {
      case kFifo: ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); break;
      case kFolder: ASSERT_EQ(::mkdir(file_.c_str(), 0700), 0); break;
      case kTooLarge:
        std::ofstream(file_, std::ios::binary) << std::string(kMaxPageSettingsSize + 1, 'x');
        break;
    }
    const auto before = State(file_);
    gPrintSpec.ClearFlatPageFormat();
    EXPECT_EQ(GetPageSetupPreferences(), -1);
    EXPECT_EQ(gPrintSpec.GetFlatPageFormat(), nullptr);
    if (c.kind != kTooLarge) {
      EXPECT_EQ(take_settings_notes().size(), 1u);
    }
    gPrintSpec.SetFlatPageFormat({7, 8, 9});
    EXPECT_EQ(StorePageSetupPreferences(Preferences().c_str()), 0);
    EXPECT_TRUE(Same(State(file_), before));
    std::filesystem::remove_all(file_);
  }
}

// Kept with the preferences: read as they are read; each save stores a page
// setup chosen since, though no setting changed (the preference file is not
// written then), and an unchanged one not again; one that cannot be written
// fails the save, which names its file, and is stored by the next save.
TEST_F(PageSetupTest, KeptWithThePreferencesThroughEachOfTheirSaves) {
  KeepPageSetupWithPreferences(true);
  const std::vector<uint8_t> old = {1, 1, 1};
  std::ofstream(file_, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 3);
  const char* argv[] = {"zolt"};
  initialise_default_resources();
  process_resources(1, argv);
  ASSERT_NE(gPrintSpec.GetFlatPageFormat(), nullptr);
  EXPECT_EQ(*gPrintSpec.GetFlatPageFormat(), old);

  // Unchanged: nothing is written.
  const auto read = State(file_);
  EXPECT_TRUE(save_resources());
  EXPECT_TRUE(Same(State(file_), read));
  EXPECT_FALSE(std::filesystem::exists(Preferences()));

  // A page setup chosen: stored by the next save alone.
  gPrintSpec.SetFlatPageFormat({2, 2});
  {
    zolt::test::FileSizeLimit full(1);
    errno = 0;
    EXPECT_FALSE(save_resources());
    EXPECT_NE(errno, 0);
    EXPECT_EQ(preferences_not_saved(errno).rfind("The preferences were not saved: " + file_ + ": ", 0), 0u)
        << preferences_not_saved(errno);
  }
  EXPECT_EQ(Read(), "\x01\x01\x01");
  EXPECT_TRUE(save_resources());
  EXPECT_EQ(Read(), "\x02\x02");
  EXPECT_FALSE(std::filesystem::exists(Preferences()));

  // With a setting changed too, both are written, and the next start reads
  // the page setup back.
  gPrintSpec.SetFlatPageFormat({3});
  prefs.debug = 1;
  EXPECT_TRUE(save_resources());
  EXPECT_EQ(Read(), "\x03");
  std::ifstream prefsFile(Preferences());
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(prefsFile), {}).find("*debug: True"), std::string::npos);
  gPrintSpec.ClearFlatPageFormat();
  initialise_default_resources();
  process_resources(1, argv);
  ASSERT_NE(gPrintSpec.GetFlatPageFormat(), nullptr);
  EXPECT_EQ(*gPrintSpec.GetFlatPageFormat(), std::vector<uint8_t>{3});
  EXPECT_EQ(prefs.debug, 1);
}

}  // namespace
}  // namespace zolt
