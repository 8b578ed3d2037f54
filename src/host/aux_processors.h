// Auxiliary processors and shared variables, the host side: each task's
// table of loaded processors (plug-ins exporting "processor", see
// zolt_processor.h), the four shared-variable operations the supervisor
// passes on (processor 3, loaded lazily by the first value assigned, and
// every processor above 99), processor 800 served here, which shares
// variables by name between all tasks of the process, and both halves of
// the auxiliary-processor channel (sub-file 20 of the pseudo-file channels).
//
// Values are value images (arg_helpers.h). Results are 0 or an APL error
// number: 4 WS FULL, 12 DOMAIN ERROR, 20 LENGTH ERROR, 24 NONCE ERROR, 28
// VALUE ERROR, 44 (no routine "processor" in the library), 68 FILE I/O
// ERROR (with a message for the channel's items 1 and 2), 88 (no such
// library), or what a processor answers. `workspace` is handed to the
// processor as the calling task's workspace base.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/library_loading.h"
#include "host/zolt_processor.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

inline constexpr int kApSlots = 200;
// Shared-variable handles start here; tie numbers are 1 to 99.
inline constexpr uint32_t kFirstSvHandle = 100;
// The processor served inside the system: kCommonProcessor
// (workspace_services.h).

struct ApSlot {
  int32_t number = 0;           // tie number or shared-variable handle; 0 free
  std::string library;          // the path loaded, empty while none
  zolt_processor_fn entry = nullptr;
  LibHandle dylib = nullptr;    // opened as a dynamic library
  LibHandle bundle = nullptr;   // or as a bundle
  std::unique_ptr<uint8_t[]> buffer;  // the processor's private buffer
};

struct ApTable {
  ApSlot slots[kApSlots];
  int32_t last_error = 0;       // -1: `message` is the last error
  char message[80] = {};        // zero-terminated, host characters
  uint32_t next_handle = kFirstSvHandle;
  // The processor-800 couplings the task holds, given up when it ends.
  std::vector<uint32_t> common_handles;
  ApTable() = default;
  ApTable(const ApTable&) = delete;
  ApTable& operator=(const ApTable&) = delete;
  // Ends every processor still loaded and gives up the task's
  // processor-800 couplings.
  ~ApTable();
};

// The calling task's table, made on first use; 68 when memory is short.
int initialise_aps();
void free_aps();
ApTable& get_task_aps();

// The slot holding `number`, or -1 (also for 0).
int find_ap(int32_t number, const ApTable& table);
// Loads the plug-in at `path` into the slot (its number unchanged): 0, or
// 68, 88 or 44 with the slot freed.
int load_ap(const std::string& path, int slot, ApTable& table);
// Unloads and frees everything the slot holds and zeroes it.
void free_ap(ApSlot& slot);
// Ends every loaded processor of the task and frees its slot.
void unload_all_aps();

// Shared variables of processor 3 and processors above 99. The name is
// zero-terminated in the internal code. An offer answers the degree of
// coupling (2 coupled, 0 not) and sets the handle; a retraction answers 2.
int32_t svar_offer(int32_t processor, uint32_t& handle, const uint8_t* name, const uint8_t* workspace = nullptr);
int32_t svar_retract(int32_t processor, uint32_t handle, const uint8_t* workspace = nullptr);
// A value image written into `room` bytes at `buffer`.
int svar_referenced(int32_t processor, uint32_t handle, uint8_t* buffer, int32_t room,
                    const uint8_t* workspace = nullptr);
int svar_specified(int32_t processor, uint32_t handle, const uint8_t* value, const uint8_t* workspace = nullptr);

// Processor 800: one record per name for the whole process.
int32_t common_svar_offer(uint32_t& handle, const uint8_t* name);
int32_t common_svar_retract(uint32_t handle);
int common_svar_referenced(uint32_t handle, uint8_t* buffer, int32_t room);
int common_svar_specified(uint32_t handle, const uint8_t* value);
// Whether the record holds a value.
bool common_svar_has_value(uint32_t handle);
// The number of common records (for tests).
size_t common_svar_count();
// Empty: the common records are touched only by the running task.
inline void lock_common_data() {}
inline void unlock_common_data() {}

// The channel (sub-file 20). Writes: item 1 loads the library named by the
// value under tie number `tie` (1 to 99) and starts it, 2 ends it, 3 sends
// it the value. Reads into `room` bytes at `buffer`: items 1 and 2 the last
// error's text, 3 a value from processor `tie` (`value`, when not null, is
// handed to it), 4 the tie numbers in use, 5 their library names as a
// matrix. `second` is not read.
int w1000_ap(int32_t item, int32_t tie, int32_t second, const uint8_t* value,
             const uint8_t* workspace = nullptr);
int r1000_ap(int32_t item, int32_t tie, int32_t second, uint8_t* buffer, int32_t room, const uint8_t* value,
             const uint8_t* workspace = nullptr);

}  // namespace zolt
