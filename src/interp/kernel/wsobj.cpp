// Accessors of stack entries.
#include "interp/kernel/wsobj.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/symtab.h"

namespace zolt {

// Reads stack entries in place: one that owns its object gives the offset from its own slot, any
// other through its symbol's value word.
wsoff find_ws_entry(wsoff entry, Ws& ws) {
  if (ent_class(ws, entry) & ent::OWNS) {
    wsoff o = ent_value(ws, entry);
    if (o == 0) error_et(E_VALUE, 3, 2, ws);
    return o;
  }
  const wsoff e = symentry(ent_symref(ws, entry));
  if ((ws.u8(e + se::kind) & 0x7f) == K_NOVALUE) error_et(E_VALUE, 3, 1, ws);
  return ws.u32(e + se::value);
}

int is_primer(uint32_t n, const Ws& ws) {
  // Entries take 6 bytes, so n = 2 looks 12 bytes above stktop.
  const wsoff e = ws[wsf::stktop] + ent::SIZE * n;
  return ws.u8(e) == SC_RPAREN && ws.u8(e + 3) == 0 ? 1 : 0;
}

}  // namespace zolt
