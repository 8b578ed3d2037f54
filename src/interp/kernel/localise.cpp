// Localisation records: saving and restoring the meanings of a function's
// local names, and binding its arguments and operands.
#include "interp/kernel/localise.h"

#include <cstring>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

// A localised ⎕HT keeps the first 22 bytes of the host tab table in its
// frame and the last two bytes of the position map in its record's value
// word (which the table does not otherwise use), so that every position
// comes back.
constexpr uint8_t kHtSaved = 22;
constexpr uint8_t kHtRest = 2;
constexpr uint8_t kEmbedded = 33;  // `!`: an operand embedded in a derived-function record
constexpr wsoff kEmbedOffset = 42;  // where build_derived places an embedded copy
constexpr uint32_t kDerfnBody = 34;  // body bytes of a derived-function record

void set_kind(wsoff e, uint8_t k, Ws& ws) { ws.w8(e + se::kind, k); }

// Hands an object to the value word of a record or symbol entry.
void own_by(wsoff place, wsoff o, Ws& ws) {
  if (o != 0) set_owner(ws, o, place, OWN_SYM);
}

// Saves what a localised system variable needs beyond its entry.
void local_sysvar(uint16_t token, wsoff rec, wsoff frame, Ws& ws) {
  const wsoff e = symentry(token);
  switch (token / 2) {
    case SV_LX:
    case SV_FC:
      // The local starts empty; the global object moves to the record.
      ws.w32(e + se::value, 0);
      own_by(rec, ws.u32(rec + lr::value), ws);
      break;
    case SV_RL:
      ws.w32(rec + lr::value, ws[qrl]);
      ws.w8(rec + lr::kind, RK_RL);
      break;
    case SV_CT:
      std::memcpy(ws.p(frame + sif::qct), ws.p(qct), 10);
      ws.w8(rec + lr::kind, RK_CT);
      break;
    case SV_HT:
      std::memcpy(ws.p(frame + sif::qht), ws.p(sup_tabs(ws)), kHtSaved);
      ws.w32(rec + lr::value, 0);
      std::memcpy(ws.p(rec + lr::value), ws.p(sup_tabs(ws) + kHtSaved), kHtRest);
      ws.w8(rec + lr::kind, RK_HT);
      break;
    default:
      break;  // ⎕IO, ⎕PP, ⎕PW, ⎕PR, ⎕CS: the value is in the record
  }
}

void restore_sysvar(wsoff rec, wsoff frame, Ws& ws) {
  const uint16_t token = ws.u16(rec + lr::token);
  const wsoff e = symentry(token);
  const uint8_t rk = ws.u8(rec + lr::kind);
  const wsoff local_value = ws.u32(e + se::value);
  set_kind(e, ws.u8(rec + lr::saved), ws);
  if (rk == RK_NAME) ws.w32(e + se::value, ws.u32(rec + lr::value));
  switch (token / 2) {
    case SV_LX:
    case SV_FC:
      mgarb(local_value, ws);
      own_by(e + 0, ws.u32(e + se::value), ws);
      break;
    case SV_PW: sup_qpw(int16_t(sysvar_value(ws, SV_PW)), ws); break;
    case SV_PR: sup_qpr(int16_t(sysvar_value(ws, SV_PR)), ws); break;
    default: break;
  }
  switch (rk) {
    case RK_RL: ws[qrl] = ws.u32(rec + lr::value); break;
    case RK_CT: std::memcpy(ws.p(qct), ws.p(frame + sif::qct), 10); break;
    case RK_HT:
      std::memcpy(ws.p(sup_tabs(ws)), ws.p(frame + sif::qht), kHtSaved);
      std::memcpy(ws.p(sup_tabs(ws) + kHtSaved), ws.p(rec + lr::value), kHtRest);
      break;
    default: break;
  }
}

}  // namespace

void free_chain(wsoff o, Ws& ws) {
  while (o != 0) {
    const wsoff next = (ws.u8(o + obj::flags) & obj::F_SYMLINE) ? ws.u32(o + 8) : 0;
    mgarb(o, ws);
    o = next;
  }
}

void empty_records(wsoff lowest, uint32_t n, Ws& ws) {
  std::memset(ws.p(lowest), 0xff, size_t(n) * lr::SIZE);
}

namespace {

// local, placed where each caller in this file inlines it.
[[gnu::always_inline]] inline void local_at(uint16_t token, uint8_t rkind, wsoff rec, wsoff frame, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  const wsoff e = symentry(token);
  const Ws sym = view_at(w, e), r = view_at(w, rec);
  const uint8_t k = sym.u8(se::kind);
  const uint32_t saved = sym.u32(se::value);
  r.w8(lr::kind, rkind);
  r.w8(lr::zero, 0);
  r.w16(lr::token, token);
  r.w32(lr::value, saved);
  r.w8(lr::saved, k);
  if (!(k & KIND_LOCAL)) {
    if ((k & 0x7f) == K_SYSVAR) {
      local_sysvar(token, rec, frame, ws);
      return;
    }
    const uint16_t u = sym.u16(se::uses);
    if (u == 65535) {
      // Nothing is saved: the record stays empty, so an unwind leaves the name.
      std::memset(w.p(rec), 0xff, lr::SIZE);
      limit_error(ws);
    }
    sym.w16(se::uses, uint16_t(u + 1));
  }
  if (token == w[hdrfn]) {
    // The function localises its own name: its definition is found through
    // the record from now on.
    w[hdrfn] = 65535;
    w[lclchain] = rec;
  }
  sym.w8(se::kind, uint8_t(KIND_LOCAL | K_NOVALUE));
  sym.w32(se::value, 0);
  if ((k & 0x7f) != K_NOVALUE && saved != 0) own_by(rec, saved, ws);
}

}  // namespace

void local(uint16_t token, uint8_t rkind, wsoff rec, wsoff frame, Ws& ws) { local_at(token, rkind, rec, frame, ws); }

void locala(uint16_t token, wsoff rec, wsoff frame, Ws& ws) {
  if (token == 0) {
    std::memset(ws.p(rec), 0xff, lr::SIZE);
    return;
  }
  local_at(token, RK_NAME, rec, frame, ws);
}

void local_label(uint16_t label, int32_t lineno, wsoff rec, wsoff frame, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  local_at(label, RK_LABEL, rec, frame, ws);
  const wsoff v = getspc(8, ws);
  const Ws o = view_at(w, v), sym = view_at(w, symentry(label));
  o.w8(obj::type, T_INT);
  o.w8(obj::type + 1, 0);
  o.w16(obj::rank4, 0);
  o.at<int32_t>(obj::dims) = lineno;
  sym.w32(se::value, v);
  sym.w8(se::kind, uint8_t(KIND_LOCAL | K_LABEL));
  set_owner(ws, v, symentry(label), OWN_SYM);
}

namespace {

// unlcl, placed where each caller in this file inlines it.
[[gnu::always_inline]] inline void unlcl_at(wsoff rec, wsoff frame, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  const Ws r = view_at(w, rec);
  const uint8_t rk = r.u8(lr::kind);
  if (rk == RK_LEVEL) {
    const wsoff o = r.u32(lr::value);
    if (o != 0) {
      r.w32(lr::value, 0);
      mgarb(o, ws);
    }
    return;
  }
  if (rk >= 128) return;
  const uint16_t token = r.u16(lr::token);
  const wsoff e = symentry(token);
  const Ws sym = view_at(w, e);
  const uint8_t cur = sym.u8(se::kind) & 0x7f;
  if (cur == K_SYSVAR) {
    restore_sysvar(rec, frame, ws);
    return;
  }
  // The local value goes first.
  const wsoff local_value = sym.u32(se::value);
  switch (cur) {
    case K_NOVALUE:
    case K_SYSNILADIC:  // a system name's value word is a table row, not an object
    case K_SYSFN:
    case K_GROUP:
      break;
    case K_SHARED:
      // A local shared variable is given up (not while )COPY runs) and
      // loses the use its offer added.
      if (!(w[istate] & IS_COPY)) retract_record(local_value, ws);
      if (const uint16_t uses = sym.u16(se::uses); uses != 0) sym.w16(se::uses, uint16_t(uses - 1));
      mgarb(local_value, ws);
      break;
    case K_VAR:
    case K_LABEL:
    case K_FUNCTION:
      mgarb(local_value, ws);
      break;
    default:  // a local function or operator and its lines
      free_chain(local_value, ws);
      break;
  }
  const uint32_t value = r.u32(lr::value);
  const uint8_t k = r.u8(lr::saved);
  sym.w32(se::value, value);
  sym.w8(se::kind, k);
  if (!(k & KIND_LOCAL)) {
    clnus2(e - symtab, ws);
    if (sym.u8(se::namelen) == 0) return;  // the entry has gone
  }
  if ((k & 0x7f) != K_NOVALUE && value != 0) own_by(e, value, ws);
}

}  // namespace

void unlcl(wsoff rec, wsoff frame, Ws& ws) { unlcl_at(rec, frame, ws); }

void unlcl_frame(wsoff frame, int32_t newest, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  for (int32_t i = newest; i >= 0; i--) {
    const wsoff rec = frame - lr::SIZE * uint32_t(i + 1);
    if (w.u8(rec + lr::kind) != RK_EMPTY) unlcl_at(rec, frame, ws);
  }
}

void locals_at(const uint16_t* tokens, uint32_t n, uint8_t rkind, wsoff rec, wsoff frame, Ws& ws) {
  for (uint32_t i = 0; i < n; i++, rec -= lr::SIZE) local_at(tokens[i], rkind, rec, frame, ws);
}

namespace {

// actarg, placed where each caller in this file inlines it.
[[gnu::always_inline]] inline void actarg_at(uint16_t token, wsoff entry, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  const Ws arg = view_at(w, entry);
  if (token == 0 || !(arg.u8(ent::cls) & ent::OWNS)) return;
  const wsoff o = arg.u32(ent::value);
  if (o == 0) return;
  const wsoff e = symentry(token);
  const Ws sym = view_at(w, e);
  sym.w32(se::value, o);
  sym.w8(se::kind, uint8_t(KIND_LOCAL | K_VAR));
  // Owned by the name; and a name's value joins a strand as one item: a
  // strand or numeric constant passed as the argument loses its strand mark.
  uint8_t* const q = w.p(o);
  std::memcpy(q - 4, &e, sizeof e);
  q[obj::state] = uint8_t((q[obj::state] & ~(obj::KIND_MASK | obj::NUMLIT)) | OWN_SYM);
  arg.w8(ent::cls, 0);
}

// The argument in `entry` bound to `token`, or, when no name takes it,
// dropped with the call (the entries above the frame go when it ends).
[[gnu::always_inline]] inline void take_argument(uint16_t token, wsoff entry, Ws& ws) {
  if (token != 0) {
    actarg_at(token, entry, ws);
  } else if (ws.u8(entry) & ent::OWNS) {
    mgarb(ent_value(ws, entry), ws);
    ws.w8(entry + ent::cls, 0);
  }
}

}  // namespace

void actarg(uint16_t token, wsoff entry, Ws& ws) { actarg_at(token, entry, ws); }

void local_arguments(uint16_t res, uint16_t larg, uint16_t rarg, wsoff top, wsoff frame, Ws& ws) {
  if (res != 0) local_at(res, RK_NAME, frame - lr::SIZE, frame, ws);
  if (larg != 0) local_at(larg, RK_NAME, frame - 2 * lr::SIZE, frame, ws);
  take_argument(larg, top, ws);
  if (rarg != 0) local_at(rarg, RK_NAME, frame - 3 * lr::SIZE, frame, ws);
  take_argument(rarg, top + 2 * ent::SIZE, ws);
}

void actop(uint16_t token, uint32_t slot, wsoff fnentry, Ws& ws) {
  if (token == 0) return;
  auto record = [&] { return ent_value(ws, fnentry); };
  const wsoff s = record() + slot;
  const uint8_t cls = ws.u8(s), flags = ws.u8(s + 1);
  const uint32_t value = ws.u32(s + 2);
  wsoff o;
  uint8_t kind = uint8_t(KIND_LOCAL | K_FUNCTION);
  if (cls != kEmbedded) {
    o = getspc(kDerfnBody, ws);
    std::memset(ws.p(o + 8), 0, obj_size(ws, o) - 8);
    ws.w8(o + 18, cls);
    ws.w8(o + 19, flags);
    ws.w32(o + 20, value);
  } else {
    const uint32_t esize = obj_size(ws, record() + value);
    if (flags == 0) {
      o = getspc(uint64_t(esize) - 8, ws);
      std::memcpy(ws.p(o + 8), ws.p(record() + value + 8), esize - 8);
      if (ws.u8(o + obj::type) != 0) kind = uint8_t(KIND_LOCAL | K_VAR);
    } else {
      o = getspc(uint64_t(kDerfnBody) + esize, ws);
      std::memset(ws.p(o + 8), 0, obj_size(ws, o) - 8);
      ws.w8(o + 18, kEmbedded);
      ws.w8(o + 19, flags);
      ws.w32(o + 20, kEmbedOffset);
      std::memcpy(ws.p(o + kEmbedOffset), ws.p(record() + value), esize);
    }
  }
  const wsoff e = symentry(token);
  ws.w32(e + se::value, o);
  set_kind(e, kind, ws);
  own_by(e, o, ws);
}

}  // namespace zolt
