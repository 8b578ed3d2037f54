// Defined-function call and exit: the frame and its records, the call of a
// defined operator's derived function, and the header lookup.
#include "interp/kernel/defined_fn.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/fast_statement.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/shared_var.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/external_fn.h"
#include "interp/sysfn/sftab.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kEmbedded = 33;  // `!`: an operand embedded in a derived-function record
constexpr uint32_t kSlotA = 18, kSlotB = 24;
constexpr wsoff kOperatorSlot = 14;  // the operator's symbol reference in a derived-function record
constexpr uint32_t kDerfnBody = 34;

uint16_t token_at(const Ws& ws, wsoff p) { return be16(ws.p(p)); }


bool is_value_class(uint8_t c) {
  c &= 0x7f;
  return c == SC_VALUE || c == SC_BOUNDLEFT;
}


// Heap bytes an operand copy takes (with its owner word), for the room check.
uint64_t operand_bytes(uint16_t token, uint32_t slot, wsoff fnentry, const Ws& ws) {
  if (token == 0 || !(ws.u8(fnentry) & ent::OWNS)) return 0;
  const wsoff rec = ent_value(ws, fnentry);
  const wsoff s = rec + slot;
  if (ws.u8(s) != kEmbedded) return objsize_for(kDerfnBody) + 4;
  const uint32_t esize = obj_size(ws, rec + ws.u32(s + 2));
  if (ws.u8(s + 1) == 0) return uint64_t(esize) + 4;
  return objsize_for(kDerfnBody + uint64_t(esize)) + 4;
}

// The statement end of a header line (the position of the next length field).
wsoff header_end(wsoff line, const Ws& ws) {
  uint32_t field;
  return line + tl::body + stmt_length(line + tl::body, field, ws);
}

}  // namespace

int ftchdr(FnHeader& h, Ws& ws) { return ftchdr_at(ws[stktop] + ent::SIZE, h, ws); }

int ftchdr_at(wsoff e, FnHeader& h, Ws& ws) {
  uint16_t sym;
  uint8_t k;
  if ((ws.u8(e) & 0x7f) == SC_DERIVED) {
    const wsoff rec = (ws.u8(e) & ent::OWNS) ? ent_value(ws, e)
                                              : ws.u32(symentry(ent_symref(ws, e)) + se::value);
    if (rec == 0) valer(ws);
    sym = token_at(ws, rec + kOperatorSlot);  // kept as in a stack entry
    k = ws.u8(symentry(sym) + se::kind) & 0x7f;
    if (k == K_NOVALUE || (k >= K_VAR && k <= K_FUNCTION)) synter(ws);
    ws[hdrkind] = k;
  } else {
    sym = ent_symref(ws, e);
    k = ws.u8(symentry(sym) + se::kind) & 0x7f;
    if (k == K_SYSNILADIC || k == K_SYSFN) return 1;
    if (k > K_DYADIC) synter(ws);
  }
  h.sym = sym;
  h.kind = k;
  h.object = view_at(ws, symentry(sym)).u32(se::value);
  if (h.object == 0) return 1;
  const Ws fn = view_at(ws, h.object);
  h.word = uint32_t(fn.u16(fnobj::hdrword)) << 16 | fn.u16(fnobj::nlocals);
  h.cursor = first_token(h.object, ws);
  return 0;
}

int dfnsu(int32_t& valence, Ws& ws) {
  clear_header_slots(ws);
  ws[tokcnt] -= 1;
  FnHeader h;
  if (ftchdr(h, ws)) return 0;
  ws[primno] = 0;
  const uint16_t word = uint16_t(h.word >> 16);
  if (word & HDR_RESULT) ws[hdrres] = token_at(ws, h.cursor);
  valence = int32_t(int8_t(word & 0xff)) - 1;
  return 4;
}

int call_defined(bool dyadic_call, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  FnHeader h;
  if (ftchdr_at(w[stktop] + ent::SIZE, h, ws)) valer(ws);
  w[primno] = 0;
  const uint16_t word = uint16_t(h.word >> 16);
  const uint8_t* p = w.p(h.cursor);  // the header's names, in order
  if (word & HDR_RESULT) {
    w[hdrres] = be16(p);
    p += 3;
  }
  const int32_t valence = int32_t(word & 0xff) - 1;
  if (dyadic_call && valence < 2) valence_error(ws);
  if (valence == 2) {
    w[hdrlarg] = be16(p);
    p += 2;
  }
  w[hdrfn] = be16(p);
  if (valence >= 1) w[hdrrarg] = be16(p + 2);
  if (fast_paths.call && valence >= 1 && !frameless_refused(h.object, ws))
    if (const int st = fast_call(h, ws); st >= 0) return st;
  return start_defined(&h, ws);
}

int xfnc(Ws& ws) { return start_defined(nullptr, ws); }

namespace {

// The names a frame localises beyond its header's slots, read from the
// definition in one walk before the frame is built: the locals (the end of
// the header line) and the labels with their line numbers, as many as the
// arrays hold.
struct FrameNames {
  static constexpr uint32_t kKept = 16;
  uint16_t locals[kKept];
  uint16_t labels[kKept];
  int32_t label_lines[kKept];
  uint32_t nlabels = 0;
};

void read_frame_names(wsoff object, uint32_t nlocals, FrameNames& names, const Ws ws) {
  if (nlocals != 0 && nlocals <= FrameNames::kKept) {
    wsoff p = header_end(object, ws) - 3 * nlocals;
    for (uint32_t i = 0; i < nlocals; i++, p += 3) names.locals[i] = token_at(ws, p + 1);
  }
  uint32_t labels = 0;
  int32_t lineno = 1;
  for (wsoff l = ws.u32(object + fnobj::first); l != 0; ++lineno) {
    const Ws line = view_at(ws, l);
    l = line.u32(tl::next);
    const uint16_t label = line.u16(tl::label);
    if (label == 0) continue;
    if (labels < FrameNames::kKept) {
      names.labels[labels] = label;
      names.label_lines[labels] = lineno;
    }
    ++labels;
  }
  names.nlabels = labels;
}

}  // namespace

int start_defined(const FnHeader* known, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  // With the fast path the header the dispatch has just read is taken as it
  // stands, and after an allocation only the object is found again: its
  // symbol's value word, which compaction keeps up to date. The locals and
  // the labels are read once, before anything can move, and placed from
  // what was read.
  const bool fast = fast_paths.call;
  const wsoff top = w[stktop];
  const wsoff fnentry = top + ent::SIZE;
  FnHeader h;
  if (fast && known != nullptr)
    h = *known;
  else if (ftchdr_at(fnentry, h, ws))
    valer(ws);
  auto refetch = [&] {
    if (fast)
      h.object = w.u32(symentry(h.sym) + se::value);
    else
      ftchdr_at(fnentry, h, ws);
  };
  if (w.u8(h.object + fnobj::flags) & fnobj::F_EXTERNAL) return run_external(ws);

  // 2. and 3. Private arguments; the header may have moved. An argument
  // the stack owns already (a value just computed) needs no copy.
  if (fast) {
    const auto kept = [&](wsoff e) {
      const uint8_t c = w.u8(e);
      return (c & ent::OWNS) ? ent_value(ws, e) != 0 : !is_value_class(c);
    };
    if (!kept(top) || !kept(top + 2 * ent::SIZE)) {
      xfarg(top, ws);
      xfarg(top + 2 * ent::SIZE, ws);
      refetch();
    }
  } else {
    xfarg(top, ws);
    xfarg(top + 2 * ent::SIZE, ws);
    refetch();
  }

  // 4. and 5. The records: five slots, the locals, the labels, the levels.
  const uint32_t nlocals = h.word & 0xffff;
  FrameNames names;
  uint32_t labels = 0;
  if (fast) {
    read_frame_names(h.object, nlocals, names, ws);
    labels = names.nlabels;
  } else {
    for (wsoff l = w.u32(h.object + fnobj::first); l != 0; l = w.u32(l + tl::next))
      if (w.u16(l + tl::label) != 0) ++labels;
  }
  const int32_t maxlevel = w.i16(h.object + fnobj::maxlevel);
  const int64_t n = int64_t(nlocals) + labels + maxlevel + 5;  // records less one
  const wsoff fe = symentry(w[hdrfn]);
  const Ws fsym = view_at(w, fe);
  if (fsym.u16(se::uses) == 65535) limit_error(ws);
  if (n >= 65535) xwsfll(ws);

  // 6. The frame, with room for the records and for the objects made while
  // they are placed (label values, operand copies).
  const uint16_t lop = w[hdrlop], rop = w[hdrrop];
  uint64_t extra = 20ull * labels;
  if (lop != 0 || rop != 0) extra += operand_bytes(lop, kSlotB, fnentry, ws) + operand_bytes(rop, kSlotA, fnentry, ws);
  const uint64_t need = 12ull * uint64_t(n) + 88 + extra;
  if (need > 0x7fffffffu) xwsfll(ws);
  const wsoff F = build_si_entry(100 + 16 * labels, uint32_t(need), uint16_t(n), ws);
  refetch();
  // Every record starts empty, so an error while they are placed restores
  // only those written; the stack top below them keeps allocations clear.
  // (The control-structure levels' records, the lowest, start as empty
  // levels.)
  const wsoff lowest = F - lr::SIZE * uint32_t(n + 1);
  const uint32_t levels = maxlevel >= 0 ? uint32_t(maxlevel + 1) : 0;
  if (fast) {
    // (A few records: written in place rather than through memset.)
    static_assert(lr::kind == 0);
    constexpr uint8_t level[lr::SIZE] = {RK_LEVEL};
    constexpr uint8_t empty[lr::SIZE] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t* r = w.p(lowest);
    for (uint32_t i = 0; i < levels; i++, r += lr::SIZE) std::memcpy(r, level, lr::SIZE);
    for (uint32_t i = levels; i <= uint32_t(n); i++, r += lr::SIZE) std::memcpy(r, empty, lr::SIZE);
  } else {
    empty_records(lowest, uint32_t(n + 1), ws);
  }
  w[stktop] = lowest;

  // 7.
  fsym.w16(se::uses, uint16_t(fsym.u16(se::uses) + 1));
  w[lclchain] = fe;
  w[fnstate] = (w[fnstate] & 0x00ffffffu) | uint32_t(fsym.u8(se::kind)) << 24;
  w[curfn] = w[hdrfn];
  if (w.u8(h.object + fnobj::flags) & fnobj::F_LOCKED) w[istate] |= IS_NOSTOP;

  // 8.
  wsoff rec = F;
  auto next = [&] { return rec -= lr::SIZE; };
  // An absent name's record is already empty.
  auto slot = [&](uint16_t token) {
    const wsoff r = next();
    if (!fast || token != 0) locala(token, r, F, ws);
  };
  if (fast) {
    local_arguments(w[hdrres], w[hdrlarg], w[hdrrarg], top, F, ws);
    rec -= 3 * lr::SIZE;
  } else {
    slot(w[hdrres]);
    slot(w[hdrlarg]);
    actarg(w[hdrlarg], top, ws);
    if (w[hdrlarg] == 0 && (w.u8(top) & ent::OWNS)) {
      // No name takes the argument: it goes with the call (the entries above
      // the frame are dropped when it ends).
      mgarb(ent_value(ws, top), ws);
      w.w8(top + ent::cls, 0);
    }
    slot(w[hdrrarg]);
    actarg(w[hdrrarg], top + 2 * ent::SIZE, ws);
    if (w[hdrrarg] == 0 && (w.u8(top + 2 * ent::SIZE) & ent::OWNS)) {
      mgarb(ent_value(ws, top + 2 * ent::SIZE), ws);
      w.w8(top + 2 * ent::SIZE + ent::cls, 0);
    }
  }
  slot(w[hdrlop]);
  if (w[hdrlop] != 0) actop(w[hdrlop], kSlotB, fnentry, ws);
  slot(w[hdrrop]);
  if (w[hdrrop] != 0) actop(w[hdrrop], kSlotA, fnentry, ws);
  if ((w.u8(fnentry) & ent::OWNS)) {
    mgarb(ent_value(ws, fnentry), ws);
    w.w8(fnentry + ent::cls, 0);
    w.w8(fnentry + ent::flags, 0);
  }
  if (fast && nlocals <= FrameNames::kKept) {
    if (nlocals != 0) {
      locals_at(names.locals, nlocals, RK_NAME, rec - lr::SIZE, F, ws);
      rec -= lr::SIZE * nlocals;
    }
  } else {
    const wsoff fn = running_function(ws);
    wsoff p = header_end(fn, ws) - 3 * nlocals;
    for (uint32_t i = 0; i < nlocals; i++, p += 3) local(token_at(ws, p + 1), RK_NAME, next(), F, ws);
  }
  if (fast && labels <= FrameNames::kKept) {
    for (uint32_t i = 0; i < labels; i++) local_label(names.labels[i], names.label_lines[i], next(), F, ws);
  } else if (labels != 0) {
    int32_t lineno = 1;
    for (wsoff l = w.u32(running_function(ws) + fnobj::first); l != 0; l = w.u32(l + tl::next), ++lineno) {
      const uint16_t label = w.u16(l + tl::label);
      if (label == 0) continue;
      local_label(label, lineno, next(), F, ws);
      // The chain moved if the allocation compacted the heap: find this
      // line again.
      l = running_function(ws);
      xffnd2(l, lineno, ws);
    }
  }
  if (!fast) {
    for (int32_t i = 0; i <= maxlevel; i++) {
      const wsoff r = next();
      std::memset(w.p(r), 0, lr::SIZE);
      w.w8(r + lr::kind, RK_LEVEL);
    }
  }

  // 9.
  w[curlno] = 0;
  w[istate] &= 0xAFBF;
  return PS_FNLINE;
}

uint8_t xfnclr(uint16_t& type, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  const uint8_t kind = uint8_t(w[fnstate] >> 24) & 0x7f;
  wsoff F;
  if (kind == 3) {
    quadus(type, F, ws);
    return kind;
  }
  // The function's name loses the use the call gave it (a use of several
  // only counted down, as clnus2 does).
  const Ws fsym = view_at(w, symentry(w[curfn]));
  if (const uint16_t uses = fsym.u16(se::uses); uses > 1 && (fsym.u8(se::kind) & 0x7f) != K_SYSVAR)
    fsym.w16(se::uses, uint16_t(uses - 1));
  else
    clnus2(symentry(w[curfn]) - symtab, ws);
  quadus(type, F, ws);
  // The call's three entries (left argument, function, right argument) have
  // given up their objects by the time the records are placed; a header
  // name's SYSTEM LIMIT while they were placed leaves an argument or the
  // derived-function record still held. Either goes with the call: the
  // entries are dropped, the right one reused for the result.
  const wsoff call = w[stktop];
  for (wsoff e = call; e <= call + 2 * ent::SIZE; e += ent::SIZE)
    if (w.u8(e) & ent::OWNS) {
      mgarb(ent_value(ws, e), ws);
      w.w8(e + ent::cls, 0);
    }
  const wsoff r = call + 2 * ent::SIZE;
  w[stktop] = r;
  // The result: the value of the name in the first record, or none.
  const Ws rec0 = view_at(w, F - lr::SIZE);
  const bool named = rec0.u8(lr::kind) != RK_EMPTY;
  const wsoff e = named ? symentry(rec0.u16(lr::token)) : 0;
  const Ws sym = view_at(w, e);
  if (named && sym.u8(se::kind) == (KIND_LOCAL | K_VAR)) {
    const wsoff o = sym.u32(se::value);
    set_entry(ws, r, ent::OWNS | SC_VALUE, 0, o);
    set_owner(ws, o, r, OWN_STACK);
    sym.w8(se::kind, KIND_LOCAL | K_NOVALUE);
    sym.w32(se::value, 0);
  } else {
    set_entry(ws, r, ent::OWNS | SC_VALUE, 1, 0);
    if (named && sym.u8(se::kind) == (KIND_LOCAL | K_SHARED)) {
      // A local shared variable's result is its value as the processor
      // gives it now; none when there is no room or no value.
      force_gcol(ws);
      const int64_t room = int64_t(w[stktop]) - int64_t(w[heaptop]);
      const wsoff share = w.u32(e + se::value);
      if (room > 99 && share != 0) {
        const uint32_t rc = sup_svref(w.u32(share + svrec::processor), w.u32(share + svrec::handle),
                                      w[heaptop], uint32_t(room - 100), ws);
        if ((rc & 0xffff) == 0) adopt_at_heaptop(obj_size(ws, w[heaptop]), r, ws);
      }
    }
  }
  // An empty record restores nothing.
  if (fast_paths.call) {
    unlcl_frame(F, type, ws);
  } else {
    for (int32_t i = type; i >= 0; i--) unlcl(F - lr::SIZE * uint32_t(i + 1), F, ws);
  }
  return kind;
}

namespace {

// The copy made by the xfarg family: the entry names a value.
void copy_named(wsoff entry, Ws& ws) {
  const uint16_t ref = ent_symref(ws, entry);
  const wsoff e = symentry(ref);
  const wsoff v = ws.u32(e + se::value);
  if (v == 0) return;
  const uint32_t size = obj_size(ws, v);
  const wsoff o = getspc(uint64_t(size) - 8, ws);
  const wsoff src = ws.u32(e + se::value);  // the allocation may have moved it
  std::memcpy(ws.p(o + 8), ws.p(src + 8), size - 8);
  const uint8_t cls = ws.u8(entry) & 0x7f;
  ws.w8(entry + ent::cls, uint8_t(ent::OWNS | (cls == SC_DERIVED ? SC_DERIVED : SC_VALUE)));
  ws.w32(entry + ent::value, o);
  set_owner(ws, o, entry, OWN_STACK);
}

void private_copy(wsoff entry, bool derived_too, Ws& ws) {
  const uint8_t c = ws.u8(entry);
  const uint8_t cls = c & 0x7f;
  const bool named_value = cls == SC_VALUE || cls == SC_BOUNDLEFT || (derived_too && cls == SC_DERIVED);
  if (!named_value) return;
  if (c & ent::OWNS) {
    if (ent_value(ws, entry) == 0) valer(ws);
    return;
  }
  copy_named(entry, ws);
}

}  // namespace

void xfarg(wsoff entry, Ws& ws) { private_copy(entry, false, ws); }
void xfdfn(wsoff entry, Ws& ws) { private_copy(entry, true, ws); }

void xfarg3(wsoff entry, Ws& ws) {
  const uint8_t c = ws.u8(entry);
  if (!(c & ent::OWNS) && ((c & 0x7f) == SC_VALUE || (c & 0x7f) == SC_BOUNDLEFT || (c & 0x7f) == SC_DERIVED))
    copy_named(entry, ws);
}

namespace {

// The set-up of an operator's derived-function call; `fnentry` is the
// derived function's entry. Reads the operator's header into the slots.
int derived_call(wsoff fnentry, Ws& ws) {
  xfdfn(fnentry, ws);
  clear_header_slots(ws);
  ws[tokcnt] -= 1;
  FnHeader h;
  if (ftchdr(h, ws)) domner(ws);
  const uint16_t word = uint16_t(h.word >> 16);
  wsoff p = h.cursor;
  if (word & HDR_RESULT) {
    ws[hdrres] = token_at(ws, p);
    p += 3;
  }
  // A derived function of one argument called with two: VALENCE ERROR, or
  // the left argument would be left to nobody.
  const int32_t valence = int32_t(word & 0xff) - 1;
  if (ws[hdrmon] == 0 && valence < 2) valence_error(ws);
  const uint8_t k = uint8_t(ws[hdrkind]);
  if (k == K_MONOP2 || k == K_DYOP2) {
    ws[hdrlarg] = token_at(ws, p);
    p += 2;
  }
  p += 1;  // (
  ws[hdrlop] = token_at(ws, p);
  ws[hdrfn] = token_at(ws, p + 2);
  p += 4;
  if (k == K_DYOP1 || k == K_DYOP2) {
    ws[hdrrop] = token_at(ws, p);
    p += 2;
  }
  p += 1;  // )
  ws[hdrrarg] = token_at(ws, p);
  if (fast_paths.call)
    if (const int st = fast_call(h, ws); st >= 0) return st;
  return start_defined(&h, ws);
}

}  // namespace

int xdyfn_uop(Ws& ws) {
  if (ws[eflags2] & 0x01) domner(ws);
  atntrp(ws);
  const wsoff top = ws[stktop];
  ws[hdrmon] = 0;
  if (!is_value_class(ws.u8(top)) || !is_value_class(ws.u8(top + 2 * ent::SIZE))) synter_badline(ws);
  return derived_call(top + ent::SIZE, ws);
}

int xmnfn_uop(Ws& ws) {
  if (ws[eflags2] & 0x01) domner(ws);
  atntrp(ws);
  ws[hdrmon] = 1;
  if (!is_value_class(ws.u8(ws[stktop] + ent::SIZE))) synter_badline(ws);
  push_fake(ws);
  return derived_call(ws[stktop] + ent::SIZE, ws);
}

void check_arg_type(wsoff entry, Ws& ws) {
  if (!is_value_class(ws.u8(entry))) synter_badline(ws);
}

wsoff arg_ws_entry(wsoff entry, Ws& ws) {
  const uint8_t c = ws.u8(entry);
  if ((c & 0x7f) == 0 && !(c & ent::OWNS)) return 0;
  if (c & ent::OWNS) {
    const wsoff o = ent_value(ws, entry);
    if (o == 0) valer(ws);
    return o;
  }
  const wsoff e = symentry(ent_symref(ws, entry));
  if ((ws.u8(e + se::kind) & 0x7f) == K_NOVALUE) valer(ws);
  return ws.u32(e + se::value);
}

void no_right_nest(Ws& ws) {
  if (ws.u8(argr) == T_NEST) domner(ws);
}

void no_left_nest(Ws& ws) {
  if (ws.u8(argl) == T_NEST) domner(ws);
}

wsoff sflpm(Ws& ws) { return ws.u32(ws.u32(argr + 12)) + obj::rank4; }

uint8_t ftsfad(uint16_t token, uint32_t& number, const Ws& ws) {
  number = (ws.u32(symentry(token) + se::value) & 0xffff) / 4;
  return number < uint32_t(kSfRows) ? uint8_t(_sfflags[number] & 0xff) : 0;
}

void xfbm(uint32_t count, wsoff& dst, wsoff& src, Ws& ws) {
  uint32_t done = 0;
  do {
    ws.w16(dst, ws.u16(src));
    dst += 2;
    src += 2;
    done += 2;
  } while (done < count);
}

}  // namespace zolt
