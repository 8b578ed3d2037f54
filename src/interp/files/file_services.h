// The host's file services the component-file, native-file and pseudo-file
// code reaches: a table of plain function pointers that the interpreter owns
// and calls through, and that the host layer fills once per process
// (install_host_services), so that the interpreter depends on no layer above
// it. Beside it, the types and result codes both sides of the table share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interp/sysfn/itext.h"

namespace zolt {

// An open host file; -1 when closed.
using FileRef = int;

// Slots of a task's table of tied component files.
inline constexpr int kCompSlots = 50;

// Results of the native-file operations: 0 success; 68 failure, recorded; 4
// the caller's buffer is too small (WS FULL); 12 a flag or count that cannot
// be (DOMAIN ERROR); 20 a type or creator of the wrong length (LENGTH ERROR).
enum NativeResult : int {
  kNatOk = 0,
  kNatBufferFull = 4,
  kNatDomain = 12,
  kNatLength = 20,
  kNatNonce = 24,
  kNatFailed = 68,
};

struct FileServices {
  // The current data-space file, reached by path.
  int (*create_afl)(const std::string& path);
  int (*open_afl_read)(const std::string& path);
  int (*open_afl_write)(const std::string& path);
  int (*read_afl)(uint32_t n, int64_t offset, uint8_t* buf);
  int (*write_afl)(uint32_t n, int64_t offset, const uint8_t* buf);
  int (*close_afl)();
  int64_t (*physical_size_afl)();

  // Tied component files, by tie number.
  int (*comp_create)(const uint8_t* name, uint32_t length, int32_t tie);
  int (*comp_tie)(const uint8_t* name, uint32_t length, int32_t tie, bool shared, int32_t passnumber);
  int (*comp_untie)(int32_t tie);
  void (*comp_release_all)();
  int (*comp_lock)(int32_t tie, int32_t passnumber);
  int (*comp_unlock)(int32_t tie);
  int (*comp_read)(int32_t tie, uint32_t n, int64_t offset, uint8_t* buf, bool keep);
  int (*comp_write)(int32_t tie, uint32_t n, int64_t offset, const uint8_t* buf, bool keep);
  uint32_t (*comp_read_ahead)(int32_t tie, uint32_t n, int64_t offset, uint8_t* buf);
  int64_t (*comp_physical_size)(int32_t tie);
  int (*comp_lib)(const std::string& folder, uint8_t* buf, uint32_t size);
  int (*comp_names)(uint32_t& rows, uint32_t& width, uint8_t* buf, uint64_t size);
  int (*comp_nums)(uint32_t& count, int32_t* buf, uint64_t size);
  int (*comp_erase)(const uint8_t* name, uint32_t length, int32_t tie);
  // The same, leaving the latest failure's record (⎕FERROR's text and file)
  // as it was: a half-made copy is erased after the failure that stopped it.
  int (*comp_erase_keeping_error)(const uint8_t* name, uint32_t length, int32_t tie);
  int (*comp_rename)(const uint8_t* old_name, uint32_t old_length, const uint8_t* new_name, uint32_t new_length,
                     int32_t tie);
  int32_t (*comp_get_next_tie)();
  int (*comp_hold)(const int32_t* ties, const int32_t* passnumbers, int32_t count);
  const itext& (*latest_error_afl)();
  std::string (*latest_path_afl)();

  // Native files (⎕N), by tie number.
  int32_t (*nget_next_tie)();
  void (*nuntie_all)();
  int (*ntie)(const uint8_t* name, uint32_t length, int32_t tie, int32_t mode, int32_t flag);
  int (*ncreate)(const uint8_t* name, uint32_t length, int32_t tie, int32_t permissions);
  int (*nuntie)(int32_t tie);
  int (*nread)(int64_t& count_out, uint8_t* buffer, uint64_t size, int32_t tie, int32_t code, int64_t count,
               int32_t bits, int64_t position);
  // One write of an array in several pieces: `follows` for every piece but
  // the first, `more` for every piece but the last (a failure undoes it
  // whole).
  int (*nwrite)(int32_t tie, int32_t code, int64_t position, uint64_t n, uint8_t* data, bool follows, bool more);
  int (*nsize)(int64_t& size, int32_t tie);
  int (*nresize)(int32_t tie, int64_t new_size);
  int (*nerase)(const uint8_t* name, uint32_t length, int32_t tie);
  int (*nrename)(const uint8_t* old_name, uint32_t old_length, const uint8_t* new_name, uint32_t new_length,
                 int32_t tie);
  int (*nlock)(int32_t tie, int32_t type, int64_t start, int64_t length);
  int (*ntype)(const uint8_t* name, uint32_t length, int32_t tie, const uint8_t* type, uint32_t type_length,
               const uint8_t* creator, uint32_t creator_length);
  int (*nreadtype)(const uint8_t* name, uint32_t length, int32_t tie, uint8_t* buffer, uint32_t& type_length,
                   uint32_t& creator_length, uint32_t size);
  int (*nnums)(uint32_t& count, uint8_t* buffer, uint64_t size);
  int (*nnames)(uint32_t& rows, uint32_t& columns, uint8_t* buffer, uint64_t size);
  int (*nerror)(uint32_t& length, uint8_t* buffer, uint64_t size);
  // The file of the latest native-file failure (host text); empty when it
  // concerned none.
  std::string (*latest_path_native)();

  // Block files of the supervisor's block calls, by path and reference.
  int (*host_create_afl)(const char* path, int& error);
  int (*host_open_afl_read)(const char* path, FileRef& ref, int& error);
  int (*host_open_afl_write)(const char* path, bool exclusive, FileRef& ref, int& error);
  int (*host_read_afl)(uint32_t count, int64_t offset, void* buf, FileRef ref, int& error);
  int (*host_write_afl)(uint32_t count, int64_t offset, const void* buf, FileRef ref, int& error);
  int (*host_close_afl)(FileRef& ref, int& error);

  // The pseudo-file channels: the terminal's character translation and the
  // auxiliary-processor channel. (Host text, library folders, the font code
  // and error texts are the workspace services'.)
  uint8_t (*ttrin)(uint8_t c);
  uint8_t (*ttrout)(uint8_t c);
  int (*w1000_ap)(int32_t item, int32_t tie, int32_t second, const uint8_t* value, const uint8_t* workspace);
  int (*r1000_ap)(int32_t item, int32_t tie, int32_t second, uint8_t* buffer, int32_t room, const uint8_t* value,
                  const uint8_t* workspace);
};

// The process's one table.
FileServices& file_services();

}  // namespace zolt
