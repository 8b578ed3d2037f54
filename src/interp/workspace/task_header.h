// The task header: the 11384 bytes below the workspace base, built when the
// task starts and never saved. Fields are addressed by their distance below
// the base. Fields that hold a place in this area keep it as a negative
// offset from the base (two's complement in the 32-bit field).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt::th {

inline constexpr uint32_t printwidth = 11382;   // i16, the task's copy of ⎕PW
inline constexpr uint32_t promptrepl = 11380;   // i16, ⎕PR as a code, negative when empty
inline constexpr uint32_t timefmt = 11378;      // u16
inline constexpr uint32_t usernum = 11376;      // i32
inline constexpr uint32_t account = 11372;      // u32
inline constexpr uint32_t wssize = 11368;       // u32, the workspace size
inline constexpr uint32_t termtype = 11364;     // u32
inline constexpr uint32_t synbuf = 11360;       // parser recovery point (its place only)
inline constexpr uint32_t lexbuf = 11104;       // tokeniser recovery point (its place only)
inline constexpr uint32_t tabs = 9512;          // 36 bytes: host tab table
inline constexpr uint32_t channelbuf = 4096;    // 1024 bytes of pseudo-file channel text
inline constexpr uint32_t scratch0 = 2048;      // eight buffers: one of 252, seven of 256 bytes
inline constexpr uint32_t kScratchSizes[8] = {252, 256, 256, 256, 256, 256, 256, 256};

// Place of the header field `below` as stored in a workspace pointer field.
inline uint32_t hostoff(uint32_t below) { return uint32_t(-int64_t(below)); }

}  // namespace zolt::th
