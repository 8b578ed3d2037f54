// The statements of a function line that the parser would reduce to one
// scalar function on two one-element numbers, assigned to a name, taken as a
// branch condition or as a :While test, the ends of :While and :For loops,
// a name assigned the kept value of ⍎ of a constant text or a call of a
// function whose one line is such a statement (which then runs without a
// frame): read straight from the token line and done in a few steps. Every
// check comes first; when one fails nothing has changed and the general path
// runs the statement. When all pass, the statement leaves the value, the
// symbol table, the stack and the parser's fields (token count, cursor,
// register, operation fields) exactly as the general path leaves them; only
// the temporary objects that the general path makes and drops (the
// constants' copies, the intermediate results) are not made, and the poll
// counter, reloaded at every statement, is lowered by the usual count.
#include "interp/kernel/fast_statement.h"

#include <cmath>
#include <cstring>

#include "interp/kernel/assign.h"
#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/loops.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/execute.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;  // the token register

// Token codes of the statements taken.
constexpr uint8_t kAssign = 183;  // ←
constexpr uint8_t kBranch = 187;  // →
constexpr uint8_t kLParen = 117;  // (
constexpr uint8_t kRParen = 69;   // )
constexpr uint8_t kSlash = 95;    // / (compress)
constexpr uint8_t kExecute = 0x31;  // ⍎
constexpr uint8_t kStart = 1;     // the start code of a statement
constexpr uint8_t kNoPrim = 0xFF;  // no primitive was called

// The control lines taken.
enum Control : uint8_t {
  CT_NONE,
  CT_WHILE,       // :While whose condition holds: the loop's record set up
  CT_END_WHILE,   // the end of a :While loop: its line runs again
  CT_FOR_NEXT,    // the end of a :For loop with items left: the next in place
  CT_FOR_DONE,    // the end of a :For loop without items left
};

enum Op : uint8_t { OP_NONE, OP_PLUS, OP_MINUS, OP_TIMES, OP_MAX, OP_MIN, OP_LT, OP_LE, OP_EQ, OP_GE, OP_GT, OP_NE };

Op op_of(uint8_t code) {
  switch (code) {
    case 91: return OP_PLUS;
    case 191: return OP_MINUS;
    case 123: return OP_TIMES;
    case 167: return OP_MAX;
    case 137: return OP_MIN;
    case 71: return OP_LT;
    case 73: return OP_LE;
    case 75: return OP_EQ;
    case 189: return OP_GE;
    case 77: return OP_GT;
    case 85: return OP_NE;
    default: return OP_NONE;
  }
}

int64_t apply(Op op, int64_t a, int64_t b) {
  switch (op) {
    case OP_PLUS: return a + b;
    case OP_MINUS: return a - b;
    case OP_TIMES: return a * b;
    case OP_MAX: return a > b ? a : b;
    case OP_MIN: return a < b ? a : b;
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_EQ: return a == b;
    case OP_GE: return a >= b;
    case OP_GT: return a > b;
    case OP_NE: return a != b;
    default: return 0;
  }
}

// A one-element operand read backwards from the token line: a name whose
// value is a boolean, integer or float scalar, or a constant of one element.
struct Operand {
  uint8_t type = 0;
  bool constant = false;
  int32_t i = 0;  // booleans and integers
  double d = 0;   // floats

  double as_double() const { return type == T_FLT ? d : double(i); }
};

// The element at `data` of storage type x.type into x.
bool element(wsoff data, Operand& x, const Ws& ws) {
  switch (x.type) {
    case T_BOOL: x.i = int32_t(ws.u32(data) >> 31); return true;
    case T_INT: x.i = ws.i32(data); return true;
    case T_FLT: x.d = ws.at<double>(data); return true;
    default: return false;
  }
}

// The value of a variable's object as an operand: a boolean, integer or
// float scalar.
bool operand_of(wsoff o, Operand& x, const Ws& ws) {
  if (o == 0 || ws.u16(o + obj::rank4) != 0) return false;
  x.type = obj_type(ws, o);
  x.constant = false;
  return element(o + obj::dims, x, ws);
}

// The names in a function's header: result, left argument (0 for none),
// function, right argument.
struct HeaderNames {
  uint16_t res = 0, larg = 0, fn = 0, arg = 0;
};

// An argument of a call without a frame: its name (0 for none), and the
// value the name has inside the call, when it has one that a statement
// taken can read.
struct CallArg {
  wsoff sym = 0;
  bool readable = false;
  Operand value;
};

// While a call's one line is planned: its arguments' names as they would be
// inside the call, and the result's name (without a value). Zero otherwise.
struct CallNames {
  CallArg left, right;
  wsoff result = 0;
};
// The names of the call being planned, or null (each task plans on its own
// thread).
thread_local const CallNames* call_names = nullptr;

// Reads the operand whose last byte is at line + cur; moves cur before it.
bool read_operand(wsoff line, uint32_t& cur, Operand& x, const Ws& ws) {
  if (cur < tl::body + 2) return false;
  const uint8_t code = ws.u8(line + cur);
  if (!(code & 1)) {
    const uint16_t ref = uint16_t(ws.u8(line + cur - 1) << 8 | code);
    const wsoff sym = symentry(ref);
    cur -= 2;
    if (const CallNames* n = call_names; n && (sym == n->right.sym || sym == n->left.sym || sym == n->result)) {
      const CallArg& a = sym == n->right.sym ? n->right : n->left;
      if (sym != a.sym || !a.readable) return false;
      x = a.value;
      return true;
    }
    const uint8_t kind = ws.u8(sym + se::kind) & 0x7f;
    return (kind == K_VAR || kind == K_LABEL) && operand_of(ws.u32(sym + se::value), x, ws);
  }
  switch (code) {
    case K_BOOL: x.type = T_BOOL; break;
    case K_INT: x.type = T_INT; break;
    case K_FLT: x.type = T_FLT; break;
    default: return false;
  }
  wsoff c = line + cur;
  if (skpsll(c, ws) != 1) return false;
  const wsoff data = c - (x.type == T_FLT ? 8 : 4);
  x.constant = true;
  cur = data - line - 1;
  return element(data, x, ws);
}

// `A f B` read backwards from cur: the value and storage type of the result
// that the general path gives it, or false.
struct Scalar {
  uint8_t type;
  uint8_t prim;     // the primitive number of f
  bool redone;      // an integer result overflowed and was redone in floating point
  int32_t i;
  double d;
  uint32_t consts;  // constants among the operands
};

bool read_dyadic(wsoff line, uint32_t& cur, Scalar& z, const Ws& ws) {
  Operand a, b;
  if (!read_operand(line, cur, b, ws)) return false;
  const Op op = op_of(ws.u8(line + cur));
  if (op == OP_NONE) return false;
  z.prim = prim_number(ws.u8(line + cur));
  cur -= 1;
  if (!read_operand(line, cur, a, ws)) return false;
  z.consts = uint32_t(a.constant) + uint32_t(b.constant);
  z.redone = false;
  // The result type rule of the scalar functions: booleans where the
  // function gives them, else integers while both arguments are, else floats.
  const uint32_t flags = _opflg[z.prim];
  if (flags & 0x10) return false;
  const bool arith = op == OP_PLUS || op == OP_MINUS || op == OP_TIMES;
  if (a.type != T_FLT && b.type != T_FLT) {
    const int64_t v = apply(op, a.i, b.i);
    if (flags & 0x04) {
      if (v != 0 && v != 1) return false;
      z.type = T_BOOL;
      z.i = int32_t(v);
      return true;
    }
    if (v == int32_t(v)) {
      z.type = T_INT;
      z.i = int32_t(v);
      return true;
    }
    if (!arith) return false;
    z.redone = true;  // the overflow's redo: the same operation on doubles
  } else if (!arith || (flags & 0x04)) {
    return false;
  }
  const double x = a.as_double(), y = b.as_double();
  const double v = op == OP_PLUS ? x + y : op == OP_MINUS ? x - y : x * y;
  if (std::isnan(v) || std::isinf(v)) return false;  // DOMAIN ERROR on the general path
  z.type = T_FLT;
  z.d = v + 0.0;  // never a negative zero
  return true;
}

// What a statement taken does, found before anything changes.
struct Plan {
  bool branch;
  uint32_t start;   // the start code's offset in the line
  uint32_t tokens;  // tokens read by the general path
  uint32_t ticks;   // poll ticks of the general path
  uint8_t prim;     // the last primitive the general path calls, or kNoPrim
  Scalar z;         // an assignment's value
  wsoff sym;        // an assignment's variable
  uint16_t ref;
  bool go;          // a branch taken, to line n
  int32_t n;
  uint8_t control;  // a control line (Control), or CT_NONE
  wsoff rec;        // its level record
  wsoff var;        // a :For loop's variable (symbol entry) and list
  wsoff list;
  uint32_t item;    // the list's next item
  const KeptLine* kept = nullptr;  // N←⍎C: the text's kept line, whose value N takes
  wsoff place;      // and the stack entry that the general path's ⍎ fills
  uint8_t call = 0;  // N←F B (1) or N←A F B (2): z is the value of F's one statement
  HeaderNames names;  // F's header
};

// `N←` that starts a statement, read backwards from cur (on the arrow): N a
// variable or a name without a value.
bool plan_target(wsoff line, uint32_t& cur, Plan& p, const Ws& ws) {
  if (ws.u8(line + cur) != kAssign) return false;
  cur -= 1;
  const uint8_t code = ws.u8(line + cur);
  if (code & 1) return false;
  const uint16_t ref = uint16_t(ws.u8(line + cur - 1) << 8 | code);
  cur -= 2;
  if (ws.u8(line + cur) != kStart) return false;
  const wsoff sym = symentry(ref);
  const uint8_t kind = ws.u8(sym + se::kind);
  const bool localised = kind & 0x80;
  if (call_names != nullptr ? sym != call_names->result
                             : (kind & 0x7f) != K_VAR &&
                                   ((kind & 0x7f) != K_NOVALUE || (!localised && ws.u16(sym + se::uses) == 65535)))
    return false;
  p.branch = false;
  p.start = cur;
  p.sym = sym;
  p.ref = ref;
  return true;
}

// N←A f B; `top` is the stack top the statement starts from.
bool plan_assignment(wsoff line, uint32_t cur, wsoff top, Plan& p, const Ws& ws) {
  Scalar& z = p.z;
  if (!read_dyadic(line, cur, z, ws)) return false;
  if (!plan_target(line, cur, p, ws)) return false;
  // Room at the heap top without compaction; else the general path makes it
  // (or reports WS FULL) as it always does.
  const uint32_t bytes = z.type == T_FLT ? 12 : 8;
  if (uint64_t(top) <= uint64_t(ws[heaptop]) + objsize_for(bytes) + 100 + ws_reserve(ws)) return false;
  p.tokens = 5;
  p.ticks = 5 + z.consts;
  p.prim = z.prim;
  return true;
}

// N←⍎C, C a character constant whose text's value is kept from an earlier
// run: N takes that value, with what the execute leaves behind.
bool plan_execute(wsoff line, uint32_t cur, wsoff top, Plan& p, Ws& ws) {
  if (!fast_paths.execute || ws.u8(line + cur) != K_STR || ws[xeqcall] != 0) return false;
  wsoff c = line + cur;
  const uint32_t n = skpsll(c, ws);
  if (n == 0 || c - line < tl::body + n + 5) return false;
  const wsoff text = c - n;
  cur = text - line - 1;
  if (ws.u8(line + cur) != kExecute) return false;
  cur -= 1;
  if (!plan_target(line, cur, p, ws)) return false;
  const KeptLine* k = kept_line(ws.p(text), n);
  if (k == nullptr || !kept_constant(*k)) return false;
  // The entries the general path stacks: the target, the arrow's register,
  // the text, the function, an empty left argument and the placeholder.
  p.place = top - 4 * ent::SIZE;
  if (!kept_value_ready(*k, p.place, ws)) return false;
  p.kept = k;
  p.tokens = 4;
  p.ticks = 4;
  p.prim = kNoPrim;
  p.z.redone = false;
  return true;
}

// →(A f B)/C and →C, C a one-element boolean or integer.
bool plan_branch(wsoff line, uint32_t cur, Plan& p, const Ws& ws) {
  Operand target;
  if (!read_operand(line, cur, target, ws) || target.type == T_FLT) return false;
  p.tokens = 2;
  p.ticks = 2 + target.constant;
  p.prim = kNoPrim;
  p.go = true;
  p.z.redone = false;
  if (ws.u8(line + cur) == kSlash) {
    cur -= 1;
    if (ws.u8(line + cur) != kRParen) return false;
    cur -= 1;
    Scalar z;
    if (!read_dyadic(line, cur, z, ws) || z.type != T_BOOL) return false;
    if (ws.u8(line + cur) != kLParen) return false;
    cur -= 1;
    p.tokens = 8;
    p.ticks = 9 + z.consts + target.constant;
    p.prim = prim_number(kSlash);
    p.go = z.i != 0;
  }
  if (ws.u8(line + cur) != kBranch) return false;
  cur -= 1;
  if (ws.u8(line + cur) != kStart) return false;
  p.n = target.i;
  // Left to the general path: a branch outside a running function line and
  // a branch to the line itself (which runs it again in place).
  if (p.go && (ws.u32(ws[sitop]) == 0 || ws[curlno] < 0 || p.n == ws[curlno])) return false;
  p.branch = true;
  p.start = cur;
  return true;
}

// The level record of a line that is not self-contained, holding a
// structure of the given kind (any kind for SK_NONE); 0 when there is none.
wsoff level_record(wsoff line, uint8_t kind, Ws& ws) {
  if (ws.u8(line + obj::flags) & obj::F_SELFCONT) return 0;
  const int32_t level = ws.i16(line + tl::level);
  if (level < 0) return 0;
  const wsoff rec = sc_find_local_data(level, ws);
  if (rec == 0 || ws.u8(rec + lcl::marker) != lcl::MARKER) return 0;
  return kind == SK_NONE || ws.u8(rec + lcl::kind) == kind ? rec : 0;
}

// :EndWhile, :EndFor or :End alone on a line of a loop: a :While loop's line
// runs again; a :For loop's variable takes the next item in place (when its
// value is a scalar of the list's type) or the loop ends.
bool plan_end(wsoff line, uint32_t cur, Plan& p, Ws& ws) {
  const uint8_t t = ws.u8(line + cur);
  if ((t != ST_ENDWHILE && t != ST_ENDFOR && t != ST_END) || ws.u8(line + cur - 1) != kStart) return false;
  p.start = cur - 1;
  p.tokens = 1;
  p.ticks = 1;
  p.prim = kNoPrim;
  p.branch = false;
  if (t != ST_ENDFOR) {
    if ((p.rec = level_record(line, SK_WHILE, ws)) != 0) {
      p.control = CT_END_WHILE;
      return true;
    }
    if (t == ST_ENDWHILE) return false;
  }
  if ((p.rec = level_record(line, SK_FOR, ws)) == 0) return false;
  const wsoff L = ws.u32(p.rec + lcl::object);
  if (L == 0 || obj_rank(ws, L) != 1) return false;
  const uint32_t i = uint32_t(ws.i32(p.rec + lcl::counter));
  if (i >= obj_dim(ws, L, 0)) {
    p.control = CT_FOR_DONE;
    return true;
  }
  // The general path's replacement in place: an item after the first, of a
  // simple list, into a variable whose value is a scalar of the list's type.
  const uint8_t type = obj_type(ws, L);
  const wsoff e = symentry(ws.u16(L + obj::cstruct));
  if (i == 0 || type == T_NEST || type == T_16 || (ws.u8(e + se::kind) & 0x7f) != K_VAR) return false;
  const wsoff v = ws.u32(e + se::value);
  if (v == 0 || obj_rank(ws, v) != 0 || obj_type(ws, v) != (type == T_PROG ? uint8_t(T_INT) : type)) return false;
  p.control = CT_FOR_NEXT;
  p.var = e;
  p.list = L;
  p.item = i;
  return true;
}

// :While A f B whose condition holds.
bool plan_while(wsoff line, uint32_t cur, Plan& p, Ws& ws) {
  Scalar z;
  if (!read_dyadic(line, cur, z, ws) || z.type != T_BOOL || z.i != 1) return false;
  if (ws.u8(line + cur) != ST_WHILE || ws.u8(line + cur - 1) != kStart) return false;
  // The record of the line's level, set up for the loop whatever it held.
  if ((p.rec = level_record(line, SK_NONE, ws)) == 0) return false;
  p.start = cur - 1;
  p.tokens = 4;
  p.ticks = 4 + z.consts;
  p.prim = z.prim;
  p.z = z;
  p.branch = false;
  p.control = CT_WHILE;
  return true;
}

bool plan(wsoff line, uint32_t end, wsoff top, Plan& p, Ws& ws);


// A call without a frame of the function `object`: its header's names and
// its arguments.
struct Call {
  wsoff object;
  HeaderNames names;
  CallArg left, right;  // their names are set by plan_body
};

// The one statement of the one line of the function called, planned as a
// call without a frame runs it: with the arguments' names bound to their
// values and the result's without a value, the state its frame gives, and
// the result as its target.
bool plan_body(Call& c, wsoff top, Plan& p, Ws& ws) {
  const uint16_t res = c.names.res, larg = c.names.larg, arg = c.names.arg, fn = c.names.fn;
  if (res == 0 || arg == 0 || res == arg || res == fn || arg == fn) return false;
  if (larg != 0 && (larg == res || larg == arg || larg == fn)) return false;
  const wsoff object = c.object;
  if (ws.u16(object + fnobj::nlocals) != 0 || (ws.u8(object + fnobj::flags) & fnobj::F_EXTERNAL)) return false;
  if ((ws[dflags] & 0x10) || (ws[lnflags] & 0x01)) return false;
  // Names that the frame could localise.
  if (ws.u16(symentry(fn) + se::uses) == 65535) return false;
  for (const uint16_t t : {res, larg, arg}) {
    if (t == 0) continue;
    const wsoff e = symentry(t);
    const uint8_t k = ws.u8(e + se::kind);
    if ((k & 0x7f) == K_SYSVAR || (!(k & KIND_LOCAL) && ws.u16(e + se::uses) == 65535)) return false;
  }
  const wsoff line = ws.u32(object + fnobj::first);
  if (line == 0 || ws.u32(line + tl::next) != 0 || ws.u16(line + tl::label) != 0) return false;
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  if (len == 0 || stmt_length(line + tl::body + len, field, ws) != 0) return false;
  const wsoff rs = symentry(res);
  const uint16_t is = ws[istate];
  ws[istate] = uint16_t(is & 0xAFBF);  // the function's state, as its frame sets it
  c.right.sym = symentry(arg);
  c.left.sym = larg != 0 ? symentry(larg) : 0;
  const CallNames names{c.left, c.right, rs};
  call_names = &names;
  const bool taken = plan(line, tl::body + len, top, p, ws) && p.control == CT_NONE && !p.branch &&
                     p.kept == nullptr && p.sym == rs;
  call_names = nullptr;
  ws[istate] = is;
  return taken;
}

// What a call without a frame leaves behind that its frame would: the
// error flags and ⎕ET as the frame restores them, and the registers of the
// function's statement (its other registers the frame restores).
void call_effects(const Plan& body, Ws& ws) {
  if (frame_keeps_error_state(ws)) {
    ws[qet_major] &= 0x7fff;
    ws[qet_minor] &= 0x7fff;
  }
  ws[eflags] = uint8_t(eflags_after_frame(ws[eflags]) & ~0x03);
  ws[atnint] = 1024;
  ws[atncnt] = uint16_t(1024 - body.ticks);
  ws[scstate] = 0;
  ws[opflags] = _opflg[body.prim] | (body.z.redone ? 0x10u : 0u);
  ws[primno] = 4u * body.prim;
}

// N←F B and N←A F B: F a function with a result whose call runs without
// a frame, A and B one-element operands.
bool plan_call_line(wsoff line, uint32_t cur, wsoff top, Plan& p, Ws& ws) {
  Call c;
  if (!read_operand(line, cur, c.right.value, ws)) return false;
  c.right.readable = true;
  uint8_t code = ws.u8(line + cur);
  if (code & 1) return false;
  const wsoff fsym = symentry(uint16_t(ws.u8(line + cur - 1) << 8 | code));
  cur -= 2;
  const uint8_t kind = ws.u8(fsym + se::kind) & 0x7f;
  if (kind != K_MONADIC && kind != K_DYADIC) return false;
  c.object = ws.u32(fsym + se::value);
  if (c.object == 0) return false;
  const uint16_t word = ws.u16(c.object + fnobj::hdrword);
  const uint32_t valence = (word & 0xff) - 1u;
  if (!(word & HDR_RESULT) || valence < 1 || valence > 2) return false;
  const bool dyadic = ws.u8(line + cur) != kAssign;
  if (dyadic) {
    if (valence != 2 || !read_operand(line, cur, c.left.value, ws)) return false;
    c.left.readable = true;
  }
  if (!plan_target(line, cur, p, ws)) return false;
  wsoff h = first_token(c.object, ws);
  c.names.res = be16(ws.p(h));
  h += 3;
  if (valence == 2) {
    c.names.larg = be16(ws.p(h));
    h += 2;
  }
  c.names.fn = be16(ws.p(h));
  c.names.arg = be16(ws.p(h + 2));
  // (The statement's room check is the room for the value N takes.)
  Plan body;
  if (!plan_body(c, top, body, ws)) return false;
  p.names = c.names;
  p.z = body.z;
  p.prim = body.prim;
  p.tokens = dyadic ? 5 : 4;
  p.ticks = p.tokens;  // after the call's own, which call_effects counts
  p.call = dyadic ? 2 : 1;
  return true;
}

// The statement of `line` that ends at `end`, for the stack top `top`.
bool plan(wsoff line, uint32_t end, wsoff top, Plan& p, Ws& ws) {
  if (ws[istate] & (IS_IMMED | IS_EVAL | IS_XEQ)) return false;
  if (ws[eflags2] & 0x01) return false;
  if (ws.u8(line + obj::flags) & (obj::F_TRACE | obj::F_STOP)) return false;
  if (end < tl::body + 3) return false;
  p.control = CT_NONE;
  if (plan_end(line, end - 1, p, ws)) return true;
  if (end < tl::body + 4) return false;
  // Every other statement taken ends in an operand after a scalar function,
  // a compression or the arrow: a look at the bytes alone passes over the
  // rest before any value is read.
  const uint32_t last = end - 1;
  const uint8_t code = ws.u8(line + last);
  if (code == K_STR) return plan_execute(line, last, top, p, ws);
  uint32_t before = last - 2;
  if (code & 1) {
    if (code != K_BOOL && code != K_INT && code != K_FLT) return false;
    wsoff c = line + last;
    if (skpsll(c, ws) != 1) return false;
    before = c - line - (code == K_FLT ? 9 : 5);
  }
  if (before <= tl::body) return false;
  const uint8_t b = ws.u8(line + before);
  if (op_of(b) != OP_NONE) return plan_assignment(line, last, top, p, ws) || plan_while(line, last, p, ws);
  if (b == kSlash || b == kBranch) return plan_branch(line, last, p, ws);
  // (A call in a called function's statement is left to the general path.)
  if (!(b & 1) && call_names == nullptr) return plan_call_line(line, last, top, p, ws);
  return false;
}

// The value z into the scalar object o of its type.
void put_scalar(const Scalar& z, wsoff o, Ws& ws) {
  switch (z.type) {
    case T_BOOL: ws.w32(o + obj::dims, uint32_t(z.i) << 31); break;
    case T_INT: ws.w32(o + obj::dims, uint32_t(z.i)); break;
    default: ws.at<double>(o + obj::dims) = z.d; break;
  }
}

// A new scalar object holding z, at the heap top (room is known to be there).
wsoff scalar_object(const Scalar& z, Ws& ws) {
  const wsoff o = getspc(z.type == T_FLT ? 12 : 8, ws);
  ws.w8(o + obj::type, z.type);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, 0);
  put_scalar(z, o, ws);
  return o;
}

// Does what was planned and leaves the statement's end as the general path
// leaves it: the start code read into the register, the cursor on it, the
// line start popped. Returns the parser's next state.
int commit(const Plan& p, wsoff line, Ws& ws) {
  if (p.kept != nullptr) {
    // What the general path's ⍎ does: the execute's set-up, the kept value
    // into the placeholder and what the level leaves, then the assignment.
    ws[opflags] = _opflg[prim_number(kExecute)];
    ws[primno] = 4u * prim_number(kExecute);
    kill_syscmd_output(ws);
    ws[xeqreq] = XK_XEQ;
    kept_value_put(*p.kept, p.place, ws);
    ws[xeqlevel] = ws.u16(line + obj::cstruct);
    ws[qet_major] &= 0x7fff;
    ws[qet_minor] &= 0x7fff;
    ws[eflags] = uint8_t((ws[eflags] & ~EF_XEQSETUP) | EF_XEQLINE);
    bind_value(p.sym, p.ref, ent_value(ws, p.place), ws[stktop], 0, ws);
  } else if (!p.branch && p.control == CT_NONE) {
    if (p.call) {
      // The call's set-up and what it leaves behind.
      clear_header_slots(ws);
      ws[hdrres] = p.names.res;
      ws[hdrlarg] = p.names.larg;
      ws[hdrfn] = p.names.fn;
      ws[hdrrarg] = p.names.arg;
      ws[hdrmon] = p.call == 1;
      call_effects(p, ws);
    }
    const Scalar& z = p.z;
    const uint32_t bytes = z.type == T_FLT ? 12 : 8;
    // The variable's value is replaced in place when it is a scalar of the
    // result's type held by the variable alone: the same value, kind and use
    // count as a new object would give, without making one and dropping the
    // old.
    const wsoff old = ws.u32(p.sym + se::value);
    const bool in_place = (ws.u8(p.sym + se::kind) & 0x7f) == K_VAR && old != 0 &&
                          ws.u8(old + obj::state) == OWN_SYM && obj_owner(ws, old) == p.sym &&
                          obj_flags(ws, old) == 0 && obj_size(ws, old) == objsize_for(bytes) &&
                          obj_type(ws, old) == z.type && ws.u8(old + obj::type + 1) == 0 &&
                          ws.u16(old + obj::rank4) == 0;
    if (in_place)
      put_scalar(z, old, ws);
    else
      bind_value(p.sym, p.ref, scalar_object(z, ws), ws[stktop], 0, ws);
  }
  ws.w8(REG + ent::cls, SC_LINESTART);
  ws.w8(REG + ent::flags, 0);
  ws.w8(REG + ent::value, ws.u8(line + p.start - 1));
  ws.w8(REG + ent::value + 1, kStart);
  ws.w16(REG + ent::value + 2, 0);
  ws[linecur] = p.start;
  ws[tokcnt] += p.tokens + 1;
  ws[atncnt] = uint16_t(ws[atncnt] - p.ticks);
  ws[stktop] += ent::SIZE;
  if (p.prim != kNoPrim) {
    ws[eflags] &= uint8_t(~0x03);
    ws[opflags] = _opflg[p.prim] | (p.z.redone ? 0x10u : 0u);
    ws[primno] = 4u * p.prim;
  }
  switch (p.control) {
    case CT_WHILE:
      sc_start_record(p.rec, SK_WHILE, ws);
      return PS_NEXTSTMT;
    case CT_END_WHILE:
      ws[curlno] = int32_t(ws.u16(p.rec + lcl::line)) - 1;
      return PS_EOL;
    case CT_FOR_NEXT:
      sc_in_replace(obj_type(ws, p.list), p.item, p.var, p.list, ws);
      ws.w32(p.rec + lcl::counter, p.item + 1);
      ws[curlno] = ws.u16(p.rec + lcl::line);
      return PS_EOL;
    case CT_FOR_DONE:
      sc_clear_local_data(p.rec, ws);
      return PS_NEXTSTMT;
    default:
      break;
  }
  if (!p.branch || !p.go) return PS_NEXTSTMT;
  ws[curlno] = p.n == INT32_MIN ? p.n : p.n - 1;
  return PS_EOL;
}

}  // namespace

int fast_statement(Ws& ws) {
  Plan p;
  const wsoff line = ws[curline];
  if (!plan(line, ws[linecur], ws[stktop], p, ws)) return -1;
  if (p.call && poll_counted(ws)) return -1;
  return commit(p, line, ws);
}

bool fast_line(wsoff line, Ws& ws) {
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  if (len == 0 || stmt_length(line + tl::body + len, field, ws) != 0) return false;
  Plan p;
  if (!plan(line, tl::body + len, ws[stktop] - ent::SIZE, p, ws)) return false;
  if (p.call && poll_counted(ws)) return false;
  // The line's start and its first statement's, as the general path makes
  // them for its working copy.
  ws[tokcnt] = 0;
  ws[istate] |= IS_PARSING;
  push_primer(ws);
  ws[atncnt] = 1024;
  ws[atnint] = 1024;
  ws[scstate] = 0;
  const int st = commit(p, line, ws);
  if (statement_probe) {
    statement_probe(st, ws);
    if (st == PS_NEXTSTMT) statement_probe(PS_EOL, ws);
  }
  // The line's end.
  ws[istate] &= uint16_t(~IS_PARSING);
  return true;
}

namespace {

// The argument in the entry e: a value it owns or a variable's (of which the
// general path makes a private copy), or none (the empty left argument of a
// monadic call). False when it is neither.
bool entry_arg(wsoff e, CallArg& a, const Ws& ws) {
  const uint8_t c = ws.u8(e);
  wsoff v;
  if (c & ent::OWNS)
    v = ent_value(ws, e);
  else if ((c & 0x7f) == SC_VALUE || (c & 0x7f) == SC_BOUNDLEFT)
    v = ws.u32(symentry(ent_symref(ws, e)) + se::value);
  else
    return c == 0;
  if (v == 0) return false;
  a.readable = operand_of(v, a.value, ws);
  return true;
}

}  // namespace

int fast_call(const FnHeader& h, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  if (!fast_paths.statement || w[hdrlop] != 0 || w[hdrrop] != 0) return -1;
  const wsoff top = w[stktop];
  const wsoff A = top + 2 * ent::SIZE;
  Call c;
  c.object = h.object;
  c.names = {w[hdrres], w[hdrlarg], w[hdrfn], w[hdrrarg]};
  if ((w.u8(A) & 0x7f) == 0 || !entry_arg(A, c.right, ws)) return -1;
  if (c.names.larg != 0 && !entry_arg(top, c.left, ws)) return -1;
  Plan p;
  if (!plan_body(c, top - ent::SIZE, p, ws)) return -1;
  // The poll of the line's start; an interrupt it takes is raised by the
  // general path's poll, inside the function as always.
  if (poll_counted(ws)) return -1;
  call_effects(p, ws);
  // The entries' objects go (the arguments' with the locals that held
  // them); the result takes the right argument's entry. The names are as
  // they were.
  for (const wsoff e : {top, top + ent::SIZE, A})
    if (w.u8(e) & ent::OWNS) mgarb(ent_value(ws, e), ws);
  const wsoff o = scalar_object(p.z, ws);
  set_entry(ws, A, ent::OWNS | SC_VALUE, 0, o);
  set_owner(ws, o, A, OWN_STACK);
  w[tokcnt] += 1;
  w[stktop] = A;
  if (w.u8(A + ent::SIZE) == SC_CONTROL) return x_do_next_opr(ws);
  return PS_BIND;
}

}  // namespace zolt
