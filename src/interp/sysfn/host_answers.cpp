// Host answers adopted as results, and ⎕SQL.
#include "interp/sysfn/host_answers.h"

#include <algorithm>
#include <cstdint>

#include "host/sql_glue.h"
#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// The host's buffer: the room between the heap top and the execution-stack
// top less 100 bytes; WS FULL when the room is 99 bytes or less.
int32_t host_room(Ws& ws) {
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  if (room <= 99) xwsfll(ws);
  return int32_t(std::min<int64_t>(room - 100, INT32_MAX));
}

int sfsql_common(int32_t tie, Ws& ws) {
  force_gcol(ws);
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  wsoff keyword;
  const uint8_t* argument = nullptr;
  if (type == T_NEST) {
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
  const int rc = quadsql(tie, ws.p(keyword), argument, ws.p(ws[heaptop]), room);
  if (rc != 0) sv_error(rc, ws);
  sfwi_fixup(ws);
  return PS_CALLDONE;
}

}  // namespace

void sfwi_fixup(Ws& ws) {
  const wsoff o = ws[heaptop];
  const uint32_t size = (obj_size(ws, o) + 3) & ~3u;
  // The answer lies within the room given, which leaves 100 bytes spare.
  if (size < 16 || int64_t(size) + 100 > int64_t(ws[stktop]) - int64_t(o)) syserr(ws);
  ws.w32(o + obj::size, size);
  ws.w8(o + obj::state, 0);
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  const wsoff e = ws[stktop] - ent::SIZE;
  ws[stktop] = e;
  ws[heaptop] = o + size + 4;
  set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
  set_owner(ws, o, e, OWN_STACK);
  if (obj_type(ws, o) != T_NEST) return;
  const uint64_t n = obj_count(ws, o);
  if (n == 0) return;
  const uint8_t t = check_simple(uint32_t(n), obj_data(ws, o), o, ws);
  if (t == T_NEST) return;
  ws.w32(argz + ac::aslot, e + ent::value);
  copy_sub_simple(t, e + ent::value, ws);
}

int sfsql_monadic(Ws& ws) { return sfsql_common(0, ws); }

int sfsql_dyadic(Ws& ws) {
  if (ws.u8(argl + ac::atype) == T_CHR) domner(ws);
  if (ws.u32(argl + ac::acount) != 1) lener(ws);
  return sfsql_common(ftcint(argl, ws), ws);
}

}  // namespace zolt
