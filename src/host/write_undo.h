// Writes into a regular file that a failure undoes: when a write fails part
// way (a full disk, a limit on the file's size, an I/O error) the file is
// cut back to the length it had and the bytes it had overwritten are
// written back, so that every byte of it is as it was. Cutting first gives
// back the room the failed write took; the bytes written back are those it
// had just overwritten in place, which need no new room. A write of several
// calls (pieces of one array) is undone whole.
//
// Only bytes a failure could change are kept. What can refuse a write is
// asked first: a write that would pass the file-size limit is refused
// whole before a byte is written (file_size_signal.h), and bytes written in
// place need no new room where the file has no holes. A write alone inside
// a file without holes keeps nothing (it reads nothing), and one that runs
// past the end writes its part past the end first, so that a failure there
// is undone by the cut alone before anything in place is written. Whether
// the file has holes is asked of the file itself (SEEK_HOLE), not read from
// its block count, which blocks kept past its end (preallocated) or its
// file system's own can make as large as its length: the answer is kept
// by the tie (HoleFreeMark) while the file's length and blocks stay as they
// were, so that the many writes in place ask nothing more. Bytes are kept
// (read first) where the file has holes, whose bytes take room when
// written, and for the pieces of a write of several calls, which a later
// piece's failure undoes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace zolt {

// What a tie knows of its file from one write to the next: that it had no
// holes when its length and block count were these (-1: nothing known).
struct HoleFreeMark {
  int64_t size = -1;
  int64_t blocks = -1;
};

class WriteUndo {
 public:
  WriteUndo() = default;
  WriteUndo(const WriteUndo&) = delete;
  WriteUndo& operator=(const WriteUndo&) = delete;
  ~WriteUndo() { End(); }
  // Starts a write into the descriptor `fd`, undone only when it is a
  // regular file (a FIFO or a device keeps nothing): its length is noted,
  // and whether it has holes (`mark`, when given, is what the tie knew of
  // that, and learns). Old bytes to keep are read through a descriptor of
  // its own when `fd` is open for writing only, where the file may be read
  // (else only the length can be put back). False with errno set when the
  // file cannot be looked at.
  bool Begin(int fd, HoleFreeMark* mark = nullptr);
  // The same for a regular file open for reading and writing whose length
  // the caller knows.
  void Begin(int fd, int64_t size);
  // Before `count` bytes are written at `offset`: keeps the bytes of that
  // range the file held when the write began. False with errno set (ENOMEM
  // when they cannot be kept, or the read's error): the range is not to be
  // written then.
  bool Keep(int64_t offset, uint64_t count);
  // Writes `count` bytes at `offset` (at most `piece` a call), keeping
  // what a failure could change first (`alone`: no other write of this one
  // comes before or after it). False with errno set, `written` the bytes of
  // the latest range kept that went; the caller then calls Undo(written).
  // A write past the file-size limit is refused before anything of it is
  // written (EFBIG).
  bool Write(int64_t offset, const uint8_t* bytes, uint64_t count, bool alone, uint64_t piece, uint64_t& written);
  // After a failure, of which `written` bytes of the range of the latest
  // Keep went to the file (kAll: a failure before anything more was
  // written): the old length and bytes back. errno is kept. The write is
  // over then.
  static constexpr uint64_t kAll = UINT64_MAX;
  void Undo(uint64_t written = kAll);
  // The write is over (it succeeded): what was kept goes.
  void End();
  bool active() const { return fd_ >= 0; }
  // The file is a regular one (Begin), and its length when the write began.
  bool regular() const { return regular_; }
  int64_t size() const { return size_; }

 private:
  struct Range {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;
  };
  int fd_ = -1;
  int reader_ = -1;  // a descriptor of its own to read the old bytes, when fd_ cannot
  // Makes the old bytes readable (a descriptor of its own for a file open
  // for writing only); false when they cannot be read.
  bool Readable();

  // Whether the file has no holes, asked of it when the tie's mark does not
  // say so already.
  bool HoleFree();

  bool regular_ = false;
  bool holes_ = false;     // the file's blocks hold less than its length
  int64_t blocks_ = 0;     // its blocks of 512 bytes, and their unit of allocation as the file gives it
  int64_t block_size_ = 0;
  HoleFreeMark* mark_ = nullptr;
  int readable_ = -1;      // the old bytes can be read (-1: not yet asked)
  int64_t size_ = 0;  // the length when the write began
  std::vector<Range> kept_;
  bool last_kept_ = false;  // the latest Keep kept a range (kept_.back())
};

}  // namespace zolt
