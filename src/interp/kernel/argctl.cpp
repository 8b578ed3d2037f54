// Setting an argument-control block up over an argument.
#include "interp/kernel/argctl.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

// Resolves an execution-stack entry to the word that holds its value object's offset, then fills
// the control block from that object. An owning entry supplies its own value word and any other
// entry the value word of its symbol entry; both paths end in the same set-up. The block records
// where that word is rather than the object's offset, so arg_object reads the offset afresh each
// time.
void xopafx(uint32_t mode, wsoff blk, wsoff entry, Ws& ws) {
  ws.w16(blk + ac::abitn, 0);
  const uint8_t c = ws.u8(entry + ent::cls);
  const uint8_t cls = c & 0x7f;
  if (cls != SC_VALUE && cls != SC_SYSVAR && cls != SC_BOUNDLEFT) synter_noarray(ws);
  wsoff slot;
  if (c & ent::OWNS) {
    slot = entry + ent::value;
    if (ws.u32(slot) == 0) valer(ws);
  } else {
    const wsoff e = symentry(ent_symref(ws, entry));
    if ((ws.u8(e + se::kind) & 0x7f) == K_NOVALUE) error_et(E_VALUE, 3, 1, ws);
    slot = e + se::value;
  }
  xopafx_nest(mode, blk, slot, ws);
}

void xopafx_nest(uint32_t mode, wsoff blk, wsoff slot, Ws& ws) {
  ws.w32(blk + ac::aslot, slot);
  const wsoff o = ws.u32(slot);
  const uint8_t type = obj_type(ws, o);
  ws.w8(blk + ac::atype, type);
  const uint32_t rank = obj_rank(ws, o);
  const uint32_t start = 12 + 4 * rank;
  ws.w32(blk + ac::acur, start);
  ws.w32(blk + ac::astart, start);
  uint64_t count = 1;
  uint8_t flags;
  uint32_t stride;
  if (rank == 0) {
    flags = 0x80;
    stride = 0;
  } else {
    for (uint32_t i = 0; i < rank; i++) count *= obj_dim(ws, o, i);
    flags = rank == 1 ? 0x10 : 0;
    stride = get_inc(type);
    if (count == 0) flags |= 0x20;
    if (count == 1) {
      flags |= 0x88;
      stride = 0;
    }
  }
  ws.w8(blk + ac::aflags, flags);
  ws.w32(blk + ac::acount, uint32_t(count));
  ws.w32(blk + ac::astride, stride);
  if (type == T_CHR && count != 0 && ((ws[wsf::opflags] & 0xffff) & mode)) domner(ws);
  // Nested data has no bit word, so abitw holds the end of the item slots: a three-item vector
  // starts at 16 and ends at 28.
  if (type == T_NEST) ws.w32(blk + ac::abitw, uint32_t(start + 4 * count));
}

}  // namespace zolt
