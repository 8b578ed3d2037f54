// ⎕FX: fixing a function from its text. Each line is tokenised in
// definition mode driven by the system function (no prompts, no
// directives); the previous definition of the name is kept aside until the
// new one is complete, and put back when a line fails.
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/fix.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kCR = 13;
constexpr int kCallDone = 2;  // the parser's state after a handler

bool is_blank(uint8_t c) { return c == 32 || c == 137; }

// The definition state after a fix, whatever its outcome.
void leave_fix_mode(Ws& ws) {
  ws[dfnstate] = 0;
  ws[dfnplace] = 0;
  ws[istate] &= uint16_t(~(IS_DEFN | IS_NADECL));
  ws[fxplace] = 0;
  ws[fxvalue] = 0;
}

// A failed fix: the partly built function goes and the name gets its
// previous meaning back (no value when it had none).
void undo_fix(Ws& ws) {
  if (ws[istate] & IS_DEFN) {
    const wsoff place = ws[dfnplace];
    const wsoff fn = ws.u32(place + se::value);
    ws.w32(place + se::value, 0);
    ws.w8(place + se::kind, uint8_t((ws.u8(place + se::kind) & KIND_LOCAL) | K_NOVALUE));
    free_chain(fn, ws);
    if (ws[fxplace] == 0) clnus2(symentry(ws[dfnsym]) - symtab, ws);
  }
  if (const wsoff place = ws[fxplace]; place != 0) {
    const wsoff old = ws[fxvalue];
    ws.w32(place + se::value, old);
    ws.w8(place + se::kind, ws[fxkind]);
    set_owner(ws, old, place, OWN_SYM);
  }
  leave_fix_mode(ws);
}

uint8_t data_type(wsoff o, const Ws& ws) { return ws.u8(o + obj::type); }

// The first element of a numeric object as an integer; false when it is not
// a whole number.
bool first_integer(wsoff o, int64_t& v, const Ws& ws) {
  const wsoff d = obj_data(ws, o);
  switch (data_type(o, ws)) {
    case T_BOOL: v = ws.u32(d) >> 31; return true;
    case T_INT: v = ws.i32(d); return true;
    case T_PROG: v = ws.i32(d); return true;
    case T_FLT: {
      const double x = ws.at<double>(d);
      if (!(x >= -2147483648.0 && x <= 2147483647.0) || double(int64_t(x)) != x) return false;
      v = int64_t(x);
      return true;
    }
    default: return false;
  }
}

// The result of a failed fix: ⎕IO plus the line's index, or an empty
// character vector for a transfer form.
void failure_result(int32_t index, Ws& ws) {
  if ((ws[trapst] & TRAP_TF) || ws[fxcaller] >= 2) {
    const wsoff dims = oprslt(0, 4, T_CHR, 0, ws);
    ws.w32(dims, 0);
    return;
  }
  const wsoff dims = oprslt(1, 0, T_INT, 0, ws);
  ws.at<int32_t>(dims) = get_qio(ws) + index;
}

void name_result(uint16_t sym, Ws& ws) {
  const uint32_t n = uint32_t(fmtnam(sym, ws) - (fmtbuf + 2));
  uint8_t name[kMaxNameLen];
  std::memcpy(name, ws.p(fmtbuf + 2), n);
  const wsoff dims = oprslt(n, 4, T_CHR, 0, ws);
  ws.w32(dims, n);
  std::memcpy(ws.p(dims + 4), name, n);
}

}  // namespace

bool sfx_get_line(FixForm form, wsoff slot, uint32_t i, std::vector<uint8_t>& line, bool& bad,
                  const Ws& ws) {
  const wsoff o = ws.u32(slot);
  const wsoff d = obj_data(ws, o);
  line.clear();
  bad = false;
  switch (form) {
    case FixForm::Matrix: {
      const uint32_t rows = obj_dim(ws, o, 0), cols = obj_dim(ws, o, 1);
      if (i >= rows) return false;
      const uint8_t* p = ws.p(d + uint64_t(i) * cols);
      line.assign(p, p + cols);
      return true;
    }
    case FixForm::Vector: {
      // Line i runs from after the i-th carriage return to the next one.
      const uint32_t n = obj_rank(ws, o) == 0 ? 1 : obj_dim(ws, o, 0);
      const uint8_t* p = ws.p(d);
      uint32_t at = 0;
      for (uint32_t k = 0; k < i; k++) {
        while (at < n && p[at] != kCR) ++at;
        if (at >= n) return false;
        ++at;
      }
      if (at >= n) return false;
      uint32_t end = at;
      while (end < n && p[end] != kCR) ++end;
      line.assign(p + at, p + end);
      return true;
    }
    case FixForm::Nested: {
      const uint32_t n = obj_rank(ws, o) == 0 ? 1 : obj_dim(ws, o, 0);
      if (i >= n) return false;
      const wsoff item = o + ws.u32(d + 4 * i);
      const uint32_t rank = obj_rank(ws, item);
      if (data_type(item, ws) != T_CHR || rank > 1) {
        bad = true;
        return true;
      }
      const uint32_t len = rank == 0 ? 1 : obj_dim(ws, item, 0);
      const uint8_t* p = ws.p(obj_data(ws, item));
      line.assign(p, p + len);
      return true;
    }
  }
  return false;
}

int32_t sfx_start(FixForm form, wsoff slot, uint32_t start, Ws& ws) {
  return fix_lines(
      [&](uint32_t i, std::vector<uint8_t>& line, bool& bad) { return sfx_get_line(form, slot, start + i, line, bad, ws); },
      ws);
}

int32_t fix_lines(const FixLineSource& line_at, Ws& ws) {
  ws[istate] |= IS_NADECL;
  ws[dfnstate] = DS_OPEN;
  ws[fxplace] = 0;
  ws[fxvalue] = 0;
  std::vector<uint8_t> line;
  bool bad;
  // A first line that is blank or not text fixes nothing.
  bool blank = true;
  if (line_at(0, line, bad) && !bad)
    for (uint8_t c : line) blank = blank && is_blank(c);
  if (blank) {
    leave_fix_mode(ws);
    return 0;
  }
  uint32_t i = 0;
  try {
    for (; line_at(i, line, bad); i++) {
      if (bad) {
        undo_fix(ws);
        return int32_t(i);
      }
      lexcal(line.data(), uint32_t(line.size()), ws);
      clrkil(ws);
    }
    if (ws[fxlock]) ws[dfnstate] |= DS_LOCK;
    dfnend(ws);
  } catch (const LexResume&) {
    undo_fix(ws);
    return int32_t(i);
  } catch (...) {
    // An error of the kernel (say WS FULL while closing) leaves no
    // definition half made.
    undo_fix(ws);
    throw;
  }
  free_chain(ws[fxvalue], ws);
  leave_fix_mode(ws);
  return -1;
}

void sffx_common(bool dyadic, Ws& ws) {
  gcol(ws);
  ws[fxlock] = 0;
  ws[fxcaller] = 0;
  if (dyadic) {
    const wsoff l = arg_object(argl, ws);
    if (data_type(l, ws) == T_CHR) domner(ws);
    const uint32_t count = ws.u32(argl + ac::acount);
    if (count != 1) {
      if (obj_rank(ws, l) != 1) ranker(ws);
      if (count != 4) lener(ws);
    }
    int64_t v;
    if (!first_integer(l, v, ws) || (v != 0 && v != 1)) domner(ws);
    ws[fxlock] = uint8_t(v);
  }
  const wsoff slot = ws.u32(argr + ac::aslot);
  const wsoff r = ws.u32(slot);
  const uint32_t rank = obj_rank(ws, r);
  const uint32_t count = ws.u32(argr + ac::acount);
  FixForm form;
  switch (data_type(r, ws)) {
    case T_NEST:
      if (rank > 1) ranker(ws);
      form = FixForm::Nested;
      break;
    case T_CHR:
      if (rank == 0 || rank > 2) ranker(ws);
      form = rank == 2 ? FixForm::Matrix : FixForm::Vector;
      break;
    default:
      domner(ws);
  }
  const int32_t failed = count == 0 ? 0 : sfx_start(form, slot, 0, ws);
  if (failed >= 0)
    failure_result(failed, ws);
  else
    name_result(ws[dfnsym], ws);
}

int sffx_monadic(Ws& ws) {
  sffx_common(false, ws);
  return kCallDone;
}
int sffx_dyadic(Ws& ws) {
  sffx_common(true, ws);
  return kCallDone;
}

int sffn(std::basic_string_view<uint8_t> text, wsoff& entry, uint32_t& namelen, Ws& ws) {
  size_t i = 0, n = text.size();
  while (i < n && is_blank(text[i])) ++i;
  while (n > i && is_blank(text[n - 1])) --n;
  if (i == n || !cmpalp(text[i])) return 0;
  const size_t start = i;
  for (; i < n; i++) {
    const uint8_t c = text[i];
    if (!(cmpalp(c) || cmpdig(c) || c == 70 || c == 64)) return 0;
  }
  namelen = uint32_t(std::min<size_t>(n - start, kMaxNameLen));
  std::memcpy(ws.p(fmtbuf), text.data() + start, namelen);
  wsoff freeslot;
  if (symfnd(freeslot, entry, namelen, ws) != 0) return 4;
  return 8;
}

}  // namespace zolt
