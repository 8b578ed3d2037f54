// ⎕NREAD, ⎕NWRITE, ⎕NREPLACE and ⎕NAPPEND: file bytes read into the free
// workspace and turned into the result in place, and arrays written either
// straight from their storage, where that already is the file's layout, or
// converted in pieces through the free workspace.
#include <bit>
#include <cstring>
#include <limits>

#include "interp/files/file_services.h"
#include "interp/files/native_fns.h"
#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr bool kHostBig = std::endian::native == std::endian::big;
// The least room for writing in pieces.
constexpr uint64_t kLeastPiece = 999;

const NativeCode& code_row(int32_t code, Ws& ws) {
  const NativeCode* row = find_native_code(code);
  if (row == nullptr) domner(ws);
  return *row;
}

// Bytes of storage of n items of a type.
uint64_t storage_bytes(uint8_t type, uint64_t n) {
  switch (type) {
    case T_BOOL: return (n + 31) / 32 * 4;
    case T_CHR: return n;
    case T_FLT: return 8 * n;
    default: return 4 * n;
  }
}

// Items that grow after the read: 16-bit integers and 32-bit floats.
bool widens(const NativeCode& row) {
  return (row.type == T_INT && row.bits == 16) || (row.type == T_FLT && row.bits == 32);
}

// The tie, checked after the argument's form.
int32_t tie_item(const std::vector<int32_t>& r, Ws& ws) {
  if (r[0] == 0) domner(ws);
  return r[0];
}

int sfnwrite_common(int32_t tie, int64_t position, int32_t code, Ws& ws) {
  // 1. and 2.
  const NativeCode* row = &code_row(code, ws);
  gcol(ws);
  wsoff l = arg_object(argl, ws);
  const uint64_t n = obj_count(ws, l);
  if (n == 0) return native_empty_result(ws);
  const uint8_t type = obj_type(ws, l);
  // Codes 0 and 82 write an array's own items: characters a byte each, the
  // others as codes 1, 2 and 3 write them.
  if ((row->code == 0 || row->code == 82) && type != T_CHR)
    row = find_native_code(type == T_BOOL ? 1 : type == T_INT ? 2 : 3);
  // 3. Storage that already is the file's layout goes out as it lies.
  const bool host_order = (row->code > 0) == kHostBig;
  const bool direct = (type == T_CHR && row->type == T_CHR && row->bits == 8 && row->code != 4) ||
                      (type == T_INT && row->type == T_INT && row->bits == 32 && host_order) ||
                      (type == T_FLT && row->type == T_FLT && row->bits == 64 && host_order);
  if (direct) {
    const int r =
        file_services().nwrite(tie, row->code, position, n * get_inc(type), ws.p(obj_data(ws, l)), false, false);
    if (r != kNatOk) nat_ioerror(r, ws);
    return native_empty_result(ws);
  }
  // 4. Every item is checked before any byte is written.
  if (!check_items(*row, type, ws.p(obj_data(ws, l)), n)) domner(ws);
  uint64_t size;
  const wsoff buf = native_buffer(16, size, ws);
  if (size <= kLeastPiece) xwsfll(ws);
  l = arg_object(argl, ws);
  for (uint64_t first = 0; first < n;) {
    uint64_t bytes = 0;
    const uint64_t k = convert_data(*row, type, ws.p(obj_data(ws, l)), first, n - first, ws.p(buf), size, bytes);
    // The pieces are one write: a failure leaves the file as it was.
    const int r =
        file_services().nwrite(tie, row->code, first == 0 ? position : -1, bytes, ws.p(buf), first != 0, first + k < n);
    if (r != kNatOk) nat_ioerror(r, ws);
    first += k;
  }
  return native_empty_result(ws);
}

}  // namespace

int sfnread_monadic(Ws& ws) {
  // 1.
  const std::vector<int32_t> r = native_int_items(argr, 1, 4, ws);
  const int32_t tie = tie_item(r, ws);
  const NativeCode& row = code_row(r.size() > 1 ? r[1] : 0, ws);
  int64_t count = r.size() > 2 ? r[2] : -1;
  // A count below -1 asks for nothing that can be read.
  if (count < -1) domner(ws);
  const int64_t position = r.size() > 3 ? r[3] : -1;
  if (row.code == 11 && count != -1) count *= 8;
  // 2. and 3.
  uint64_t capacity;
  const wsoff buf = native_buffer(16, capacity, ws);
  if (count == 0) {
    const wsoff dims = oprslt(0, 4, uint8_t(row.type), 0, ws);
    ws.w32(dims, 0);
    return PS_CALLDONE;
  }
  // 4. No more items than a vector can hold.
  capacity = std::min<uint64_t>(capacity, uint64_t(std::numeric_limits<int32_t>::max()) * uint64_t(row.bits) / 8);
  if (widens(row)) capacity /= 2;
  // 5. to 7.
  int64_t n = 0;
  const int rc = file_services().nread(n, ws.p(buf), capacity, tie, row.code, count, row.bits, position);
  if (rc != kNatOk) nat_ioerror(rc, ws);
  convert_read(row, ws.p(buf), uint64_t(n));
  const uint8_t type = uint8_t(row.type);
  const wsoff dims = native_result(n, 4, type, buf, storage_bytes(type, uint64_t(n)), ws);
  ws.w32(dims, uint32_t(n));
  return PS_CALLDONE;
}

int sfnwrite_dyadic(Ws& ws) {
  const std::vector<int32_t> r = native_int_items(argr, 1, 3, ws);
  const int32_t tie = tie_item(r, ws);
  return sfnwrite_common(tie, r.size() > 2 ? r[2] : -1, r.size() > 1 ? r[1] : 0, ws);
}

// ⎕NREPLACE and ⎕NAPPEND take a conversion code last, as ⎕NWRITE does
// (code 0 when it is left out): tie [position [code]] and tie [code].
int sfnreplace_dyadic(Ws& ws) {
  const std::vector<int32_t> r = native_int_items(argr, 1, 3, ws);
  const int32_t tie = tie_item(r, ws);
  return sfnwrite_common(tie, r.size() > 1 ? r[1] : -1, r.size() > 2 ? r[2] : 0, ws);
}

int sfnappend_dyadic(Ws& ws) {
  const std::vector<int32_t> r = native_int_items(argr, 1, 2, ws);
  const int32_t tie = tie_item(r, ws);
  return sfnwrite_common(tie, -2, r.size() > 1 ? r[1] : 0, ws);
}

}  // namespace zolt
