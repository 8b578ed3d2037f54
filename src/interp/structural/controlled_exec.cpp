// The completions of ⎕EC: however its text ends (an error, a value, no
// value, a branch, an escape), the ⎕EC level is closed and the three-item
// result (return code, ⎕ET pair, value or message) is built in one object in
// the place of the call.
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/execute.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/error_message.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

// Layout of the result, from its header.
constexpr uint32_t kItem1 = 28, kItem2 = 44, kItem3 = 68;
constexpr uint32_t kItems12 = kItem3 - kItem1;  // bytes of items 1 and 2
constexpr uint32_t kScalarSize = 16;            // an integer scalar
constexpr uint32_t kEmptyMatrixSize = 20;       // a 0-by-0 integer matrix
constexpr uint8_t kResumeLeave = 35;            // the token class after which ⎕TF asks to leave

// The value slot: a stack-shaped entry that owns or names item 3.
wsoff slot_object(const Ws& ws) {
  const uint8_t c = ws.u8(ecvalue);
  if (c & ent::OWNS) return ent_value(ws, ecvalue);
  if ((c & 0x7f) == SC_VALUE || (c & 0x7f) == SC_BOUNDLEFT)
    return ws.u32(symentry(ent_symref(ws, ecvalue)) + se::value);
  return 0;
}

// Empties the value slot, freeing what it owns.
void clear_slot(Ws& ws) {
  if ((ws.u8(ecvalue) & ent::OWNS) && ent_value(ws, ecvalue) != 0) mgarb(ent_value(ws, ecvalue), ws);
  set_entry(ws, ecvalue, 0, 0, 0);
}

void saved_et_clear(Ws& ws) {
  ws[ecet_major] = 0;
  ws[ecet_minor] = 0;
}

// A header of an item inside the result (items have no owner word).
void item_header(wsoff o, uint32_t size, uint8_t type, uint32_t rank, Ws& ws) {
  ws.w8(o + obj::state, 0);
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  ws.w32(o + obj::size, size);
  ws.w8(o + obj::type, type);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, uint16_t(4 * rank));
}

// The parser's state after a completion: 2, or what resuming ⎕TF answers.
int after(int code, Ws& ws) {
  if (!(ws[trapst] & TRAP_TF)) return PS_CALLDONE;
  ws[trapst] &= ~uint32_t(TRAP_TF);
  const int st = sftf2_resume(code, ws);
  if (ws.u8(tokcls.off) == kResumeLeave) return PS_LEAVE;
  return st;
}

}  // namespace

void quadec_unstack(Ws& ws) {
  while (ws[istate] & IS_XEQ) {
    const uint8_t kind = ws[lnkind];
    clrstk(0, ws);
    free_curline(ws);
    uint16_t type;
    wsoff frame;
    quadus(type, frame, ws);
    if (kind == XK_EC) break;
  }
}

int quadec_common(int code, uint32_t size3, int32_t target, Ws& ws) {
  // 1. Attention, switched off for the ⎕EC, is on again.
  if (ws[trapst] & TRAP_ATTN) {
    ws[atnset] = 1;
    ws[trapst] &= ~uint32_t(TRAP_ATTN);
    sup_attn(1, ws);
  }
  // 2. and 3.
  ws[stktop] += ent::SIZE;  // the placeholder
  // 3. ⎕TF takes the code, and the value from the value slot.
  if (ws[trapst] & TRAP_TF) return code;
  // 4. The result with its first two items.
  gcol(ws);
  ws[echeap] = ws[heaptop];
  const wsoff dims = oprslt(3, 4, T_NEST, kItems12 + uint64_t(size3), ws);
  const wsoff res = dims - obj::dims;
  ws.w32(dims, 3);
  ws.w32(dims + 4, kItem1);
  ws.w32(dims + 8, kItem2);
  ws.w32(dims + 12, kItem3);
  item_header(res + kItem1, kScalarSize, T_INT, 0, ws);
  ws.w32(res + kItem1 + 12, uint32_t(code));
  item_header(res + kItem2, 24, T_INT, 1, ws);
  ws.w32(res + kItem2 + 12, 2);
  ws.w32(res + kItem2 + 16, ws[ecet_major]);
  ws.w32(res + kItem2 + 20, ws[ecet_minor]);
  // 5. Item 3.
  const wsoff item3 = res + kItem3;
  switch (code) {
    case EC_ERROR: {
      NestArea area(res, ws);
      sfem_common(ecvalue + ent::value, ws);
      ws.w8(item3 + obj::state, 0);
      clear_slot(ws);
      area.close();
      break;
    }
    case EC_BRANCH:
      item_header(item3, kScalarSize, T_INT, 0, ws);
      ws.w32(item3 + 12, uint32_t(target));
      break;
    case EC_VALUE:
    case EC_SHY: {
      const wsoff v = slot_object(ws);
      std::memmove(ws.p(item3), ws.p(v), obj_size(ws, v));
      ws.w8(item3 + obj::state, 0);
      clear_slot(ws);
      break;
    }
    default:  // no value, escape
      item_header(item3, kEmptyMatrixSize, T_INT, 2, ws);
      ws.w32(item3 + 12, 0);
      ws.w32(item3 + 16, 0);
      break;
  }
  return code;
}

void quadec_0(Ws& ws) {
  ws[ecet_major] = ws[qet_major];
  ws[ecet_minor] = ws[qet_minor];
  set_qet(ws, 0, 0);
  clear_slot(ws);
  const wsoff em = ws[deadman];
  if (em != 0 && !(ws[trapst] & TRAP_TF)) {
    set_entry(ws, ecvalue, ent::OWNS | SC_VALUE, 0, em);
    set_owner(ws, em, ecvalue, OWN_STACK);
    ws[deadman] = 0;
  }
  quadec_unstack(ws);
  quadec_common(EC_ERROR, 0, 0, ws);
}

int quadec_1(const uint8_t* value_entry, Ws& ws) {
  saved_et_clear(ws);
  clear_slot(ws);
  std::memcpy(ws.p(ecvalue), value_entry, ent::SIZE);
  if (ws.u8(ecvalue) & ent::OWNS) set_owner(ws, ent_value(ws, ecvalue), ecvalue, OWN_STACK);
  const int code = ent_flags(ws, ecvalue) == 0 ? EC_VALUE : EC_SHY;
  const uint32_t size = obj_size(ws, slot_object(ws));
  return after(quadec_common(code, size, 0, ws), ws);
}

int quadec_3(Ws& ws) {
  saved_et_clear(ws);
  clear_slot(ws);
  return after(quadec_common(EC_NOVALUE, kEmptyMatrixSize, 0, ws), ws);
}

int quadec_4(int32_t target, Ws& ws) {
  saved_et_clear(ws);
  clear_slot(ws);
  return after(quadec_common(EC_BRANCH, kScalarSize, target, ws), ws);
}

int quadec_5(Ws& ws) {
  saved_et_clear(ws);
  clear_slot(ws);
  quadec_unstack(ws);
  return after(quadec_common(EC_ESCAPE, kEmptyMatrixSize, 0, ws), ws);
}

}  // namespace zolt
