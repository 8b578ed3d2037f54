// Bracket lists and axes.
#include "interp/structural/bracket.h"

#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;  // the token register

uint8_t cls_at(const Ws& ws, wsoff e) { return ws.u8(e) & 0x7f; }
bool is_line_start(const Ws& ws, wsoff e) { return ws.u8(e) == SC_RPAREN && ws.u8(e + 3) == 0; }

// The syntax class of the token to the left of the line cursor, as the
// token read would find it, without reading it.
uint8_t peek_class(const Ws& ws) {
  const wsoff line = ws[curline];
  const uint32_t cur = ws[linecur];
  const uint8_t code = ws.u8(line + cur - 1);
  if (code & 1) return _optran[code >> 1];
  const uint16_t ref = uint16_t(ws.u8(line + cur - 2) << 8 | code);
  const uint8_t kind = ws.u8(symentry(ref) + se::kind) & 0x7f;
  return kind < _stran.size() ? _stran[kind] : kNoClass;
}

// Whether the token to the left of the line cursor is the name ⎕SS (its two
// letters compared without their case bit).
bool peek_is_quad_ss(const Ws& ws) {
  const wsoff line = ws[curline];
  const uint32_t cur = ws[linecur];
  const uint8_t code = ws.u8(line + cur - 1);
  if (code & 1) return false;
  const uint16_t ref = uint16_t(ws.u8(line + cur - 2) << 8 | code);
  const wsoff e = symentry(ref);
  const uint8_t name[3] = {76, 's', 's'};  // ⎕SS in the internal code
  return ws.u8(e + se::namelen) == 3 &&
         (ws.u32(e + se::name) & 0xFFFF7F7Fu) == get_sname_as_integer(3, name);
}

// The object of a value entry (owned, or a variable's value).
wsoff value_object(wsoff e, Ws& ws) { return find_ws_entry(e, ws); }

bool is_function_class(uint8_t c) {
  return c == SC_PRIM || c == SC_REDOP || c == SC_FNNAME || c == SC_DERIVED;
}

// The file primitives ⍐ ⍗ ⍇ ⍈ keep a library number instead of an axis.
bool is_file_primitive(wsoff fn, const Ws& ws) {
  if (cls_at(ws, fn) != SC_PRIM) return false;
  const uint8_t k = ws.u8(fn + fnent::token) >> 1;
  return k == 7 || k == 9 || k == 11 || k == 12;
}

// A one-element bracket value as an axis: the integer part and the fraction
// flag, read from the 80-bit form of a floating value.
void axis_value(int32_t& a, bool& fraction, Ws& ws) {
  fraction = false;
  if (ws.u8(argr + ac::atype) != T_FLT) {
    a = ftcint(argr, ws);
    return;
  }
  const wsoff o = arg_object(argr, ws);
  const flt80 x = fltdbl(ws.at<double>(o + ws.u32(argr + ac::acur)));
  if (x.exp() == 0 && x.m == 0) {
    a = 0;
    return;
  }
  const int e = int(x.exp()) - kBias80;
  if (e >= 6) axis_error(ws);  // |x| >= 64
  if (e < 0) {
    fraction = true;
    a = x.neg() ? -1 : 0;
    return;
  }
  if (x.neg()) axis_error(ws);  // negative, magnitude 1 or more
  fraction = (x.m << (e + 1)) != 0;
  a = int32_t(x.m >> (63 - e));
}

// Fills n axes at `arr` (count first) from the elements of argr.
void fill_axis_array(wsoff arr, uint32_t n, Ws& ws) {
  ws.w32(arr, n);
  const int32_t io1 = get_qio(ws) == 0 ? 1 : 0;
  for (uint32_t i = 0; i < n; i++) {
    const int64_t a = int64_t(ftcint(argr, ws)) + io1;
    if (a < 0 || a > int64_t(kMaxRank)) axis_error(ws);
    ws.w32(arr + 4 + 4 * i, uint32_t(a));
  }
}

// Sets argr over the single item of the index list on the stack at `list`.
void bracket_value(wsoff list, Ws& ws) {
  const wsoff lo = ent_value(ws, list);
  const uint32_t slot = ws.u32(obj_data(ws, lo));
  if (slot == 0) axis_error(ws);
  ws[rwork] = lo + slot;
  xopafx_nest(AM_NOTEST, argr, rwork.off, ws);
  ws.w16(argr + ac::abitn, 0);
}

}  // namespace

int bndx(uint8_t closing, Ws& ws) {
  // 1. Count the sections and the bytes of their values.
  uint32_t sections = 1;
  uint64_t bytes = 0;
  bool value_due = true;
  wsoff e = ws[stktop];
  for (;; e += ent::SIZE) {
    if (is_line_start(ws, e)) synter_badline(ws);
    const uint8_t c = ws.u8(e);
    if (c & ent::OWNS) {
      // Only values: a derived function in brackets is a stray function.
      if ((c & 0x7f) != SC_VALUE) synter_badline(ws);
      const wsoff o = ent_value(ws, e);
      if (o == 0) valer(ws);
      if (!value_due) synter_badline(ws);
      value_due = false;
      bytes += obj_size(ws, o);
      continue;
    }
    const uint8_t cls = c & 0x7f;
    if (cls == closing) break;
    if (cls == SC_VALUE) {
      if (!value_due) synter_badline(ws);
      value_due = false;
      bytes += obj_size(ws, value_object(e, ws));
    } else if (cls == SC_SEMI) {
      sections++;
      value_due = true;
    } else {
      synter_badline(ws);
    }
  }
  const wsoff close = e;

  // 2. The list, at the heap top, owned by a new top entry.
  const wsoff dims = oprslt_clean(sections, 4, T_NEST, bytes, ws);
  ws.w32(dims, sections);
  const wsoff top = ws[stktop];
  uint32_t at = obj::dims + 4 + 4 * sections;  // where the next copy goes

  // 3. One slot per section, from the top down.
  int elided = 0;
  uint32_t k = 0;
  for (e = top + ent::SIZE;; e += ent::SIZE) {
    const wsoff list = ent_value(ws, top);
    const wsoff slot = list + obj::dims + 4 + 4 * k++;
    const uint8_t c = ws.u8(e);
    if (!(c & ent::OWNS) && ((c & 0x7f) == SC_SEMI || (c & 0x7f) == closing)) {
      // A separator where a value was due: the section is elided.
      ws.w32(slot, 0);
      elided = 1;
      if (e == close) break;
      continue;
    }
    const wsoff o = value_object(e, ws);
    const uint32_t size = obj_size(ws, o);
    std::memmove(ws.p(list + at), ws.p(o), size);
    ws.w8(list + at + obj::state, 0);
    ws.w32(slot, at);
    at += size;
    if (c & ent::OWNS) mgarb(o, ws);
    e += ent::SIZE;  // the separator after the value goes with it
    if (e == close) break;
  }
  if (k != sections) syserr(ws);

  // 4. The list's entry replaces the closing entry.
  const wsoff list = ent_value(ws, top);
  ws.w32(list + obj::size, at);
  std::memmove(ws.p(close), ws.p(top), ent::SIZE);
  set_owner(ws, list, close, OWN_STACK);
  ws[stktop] = close;
  return elided;
}

int do_xbuild_index(Ws& ws) {
  bndx(SC_RBRACKET, ws);
  const wsoff top = ws[stktop];
  ws.w8(top + ent::cls, ent::OWNS | SC_INDEXLIST);
  const uint8_t left = peek_class(ws);
  if (left == SC_PRIM || left == SC_REDOP)
    popst(ws);
  else
    get_token(ws);
  return PS_BIND;
}

int do_xbuild_nest(Ws& ws) {
  if (bndx(SC_RPAREN, ws)) synter_badline(ws);
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_VALUE);
  popst(ws);
  if (peek_class(ws) != SC_SEMI && !peek_is_quad_ss(ws)) synter_badline(ws);
  return PS_BIND;
}

int do_xempty_index(Ws& ws) {
  ws[stktop] += ent::SIZE;  // the `[`
  bndx(SC_RBRACKET, ws);
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_INDEXLIST);
  if (is_function_class(ws.u8(REG) & 0x7f)) axis_error(ws);
  return PS_BIND;
}

int do_xaxis(Ws& ws) {
  const wsoff fn = ws[stktop];
  const wsoff list = fn + ent::SIZE;
  // 1.
  const wsoff lo = ent_value(ws, list);
  if (obj_dim(ws, lo, 0) != 1) axis_error(ws);
  // 2, 3.
  bracket_value(list, ws);
  const uint8_t type = ws.u8(argr + ac::atype);
  const uint32_t n = ws.u32(argr + ac::acount);
  if (type == T_NEST || (type == T_CHR && n != 0)) axis_error(ws);
  if (type == T_16) axis_error(ws);

  const uint8_t fcls = cls_at(ws, fn);
  if (fcls != SC_DERIVED && n == 1) {
    // 5. The single-axis form, in the function's own entry.
    if (ws.u8(fn + fnent::axis) != 0 || ws.u8(fn + fnent::fraction) != 0) axis_error(ws);
    int32_t a;
    bool fraction;
    axis_value(a, fraction, ws);
    if (is_file_primitive(fn, ws)) {
      if (fraction || a < 0 || a > 32767) domner(ws);
      ws.w16(fn + fnent::axis, uint16_t(a));
    } else {
      const int64_t a1 = int64_t(a) + (get_qio(ws) == 0 ? 1 : 0);
      // A fractional axis past the 63rd would make a 64th.
      if (a1 < 0 || a1 > int64_t(kMaxRank) || (fraction && a1 >= int64_t(kMaxRank))) axis_error(ws);
      if (a1 == 0 && !fraction) axis_error(ws);
      ws.w8(fn + fnent::axis, uint8_t(a1));
      ws.w8(fn + fnent::fraction, fraction ? 1 : 0);
    }
    mgarb(ent_value(ws, list), ws);
    std::memmove(ws.p(list), ws.p(fn), ent::SIZE);
    if (ws.u8(list) & ent::OWNS) set_owner(ws, ent_value(ws, list), list, OWN_STACK);
    ws[stktop] = list;
    return PS_BIND;
  }

  // 4, 6. The axis-list form, in a derived-function record.
  uint32_t oldsize = 0;
  if (fcls == SC_DERIVED) {
    const wsoff old = find_ws_entry(fn, ws);
    if (ws.u32(old + derfn::axisarray) != 0) axis_error(ws);
    oldsize = obj_size(ws, old);
  }
  const uint64_t size = (fcls == SC_DERIVED ? oldsize : derfn::fixed) + 4 + 4 * uint64_t(n);
  const wsoff slot = create_temp(size - 8, ws);  // may compact
  const wsoff rec = ws.u32(slot);
  std::memset(ws.p(rec + 8), 0, size - 8);
  if (fcls == SC_DERIVED) {
    const wsoff old = find_ws_entry(fn, ws);
    std::memmove(ws.p(rec + 8), ws.p(old + 8), oldsize - 8);
    ws.w32(rec + derfn::axisarray, oldsize);
  } else {
    std::memmove(ws.p(rec + derfn::image), ws.p(fn), ent::SIZE);
    ws.w32(rec + derfn::axisarray, derfn::fixed);
  }
  bracket_value(list, ws);  // again: the allocation may have moved the list
  fill_axis_array(rec + ws.u32(rec + derfn::axisarray), n, ws);
  // 7. The record's entry replaces the function and the list.
  mgarb(ent_value(ws, list), ws);
  if (ws.u8(fn) & ent::OWNS) mgarb(ent_value(ws, fn), ws);
  set_entry(ws, list, ent::OWNS | SC_DERIVED, ent_flags(ws, fn), rec);
  set_owner(ws, rec, list, OWN_STACK);
  ws[stktop] = list;
  return PS_BIND;
}

uint32_t multiple_axis(uint32_t r4, uint32_t flags, wsoff fn, Ws& ws) {
  const uint32_t rank = r4 / 4;
  const wsoff buf = ws[axisbuf];
  if (const wsoff arr = axis_array(flags, fn, ws); arr != 0) {
    const uint32_t n = ws.u32(arr);
    if (n == 0) return 0;
    if (n > kMaxRank) ranker(ws);
    for (uint32_t i = 0; i < n; i++) {
      const int64_t a = int64_t(ws.u32(arr + 4 + 4 * i)) - 1;
      if (a < 0 || a >= int64_t(rank)) axis_error(ws);
      ws.w32(buf + 4 * i, uint32_t(a));
    }
    for (uint32_t i = 0; i < n; i++)
      for (uint32_t j = i + 1; j < n; j++)
        if (ws.u32(buf + 4 * i) == ws.u32(buf + 4 * j)) axis_error(ws);
    return n;
  }
  if (ws.u8(fn + fnent::fraction) != 0) axis_error(ws);
  const uint8_t byte = ws.u8(fn + fnent::axis);
  if (byte == 0) return 0;
  if (uint32_t(byte - 1) >= rank) axis_error(ws);
  ws.w32(buf, uint32_t(byte - 1));
  return 1;
}

uint32_t axis_list(uint32_t i, const Ws& ws) { return ws.u32(ws[axisbuf] + 4 * i); }

uint32_t build_multiplier(wsoff o, Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  if (rank == 0) ranker(ws);
  const wsoff buf = ws[mulbuf];
  uint32_t m = 1;
  for (uint32_t k = rank; k-- > 0;) {
    ws.w32(buf + 4 * k, m);
    m *= obj_dim(ws, o, k);
  }
  return rank;
}

uint32_t multiplier(uint32_t i, const Ws& ws) { return ws.u32(ws[mulbuf] + 4 * i); }

}  // namespace zolt
