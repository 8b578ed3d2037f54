// The native-file host layer on POSIX descriptors: the task's tie table, the
// operations of the ⎕N functions, and the host primitives beneath them.
#include "host/native_files.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/file_size_signal.h"
#include "host/host_files.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/regular_file.h"
#include "host/replacement_file.h"
#include "host/task_vars.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "host/ws_files.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

namespace {

// Bytes moved by one read or write call.
constexpr uint64_t kLocalPiece = 2147483647;
constexpr uint64_t kRemotePiece = 1044480;
// Zero bytes written per call when a file grows.
constexpr int64_t kGrowPiece = 1024;
// The conversion code whose characters are in the host's character code
// (UTF-8 here).
constexpr int32_t kHostTextCode = 4;
// Blank in the internal code.
constexpr uint8_t kBlank = 32;
// The remote markers ↑ and ↓ as host text.
constexpr std::string_view kRemoteMarkers[] = {"\u2191", "\u2193"};

uint64_t piece_size(int remote) { return remote != 0 ? kRemotePiece : kLocalPiece; }

// Records a message of this layer as the latest error, with the file it
// concerned.
int record(NativeFileTable& t, const char* message, std::string_view path = {}) {
  t.error_code = -1;
  t.message = message;
  t.path = full_path(path);
  return kNatFailed;
}

// Records the host's error left in errno, or the message when there is none.
int host_failure(NativeFileTable& t, const char* message, std::string_view path) {
  const int e = errno;
  if (e == 0) return record(t, message, path);
  t.error_code = e;
  t.message.clear();
  t.path = full_path(path);
  return kNatFailed;
}

std::optional<std::string> pathname(const uint8_t* name, uint32_t length) { return get_pathname(name, length, 3); }

// The path a host call takes: without a remote marker.
std::string host_path(std::string path) {
  is_remote_thingy(path);
  return path;
}

int first_free(const NativeFileTable& t) {
  for (int i = 0; i < kNativeSlots; i++)
    if (t.slots[i].tie == 0) return i;
  return -1;
}

// The checks before a file is tied: a tie already in use, a full table.
// The free slot, or -1 with the error recorded.
int slot_for_tie(int32_t tie, NativeFileTable& t) {
  if (tie == 0) {
    record(t, natmsg::kInvalidTie);
    return -1;
  }
  for (const NativeSlot& s : t.slots)
    if (s.tie == tie) {
      record(t, natmsg::kDuplicateTie);
      return -1;
    }
  const int i = first_free(t);
  if (i < 0) record(t, natmsg::kTooManyTied);
  return i;
}

void fill_slot(NativeSlot& s, std::string path, int32_t tie, int fd, int32_t mode) {
  s.path_length = int32_t(path.size());
  s.path = std::move(path);
  s.tie = tie;
  s.fd = fd;
  s.mode = mode;
  s.spare = 0;
  s.remote = 0;
  s.hole_free = {};
  // The file-size limit its writes meet, as it is now.
  (void)within_file_size_limit(0, true);
}

// Closes a slot's descriptor and frees the slot; the close's result.
int close_slot(NativeSlot& s) {
  // A write of several pieces to it is over.
  NativeFileTable& t = get_task_native_files();
  if (t.undo_tie == s.tie) t.undo.End();
  const int fd = s.fd;
  s = NativeSlot{};
  return fd >= 0 ? cs_close(fd) : 0;
}

// The path of a tie, or of a name when the tie is 0; nullopt with the error
// recorded.
std::optional<std::string> path_of(const uint8_t* name, uint32_t length, int32_t tie, NativeFileTable& t) {
  if (tie != 0) {
    const int i = find_tie(tie, t);
    if (i < 0) return std::nullopt;
    return t.slots[i].path;
  }
  std::optional<std::string> p = pathname(name, length);
  if (!p) record(t, natmsg::kNoMemory);
  return p;
}

}  // namespace

NativeFileTable::~NativeFileTable() {
  for (NativeSlot& s : slots)
    if (s.tie != 0 && s.fd >= 0) ::close(s.fd);
}

// --- The table ----------------------------------------------------------------

int initialise_native_file() {
  get_server_side_task_vars().native_files = std::make_shared<NativeFileTable>();
  return kNatOk;
}

void free_native_file() { get_server_side_task_vars().native_files.reset(); }

NativeFileTable& get_task_native_files() {
  HostTaskVars& v = get_server_side_task_vars();
  if (!v.native_files) v.native_files = std::make_shared<NativeFileTable>();
  return *v.native_files;
}

int find_tie(int32_t tie, NativeFileTable& table) {
  if (tie != 0)
    for (int i = 0; i < kNativeSlots; i++)
      if (table.slots[i].tie == tie) return i;
  record(table, natmsg::kInvalidTie);
  return -1;
}

int32_t* get_task_native_errno() { return &get_task_native_files().error_code; }

int32_t nget_next_tie() {
  int32_t top = 0;
  for (const NativeSlot& s : get_task_native_files().slots) top = std::max(top, s.tie);
  return top + 1;
}

void nuntie_all() {
  HostTaskVars& v = get_server_side_task_vars();
  if (!v.native_files) return;  // nothing was ever tied
  NativeFileTable& t = *v.native_files;
  for (NativeSlot& s : t.slots)
    if (s.tie != 0) close_slot(s);
  t.error_code = 0;
  t.message.clear();
  t.path.clear();
}

int* reset_errno() {
  errno = 0;
  return &errno;
}

int is_remote_thingy(std::string& path) {
  for (std::string_view m : kRemoteMarkers)
    if (path.starts_with(m)) {
      path.erase(0, m.size());
      break;
    }
  return 0;
}

// --- Operations -------------------------------------------------------------------

namespace {

// Ties a file opened by `open` (a descriptor of the host path, or -1 with
// errno) to a free slot with the mode; `message` when the host gives no
// error.
template <class Open>
int tie_file(const uint8_t* name, uint32_t length, int32_t tie, int32_t mode, const char* message, Open open) {
  NativeFileTable& t = get_task_native_files();
  const int i = slot_for_tie(tie, t);
  if (i < 0) return kNatFailed;
  std::optional<std::string> path = pathname(name, length);
  if (!path) return record(t, natmsg::kNoPathname);
  reset_errno();
  const int fd = open(host_path(*path));
  if (fd < 0) return host_failure(t, message, *path);
  fill_slot(t.slots[i], std::move(*path), tie, fd, mode);
  return kNatOk;
}

}  // namespace

int ntie(const uint8_t* name, uint32_t length, int32_t tie, int32_t mode, int32_t flag) {
  if (flag != 0) return kNatDomain;
  return tie_file(name, length, tie, mode, natmsg::kOpening,
                  [&](const std::string& path) { return cs_open(path, 0, mode); });
}

int ncreate(const uint8_t* name, uint32_t length, int32_t tie, int32_t permissions) {
  return tie_file(name, length, tie, 2, natmsg::kCreating,
                  [&](const std::string& path) { return cs_create(path, 0, permissions); });
}

int nuntie(int32_t tie) {
  NativeFileTable& t = get_task_native_files();
  const int i = find_tie(tie, t);
  if (i < 0) return kNatOk;  // untying an untied number is no failure
  reset_errno();
  const std::string path = t.slots[i].path;
  if (close_slot(t.slots[i]) != 0) return host_failure(t, natmsg::kClosing, path);
  return kNatOk;
}

namespace {

// The bytes waiting to be read on a descriptor that cannot seek (a FIFO, a
// terminal); -1 when it does not tell.
int64_t bytes_waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n >= 0 ? int64_t(n) : -1;
}

// nread on a file that cannot seek, from where it stands: a FIFO or a
// terminal is read without waiting, and only what is waiting is taken, so
// that a read refused (too little there, too much for the buffer) leaves
// every byte for the next one: a count not all there is "Insufficient data
// available", all that remains is what is waiting (nothing: an empty
// result), its whole items, the rest of an item left waiting.
int read_stream(NativeFileTable& t, const NativeSlot& s, int64_t& count_out, uint8_t* buffer, uint64_t size,
                int32_t code, int64_t count, int32_t bits, uint64_t b) {
  const int64_t waiting = bytes_waiting(s.fd);
  uint64_t want = b;
  if (count >= 0) {
    if (waiting >= 0 && uint64_t(waiting) < b) return record(t, natmsg::kInsufficient, s.path);
  } else if (waiting >= 0) {
    if (uint64_t(waiting) >= size) return kNatBufferFull;
    const uint64_t item = std::max<uint64_t>(1, uint64_t(bits) / 8);
    want = uint64_t(waiting) - uint64_t(waiting) % item;
  }
  uint64_t n = 0;
  if (want > 0) {
    reset_errno();
    const int64_t got = cs_read(s.fd, s.remote, buffer, want);
    if (got < 0) return host_failure(t, natmsg::kReading, s.path);
    n = uint64_t(got);
  }
  // Code 4: a character whose bytes the count cut short is completed from
  // those waiting, when they are there and fit.
  if (code == kHostTextCode && count >= 0 && n > 0) {
    const std::string_view text(reinterpret_cast<const char*>(buffer), n);
    if (const size_t tail = incomplete_utf8_tail(text); tail != 0) {
      const uint8_t lead = buffer[n - tail];
      const uint64_t more = (lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2) - tail;
      const int64_t left = bytes_waiting(s.fd);
      if (left >= int64_t(more) && n + more <= size) {
        const int64_t got = cs_read(s.fd, s.remote, buffer + n, more);
        if (got > 0) n += uint64_t(got);
      }
    }
  }
  if (count >= 0 ? n < b : (n * 8) % uint64_t(bits) != 0)
    return record(t, count >= 0 ? natmsg::kInsufficient : natmsg::kWrongRemainder, s.path);
  count_out = count >= 0 ? count : int64_t(n * 8 / uint64_t(bits));
  if (code == kHostTextCode) count_out = int64_t(internal_from_utf8_in_place(buffer, size_t(n)));
  return kNatOk;
}

}  // namespace

int nread(int64_t& count_out, uint8_t* buffer, uint64_t size, int32_t tie, int32_t code, int64_t count,
          int32_t bits, int64_t position) {
  count_out = 0;
  NativeFileTable& t = get_task_native_files();
  const int i = find_tie(tie, t);
  if (i < 0) return kNatFailed;
  const NativeSlot& s = t.slots[i];
  if (s.mode == 1) return record(t, natmsg::kWriteOnly, s.path);
  // 2. The bytes wanted; a count below -1 has no meaning.
  if (count < -1 || bits <= 0) return kNatDomain;
  uint64_t b = size;
  if (count >= 0) {
    b = (uint64_t(count) * uint64_t(bits) + 7) / 8;
    if (b > size) return kNatBufferFull;
  }
  // 3. and 4.
  reset_errno();
  const off_t p0 = cs_lseek(s.fd, s.remote, 0, SEEK_CUR);
  // A file that cannot seek is read where it stands; a position in it is
  // the seek's error.
  if (p0 < 0 && errno == ESPIPE && position == -1) return read_stream(t, s, count_out, buffer, size, code, count, bits, b);
  if (p0 < 0) return host_failure(t, natmsg::kReading, s.path);
  auto restore = [&] { cs_lseek(s.fd, s.remote, p0, SEEK_SET); };
  if (position != -1) {
    reset_errno();
    const off_t end = cs_lseek(s.fd, s.remote, 0, SEEK_END);
    if (end < 0) {
      const int r = host_failure(t, natmsg::kReading, s.path);
      restore();
      return r;
    }
    if (count >= 0 ? end < position + int64_t(b) : position >= end) {
      restore();
      return record(t, natmsg::kInsufficient, s.path);
    }
    reset_errno();
    if (cs_lseek(s.fd, s.remote, position, SEEK_SET) < 0) {
      const int r = host_failure(t, natmsg::kReading, s.path);
      restore();
      return r;
    }
  }
  // 5.
  reset_errno();
  const int64_t got = cs_read(s.fd, s.remote, buffer, b);
  if (got < 0) return host_failure(t, natmsg::kReading, s.path);
  const uint64_t n = uint64_t(got);
  if (count == -1) {
    // 6. A full buffer may not hold all that remains.
    if (n == size) {
      restore();
      return kNatBufferFull;
    }
    if ((n * 8) % uint64_t(bits) != 0) {
      restore();
      return record(t, natmsg::kWrongRemainder, s.path);
    }
    count_out = int64_t(n * 8 / uint64_t(bits));
  } else {
    // 7.
    if (n < b) {
      restore();
      return record(t, natmsg::kInsufficient, s.path);
    }
    count_out = count;
  }
  // 8. Code 4: the host's character code is UTF-8. A read that ends inside
  // a character stops before it (the file is left there, so that the next
  // read takes it whole); only at the end of the file, where nothing can
  // complete it, is it taken as malformed.
  if (code == kHostTextCode) {
    const bool atEnd = count == -1;
    const size_t tail = atEnd ? 0 : incomplete_utf8_tail(std::string_view(reinterpret_cast<const char*>(buffer), n));
    if (tail != 0) cs_lseek(s.fd, s.remote, -off_t(tail), SEEK_CUR);
    count_out = int64_t(internal_from_utf8_in_place(buffer, size_t(n - tail)));
  }
  return kNatOk;
}

namespace {

// Code 4's bytes as UTF-8, encoded in pieces of at most kTextPiece
// characters so that the copy stays small; each piece handed to `put`
// (false ends it).
constexpr uint64_t kTextPiece = 65536;
template <class Put>
bool put_host_text(uint64_t n, const uint8_t* data, Put put) {
  std::string utf8;
  for (uint64_t at = 0; at < n; at += kTextPiece) {
    utf8.clear();
    for (uint64_t k = at; k < std::min(n, at + kTextPiece); k++) append_utf8(utf8, convert_to_unicode(data[k]));
    if (!put(reinterpret_cast<const uint8_t*>(utf8.data()), uint64_t(utf8.size()))) return false;
  }
  return true;
}

// Moves the descriptor to a write's position (-1: where it stands, -2: the
// end; a file that cannot seek, a FIFO, has no end: appending to it is
// writing to it). False with errno set, the descriptor where it stood.
bool move_to(const NativeSlot& s, int64_t position) {
  if (position == -1) return true;
  reset_errno();
  const off_t p0 = cs_lseek(s.fd, s.remote, 0, SEEK_CUR);
  if (p0 < 0) return errno == ESPIPE && position == -2;
  reset_errno();
  const off_t at =
      position == -2 ? cs_lseek(s.fd, s.remote, 0, SEEK_END) : cs_lseek(s.fd, s.remote, position, SEEK_SET);
  if (at >= 0) return true;
  const int e = errno;
  cs_lseek(s.fd, s.remote, p0, SEEK_SET);
  errno = e;
  return false;
}

// A write into a file that is no regular one (a FIFO, a device), where
// the descriptor stands after the positioning (a FIFO has none: appending
// to it is writing to it): nothing of it can be undone.
int write_stream(NativeFileTable& t, const NativeSlot& s, int32_t code, int64_t position, uint64_t n, uint8_t* data) {
  if (!move_to(s, position)) return host_failure(t, natmsg::kWriting, s.path);
  const auto put = [&](const uint8_t* bytes, uint64_t count) {
    reset_errno();
    return cs_write(s.fd, s.remote, bytes, count) == int64_t(count);
  };
  const bool ok = code == kHostTextCode ? put_host_text(n, data, put) : put(data, n);
  return ok ? kNatOk : host_failure(t, natmsg::kWriting, s.path);
}

}  // namespace

int nwrite(int32_t tie, int32_t code, int64_t position, uint64_t n, uint8_t* data, bool follows, bool more) {
  NativeFileTable& t = get_task_native_files();
  WriteUndo& undo = t.undo;
  // A write that continues none before it starts afresh.
  if (!follows || t.undo_tie != tie) {
    undo.End();
    t.undo_position = -1;
  }
  const int i = find_tie(tie, t);
  if (i < 0) {
    undo.End();
    return kNatFailed;
  }
  NativeSlot& s = t.slots[i];
  // A failure undoes the whole write, the pieces before this one included.
  const auto failed = [&](uint64_t written) {
    const int r = host_failure(t, natmsg::kWriting, s.path);
    undo.Undo(written);
    // The descriptor back where it stood before the first piece.
    if (t.undo_position >= 0) cs_lseek(s.fd, s.remote, t.undo_position, SEEK_SET);
    t.undo_position = -1;
    return r;
  };
  if (s.mode == 0) {
    const int r = record(t, natmsg::kReadOnly, s.path);
    undo.Undo();
    return r;
  }
  if (n == 0) {
    // Nothing to write: only the position moves.
    if (!move_to(s, position)) return failed(WriteUndo::kAll);
    if (!more) undo.End();
    return kNatOk;
  }
  const bool began = !undo.active();
  if (began) {
    reset_errno();
    if (!undo.Begin(s.fd, &s.hole_free)) return failed(WriteUndo::kAll);
    t.undo_tie = tie;
    // Each piece moves the descriptor: where it stood is kept for a failure.
    if (more) t.undo_position = cs_lseek(s.fd, s.remote, 0, SEEK_CUR);
  }
  if (!undo.regular()) {
    const int r = write_stream(t, s, code, position, n, data);
    if (r != kNatOk || !more) undo.End();
    return r;
  }
  // A regular file is written at its place (the descriptor's position
  // moves only once the write is made, to just after it), so that a
  // failure leaves the position where it was.
  reset_errno();
  int64_t at = position;
  if (position == -1) at = cs_lseek(s.fd, s.remote, 0, SEEK_CUR);
  if (position == -2) at = began ? undo.size() : cs_lseek(s.fd, s.remote, 0, SEEK_END);
  if (at < 0) {
    // Another negative position: the host's refusal of it.
    if (errno == 0) errno = EINVAL;
    return failed(WriteUndo::kAll);
  }
  // One call alone, that no other continues, keeps only what a failure
  // could change (write_undo.h); text of several pieces is not alone.
  const bool alone = !follows && !more && (code != kHostTextCode || n <= kTextPiece);
  uint64_t written = 0;
  const auto put = [&](const uint8_t* bytes, uint64_t count) {
    reset_errno();
    if (!undo.Write(at, bytes, count, alone, piece_size(s.remote), written)) return false;
    at += int64_t(count);
    return true;
  };
  const bool ok = code == kHostTextCode ? put_host_text(n, data, put) : put(data, n);
  if (!ok) return failed(written);
  cs_lseek(s.fd, s.remote, at, SEEK_SET);
  if (!more) undo.End();
  return kNatOk;
}

int nsize(int64_t& size, int32_t tie) {
  size = 0;
  NativeFileTable& t = get_task_native_files();
  const int i = find_tie(tie, t);
  if (i < 0) return kNatFailed;
  const NativeSlot& s = t.slots[i];
  reset_errno();
  const off_t here = cs_lseek(s.fd, s.remote, 0, SEEK_CUR);
  const off_t end = here < 0 ? -1 : cs_lseek(s.fd, s.remote, 0, SEEK_END);
  if (end < 0 || cs_lseek(s.fd, s.remote, here, SEEK_SET) < 0) return host_failure(t, natmsg::kSizing, s.path);
  size = end;
  return kNatOk;
}

int nresize(int32_t tie, int64_t new_size) {
  NativeFileTable& t = get_task_native_files();
  const int i = find_tie(tie, t);
  if (i < 0) return kNatFailed;
  const NativeSlot& s = t.slots[i];
  if (s.mode == 0) return record(t, natmsg::kResizeReadOnly, s.path);
  int64_t current = 0;
  if (const int r = nsize(current, tie); r != kNatOk) return r;
  if (cs_resize(s.fd, s.remote, current, new_size) != 0) return host_failure(t, natmsg::kWriting, s.path);
  return kNatOk;
}

int nerase(const uint8_t* name, uint32_t length, int32_t tie) {
  NativeFileTable& t = get_task_native_files();
  const std::optional<std::string> path = pathname(name, length);
  if (!path) return record(t, natmsg::kNoMemory);
  if (tie != 0) {
    const auto it = std::find_if(t.slots.begin(), t.slots.end(), [&](const NativeSlot& s) { return s.tie == tie; });
    if (it == t.slots.end() || it->path != *path) return record(t, natmsg::kNameMismatch, *path);
  }
  for (NativeSlot& s : t.slots)
    if (s.tie != 0 && s.path == *path) close_slot(s);
  reset_errno();
  if (cs_remove(host_path(*path)) != 0) return host_failure(t, natmsg::kErasing, *path);
  return kNatOk;
}

// Renaming an open file leaves its descriptor valid here, so a tied file
// keeps its descriptor, and with it its mode, position and locks.
int nrename(const uint8_t* old_name, uint32_t old_length, const uint8_t* new_name, uint32_t new_length,
            int32_t tie) {
  NativeFileTable& t = get_task_native_files();
  const std::optional<std::string> new_path = pathname(new_name, new_length);
  if (!new_path) return record(t, natmsg::kNoMemory);
  std::string old_path;
  if (tie != 0) {
    const int i = find_tie(tie, t);
    if (i < 0) return kNatFailed;
    old_path = t.slots[i].path;
  } else {
    const std::optional<std::string> p = pathname(old_name, old_length);
    if (!p) return record(t, natmsg::kNoMemory);
    old_path = *p;
  }
  reset_errno();
  if (cs_rename(host_path(old_path), host_path(*new_path)) != 0)
    return host_failure(t, natmsg::kRenaming, full_path(old_path) + " \u2192 " + full_path(*new_path));
  for (NativeSlot& s : t.slots)
    if (s.tie != 0 && s.path == old_path) {
      s.path = *new_path;
      s.path_length = int32_t(new_path->size());
    }
  return kNatOk;
}

int nlock(int32_t tie, int32_t type, int64_t start, int64_t length) {
  NativeFileTable& t = get_task_native_files();
  const int i = find_tie(tie, t);
  if (i < 0) return kNatFailed;
  if (type < 0 || type > 2) return kNatDomain;
  const NativeSlot& s = t.slots[i];
  reset_errno();
  if (cs_lock(s.fd, s.remote, type, start, length) != 0) return host_failure(t, natmsg::kLocking, s.path);
  return kNatOk;
}

int ntype(const uint8_t* name, uint32_t length, int32_t tie, const uint8_t* type, uint32_t type_length,
          const uint8_t* creator, uint32_t creator_length) {
  NativeFileTable& t = get_task_native_files();
  const std::optional<std::string> path = path_of(name, length, tie, t);
  if (!path) return kNatFailed;
  reset_errno();
  const int r = cs_ntype(host_path(*path), 0, type, type_length, creator, creator_length);
  if (r == kNatLength) return r;
  if (r != 0) return host_failure(t, natmsg::kOpening, *path);
  return kNatOk;
}

int nreadtype(const uint8_t* name, uint32_t length, int32_t tie, uint8_t* buffer, uint32_t& type_length,
              uint32_t& creator_length, uint32_t size) {
  type_length = creator_length = 0;
  NativeFileTable& t = get_task_native_files();
  const std::optional<std::string> path = path_of(name, length, tie, t);
  if (!path) return kNatFailed;
  reset_errno();
  const int r = cs_nreadtype(host_path(*path), 0, buffer, type_length, creator_length, size);
  if (r == kNatBufferFull) return r;
  if (r != 0) return host_failure(t, natmsg::kOpening, *path);
  return kNatOk;
}

int nnums(uint32_t& count, uint8_t* buffer, uint64_t size) {
  const NativeFileTable& t = get_task_native_files();
  count = 0;
  for (const NativeSlot& s : t.slots) count += s.tie != 0;
  if (uint64_t(count) * 4 + 1 > size) return kNatBufferFull;
  uint8_t* at = buffer;
  for (const NativeSlot& s : t.slots)
    if (s.tie != 0) {
      std::memcpy(at, &s.tie, 4);
      at += 4;
    }
  return kNatOk;
}

int nnames(uint32_t& rows, uint32_t& columns, uint8_t* buffer, uint64_t size) {
  const NativeFileTable& t = get_task_native_files();
  std::vector<IText> names;
  size_t width = 0;
  for (const NativeSlot& s : t.slots)
    if (s.tie != 0) {
      names.push_back(internal_from_utf8(s.path));
      width = std::max(width, names.back().size());
    }
  rows = uint32_t(names.size());
  columns = uint32_t(width);
  if (uint64_t(rows) * columns > size) return kNatBufferFull;
  std::memset(buffer, kBlank, size_t(rows) * columns);
  for (uint32_t r = 0; r < rows; r++) std::memcpy(buffer + size_t(r) * columns, names[r].data(), names[r].size());
  return kNatOk;
}

int nerror(uint32_t& length, uint8_t* buffer, uint64_t size) {
  const NativeFileTable& t = get_task_native_files();
  const IText text = t.error_code == -1 ? internal_from_utf8(t.message) : error_text(t.error_code);
  length = uint32_t(text.size());
  if (text.size() > size) return kNatBufferFull;
  std::memcpy(buffer, text.data(), text.size());
  return kNatOk;
}

// --- Host primitives ---------------------------------------------------------------

// Whatever the name is (a FIFO or a device too), nothing waits: neither the
// open (a FIFO's for reading or writing alone waits for the other end) nor
// a read or write of the descriptor, which fails at once (EAGAIN) where it
// would wait (regular_file.h).
int cs_open(const std::string& path, int, int32_t mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  static constexpr int kAccess[4] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR};
  const int fd = ::open(path.c_str(), kAccess[mode & 3] | kOpenWithoutWaiting);
  // Opened to be written: only a file the rule of every write lets be
  // written (not one made read-only, even for root).
  if (fd >= 0 && (mode & 3) != 0 && !may_write_file(fd)) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// An existing file is emptied only once it is known that it may be written;
// a new one is made with the permissions (O_EXCL: never through a name
// that meanwhile became another file). A link is followed to the file it
// names, which is made where it does not exist yet.
int cs_create(const std::string& path, int, int32_t permissions) {
  std::string target;
  if (!replacement_target(path, target)) return -1;
  for (int tries = 0; tries < 16; ++tries) {
    int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenWithoutWaiting, mode_t(permissions) & 07777);
    if (fd >= 0 || errno != EEXIST) return fd;
    fd = ::open(target.c_str(), O_RDWR | kOpenWithoutWaiting);
    // Gone between the two opens (or a link made there): again.
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) return -1;
    struct stat st {};
    int e = 0;
    if (!may_write_file(fd) || ::fstat(fd, &st) != 0)
      e = errno;
    else if (S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0)
      e = errno;
    if (e == 0) return fd;
    ::close(fd);
    errno = e;
    return -1;
  }
  errno = EEXIST;
  return -1;
}

int cs_close(int fd) { return ::close(fd); }

int cs_remove(const std::string& path) { return std::remove(path.c_str()); }

int64_t cs_read(int fd, int remote, uint8_t* buffer, uint64_t n) {
  const uint64_t piece = piece_size(remote);
  uint64_t done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, buffer + done, size_t(std::min(n - done, piece)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;  // the end of the file
    done += uint64_t(r);
  }
  return int64_t(done);
}

int64_t cs_write(int fd, int remote, const uint8_t* buffer, uint64_t n) {
  const uint64_t piece = piece_size(remote);
  uint64_t done = 0;
  while (done < n) {
    const ssize_t r = ::write(fd, buffer + done, size_t(std::min(n - done, piece)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return done == 0 ? -1 : int64_t(done);
    if (r == 0) break;
    done += uint64_t(r);
  }
  return int64_t(done);
}

// A rename never takes the place of another file (as a component file's
// does not): a name that is there is refused, EEXIST.
int cs_rename(const std::string& old_path, const std::string& new_path) {
  if (::renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // A file system that cannot rename without replacing: a look, then the
  // rename.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  struct stat st {};
  if (::lstat(new_path.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(old_path.c_str(), new_path.c_str());
}

off_t cs_lseek(int fd, int, int64_t offset, int whence) { return ::lseek(fd, off_t(offset), whence); }

off_t our_lseek64(int fd, int32_t high, uint32_t low, int whence) {
  return cs_lseek(fd, 0, int64_t((uint64_t(uint32_t(high)) << 32) | low), whence);
}

int cs_resize(int fd, int remote, int64_t current_size, int64_t new_size) {
  reset_errno();
  if (new_size == current_size) return 0;
  const off_t here = cs_lseek(fd, remote, 0, SEEK_CUR);
  if (here < 0) return -1;
  if (new_size > current_size) {
    const off_t end = cs_lseek(fd, remote, 0, SEEK_END);
    if (end < 0) return -1;
    static constexpr uint8_t zeros[kGrowPiece] = {};
    for (int64_t left = new_size - current_size; left > 0;) {
      const int64_t k = std::min(left, kGrowPiece);
      if (cs_write(fd, remote, zeros, uint64_t(k)) != k) {
        // Grown part way (a full disk, a limit): back to its length.
        const int e = errno;
        (void)::ftruncate(fd, end);
        cs_lseek(fd, remote, here, SEEK_SET);
        errno = e;
        return -1;
      }
      left -= k;
    }
    return cs_lseek(fd, remote, here, SEEK_SET) < 0 ? -1 : 0;
  }
  if (here > new_size && cs_lseek(fd, remote, new_size, SEEK_SET) < 0) return -1;
  return ::ftruncate(fd, off_t(new_size));
}

int cs_lock(int fd, int, int32_t type, int64_t start, int64_t length) {
  static constexpr short kType[3] = {F_UNLCK, F_RDLCK, F_WRLCK};
  const bool here = start == -1;
  const int e = ofd_lock(fd, kType[type], here ? 0 : start, length, here ? SEEK_CUR : SEEK_SET);
  if (e == 0) return 0;
  errno = e;
  return -1;
}

int cs_ntype(const std::string& path, int, const uint8_t* type, uint32_t type_length, const uint8_t* creator,
             uint32_t creator_length) {
  if ((type_length != 0 && type_length != 4) || (creator_length != 0 && creator_length != 4)) return kNatLength;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  const std::pair<const uint8_t*, uint32_t> codes[2] = {{type, type_length}, {creator, creator_length}};
  for (int k = 0; k < 2; k++) {
    if (codes[k].second == 0) continue;
    const int e = SetFileFinderCode(path, k == 1, utf8_from_internal(ITextView(codes[k].first, codes[k].second)));
    // A file system without extended attributes keeps no codes.
    if (e != 0 && e != ENOTSUP) {
      errno = e;
      return -1;
    }
  }
  return 0;
}

int cs_nreadtype(const std::string& path, int, uint8_t* buffer, uint32_t& type_length, uint32_t& creator_length,
                 uint32_t size) {
  type_length = creator_length = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  std::string code[2];
  for (int k = 0; k < 2; k++)
    if (const int e = GetFileFinderCode(path, k == 1, code[k]); e != 0) {
      errno = e;
      return -1;
    }
  const IText type = internal_from_utf8(code[0]), creator = internal_from_utf8(code[1]);
  type_length = uint32_t(type.size());
  creator_length = uint32_t(creator.size());
  if (uint64_t(type_length) + creator_length + 2 > size) return kNatBufferFull;
  std::memcpy(buffer, type.data(), type_length);
  buffer[type_length] = 0;
  std::memcpy(buffer + type_length + 1, creator.data(), creator_length);
  buffer[type_length + 1 + creator_length] = 0;
  return 0;
}

}  // namespace zolt
