// The banner the programs print when a session starts.
#pragma once

namespace zolt {
inline constexpr const char* kBanner = "ZOLT APL";
}
