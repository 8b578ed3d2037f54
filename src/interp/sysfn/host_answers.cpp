// Host answers adopted as results, and ⎕SQL.
#include "interp/sysfn/host_answers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"
#include "interp/sysfn/terminal_fns.h"
#include "interp/workspace/display_bridge.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace wsf;

namespace {

// The host's buffer: the room between the heap top and the execution-stack
// top less 100 bytes; WS FULL when the room is 99 bytes or less.
int32_t host_room(Ws& ws) {
  // The subtraction is done in 64 bits so that it cannot wrap. A gap of 100 bytes passes and gives
  // room 0, and a gap of 1100 gives 1000. The 100 bytes held back are the ones sfwi_fixup checks
  // for afterwards.
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  if (room <= 99) xwsfll(ws);
  return int32_t(std::min<int64_t>(room - 100, INT32_MAX));
}

int sfsql_common(int32_t tie, Ws& ws) {
  // Collection comes before any offset or pointer is taken, since it may move R and the heap top.
  force_gcol(ws);
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  wsoff keyword;
  // Stays null for a bare keyword. For a nested R the host gets the whole array here, keyword
  // included.
  const uint8_t* argument = nullptr;
  if (type == T_NEST) {
    // Count is tested before rank, so a nested scalar gives LENGTH ERROR, while a nested matrix of
    // four items gives RANK ERROR.
    if (obj_count(ws, r) < 2) lener(ws);
    if (obj_rank(ws, r) != 1) ranker(ws);
    keyword = nested_item(ws, r, 0);
    argument = ws.p(r);
  } else if (type == T_CHR && obj_rank(ws, r) == 1) {
    keyword = r;
  } else {
    domner(ws);
  }
  const int32_t room = host_room(ws);
  // The host writes at the heap top without moving it. On failure nothing has been allocated, so
  // there is nothing to undo.
  const int rc = workspace_services().quadsql(tie, ws.p(keyword), argument, ws.p(ws[heaptop]), room);
  if (rc != 0) sv_error(rc, ws);
  sfwi_fixup(ws);
  return PS_CALLDONE;
}

// A single non-character item: the number for ⎕HOST's limit, ⎕HC and
// ⎕EDIT's mode (RANK ERROR for more or fewer items).
int32_t single_number(wsoff blk, Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  // Type is tested before count, so an empty character vector gives DOMAIN ERROR, not RANK ERROR.
  if (obj_type(ws, o) == T_CHR) domner(ws);
  if (obj_count(ws, o) != 1) ranker(ws);
  return int_element(o, 0, ws);
}

// A command or a name: a character scalar or vector.
wsoff text_argument(Ws& ws) {
  // The count is not tested, so an empty vector passes. The offset returned holds only until
  // something moves the heap.
  const wsoff r = arg_object(argr, ws);
  if (obj_type(ws, r) != T_CHR) domner(ws);
  if (obj_rank(ws, r) > 1) ranker(ws);
  return r;
}

// Here the host supplies bare characters and the header is built afterwards, unlike the answers
// that arrive as finished values.
int sfhost_common(int32_t limit, Ws& ws) {
  force_gcol(ws);
  const wsoff r = text_argument(ws);
  // The output is written 16 bytes above the heap top, where its header goes.
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - 256;
  // At least 16 bytes must remain for the header and shape. A gap of 1000 gives room 744 and a
  // capacity of 728 characters.
  if (room < 16) xwsfll(ws);
  // Goes in as the capacity and is read back below as the length of the output.
  int32_t size = int32_t(std::min<int64_t>(room - 16, INT32_MAX));
  const wsoff o = ws[heaptop];
  // A server task whose client runs no commands for it: NONCE ERROR.
  const int e = sup_qhost(ws.p(obj_data(ws, r)), uint32_t(obj_count(ws, r)), ws.p(o + 16), size, limit, ws);
  // Must precede the general test, which would turn 24 into DOMAIN ERROR.
  if (e == 24) noncer_1(ws);
  if (e != 0) domner(ws);
  const uint32_t n = uint32_t(size);
  // Header, one shape word and the text, rounded up to whole words: 5 characters give 24 bytes.
  ws.w32(o + obj::size, (16 + n + 3) & ~3u);
  // The whole word is cleared first so that the bytes beside the type start at zero.
  ws.w32(o + obj::type, 0);
  ws.w8(o + obj::type, T_CHR);
  ws.w16(o + obj::rank4, 4);
  ws.w32(o + obj::dims, n);
  sfwi_fixup(ws);
  return PS_CALLDONE;
}

int sfedit_common(int32_t mode, Ws& ws) {
  const wsoff r = text_argument(ws);
  const uint32_t n = uint32_t(obj_count(ws, r));
  // The name is copied out because sup_fse works on the workspace it is given, and a pointer into
  // it might not survive.
  std::vector<uint8_t> name(ws.p(obj_data(ws, r)), ws.p(obj_data(ws, r)) + n);
  const int rc = sup_fse(name.data(), n, mode, ws);
  if (rc != 0) sv_error(rc, ws);
  const wsoff d = oprslt(0, 8, T_CHR, 0, ws);
  ws.w32(d, 0);
  ws.w32(d + 4, 0);
  return PS_CALLDONE;
}

int sflib_common(Ws& ws) {
  force_gcol(ws);
  const int32_t room = host_room(ws);
  const int rc = workspace_services().quadlib(ws.p(arg_object(argr, ws)), ws.p(ws[heaptop]), uint32_t(room));
  if (rc != 0) sv_error(rc, ws);
  sfwi_fixup(ws);
  return PS_CALLDONE;
}

// The key number of ⎕PFKEY: one integer.
int32_t key_number(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  // LENGTH ERROR here, where single_number gives RANK ERROR.
  if (obj_count(ws, r) != 1) lener(ws);
  return int_element(r, 0, ws);
}

}  // namespace

int sfhost_monadic(Ws& ws) { return sfhost_common(20, ws); }

int sfhost_dyadic(Ws& ws) {
  const int32_t limit = single_number(argl, ws);
  // Zero passes; only a negative limit is refused, before the command is looked at.
  if (limit < 0) domner(ws);
  return sfhost_common(limit, ws);
}

int sfhc_monadic(Ws& ws) {
  const int32_t request = single_number(argr, ws);
  const int32_t answer = sup_hc(request, ws);
  // Where the copy went, or why it did not go.
  say_host_lines(ws);
  // No shape bytes means a scalar, so the number goes directly at d.
  const wsoff d = oprslt(1, 0, T_INT, 0, ws);
  ws.w32(d, uint32_t(answer));
  return PS_CALLDONE;
}

int sftr_dyadic(Ws& ws) {
  const wsoff l = arg_object(argl, ws);
  if (obj_type(ws, arg_object(argr, ws)) == T_NEST || obj_type(ws, l) == T_CHR) domner(ws);
  if (obj_count(ws, l) != 1) lener(ws);
  const int32_t direction = int_element(l, 0, ws);
  wsoff r = arg_object(argr, ws);
  const uint64_t n = obj_count(ws, r);
  // Only characters have bytes to translate.
  if (n != 0 && obj_type(ws, r) != T_CHR) domner(ws);
  // The translation is built outside the workspace because the result is not allocated until the
  // host has succeeded.
  std::vector<uint8_t> out(n);
  if (n != 0) {
    const int rc = workspace_services().quadtr(ws.p(obj_data(ws, r)), out.data(), int32_t(n), direction);
    if (rc != 0) sv_error(rc, ws);
  }
  const uint32_t r4 = ws.u16(r + obj::rank4);
  const wsoff d = oprslt(int64_t(n), r4, T_CHR, 0, ws);
  // The allocation may have moved R, so its offset is fetched again before the shape is copied.
  r = arg_object(argr, ws);
  // The shape is copied as raw bytes: for a 2 by 3 matrix r4 is 8, and the 6 characters start at d
  // + 8. An empty numeric R ends as an empty character array of the same shape.
  std::memcpy(ws.p(d), ws.p(r + obj::dims), r4);
  if (n != 0) std::memcpy(ws.p(d + r4), out.data(), n);
  return PS_CALLDONE;
}

int sflib_monadic(Ws& ws) { return sflib_common(ws); }
// L is not read: both forms answer from R alone.
int sflib_dyadic(Ws& ws) { return sflib_common(ws); }

int sfpfkeys_monadic(Ws& ws) {
  const int32_t key = key_number(ws);
  const int32_t room = host_room(ws);
  const int rc = get_pf_key(key, ws.p(ws[heaptop]), uint32_t(room), ws);
  if (rc != 0) sv_error(rc, ws);
  sfwi_fixup(ws);
  return PS_CALLDONE;
}

int sfpfkeys_dyadic(Ws& ws) {
  const int32_t key = key_number(ws);
  const int rc = set_pf_key(key, ws.p(arg_object(argl, ws)), ws);
  if (rc != 0) sv_error(rc, ws);
  return shy_result(ws);
}

int sfedit_monadic(Ws& ws) { return sfedit_common(0, ws); }

int sfedit_dyadic(Ws& ws) {
  const int32_t mode = single_number(argl, ws);
  if (mode < 0 || mode > 2) domner(ws);
  return sfedit_common(mode, ws);
}

int sfdisplay_monadic(Ws& ws) {
  force_gcol(ws);
  const int32_t room = host_room(ws);
  const int rc = get_apl_display(arg_object(argr, ws), ws[heaptop], uint32_t(room), ws);
  if (rc != 0) sv_error(rc, ws);
  sfwi_fixup(ws);
  return PS_CALLDONE;
}

void sfwi_fixup(Ws& ws) {
  const wsoff o = ws[heaptop];
  // The size is rounded up to whole words, 29 becoming 32, so that the heap top stays aligned.
  const uint32_t size = (obj_size(ws, o) + 3) & ~3u;
  // The answer lies within the room given, which leaves 100 bytes spare.
  if (size < 16 || int64_t(size) + 100 > int64_t(ws[stktop]) - int64_t(o)) syserr(ws);
  ws.w32(o + obj::size, size);
  ws.w8(o + obj::state, 0);
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  // The value becomes the result without being copied: a stack entry is pushed below the old stack
  // top, the heap top moves past the value and one more word, and entry and value are then linked
  // to each other.
  const wsoff e = ws[stktop] - ent::SIZE;
  ws[stktop] = e;
  ws[heaptop] = o + size + 4;
  set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
  set_owner(ws, o, e, OWN_STACK);
  if (obj_type(ws, o) != T_NEST) return;
  const uint64_t n = obj_count(ws, o);
  // An empty nested answer has no items to judge by and stays nested.
  if (n == 0) return;
  const uint8_t t = check_simple(uint32_t(n), obj_data(ws, o), o, ws);
  if (t == T_NEST) return;
  // argz is pointed at the new entry's value field, the same slot that copy_sub_simple is given.
  ws.w32(argz + ac::aslot, e + ent::value);
  copy_sub_simple(t, e + ent::value, ws);
}

int sfsql_monadic(Ws& ws) { return sfsql_common(0, ws); }

int sfsql_dyadic(Ws& ws) {
  // Type and count come from the argument block, and the tie number is taken before sfsql_common
  // collects garbage.
  if (ws.u8(argl + ac::atype) == T_CHR) domner(ws);
  if (ws.u32(argl + ac::acount) != 1) lener(ws);
  return sfsql_common(ftcint(argl, ws), ws);
}

}  // namespace zolt
