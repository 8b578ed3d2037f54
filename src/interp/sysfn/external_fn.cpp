// External functions: ⎕NA fixes the declaration as a function, and a call
// hands the declaration and the argument to the host, which builds the
// result at the heap top.
#include "interp/sysfn/external_fn.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/operators.h"
#include "interp/sysfn/fix.h"
#include "interp/sysfn/names.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int kCallDone = 2;
constexpr uint8_t kStile = 77;    // |
constexpr uint8_t kComment = 28;  // ⍝
constexpr size_t kMaxName = 512;
constexpr size_t kMaxDeclaration = 511;
constexpr int64_t kMinRoom = 256;

using Chars = std::vector<uint8_t>;

bool is_blank(uint8_t c) { return c == 32 || c == 137; }

// The characters of a character argument (ravel order).
Chars arg_chars(wsoff blk, const Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  uint64_t n = 1;
  for (uint32_t i = 0; i < obj_rank(ws, o); i++) n *= obj_dim(ws, o, i);
  const uint8_t* d = ws.p(obj_data(ws, o));
  return Chars(d, d + n);
}

bool declaration_of(wsoff fn, Chars& out, const Ws& ws);

// Defines the function `name_text` (its first word) from the declaration.
void sfna_common(const Chars& name_text, const Chars& decl, Ws& ws) {
  // 1. The name; nothing changes before every text has been checked.
  const size_t n = size_t(std::find_if(name_text.begin(), name_text.end(), is_blank) - name_text.begin());
  if (n > kMaxName || n == 0 || decl.size() > kMaxDeclaration) domner(ws);
  gcol(ws);
  wsoff entry = 0;
  uint32_t namelen = 0;
  const int found = sffn({name_text.data(), n}, entry, namelen, ws);
  if (found == 0) domner(ws);
  if (found == 8) {
    // A variable gives way; a function is kept aside by the fix, and comes
    // back if the definition fails.
    const uint8_t k = ws.u8(symabs(entry) + se::kind) & 0x7f;
    if (k == K_VAR || k == K_SHARED) erase_object(entry, ws);
  }

  // 2. and 3. The header (the name alone) and the declaration as a comment.
  Chars line;
  line.reserve(decl.size() + 1);
  line.push_back(kComment);
  line.insert(line.end(), decl.begin(), decl.end());
  const Chars name(name_text.begin(), name_text.begin() + ptrdiff_t(n));
  ws[fxlock] = 0;
  ws[fxcaller] = 0;
  const int32_t failed = fix_lines(
      [&](uint32_t i, std::vector<uint8_t>& out, bool& bad) {
        bad = false;
        if (i > 1) return false;
        out = i == 0 ? name : line;
        return true;
      },
      ws);
  if (failed >= 0) domner(ws);

  // 4. The marks.
  const size_t bar = size_t(std::find(decl.begin(), decl.end(), kStile) - decl.begin());
  const bool result = std::any_of(decl.begin(), decl.begin() + ptrdiff_t(bar), is_blank);
  size_t at = std::min(bar + 1, decl.size());
  while (at < decl.size() && !is_blank(decl[at])) ++at;
  const bool args = std::any_of(decl.begin() + ptrdiff_t(at), decl.end(), [](uint8_t c) { return !is_blank(c); });
  const wsoff e = symentry(ws[dfnsym]);
  const wsoff fn = ws.u32(e + se::value);
  ws.w8(fn + fnobj::flags, uint8_t(ws.u8(fn + fnobj::flags) | fnobj::F_EXTERNAL));
  if (result) ws.w16(fn + fnobj::hdrword, uint16_t(ws.u16(fn + fnobj::hdrword) | HDR_RESULT));
  ws.w8(e + se::kind, uint8_t((ws.u8(e + se::kind) & KIND_LOCAL) | (args ? K_MONADIC : K_NILADIC)));

  // The declaration is read now, as its calls will find it.
  Chars fixed;
  if (declaration_of(fn, fixed, ws)) workspace_services().na_prepare(fixed.data());

  const wsoff dims = oprslt(0, 8, T_CHR, 0, ws);
  ws.w32(dims, 0);
  ws.w32(dims + 4, 0);
}

// The declaration of an external function: the comment that is its last
// line, zero-terminated; false when the function has none.
bool declaration_of(wsoff fn, Chars& out, const Ws& ws) {
  wsoff line = fn;
  for (wsoff next; (next = ws.u32(line + tl::next)) != 0;) line = next;
  if (line == fn) return false;
  const wsoff end_of_line = line + obj_size(ws, line);
  wsoff pos = line + tl::body, last = 0;
  uint32_t len = 0, field = 0;
  for (;;) {
    if (pos + 2 > end_of_line) return false;
    uint32_t f;
    const uint32_t n = stmt_length(pos, f, ws);
    if (n == 0) break;
    if (n < f || pos + n > end_of_line) return false;
    last = pos;
    len = n;
    field = f;
    pos += n;
  }
  if (last == 0) return false;
  const wsoff end = last + len;
  if (ws.u8(end - 1) != K_COMMENT) return false;
  wsoff cur = end - 1;
  const uint32_t count = skpsll(cur, ws);
  if (count < 3 || uint64_t(count) > cur - (last + field)) return false;
  const wsoff start = cur - count;
  const wsoff text = ws.u8(start) == 0 ? start + 3 : start;
  out.assign(ws.p(text), ws.p(cur));
  if (out.empty()) return false;
  out.push_back(0);
  return true;
}

}  // namespace

bool external_declaration(wsoff fn, std::vector<uint8_t>& out, const Ws& ws) {
  out.clear();
  if (fn == 0 || !(ws.u8(fn + fnobj::flags) & fnobj::F_EXTERNAL)) return false;
  if (!declaration_of(fn, out, ws)) return false;
  out.pop_back();  // the terminator
  return true;
}

int sfna_monadic(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  if (ws.u8(r + obj::type) != T_CHR) domner(ws);
  if (obj_rank(ws, r) != 1) ranker(ws);
  const Chars decl = arg_chars(argr, ws);
  const auto first = std::find_if_not(decl.begin(), decl.end(), is_blank);
  if (first == decl.end()) domner(ws);
  const auto bar = std::find(first, decl.end(), kStile);
  if (bar == decl.end()) domner(ws);
  sfna_common(Chars(bar + 1, decl.end()), decl, ws);
  return kCallDone;
}

int sfna_dyadic(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  if (ws.u8(r + obj::type) != T_CHR) domner(ws);
  const wsoff l = arg_object(argl, ws);
  if (ws.u8(l + obj::type) != T_CHR || obj_rank(ws, l) != 1) domner(ws);
  sfna_common(arg_chars(argl, ws), arg_chars(argr, ws), ws);
  return kCallDone;
}

int run_external(Ws& ws) {
  // 1.
  gcol(ws);
  const int64_t room = std::min<int64_t>(int64_t(ws[stktop]) - int64_t(ws[heaptop]) - 100, INT32_MAX);
  if (room < kMinRoom) xwsfll(ws);
  // 2.
  const wsoff top = ws[stktop];
  FnHeader h;
  if (ftchdr_at(top + ent::SIZE, h, ws)) valer(ws);
  // The declaration's text, in a buffer kept from call to call.
  thread_local Chars decl;
  if (!declaration_of(h.object, decl, ws)) domner(ws);
  // 3.
  const wsoff right = arg_ws_entry(top + 2 * ent::SIZE, ws);
  const wsoff left = arg_ws_entry(top, ws);
  // 4.
  const wsoff o = ws[heaptop];
  const int rc = workspace_services().execute_external(left != 0 ? ws.p(left) : nullptr,
                                                       right != 0 ? ws.p(right) : nullptr, decl.data(),
                                                       ws.p(o), int32_t(room));
  if (rc != 0 && rc != 1) {
    // A library or routine that is not there: the host's words first, on
    // a line of their own, unless a trap takes the error.
    if (const std::string& why = workspace_services().external_failure_text();
        !why.empty() && ws[trapst] == 0) {
      const IText text = workspace_services().internal_from_utf8(why);
      const uint16_t saved = ws[istate];
      ws[istate] |= IS_REPORTED;
      sup_lnout(uint32_t(text.size()), text.data(), ws);
      sup_snd1c(13, ws);
      ws[istate] = uint16_t((ws[istate] & ~IS_REPORTED) | (saved & IS_REPORTED));
    }
    sv_error(rc, ws);
  }
  if (rc == 0) {
    const uint32_t size = ws.u32(o + obj::size);
    const uint32_t rounded = (size + 3) & ~3u;
    if (size < 12 || rounded > room) syserr(ws);
    ws.w32(o + obj::size, rounded);
    ws.w8(o + obj::state, 0);
    ws[heaptop] = o + rounded + 4;
  }
  // The call's entries go; the result takes the place of the right
  // argument's.
  for (wsoff e = top; e <= top + 2 * ent::SIZE; e += ent::SIZE)
    if ((ws.u8(e) & ent::OWNS) && ent_value(ws, e) != 0) mgarb(ent_value(ws, e), ws);
  const wsoff r = top + 2 * ent::SIZE;
  ws[stktop] = r;
  if (rc == 0) {
    set_entry(ws, r, ent::OWNS | SC_VALUE, 0, o);
    set_owner(ws, o, r, OWN_STACK);
  } else {
    set_entry(ws, r, ent::OWNS | SC_VALUE, 1, 0);
  }
  // 5. On as after a defined function.
  if (h.kind == K_NILADIC || h.kind == K_VAR) {
    popst(ws);
    return PS_PUSH;
  }
  ws[tokcnt] += 1;
  if (ws.u8(ws[stktop] + ent::SIZE) == SC_CONTROL) return x_do_next_opr(ws);
  return PS_BIND;
}

}  // namespace zolt
