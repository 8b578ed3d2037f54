// ⎕CC, ⎕CONF and ⎕MOUNT: settings and devices of the host task, reached
// through the supervisor.
#include "interp/sysfn/terminal_fns.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"

namespace zolt {

using namespace wsf;

namespace {

// Checks the arguments of three system functions, passes the request to the host through the sup_
// calls and pushes the answer as a new object. ⎕CC sends text or runs a list of control codes,
// ⎕CONF selects one setting by the number on its left, and ⎕MOUNT exchanges a table of names
// padded to a fixed size. Arguments are read or copied out before the result is allocated, since
// allocation can move the heap. The settings kept here live in workspace words and the task
// header, and the handlers that replace one save the old value first to return it.
constexpr uint8_t kBlank = 32;
// ⎕CC takes at most this many codes.
constexpr uint64_t kMaxCodes = 50;
// The longest dataspace name the task header holds.
constexpr uint32_t kDspaceMax = th::kDspaceMax;

// These three look the object up from its argument block on each call, so no heap offset is held
// between checks.
uint8_t type_of(wsoff blk, Ws& ws) { return obj_type(ws, arg_object(blk, ws)); }
uint64_t count_of(wsoff blk, Ws& ws) { return obj_count(ws, arg_object(blk, ws)); }
uint32_t rank_of(wsoff blk, Ws& ws) { return obj_rank(ws, arg_object(blk, ws)); }

int int_scalar(int32_t v, Ws& ws) {
  // oprslt takes the item count and the bytes of dimensions, and returns where the dimensions
  // start. A scalar has none, so its value goes at that offset itself.
  const wsoff d = oprslt(1, 0, T_INT, 0, ws);
  ws.w32(d, uint32_t(v));
  return PS_CALLDONE;
}

int char_scalar(uint8_t c, Ws& ws) {
  const wsoff d = oprslt(1, 0, T_CHR, 0, ws);
  // Clears the whole word first, so the three bytes after the character are zero.
  ws.w32(d, 0);
  ws.w8(d, c);
  return PS_CALLDONE;
}

int int_vector(std::initializer_list<int32_t> v, Ws& ws) {
  const wsoff d = oprslt(int64_t(v.size()), 4, T_INT, 0, ws);
  ws.w32(d, uint32_t(v.size()));
  wsoff p = d + 4;
  for (int32_t x : v) {
    ws.w32(p, uint32_t(x));
    p += 4;
  }
  return PS_CALLDONE;
}

int char_vector(const uint8_t* chars, uint32_t n, Ws& ws) {
  // The characters are copied first: they may lie in the heap.
  std::vector<uint8_t> copy(chars, chars + n);
  const wsoff d = oprslt(n, 4, T_CHR, 0, ws);
  ws.w32(d, n);
  // An empty vector may have a null data pointer, so nothing is copied for n = 0.
  if (n != 0) std::memcpy(ws.p(d + 4), copy.data(), n);
  return PS_CALLDONE;
}

// --- ⎕CONF -----------------------------------------------------------------------

// A boolean right argument: not character, one item, 0 or 1.
int32_t qconfbc(Ws& ws) {
  if (type_of(argr, ws) == T_CHR) domner(ws);
  if (count_of(argr, ws) != 1) lener(ws);
  const int32_t v = int_element(arg_object(argr, ws), 0, ws);
  // Items 3 and 5 call this before touching the host, so a bad value changes nothing.
  if (v != 0 && v != 1) domner(ws);
  return v;
}

// Items 0 to 2: a translate table of 128 characters, kept by nobody.
int conf_table(Ws& ws) {
  if (type_of(argr, ws) != T_CHR) domner(ws);
  if (rank_of(argr, ws) != 1) ranker(ws);
  // The copy below has a fixed size, so exactly 128 characters must be present.
  if (count_of(argr, ws) != 128) lener(ws);
  uint8_t table[128];
  std::memcpy(table, ws.p(obj_data(ws, arg_object(argr, ws))), 128);
  return char_vector(table, 128, ws);
}

int conf_format(Ws& ws) {
  if (type_of(argr, ws) == T_CHR) domner(ws);
  if (count_of(argr, ws) != 3) lener(ws);
  const wsoff o = arg_object(argr, ws);
  const uint32_t date = uint32_t(int_element(o, 0, ws));
  const uint32_t time = uint32_t(int_element(o, 1, ws));
  const uint32_t first = uint32_t(int_element(o, 2, ws));
  // The values were made unsigned, so a negative one becomes huge and fails the same upper-bound
  // tests.
  if (date > 4 || time > 3 || first > 1) domner(ws);
  const uint16_t old = ws[tfmt];
  // Date sits in the low byte, time from bit 8 and first in bit 15: 2 1 1 packs to 2 + 256 + 32768
  // = 33026. The result unpacks the previous word with the same layout.
  const uint16_t word = uint16_t(date | (time << 8) | (first << 15));
  ws[tfmt] = word;
  sup_settfmt(word, ws);
  return int_vector({old & 0xff, (old >> 8) & 0x7f, old >> 15}, ws);
}

// Item 8: a new dataspace name; a character scalar names one character.
int conf_dataspace(Ws& ws) {
  if (type_of(argr, ws) != T_CHR) domner(ws);
  if (rank_of(argr, ws) > 1) ranker(ws);
  const uint64_t n = count_of(argr, ws);
  if (n > kDspaceMax) lener(ws);
  uint8_t* name = ws.host_p(th::dspacename);
  // The name is stored as a length byte followed by its characters. The old one is copied out
  // before being overwritten, with its length capped at what the field holds.
  std::vector<uint8_t> old(name + 1, name + 1 + std::min<uint32_t>(name[0], kDspaceMax));
  name[0] = uint8_t(n);
  std::memcpy(name + 1, ws.p(obj_data(ws, arg_object(argr, ws))), n);
  return char_vector(old.data(), uint32_t(old.size()), ws);
}

}  // namespace

// --- ⎕CC ---------------------------------------------------------------------------

int qcc_monadic(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  if (obj_rank(ws, o) >= 2) ranker(ws);
  const uint64_t n = obj_count(ws, o);
  if (obj_type(ws, o) == T_CHR) {
    if (n != 0) {
      // The text is sent from a copy: the send ends it with a zero byte.
      const uint8_t* chars = ws.p(obj_data(ws, o));
      std::vector<uint8_t> text(chars, chars + n);
      text.push_back(0);
      // The second pointer addresses the last character, not the zero after it: for two characters
      // it is text.data() + 1. Empty text is never sent, as it has no last character.
      sup_lsend(text.data(), text.data() + n - 1, ws);
    }
    return shy_result(ws);
  }
  if (n == 0) return shy_result(ws);
  if (n > kMaxCodes) lener(ws);
  std::vector<int32_t> codes(n);
  // All items are converted before the first code acts, and the loop then works from this copy
  // rather than from the heap.
  for (uint32_t i = 0; i < n; i++) codes[i] = int_element(o, i, ws);
  for (size_t i = 0; i < codes.size(); i++) {
    int32_t code = codes[i];
    // Reading a character ends the call at once: codes before it have acted, codes after it are
    // ignored.
    if (code == -1) return char_scalar(uint8_t(sup_cget(ws)), ws);
    if (code < -1) domner(ws);
    // Code 0 uses the next two items as its parameters, so 0 5 is a LENGTH ERROR.
    if (code == 0 && codes.size() - i - 1 < 2) lener(ws);
    QccAnswer answer;
    // Noted before the call because `code` holds the status afterwards; the original is read again
    // from codes[i] below.
    const bool report = code == 20;
    const int32_t* params = codes.data() + i + 1;
    sup_qccadr(code, params, int32_t(codes.size() - i - 1), answer, ws);
    if (report) return int_vector({answer.a, answer.kind, answer.b}, ws);
    if (code != 0) sv_error(code, ws);
    // Steps over the two parameters: in 0 5 7 3 the next code run is 3.
    if (codes[i] == 0) i += 2;
  }
  return shy_result(ws);
}

// --- ⎕CONF -------------------------------------------------------------------------

int qconf_dyadic(Ws& ws) {
  if (type_of(argl, ws) == T_CHR) domner(ws);
  if (count_of(argl, ws) != 1) lener(ws);
  const int32_t item = int_element(arg_object(argl, ws), 0, ws);
  // Items 0 to 4 give back the argument, items 5 to 8 the setting that was replaced.
  switch (item) {
    case 0:
    case 1:
    case 2: return conf_table(ws);
    case 3: {
      const int32_t v = qconfbc(ws);
      sup_dupl(ws);
      return int_scalar(v, ws);
    }
    case 4: {
      if (type_of(argr, ws) != T_CHR) domner(ws);
      if (count_of(argr, ws) != 1) lener(ws);
      const wsoff o = arg_object(argr, ws);
      const uint8_t c = ws.u8(obj_data(ws, o));
      sup_sprm(ws);
      return char_scalar(c, ws);
    }
    case 5: {
      const int32_t v = qconfbc(ws);
      // Read before the store, as the result is the previous setting; the new one goes to both the
      // workspace word and the host.
      const int32_t old = ws[atnset];
      ws[atnset] = uint16_t(v);
      sup_attn(int16_t(v), ws);
      return int_scalar(old, ws);
    }
    case 6: return conf_format(ws);
    case 7: {
      if (type_of(argr, ws) == T_CHR) domner(ws);
      if (count_of(argr, ws) != 1) ranker(ws);
      const int32_t v = int_element(arg_object(argr, ws), 0, ws);
      const int32_t old = ws[confword];
      ws[confword] = v;
      return int_scalar(old, ws);
    }
    case 8: return conf_dataspace(ws);
    // domner does not return, so no value is needed after the switch.
    default: domner(ws);
  }
}

// --- ⎕MOUNT ------------------------------------------------------------------------

int qmt_monadic(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  // A numeric argument (the table's storage) is not offered.
  if (obj_type(ws, o) != T_CHR) domner(ws);
  const uint32_t rank = obj_rank(ws, o);
  if (rank >= 3) ranker(ws);
  const uint32_t width = uint32_t(get_qmntcs());
  const uint32_t rows = rank == 2 ? obj_dim(ws, o, 0) : 1;
  const uint32_t cols = rank == 0 ? 1 : obj_dim(ws, o, rank - 1);
  if (rows > th::kLibRows || cols > width) lener(ws);
  // Always full size and blank, so short names and unused rows are already padded.
  std::vector<uint8_t> buffer(size_t(th::kLibRows) * width, kBlank);
  const wsoff data = obj_data(ws, o);
  // Source rows lie `cols` apart, buffer rows `width` apart: with 2 rows of 3 and a width of 5,
  // bytes 0 to 2 and 5 to 7 are filled.
  for (uint32_t r = 0; r < rows; r++)
    if (cols != 0) std::memcpy(buffer.data() + r * width, ws.p(data + r * cols), cols);
  // Counts padded characters, 10 in that example, and is 0 when the argument has no rows or no
  // columns.
  const uint32_t count = cols == 0 ? 0 : rows * width;
  const wsoff d = oprslt(int64_t(th::kLibRows) * width, 8, T_CHR, 0, ws);
  ws.w32(d, th::kLibRows);
  ws.w32(d + 4, width);
  // The host writes its answer straight into the result, so the address is taken only after oprslt
  // has allocated it.
  sup_qmt(count, buffer.data(), ws.p(d + 8), ws);
  return PS_CALLDONE;
}

}  // namespace zolt
