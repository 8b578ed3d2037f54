// The component-file format: a file of 256-byte blocks whose tables (master
// directory, free-space queue, user table, file tables, record directories,
// access matrices, component headers) are 32-bit words, most significant
// byte first, on every host. Blocks are kept in memory as they lie in the
// file; every word goes through the accessors below.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace zolt::cf {

inline constexpr uint32_t kBlock = 256;
using Block = std::array<uint8_t, kBlock>;

// A new file's free space: from block 5 for 8388602 blocks, so that no block
// at or past kEndBlock is ever used and the file stays below 2^31 bytes.
inline constexpr uint32_t kFirstFree = 5;
inline constexpr uint32_t kFreeBlocks = 0x7FFFFA;
inline constexpr uint32_t kEndBlock = kFirstFree + kFreeBlocks;

inline constexpr int32_t kNoLimit = 2147483647;
inline constexpr int32_t kUserTied = 1000;   // the one user of a tied file
inline constexpr int32_t kOwnerMaskNew = -65;  // every right but erasing (64)
inline constexpr uint32_t kConst56 = 56;

constexpr uint32_t tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}
inline constexpr uint32_t TAG_MDIR = tag("MDIR"), TAG_FQUE = tag("FQUE"), TAG_UTAB = tag("UTAB"),
                          TAG_FTAB = tag("FTAB"), TAG_RDIR = tag("RDIR"), TAG_COMP = tag("COMP"),
                          TAG_AMAT = tag("AMAT");

inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
// Word i of a block or of a longer buffer.
inline uint32_t W(const uint8_t* b, uint32_t i) { return be32(b + 4 * i); }
inline int32_t Wi(const uint8_t* b, uint32_t i) { return int32_t(be32(b + 4 * i)); }
inline void SW(uint8_t* b, uint32_t i, uint32_t v) { put_be32(b + 4 * i, v); }
inline uint32_t W(const Block& b, uint32_t i) { return W(b.data(), i); }
inline int32_t Wi(const Block& b, uint32_t i) { return Wi(b.data(), i); }
inline void SW(Block& b, uint32_t i, uint32_t v) { SW(b.data(), i, v); }
inline void clear(Block& b) { b.fill(0); }

// Master directory (block 0).
namespace md {
inline constexpr uint32_t utab = 2;  // block of the user table
inline constexpr uint32_t fque = 3;  // first block of the free-space queue
}  // namespace md

// Free-space queue (two blocks, handled as one 512-byte unit).
namespace fq {
inline constexpr uint32_t count = 2;
inline constexpr uint32_t first = 16;  // byte of extent 0: {first block, blocks}
inline constexpr uint32_t kMax = 62;
inline constexpr uint32_t kBytes = 512;
}  // namespace fq

// User table.
namespace ut {
inline constexpr uint32_t count = 2;
inline constexpr uint32_t first = 28;  // byte of entry 0: {user, file-table block, 0}
inline constexpr uint32_t kEntry = 12;
inline constexpr uint32_t kMax = 19;
}  // namespace ut

// File table of one user; file entry i (from 1) at byte 32 + 16 i of the run.
namespace ft {
inline constexpr uint32_t length = 1, user = 2, space_limit = 3, bytes_used = 4, file_limit = 5, nfiles = 6,
                          new_file_limit = 7;
inline constexpr uint32_t kFirstEntries = 13;  // in the first block, from byte 48
inline constexpr uint32_t kMoreEntries = 16;   // in each further block, from byte 0
inline uint64_t run_length(uint64_t nfiles) { return (16 * nfiles + 47) / 256 + 1; }
}  // namespace ft

// Record directory of one file; component entry i (from 1) at byte 80 + 8 i
// of the run: {first block of the extent, flags (bit 31: damaged)}.
namespace rd {
inline constexpr uint32_t length = 1, owner = 2, fileno = 3, size_limit = 4, bytes_used = 5, ncomp = 6,
                          cdate = 7, ctime = 8, mdate = 9, mtime = 10, const56 = 11, nheld = 12, holder = 13,
                          holdkind = 14, passno = 15, owner_mask = 16, general_mask = 17, amat = 18,
                          dropped = 19, last_writer = 20, reserved = 21;
inline constexpr uint32_t kDamaged = 0x80000000u;
inline uint64_t run_length(uint64_t ncomp) { return (8 * ncomp + 87) / 256 + 1; }
}  // namespace rd

// Header block of a component extent.
namespace ch {
inline constexpr uint32_t length = 1, fileno = 2, compno = 3, writer = 4, date = 5, time = 6, bytes = 7,
                          compno2 = 8, holder = 9, holdkind = 10;
}  // namespace ch

// Access-matrix block: tag, total size in bytes, then the integer matrix as
// an object image (type byte at 8, rank x 4 at 10, rows at 12, columns at
// 16, the rows from 20).
namespace am {
inline constexpr uint32_t size = 1, rows = 3, cols = 4, data = 5;
}  // namespace am

// Blocks of a component extent for a value object of `size` bytes.
inline uint64_t extent_blocks(uint64_t size) { return (size - 1) / 256 + 2; }

// The blocks of a newly formatted file, 0 to 4.
void new_file_blocks(Block blocks[5]);

}  // namespace zolt::cf
