// The component-file system calls: one call per operation, each running in
// the frame of the engine (open and lock, look-up, the caller's right, the
// engine step, release). A call returns 4 when done and 0 when it failed,
// with the code (an APL error number) in its status word; on the way in the
// status word carries the call's input value (component number, count,
// limit or name length).
//
// Tie-based calls serve the ⎕F functions (kind 1000: the first argument is a
// tie number). Library-based calls serve the file primitives: the first
// argument is a file number of a user's file table in the data-space file of
// the library `kind`, with a user number and a passnumber.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Rights of the access mask that the tie-based calls test.
enum CallRight : int32_t {
  CR_READ = 1,
  CR_TIE_EXCLUSIVE = 2,
  CR_APPEND = 8,
  CR_REPLACE = 16,
  CR_DROP = 32,
  CR_INFO = 512,
  CR_RESIZE = 1024,
  CR_HOLD_FILE = 2048,
  CR_READ_MATRIX = 4096,
  CR_SET_MATRIX = 8192,
  CR_DUPLICATE = 16384,
};

// --- Tie-based calls --------------------------------------------------------------
int sup_fcreate(int32_t tie, int32_t& status, const uint8_t* name, int32_t kind, Ws& ws);
int sup_ftie(int32_t tie, int32_t& status, const uint8_t* name, int32_t passnumber, bool shared, int32_t kind,
             Ws& ws);
// A read hands back in `tie` (`file`) the number of data blocks it read.
int sup_fread(int32_t& tie, int32_t& status, int32_t passnumber, uint8_t* result, int32_t bytes_free,
              int32_t kind, Ws& ws);
// An append (component 0) hands back in `tie` the count and dropped count
// as they were before the write.
int sup_fwrite(int32_t& tie, int32_t& status, int32_t passnumber, uint8_t* value, int32_t size, int32_t kind,
               Ws& ws);
int sup_fdelete(int32_t tie, int32_t& status, int32_t passnumber, int32_t kind, Ws& ws);
int sup_fdrop(int32_t tie, int32_t& status, int32_t passnumber, int32_t kind, Ws& ws);
int sup_fresize(int32_t tie, int32_t& status, int32_t passnumber, int32_t kind, Ws& ws);
// The matrix is a native integer-matrix image the call may not keep.
int sup_fstac(int32_t tie, int32_t& status, int32_t passnumber, uint8_t* matrix, int32_t kind, Ws& ws);
int sup_frdac(int32_t tie, int32_t& status, int32_t passnumber, uint8_t* result, int32_t bytes_free,
              int32_t kind, Ws& ws);
int sup_frdfi(int32_t tie, int32_t& status, int32_t passnumber, int32_t rights, uint8_t* result,
              int32_t bytes_free, int32_t kind, Ws& ws);
int sup_fcsize(int32_t tie, int32_t& status, int32_t passnumber, int32_t rights, uint8_t* result,
               int32_t bytes_free, int32_t kind, Ws& ws);
int sup_frdci(int32_t tie, int32_t& status, int32_t passnumber, int32_t rights, uint8_t* result,
              int32_t bytes_free, int32_t kind, Ws& ws);
// ⎕FDUP: the status word holds the new name's length on the way in; the
// copy buffer is scratch space of at least one block.
int sup_fdup(int32_t tie, int32_t& status, int32_t passnumber, const uint8_t* name, uint8_t* copy_buf,
             uint32_t size, int32_t kind, Ws& ws);

// --- Library-based calls ---------------------------------------------------------
int sup_fread_prim(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind,
                   uint8_t* result, int32_t bytes_free, Ws& ws);
int sup_fwrite_prim(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind,
                    uint8_t* value, int32_t size, Ws& ws);
int sup_frdac_prim(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind,
                   uint8_t* result, int32_t bytes_free, Ws& ws);
int sup_fwtac(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, uint8_t* matrix,
              int32_t size, Ws& ws);
int sup_frfi(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t rights, int32_t kind,
             uint8_t* result, int32_t bytes_free, int32_t hold_flag, Ws& ws);
int sup_frci(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t rights, int32_t kind,
             uint8_t* result, int32_t bytes_free, int32_t hold_flag, Ws& ws);
// These hand back their outcome (1 done, 0 not) in `file`.
int sup_fchld(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t hold_kind,
              Ws& ws);
int sup_ffhld(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t hold_kind,
              Ws& ws);
int sup_fcdel(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, Ws& ws);
int sup_ffdel(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, Ws& ws);
// Sets a size limit (file 0: the limit of the user's new files) to the
// value in the status word; hands back the previous one in `file`.
int sup_fsqta(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, Ws& ws);
// Renumbering hands back 1 when it renumbered, 0 when holds forbade it.
int sup_fren(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t new_file,
             int32_t new_user, int32_t new_passnumber, Ws& ws);
int sup_frep(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t new_file,
             int32_t new_user, int32_t new_passnumber, Ws& ws);
// The user's file numbers as integers at `result`; their count in `file`.
int sup_flist(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, uint8_t* result,
              int32_t bytes_free, Ws& ws);
int sup_frui(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, uint8_t* result,
             int32_t bytes_free, Ws& ws);

// --- Others -----------------------------------------------------------------------
// ⎕FLIB: a library number, or (library negative) a folder name of `length`
// characters (internal code). The code goes back in `code` (0 success).
int sup_flib(int32_t& code, int32_t library, const uint8_t* name, int32_t length, uint8_t* result,
             uint32_t size, Ws& ws);
// Writes the host layer's latest failure text to the session as one line.
void err_msg_afl(Ws& ws);

}  // namespace zolt
