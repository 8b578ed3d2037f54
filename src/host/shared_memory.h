// Memory files handed between the process and its helper programs. A file
// handed over once is sealed whole (nothing changes its bytes or its size
// once written). Memory that carries data both ways, request after request,
// is kept instead (SharedRoom): a file whose size is sealed, so that
// neither side can shrink it under the other's map (which would end the
// other with SIGBUS), mapped once by each side and used again, so that
// large data crosses without being copied through pipes or buffers and
// without fresh pages to map each time (a page a process maps anew costs
// its first touch, many times a copy's cost on a virtual machine).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace zolt {

// Seals a memory file against every change of its bytes and its size (its
// writable maps must be gone); false with errno set.
bool SealMemoryFile(int fd);

class SharedRoom {
 public:
  SharedRoom() = default;
  ~SharedRoom();
  SharedRoom(const SharedRoom&) = delete;
  SharedRoom& operator=(const SharedRoom&) = delete;

  // Room for `size` bytes, from the start of the memory kept when it is as
  // large, else of a new memory file of that size (its size sealed, its
  // pages taken at once, so that a lack of room is an error here and not a
  // fault of the map later) mapped in its place; empty with errno set when
  // none can be had (EFBIG past the limit on the size of files, ENOMEM,
  // ENOSPC, EMFILE).
  std::span<uint8_t> Make(uint64_t size);
  // The memory of a file the other side passed (taken: closed here), whole:
  // the memory kept when it is that file, else that file mapped in its
  // place when its size is sealed (EPERM otherwise) and it holds 1 to
  // `most` bytes (EFBIG otherwise); empty with errno set when it cannot be.
  std::span<uint8_t> Adopt(int fd, uint64_t most);
  // The file's descriptor, to pass along (the passing copies it); -1 when
  // there is none.
  int fd();
  // Lets the memory go when it is larger than `keep` bytes, so that what a
  // large request took is not held between requests.
  void Trim(uint64_t keep);

 private:
  void Release();
  // A process forked from this one lets go of what it inherited (the map
  // is shared with the parent, whose room it is).
  void ForgetAfterFork();

  int fd_ = -1;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  pid_t owner_ = 0;
};

}  // namespace zolt
