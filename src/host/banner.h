// The banner a session starts with: the system's name, a notice line, and
// the size of the workspace with the version.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/host_utils.h"

namespace zolt {

inline constexpr const char* kBannerName = "ZOLT for Linux";
inline constexpr const char* kBannerNotice = "Type )OFF to end the session.";

// The version as the banner shows it: major.minor.fix.
inline std::string version_text() {
  const VersionRecord& v = version();
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.fix);
}

// The size and version line for a workspace of `kb` kilobytes: in KB below
// 1024 KB, in MB with one decimal below 102400 KB, else in whole MB.
inline std::string banner_size_line(uint32_t kb) {
  char size[32];
  if (kb < 1024)
    std::snprintf(size, sizeof size, "%dKB", int(kb));
  else if (kb < 102400)
    std::snprintf(size, sizeof size, "%1.1fMB", kb / 1024.0);
  else
    std::snprintf(size, sizeof size, "%dMB", int(kb / 1024));
  // The version is followed by a blank and an empty text.
  return "WS Size = " + std::string(size) + ", Version = " + version_text() + " ";
}

// The whole banner, each line ended by a new line.
inline std::string session_banner(uint32_t kb) {
  return std::string(kBannerName) + "\n" + kBannerNotice + "\n" + banner_size_line(kb) + "\n";
}

}  // namespace zolt
