// The task header: the 11384 bytes below the workspace base, built when the
// task starts and never saved. Fields are addressed by their distance below
// the base: field `below` occupies the bytes from ws - below upwards. Fields
// that hold a place in this area keep it as a negative offset from the base
// (two's complement in the 32-bit field). Host texts that the original held
// by pointer (temporary file names, help file, library-10 folder) live in the
// task's C++ state; their header words hold the index of the text there.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt::th {

inline constexpr uint32_t printwidth = 11382;   // i16, the task's copy of ⎕PW
inline constexpr uint32_t promptrepl = 11380;   // i16, ⎕PR as a code, negative when empty
inline constexpr uint32_t timefmt = 11378;      // u16, the time-format word
inline constexpr uint32_t usernum = 11376;      // i32, from the `id` preference
inline constexpr uint32_t account = 11372;      // u32, the task's account number (⎕ID)
inline constexpr uint32_t wssize = 11368;       // u32, the workspace size
inline constexpr uint32_t termtype = 11364;     // u32, ⎕TT
inline constexpr uint32_t synbuf = 11360;       // 256 bytes: parser recovery point (its place only)
inline constexpr uint32_t lexbuf = 11104;       // 256 bytes: tokeniser recovery point (its place only)
inline constexpr uint32_t cmdbuf = 10848;       // 512 bytes: text handed over by sup_svbf
inline constexpr uint32_t starttime = 10336;    // u32, ms since midnight at task start
inline constexpr uint32_t keytime = 10332;      // u32, ms spent waiting for the keyboard
inline constexpr uint32_t waitstart = 10328;    // u32, ms since midnight when the wait began
inline constexpr uint32_t attncount = 10324;    // i16, interrupts counted since the last raised
inline constexpr uint32_t attnswitch = 10322;   // i16, non-zero while attention handling is on
inline constexpr uint32_t supdsct = 10320;      // 808 bytes: the component-file descriptor
inline constexpr uint32_t tabs = 9512;          // 36 bytes: host tab table
inline constexpr uint32_t names = 9476;         // 4 x u32: temp name 1, temp name 2, help file, library 10
inline constexpr uint32_t fileext = 9460;       // 4 characters, ".aws" normally
inline constexpr uint32_t libtable = 9456;      // 10 rows of 255 characters (internal code)
inline constexpr uint32_t filename = 6904;      // 1024 bytes: the path left by wsset
inline constexpr uint32_t dspacename = 5880;    // length byte + up to 120 characters
inline constexpr uint32_t sysmsg = 5758;        // u8, 1 while a message of the system is printed
inline constexpr uint32_t startflags = 5756;    // u8, 2: an initial workspace is to be loaded
inline constexpr uint32_t hostreq = 5754;       // i16, 0 none, 1 edit, 2 prompt
inline constexpr uint32_t editcol = 5752;       // u32, cursor column of an edit request
inline constexpr uint32_t editorname = 5748;    // 32 bytes, font code, NUL-terminated
inline constexpr uint32_t copylib = 5712;       // i32, )COPY library number
inline constexpr uint32_t copycount = 5708;     // u32, )COPY object count
inline constexpr uint32_t copyflags = 5704;     // u8, 2 while the source is being loaded
inline constexpr uint32_t wsfirst = 5700;       // 30 bytes: the first bytes of a workspace file
inline constexpr uint32_t channelbuf = 4096;    // 1024 bytes of pseudo-file channel text
inline constexpr uint32_t wsnamebuf = 3072;     // 260 bytes: a typed workspace name: length byte,
                                                // up to 255 characters and a blank
inline constexpr uint32_t activename = 2808;    // 256 bytes: the active workspace's full name,
                                                // length byte and up to 255 characters
inline constexpr uint32_t scratch0 = 2048;      // eight buffers: one of 252, seven of 256 bytes
inline constexpr uint32_t kScratchSizes[8] = {252, 256, 256, 256, 256, 256, 256, 256};

inline constexpr uint32_t kLibRows = 10;
inline constexpr uint32_t kLibRowLen = 255;
inline constexpr uint32_t kDspaceMax = 120;

// Start flags and host requests.
inline constexpr uint8_t START_LOADWS = 2;
enum HostRequest : int16_t { REQ_NONE = 0, REQ_EDIT = 1, REQ_PROMPT = 2 };

// Place of the header field `below` as stored in a workspace pointer field.
inline uint32_t hostoff(uint32_t below) { return uint32_t(-int64_t(below)); }

}  // namespace zolt::th
