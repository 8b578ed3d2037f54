// The parser's state machine, its stack primitives and the routines of its
// states: beginning a line, reading tokens, constants, the binding comparison,
// pushing, the end of a statement and of a line.
#include "interp/kernel/parser.h"

#include <array>
#include <cstring>

#include "interp/kernel/assign.h"
#include "interp/kernel/branch.h"
#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/fast_statement.h"
#include "interp/kernel/fncall.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/quadin.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/strand.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/operators.h"
#include "interp/scalar/qnd68k.h"
#include "interp/structural/execute.h"
#include "interp/structural/bracket.h"
#include "interp/structural/indexing.h"
#include "interp/structural/selspec.h"
#include "interp/sysfn/defn.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;  // the token register, a stack-shaped entry

int begin_copy(wsoff stored, Ws& ws);
int next_function_line(wsoff ended, Ws& ws);

// Where the working copies of function lines came from, so that the line
// after one is found from its stored line rather than by walking the
// function's lines from the first. A record is kept by the copy's place; it
// holds while the heap has not been compacted (nor the workspace replaced)
// and no function line has been freed since, for the same function at an
// earlier or the same line number. Every working copy of a function line is
// made by copy_function_line, which writes its record, so a copy at a
// recorded place is the one recorded.
struct CopiedLine {
  wsoff copy;
  const uint8_t* base;
  wsoff stored, fn;
  int32_t no;
  uint32_t moves, frees;
};
thread_local std::array<CopiedLine, 64> copied_lines{};

CopiedLine& copy_record(wsoff copy) { return copied_lines[(copy >> 3) % copied_lines.size()]; }

// The stored line of the running function's line `no`, found from the
// stored line of the working copy `copy` where that is still a line of it
// at or before `no`; else 0.
wsoff line_of_copy(wsoff copy, int32_t no, const Ws& ws) {
  const CopiedLine& c = copy_record(copy);
  if (c.copy != copy || c.base != ws.base || c.no > no || c.no < 1 || c.moves != heap_moves ||
      c.frees != line_frees || !fast_paths.parse || c.fn != running_function(ws))
    return 0;
  wsoff line = c.stored;
  return xffnd2(line, no - c.no, ws) ? line : 0;
}

uint8_t cls_at(const Ws& ws, wsoff e) { return ws.u8(e) & 0x7f; }
uint8_t reg_byte(const Ws& ws) { return ws.u8(REG); }
bool reg_owns(const Ws& ws) { return reg_byte(ws) & ent::OWNS; }

void clear_register(const Ws& ws) {
  ws.w8(REG + ent::cls, 0);
  ws.w8(REG + ent::flags, 0);
  ws.w32(REG + ent::value, 0);
}

uint8_t symbol_kind(uint16_t ref, const Ws& ws) { return ws.u8(symentry(ref) + se::kind) & 0x7f; }

// The token read of state 14: the token before the cursor goes into the
// register and the cursor moves to its start. (Inline where a push reads on.)
[[gnu::always_inline]] inline void read_token_inline(Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  clear_register(ws);
  const wsoff line = ws[curline];
  uint32_t cur = ws[linecur] - 1;
  const uint8_t code = ws.u8(line + cur);
  const uint8_t pre = ws.u8(line + cur - 1);
  uint8_t cls;
  if (code & 1) {
    cls = _optran[code >> 1];
    ws.w8(REG + ent::value, pre);
    ws.w8(REG + ent::value + 1, code);
  } else {
    const uint16_t ref = uint16_t(pre << 8 | code);
    cur -= 1;
    const uint8_t kind = symbol_kind(ref, ws);
    cls = kind < _stran.size() ? _stran[kind] : kNoClass;
    set_entry_symref(ws, REG, ws.u8(REG + ent::cls), ws.u8(REG + ent::flags), ref);
  }
  ws[linecur] = cur;
  if (cls & 0x80) synter_class(ws_);
  ws.w8(REG + ent::cls, cls);
}

void read_token(Ws& ws) { read_token_inline(ws); }

// The offset at which the current line's part of the stack ends: the zero
// word at the stack base, or the lowest localisation record of the newest
// frame. Nothing of the line lies at or beyond it.
wsoff line_base(const Ws& ws) {
  const wsoff link = ws[sitop];
  if (ws.u32(link) == 0) return link;
  const wsoff F = link - 88;
  const uint32_t records = (ws[fnstate] >> 24) == kEvalFrameKind ? 1u : ws.u16(F) + 1u;
  return F - kLocalRecord * records;
}

// Start-code position of the statement that ends at `end` (offsets from the
// line).
uint32_t statement_start(wsoff line, uint32_t end, const Ws& ws) {
  uint32_t pos = tl::body;
  for (;;) {
    uint32_t field;
    const uint32_t len = stmt_length(line + pos, field, ws);
    if (len == 0 || pos + len >= end) return pos + field;
    pos += len;
  }
}

// State 14's test of a statement that begins with :ElseIf or :OrIf of an
// :If whose earlier branch has run: the statement is skipped. Returns the
// next state, or -1 to read the statement.
int skip_redundant_test(Ws& ws) {
  const uint8_t sc = ws[scstate];
  if (sc != 0xC5 && sc != 0xC9) return -1;
  const wsoff line = ws[curline];
  const int32_t level = ws.i16(line + tl::level);
  if (level < 0) return -1;
  const wsoff rec = sc_find_local_data(level, ws);
  if (rec == 0 || ws.u8(rec) != 254 || ws.u8(rec + 1) != 48 || ws.u32(rec + 8) == 0) return -1;
  ws[linecur] = statement_start(line, ws[linecur], ws);
  clear_register(ws);
  if (sc == 0xC5) return sc_elseif_redundant(ws);
  ws[scstate] = 0;
  clrstk(0, ws);
  return PS_NEXTSTMT;
}

// The value slot of a value entry: its own object, or its name's value word.
wsoff value_slot(wsoff e, const Ws& ws) {
  if (ws.u8(e) & ent::OWNS) return e + ent::value;
  return symentry(ent_symref(ws, e)) + se::value;
}

// The reductions of `_syntab`.
int reduce(uint32_t label, Ws& ws) {
  switch (label) {
    case A_XMNFN: return do_xmnfn(ws);
    case A_XDYFN: return do_xdyfn(ws);
    case A_EMPTYIDX: return do_xempty_index(ws);
    case A_AXIS: return do_xaxis(ws);
    case A_INDEX: return do_xindex(ws);
    case A_UMNOP: return do_xumnop(ws);
    case A_UDYOP: return do_xudyop(ws);
    case A_EACH: return do_xeach(ws);
    case A_PROD: return do_xprod(ws);
    case A_PRODRES: return do_xprod_res(ws);
    case A_RDCE: return do_xrdce(ws);
    case A_NONCE: noncer_1(ws);
    case A_SYNTAX24: synter(ws);
    case A_SYNTAX22: synter_badline(ws);
    case A_SYNTAX21: synter_noarray(ws);
    case A_SYNTAX23: synter_class(ws);
    case A_LARG: return do_xlarg(ws);
    case A_NEST: return do_xnest(ws);
    case A_MNDERFN: return do_xmn_derfn(ws);
    case A_DYDERFN: return do_xdy_derfn(ws);
    case A_ASGN: return do_xasgn(ws);
    case A_SHIFT: return do_syntlp();
    case A_MNPRIM: return xmnop_common(0, ws[stktop], ws);
    case A_DYPRIM: return xdyop_common(0, ws[stktop] + ent::SIZE, ws);
    case A_BRNCH: return do_xbrnch(ws);
    default: _qnd_flow_error_trap();
  }
}

// A left parenthesis meets its right-parenthesis marker (state 9).
int close_paren(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff marker = top + ent::SIZE;
  if (ws.u8(marker + 3) == 0) synter_badline(ws);
  const wsoff below = marker + ent::SIZE;
  if (ws.u8(below) == SC_CONTROL) {
    const wsoff frame = ent_value(ws, below);
    if (frame == 0) valer(ws);
    std::memcpy(ws.p(marker), ws.p(top), ent::SIZE);
    if (ws.u8(marker) & ent::OWNS) set_owner(ws, ent_value(ws, marker), marker, OWN_STACK);
    ws[stktop] = marker;
    if (ent_value(ws, frame) == 44) return sel_asgn_return(ws);
    synter_badline(ws);
  }
  if (reg_owns(ws)) noncer_1(ws);
  popst(ws);
  ws[stktop] += ent::SIZE;
  return PS_BIND;
}

// State 9: compare the bindings of the token and the two top entries.
int bind(Ws& ws) {
  const uint8_t k = reg_byte(ws) & 0x7f;
  const wsoff top = ws[stktop];
  const uint8_t t = cls_at(ws, top);
  const uint8_t s = cls_at(ws, top + ent::SIZE);
  if (t == s) {
    if (k == SC_DYOP) return dyop_nasty(ws);
    if (t == SC_VALUE) return do_xnest(ws);
  }
  const uint8_t a = binding(k, t);
  const uint8_t b = binding(t, s);
  if (b > a) return reduce(syntab_bound(t, s), ws);
  if (b < a || a > 0) return PS_PUSH;
  if (k == SC_LBRACKET) return do_xbuild_index(ws);
  if (k == SC_LPAREN) return s != SC_RPAREN ? do_xbuild_nest(ws) : close_paren(ws);
  if (t == SC_ASSIGN) return reduce(syntab(SC_ASSIGN, s), ws);
  if (k == SC_LINESTART) return PS_RESULT;
  if (t == SC_LINESTART) synter_badline(ws);
  return PS_PUSH;
}

// The operand set-up of state 10 for an operator name whose array operand is
// the value on top: the value moves one slot up, its old slot becomes a
// right-parenthesis marker, the name is pushed and the register becomes a
// left parenthesis.
void operator_array_operand(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff e = top - ent::SIZE;
  check_stack_room(e, ws);
  ws[stktop] = e;
  std::memcpy(ws.p(e), ws.p(top), ent::SIZE);
  if (ws.u8(e) & ent::OWNS) set_owner(ws, ent_value(ws, e), e, OWN_STACK);
  set_entry(ws, top, SC_RPAREN, 0, 0);
  ws.w8(top + ent::value + 1, 69);
  xpushx(ws);
  clear_register(ws);
  ws.w8(REG + ent::cls, SC_LPAREN);
  ws.w8(REG + ent::value + 1, 117);
}

// An indexed assignment to a system variable (state 10): only ⎕LX and ⎕FC
// may be its target, ⎕LX only with a value; ⎕FC without one first takes its
// default. The name is then pushed like a value.
void sysvar_indexed_target(Ws& ws) {
  const uint16_t ref = ent_symref(ws, REG);
  const wsoff value = ws.u32(symentry(ref) + se::value);
  if (ref == 2 * SV_LX && value != 0) return;
  if (ref == 2 * SV_FC) {
    if (value == 0) qfc_default(ws);
    return;
  }
  indxer(ws);
}

// The end of state 10: xpushx, then the next token read, as one step (the
// register is read once; what xpushx leaves in it the read overwrites).
void push_and_read(Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  const uint8_t c = reg_byte(ws);
  if (!fast_paths.parse) {
    xpushx(ws_);
    ws[tokcnt] += 1;
    read_token(ws_);
    return;
  }
  const uint8_t k = c & 0x7f;
  if (!(c & ent::OWNS) && (k == SC_VALUE || k == SC_BOUNDLEFT) &&
      symbol_kind(ent_symref(ws, REG), ws) == K_NOVALUE)
    error_et(E_VALUE, 3, 1, ws_);
  const wsoff e = ws[stktop] - ent::SIZE;
  check_stack_room(e, ws_);
  ws[stktop] = e;
  std::memcpy(ws.p(e), ws.p(REG), ent::SIZE);  // the register lies outside the stack
  if (c & ent::OWNS) set_owner(ws, ws.u32(REG + ent::value), e, OWN_STACK);
  ws[tokcnt] += 1;
  read_token_inline(ws_);
}

// A constant of one number (boolean, integer or float) read as xconfx reads
// it, its object laid at the heap top in a few steps where the room is there
// without compaction: the same object, register and line cursor. False,
// nothing changed, otherwise.
bool one_number_constant(Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  const wsoff line = ws[curline];
  const wsoff at = line + ws[linecur];
  const uint8_t type = ws.u8(at);
  if ((type != K_BOOL && type != K_INT && type != K_FLT) || ws.u16(at - 2) != 1) return false;
  const uint32_t bytes = type == K_FLT ? 8 : 4;
  const uint32_t size = uint32_t(objsize_for(4 + bytes));
  const wsoff o = ws[heaptop];
  if (uint64_t(ws[stktop]) <= uint64_t(o) + size + 100 + kMaxWsReserve) return false;
  const wsoff data = at - 2 - bytes;
  uint8_t* const ob = ws.p(o);
  auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
  put32(ob - 4, tokcls.off);
  put32(ob + obj::state, OWN_STACK | obj::NUMLIT);  // state, flags and cstruct
  put32(ob + obj::size, size);
  put32(ob + obj::type, type);  // type, its second byte and rank4
  std::memcpy(ob + obj::dims, ws.p(data), bytes);
  ws[heaptop] = uint32_t(o + size + 4);
  ws[linecur] = uint32_t(data - line);
  ws.w8(REG + ent::cls, ent::OWNS | SC_VALUE);
  ws.w8(REG + ent::flags, 0);
  ws.w32(REG + ent::value, o);
  return true;
}

// State 10: resolve the token in the register and push it.
int push_token(Ws& ws) {
  poll_tick(ws);
  ws[eflags] &= uint8_t(~0x01);
  const uint8_t k = reg_byte(ws) & 0x7f;
  const wsoff top = ws[stktop];
  const uint8_t tb = ws.u8(top);
  switch (k) {
    case SC_CONST: {
      if ((tb & 0x7f) == SC_ASSIGN) synter_badline(ws);
      if ((tb & 0x7f) == SC_INDEXLIST) {
        const uint8_t type = ws.u8(ws[curline] + ws[linecur]);
        if (!(get_qcs(ws) & 0x01) && type != K_STR) {
          ws[tokcnt] -= 1;
          ranker(ws);
        }
      }
      // (State 19 then finds a value in the register and pushes it.)
      if (fast_paths.parse && one_number_constant(ws)) return PS_PUSH;
      return xconfx(ws);
    }
    case SC_NILADIC:
      return tb == SC_ASSIGN ? do_xasgn(ws) : xnilfn(ws);
    case SC_SYSVAR: {
      if ((tb & 0x7f) == SC_ASSIGN) return do_xasgn(ws);
      if ((tb & 0x7f) == SC_INDEXLIST && cls_at(ws, top + ent::SIZE) == SC_ASSIGN) {
        sysvar_indexed_target(ws);
        break;
      }
      return xsvref(ws);
    }
    case SC_MONOP:
    case SC_DYOP: {
      const uint8_t s = cls_at(ws, top + ent::SIZE);
      if ((tb & 0x7f) == SC_VALUE && (s == SC_PRIM || s == SC_FNNAME || s == SC_DERIVED)) {
        operator_array_operand(ws);
        return PS_BIND;
      }
      break;
    }
    default:
      break;
  }
  push_and_read(ws);
  return PS_BIND;
}

// State 19: an empty statement leaves only the line start on the stack.
int empty_test(Ws& ws) {
  if ((reg_byte(ws) & 0x7f) != SC_LINESTART) return PS_PUSH;
  if (!is_primer(0, ws)) synter_badline(ws);
  if (ws.u8(ws[curline] + obj::flags) & obj::F_TRACE) {
    tchdck(ws);
    crlm(0, ws);
  }
  clrstk(0, ws);
  return PS_NEXTSTMT;
}

// State 16.
int next_statement(Ws& ws) {
  wsoff pos, line;
  uint32_t len;
  if (eolck(pos, len, line, ws)) return PS_EOL;
  const wsoff e = ws[stktop] - ent::SIZE;
  ws[stktop] = e;
  set_entry(ws, e, SC_RPAREN, 0, 0);
  ws[linecur] = pos + len;
  return PS_READ;
}

// State 14.
int read_first(Ws& ws) {
  if (int st = skip_redundant_test(ws); st >= 0) return st;
  ws[atncnt] = 1024;
  ws[atnint] = 1024;
  ws[scstate] = 0;
  if (fast_paths.statement && !reg_owns(ws))
    if (const int st = fast_statement(ws); st >= 0) return st;
  ws[tokcnt] += 1;
  if (reg_owns(ws)) noncer_1(ws);
  read_token(ws);
  return PS_EMPTY;
}

// State 13.
int begin_line(Ws& ws) {
  const wsoff ln = ws[lastline];
  if (ln == 0) syserr(ws);
  ws[lastline] = 0;
  ws[scstate] = 0;
  ws[istate] |= IS_EXEC;
  linsu(ln, ws);
  return PS_READ;
}

// Displays the values above the line start, top first, on one line (state
// 17, step 5); the entries may only be values and semicolons.
void display_several(Ws& ws) {
  for (wsoff e = ws[stktop];; e += ent::SIZE) {
    const uint8_t c = ws.u8(e);
    if (c == SC_RPAREN && ws.u8(e + 3) == 0) break;
    if (c != (ent::OWNS | SC_VALUE) && c != SC_VALUE && c != SC_SEMI) synter_badline(ws);
  }
  ws[xflags] |= 0x80;
  for (wsoff e = ws[stktop];; e += ent::SIZE) {
    const uint8_t c = ws.u8(e);
    if (c == SC_RPAREN && ws.u8(e + 3) == 0) break;
    if ((c & 0x7f) == SC_VALUE) display_array(value_slot(e, ws), ws);
  }
  crlm(0, ws);
  ws[xflags] &= uint8_t(~0x80);
  clrstk(0, ws);
}

}  // namespace

void free_curline(Ws& ws) {
  const wsoff o = ws[curline];
  ws[curline] = 0;
  mgarb(o, ws);
}

void get_token(Ws& ws) {
  ws[tokcnt] += 1;
  if (reg_owns(ws)) noncer_1(ws);
  read_token(ws);
}

wsoff xpushx(Ws& ws) {
  const uint8_t c = reg_byte(ws);
  if (!(c & ent::OWNS) && ((c & 0x7f) == SC_VALUE || (c & 0x7f) == SC_BOUNDLEFT) &&
      symbol_kind(ent_symref(ws, REG), ws) == K_NOVALUE)
    error_et(E_VALUE, 3, 1, ws);
  const wsoff e = stack(REG, ws);
  ws.w8(REG + ent::cls, uint8_t(c & 0x7f));
  return e;
}

wsoff stack(wsoff src, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  const wsoff e = ws[stktop] - ent::SIZE;
  check_stack_room(e, ws_);
  ws[stktop] = e;
  // Through a copy, as src may overlap the new entry (inline, unlike a call
  // of memmove); the class and value are tested from the copy, not read back
  // from the entry just written.
  uint8_t entry[ent::SIZE];
  std::memcpy(entry, ws.p(src), ent::SIZE);
  std::memcpy(ws.p(e), entry, ent::SIZE);
  if (entry[ent::cls] & ent::OWNS) {
    uint32_t value;
    std::memcpy(&value, entry + ent::value, 4);
    set_owner(ws, value, e, OWN_STACK);
  }
  return e;
}

wsoff push_fake(Ws& ws) { return push_entry(0, 0, 0, ws); }

wsoff push_primer(Ws& ws) { return push_entry(_primer[0], 0, 0, ws); }

void popst(Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  if (reg_owns(ws)) noncer_1(ws_);
  const wsoff e = ws[stktop];
  std::memcpy(ws.p(REG), ws.p(e), ent::SIZE);
  ws[stktop] = e + ent::SIZE;
  if (reg_owns(ws)) {
    const wsoff o = ws[tokval];
    ws.w32(o - 4, REG);
    ws.w8(o + obj::state, OWN_STACK);
  }
}

wsoff clrstk(wsoff x, Ws& ws) {
  const wsoff base = line_base(ws);
  wsoff last = x;
  for (;;) {
    const wsoff e = ws[stktop];
    if (uint64_t(e) + ent::SIZE > base) break;
    const uint8_t c = ws.u8(e);
    ws[stktop] = e + ent::SIZE;
    if (c & ent::OWNS) {
      const wsoff o = ent_value(ws, e);
      if (o != 0) {
        mgarb(o, ws);
        last = o;
      }
    }
    if (c == SC_RPAREN && ws.u8(e + 3) == 0) break;
  }
  if (reg_owns(ws)) {
    const wsoff o = ws[tokval];
    mgarb(o, ws);
    last = o;
    ws.w8(REG + ent::cls, 0);
    ws.w8(REG + ent::flags, 0);
  }
  return last;
}

void empty_token_register(Ws& ws) {
  if (reg_owns(ws)) mgarb(ws[tokval], ws);
  std::memset(ws.p(REG), 0, ent::SIZE);
}

int eolck(wsoff& pos, uint32_t& len, wsoff& line, Ws& ws) {
  line = ws[curline];
  const bool longform = be16(ws.p(line + tl::body)) == 0xFFFF;
  const wsoff field = ws[linecur] - (longform ? 6 : 2);
  uint32_t fsz;
  const uint32_t thislen = stmt_length(line + field, fsz, ws);
  pos = field + thislen;
  uint32_t nsz;
  len = stmt_length(line + pos, nsz, ws);
  if (len == 0) return 1;
  ws[scstate] = stmt_scstate(line + pos, ws);
  return 0;
}

int xconfx(Ws& ws) {
  wsoff line = ws[curline];
  const wsoff at = line + ws[linecur];
  const uint8_t type = ws.u8(at);
  wsoff cur = at;
  const uint32_t n = skpsll(cur, ws);
  if (type == K_COMMENT) {
    ws[linecur] = cur - n - line;
    ws[tokcnt] += 1;
    if (reg_owns(ws)) noncer_1(ws);
    read_token(ws);
    return PS_EMPTY;
  }
  uint64_t bytes;
  uint8_t otype = type;
  switch (type) {
    case K_BOOL: bytes = 4 * ((uint64_t(n) + 31) / 32); break;
    case K_INT: bytes = 4 * uint64_t(n); break;
    case K_FLT: bytes = 8 * uint64_t(n); break;
    case K_STR:
    case K_DQSTR:
      bytes = n;
      otype = T_CHR;
      break;
    default: syserr(ws);
  }
  const uint32_t datarel = uint32_t(cur - bytes - line);
  const uint32_t rank = n == 1 ? 0 : 1;
  const wsoff o = getspc(4 + 4 * rank + bytes, ws);  // may move the line
  line = ws[curline];
  ws.w8(o + obj::type, otype);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, uint16_t(4 * rank));
  if (rank) ws.w32(o + obj::dims, n);
  if (bytes == 4)  // (one integer, or up to 32 booleans: without a call)
    ws.w32(o + obj::dims + 4 * rank, ws.u32(line + datarel));
  else
    std::memcpy(ws.p(o + obj::dims + 4 * rank), ws.p(line + datarel), bytes);
  ws.w8(o + obj::state, uint8_t(OWN_STACK | (otype == T_CHR ? 0 : obj::NUMLIT)));
  ws[linecur] = datarel;
  ws.w8(REG + ent::cls, ent::OWNS | SC_VALUE);
  ws.w8(REG + ent::flags, 0);
  ws.w32(REG + ent::value, o);
  return PS_EMPTY;
}

int xrsltp(Ws& ws) {
  const wsoff top = ws[stktop];
  if (ws.u8(top) == SC_BRANCH) return do_xbrnch(ws);

  if (ws[istate] & IS_EVAL) {
    wsoff pos, line;
    uint32_t len;
    const uint8_t sc = ws[scstate];
    if (eolck(pos, len, line, ws)) {
      if (cls_at(ws, top) != SC_VALUE || !is_primer(1, ws)) synter_badline(ws);
      // The value entry is taken with it: the frame's pop moves the stack top.
      uint8_t value[ent::SIZE];
      std::memcpy(value, ws.p(top), ent::SIZE);
      const wsoff ended = ws[curline], level = ws[sitop];
      free_curline(ws);
      const bool was_xeq = ws[istate] & IS_XEQ;
      const uint8_t kind = ws[lnkind];
      uint16_t type;
      wsoff frame;
      quadus(type, frame, ws);
      const bool owned = value[0] & ent::OWNS;
      wsoff obj;
      std::memcpy(&obj, value + ent::value, 4);
      if (!(ws[istate] & IS_IMMED) && ws[curlno] < 0) {
        if (owned) mgarb(obj, ws);
        return xbrn3(ws);
      }
      if (!was_xeq) {
        // Evaluated input: the value becomes the token of the enclosing line.
        // A branch typed at the prompt left no value: the input ends as a
        // line without value does.
        if (owned && obj == 0) return do_quadin(PS_EOL, ws);
        std::memcpy(ws.p(REG), value, ent::SIZE);
        if (owned) {
          set_owner(ws, obj, REG, OWN_STACK);
          // ⎕ stands for its value as a name does: a strand or constant typed
          // at the prompt joins a strand around the ⎕ as one item.
          ws.w8(obj + obj::state, uint8_t(ws.u8(obj + obj::state) & ~obj::NUMLIT));
        }
        return PS_PUSH;
      }
      if (kind == XK_EC) return owned && obj == 0 ? quadec_3(ws) : quadec_1(value, ws);
      if (owned && obj == 0) return xeqe(ws);
      // The value takes the place of the placeholder that the execute pushed.
      const wsoff e = ws[stktop];
      std::memcpy(ws.p(e), value, ent::SIZE);
      if (owned) set_owner(ws, obj, e, OWN_STACK);
      if (kind == XK_XEQ) keep_executed_value(ended, level, e, ws);
      return PS_CALLDONE;
    }
    ws[scstate] = sc;
  }

  if (ws.u8(ws[curline] + obj::flags) & obj::F_TRACE) {
    tchdck(ws);
    display_several(ws);
    return PS_NEXTSTMT;
  }
  if (cls_at(ws, top) == SC_VALUE && is_primer(1, ws)) {
    if (ent_flags(ws, top) != 0) {
      if (ws.u8(top) & ent::OWNS) mgarb(ent_value(ws, top), ws);
      ws[stktop] = top + 2 * ent::SIZE;
    } else {
      display_array(value_slot(top, ws), ws);
      clrstk(0, ws);
    }
    return PS_NEXTSTMT;
  }
  display_several(ws);
  return PS_NEXTSTMT;
}

int eol(Ws& ws) {
  ws[istate] &= uint16_t(~IS_PARSING);
  const wsoff ended = ws[curline];
  free_curline(ws);
  if (!(ws[istate] & IS_IMMED)) return next_function_line(ended, ws);
  if (!(ws[istate] & IS_EVAL)) return PS_LEAVE;
  const bool was_xeq = ws[istate] & IS_XEQ;
  const uint8_t kind = ws[lnkind];
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  if (kind == XK_EC) return quadec_3(ws);
  if (!was_xeq) return do_quadin(PS_EOL, ws);
  // An executed line without a value: its captured command output, if any.
  return xeqe(ws);
}

int eolfnx(Ws& ws) { return next_function_line(0, ws); }

namespace {

int next_function_line(wsoff ended, Ws& ws) {
  compact_early(ws);
  wsoff stored = 0;
  for (wsoff after = 0;;) {
    // `after`: the line run in place just before, or the stored line of the
    // working copy that ended, when the next line follows it (nothing has
    // moved since).
    ws[curlno] += 1;
    if (ended != 0) {
      after = line_of_copy(ended, ws[curlno] - 1, ws);
      ended = 0;
    }
    if (after != 0 && ws[curlno] >= 1) {
      stored = ws.u32(after + tl::next);
      if (stored == 0) break;
    } else if (ws[curlno] < 1 || !xffndl(stored, ws[curlno], ws)) {
      break;
    }
    line_poll(ws);
    // A line of one simple statement runs in place, without a working copy.
    const int32_t n = ws[curlno];
    if (!fast_paths.statement || (ws[dflags] & 0x10) || (ws[lnflags] & 0x01)) return begin_copy(stored, ws);
    const LineRun run = fast_line(stored, ws);
    if (run == LineRun::NotTaken) return begin_copy(stored, ws);
    if (run == LineRun::OnCopy) return PS_READ;
    after = ws[curlno] == n ? stored : fast_line_resume(ws);
  }
  // The function ends.
  ws[dflags] &= uint8_t(~0x10);
  const uint8_t kind = xfnclr(ws);
  if (!(ws[istate] & IS_IMMED) && ws[curlno] < 0) {
    xbrn(ws);
    return PS_EOL;
  }
  if (kind != 0 && kind != 3) {
    ws[tokcnt] += 1;
    if (ws.u8(ws[stktop] + ent::SIZE) == SC_CONTROL) return x_do_next_opr(ws);
    return PS_BIND;
  }
  popst(ws);
  return PS_PUSH;
}

// A working copy of the stored line, begun.
int begin_copy(wsoff stored, Ws& ws) {
  const wsoff copy = copy_function_line(stored, ws);
  const uint8_t lflags = ws.u8(copy + obj::flags);
  ws[lastline] = copy;
  set_owner(ws, copy, lastline.off, OWN_WORD);
  clear_register(ws);

  if (ws[dflags] & 0x10) {
    ws[dflags] &= uint8_t(~0x10);
    if (lflags & obj::F_TRACE) ws[dflags] |= 0x08;
    return PS_BEGIN;
  }
  if ((!(lflags & obj::F_STOP) && !(ws[lnflags] & 0x01)) || (ws[istate] & IS_NOSTOP)) {
    if (lflags & obj::F_TRACE) ws[dflags] |= 0x08;
    return PS_BEGIN;
  }
  const uint32_t sym = ws[curfn] == 65535 ? 0 : 8u * ws[curfn];
  const int reply = sup_break(sym, ws[curlno], (lflags & obj::F_STOP) ? 0 : 1, 0, ws);
  if (reply == 2) return PS_BEGIN;
  if (reply == 0) {
    sup_attn(0, ws);
    crlm(0, ws);
    fnsub(ws);
    sup_attn(ws[atnset], ws);
  }
  ws[lnflags] = 0;
  ws[istate] |= IS_IMMED;
  return PS_EOL;
}

}  // namespace

wsoff copy_function_line(wsoff& stored, Ws& ws) {
  // The stored line keeps its symbol uses.
  const uint32_t size = obj_size(ws, stored);
  const int32_t line_no = ws[curlno];
  const wsoff top = ws[heaptop];
  const wsoff copy = getspc(size - 8, ws);
  // The stored line moved if the space was made by compaction, which lowers
  // the heap top: the copy then lies below where the top was.
  if (copy != top) xffndl(stored, line_no, ws);
  std::memcpy(ws.p(copy + 8), ws.p(stored + 8), size - 8);
  ws.w16(copy + obj::cstruct, ws.u16(stored + obj::cstruct));
  ws.w8(copy + obj::flags, ws.u8(stored + obj::flags) & (obj::F_TRACE | obj::F_STOP | obj::F_SELFCONT));
  ws.w32(copy + tl::next, 0);
  if (!fast_paths.parse) return copy;
  copy_record(copy) = {copy, ws.base, stored, running_function(ws), line_no, heap_moves, line_frees};
  return copy;
}

int do_xlarg(Ws& ws) {
  const wsoff top = ws[stktop];
  ws.w8(top, uint8_t((ws.u8(top) & ent::OWNS) | SC_BOUNDLEFT));
  return PS_BIND;
}

int do_syntlp() { return PS_PUSH; }

void syntax(int state, Ws& ws) {
  int st = state;
  for (;;) {
    switch (st) {
      case PS_DYCALL: {
        poll_tick(ws);
        const wsoff fn = ws[stktop] + ent::SIZE;
        const uint8_t c = cls_at(ws, fn);
        st = c == SC_PRIM ? xdyop_common(0, fn, ws) : c == SC_FNNAME ? do_xdyfn(ws) : do_xdy_derfn(ws);
        break;
      }
      case PS_MNCALL: {
        poll_tick(ws);
        const wsoff fn = ws[stktop];
        const uint8_t c = cls_at(ws, fn);
        st = c == SC_PRIM ? xmnop_common(0, fn, ws) : c == SC_FNNAME ? do_xmnfn(ws) : do_xmn_derfn(ws);
        break;
      }
      case PS_CALLDONE: st = do_xmnopd(ws); break;
      case PS_DYPRIM: st = xdyop_common(0, ws[stktop] + ent::SIZE, ws); break;
      case PS_BIND: st = bind(ws); break;
      case PS_PUSH: st = push_token(ws); break;
      case PS_FNLINE: st = eolfnx(ws); break;
      case PS_BEGIN: st = begin_line(ws); break;
      case PS_READ: st = read_first(ws); break;
      case PS_EOL:
        if (statement_probe) statement_probe(st, ws);
        st = eol(ws);
        break;
      case PS_NEXTSTMT:
        if (statement_probe) statement_probe(st, ws);
        st = next_statement(ws);
        break;
      case PS_RESULT: st = xrsltp(ws); break;
      case PS_EMPTY: st = empty_test(ws); break;
      case PS_LEAVE:
        ws[istate] &= uint16_t(~IS_EXEC);
        crlm(0, ws);
        return;
      default:
        syserr(ws);
    }
  }
}

}  // namespace zolt
