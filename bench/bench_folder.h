// A private folder for a benchmark's files, removed when it is done.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zolt::bench {

// A folder of its own, removed afterwards.
struct Folder {
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "zolt-bench-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    path = t;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string path;
};

}  // namespace zolt::bench
