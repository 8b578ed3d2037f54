// Whether other users can reach a file: as root a test runs programs under
// other ids, which need every folder above the program to let them pass (a
// clone in a private temporary folder does not).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace zolt::test {

// The first folder above `path` that other users cannot pass, or "".
inline std::string folder_closed_to_others(const std::string& path) {
  namespace fs = std::filesystem;
  for (fs::path p = fs::path(path).parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return p.string();
  }
  return {};
}

}  // namespace zolt::test
