// The component-file host layer: the task's tie table over the host file
// primitives, the whole-file locks shared by tasks and processes, ⎕FHOLD,
// and the latest failure's text.
#include "host/comp_files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/task_vars.h"
#include "host/ws_files.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/intcode.h"
#include "interp/kernel/ws.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

namespace {

// Maps each task's tie numbers to open host files and turns calls made by tie number into host
// file calls. An operation usually clears the last failure through begin(), finds its slot, calls
// the host and records the path if that fails; latest_error_afl and latest_path_afl read that
// record later. A shared tie needs comp_lock before its reads and writes and comp_unlock after
// them, because the slot's block cache serves only between the two. An exclusive or held file
// keeps its lock, and so its cache, across calls.
constexpr uint8_t kSlash = icode('/'), kColon = icode(':'), kBlank = icode(' ');
// In the internal code because it is appended before get_pathname translates the name; there is no
// terminator, so sizeof gives exactly the four characters.
constexpr uint8_t kExtension[] = {icode('.'), icode('a'), icode('q'), icode('f')};

// Lock requests of a per-call lock beyond the first, 100 ms apart.
constexpr int kLockRetries = 50;

// Reaches the table without clearing the failure record, for calls that must leave the latest
// failure readable.
ComponentFiles& table() { return get_task_component_files(); }

// Starts an operation that reaches the host: the text and file of an
// earlier failure no longer stand.
ComponentFiles& begin() {
  ComponentFiles& t = table();
  // host_error is left alone: with own_message off, latest_error_afl words whatever the last host
  // call stored there.
  t.own_message = false;
  t.path.clear();
  return t;
}

// A failure in this layer's own words, about the file at `path` (none when
// empty).
int own(ComponentFiles& t, const char* text, int code, std::string_view path = {}) {
  t.message = text;
  t.own_message = true;
  t.path = path;
  return code;
}

// A host call's result; when it failed, the file it was made on is the
// failure's.
int reached(ComponentFiles& t, std::string_view path, int result) {
  // On success the path stays as begin() cleared it, so a path is present only after a failure.
  if (result != 0) t.path = path;
  return result;
}

CompSlot* slot_of(int32_t tie, ComponentFiles& t) {
  const int i = find_comp_tie(tie, t);
  return i < 0 ? nullptr : &t.slots[size_t(i)];
}

// Assigning a fresh slot also empties its cache and sets the tie to 0, which marks it free. It
// does not close the handle, so that must come first.
void clear_slot(CompSlot& s) { s = CompSlot{}; }

void close_slot(CompSlot& s, ComponentFiles& t) {
  host_close_afl(s.ref, t.host_error);
  clear_slot(s);
}

void release_holds(ComponentFiles& t) {
  if (!t.any_hold) return;
  // Unlock errors go to a local: comp_hold releases its locks after a failed request, and
  // host_error must still tell of that request.
  int error = 0;
  for (CompSlot& s : t.slots)
    if (s.tie != 0 && s.held) {
      if (!s.exclusive) s.cache.close(s.ref);  // noted while the lock is still held
      host_unlock_afl(s.ref, error);
      s.held = false;
    }
  t.any_hold = false;
}

int open_slot(const std::string& path, bool exclusive, FileRef& ref, ComponentFiles& t) {
  return host_open_afl_write(path.c_str(), exclusive, ref, t.host_error);
}

// Waits through task_sleep when the thread has a workspace, otherwise by a plain thread sleep.
void task_pause(int ms) {
  if (Ws* ws = current_ws()) {
    task_sleep(ms, *ws);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// An interrupt counts only when there is a workspace with attention on; then either a pending
// event or the IS_ATTN bit in its state is enough.
bool interrupt_pending() {
  Ws* ws = current_ws();
  if (ws == nullptr || !is_attn_on(*ws)) return false;
  return check_event_attention() != 0 || ((*ws)[wsf::istate] & IS_ATTN) != 0;
}

}  // namespace

ComponentFiles::~ComponentFiles() {
  int error = 0;
  for (CompSlot& s : slots)
    if (s.tie != 0) host_close_afl(s.ref, error);
  host_close_afl(current, error);
}

ComponentFiles& get_task_component_files() {
  std::shared_ptr<ComponentFiles>& t = get_server_side_task_vars().comp_files;
  // A call after free_component_file therefore starts again with an empty table.
  if (!t) t = std::make_shared<ComponentFiles>();
  return *t;
}

int initialise_component_file() {
  // Replaces a table already there; when this was its last reference, its destructor closes the
  // files it still held.
  get_server_side_task_vars().comp_files = std::make_shared<ComponentFiles>();
  return 0;
}

void free_component_file() { get_server_side_task_vars().comp_files.reset(); }

int find_comp_tie(int32_t tie, const ComponentFiles& t) {
  // Free slots carry tie 0, so without this test a look-up of 0 would find one of them.
  if (tie == 0) return -1;
  for (int i = 0; i < kCompSlots; i++)
    if (t.slots[size_t(i)].tie == tie) return i;
  return -1;
}

std::optional<std::string> get_pathname_compfile(const uint8_t* name, uint32_t length) {
  if (length > 1000) return std::nullopt;
  std::basic_string<uint8_t> n(name, length);
  // A name such as SALES becomes SALES.aqf, while one with a slash or colon is taken as it stands.
  if (n.find(kSlash) == n.npos && n.find(kColon) == n.npos) n.append(kExtension, sizeof kExtension);
  return get_pathname(n.data(), uint32_t(n.size()), 4);
}

// --- The current data-space file ---------------------------------------------

int create_afl(const std::string& path) {
  ComponentFiles& t = begin();
  return reached(t, path, host_create_afl(path.c_str(), t.host_error));
}

int open_afl_read(const std::string& path) {
  ComponentFiles& t = begin();
  // Remembered because later reads and writes get no path, yet must name the file when they fail.
  t.current_path = path;
  return reached(t, path, host_open_afl_read(path.c_str(), t.current, t.host_error));
}

int open_afl_write(const std::string& path) {
  ComponentFiles& t = begin();
  t.current_path = path;
  return reached(t, path, host_open_afl_write(path.c_str(), true, t.current, t.host_error));
}

int read_afl(uint32_t n, int64_t offset, uint8_t* buf) {
  ComponentFiles& t = begin();
  return reached(t, t.current_path, host_read_afl(n, offset, buf, t.current, t.host_error));
}

int write_afl(uint32_t n, int64_t offset, const uint8_t* buf) {
  ComponentFiles& t = begin();
  return reached(t, t.current_path, host_write_afl(n, offset, buf, t.current, t.host_error));
}

int close_afl() {
  ComponentFiles& t = begin();
  return host_close_afl(t.current, t.host_error);
}

int64_t physical_size_afl() {
  ComponentFiles& t = begin();
  return std::max<int64_t>(0, host_physical_size(t.current, t.host_error));
}

// --- Tied files ---------------------------------------------------------------------

int comp_create(const uint8_t* name, uint32_t length, int32_t tie) {
  ComponentFiles& t = begin();
  // A tie of 0 equals that of a free slot, so it is refused here too; when no slot is free, the
  // next check refuses it.
  for (const CompSlot& s : t.slots)
    if (s.tie == tie) return own(t, "Duplicate tie number", 3);
  auto free = std::find_if(t.slots.begin(), t.slots.end(), [](const CompSlot& s) { return s.tie == 0; });
  if (free == t.slots.end()) return own(t, "Too many tied files", 3);
  const std::optional<std::string> path = get_pathname_compfile(name, length);
  if (!path) return own(t, "Can't form pathname", 3);
  FileRef ref = -1;
  int r = host_create_afl(path->c_str(), t.host_error);
  // The slot is filled only after both the creation and the exclusive open succeed, so a failure
  // leaves the table unchanged.
  if (r == 0) r = open_slot(*path, true, ref, t);
  if (r != 0) return reached(t, *path, r);
  CompSlot& s = *free;
  s.path = *path;
  s.name.assign(name, length);
  s.tie = tie;
  s.ref = ref;
  s.remote = false;
  s.exclusive = true;
  s.held = false;
  // comp_lock and comp_hold compare against this, so a created file must be used with passnumber
  // 0.
  s.passnumber = 0;
  return 0;
}

int comp_tie(const uint8_t* name, uint32_t length, int32_t tie, bool shared, int32_t passnumber) {
  ComponentFiles& t = begin();
  for (const CompSlot& s : t.slots)
    if (s.tie == tie) return own(t, "Duplicate tie number", 68);
  auto free = std::find_if(t.slots.begin(), t.slots.end(), [](const CompSlot& s) { return s.tie == 0; });
  if (free == t.slots.end()) return own(t, "Too many tied files", 68);
  const std::optional<std::string> path = get_pathname_compfile(name, length);
  if (!path) return own(t, "Can't form pathname", 68);
  FileRef ref = -1;
  // Turns the host layer's results into APL file-error numbers: not found gives 40, disk full 72,
  // busy 52. The passnumber is only stored here; comp_lock and comp_hold check it.
  switch (reached(t, *path, open_slot(*path, !shared, ref, t))) {
    case 0: break;
    case 1: return 40;
    case 2: return 72;
    case 4: return 52;
    default: return 68;
  }
  CompSlot& s = *free;
  s.path = *path;
  s.name.assign(name, length);
  s.tie = tie;
  s.ref = ref;
  s.exclusive = !shared;
  s.held = false;
  s.passnumber = passnumber;
  return 0;
}

int comp_untie(int32_t tie) {
  ComponentFiles& t = begin();
  CompSlot* s = slot_of(tie, t);
  // Untying a number that is not tied counts as success.
  if (s == nullptr) return 0;
  int error = 0;
  s->cache.forget();
  if (s->held) host_unlock_afl(s->ref, error);
  s->held = false;
  if (host_close_afl(s->ref, t.host_error) != 0) return 68;
  clear_slot(*s);
  return 0;
}

// Closing drops the locks, so held files need no unlock of their own. any_hold may stay set;
// release_holds then finds nothing held and clears it.
void comp_untie_all() {
  ComponentFiles& t = begin();
  for (CompSlot& s : t.slots)
    if (s.tie != 0) close_slot(s, t);
}

void comp_release_all() { release_holds(table()); }

int comp_lock(int32_t tie, int32_t passnumber) {
  ComponentFiles& t = begin();
  CompSlot* s = slot_of(tie, t);
  if (s == nullptr) return 1;
  if (passnumber != s->passnumber) return 6;
  // An exclusive tie's lock is held from the tie on; a held file's from
  // the hold on.
  if (s->exclusive || s->held) {
    // The cache is opened late, at the first locked call after the tie or after a failed write
    // made it forget.
    if (fast_paths.files && !s->cache.is_open()) s->cache.open(s->ref, s->exclusive);
    return 0;
  }
  // A busy file is asked for 51 times in all, which is about five seconds, before result 4 comes
  // back.
  const int r = reached(t, s->path, host_lock_afl(s->ref, t.host_error, kLockRetries));
  // The result of the cache's open can be ignored: if it fails the cache stays closed, and reads
  // and writes go straight to the file.
  if (r == 0 && fast_paths.files) s->cache.open(s->ref, false);
  return r;
}

int comp_unlock(int32_t tie) {
  ComponentFiles& t = table();
  CompSlot* s = slot_of(tie, t);
  if (s == nullptr) return 1;
  if (s->exclusive || s->held) return 0;
  // Were the lock released first, another task could write before the stamps are taken, and old
  // blocks would later pass as current.
  s->cache.close(s->ref);  // noted while the lock is still held
  int error = 0;
  host_unlock_afl(s->ref, error);
  return 0;
}

int comp_read(int32_t tie, uint32_t n, int64_t offset, uint8_t* buf, bool keep) {
  ComponentFiles& t = begin();
  CompSlot* s = slot_of(tie, t);
  if (s == nullptr) return 1;
  // All or nothing: 512 bytes at offset 1024 need blocks 4 and 5. If only block 4 is kept, buf is
  // already half filled, and the host read below overwrites it.
  if (s->cache.read(n, offset, buf)) {
    // No host call was made, so an error left by an earlier one is cleared here.
    t.host_error = 0;
    return 0;
  }
  const int r = reached(t, s->path, host_read_afl(n, offset, buf, s->ref, t.host_error));
  if (r == 0) s->cache.after_read(n, offset, buf, keep);
  return r;
}

int comp_write(int32_t tie, uint32_t n, int64_t offset, const uint8_t* buf, bool keep) {
  ComponentFiles& t = begin();
  CompSlot* s = slot_of(tie, t);
  if (s == nullptr) return 1;
  // With the cache closed there is no known length to pass along and no kept block to update.
  if (!s->cache.is_open()) return reached(t, s->path, host_write_afl(n, offset, buf, s->ref, t.host_error));
  const int r =
      reached(t, s->path, host_write_afl_sized(n, offset, buf, s->ref, t.host_error, s->cache.size()));
  // The kept blocks change only after the file has. A failure closes the cache, so later calls go
  // to the file until comp_lock opens it again.
  if (r == 0)
    s->cache.after_write(n, offset, buf, keep);
  else
    s->cache.forget();  // what the file holds now is not known
  return r;
}

uint32_t comp_read_ahead(int32_t tie, uint32_t n, int64_t offset, uint8_t* buf) {
  // Neither clears nor records a failure, and bypasses the kept blocks; a short or empty result is
  // an ordinary answer.
  ComponentFiles& t = table();
  CompSlot* s = slot_of(tie, t);
  if (s == nullptr || offset < 0) return 0;
  return host_read_afl_upto(n, offset, buf, s->ref);
}

int64_t comp_physical_size(int32_t tie) {
  ComponentFiles& t = begin();
  CompSlot* s = slot_of(tie, t);
  if (s == nullptr) return 0;
  if (s->cache.is_open()) {
    t.host_error = 0;
    return s->cache.size();
  }
  return std::max<int64_t>(0, host_physical_size(s->ref, t.host_error));
}

int comp_lib(const std::string& folder, uint8_t* buf, uint32_t size) {
  begin();
  return quadlib_local(folder, true, buf, size);
}

int comp_names(uint32_t& rows, uint32_t& width, uint8_t* buf, uint64_t size) {
  ComponentFiles& t = begin();
  rows = width = 0;
  for (const CompSlot& s : t.slots)
    if (s.tie != 0) {
      rows++;
      width = std::max(width, uint32_t(s.name.size()));
    }
  // Checked before anything is written, with rows and width already set for the caller. Names AB
  // and SALES give 2 rows of width 5, so 10 bytes are needed.
  if (uint64_t(rows) * width > size) return 4;
  std::fill(buf, buf + size_t(rows) * width, kBlank);
  uint32_t r = 0;
  for (const CompSlot& s : t.slots)
    if (s.tie != 0) std::copy(s.name.begin(), s.name.end(), buf + size_t(r++) * width);
  return 0;
}

int comp_nums(uint32_t& count, int32_t* buf, uint64_t size) {
  ComponentFiles& t = begin();
  count = 0;
  // Walks the slots in the same order as comp_names, so the number at position i belongs to the
  // name in row i.
  for (const CompSlot& s : t.slots) count += s.tie != 0;
  if (uint64_t(count) * 4 > size) return 4;
  uint32_t i = 0;
  for (const CompSlot& s : t.slots)
    if (s.tie != 0) buf[i++] = s.tie;
  return 0;
}

int comp_erase(const uint8_t* name, uint32_t length, int32_t tie) {
  ComponentFiles& t = begin();
  const std::optional<std::string> path = get_pathname_compfile(name, length);
  if (!path) return own(t, "Out of system memory", 68);
  if (tie != 0) {
    CompSlot* s = slot_of(tie, t);
    if (s == nullptr) return own(t, "File tie number not found", 68);
    if (s->path != *path) return own(t, "File name does not match tie number", 68, *path);
  }
  // One path may be tied under several numbers; all of this task's ties to it are closed before
  // the file is erased.
  for (CompSlot& s : t.slots)
    if (s.tie != 0 && s.path == *path) close_slot(s, t);
  if (host_erase_afl(path->c_str(), t.host_error) == 0) return 0;
  t.path = *path;
  // Works from the errno value in host_error, not from the host layer's 0 to 4 results.
  switch (t.host_error) {
    case ENOENT: return 40;
    case ENOSPC: return 72;
    case EBUSY: return 52;
    default: return 68;
  }
}

int comp_rename(const uint8_t* old_name, uint32_t old_length, const uint8_t* new_name, uint32_t new_length,
                int32_t tie) {
  ComponentFiles& t = begin();
  const std::optional<std::string> to = get_pathname_compfile(new_name, new_length);
  if (!to) return own(t, "Out of system memory", 68);
  std::string from;
  CompSlot* s = nullptr;
  if (tie != 0) {
    s = slot_of(tie, t);
    if (s == nullptr) return own(t, "File tie number not found", 68);
    from = s->path;
    // The tied file is closed for the rename, and reopened afterwards under whichever path then
    // holds.
    if (host_close_afl(s->ref, t.host_error) != 0) return 68;
  } else {
    const std::optional<std::string> p = get_pathname_compfile(old_name, old_length);
    if (!p) return own(t, "Out of system memory", 68);
    from = *p;
  }
  // Reopens the tied file under `path`; a held file takes its lock again,
  // so that writers of other tasks keep waiting for the hold.
  auto reopen = [&](const std::string& path) {
    int error = 0;
    // The kept blocks and stamps belong to the handle just closed. If the lock of a held file
    // cannot be had again, the hold is lost but the tie remains.
    s->cache.forget();
    if (open_slot(path, s->exclusive, s->ref, t) != 0) return false;
    if (s->held && host_lock_afl(s->ref, error, kLockRetries) != 0) s->held = false;
    return true;
  };
  if (host_rename_afl(from.c_str(), to->c_str(), t.host_error) != 0) {
    const int error = t.host_error;  // the rename's, for ⎕FERROR
    // The rename failed, so the file is still under its old path; the slot is given up only if it
    // cannot be reopened there.
    if (s != nullptr && !reopen(from)) clear_slot(*s);
    t.host_error = error;
    t.path = from + " \u2192 " + *to;
    return 68;
  }
  if (s != nullptr && !reopen(*to)) {
    clear_slot(*s);
    t.path = *to;
    return 68;
  }
  // The slot's own path still equals the old one here, so this loop updates it along with other
  // ties to the same file.
  for (CompSlot& x : t.slots)
    if (x.tie != 0 && x.path == from) {
      x.path = *to;
      x.name.assign(new_name, new_length);
    }
  return 0;
}

int32_t comp_get_next_tie() {
  // Starts at 0, so an empty table gives 1. Gaps are not filled: ties 1, 2 and 7 give 8.
  int32_t most = 0;
  for (const CompSlot& s : table().slots) most = std::max(most, s.tie);
  return most + 1;
}

int comp_hold(const int32_t* ties, const int32_t* passnumbers, int32_t count) {
  ComponentFiles& t = begin();
  // Earlier holds end even when the new list is empty or turns out wrong, so a count below 1
  // simply releases everything.
  release_holds(t);
  if (count < 1) return 0;
  std::vector<CompSlot*> listed;
  listed.reserve(size_t(count));
  // Every tie and passnumber is checked before the first lock is asked for, so a wrong entry
  // leaves nothing held.
  for (int32_t i = 0; i < count; i++) {
    CompSlot* s = slot_of(ties[i], t);
    if (s == nullptr) return 40;
    if ((passnumbers != nullptr ? passnumbers[i] : 0) != s->passnumber) return 84;
    listed.push_back(s);
  }
  static thread_local std::minstd_rand random;
  for (int round = 0;;) {
    bool busy = false;
    for (CompSlot* s : listed) {
      if (s->exclusive) continue;
      // Asks once, without retries: waiting here while holding other files could deadlock with a
      // task that locks them in another order.
      const int r = host_lock_afl(s->ref, t.host_error, 0);
      if (r == 0) {
        s->held = true;
        t.any_hold = true;
        if (fast_paths.files) s->cache.open(s->ref, false);
        continue;
      }
      // Released before the result is looked at, so both the error return and the wait below
      // happen with no file held.
      release_holds(t);
      if (r != 4) return 68;
      busy = true;
      break;
    }
    if (!busy) return 0;
    if (interrupt_pending()) return 120;
    const uint32_t x = uint32_t(random());
    // Rounds 0 to 4 wait 1 ms, 5 to 9 up to 16, 10 to 14 up to 128, 15 to 19 up to 1024, then the
    // cycle restarts. The random part keeps competing tasks from retrying in step.
    const int ms = round <= 4 ? 1 : round <= 9 ? 1 + int(x & 15) : round <= 14 ? 1 + int(x & 127) : 1 + int(x & 1023);
    task_pause(ms);
    if (++round > 19) round = 0;
  }
}

std::string latest_path_afl() {
  const std::string& path = table().path;
  constexpr std::string_view kArrow = " \u2192 ";
  // comp_rename stores both paths joined by this arrow, so each side is made a full path
  // separately.
  const size_t arrow = path.find(kArrow);
  if (arrow == std::string::npos) return full_path(path);
  return full_path(path.substr(0, arrow)) + std::string(kArrow) + full_path(path.substr(arrow + kArrow.size()));
}

const std::basic_string<uint8_t>& latest_error_afl() {
  ComponentFiles& t = table();
  if (!t.own_message) t.message = host_error_text(t.host_error);
  std::string m = t.message;
  // Removes at most two line-end characters, enough for a carriage return with a new line.
  for (int i = 0; i < 2 && !m.empty() && (m.back() == '\n' || m.back() == '\r'); i++) m.pop_back();
  // Kept in the table because a reference is returned; its contents change at the next call and
  // end with the table.
  t.translated = internal_from_utf8(m);
  return t.translated;
}

}  // namespace zolt
