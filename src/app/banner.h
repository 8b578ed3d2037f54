// The banner a session starts with: the system's name, a notice line, and
// the size of the workspace with the version.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zolt {

// The version's three numbers (major, minor, fix level); 0 without a
// packaged release.
inline constexpr int kVersion[3] = {0, 0, 0};

inline constexpr const char* kBannerName = "ZOLT for Macintosh";
inline constexpr const char* kBannerNotice = "Type )OFF to end the session.";

// The size and version line for a workspace of `kb` kilobytes: in KB below
// 1024 KB, in MB with one decimal below 102400 KB, else in whole MB.
inline std::string banner_size_line(uint32_t kb) {
  char buf[96];
  if (kb < 1024)
    std::snprintf(buf, sizeof buf, "WS Size = %dKB, Version = %d.%d.%d %s", int(kb), kVersion[0], kVersion[1],
                  kVersion[2], "");
  else if (kb < 102400)
    std::snprintf(buf, sizeof buf, "WS Size = %1.1fMB, Version = %d.%d.%d %s", kb / 1024.0, kVersion[0],
                  kVersion[1], kVersion[2], "");
  else
    std::snprintf(buf, sizeof buf, "WS Size = %dMB, Version = %d.%d.%d %s", int(kb / 1024), kVersion[0],
                  kVersion[1], kVersion[2], "");
  return buf;
}

// The whole banner, each line ended by a new line.
inline std::string session_banner(uint32_t kb) {
  return std::string(kBannerName) + "\n" + kBannerNotice + "\n" + banner_size_line(kb) + "\n";
}

}  // namespace zolt
