// The name commands: )FNS )VARS )OPS )GRPS )NMS list the names of a class
// sorted in columns of eight characters, optionally from a first name up to
// a last prefix; )GROUP builds a group, )GRP shows one; )ERASE erases a list
// of names, parenthesised variables giving further names.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interp/kernel/assign.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/names.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/name_commands.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"

namespace zolt {

using namespace wsf;

namespace {

using Text = std::basic_string<uint8_t>;

constexpr uint8_t kDot = 46;

// The class digit that each kind is listed under, 0 for none.
constexpr uint8_t type_codes[16] = {'3', '3', '3', '2', 0, 0, 0, '2', '5', 0, 0, '4', '4', '4', '4', 0};

bool blank(uint8_t c) { return c == kChBlank || c == kChTab; }

void say_line(std::string_view ascii, Ws& ws) {
  crlm(0, ws);
  cmd_text(ascii, ws);
  ptcr(ws);
}

// The initials in the order of the unsorted listing: capitals and ∆, then
// the small letters and ⍙.
template <class F>
void each_initial(F f) {
  for (uint32_t c = 97; c <= 123; c++) f(uint8_t(c));
  for (uint32_t c = 225; c <= 251; c++) f(uint8_t(c));
}

// Whether a name lies in the range of the last listing command.
bool compare_names(const Text& name, Ws& ws) {
  uint8_t n[30];
  std::memset(n, kChBlank, 30);
  std::memcpy(n, name.data(), std::min<size_t>(name.size(), 30));
  const uint32_t first = std::min<uint32_t>(ws[cmd::range1len], 30);
  if (first != 0) {
    const uint32_t k = std::max<uint32_t>(std::min<uint32_t>(uint32_t(name.size()), 30), first);
    if (std::memcmp(n, ws.p(cmd::range1), k) < 0) return false;
  }
  const uint32_t last = std::min<uint32_t>(ws[cmd::range2len], 30);
  if (last != 0 && std::memcmp(n, ws.p(cmd::range2), last) > 0) return false;
  return true;
}

// The name of user entry i when it is to be listed under class `cls` (0:
// any class, the name then followed by "." and its class digit).
bool check_symbol(uint32_t i, uint8_t cls, Text& out, Ws& ws) {
  const wsoff e = usersyms + se::SIZE * i;
  if (ws.u8(e + se::namelen) == 0) return false;
  const uint16_t sym = uint16_t((e - symtab) / 8);
  const uint8_t k = ws.u8(gtglbl(sym, ws) + se::kind);
  if (k & 0x80) return false;
  const uint8_t digit = type_codes[k & 15];
  if (digit == 0 || (cls != 0 && digit != cls)) return false;
  out = symbol_name(e, ws);
  if (!compare_names(out, ws)) return false;
  if (cls == 0) {
    out.push_back(kDot);
    out.push_back(digit);
  }
  return true;
}

// A name padded to the next multiple of 8 characters, on a new line when it
// would pass ⎕PW.
void print_padded(const uint8_t* name, uint32_t len, Ws& ws) {
  const uint32_t field = (len + 8) & ~7u;
  if (ws[outcol] > 0 && int64_t(ws[outcol]) + field > qpw(ws)) ptcr(ws);
  ldprt(name, len, ws);
  for (uint32_t k = len; k < field; k++) pspace(ws);
}

void name_list_common(uint8_t cls, Ws& ws) {
  // 1.
  force_gcol(ws);
  const uint32_t n = ws[nsyms];
  uint32_t count = 0, longest = 0;
  Text name;
  for (uint32_t i = 0; i < n; i++)
    if (check_symbol(i, cls, name, ws)) {
      ++count;
      longest = std::max<uint32_t>(longest, uint32_t(name.size()));
    }
  // 2.
  if (count == 0) return;
  // 3. No room to sort: by initials, in table order.
  const uint32_t w = (longest + 8) & ~7u;
  const wsoff data = ws[heaptop];
  if (uint64_t(data) + uint64_t(w) * count + 100 > ws[stktop]) {
    bool any = false;
    each_initial([&](uint8_t c) {
      for (uint32_t i = 0; i < n; i++)
        if (check_symbol(i, cls, name, ws) && name[0] == c) {
          print_padded(name.data(), uint32_t(name.size()), ws);
          any = true;
        }
    });
    if (any) ptcr(ws);
    return;
  }
  // 4. The slots at the heap top, sorted, then printed.
  std::memset(ws.p(data), kChBlank, size_t(w) * count);
  uint32_t row = 0;
  for (uint32_t i = 0; i < n && row < count; i++)
    if (check_symbol(i, cls, name, ws)) std::memcpy(ws.p(data + w * row++), name.data(), name.size());
  shell_sort(count, w, data, ws);
  const Text slots(ws.p(data), ws.p(data) + size_t(w) * count);
  for (uint32_t r = 0; r < count; r++) {
    const uint8_t* s = slots.data() + size_t(w) * r;
    const uint32_t len = uint32_t(std::find(s, s + w, kChBlank) - s);
    print_padded(s, len, ws);
  }
  ptcr(ws);
}

// Reads at most two names into the range fields: 0, or 12 after INCORRECT
// COMMAND.
int get_first_last(const uint8_t* text, uint32_t len, Ws& ws) {
  ws[cmd::range1len] = 0;
  ws[cmd::range2len] = 0;
  const uint8_t* cur = text;
  uint32_t count = len;
  for (int item = 0;; item++) {
    if (skipsp(count, cur)) return 0;
    uint32_t n;
    const uint8_t stop = sysgnm(cur, count, n, ws);
    if (item == 2 || n == 0 || !blank(stop)) {
      display_error(E_INCORRECT, ws);
      return cmd_failed(ws);
    }
    const wsoff dest = item == 0 ? cmd::range1 : cmd::range2;
    std::memset(ws.p(dest), kChBlank, 30);
    std::memcpy(ws.p(dest), ws.p(cmd::scratch), std::min<uint32_t>(n, 30));
    if (item == 0)
      ws[cmd::range1len] = uint16_t(std::min<uint32_t>(n, 30));
    else
      ws[cmd::range2len] = uint16_t(std::min<uint32_t>(n, 30));
  }
}

int listing(uint8_t cls, Ws& ws) {
  name_list_common(cls, ws);
  return kCmdDone;
}

int listing(const uint8_t* text, uint32_t len, uint8_t cls, Ws& ws) {
  if (get_first_last(text, len, ws) != 0) return kCmdFailed;
  return listing(cls, ws);
}

// The members of a group's text, in order.
std::vector<Text> group_members(wsoff group, const Ws& ws) {
  std::vector<Text> out;
  const uint32_t len = ws.u32(group + 8);
  const uint8_t* p = ws.p(group + 12);
  for (uint32_t i = 0; i < len;) {
    while (i < len && p[i] == kChBlank) ++i;
    const uint32_t start = i;
    while (i < len && p[i] != kChBlank) ++i;
    if (i > start) out.emplace_back(p + start, p + i);
  }
  return out;
}

// Looks a name (at most 30 characters) up: its entry offset, or -1.
int64_t find_symbol(const Text& name, Ws& ws) {
  const uint32_t n = std::min<uint32_t>(uint32_t(name.size()), kMaxNameLen);
  std::memcpy(ws.p(fmtbuf), name.data(), n);
  wsoff freeslot, entryoff;
  return symfnd(freeslot, entryoff, n, ws) == 0 ? int64_t(entryoff) : -1;
}

bool function_kind(uint8_t k) { return k < K_VAR || k > K_FUNCTION; }

// State-indicator damage of an erased or replaced function: true when a
// frame of it (or the top of the state indicator) was marked.
bool cerafn(uint16_t sym, Ws& ws) {
  bool damage = false;
  if (ws[curfn] == sym && !(ws[fnstate] & 0x80000000u) && ws[curlno] != -1) {
    ws[curlno] = -1;
    damage = true;
  }
  if (sier2(sym, 0, ws)) damage = true;
  return damage;
}

}  // namespace

// --- Shared with )COPY -------------------------------------------------------------

Text symbol_name(wsoff e, Ws& ws) {
  const wsoff end = fmtnam(uint16_t((e - symtab) / 8), ws);
  return Text(ws.p(fmtbuf + 2), ws.p(end));
}

bool remove_global_value(uint16_t sym, bool members, Ws& ws) {
  const wsoff e = symentry(sym);
  const wsoff place = gtglbl(sym, ws);
  const uint8_t kbyte = ws.u8(place + se::kind);
  const uint8_t k = kbyte & 0x7f;
  const wsoff v = ws.u32(place + se::value);
  if (k == K_NOVALUE || k == K_LABEL || k == K_SYSVAR || k == K_SYSNILADIC || k == K_SYSFN ||
      k == K_FUNCTION)
    return false;
  bool damage = false;
  const bool global = place == e;
  if (k == K_VAR && global) {
    // An expression in progress that refers to the variable keeps its value.
    erase_object(e - symtab, ws);
    return false;
  }
  if (function_kind(k)) {
    damage = cerafn(sym, ws);
  } else if (k == K_GROUP && members) {
    for (const Text& m : group_members(v, ws)) {
      const int64_t me = find_symbol(m, ws);
      if (me >= 0) damage |= remove_global_value(uint16_t(me / 8), false, ws);
    }
  } else if (k == K_SHARED) {
    retract_record(v, ws);
  }
  // The value may have moved while members went.
  const wsoff value = ws.u32(place + se::value);
  ws.w32(place + se::value, 0);
  ws.w8(place + se::kind, uint8_t((kbyte & 0x80) | K_NOVALUE));
  if (function_kind(k))
    free_chain(value, ws);
  else
    mgarb(value, ws);
  // The use the value held.
  if (global)
    clnus2(e - symtab, ws);
  else
    ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) - 1));
  return damage;
}

// --- The listings ------------------------------------------------------------------

int cfns_no_args(uint16_t, Ws& ws) { return listing('3', ws); }
int cvars_no_args(uint16_t, Ws& ws) { return listing('2', ws); }
int cops_no_args(uint16_t, Ws& ws) { return listing('4', ws); }
int cgrps_no_args(uint16_t, Ws& ws) { return listing('5', ws); }
int cnms_no_args(uint16_t, Ws& ws) { return listing(0, ws); }
int cfns_list(const uint8_t* t, uint32_t n, uint16_t, Ws& ws) { return listing(t, n, '3', ws); }
int cvars_list(const uint8_t* t, uint32_t n, uint16_t, Ws& ws) { return listing(t, n, '2', ws); }
int cops_list(const uint8_t* t, uint32_t n, uint16_t, Ws& ws) { return listing(t, n, '4', ws); }
int cgrps_list(const uint8_t* t, uint32_t n, uint16_t, Ws& ws) { return listing(t, n, '5', ws); }
int cnms_list(const uint8_t* t, uint32_t n, uint16_t, Ws& ws) { return listing(t, n, 0, ws); }

// --- Groups -------------------------------------------------------------------------

int cgroup_list(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) {
  const Text list(text, text + len);
  const uint8_t* cur = list.data();
  uint32_t count = len;
  // 1.
  skipsp(count, cur);
  uint32_t n;
  sysgnm(cur, count, n, ws);
  if (n == 0) {
    display_error(E_INCORRECT, ws);
    return cmd_failed(ws);
  }
  const Text gname(ws.p(cmd::scratch), ws.p(cmd::scratch) + std::min<uint32_t>(n, 30));
  // 4. The members first (the list was checked by the dispatcher), each
  // once, in the order first given.
  std::vector<Text> members;
  for (;;) {
    if (skipsp(count, cur)) break;
    uint32_t m;
    sysgnm(cur, count, m, ws);
    if (m == 0) {
      display_error(E_INCORRECT, ws);
      return cmd_failed(ws);
    }
    Text member(ws.p(cmd::scratch), ws.p(cmd::scratch) + std::min<uint32_t>(m, 30));
    if (std::find(members.begin(), members.end(), member) == members.end()) members.push_back(member);
  }
  // 2. The group's symbol.
  int64_t found = find_symbol(gname, ws);
  bool was_group = false;
  if (found < 0) {
    found = symbol_for(gname, ws);
    symuse(wsoff(found), -1, 0, ws);
    force_gcol(ws);
  } else {
    const wsoff e = symabs(wsoff(found));
    const uint8_t kbyte = ws.u8(e + se::kind);
    if (kbyte == K_GROUP) {
      was_group = true;
    } else if (kbyte == K_NOVALUE && ws.u16(e + se::uses) != 65535) {
      ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
    } else {
      say_line("not grouped, name in use", ws);
      return cmd_failed(ws);
    }
  }
  const wsoff entryoff = wsoff(found);
  const wsoff e = symabs(entryoff);
  // 3. Room for the new object.
  uint64_t textlen = 0;
  for (const Text& m : members) textlen += m.size() + 1;
  if (!members.empty() && uint64_t(ws[heaptop]) + 16 + textlen + 50 >= ws[lnametop]) {
    display_error(E_WSFULL, ws);
    if (!was_group) clnus2(entryoff, ws);
    return cmd_failed(ws);
  }
  // 5.
  if (was_group) {
    mgarb(ws.u32(e + se::value), ws);
    ws.w32(e + se::value, 0);
    ws.w8(e + se::kind, K_NOVALUE);
  }
  // 6.
  if (members.empty()) {
    clnus2(entryoff, ws);
    return kCmdDone;
  }
  // 7.
  const wsoff o = getspc(4 + textlen, ws);
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  ws.w32(o + 8, uint32_t(textlen));
  wsoff at = o + 12;
  for (const Text& m : members) {
    std::memcpy(ws.p(at), m.data(), m.size());
    ws.w8(at + uint32_t(m.size()), kChBlank);
    at += uint32_t(m.size()) + 1;
  }
  std::memset(ws.p(at), 0, o + obj_size(ws, o) - at);
  ws.w32(e + se::value, o);
  ws.w8(e + se::kind, K_GROUP);
  set_owner(ws, o, e, OWN_SYM);
  return kCmdDone;
}

int cgrp_args(uint32_t namelen, uint16_t, Ws& ws) {
  const Text name(ws.p(cmd::scratch), ws.p(cmd::scratch) + std::min<uint32_t>(namelen, 30));
  const int64_t found = find_symbol(name, ws);
  if (found < 0) return kCmdDone;
  const wsoff e = symabs(wsoff(found));
  if ((ws.u8(e + se::kind) & 0x7f) != K_GROUP) return kCmdDone;
  const std::vector<Text> members = group_members(ws.u32(e + se::value), ws);
  bool any = false;
  each_initial([&](uint8_t c) {
    for (const Text& m : members)
      if (m[0] == c) {
        print_padded(m.data(), uint32_t(m.size()), ws);
        any = true;
      }
  });
  // Members that begin with no letter come last.
  for (const Text& m : members)
    if (!((m[0] >= 97 && m[0] <= 123) || (m[0] >= 225 && m[0] <= 251))) {
      print_padded(m.data(), uint32_t(m.size()), ws);
      any = true;
    }
  if (any) ptcr(ws);
  return kCmdDone;
}

// --- Erase ---------------------------------------------------------------------------

namespace {

// The list with each "(X)" item replaced by the first word of each row of
// the character variable X. False after the error's message (and INCORRECT
// COMMAND).
bool expand_indirect(const Text& list, Text& out, Ws& ws) {
  out.clear();
  auto fail = [&](int error) {
    if (error != 0) display_error(error, ws);
    display_error(E_INCORRECT, ws);
    return false;
  };
  for (size_t i = 0; i < list.size();) {
    if (list[i] != kChOpen) {
      out.push_back(list[i++]);
      continue;
    }
    ++i;
    while (i < list.size() && blank(list[i])) ++i;
    const size_t start = i;
    while (i < list.size() && !blank(list[i]) && list[i] != kChPrefix) ++i;
    const Text x(list.begin() + long(start), list.begin() + long(i));
    while (i < list.size() && blank(list[i])) ++i;
    if (i >= list.size() || list[i] != kChPrefix || x.empty()) return fail(0);
    ++i;
    const int64_t found = find_symbol(x, ws);
    if (found < 0) return fail(E_VALUE);
    const wsoff e = symabs(wsoff(found));
    const wsoff v = ws.u32(e + se::value);
    if ((ws.u8(e + se::kind) & 0x7f) == K_NOVALUE) return fail(E_VALUE);
    if ((ws.u8(e + se::kind) & 0x7f) != K_VAR || v == 0) return fail(E_DOMAIN);
    if (obj_type(ws, v) != T_CHR) return fail(E_DOMAIN);
    const uint32_t rank = obj_rank(ws, v);
    if (rank > 2) return fail(E_RANK);
    const uint32_t rows = rank == 2 ? obj_dim(ws, v, 0) : 1;
    const uint32_t width = rank == 0 ? 1 : obj_dim(ws, v, rank - 1);
    const uint8_t* d = ws.p(obj_data(ws, v));
    out.push_back(kChBlank);
    for (uint32_t r = 0; r < rows; r++) {
      const uint8_t* row = d + size_t(r) * width;
      uint32_t k = 0;
      while (k < width && !blank(row[k])) ++k;
      out.append(row, k);
      out.push_back(kChBlank);
    }
  }
  return true;
}

// The names of a list (already expanded).
bool split_names(const Text& list, std::vector<Text>& names, Ws& ws) {
  const uint8_t* cur = list.data();
  uint32_t count = uint32_t(list.size());
  for (;;) {
    if (skipsp(count, cur)) return true;
    uint32_t n;
    const uint8_t stop = sysgnm(cur, count, n, ws);
    if (n == 0 || !blank(stop)) return false;
    names.emplace_back(ws.p(cmd::scratch), ws.p(cmd::scratch) + std::min<uint32_t>(n, 30));
  }
}

}  // namespace

int cerase_list(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) {
  // 1.
  sup_attn(0, ws);
  auto done = [&ws](int r) {
    sup_attn(int16_t(ws[atnset]), ws);
    return r;
  };
  // 2.
  const Text list(text, text + len);
  Text expanded;
  if (!expand_indirect(list, expanded, ws)) return done(kCmdDone);
  // 3.
  std::vector<Text> names;
  if (!split_names(expanded, names, ws)) return done(c_incorrect(ws));
  for (const Text& n : names) {
    const int64_t found = find_symbol(n, ws);
    const bool value =
        found >= 0 && (ws.u8(gtglbl(uint16_t(found / 8), ws) + se::kind) & 0x7f) != K_NOVALUE;
    if (!value) {
      std::memcpy(ws.p(cmd::scratch), n.data(), n.size());
      print_not_found(uint32_t(n.size()), ws);
    }
  }
  if (ws[cmd::nfflags] & 1) ptcr(ws);
  // 4.
  sup_attn(int16_t(ws[atnset]), ws);
  bool damage = false;
  for (const Text& n : names) {
    const int64_t found = find_symbol(n, ws);
    if (found >= 0) damage |= remove_global_value(uint16_t(found / 8), true, ws);
  }
  // A definition whose function went ends.
  if ((ws[istate] & IS_DEFN) && defined_function(ws) == 0) {
    ws[istate] &= uint16_t(~IS_DEFN);
    ws[dfnstate] = 0;
    ws[dfnplace] = 0;
  }
  if (damage) say_line("si damage", ws);
  return kCmdDone;
}

}  // namespace zolt
