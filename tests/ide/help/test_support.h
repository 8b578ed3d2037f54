// Helpers of the help tests: font-code words from UTF-8, a launcher and a
// presenter that record what they are asked, a scratch folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/translate.h"
#include "host/utf8.h"
#include "ide/help/help.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt::testing_help {

// A UTF-8 text in the font code, as a text window holds it.
inline std::string font(std::string_view utf8) {
  std::string out;
  for (char32_t c : decode_utf8(utf8)) out += char(fontout(convert_from_unicode(c)));
  return out;
}

struct RecordingLauncher : UrlLauncher {
  std::vector<std::string> urls;
  // When set, every launch fails at once with this reason.
  std::string refuse;
  // Failures handed out by the next TakeLateFailures.
  std::vector<Failure> late;
  bool LaunchURL(const std::string& url) override {
    urls.push_back(url);
    return refuse.empty();
  }
  std::string LastFailure() const override { return refuse; }
  std::vector<Failure> TakeLateFailures() override {
    std::vector<Failure> taken;
    taken.swap(late);
    return taken;
  }
};

struct RecordingPresenter : HelpPresenter {
  struct Box {
    std::string text, caption;
    int flags;
  };
  std::vector<Box> boxes;
  std::vector<int> cursors;
  int dialogs = 0;
  bool dialog_ok = true;
  void MessageBox(std::string_view text, std::string_view caption, int flags) override {
    boxes.push_back({std::string(text), std::string(caption), flags});
  }
  void SetCursor(int c) override { cursors.push_back(c); }
  bool ShowSearchDialog() override {
    dialogs++;
    return dialog_ok;
  }
};

// A fresh folder under the test's temporary folder, removed at the end.
struct ScratchFolder {
  std::filesystem::path path;
  explicit ScratchFolder(const std::string& name) {
    path = std::filesystem::temp_directory_path() / ("zolt_help_test_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zolt::testing_help
