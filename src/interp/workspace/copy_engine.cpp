// )COPY and )PCOPY: objects of a saved workspace taken into the active one.
// With the saved workspace in place of the active one, each object to copy
// is written as a copy record to the supervisor's record file; with the
// active workspace back, the records are read one by one and installed:
// variables and groups as they lay, functions by fixing their text again.
// Whatever goes wrong once the records are being installed, the active
// workspace is put back as it was before the command.
//
// A copy record (host byte order; the file never leaves the machine):
//   +0  0 for a function or operator, else the kind (3 variable, 8 group)
//   +1  a function's flags byte & 0xA0 (locked, external) | its kind & 3
//   +2  a function's number of lines
//   +4  the record's length, a multiple of 4
//   +8  the name's length, +10 the name (30 bytes)
//   +40 the lines, each ended by 13, or the value object from its state byte
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/linedisp.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_si.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/name_commands.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/whole_command.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

namespace {

using Text = std::basic_string<uint8_t>;

namespace rec {
inline constexpr wsoff kind = 0;
inline constexpr wsoff fnbits = 1;
inline constexpr wsoff lines = 2;
inline constexpr wsoff length = 4;
inline constexpr wsoff namelen = 8;
inline constexpr wsoff name = 10;
inline constexpr wsoff body = 40;
}  // namespace rec

constexpr uint8_t kCR = 13;
constexpr int kAbandoned = 68;

// Copy modes: bit 1 the whole workspace, bit 0 protected.
constexpr int kWhole = 2;
constexpr int kProtected = 1;

bool blank(uint8_t c) { return c == kChBlank || c == kChTab; }

bool copyable(uint8_t k) {
  k &= 0x7f;
  return k <= K_VAR || k == K_GROUP || (k >= K_MONOP1 && k <= K_DYOP2);
}
bool function_kind(uint8_t k) {
  k &= 0x7f;
  return k < K_VAR || k > K_FUNCTION;
}

void say_line(std::string_view ascii, Ws& ws) {
  crlm(0, ws);
  cmd_text(ascii, ws);
  ptcr(ws);
}

// The copy has ended (sup_copyi began it whole): attention as the active
// workspace has it.
void restore_attention(Ws& ws) { whole_command_end(int16_t(ws[atnset]), ws); }

// The copy abandoned while the saved workspace is in place.
int abandon(Ws& ws) {
  if (sup_copys(ws) == 0) sup_copyd(ws);
  restore_attention(ws);
  ws[sflags] &= uint8_t(~cmd::STATUS_FILECMD);
  return kAbandoned;
}

// The free bytes between the heap top and the execution stack.
uint64_t free_space(const Ws& ws) {
  return ws[stktop] > ws[heaptop] ? uint64_t(ws[stktop]) - ws[heaptop] : 0;
}

void put_header(wsoff at, const Text& name, Ws& ws) {
  std::memset(ws.p(at), 0, rec::body);
  ws.w16(at + rec::namelen, uint16_t(name.size()));
  std::memset(ws.p(at + rec::name), kChBlank, 30);
  std::memcpy(ws.p(at + rec::name), name.data(), std::min<size_t>(name.size(), 30));
}

// Writes the object of user entry e (absolute) as a copy record: 0, or 68
// when the copy has been abandoned.
int ccops(uint8_t kind, wsoff e, Ws& ws) {
  // 1.
  if (free_space(ws) < 100 + 101) {
    say_line("ws full", ws);
    return abandon(ws);
  }
  const Text name = symbol_name(e, ws);
  const wsoff at = ws[heaptop];
  const wsoff value = ws.u32(e + se::value);
  if (function_kind(kind)) {
    // 2. The lines as the kernel shows them, captured behind the header.
    const uint16_t saved = ws[istate];
    ws[istate] = uint16_t((saved & ~IS_OVERFLOW) | IS_CAPTURE | IS_COPY);
    ws[capptr] = at + rec::body;
    ws[outcol] = 0;
    uint32_t lines = 0;
    bool full = false;
    for (wsoff l = value; l != 0 && !full; l = ws.u32(l + tl::next)) {
      ldis(l, ws);
      full = (ws[istate] & IS_OVERFLOW) || !cdisp_store(kCR, ws);
      ++lines;
    }
    const wsoff end = ws[capptr];
    ws[istate] = saved;
    ws[outcol] = 0;
    if (full) {
      say_line("ws full", ws);
      return abandon(ws);
    }
    put_header(at, name, ws);
    ws.w8(at + rec::kind, 0);
    ws.w8(at + rec::fnbits, uint8_t((ws.u8(value + obj::flags) & 0xA0) | (kind & 3)));
    ws.w16(at + rec::lines, uint16_t(lines));
    ws.w32(at + rec::length, (end - at + 3) & ~3u);
  } else {
    // 3.
    const uint32_t size = obj_size(ws, value);
    if (free_space(ws) - 100 < uint64_t(size) + rec::body) {
      say_line("ws full", ws);
      return abandon(ws);
    }
    put_header(at, name, ws);
    ws.w8(at + rec::kind, uint8_t(kind & 0x7f));
    ws.w32(at + rec::length, size + rec::body);
    std::memmove(ws.p(at + rec::body), ws.p(value), size);
  }
  if (sup_copyw(ws) != 0) return abandon(ws);
  return 0;
}

// Looks a name up: its entry's absolute offset, or 0.
wsoff lookup(const Text& name, Ws& ws) {
  const uint32_t n = std::min<uint32_t>(uint32_t(name.size()), kMaxNameLen);
  std::memcpy(ws.p(fmtbuf), name.data(), n);
  wsoff freeslot, entryoff;
  return symfnd(freeslot, entryoff, n, ws) == 0 ? symabs(entryoff) : 0;
}

// ccops, and for a group each of its members that the workspace holds.
int ccope(uint8_t kind, wsoff e, Ws& ws) {
  if (int r = ccops(kind, e, ws); r != 0) return r;
  if ((kind & 0x7f) != K_GROUP) return 0;
  const wsoff g = ws.u32(e + se::value);
  const Text text(ws.p(g + 12), ws.p(g + 12) + ws.u32(g + 8));
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && text[i] == kChBlank) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != kChBlank) ++i;
    if (i == start) continue;
    const wsoff me = lookup(Text(text, start, i - start), ws);
    if (me == 0 || ws.u8(me + se::namelen) == 0) continue;
    const uint8_t mk = ws.u8(me + se::kind);
    if (!copyable(mk)) continue;
    if (int r = ccops(mk, me, ws); r != 0) return r;
  }
  return 0;
}

void not_found(const Text& name, Ws& ws) {
  std::memcpy(ws.p(cmd::scratch), name.data(), std::min<size_t>(name.size(), 30));
  print_not_found(uint32_t(std::min<size_t>(name.size(), 30)), ws);
}

int copy_named(const Text& name, Ws& ws) {
  const wsoff e = lookup(name, ws);
  if (e == 0 || !copyable(ws.u8(e + se::kind))) {
    not_found(name, ws);
    return 0;
  }
  return ccope(ws.u8(e + se::kind), e, ws);
}

// An indirect item: each row of the character variable X names an object.
int copy_indirect(const Text& x, Ws& ws) {
  const wsoff e = lookup(x, ws);
  const wsoff v = e != 0 ? ws.u32(e + se::value) : 0;
  if (e == 0 || (ws.u8(e + se::kind) & 0x7f) != K_VAR || v == 0 || obj_type(ws, v) != T_CHR ||
      obj_rank(ws, v) > 2) {
    not_found(x, ws);
    return 0;
  }
  const uint32_t rank = obj_rank(ws, v);
  const uint32_t rows = rank == 2 ? obj_dim(ws, v, 0) : 1;
  const uint32_t width = rank == 0 ? 1 : obj_dim(ws, v, rank - 1);
  std::vector<Text> names;
  const uint8_t* d = ws.p(obj_data(ws, v));
  for (uint32_t r = 0; r < rows; r++) {
    const uint8_t* row = d + size_t(r) * width;
    uint32_t k = 0;
    while (k < width && !blank(row[k])) ++k;
    if (k > 0) names.emplace_back(row, row + std::min<uint32_t>(k, 30));
  }
  for (const Text& n : names)
    if (int r = copy_named(n, ws); r != 0) return r;
  return 0;
}

// The copy-out of a name list; 0, or 68 when abandoned.
int copy_list(const Text& list, Ws& ws) {
  ws[cmd::nfflags] = 0;
  for (size_t i = 0; i < list.size();) {
    if (blank(list[i])) {
      ++i;
      continue;
    }
    const bool indirect = list[i] == kChOpen;
    if (indirect) {
      ++i;
      while (i < list.size() && blank(list[i])) ++i;
    }
    const size_t start = i;
    while (i < list.size() && !blank(list[i]) && list[i] != kChPrefix) ++i;
    const Text name(list, start, std::min<size_t>(i - start, 30));
    if (indirect) {
      while (i < list.size() && list[i] != kChPrefix) ++i;
      ++i;
    }
    if (name.empty()) continue;
    if (int r = indirect ? copy_indirect(name, ws) : copy_named(name, ws); r != 0) return r;
  }
  if (ws[cmd::nfflags] & 1) ptcr(ws);
  return 0;
}

// How an install ended.
enum class Install { Done, Next, Failed, Stopped };

struct InstallState {
  bool protect = false;
  bool damage = false;
};

// Gives the global place of symbol `sym` the object of the variable or
// group record `rec_at`, which lay at the heap top when it was read. Freeing
// the name's old value may have lowered the heap top since (the old value
// was the last object, or the heap was compacted): the object is made at the
// heap top as it is now.
void ccopdq(wsoff place, wsoff rec_at, Ws& ws) {
  const wsoff at = ws[heaptop];
  const uint8_t kind = ws.u8(rec_at + rec::kind);
  const uint32_t size = ws.u32(rec_at + rec::length) - rec::body;
  std::memmove(ws.p(at), ws.p(rec_at + rec::body), size);
  ws.w8(at + obj::state, OWN_SYM);
  ws[heaptop] = at + size + 4;
  ws.w32(place + se::value, at);
  ws.w8(place + se::kind, uint8_t((ws.u8(place + se::kind) & 0x80) | kind));
  set_owner(ws, at, place, OWN_SYM);
}

// Fixes a function from the record's lines (already taken off the heap).
Install fix_function(const std::vector<Text>& lines, uint8_t bits, Ws& ws) {
  ws[istate] |= IS_COPY | IS_NADECL;
  ws[dfnstate] = DS_OPEN;
  ws[fxplace] = 0;
  ws[fxvalue] = 0;
  for (const Text& line : lines) {
    force_gcol(ws);
    const int r = lexcal(line.data(), uint32_t(line.size()), ws);
    clrkil(ws);
    if (r != LEX_NOTHING) return Install::Stopped;
  }
  if (bits & 0x80) ws[dfnstate] |= DS_LOCK;
  dfnend(ws);
  const uint16_t sym = ws[dfnsym];
  const wsoff place = gtglbl(sym, ws);
  const wsoff fn = ws.u32(place + se::value);
  if ((bits & 0x20) && fn != 0) {
    ws.w8(fn + obj::flags, uint8_t(ws.u8(fn + obj::flags) | fnobj::F_EXTERNAL));
    ws.w8(place + se::kind, uint8_t((ws.u8(place + se::kind) & 0x80) | (bits & 3)));
  }
  free_chain(ws[fxvalue], ws);
  ws[fxvalue] = 0;
  ws[fxplace] = 0;
  ws[dfnplace] = 0;
  ws[istate] &= uint16_t(~(IS_COPY | IS_NADECL | IS_DEFN));
  return Install::Done;
}

// Installs the record at the heap top.
Install install(InstallState& st, Ws& ws) {
  const wsoff at = ws[heaptop];
  const uint8_t kind = ws.u8(at + rec::kind);
  const Text name(ws.p(at + rec::name), ws.p(at + rec::name) + std::min<uint16_t>(ws.u16(at + rec::namelen), 30));
  const bool function = kind == 0;
  // 1.
  uint32_t n = uint32_t(name.size());
  std::memcpy(ws.p(fmtbuf), name.data(), n);
  wsoff freeslot, entryoff;
  const bool found = symfnd(freeslot, entryoff, n, ws) == 0;
  bool guard = false;
  if (found) {
    const uint16_t sym = uint16_t(entryoff / 8);
    const wsoff place = gtglbl(sym, ws);
    const wsoff e = symabs(entryoff);
    if ((ws.u8(place + se::kind) & 0x7f) != K_NOVALUE) {
      // 2.
      if (st.protect) {
        if (!(ws[eflags] & cmd::EF_NOTCOPIED)) {
          crlm(0, ws);
          cmd_text("not copied> ", ws);
          ws[eflags] |= cmd::EF_NOTCOPIED;
        }
        ldprt(name.data(), uint32_t(name.size()), ws);
        pspace(ws);
        return Install::Next;
      }
      // The name keeps a use while its old value goes.
      if (ws.u16(e + se::uses) == 65535) return Install::Stopped;
      ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
      guard = true;
      st.damage |= remove_global_value(sym, false, ws);
      if ((ws.u8(place + se::kind) & 0x7f) != K_NOVALUE) {
        // A value that no copy may replace (a system name's) stays.
        clnus2(entryoff, ws);
        return Install::Next;
      }
    } else if (!function) {
      // 3.
      if (ws.u16(e + se::uses) == 65535) return Install::Stopped;
      ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
    }
  } else if (!function) {
    // 4.
    if (freeslot == 0) {
      say_line("symbol table full", ws);
      return Install::Stopped;
    }
    ws[lnametop] = ws[stktop] & ~3u;
    syment(freeslot, n, ws);
    entryoff = freeslot;
    ws.w16(symabs(entryoff) + se::uses, 1);
  }
  if (!function) {
    // 5.
    ccopdq(gtglbl(uint16_t(entryoff / 8), ws), at, ws);
    fxnms(ws);
    return Install::Done;
  }
  // 6. The lines leave the heap top, where the fixing builds its lines.
  const uint8_t bits = ws.u8(at + rec::fnbits);
  const uint32_t count = ws.u16(at + rec::lines);
  const uint32_t length = ws.u32(at + rec::length);
  std::vector<Text> lines;
  uint32_t p = rec::body;
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t start = p;
    while (p < length && ws.u8(at + p) != kCR) ++p;
    if (p >= length) return Install::Stopped;
    lines.emplace_back(ws.p(at + start), ws.p(at + p));
    ++p;
  }
  const Install r = fix_function(lines, bits, ws);
  if (guard) clnus2(entryoff, ws);
  return r;
}

// The copy-in: the active workspace is back; every record installed.
// Returns the command's result.
int copy_in(int mode, Ws& ws) {
  InstallState st;
  st.protect = mode & kProtected;
  ws[eflags] &= uint8_t(~cmd::EF_NOTCOPIED);
  auto early = [&ws](int result) {
    sup_copys(ws);
    sup_copyd(ws);
    restore_attention(ws);
    ws[sflags] &= uint8_t(~cmd::STATUS_FILECMD);
    return result;
  };
  for (;;) {
    Install done;
    try {
      force_gcol(ws);
      const int r = sup_copyr(ws);
      if (r == 8) break;
      if (r == 12) {
        say_line("ws full", ws);
        return early(kCmdFailed);
      }
      if (r != 0) return early(kCmdFailed);
      done = install(st, ws);
    } catch (const LexResume&) {
      done = Install::Stopped;
    } catch (const ParserResume&) {
      return early(kCmdFailed);
    } catch (const std::bad_alloc&) {
      // Host memory (a record's lines, a name) ran out: as a full workspace.
      say_line("ws full", ws);
      return early(kCmdFailed);
    }
    if (done == Install::Stopped) return early(kCmdDone);
  }
  // 8.
  if (ws[eflags] & cmd::EF_NOTCOPIED) ptcr(ws);
  if (st.damage) say_line("si damage", ws);
  sup_copyd(ws);
  restore_attention(ws);
  return kCmdDone;
}

int ccopc(const uint8_t* text, uint32_t len, int mode, Ws& ws) {
  // 1.
  force_gcol(ws);
  uint16_t flags;
  const uint8_t* namep;
  const uint8_t* keyp;
  const int32_t library = cprmfx(flags, namep, keyp, ws);
  uint8_t name[260];
  std::memcpy(name, namep, size_t(namep[0]) + 2);
  uint8_t key[8];
  std::memcpy(key, keyp, 8);
  int32_t answer;
  if (keyed_lookup(library, name, key, flags, answer, ws) != 0) return cmd_failed(ws);
  // A workspace that is not there, or that the key does not open, is the
  // command's failure, as it is )LOAD's: an error in executed text.
  if (answer == 0) {
    path_line(tried_path(ws), ws);
    say_line("ws not found", ws);
    return cmd_failed(ws);
  }
  if (answer < 0) {
    say_line("ws locked", ws);
    return cmd_failed(ws);
  }
  // 2. The list is kept outside the workspace, which is about to be replaced.
  Text list;
  if (!(mode & kWhole)) {
    const uint8_t* kept = text;
    if (sup_svbf(len, kept, ws) != 0) return cmd_failed(ws);
    list.assign(kept, kept + len);
  }
  // 3.
  if (sup_copyi(library, name, key, int16_t(flags), ws) != 0) return cmd_failed(ws);
  int r = 0;
  try {
    ws[cmd::flags] = flags;
    ws[istate] |= IS_COPY;
    siclr(ws);
    ws[istate] &= uint16_t(~IS_COPY);
    cptsvd(flags, ws);
    // 4. and 5.
    if (mode & kWhole) {
      const uint32_t nsym = ws[nsyms];
      for (uint32_t i = 0; i < nsym && r == 0; i++) {
        const wsoff e = usersyms + se::SIZE * i;
        if (ws.u8(e + se::namelen) != 0 && copyable(ws.u8(e + se::kind))) r = ccops(ws.u8(e + se::kind), e, ws);
      }
    } else {
      r = copy_list(list, ws);
    }
  } catch (const ParserResume&) {
    r = abandon(ws);
  } catch (const LexResume&) {
    r = abandon(ws);
  } catch (const std::bad_alloc&) {
    // Host memory ran out while the saved workspace is in place: the active
    // one comes back, as after a full workspace.
    say_line("ws full", ws);
    r = abandon(ws);
  }
  if (r != 0) return kCmdFailed;
  // 6.
  if (ws.host<uint32_t>(th::copycount) == 0) {
    sup_copys(ws);
    sup_copyd(ws);
    restore_attention(ws);
    return kCmdDone;
  }
  // 7.
  if (sup_copys(ws) != 0) {
    sup_copyd(ws);
    restore_attention(ws);
    return cmd_failed(ws);
  }
  return copy_in(mode, ws);
}

}  // namespace

int ccopy_args(uint16_t, Ws& ws) { return ccopc(nullptr, 0, kWhole, ws); }
int cpcopy_args(uint16_t, Ws& ws) { return ccopc(nullptr, 0, kWhole | kProtected, ws); }
int ccopy_list(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) { return ccopc(text, len, 0, ws); }
int cpcopy_list(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) {
  return ccopc(text, len, kProtected, ws);
}

}  // namespace zolt
