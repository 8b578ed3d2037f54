// The native-file system functions (⎕NTIE, ⎕NCREATE, ⎕NUNTIE, ⎕NREAD,
// ⎕NWRITE, ⎕NREPLACE, ⎕NAPPEND, ⎕NSIZE, ⎕NRESIZE, ⎕NERASE, ⎕NRENAME,
// ⎕NLOCK, ⎕NTYPE, ⎕NNUMS, ⎕NNAMES, ⎕NERROR): each decodes its arguments,
// calls one operation of the native-file host layer and raises its failure
// by the native-error rule; and the conversion codes by which ⎕NREAD and the
// writers turn file bytes into APL items and back.
//
// Handler convention as in sfcall.h: arguments in argr (and argl), the
// result pushed with oprslt, the parser's state returned.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

// --- Handlers ---------------------------------------------------------------------

void sfnerror_niladic(Ws& ws);
void sfnnames_niladic(Ws& ws);
void sfnnums_niladic(Ws& ws);
int sfnerase_monadic(Ws& ws);
int sfnlock_monadic(Ws& ws);
int sfnread_monadic(Ws& ws);
int sfnsize_monadic(Ws& ws);
int sfntype_monadic(Ws& ws);
int sfnuntie_monadic(Ws& ws);
int sfnappend_dyadic(Ws& ws);
int sfncreate_dyadic(Ws& ws);
int sfnerase_dyadic(Ws& ws);
int sfnrename_dyadic(Ws& ws);
int sfnreplace_dyadic(Ws& ws);
int sfnresize_dyadic(Ws& ws);
int sfntie_dyadic(Ws& ws);
int sfntype_dyadic(Ws& ws);
int sfnwrite_dyadic(Ws& ws);

// The native-error rule for a non-zero result of the host layer: 4 is WS
// FULL; inside an error trap the code is raised as it is (68 FILE I/O
// ERROR, 24 NONCE ERROR, 20 LENGTH ERROR, 12 DOMAIN ERROR); outside one
// FILE I/O ERROR, after the text of the failure on the session when the
// host layer recorded one (68).
[[noreturn]] void nat_ioerror(int code, Ws& ws);

// The 0-by-0 character matrix of the functions with nothing to return.
int native_empty_result(Ws& ws);

// The integers of a non-character scalar or vector of `fewest` to `most`
// items (DOMAIN ERROR for characters or an item that is no integer, RANK
// ERROR above rank 1, LENGTH ERROR for another count).
std::vector<int32_t> native_int_items(wsoff blk, uint64_t fewest, uint64_t most, Ws& ws);

// The free workspace above the heap top lent to the host layer: after the
// garbage is collected, its offset (the heap top plus `header`, where the
// data of a result object made there lies) and its size, the free space less
// 256 (WS FULL when that is negative).
wsoff native_buffer(uint32_t header, uint64_t& size, Ws& ws);
// Makes the result object (n items, rank x 4, type) whose data the host
// layer wrote at `buf` (`bytes` of it); returns its dimension words.
wsoff native_result(int64_t n, uint32_t r4, uint8_t type, wsoff buf, uint64_t bytes, Ws& ws);

// --- Conversion codes ---------------------------------------------------------------

// A row of the code table: the code, the APL storage type and the bits of
// one item in the file. A positive code keeps items high byte first, a
// negative one low byte first, on every host.
struct NativeCode {
  int16_t code, type, bits;
};
inline constexpr int kNativeCodes = 23;
// The 23 rows and a row of zeros that ends them.
extern const std::array<NativeCode, kNativeCodes + 1> _sfnread_codes;
// The row of a code, or nullptr.
const NativeCode* find_native_code(int32_t code);

// Reverses the byte order of n 32-bit or 64-bit items in place.
void swap_int32(uint64_t n, uint8_t* data);
void swap_int64(uint64_t n, uint8_t* data);

// Turns n items read from a file under `row` (their bytes at `data`) into
// the row's storage type in place: narrowing front to back, widening back
// to front (the room for the wider items lies beyond the bytes read).
// Booleans are left as whole words, bits past n cleared.
void convert_read(const NativeCode& row, uint8_t* data, uint64_t n);

// The conversion of an array of storage type `source` into file bytes
// under `row`. `check` returns false when an item cannot be converted;
// `convert` fills a buffer of `size` bytes with as many items from `first`
// as fit (at most `left`), reporting the bytes produced and returning the
// items converted.
bool check_items(const NativeCode& row, uint8_t source, const uint8_t* data, uint64_t n);
uint64_t convert_data(const NativeCode& row, uint8_t source, const uint8_t* data, uint64_t first, uint64_t left,
                      uint8_t* buffer, uint64_t size, uint64_t& bytes);

}  // namespace zolt
