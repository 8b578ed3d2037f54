// The native-file host layer: the tie table and its messages, reading and
// writing at positions with the file's bytes checked, resizing, renaming
// and erasing tied files, open-file-description locks, type and creator,
// and ties, reads and writes that never wait; a write that fails leaves
// every byte of the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "host/host_files.h"
#include "host/host_text.h"
#include "host/native_files.h"
#include "host/utf8.h"
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "support/bounded_child.h"
#include "support/file_limit.h"
#include "support/filebytes.h"
#include "support/small_tmpfs.h"
#include "support/special_files.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

namespace zolt {
namespace {

using test::hex_dump;
using test::TempDir;

void put_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class NativeFiles : public ::testing::Test {
 protected:
  void SetUp() override { free_native_file(); }
  void TearDown() override { free_native_file(); }

  IText name(const std::string& file) const { return internal_from_utf8(dir.file(file)); }
  int tie(const std::string& file, int32_t t, int32_t mode = 2) {
    const IText n = name(file);
    return ntie(n.data(), uint32_t(n.size()), t, mode, 0);
  }
  int create(const std::string& file, int32_t t) {
    const IText n = name(file);
    return ncreate(n.data(), uint32_t(n.size()), t, 0600);
  }
  std::string error() {
    uint8_t buf[256];
    uint32_t n = 0;
    EXPECT_EQ(nerror(n, buf, sizeof buf), kNatOk);
    return utf8_from_internal(ITextView(buf, n));
  }
  int write(int32_t t, const std::string& bytes, int64_t position = -1, int32_t code = 0) {
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    return nwrite(t, code, position, data.size(), data.data());
  }
  // One write of several calls, a piece each (UTF-8 pieces under code 4),
  // the first at `position`: what the last call answered.
  int write_pieces(int32_t t, const std::vector<std::string>& pieces, int64_t position, int32_t code) {
    int r = kNatOk;
    for (size_t i = 0; i < pieces.size() && r == kNatOk; ++i) {
      std::vector<uint8_t> data(pieces[i].begin(), pieces[i].end());
      if (code == 4) {
        const IText text = internal_from_utf8(pieces[i]);
        data.assign(text.begin(), text.end());
      }
      r = nwrite(t, code, i == 0 ? position : -1, data.size(), data.data(), i != 0, i + 1 < pieces.size());
    }
    return r;
  }
  // Reads count elements of `bits` into the buffer; the elements read.
  int read(std::vector<uint8_t>& buf, int64_t& n, int32_t t, int64_t count, int32_t bits = 8,
           int64_t position = -1, int32_t code = 0) {
    return nread(n, buf.data(), buf.size(), t, code, count, bits, position);
  }
  int64_t position(int32_t t) {
    const int fd = descriptor(t);
    return fd < 0 ? -1 : ::lseek(fd, 0, SEEK_CUR);
  }
  int descriptor(int32_t t) {
    for (const NativeSlot& s : get_task_native_files().slots)
      if (s.tie == t) return s.fd;
    return -1;
  }

  TempDir dir;
};

TEST_F(NativeFiles, TieNumbersAndTheirMessages) {
  EXPECT_EQ(nget_next_tie(), 1);
  ASSERT_EQ(create("a", 3), kNatOk);
  ASSERT_EQ(tie("a", 7), kNatOk);
  EXPECT_EQ(nget_next_tie(), 8);
  // Negative ties are ties too, and do not count for the next one.
  ASSERT_EQ(tie("a", -4), kNatOk);
  EXPECT_EQ(nget_next_tie(), 8);
  EXPECT_EQ(tie("a", 7), kNatFailed);
  EXPECT_EQ(error(), "Duplicate tie number");
  EXPECT_EQ(tie("missing", 9), kNatFailed);
  EXPECT_EQ(error(), "No such file or directory");
  EXPECT_EQ(*get_task_native_errno(), ENOENT);
  // A flag other than 0 is refused before anything is recorded.
  const IText n = name("a");
  EXPECT_EQ(ntie(n.data(), uint32_t(n.size()), 9, 2, 1), kNatDomain);
  EXPECT_EQ(error(), "No such file or directory");
  // Untying a number that is not tied succeeds and leaves a message.
  EXPECT_EQ(nuntie(99), kNatOk);
  EXPECT_EQ(error(), "Invalid tie number");
  // A name longer than a path may be.
  const IText long_name(300, uint8_t(97));
  EXPECT_EQ(ntie(long_name.data(), uint32_t(long_name.size()), 9, 2, 0), kNatFailed);
  EXPECT_EQ(error(), "Can't form pathname");
  nuntie_all();
  EXPECT_EQ(*get_task_native_errno(), 0);
  EXPECT_EQ(error(), "No error message available");
  EXPECT_EQ(nget_next_tie(), 1);
}

TEST_F(NativeFiles, FiftyTiesAtMost) {
  ASSERT_EQ(create("a", 1), kNatOk);
  for (int32_t t = 2; t <= kNativeSlots; t++) ASSERT_EQ(tie("a", t, 0), kNatOk) << t;
  EXPECT_EQ(tie("a", 51, 0), kNatFailed);
  EXPECT_EQ(error(), "Too many tied files");
  // The lists, and buffers too small for them.
  uint8_t buf[4 * kNativeSlots + 1];
  uint32_t count = 0;
  EXPECT_EQ(nnums(count, buf, sizeof buf - 1), kNatBufferFull);
  ASSERT_EQ(nnums(count, buf, sizeof buf), kNatOk);
  EXPECT_EQ(count, uint32_t(kNativeSlots));
  int32_t last;
  std::memcpy(&last, buf + 4 * (kNativeSlots - 1), 4);
  EXPECT_EQ(last, kNativeSlots);
  uint32_t rows = 0, cols = 0;
  std::vector<uint8_t> names(60 * kNativeSlots);
  ASSERT_EQ(nnames(rows, cols, names.data(), names.size()), kNatOk);
  EXPECT_EQ(rows, uint32_t(kNativeSlots));
  EXPECT_EQ(cols, uint32_t(dir.file("a").size()));
  EXPECT_EQ(utf8_from_internal(ITextView(names.data(), cols)), dir.file("a"));
  EXPECT_EQ(nnames(rows, cols, names.data(), size_t(rows) * cols - 1), kNatBufferFull);
  uint32_t len = 0;
  EXPECT_EQ(nerror(len, buf, 5), kNatBufferFull);
  EXPECT_EQ(len, 19u);  // "Too many tied files"
}

TEST_F(NativeFiles, ReadingCountsAndPositions) {
  put_file(dir.file("f"), "0123456789");
  ASSERT_EQ(tie("f", 1), kNatOk);
  std::vector<uint8_t> buf(64);
  int64_t n = 0;
  // Ten one-bit elements are two bytes.
  ASSERT_EQ(read(buf, n, 1, 10, 1), kNatOk);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(position(1), 2);
  // All remaining 16-bit elements of 3 bytes: the message, the position kept.
  ASSERT_EQ(read(buf, n, 1, 1, 8, 7), kNatOk);
  EXPECT_EQ(position(1), 8);
  ASSERT_EQ(read(buf, n, 1, 1, 8, 7), kNatOk);
  EXPECT_EQ(read(buf, n, 1, -1, 16, 7), kNatFailed);
  EXPECT_EQ(error(), "Wrong number of bytes remain for data type requested");
  EXPECT_EQ(position(1), 8);
  // Too few bytes for the count, at a position or where the file stands.
  EXPECT_EQ(read(buf, n, 1, 4, 8, 8), kNatFailed);
  EXPECT_EQ(error(), "Insufficient data available");
  EXPECT_EQ(read(buf, n, 1, 4), kNatFailed);
  EXPECT_EQ(position(1), 8);
  EXPECT_EQ(read(buf, n, 1, -1, 8, 10), kNatFailed);
  EXPECT_EQ(error(), "Insufficient data available");
  // A count below -1 is refused; a count beyond the buffer is WS FULL.
  EXPECT_EQ(read(buf, n, 1, -2), kNatDomain);
  EXPECT_EQ(read(buf, n, 1, 65), kNatBufferFull);
  EXPECT_EQ(read(buf, n, 1, 9, 64), kNatBufferFull);
  // The rest of the file filling the buffer exactly may not be all of it.
  std::vector<uint8_t> exact(6);
  EXPECT_EQ(read(exact, n, 1, -1, 8, 4), kNatBufferFull);
  EXPECT_EQ(position(1), 8);
  std::vector<uint8_t> roomy(7);
  ASSERT_EQ(read(roomy, n, 1, -1, 8, 4), kNatOk);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(std::string(roomy.begin(), roomy.begin() + 6), "456789");
  // Code 4 translates from the host character code, UTF-8.
  ASSERT_EQ(read(buf, n, 1, 2, 8, 0, 4), kNatOk);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(buf[0], convert_from_unicode('0'));
  EXPECT_EQ(buf[1], convert_from_unicode('1'));
  // A write-only tie cannot be read.
  ASSERT_EQ(tie("f", 2, 1), kNatOk);
  EXPECT_EQ(read(buf, n, 2, 1), kNatFailed);
  EXPECT_EQ(error(), "File open for writing only");
}

TEST_F(NativeFiles, WritingAtPositions) {
  ASSERT_EQ(create("w", 1), kNatOk);
  ASSERT_EQ(write(1, "hello"), kNatOk);
  ASSERT_EQ(write(1, "HE", 0), kNatOk);
  ASSERT_EQ(write(1, "!", -2), kNatOk);
  ASSERT_EQ(write(1, "x", -1), kNatOk);  // after the data just written
  EXPECT_EQ(hex_dump(dir.file("w")), "48 45 6C 6C 6F 21 78");
  // Past the end: zero bytes between.
  ASSERT_EQ(write(1, "z", 9), kNatOk);
  EXPECT_EQ(hex_dump(dir.file("w")), "48 45 6C 6C 6F 21 78 00 00 7A");
  // Another negative position fails in the host and keeps the position.
  EXPECT_EQ(write(1, "q", -3), kNatFailed);
  EXPECT_EQ(*get_task_native_errno(), EINVAL);
  EXPECT_EQ(position(1), 10);
  // Code 4 writes the host code, UTF-8, and leaves the data as it was.
  std::vector<uint8_t> data = {convert_from_unicode('A'), convert_from_unicode(U'⍴'), convert_from_unicode('b')};
  ASSERT_EQ(nwrite(1, 4, 0, data.size(), data.data()), kNatOk);
  EXPECT_EQ(data[0], convert_from_unicode('A'));
  EXPECT_EQ(hex_dump(dir.file("w")).substr(0, 14), "41 E2 8D B4 62");
  EXPECT_EQ(position(1), 5);
  // Nothing to write, and a read-only tie.
  EXPECT_EQ(nwrite(1, 0, -1, 0, nullptr), kNatOk);
  ASSERT_EQ(tie("w", 2, 0), kNatOk);
  EXPECT_EQ(write(2, "x"), kNatFailed);
  EXPECT_EQ(error(), "File open for reading only");
  EXPECT_EQ(nresize(2, 0), kNatFailed);
  EXPECT_EQ(error(), "Resize not allowed - file open for reading only");
  // Modes 4 to 6 open as 0 to 2: a mode-4 tie is refused by the host.
  ASSERT_EQ(tie("w", 3, 4), kNatOk);
  EXPECT_EQ(write(3, "x"), kNatFailed);
  EXPECT_EQ(*get_task_native_errno(), EBADF);
}

// Code 4 reads UTF-8 in pieces of any size as it reads it whole: a piece
// that would end inside a character stops before it and the next piece
// takes it, malformed bytes included (a bounded random loop over bytes
// that are mostly characters, partly noise).
TEST_F(NativeFiles, HostTextReadInPiecesReadsAsAWhole) {
  std::mt19937 rng(85);
  const std::u32string chars = U"a⍴é中\U0001F600\n";
  std::vector<uint8_t> whole(4096), piece(64), got;
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    const int n = int(rng() % 60);
    for (int i = 0; i < n; ++i) {
      if (rng() % 5 == 0) {
        bytes.push_back(char(rng() % 256));
      } else {
        append_utf8(bytes, chars[rng() % chars.size()]);
      }
    }
    put_file(dir.file("u"), bytes);
    ASSERT_EQ(tie("u", 1), kNatOk);
    int64_t count = 0;
    if (bytes.empty()) {
      EXPECT_EQ(read(whole, count, 1, -1, 8, 0, 4), kNatFailed);
    } else {
      ASSERT_EQ(read(whole, count, 1, -1, 8, 0, 4), kNatOk);
    }
    const std::vector<uint8_t> expected(whole.begin(), whole.begin() + (bytes.empty() ? 0 : count));
    // Pieces of 4 bytes or more: each takes at least one byte.
    got.clear();
    ASSERT_EQ(::lseek(get_task_native_files().slots[0].fd, 0, SEEK_SET), 0);
    while (position(1) < int64_t(bytes.size())) {
      const int64_t left = int64_t(bytes.size()) - position(1);
      const int64_t want = std::min<int64_t>(left, 4 + int64_t(rng() % 8));
      const int64_t before = position(1);
      ASSERT_EQ(read(piece, count, 1, want, 8, -1, 4), kNatOk);
      if (want >= 4) {
        ASSERT_GT(position(1), before) << "round " << round;
      }
      got.insert(got.end(), piece.begin(), piece.begin() + count);
      if (want == left && position(1) < int64_t(bytes.size())) {
        // The end of the file inside a character: read it whole.
        ASSERT_EQ(read(piece, count, 1, -1, 8, -1, 4), kNatOk);
        got.insert(got.end(), piece.begin(), piece.begin() + count);
      }
    }
    EXPECT_EQ(got, expected) << "round " << round;
    ASSERT_EQ(nuntie(1), kNatOk);
  }
}

TEST_F(NativeFiles, ResizingKeepsThePosition) {
  put_file(dir.file("r"), "0123456789");
  ASSERT_EQ(tie("r", 1), kNatOk);
  std::vector<uint8_t> buf(8);
  int64_t n;
  ASSERT_EQ(read(buf, n, 1, 5), kNatOk);
  ASSERT_EQ(nresize(1, 3000), kNatOk);
  int64_t size = 0;
  ASSERT_EQ(nsize(size, 1), kNatOk);
  EXPECT_EQ(size, 3000);
  EXPECT_EQ(position(1), 5);
  const std::string dump = hex_dump(dir.file("r"));
  EXPECT_EQ(dump.substr(0, 29), "30 31 32 33 34 35 36 37 38 39");
  std::string zeros;
  for (int i = 0; i < 2990; i++) zeros += " 00";
  EXPECT_EQ(dump.substr(29), zeros);
  // Shrinking below the position moves it to the new end.
  ASSERT_EQ(nresize(1, 3), kNatOk);
  EXPECT_EQ(position(1), 3);
  EXPECT_EQ(hex_dump(dir.file("r")), "30 31 32");
  ASSERT_EQ(nresize(1, 3), kNatOk);
  EXPECT_EQ(nresize(1, -1), kNatFailed);
  EXPECT_EQ(*get_task_native_errno(), EINVAL);
  EXPECT_EQ(nsize(size, 2), kNatFailed);
  EXPECT_EQ(error(), "Invalid tie number");
}

TEST_F(NativeFiles, RenamingKeepsTieModeAndPosition) {
  put_file(dir.file("old"), "abcdef");
  ASSERT_EQ(tie("old", 1, 1), kNatOk);  // write only
  ASSERT_EQ(tie("old", 2, 0), kNatOk);
  std::vector<uint8_t> buf(8);
  int64_t n;
  ASSERT_EQ(read(buf, n, 2, 4), kNatOk);
  const IText to = name("new");
  ASSERT_EQ(nrename(nullptr, 0, to.data(), uint32_t(to.size()), 2), kNatOk);
  EXPECT_EQ(hex_dump(dir.file("new")), "61 62 63 64 65 66");
  EXPECT_EQ(::access(dir.file("old").c_str(), F_OK), -1);
  // Both ties of the file follow it, each with its mode and position.
  for (const NativeSlot& s : get_task_native_files().slots) {
    if (s.tie != 0) {
      EXPECT_EQ(s.path, dir.file("new"));
    }
  }
  EXPECT_EQ(position(2), 4);
  ASSERT_EQ(read(buf, n, 2, 2), kNatOk);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 2), "ef");
  EXPECT_EQ(read(buf, n, 1, 1), kNatFailed);
  ASSERT_EQ(write(1, "X", 0), kNatOk);
  EXPECT_EQ(hex_dump(dir.file("new")), "58 62 63 64 65 66");
  // By name; a failing rename leaves the ties as they were.
  const IText from = name("new"), third = name("third"), none = name("none");
  ASSERT_EQ(nrename(from.data(), uint32_t(from.size()), third.data(), uint32_t(third.size()), 0), kNatOk);
  EXPECT_EQ(get_task_native_files().slots[0].path, dir.file("third"));
  EXPECT_EQ(nrename(none.data(), uint32_t(none.size()), third.data(), uint32_t(third.size()), 0), kNatFailed);
  EXPECT_EQ(error(), "No such file or directory");
  EXPECT_EQ(nrename(nullptr, 0, third.data(), uint32_t(third.size()), 9), kNatFailed);
  EXPECT_EQ(error(), "Invalid tie number");
  ASSERT_EQ(read(buf, n, 2, 1, 8, 0), kNatOk);
  EXPECT_EQ(buf[0], 'X');
}

TEST_F(NativeFiles, ErasingClosesEveryTieOfThePath) {
  put_file(dir.file("e"), "x");
  put_file(dir.file("other"), "y");
  ASSERT_EQ(tie("e", 1), kNatOk);
  ASSERT_EQ(tie("other", 2), kNatOk);
  ASSERT_EQ(tie("e", 3), kNatOk);
  const IText other = name("other"), e = name("e");
  EXPECT_EQ(nerase(other.data(), uint32_t(other.size()), 1), kNatFailed);
  EXPECT_EQ(error(), "File name does not match tie number");
  EXPECT_EQ(nerase(other.data(), uint32_t(other.size()), 9), kNatFailed);
  EXPECT_EQ(::access(dir.file("other").c_str(), F_OK), 0);
  ASSERT_EQ(nerase(e.data(), uint32_t(e.size()), 1), kNatOk);
  EXPECT_EQ(::access(dir.file("e").c_str(), F_OK), -1);
  std::vector<int32_t> ties;
  for (const NativeSlot& s : get_task_native_files().slots)
    if (s.tie != 0) ties.push_back(s.tie);
  EXPECT_EQ(ties, std::vector<int32_t>{2});
  EXPECT_EQ(nerase(e.data(), uint32_t(e.size()), 0), kNatFailed);
  EXPECT_EQ(*get_task_native_errno(), ENOENT);
}

TEST_F(NativeFiles, LocksExcludeOtherTies) {
  put_file(dir.file("l"), "0123456789");
  ASSERT_EQ(tie("l", 1), kNatOk);
  ASSERT_EQ(tie("l", 2), kNatOk);
  ASSERT_EQ(tie("l", 3, 0), kNatOk);
  // Exclusive bytes 2 to 5 of tie 1 (start -1: the current position).
  std::vector<uint8_t> buf(4);
  int64_t n;
  ASSERT_EQ(read(buf, n, 1, 2), kNatOk);
  ASSERT_EQ(nlock(1, 2, -1, 4), kNatOk);
  EXPECT_EQ(nlock(2, 1, 5, 1), kNatFailed);
  EXPECT_EQ(*get_task_native_errno(), EAGAIN);
  ASSERT_EQ(nlock(2, 1, 6, 0), kNatOk);  // from 6 to the end: free
  ASSERT_EQ(nlock(2, 2, 0, 2), kNatOk);
  // A write lock needs a descriptor open for writing.
  EXPECT_EQ(nlock(3, 2, 8, 1), kNatFailed);
  EXPECT_EQ(*get_task_native_errno(), EBADF);
  ASSERT_EQ(nlock(1, 0, 2, 4), kNatOk);
  ASSERT_EQ(nlock(2, 2, 2, 4), kNatOk);
  // Untying releases the locks of a tie.
  ASSERT_EQ(nuntie(2), kNatOk);
  ASSERT_EQ(nlock(1, 2, 0, 0), kNatOk);
  EXPECT_EQ(nlock(9, 1, 0, 0), kNatFailed);
  EXPECT_EQ(error(), "Invalid tie number");
  EXPECT_EQ(nlock(1, 3, 0, 0), kNatDomain);
}

TEST_F(NativeFiles, TypeAndCreator) {
  put_file(dir.file("t"), "");
  if (::setxattr(dir.file("t").c_str(), "user.zolt.probe", "x", 1, 0) != 0)
    GTEST_SKIP() << "no extended attributes in " << dir.path();
  const IText t = name("t"), text = internal_from_utf8("TEXT"), ttxt = internal_from_utf8("ttxt"),
              abc = internal_from_utf8("ABC"), wxyz = internal_from_utf8("WXYZ");
  uint8_t buf[32];
  uint32_t tl = 9, cl = 9;
  ASSERT_EQ(nreadtype(t.data(), uint32_t(t.size()), 0, buf, tl, cl, sizeof buf), kNatOk);
  EXPECT_EQ(tl + cl, 0u);
  ASSERT_EQ(ntype(t.data(), uint32_t(t.size()), 0, text.data(), 4, ttxt.data(), 4), kNatOk);
  ASSERT_EQ(tie("t", 1), kNatOk);
  ASSERT_EQ(nreadtype(nullptr, 0, 1, buf, tl, cl, sizeof buf), kNatOk);
  ASSERT_EQ(tl, 4u);
  ASSERT_EQ(cl, 4u);
  EXPECT_EQ(IText(buf, 10), text + uint8_t(0) + ttxt + uint8_t(0));
  EXPECT_EQ(nreadtype(nullptr, 0, 1, buf, tl, cl, 9), kNatBufferFull);
  // An empty type leaves it and sets only the creator; three characters
  // are refused.
  ASSERT_EQ(ntype(nullptr, 0, 1, nullptr, 0, wxyz.data(), 4), kNatOk);
  EXPECT_EQ(ntype(nullptr, 0, 1, abc.data(), 3, nullptr, 0), kNatLength);
  ASSERT_EQ(nreadtype(nullptr, 0, 1, buf, tl, cl, sizeof buf), kNatOk);
  EXPECT_EQ(IText(buf, 10), text + uint8_t(0) + wxyz + uint8_t(0));
  char raw[8] = {};
  EXPECT_EQ(::getxattr(dir.file("t").c_str(), "user.zolt.type", raw, sizeof raw), 4);
  EXPECT_EQ(std::string(raw, 4), "TEXT");
  const IText none = name("none");
  EXPECT_EQ(ntype(none.data(), uint32_t(none.size()), 0, text.data(), 4, nullptr, 0), kNatFailed);
  EXPECT_EQ(*get_task_native_errno(), ENOENT);
}

TEST_F(NativeFiles, RemoteMarkersAreRemoved) {
  put_file(dir.file("m"), "m");
  const IText marked = internal_from_utf8("\u2191" + dir.file("m"));
  ASSERT_EQ(ntie(marked.data(), uint32_t(marked.size()), 1, 0, 0), kNatOk);
  const NativeSlot& s = get_task_native_files().slots[0];
  EXPECT_EQ(s.path, "\u2191" + dir.file("m"));  // the slot keeps it
  EXPECT_EQ(s.remote, 0);
  std::string p = "\u2193/x";
  EXPECT_EQ(is_remote_thingy(p), 0);
  EXPECT_EQ(p, "/x");
}

TEST_F(NativeFiles, SixtyFourBitSeeks) {
  put_file(dir.file("s"), "");
  ASSERT_EQ(tie("s", 1), kNatOk);
  const int fd = get_task_native_files().slots[0].fd;
  EXPECT_EQ(our_lseek64(fd, 1, 16, SEEK_SET), (off_t(1) << 32) + 16);
  EXPECT_EQ(cs_lseek(fd, 0, 0, SEEK_CUR), (off_t(1) << 32) + 16);
}

// Nothing a tie opens waits, nor any read or write of it: its descriptor
// is non-blocking, so that a read that would wait (a regular file such as
// /proc/kmsg as root with its messages drained, which held ⎕NREAD for good)
// fails at once with the host's error, FILE I/O ERROR, and a FIFO ties
// whichever end it lacks without waiting for it. Any kind of file still
// ties, as ever: /dev/zero reads zeros, /dev/null takes bytes. What could
// wait runs in a child that cannot outlive a minute.
TEST_F(NativeFiles, NoTieWaitsNorAnyReadOrWriteOfIt) {
  put_file(dir.file("plain"), "bytes");
  for (int32_t mode : {0, 1, 2, 4}) {
    ASSERT_EQ(tie("plain", 1, mode), kNatOk) << mode;
    EXPECT_NE(::fcntl(descriptor(1), F_GETFL) & O_NONBLOCK, 0) << mode;
    ASSERT_EQ(nuntie(1), kNatOk);
  }
  ASSERT_EQ(create("new", 2), kNatOk);
  EXPECT_NE(::fcntl(descriptor(2), F_GETFL) & O_NONBLOCK, 0);
  // A disk file reads and writes as before.
  std::vector<uint8_t> buf(64);
  int64_t n = 0;
  ASSERT_EQ(write(2, "text"), kNatOk);
  ASSERT_EQ(read(buf, n, 2, -1, 8, 0), kNatOk);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + n), "text");
  // Devices.
  const IText zero = internal_from_utf8("/dev/zero"), null = internal_from_utf8("/dev/null");
  ASSERT_EQ(ntie(zero.data(), uint32_t(zero.size()), 3, 0, 0), kNatOk);
  ASSERT_EQ(read(buf, n, 3, 10), kNatOk);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + n), std::string(10, '\0'));
  ASSERT_EQ(ntie(null.data(), uint32_t(null.size()), 4, 1, 0), kNatOk);
  EXPECT_EQ(write(4, "gone"), kNatOk);

  ASSERT_TRUE(test::make_fifo(dir.file("pipe")));
  const int result = test::run_bounded([&] {
    // No reader: the open for writing waited for one; now it fails at once.
    if (tie("pipe", 5, 1) != kNatFailed || *get_task_native_errno() != ENXIO) return 1;
    // No writer: the open for reading waited for one; now it ties at once,
    // and a read answers at once with what is waiting: nothing.
    if (tie("pipe", 6, 0) != kNatOk) return 2;
    if (read(buf, n, 6, -1) != kNatOk || n != 0) return 3;
    // A reader that never reads: the write that fills the pipe waited for
    // it; now it fails at once.
    if (tie("pipe", 7, 1) != kNatOk) return 4;
    if (write(7, std::string(1 << 20, 'x')) != kNatFailed || *get_task_native_errno() != EAGAIN) return 5;
    // The read beneath ⎕NREAD, given a descriptor whose read would wait
    // (the pipe's bytes taken, its writer still there), ends at once.
    std::vector<uint8_t> all(2 << 20);
    errno = 0;
    if (cs_read(descriptor(6), 0, all.data(), all.size()) != -1 || errno != EAGAIN) return 6;
    return 0;
  });
  EXPECT_EQ(result, 0) << "-1: a tie, read or write waited (killed after a minute)";
}

// A FIFO has no position: ⎕NREAD and ⎕NAPPEND sought one and failed
// ("Illegal seek") even with data waiting. It is read and written where it
// stands, without waiting: only what is waiting is taken, so that a read
// refused (a count not all there, more than the buffer holds) leaves every
// byte for the next; all that remains is what is waiting (nothing: an empty
// result), whole items only; a character cut by a count is completed from
// what waits; a position in it is still the seek's error.
TEST_F(NativeFiles, AFifoIsReadAndAppendedWhereItStandsWithoutWaiting) {
  ASSERT_TRUE(test::make_fifo(dir.file("fifo")));
  const int result = test::run_bounded([&] {
    std::vector<uint8_t> buf(64);
    int64_t n = -1;
    auto text = [&] { return std::string(buf.begin(), buf.begin() + n); };
    if (tie("fifo", 1, 0) != kNatOk || tie("fifo", 2, 1) != kNatOk) return 1;
    if (read(buf, n, 1, -1) != kNatOk || n != 0) return 2;           // nothing waiting
    if (write(2, "hello", -2) != kNatOk) return 3;                    // appended
    if (write(2, "x", 0) != kNatFailed || *get_task_native_errno() != ESPIPE) return 4;
    if (read(buf, n, 1, 3) != kNatOk || text() != "hel") return 5;
    if (read(buf, n, 1, 10) != kNatFailed || error() != natmsg::kInsufficient) return 6;
    if (read(buf, n, 1, 2, 8, 0) != kNatFailed || *get_task_native_errno() != ESPIPE) return 7;
    std::vector<uint8_t> small(2);
    if (read(small, n, 1, -1) != kNatBufferFull) return 8;            // more than the buffer
    if (read(buf, n, 1, -1) != kNatOk || text() != "lo") return 9;    // nothing was lost
    // Whole 16-bit items; the odd byte waits for the next read.
    if (write(2, "abc", -2) != kNatOk) return 10;
    if (read(buf, n, 1, -1, 16) != kNatOk || n != 1 || buf[0] != 'a' || buf[1] != 'b') return 11;
    if (read(buf, n, 1, 1) != kNatOk || buf[0] != 'c') return 12;
    // A character of three bytes cut by the count of two.
    if (write(2, "a\u2373b", -2) != kNatOk) return 13;
    if (read(buf, n, 1, 2, 8, -1, 4) != kNatOk || utf8_from_internal(ITextView(buf.data(), size_t(n))) != "a\u2373")
      return 14;
    if (read(buf, n, 1, -1) != kNatOk || text() != "b") return 15;
    // The writer gone, nothing waits: an empty result still.
    if (nuntie(2) != kNatOk || read(buf, n, 1, -1) != kNatOk || n != 0) return 16;
    return 0;
  });
  EXPECT_EQ(result, 0) << "-1: a read or write waited (killed after a minute)";
}

// A write that failed part way (a limit on the file's size, a full disk)
// cut the file back to its length but left the bytes it had overwritten:
// ⎕NREPLACE of 2,000,000 characters over "abcdefgh" under `ulimit -f 1024`
// read back "ZZZZZZZZ". Every byte of the file stays as it was, and its
// length, on each road a write takes: bytes and UTF-8 text, at a position,
// at the end, where the tie stands, through a tie for writing only, the
// pieces of one array (the earlier pieces undone too), and a component
// file's write; the tie then writes again. In a watched child each, under
// a file-size limit and on a small file system of its own.
TEST_F(NativeFiles, AWriteThatFailsLeavesEveryByteOfTheFile) {
  const std::string old = "abcdefgh";
  const std::string big(2'000'000, 'Z');
  struct Write {
    const char* what;
    int32_t mode;              // the tie's
    int32_t code;
    int64_t position;
    std::vector<std::string> pieces;  // one write of several calls when more than one
    bool component = false;           // the component files' write at the position
  };
  const Write writes[] = {
      {"bytes at 0", 2, 0, 0, {big}},
      {"UTF-8 text at 0", 2, 4, 0, {"\u2373" + std::string(1'500'000, 'Z')}},
      {"at the end", 2, 0, -2, {big}},
      {"where the tie stands (3)", 2, 0, -1, {big}},
      {"through a tie for writing only, at 4", 1, 0, 4, {big}},
      {"pieces of one array from 2", 2, 0, 2, {"123", "45", big}},
      {"a component file's write at 4", 2, 0, 4, {big}, true},
  };
  const struct {
    const char* how;
    bool small_disk;
  } refusals[] = {{"a file-size limit of 1 MB", false}, {"a file system of 64 KB", true}};
  for (const auto& no : refusals) {
    for (const Write& w : writes) {
      SCOPED_TRACE(std::string(no.how) + ": " + w.what);
      const std::string path = dir.file("data");
      const auto bytes = [&] {
        const std::vector<uint8_t> b = test::file_bytes(path);
        return std::string(b.begin(), b.end());
      };
      const test::Watched seen = test::run_watched(
          dir.path(), {},
          [&] {
            std::unique_ptr<test::FileSizeLimit> limit;
            if (!no.small_disk) limit = std::make_unique<test::FileSizeLimit>(1 << 20);
            put_file(path, old);
            if (w.component) {
              int ref = ::open(path.c_str(), O_RDWR | O_CLOEXEC), err = 0;
              if (host_write_afl(uint32_t(big.size()), w.position, big.data(), ref, err) != kHostFailed) return 1;
              if (err != (no.small_disk ? ENOSPC : EFBIG)) return 2;
              if (bytes() != old) return 3;
              if (host_write_afl(2, 0, "XY", ref, err) != kHostOk) return 4;
              ::close(ref);
              return bytes() == "XYcdefgh" ? 0 : 5;
            }
            if (tie("data", 1, w.mode) != kNatOk) return 6;
            if (w.position == -1 && ::lseek(descriptor(1), 3, SEEK_SET) != 3) return 7;
            if (write_pieces(1, w.pieces, w.position, w.code) != kNatFailed) return 8;
            if (*get_task_native_errno() != (no.small_disk ? ENOSPC : EFBIG)) return 9;
            if (bytes() != old) return 10;
            // The tie goes on writing.
            if (write(1, "XY", 0) != kNatOk) return 11;
            return bytes() == "XYcdefgh" ? 0 : 12;
          },
          uint64_t(64) << 20,
          [&] {
            if (no.small_disk && !test::mount_small_tmpfs(dir.path(), 64 << 10)) ::_exit(99);
          });
      if (seen.result == 99) GTEST_SKIP() << "no small file system can be mounted here";
      EXPECT_EQ(seen.result, 0);
    }
  }
}

// Bytes written in place need no new room in a file without holes, so a
// write alone inside one keeps nothing; in a file with holes they do: a
// write into its hole, or over a hole and past its end, that the file
// system has no room for fails part way and is undone, every byte (the
// hole's zeros too) and the length as they were, also through a tie for
// writing only. A hole hidden from the block count is found too: a file
// with blocks preallocated past its end (fallocate -n) as many as its hole
// lacks, which its count showed as without holes (48,160 bytes were
// changed), and such a hole made by another writer after the tie had
// written in place (and so knew the file without holes). On a small file system of its own, in a watched child.
TEST_F(NativeFiles, AWriteIntoAHoleThatFailsLeavesEveryByteOfTheFile) {
  const std::string big(200'000, 'Z');
  const std::string path = dir.file("holes");
  // "abcdefgh", a hole of about 256 KB, "end".
  const auto holed = [&] {
    put_file(path, "abcdefgh");
    if (::truncate(path.c_str(), 256 << 10) != 0) return false;
    std::ofstream(path, std::ios::binary | std::ios::app) << "end";
    return true;
  };
  // "abcdefgh", a hole to 48 KB, "end", and 44 KB preallocated past the
  // end: 52 KB of the file system's 64 KB, 13 blocks of 4 KB for 49,155
  // bytes.
  const auto preallocated = [&] {
    put_file(path, "abcdefgh");
    if (::truncate(path.c_str(), 48 << 10) != 0) return false;
    std::ofstream(path, std::ios::binary | std::ios::app) << "end";
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const bool made = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 49155, 44 << 10) == 0;
    if (fd >= 0) ::close(fd);
    struct stat st {};
    return made && ::stat(path.c_str(), &st) == 0 && int64_t(st.st_blocks) * 512 >= int64_t(st.st_size);
  };
  // 40 KB without holes, written in place by the tie (which then knows it
  // had none); then another writer punches a hole of 24 KB in it,
  // preallocates 28 KB past its end (its count again shows no hole) and
  // fills the file system but for 8 KB.
  const auto punched_later = [&] {
    put_file(path, std::string(40 << 10, 'a'));
    if (tie("holes", 1, 2) != kNatOk || write(1, "a", 0) != kNatOk || ::lseek(descriptor(1), 0, SEEK_SET) != 0)
      return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const bool made = fd >= 0 &&
                      ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 8 << 10, 24 << 10) == 0 &&
                      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 40 << 10, 28 << 10) == 0;
    if (fd >= 0) ::close(fd);
    put_file(dir.file("filler"), std::string(12 << 10, 'f'));
    struct stat st {};
    return made && ::stat(path.c_str(), &st) == 0 && int64_t(st.st_blocks) * 512 >= int64_t(st.st_size);
  };
  const struct {
    const char* what;
    std::function<bool()> make;
    int32_t mode;
    int64_t position;
    uint64_t bytes;
  } writes[] = {
      {"into the hole", holed, 2, 10, big.size()},
      {"into the hole through a tie for writing only", holed, 1, 100, big.size()},
      {"over the hole and past the end", holed, 2, 150'000, big.size()},
      {"into a hole beside blocks preallocated past the end", preallocated, 2, 10, 30'000},
      {"into a hole beside blocks preallocated past the end, through a tie for writing only", preallocated, 1, 10,
       30'000},
      {"into a hole punched after the tie wrote in place", punched_later, 2, 10, 30'000},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    const test::Watched seen = test::run_watched(
        dir.path(), {},
        [&] {
          if (!w.make()) return 1;
          const std::vector<uint8_t> old = test::file_bytes(path);
          if (descriptor(1) < 0 && tie("holes", 1, w.mode) != kNatOk) return 2;
          if (write(1, big.substr(0, w.bytes), w.position) != kNatFailed) return 3;
          if (*get_task_native_errno() != ENOSPC) return 4;
          if (test::file_bytes(path) != old) return 5;
          if (position(1) != 0) return 6;
          if (write(1, "XY", 0) != kNatOk) return 7;
          const std::vector<uint8_t> now = test::file_bytes(path);
          return now.size() == old.size() && now[0] == 'X' && now[1] == 'Y' &&
                         std::equal(now.begin() + 2, now.end(), old.begin() + 2)
                     ? 0
                     : 8;
        },
        uint64_t(64) << 20,
        [&] {
          if (!test::mount_small_tmpfs(dir.path(), 64 << 10)) ::_exit(99);
        });
    if (seen.result == 99) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(seen.result, 0);
  }
}

// A file longer than the file-size limit (1,000,000 bytes under 600,000)
// was written in place up to the limit before the write failed ("File too
// large"): 199,236 bytes changed. A write that would pass the limit is
// refused whole before a byte is written, on each road a write takes
// (bytes at a position, UTF-8 text, where the tie stands, through a tie for
// writing only, the pieces of one array, a component file's write), the
// position where it was; a write that ends at the limit is made, and so is
// every write once the limit is raised. In a watched child each.
TEST_F(NativeFiles, AWritePastTheFileSizeLimitInsideALongerFileChangesNoByte) {
  std::string old(1'000'000, ' ');
  for (size_t i = 0; i < old.size(); ++i) old[i] = char('a' + i % 26);
  const std::string big(300'000, 'Z');
  const struct {
    const char* what;
    int32_t mode;
    int32_t code;
    int64_t position;
    std::vector<std::string> pieces;
    bool component = false;
  } writes[] = {
      {"bytes at 400,000", 2, 0, 400'000, {big}},
      {"UTF-8 text at 400,000", 2, 4, 400'000, {"\u2373" + big}},
      {"where the tie stands (400,000)", 2, 0, -1, {big}},
      {"through a tie for writing only", 1, 0, 400'000, {big}},
      {"wholly past the limit", 2, 0, 700'000, {big}},
      {"pieces of one array from 500,000", 2, 0, 500'000, {"123", "45", big}},
      {"a component file's write at 400,000", 2, 0, 400'000, {big}, true},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    const std::string path = dir.file("long");
    const auto same = [&] {
      const std::vector<uint8_t> b = test::file_bytes(path);
      return std::string(b.begin(), b.end()) == old;
    };
    const test::Watched seen = test::run_watched(dir.path(), {}, [&] {
      put_file(path, old);
      auto limit = std::make_unique<test::FileSizeLimit>(600'000);
      if (w.component) {
        FileRef ref = -1;
        int err = 0;
        if (host_open_afl_write(path.c_str(), true, ref, err) != kHostOk) return 13;
        if (host_write_afl(uint32_t(big.size()), w.position, big.data(), ref, err) != kHostFailed) return 1;
        if (err != EFBIG || !same()) return 2;
        if (host_write_afl(2, 599'998, "XY", ref, err) != kHostOk) return 3;
        ::close(ref);
        return test::file_bytes(path)[599'999] == 'Y' ? 0 : 4;
      }
      if (tie("long", 1, w.mode) != kNatOk) return 5;
      if (::lseek(descriptor(1), 400'000, SEEK_SET) != 400'000) return 6;
      if (write_pieces(1, w.pieces, w.position, w.code) != kNatFailed || *get_task_native_errno() != EFBIG) return 7;
      if (!same()) return 8;
      if (position(1) != 400'000) return 9;
      // Up to the limit, and past it once it is raised.
      if (write(1, "XY", 599'998) != kNatOk || write(1, "XYZ", 599'998) != kNatFailed) return 10;
      limit.reset();
      if (write(1, big, 400'000) != kNatOk) return 11;
      const std::vector<uint8_t> now = test::file_bytes(path);
      return now.size() == old.size() && std::string(now.begin() + 400'000, now.begin() + 700'000) == big ? 0 : 12;
    });
    EXPECT_EQ(seen.result, 0);
  }
}

}  // namespace
}  // namespace zolt
