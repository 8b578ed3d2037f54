// The component-file engine: the per-call descriptor (`Supdsct`) that holds
// the request, the engine's state and the directory blocks read from the
// file, and the engine's steps over it (block transfers, free space, users
// and access, component read and write, removal, creation).
//
// The descriptor lives for one system call. Every failure leaves through
// `fercm`, which takes back a half-made count, releases the file and throws
// CfError to the call's frame (cf_call), which hands the code back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/files/cf_format.h"
#include "interp/kernel/ws.h"

namespace zolt {

using cf::Block;

// The codes of the engine: APL error numbers.
enum CfCode : int {
  CF_WSFULL = 4,
  CF_DOMAIN = 12,
  CF_UNAUTHORIZED = 36,
  CF_NOT_IN_SYSTEM = 40,
  CF_NO_COMPONENT = 44,
  CF_FILE_ALLOCATION = 48,
  CF_HELD = 52,
  CF_MAINTENANCE = 56,
  CF_USER_ALLOCATION = 60,
  CF_EXISTS = 64,
  CF_IO = 68,
  CF_DISK_FULL = 72,
  CF_NO_USER = 76,
  CF_DAMAGED = 80,
  CF_LOCKED = 84,
};

// Thrown by the error exit to the running call's frame.
struct CfError {
  int code;
};

// File kinds: a tied file, the help file, else a library number.
inline constexpr int32_t FK_TIED = 1000;
inline constexpr int32_t FK_HELP = 999;

enum UndoState : uint8_t {
  UNDO_NONE = 0,
  UNDO_FILE_COUNTED = 1,       // a file was counted in the user's file table
  UNDO_COMPONENT_COUNTED = 2,  // a component was counted in the record directory
};

// Rights of the access mask as the engine tests them.
enum EngineRight : int32_t {
  ER_READ = 1,
  ER_INSERT = 4,
  ER_APPEND = 8,
  ER_REPLACE = 16,
  ER_ERASE = 64,
  ER_DROP = 128,
  ER_SIZE_LIMIT = 512,
  ER_HOLD_FILE = 2048,
  ER_HOLD_COMPONENT = 4096,
  ER_READ_MATRIX = 524288,
  ER_WRITE_MATRIX = 1048576,
};

// A request as a call loads it (`fregsv`).
struct CfRequest {
  int32_t file = 1;
  int32_t component = 0;
  int32_t user = 0;
  int32_t passnumber = 0;
  int32_t req5 = 0, req6 = 0, req7 = 0;
  int32_t kind = FK_TIED;
  uint8_t* value = nullptr;
};

struct Supdsct {
  explicit Supdsct(Ws& w);
  Ws& ws;
  int32_t user_number;  // the task's user number

  // The request.
  int32_t file_number = 0;
  int32_t component = 0;
  int32_t user = 0;
  int32_t passnumber = 0;
  int32_t req5 = 0, req6 = 0, req7 = 0;
  int32_t file_kind = FK_TIED;
  uint8_t* value = nullptr;  // the value written, or where a result is built
  int32_t tie = 0;

  // The engine's state.
  uint8_t undo = UNDO_NONE;
  bool create_if_missing = false;
  bool open_for_writing = false;
  bool file_open = false;          // a data-space file is open, or a tie locked
  uint32_t user_entry = 0;         // byte of the served user's entry in `utab`
  uint32_t file_entry = 0;         // byte of the served file's entry in `ftab`
  uint32_t ftab_block = 0;         // the file-table block in `ftab`
  uint32_t rdir_loaded = 0;        // the record-directory block in `rdir`
  uint32_t data_cursor = 0;
  uint32_t rdir_first = 0;
  int64_t file_space_left = 0;
  int64_t user_space_left = 0;
  int64_t user_files_left = 0;
  uint32_t blocks_needed = 0;
  int32_t access_mask = 0;
  int32_t drop_front = 0;
  int32_t source_tie = 0, dest_tie = 0;
  uint32_t source_rdir_block = 0;
  uint8_t* copy_buf = nullptr;
  uint32_t copy_buf_size = 0;
  uint32_t new_rdir_len = 1;
  std::vector<uint8_t> owned;               // a buffer the call owns
  std::basic_string<uint8_t> dup_name;      // a duplicate's name and its marker
  std::string path;                         // the data-space file's host path

  Block mdir{}, utab{}, ftab{}, rdir{}, zce{}, rdir2{};
  std::array<uint8_t, cf::fq::kBytes> fque{};
};

// --- The error exit and the release (error_exit.cpp) ---------------------------
[[noreturn]] void fercm(int code, Supdsct& d);
int file_close_or_unlock(Supdsct& d);

// Runs one call's work in its frame: 4 when done, 0 with the code in
// `status` after a failure (the file released either way).
template <class Body>
int cf_call(Supdsct& d, int32_t& status, Body&& body) {
  try {
    body();
    file_close_or_unlock(d);
    return 4;
  } catch (const CfError& e) {
    status = e.code;
    return 0;
  } catch (...) {
    file_close_or_unlock(d);
    throw;
  }
}

// --- Block transfers (cf_io.cpp) ------------------------------------------------
// n blocks at `block`; host results 1, 4 and others raise 40, 52 and 68
// (`data`: every failure raises 68).
void fread_blocks(Supdsct& d, uint32_t block, uint32_t n, uint8_t* buf, bool data = false);
void fwrite_blocks(Supdsct& d, uint32_t block, uint32_t n, const uint8_t* buf, bool data = false);
inline void frdrrc(Supdsct& d, uint32_t block, uint8_t* buf) { fread_blocks(d, block, 1, buf); }
inline void fwtrrc(Supdsct& d, uint32_t block, const uint8_t* buf) { fwrite_blocks(d, block, 1, buf); }
void frdusr(Supdsct& d);
void fwtusr(Supdsct& d);
// The served user's file table, first block: sets ftab_block and the user's
// space and files left.
void frdftb(Supdsct& d);
void fwtftb(Supdsct& d);
void frdfqe(Supdsct& d);
void fwtfqe(Supdsct& d);
void fwtrcd(Supdsct& d);
// The record directory's first block into `rdir` (rdir_loaded set).
void frdrcd_block(Supdsct& d);
void frddat(Supdsct& d, uint8_t* buf);
void fwtdat(Supdsct& d, const uint8_t* buf);
inline void fread_data(Supdsct& d, uint32_t block, uint32_t n, uint8_t* buf) { fread_blocks(d, block, n, buf, true); }
inline void fwrite_data(Supdsct& d, uint32_t block, uint32_t n, const uint8_t* buf) {
  fwrite_blocks(d, block, n, buf, true);
}
// The record-directory block holding component entry i, loaded into `rdir`;
// the entry's byte in it.
uint32_t fcompc(Supdsct& d, uint32_t i);
// The same for the call's component (0: none): false when it is 0 or above
// the count.
bool fcomp(Supdsct& d, uint32_t& number, uint32_t& entry);
// The date word and the time HHMMSS of the task's clock.
uint32_t cf_date_time(uint32_t& hhmmss, Ws& ws);
void newqfile(Supdsct& d);
void newsfile(Supdsct& d);

// --- Free space (cf_space.cpp) ------------------------------------------------
uint32_t fgtspc(uint32_t n, Supdsct& d);
uint32_t ffrspc(uint32_t first, uint32_t n, Supdsct& d);
void copy_file_blocks(uint32_t source, uint32_t n, uint32_t destination, Supdsct& d);
inline void fclrbf(Block& b) { b.fill(0); }
// The queue's extents as a view over the queue buffer.
uint32_t fq_count(const Supdsct& d);

// --- Users, access, holds, quotas (cf_access.cpp) -------------------------------
void fregsv(Supdsct& d, const CfRequest& r);
// Opens (and locks) the file and reads the master directory.
void ffndsb(Supdsct& d);
bool ffndus(Supdsct& d);
bool ffinfl(Supdsct& d, int64_t* remaining = nullptr);
// Loads the request, opens the file, reads the queue and the user table,
// finds the user and searches its file table: true when the file is found.
bool ffind(Supdsct& d, const CfRequest& r, int64_t* remaining = nullptr);
// The same without the free-space queue (the reading calls).
bool ffindx(Supdsct& d, const CfRequest& r, int64_t* remaining = nullptr);
// The served file's record directory and the caller's access mask.
void frdrcd(Supdsct& d);
uint32_t frda(Supdsct& d);
void fwra(Supdsct& d);
int fhf(Supdsct& d);
int fhc(Supdsct& d);
bool fckhlf(const Supdsct& d);
bool fckhlc(Supdsct& d, uint32_t entry, int32_t& kind);
void frdchl(Supdsct& d, int32_t kind);
int32_t fsaf(Supdsct& d);
int64_t fcksz(Supdsct& d, uint64_t n);
void fcklk(Supdsct& d);
void frdfi(Supdsct& d);
// Whether another user holds the file so as to bar reading (or anything).
bool held_by_other(const Supdsct& d, bool reading);

// --- Component read and write (cf_component.cpp) -------------------------------
void adjust_nominal_component(Supdsct& d);
uint32_t frdc(Supdsct& d);
void frdci(Supdsct& d);
int32_t frdcsize(Supdsct& d);
void fwrc(Supdsct& d);
void fincrd(Supdsct& d);
void copy_record_directory(Supdsct& d);

// --- Removal and erasure (cf_remove.cpp) ----------------------------------------
int fcdl(Supdsct& d);
int fdelf(Supdsct& d);

// --- Creation and duplication (cf_create.cpp) -----------------------------------
void fcrt_dup(Supdsct& d);

}  // namespace zolt
