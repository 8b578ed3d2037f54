// Assignment to a name, to a parenthesised list of names and, through the
// system-variable code, to a class-14 name; and the fixing of a variable by
// name for the system functions that fix objects.
//
// Every check that can refuse the value comes before the target changes, and
// the new value object is secured (taken over or copied) before the old one
// is released, so a refused assignment leaves the target as it was.
#include "interp/kernel/assign.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/selspec.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;  // the token register, a stack-shaped entry
constexpr uint8_t kLocalised = 0x80;  // the kind byte's flag of a localised name

uint8_t kind_of(wsoff sym, const Ws& ws) { return ws.u8(sym + se::kind) & 0x7f; }
bool localised(wsoff sym, const Ws& ws) { return ws.u8(sym + se::kind) & kLocalised; }

void set_kind(wsoff sym, uint8_t kind, Ws& ws) {
  ws.w8(sym + se::kind, uint8_t((ws.u8(sym + se::kind) & kLocalised) | kind));
}

// The variable's object o becomes owned by its symbol entry.
void own_by_symbol(wsoff o, wsoff sym, Ws& ws) {
  ws.w32(sym + se::value, o);
  ws.w32(o - 4, sym);
  ws.w8(o + obj::state, OWN_SYM);
}

// The use count goes up by one, SYSTEM LIMIT when it is at its top (checked
// before anything has changed).
void check_use_room(wsoff sym, Ws& ws) {
  if (!localised(sym, ws) && kind_of(sym, ws) == K_NOVALUE && ws.u16(sym + se::uses) == 65535)
    error_et(E_LIMIT, 1, 13, ws);
}

// A copy of the object whose offset the word `slot` holds, at the heap top
// (keeping 100 bytes below the stack; WS FULL when there is no room even
// after compaction). Its owner is for the caller to set before anything can
// compact again.
wsoff copy_object(wsoff slot, Ws& ws) {
  const uint32_t size = obj_size(ws, ws.u32(slot));
  const wsoff o = getspc(size - 8, ws);
  const wsoff src = ws.u32(slot);  // the allocation may have compacted
  std::memcpy(ws.p(o + 8), ws.p(src + 8), size - 8);
  return o;
}

// The line-start entry of the current line.
bool is_line_start(wsoff e, const Ws& ws) { return ws.u8(e) == SC_RPAREN && ws.u8(e + 3) == 0; }

}  // namespace

void release_old_value(wsoff sym, uint16_t ref, wsoff from, wsoff list, Ws& ws) {
  if (!localised(sym, ws)) ws.w16(sym + se::uses, uint16_t(ws.u16(sym + se::uses) - 1));
  const wsoff old = ws.u32(sym + se::value);
  const wsoff base = ws.size() - 4;
  bool taken = false;
  for (wsoff e = from; e < base && !is_line_start(e, ws); e += ent::SIZE) {
    const uint8_t c = ws.u8(e);
    if ((c == SC_VALUE || c == SC_BOUNDLEFT) && ent_symref(ws, e) == ref) {
      set_entry(ws, e, uint8_t(ent::OWNS | c), 0, old);
      ws.w32(old - 4, e);
      ws.w8(old + obj::state, OWN_STACK);
      if (e == list) ws.w32(argr + ac::aslot, e + ent::value);
      taken = true;
      break;
    }
  }
  if (!taken) mgarb(old, ws);
  ws.w32(sym + se::value, 0);
  set_kind(sym, K_NOVALUE, ws);
}

void bind_value(wsoff sym, uint16_t ref, wsoff o, wsoff from, wsoff list, Ws& ws) {
  if (kind_of(sym, ws) == K_VAR) release_old_value(sym, ref, from, list, ws);
  set_kind(sym, K_VAR, ws);
  if (!localised(sym, ws)) ws.w16(sym + se::uses, uint16_t(ws.u16(sym + se::uses) + 1));
  own_by_symbol(o, sym, ws);
}

namespace {

// The next element of the list's value (argr) as a new owned entry on the
// stack top: a copy of a nested item, or a one-element array of a simple
// value's type.
void next_element(Ws& ws) {
  const uint8_t type = ws.u8(argr + ac::atype);
  if (type == T_NEST) {
    // The entry comes first: it owns the copy from the moment it exists.
    const wsoff e = push_entry(0, 0, 0, ws);
    auto item = [&ws] {
      const wsoff v = arg_object(argr, ws);
      return v + ws.u32(v + ws.u32(argr + ac::acur));
    };
    const uint32_t size = obj_size(ws, item());
    const wsoff o = getspc(size - 8, ws);
    std::memcpy(ws.p(o + 8), ws.p(item() + 8), size - 8);
    set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
    set_owner(ws, o, e, OWN_STACK);
    ws.w32(argr + ac::acur, ws.u32(argr + ac::acur) + ws.u32(argr + ac::astride));
    return;
  }
  const wsoff dims = oprslt_common(1, 0, type, 0, ws);
  if (type == T_16) {
    // No mover serves 16-byte elements: they are copied as they are.
    const wsoff src = arg_object(argr, ws) + ws.u32(argr + ac::acur);
    std::memcpy(ws.p(dims), ws.p(src), 16);
    ws.w32(argr + ac::acur, ws.u32(argr + ac::acur) + ws.u32(argr + ac::astride));
    return;
  }
  if (movez(1, argr, ws) != 4) syserr(ws);
}

// (N1 N2 ...)←V with the right parenthesis in the register, the arrow on
// top of the stack and V below it.
int name_list(Ws& ws) {
  const wsoff arrow = ws[stktop];
  const wsoff V = arrow + ent::SIZE;
  xopafx(AM_NOTEST, argr, V, ws);
  uint32_t n = 0;
  for (uint32_t count = 0;; count++) {
    get_token(ws);
    const uint8_t c = ws.u8(REG) & 0x7f;
    if (c == SC_LPAREN) break;
    if (c == SC_VALUE) {
      stack(REG, ws);
      n++;
      continue;
    }
    if (c == SC_PRIM || c == SC_RBRACKET || c == SC_REDOP) {
      if (count == 1) return sel_asgn(ws);
      domner(ws);
    }
    if (c == SC_EACH) noncer_1(ws);
    synter_class(ws);
  }
  if (n == 0) synter_badline(ws);
  if (n == 1) {
    popst(ws);
    return xasgn_common(REG, ws[stktop] + ent::SIZE, 0, 0, ws);
  }
  if (!(ws.u8(argr + ac::aflags) & 0x80)) {
    if (obj_rank(ws, arg_object(argr, ws)) != 1) ranker(ws);
    if (ws.u32(argr + ac::acount) != n) lener(ws);
  }
  for (uint32_t k = n; k >= 1; k--) {
    next_element(ws);
    const wsoff element = ws[stktop];
    xasgn_common(element + ent::SIZE, element, V, k, ws);
    ws[stktop] = element + 2 * ent::SIZE;
  }
  // The value is the result, not displayed.
  ws[stktop] = V;
  popst(ws);
  ws[tokflg] = 1;
  return PS_PUSH;
}

}  // namespace

int xasgn_common(wsoff target, wsoff value, wsoff list, uint32_t position, Ws& ws) {
  const uint8_t tcls = ws.u8(target) & 0x7f;
  const uint8_t vcls = ws.u8(value);
  const bool owned = vcls & ent::OWNS;
  // 1. The value.
  wsoff source = 0;  // the variable whose value is copied
  if (owned) {
    if (ent_value(ws, value) == 0) valer(ws);
  } else {
    const uint16_t vref = ent_symref(ws, value);
    if (position == 0 && tcls == SC_VALUE && vref == ent_symref(ws, target)) {
      ws[stktop] = value + ent::SIZE;
      ws[tokflg] = 1;
      return PS_PUSH;
    }
    source = symentry(vref);
    const uint8_t sk = kind_of(source, ws);
    if ((sk != K_VAR && sk != K_LABEL) || ws.u32(source + se::value) == 0) valer(ws);
  }
  // 2. A system variable, ⎕, ⍞ or a shared variable.
  if (tcls == SC_SYSVAR) {
    if (target != REG) syserr(ws);
    return xsvspc(value, ws);
  }
  const uint16_t ref = ent_symref(ws, target);
  const wsoff sym = symentry(ref);
  const uint8_t kind = kind_of(sym, ws);
  // 4. A niladic system function: nothing is assigned, the value is the result.
  if (kind == K_SYSNILADIC) {
    ws[stktop] = value;
    ws.w8(value + ent::flags, 1);
    get_token(ws);
    return PS_BIND;
  }
  if (kind != K_VAR && kind != K_NOVALUE) synter_class(ws);
  check_use_room(sym, ws);
  // 6. The new object, secured before the old value goes.
  const wsoff o = owned ? ent_value(ws, value) : copy_object(source + se::value, ws);
  // 5. The old value.
  bind_value(sym, ref, o, position == 0 ? value + ent::SIZE : list, list, ws);
  if (owned) set_entry(ws, value, 0, 0, 0);  // the entry no longer owns it
  // 7.
  if (position != 0) return PS_PUSH;
  ws[stktop] = value + ent::SIZE;
  ws[tokflg] = 1;
  return PS_PUSH;
}

int do_xasgn(Ws& ws) {
  if (ws[eflags2] & 0x01) domner(ws);
  switch (ws.u8(REG) & 0x7f) {
    case SC_VALUE:
    case SC_NILADIC:
    case SC_SYSVAR: return xasgn_common(REG, ws[stktop] + ent::SIZE, 0, 0, ws);
    case SC_RPAREN: return name_list(ws);
    default: synter_class(ws);
  }
}

int assign_var(uint32_t len, const uint8_t* name, wsoff value, Ws& ws) {
  const uint32_t n = len > uint32_t(kMaxNameLen) ? uint32_t(kMaxNameLen) : len;
  std::memmove(ws.p(fmtbuf), name, n);
  wsoff freeslot, entryoff;
  bool made = false;
  if (symfnd(freeslot, entryoff, n, ws) != 0) {
    if (freeslot == 0) {
      set_qet(ws, 1, 4);
      return E_SYMFULL;
    }
    // A long name is kept below the stack: room for it, or WS FULL.
    if (n > 3 && int64_t(ws[stktop]) - int64_t(objsize_for(n)) - 4 < int64_t(ws[heaptop]) + 16) {
      set_qet(ws, 1, 3);
      return E_WSFULL;
    }
    ws[lnametop] = ws[stktop] & ~3u;
    entryoff = syment(freeslot, n, ws);
    made = true;
  }
  const wsoff sym = symabs(entryoff);
  const uint8_t kind = kind_of(sym, ws);
  if (kind != K_NOVALUE && kind != K_VAR) {
    set_qet(ws, 2, 4);
    return E_SYNTAX;
  }
  if (!localised(sym, ws) && kind == K_NOVALUE && ws.u16(sym + se::uses) == 65535) {
    set_qet(ws, 1, 13);
    return E_LIMIT;
  }
  if (kind == K_VAR) {
    if (!localised(sym, ws)) ws.w16(sym + se::uses, uint16_t(ws.u16(sym + se::uses) - 1));
    mgarb(ws.u32(sym + se::value), ws);
  }
  if (!localised(sym, ws)) ws.w16(sym + se::uses, uint16_t(ws.u16(sym + se::uses) + 1));
  set_kind(sym, K_VAR, ws);
  own_by_symbol(value, sym, ws);
  if (made) fxnms(ws);
  return 0;
}

}  // namespace zolt
