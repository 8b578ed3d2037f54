// Auxiliary processors: the task's slots, loading and calling plug-ins, the
// shared variables they serve, processor 800's common records and the
// channel's two halves.
#include "host/aux_processors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "host/apl_exports.h"
#include "host/arg_helpers.h"
#include "host/host_utils.h"
#include "host/na_image.h"
#include "host/task_vars.h"
#include "host/translate.h"

namespace zolt {

namespace {

// The longest path a processor-3 variable and the channel accept.
constexpr uint32_t kVariablePathMax = 511;
constexpr uint32_t kChannelPathMax = 512;

using na::rd32;
using na::round4;
using na::wr32;

// A failure the channel's items 1 and 2 report by its message.
int fail(ApTable& t, const char* message, int code = 68) {
  // -1 makes items 1 and 2 of r1000_ap answer this message instead of the text of an error number.
  // Text longer than 79 bytes is cut to fit the field with its zero byte.
  t.last_error = -1;
  std::snprintf(t.message, sizeof t.message, "%s", message);
  return code;
}

// The path a character-vector value names, in the font code.
std::string path_of(const uint8_t* value) {
  // For a vector the only dimension is at byte 12 and the characters start at byte 16, so the
  // caller must have checked for kCharVector first.
  const uint32_t n = rd32(value + 12);
  std::string path(n, '\0');
  for (uint32_t i = 0; i < n; i++) path[i] = char(fontout(value[16 + i]));
  return path;
}

// The entry must not be null. The number is passed apart from the slot because during most starts
// s.number is still 0.
int call(ApSlot& s, int32_t operation, void* data, int32_t length, const uint8_t* workspace,
         const uint8_t* channel_value, int32_t number) {
  return s.entry(operation, data, length, s.buffer.get(), workspace, channel_value, number, apl_exports());
}

// The first free slot, or -1.
int free_slot(const ApTable& t) {
  // Both tests are needed: a processor being started has an entry but no number yet, and a
  // processor-3 variable waiting for its path has a number but no entry.
  for (int i = 0; i < kApSlots; i++)
    if (t.slots[i].number == 0 && t.slots[i].entry == nullptr) return i;
  return -1;
}

// Rounds the size word of the image a processor wrote.
void round_answer(uint8_t* buffer) { wr32(buffer + 4, round4(rd32(buffer + 4))); }

// --- Processor 800 ------------------------------------------------------------------

struct CommonRecord {
  std::basic_string<uint8_t> name;
  // Couplings held over all tasks; the record is erased when this falls to 0.
  uint32_t uses = 0;
  std::vector<uint8_t> value;  // empty before the first assignment
};

// The records by handle; handles are ids that are never reused.
struct CommonList {
  std::map<uint32_t, CommonRecord> records;
  uint32_t next = 1;
};

CommonList& common() {
  // One list for the whole process, made on the first call; this is what lets tasks share a
  // variable by name.
  static CommonList list;
  return list;
}

CommonRecord* common_record(uint32_t handle) {
  auto it = common().records.find(handle);
  return it == common().records.end() ? nullptr : &it->second;
}

}  // namespace

// --- The table -------------------------------------------------------------------------

ApTable::~ApTable() {
  // Processors are ended before they are unloaded, since the entry point is gone once free_ap has
  // run. The workspace is passed as null here.
  for (ApSlot& s : slots) {
    if (s.number == 0 && s.entry == nullptr) continue;
    if (s.entry != nullptr) call(s, ZOLT_AP_END, nullptr, 0, nullptr, nullptr, s.number);
    free_ap(s);
  }
  // A handle stands in the list once for each offer, so each entry gives back exactly one use.
  for (uint32_t handle : common_handles) common_svar_retract(handle);
}

int initialise_aps() {
  try {
    get_task_aps();
  } catch (const std::bad_alloc&) {
    return 68;
  }
  return 0;
}

void free_aps() {
  HostTaskVars& v = get_server_side_task_vars();
  // Dropping the last reference runs the table's destructor, which ends the processors; the next
  // get_task_aps makes a fresh table.
  v.aps.reset();
}

ApTable& get_task_aps() {
  HostTaskVars& v = get_server_side_task_vars();
  if (!v.aps) v.aps = std::make_shared<ApTable>();
  return *v.aps;
}

int find_ap(int32_t number, const ApTable& table) {
  // Free slots carry number 0, so without this test a search for 0 would find one of them.
  if (number == 0) return -1;
  for (int i = 0; i < kApSlots; i++)
    if (table.slots[i].number == number) return i;
  return -1;
}

// Does not send the end operation; a caller with a started processor must do so first. It also
// works on a partly loaded slot, which is how load_ap cleans up after a failure.
void free_ap(ApSlot& s) {
  if (s.dylib != nullptr) host_unload_library(s.dylib);
  if (s.bundle != nullptr) unload_bundle(s.bundle);
  s.library.clear();
  s.buffer.reset();
  s.entry = nullptr;
  s.dylib = nullptr;
  s.bundle = nullptr;
  s.number = 0;
}

int load_ap(const std::string& path, int slot, ApTable& table) {
  ApSlot& s = table.slots[slot];
  // The old handles are overwritten, not unloaded, so the slot must hold no library: callers pass
  // a free slot or a processor-3 slot that has no entry yet.
  s.library.clear();
  s.entry = nullptr;
  s.dylib = s.bundle = nullptr;
  s.buffer.reset();
  try {
    s.library = path;
    // The trailing parentheses zero the buffer, so each load starts from a cleared private area.
    s.buffer.reset(new uint8_t[ZOLT_AP_PRIVATE_SIZE]());
  } catch (const std::bad_alloc&) {
    free_ap(s);
    return fail(table, "out of system memory");
  }
  void* routine = nullptr;
  // The path is tried as a dynamic library, then as a bundle. Whichever handle is set tells
  // free_ap how to unload it. If neither opens the answer is 88; if one opens but lacks the
  // routine, 44.
  if ((s.dylib = host_load_library(path.c_str())) != nullptr) {
    routine = host_find_routine(s.dylib, ZOLT_PROCESSOR_ENTRY);
  } else if ((s.bundle = load_bundle(path.c_str())) != nullptr) {
    routine = bundle_find_routine(s.bundle, ZOLT_PROCESSOR_ENTRY);
  } else {
    free_ap(s);
    return 88;
  }
  if (routine == nullptr) {
    free_ap(s);
    return 44;
  }
  s.entry = reinterpret_cast<zolt_processor_fn>(routine);
  return 0;
}

void unload_all_aps() {
  HostTaskVars& v = get_server_side_task_vars();
  if (!v.aps) return;
  ApTable& t = *v.aps;
  t.last_error = 0;
  for (ApSlot& s : t.slots) {
    // Only numbered slots are ended. The table itself and the task's processor-800 couplings stay.
    if (s.number == 0) continue;
    if (s.entry != nullptr) call(s, ZOLT_AP_END, nullptr, 0, nullptr, nullptr, s.number);
    free_ap(s);
  }
}

// --- Shared variables ------------------------------------------------------------------

int32_t svar_offer(int32_t processor, uint32_t& handle, const uint8_t* name, const uint8_t* workspace) {
  ApTable& t = get_task_aps();
  // Tested first because this processor is served here and must not reach the plug-in loading
  // below.
  if (processor == kCommonProcessor) {
    const int32_t degree = common_svar_offer(handle, name);
    if (degree != 0) t.common_handles.push_back(handle);
    return degree;
  }
  // Handles start at 100, above the tie numbers 1 to 99, so find_ap can serve both kinds from one
  // table. The handle is used up even when the offer is then refused.
  handle = t.next_handle++;
  if (processor != 3 && processor <= 99) return 0;
  const int slot = free_slot(t);
  if (slot < 0) return 0;
  ApSlot& s = t.slots[slot];
  if (processor == 3) {
    // Only reserves the slot; the entry stays null until svar_specified receives the path as the
    // first value.
    s.number = int32_t(handle);
    return 2;
  }
  char first[32];
  std::snprintf(first, sizeof first, "ap%d", processor);
  // For processor 101 this tries "ap101", then "ap101.bundle" under the processors path. The
  // second attempt can reuse the slot because a failed load leaves it freed.
  if (load_ap(first, slot, t) != 0) {
    const std::string second = get_apl_path("processors", "ap" + std::to_string(processor) + ".bundle");
    if (load_ap(second, slot, t) != 0) return 0;
  }
  // A writable copy of the name with its zero byte, since the entry point takes non-const data. It
  // lives only until this function returns.
  std::vector<uint8_t> data(name, name + std::strlen(reinterpret_cast<const char*>(name)) + 1);
  if (call(s, ZOLT_AP_START, data.data(), 0, workspace, nullptr, int32_t(handle)) != 0) {
    fail(t, "processor initialisation error");
    // A processor that refused to start is unloaded without being sent the end operation.
    free_ap(s);
    return 0;
  }
  // Set only after a successful start, so find_ap never gives out a slot whose processor is still
  // starting.
  s.number = int32_t(handle);
  return 2;
}

int32_t svar_retract(int32_t processor, uint32_t handle, const uint8_t* workspace) {
  ApTable& t = get_task_aps();
  if (processor == kCommonProcessor) {
    std::vector<uint32_t>& held = t.common_handles;
    const auto it = std::find(held.begin(), held.end(), handle);
    // A task that does not hold the coupling leaves the use count alone, so it cannot give up a
    // use that belongs to another task.
    if (it == held.end()) return 2;
    held.erase(it);
    return common_svar_retract(handle);
  }
  const int slot = find_ap(int32_t(handle), t);
  if (slot < 0) return 2;
  ApSlot& s = t.slots[slot];
  // A processor-3 variable that never received a path has no entry, and only its slot is freed.
  if (s.entry != nullptr) call(s, ZOLT_AP_END, nullptr, 0, workspace, nullptr, s.number);
  free_ap(s);
  return 2;
}

int svar_referenced(int32_t processor, uint32_t handle, uint8_t* buffer, int32_t room, const uint8_t* workspace) {
  if (processor == kCommonProcessor) return common_svar_referenced(handle, buffer, room);
  ApTable& t = get_task_aps();
  const int slot = find_ap(int32_t(handle), t);
  if (slot < 0) return 28;
  ApSlot& s = t.slots[slot];
  // A processor-3 variable without a loaded plug-in has nothing to ask for a value.
  if (s.entry == nullptr) return 24;
  if (room < 256) return 4;
  // The processor is told 256 bytes less than there are: with room 1000 it may use 744.
  const int rc = call(s, ZOLT_AP_REFERENCED, buffer, room - 256, workspace, nullptr, s.number);
  if (rc != 0) return rc;
  round_answer(buffer);
  return 0;
}

int svar_specified(int32_t processor, uint32_t handle, const uint8_t* value, const uint8_t* workspace) {
  if (processor == kCommonProcessor) return common_svar_specified(handle, value);
  ApTable& t = get_task_aps();
  const int slot = find_ap(int32_t(handle), t);
  if (slot < 0) return 28;
  ApSlot& s = t.slots[slot];
  if (s.entry != nullptr)
    return call(s, ZOLT_AP_ASSIGNED, const_cast<uint8_t*>(value), 0, workspace, nullptr, s.number);
  // The first value of a processor-3 variable names the plug-in to load.
  if (image_type_word(value) != kCharVector) return 12;
  const uint32_t n = rd32(value + 12);
  if (n < 1 || n > kVariablePathMax) return 20;
  // A failed load frees the slot together with its number, so later uses of this handle answer 28.
  const int rc = load_ap(path_of(value), slot, t);
  if (rc != 0) return rc;
  // The path is consumed here: the plug-in starts with null data, and the values assigned after it
  // are what reach it as assignments.
  return call(s, ZOLT_AP_START, nullptr, 0, workspace, nullptr, s.number);
}

// --- Processor 800 --------------------------------------------------------------------------

int32_t common_svar_offer(uint32_t& handle, const uint8_t* name) {
  // Names are matched byte for byte. A known name gains a use and gives its existing handle; a new
  // one starts a record with one use and no value. Both answer 2, even when no other task has
  // offered the name.
  const std::basic_string<uint8_t> key(name);
  CommonList& list = common();
  for (auto& [id, r] : list.records) {
    if (r.name == key) {
      r.uses++;
      handle = id;
      return 2;
    }
  }
  try {
    const uint32_t id = list.next;
    list.records.emplace(id, CommonRecord{key, 1, {}});
    // Advanced only after the insertion, so running out of memory does not use up an id.
    list.next++;
    handle = id;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 2;
}

int32_t common_svar_retract(uint32_t handle) {
  CommonRecord* r = common_record(handle);
  if (r == nullptr) return 2;
  // The value goes with the last use; a later offer of the same name gets a new handle and no
  // value.
  if (--r->uses == 0) common().records.erase(handle);
  return 2;
}

int common_svar_referenced(uint32_t handle, uint8_t* buffer, int32_t room) {
  const CommonRecord* r = common_record(handle);
  if (r == nullptr) return 68;
  if (r->value.empty()) return 28;
  // The image must be strictly smaller than the room: 16 bytes need a room of at least 17.
  if (room < 0 || r->value.size() >= size_t(room)) return 4;
  std::memcpy(buffer, r->value.data(), r->value.size());
  return 0;
}

int common_svar_specified(uint32_t handle, const uint8_t* value) {
  CommonRecord* r = common_record(handle);
  if (r == nullptr) return 68;
  try {
    // The length comes from the image's own size word at byte 4. The record keeps its own copy, so
    // it does not depend on the caller's image afterwards.
    r->value.assign(value, value + rd32(value + 4));
  } catch (const std::bad_alloc&) {
    return 68;
  }
  return 0;
}

bool common_svar_has_value(uint32_t handle) {
  const CommonRecord* r = common_record(handle);
  return r != nullptr && !r->value.empty();
}

size_t common_svar_count() { return common().records.size(); }

// --- The channel ------------------------------------------------------------------------------

int w1000_ap(int32_t item, int32_t tie, int32_t /*second*/, const uint8_t* value, const uint8_t* workspace) {
  ApTable& t = get_task_aps();
  const bool valid = tie >= 1 && tie <= 99;
  if (item == 1) {
    if (!valid) return fail(t, "invalid tie number");
    // Tie numbers are unique within the task's table, as find_ap gives the first match only.
    if (find_ap(tie, t) >= 0) return fail(t, "duplicate tie number");
    const int slot = free_slot(t);
    if (slot < 0) return fail(t, "number of processors limit exceeded");
    if (image_type_word(value) != kCharVector) return 12;
    if (rd32(value + 12) > kChannelPathMax) return 20;
    const int rc = load_ap(path_of(value), slot, t);
    if (rc != 0) return rc;
    ApSlot& s = t.slots[slot];
    // The processor receives the whole path image as its start data, and the tie number as an
    // argument because the slot does not carry it yet.
    const int started = call(s, ZOLT_AP_START, const_cast<uint8_t*>(value), 0, workspace, nullptr, tie);
    if (started != 0) {
      // Only the message is taken from fail; the caller gets the processor's own start code.
      fail(t, "processor initialisation error");
      free_ap(s);
      return started;
    }
    s.number = tie;
    t.last_error = 0;
    return 0;
  }
  if (item != 2 && item != 3) return 24;
  const int slot = valid ? find_ap(tie, t) : -1;
  if (slot < 0) return fail(t, "invalid tie number");
  ApSlot& s = t.slots[slot];
  // Clears an earlier failure before the call, so items 1 and 2 stop reporting the old message.
  t.last_error = 0;
  if (item == 2) {
    // The end operation's result is ignored, and the slot is freed in either case.
    call(s, ZOLT_AP_END, nullptr, 0, workspace, nullptr, tie);
    free_ap(s);
    return 0;
  }
  return call(s, ZOLT_AP_ASSIGNED, const_cast<uint8_t*>(value), 0, workspace, nullptr, tie);
}

int r1000_ap(int32_t item, int32_t tie, int32_t /*second*/, uint8_t* buffer, int32_t room, const uint8_t* value,
             const uint8_t* workspace) {
  ApTable& t = get_task_aps();
  switch (item) {
    case 1:
    case 2: {
      std::basic_string<uint8_t> text;
      // A kept message is in host characters and is converted to the internal code here. Reading
      // does not clear the error, so it can be read again.
      if (t.last_error == -1) {
        for (const char* c = t.message; *c != 0; c++) text.push_back(fontin(uint8_t(*c)));
      } else {
        text = error_text(t.last_error);
      }
      // The 256 spare bytes also cover the 16-byte header. With room 300, a text of 43 characters
      // fits and one of 44 answers 4.
      if (room < 256 || int64_t(text.size()) >= int64_t(room) - 256) return 4;
      uint8_t* data = na::item_header(buffer, 0, round4(16 + text.size()), na::kChar, 1, uint32_t(text.size()));
      std::memcpy(data, text.data(), text.size());
      return 0;
    }
    case 3: {
      const int slot = tie >= 1 && tie <= 99 ? find_ap(tie, t) : -1;
      if (slot < 0) return fail(t, "invalid tie number");
      if (room < 256) return 4;
      ApSlot& s = t.slots[slot];
      // The one call that hands over a channel value; reads of shared variables pass null there.
      const int rc = call(s, ZOLT_AP_REFERENCED, buffer, room - 256, workspace, value, tie);
      if (rc != 0) return rc;
      round_answer(buffer);
      return 0;
    }
    case 4: {
      if (room < 256) return 4;
      std::vector<int32_t> ties;
      int64_t budget = int64_t(room) - 256;
      for (const ApSlot& s : t.slots) {
        // Leaves out free slots and shared-variable handles, which start at 100. The ties come out
        // in slot order, not sorted.
        if (s.number < 1 || s.number > 99) continue;
        // With room 268 the budget is 12 and falls to 8, 4, 0: two ties fit and a third answers 4.
        if ((budget -= 4) < 1) return 4;
        ties.push_back(s.number);
      }
      uint8_t* data = na::item_header(buffer, 0, uint32_t(16 + 4 * ties.size()), na::kInt, 1, uint32_t(ties.size()));
      if (!ties.empty()) std::memcpy(data, ties.data(), 4 * ties.size());
      return 0;
    }
    case 5: {
      std::vector<const std::string*> names;
      size_t cols = 0;
      for (const ApSlot& s : t.slots) {
        if (s.number < 1 || s.number > 99) continue;
        // The pointers refer to the slots' own strings, so no slot may be loaded or freed before
        // the matrix is filled.
        names.push_back(&s.library);
        cols = std::max(cols, s.library.size());
      }
      if (names.empty()) cols = 0;
      const uint64_t cells = uint64_t(names.size()) * cols;
      if (room < 256 || int64_t(20 + cells) >= int64_t(room) - 256) return 4;
      // A matrix: the vector's header with a second dimension.
      na::item_header(buffer, 0, round4(20 + cells), na::kChar, 1, uint32_t(names.size()));
      // Turns the rank field from 4 (rank 1) into 8 (rank 2). The column count then takes bytes 16
      // to 19, where a vector's data would start, so the data moves to byte 20.
      buffer[10] = 8;
      wr32(buffer + 16, uint32_t(cols));
      uint8_t* data = buffer + 20;
      for (size_t r = 0; r < names.size(); r++) {
        uint8_t* row = data + r * cols;
        // Fills the row before the name is written over it: names of 5 and 8 characters give a 2
        // by 8 matrix whose first row ends in three padding characters.
        std::memset(row, 32, cols);
        for (size_t c = 0; c < names[r]->size(); c++) row[c] = fontin(uint8_t((*names[r])[c]));
      }
      return 0;
    }
    default: return 24;
  }
}

}  // namespace zolt
