// The page setup's file: stored beside the preference file, read back from
// the preference folder, kept when there is nothing to store or it cannot be
// written.
#include "forms/page_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace zolt
