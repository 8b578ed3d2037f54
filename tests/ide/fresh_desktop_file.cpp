// Each test of the environment starts with an empty desktop file (the
// places of windows). The program reads that file once, at its start; a
// test program starts the environment many times, and a place one test
// left (a session window closed where that test put it) would open the
// next test's window there. Linked into the environment's test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forms/ini_file.h"
#include "ide/shell/environment.h"

namespace {

class FreshDesktopFile : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::filesystem::remove(path_);
    delete zolt::gDesktopFile;
    zolt::gDesktopFile = new zolt::TMemIniFile(path_.c_str());
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    delete zolt::gDesktopFile;
    zolt::gDesktopFile = nullptr;
    std::filesystem::remove(path_);
  }

 private:
  // In the test's own temporary folder.
  std::string path_ = (std::filesystem::temp_directory_path() / "ZOLT Desktop Preferences").string();
};

const bool fresh_desktop_file_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDesktopFile);
  return true;
}();

}  // namespace
