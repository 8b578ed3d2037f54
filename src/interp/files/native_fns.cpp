// The native-file system functions other than reading and writing: tie,
// create, untie, size, resize, erase, rename, lock, type and creator, the
// lists, the latest error, and the native-error rule they all raise by.
#include <cstring>
#include <limits>
#include <vector>

#include "interp/files/file_services.h"
#include "interp/files/native_fns.h"
#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/fix.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

using Text = std::vector<uint8_t>;

constexpr int32_t kDefaultMode = 2;
constexpr int32_t kDefaultPermissions = 438;  // octal 666
constexpr int32_t kMaxMode = 6;
constexpr uint32_t kTypeRoom = 1256;          // what ⎕NTYPE keeps free
// Limit for type and creator together, not for each.
constexpr uint32_t kTypeLengths = 500;
constexpr uint32_t kTypeBuffer = 1024;
constexpr uint32_t kErrorBuffer = 1024;

// A name: a character scalar or non-empty vector.
Text name_arg(wsoff blk, Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  if (obj_type(ws, o) != T_CHR) domner(ws);
  if (obj_rank(ws, o) > 1) ranker(ws);
  const uint64_t n = obj_count(ws, o);
  if (n == 0) domner(ws);
  const uint8_t* d = ws.p(obj_data(ws, o));
  // A copy, not a pointer into the workspace: sfntype_monadic collects garbage between reading the
  // name and using it, which could move the characters.
  return Text(d, d + n);
}

// One tie: a non-character scalar or one-item vector holding a non-zero
// integer.
int32_t one_tie(wsoff blk, Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  if (obj_type(ws, o) == T_CHR) domner(ws);
  if (obj_rank(ws, o) > 1) ranker(ws);
  if (obj_count(ws, o) != 1) lener(ws);
  const int32_t tie = int_element(o, 0, ws);
  // Zero is reserved: handlers pass tie 0 to the host when the file is given by name, and ⎕NTIE
  // and ⎕NCREATE take it as a request for a free number.
  if (tie == 0) domner(ws);
  return tie;
}

bool is_char(wsoff blk, Ws& ws) { return obj_type(ws, arg_object(blk, ws)) == T_CHR; }

// A file given by name (characters) or by one tie: the other is left empty
// or 0.
void name_or_tie(wsoff blk, Text& name, int32_t& tie, Ws& ws) {
  // The type alone decides, and only one of the two outputs is written. Callers must start with an
  // empty name and tie 0, so that the host can tell which was given.
  if (is_char(blk, ws))
    name = name_arg(blk, ws);
  else
    tie = one_tie(blk, ws);
}

// The result of the host layer: raised unless 0.
void check(int r, Ws& ws) {
  // The handlers rely on this not coming back after a failure: they build their results straight
  // after it.
  if (r != kNatOk) nat_ioerror(r, ws);
}

int int_result(int32_t v, Ws& ws) {
  const wsoff dims = oprslt(1, 0, T_INT, 0, ws);
  ws.w32(dims, uint32_t(v));
  return PS_CALLDONE;
}

// ⎕NTIE and ⎕NCREATE: tie 0 takes the next free number and returns it.
int tie_result(int32_t asked, int32_t tie, Ws& ws) {
  // The number is returned only when the caller could not know it. Asking for tie 5 gives the
  // empty result, asking for 0 gives the number chosen.
  return asked == 0 ? int_result(tie, ws) : native_empty_result(ws);
}

// Keeps istate's report bit set while an error message is written.
class Reporting {
 public:
  // The whole of istate is saved, but only the report bit is ever put back from it.
  explicit Reporting(Ws& ws) : ws_(ws), saved_(ws[istate]) { ws[istate] |= IS_REPORTED; }
  // Other bits that changed while the message was written keep their new values, and a report bit
  // that was already set on entry stays set.
  ~Reporting() { ws_[istate] = uint16_t((ws_[istate] & ~IS_REPORTED) | (saved_ & IS_REPORTED)); }
  Reporting(const Reporting&) = delete;
  Reporting& operator=(const Reporting&) = delete;

 private:
  Ws& ws_;
  uint16_t saved_;
};

}  // namespace

// --- Shared by the handlers ------------------------------------------------------

int native_empty_result(Ws& ws) {
  // An empty character matrix: two dimensions, both 0, in 8 bytes.
  const wsoff dims = oprslt(0, 8, T_CHR, 0, ws);
  ws.w32(dims, 0);
  ws.w32(dims + 4, 0);
  return PS_CALLDONE;
}

std::vector<int32_t> native_int_items(wsoff blk, uint64_t fewest, uint64_t most, Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  if (obj_type(ws, o) == T_CHR) domner(ws);
  if (obj_rank(ws, o) > 1) ranker(ws);
  const uint64_t n = obj_count(ws, o);
  // A scalar counts as one item. As the lower bound is enforced here, callers may index up to
  // `fewest` without a test and need to check the size only for optional items.
  if (n < fewest || n > most) lener(ws);
  std::vector<int32_t> v(n);
  for (uint64_t i = 0; i < n; i++) v[i] = int_element(o, uint32_t(i), ws);
  return v;
}

// Hands out the free space between heap and stack as a buffer, after a collection has made it as
// large as possible. 256 bytes are held back: with the heap top at 10000 and the stack top at
// 50000, size is 39744. Nothing is allocated yet, so no other allocation may come before
// native_result.
wsoff native_buffer(uint32_t header, uint64_t& size, Ws& ws) {
  gcol(ws);
  // Computed in signed 64 bits so that too little space shows as a negative number and not as a
  // huge unsigned one.
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - 256;
  if (room < 0) xwsfll(ws);
  size = uint64_t(room);
  // The gap leaves space for the result's header, so that the data may already lie where
  // native_result wants it. The matrix of names asks for 20 bytes and the vectors for 16, the
  // difference being one more dimension.
  return ws[heaptop] + header;
}

wsoff native_result(int64_t n, uint32_t r4, uint8_t type, wsoff buf, uint64_t bytes, Ws& ws) {
  const wsoff dims = oprslt(n, r4, type, 0, ws);
  // The new object is laid over the buffer's own space, so the ranges can overlap and memmove is
  // required. Nothing moves when the gap was exact. The dimensions are left for the caller to fill
  // in.
  if (dims + r4 != buf) std::memmove(ws.p(dims + r4), ws.p(buf), size_t(bytes));
  return dims;
}

void nat_ioerror(int code, Ws& ws) {
  if (code == kNatBufferFull) xwsfll(ws);
  // With trapst set, a refused argument raises its own error and no text is written. With it zero,
  // those codes end in FILE I/O ERROR like a failure. A full buffer is WS FULL in both cases.
  if (ws[trapst] != 0) {
    switch (code) {
      // The cases need no break because the error routines do not return.
      case kNatDomain: domner(ws);
      case kNatLength: lener(ws);
      case kNatNonce: noncer_1(ws);
      default: break;
    }
  } else if (code == kNatFailed) {
    // Only a failure records its text: a refused argument would show an
    // older failure's.
    uint8_t text[kErrorBuffer];
    uint32_t len = 0;
    // If the text cannot be fetched, the error is still raised, just without the message.
    if (file_services().nerror(len, text, sizeof text) == kNatOk) {
      // Lives only for this block, so the report bit is restored before error_et raises the error.
      Reporting reporting(ws);
      path_lead(file_services().latest_path_native(), ws);
      sup_lnout(len, text, ws);
      sup_snd1c(13, ws);
    }
  }
  // FILE I/O ERROR, with the ⎕ET of a file error.
  error_et(kNatFailed, 6, 9, ws);
}

// --- Handlers -----------------------------------------------------------------------

int sfntie_dyadic(Ws& ws) {
  const Text name = name_arg(argl, ws);
  // Tie, then optional mode and flag: 5 alone means mode 2 and flag 0.
  const std::vector<int32_t> r = native_int_items(argr, 1, 3, ws);
  const int32_t mode = r.size() > 1 ? r[1] : kDefaultMode;
  // The unsigned comparison refuses negative modes together with those above 6.
  if (uint32_t(mode) > uint32_t(kMaxMode)) domner(ws);
  const int32_t flag = r.size() > 2 ? r[2] : 0;
  if (uint32_t(flag) > 1) domner(ws);
  // A free number is sought only after the arguments have passed their checks. r[0] keeps the 0
  // that was asked, which tie_result needs.
  const int32_t tie = r[0] == 0 ? file_services().nget_next_tie() : r[0];
  check(file_services().ntie(name.data(), uint32_t(name.size()), tie, mode, flag), ws);
  return tie_result(r[0], tie, ws);
}

int sfncreate_dyadic(Ws& ws) {
  const Text name = name_arg(argl, ws);
  const std::vector<int32_t> r = native_int_items(argr, 1, 2, ws);
  const int32_t permissions = r.size() > 1 ? r[1] : kDefaultPermissions;
  const int32_t tie = r[0] == 0 ? file_services().nget_next_tie() : r[0];
  check(file_services().ncreate(name.data(), uint32_t(name.size()), tie, permissions), ws);
  return tie_result(r[0], tie, ws);
}

int sfnuntie_monadic(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  if (obj_type(ws, o) == T_CHR) domner(ws);
  if (obj_rank(ws, o) > 1) ranker(ws);
  // Each in order: those before a failure stay untied.
  const uint64_t n = obj_count(ws, o);
  // An empty argument unties nothing and still succeeds.
  for (uint64_t i = 0; i < n; i++) check(file_services().nuntie(int_element(o, uint32_t(i), ws)), ws);
  return native_empty_result(ws);
}

int sfnsize_monadic(Ws& ws) {
  int64_t size = 0;
  check(file_services().nsize(size, one_tie(argr, ws)), ws);
  // A size of 2147483647 is still an integer; 2147483648 is the first to be returned as a floating
  // number.
  if (size <= std::numeric_limits<int32_t>::max()) return int_result(int32_t(size), ws);
  // A file beyond the integers' range: its size as a floating number.
  const wsoff dims = oprslt(1, 0, T_FLT, 0, ws);
  ws.at<double>(dims) = double(size);
  return PS_CALLDONE;
}

int sfnresize_dyadic(Ws& ws) {
  const int32_t tie = one_tie(argr, ws);
  const int32_t size = native_int_items(argl, 1, 1, ws)[0];
  check(file_services().nresize(tie, size), ws);
  return native_empty_result(ws);
}

int sfnerase_monadic(Ws& ws) {
  const Text name = name_arg(argr, ws);
  // Tie 0 tells the host that only a name was given; the dyadic form passes a real tie, which
  // one_tie guarantees is not 0.
  check(file_services().nerase(name.data(), uint32_t(name.size()), 0), ws);
  return native_empty_result(ws);
}

int sfnerase_dyadic(Ws& ws) {
  const int32_t tie = one_tie(argr, ws);
  const Text name = name_arg(argl, ws);
  check(file_services().nerase(name.data(), uint32_t(name.size()), tie), ws);
  return native_empty_result(ws);
}

int sfnrename_dyadic(Ws& ws) {
  // The new name is on the left; the right argument identifies the existing file by its old name
  // or by its tie.
  const Text name = name_arg(argl, ws);
  Text old;
  int32_t tie = 0;
  name_or_tie(argr, old, tie, ws);
  check(file_services().nrename(old.data(), uint32_t(old.size()), name.data(), uint32_t(name.size()), tie), ws);
  return native_empty_result(ws);
}

int sfnlock_monadic(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  if (obj_type(ws, o) == T_CHR) domner(ws);
  // Stricter than native_int_items, which accepts a scalar and would then report it as LENGTH
  // ERROR instead of RANK ERROR.
  if (obj_rank(ws, o) != 1) ranker(ws);
  const std::vector<int32_t> r = native_int_items(argr, 2, 5, ws);
  if (r[0] == 0) domner(ws);
  if (uint32_t(r[1]) > 2) domner(ws);
  // An omitted start becomes -1, while an explicit 0 is refused, so the host never receives 0 as a
  // start from here.
  const int32_t start = r.size() > 2 ? r[2] : -1;
  if (start == 0) domner(ws);
  const int32_t length = r.size() > 3 ? r[3] : 0;
  check(file_services().nlock(r[0], r[1], start, length), ws);
  return native_empty_result(ws);
}

int sfntype_monadic(Ws& ws) {
  Text name;
  int32_t tie = 0;
  name_or_tie(argr, name, tie, ws);
  gcol(ws);
  // The space is checked before the host is asked, so a lack of it is raised without touching the
  // file.
  if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) - int64_t(kTypeRoom) < 0) xwsfll(ws);
  uint8_t buf[kTypeBuffer];
  uint32_t type_length = 0, creator_length = 0;
  check(file_services().nreadtype(name.data(), uint32_t(name.size()), tie, buf, type_length, creator_length,
                                  sizeof buf),
        ws);
  if (type_length + creator_length > kTypeLengths) xwsfll(ws);
  // The creator begins one byte after the end of the type: with a type of 4 bytes it starts at buf
  // + 5.
  const uint8_t* creator = buf + type_length + 1;
  text_vectors_result({itext(buf, type_length), itext(creator, creator_length)}, ws);
  return PS_CALLDONE;
}

int sfntype_dyadic(Ws& ws) {
  Text name;
  int32_t tie = 0;
  name_or_tie(argr, name, tie, ws);
  // A code: a character scalar or vector.
  auto code = [&](wsoff o) {
    if (obj_type(ws, o) != T_CHR) domner(ws);
    if (obj_rank(ws, o) > 1) ranker(ws);
    const uint8_t* d = ws.p(obj_data(ws, o));
    // Unlike a file name, a code may be empty here; judging its length is left to the host, which
    // has a result code for it.
    return Text(d, d + obj_count(ws, o));
  };
  const wsoff l = arg_object(argl, ws);
  Text type, creator;
  // A nested pair gives type and creator. A simple text is the type alone, and the creator then
  // goes to the host with length 0.
  if (obj_type(ws, l) == T_NEST) {
    if (obj_rank(ws, l) != 1) ranker(ws);
    if (obj_count(ws, l) != 2) lener(ws);
    type = code(nested_item(ws, l, 0));
    creator = code(nested_item(ws, l, 1));
  } else {
    type = code(l);
  }
  check(file_services().ntype(name.data(), uint32_t(name.size()), tie, type.data(), uint32_t(type.size()),
                              creator.data(), uint32_t(creator.size())),
        ws);
  return native_empty_result(ws);
}

void sfnnums_niladic(Ws& ws) {
  uint64_t size;
  const wsoff buf = native_buffer(16, size, ws);
  uint32_t count = 0;
  // The host writes the numbers directly into free space, and only then is the size of the result
  // known: 4 bytes for each tie.
  check(file_services().nnums(count, ws.p(buf), size), ws);
  const wsoff dims = native_result(count, 4, T_INT, buf, uint64_t(count) * 4, ws);
  ws.w32(dims, count);
}

void sfnnames_niladic(Ws& ws) {
  uint64_t size;
  const wsoff buf = native_buffer(20, size, ws);
  uint32_t rows = 0, columns = 0;
  check(file_services().nnames(rows, columns, ws.p(buf), size), ws);
  // Multiplied in 64 bits so that rows times columns cannot overflow: 3 names of width 8 make 24
  // bytes.
  const wsoff dims = native_result(int64_t(uint64_t(rows) * columns), 8, T_CHR, buf, uint64_t(rows) * columns, ws);
  ws.w32(dims, rows);
  ws.w32(dims + 4, columns);
}

void sfnerror_niladic(Ws& ws) {
  uint64_t size;
  const wsoff buf = native_buffer(16, size, ws);
  uint32_t length = 0;
  // Fetches the text that nat_ioerror also shows, but here as a character vector whose length is
  // the one the host reports.
  check(file_services().nerror(length, ws.p(buf), size), ws);
  const wsoff dims = native_result(length, 4, T_CHR, buf, length, ws);
  ws.w32(dims, length);
}

}  // namespace zolt
