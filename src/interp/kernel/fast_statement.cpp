// The statements of a function line that the parser would reduce to
// scalar functions on one-element numbers, assigned to a name or to one
// element of a numeric vector, taken as a branch condition or as a :While
// test, the ends of :While and :For loops, a name assigned the kept value of
// ⍎ of a constant text or a call of a function (or of an operator whose
// operands are scalar primitives) whose lines are such statements (which
// then runs without a frame), and the control lines of :If, :Select,
// :While and :Repeat alone on their lines (their values one element, the
// skips to the next line of their level made from the line itself): read
// straight from the token line and done in a few steps. Every
// check comes first; when one fails nothing has changed and the general path
// runs the statement. When all pass, the statement leaves the value, the
// symbol table, the stack and the parser's fields (token count, cursor,
// register, operation fields) exactly as the general path leaves them; only
// the temporary objects that the general path makes and drops (the
// constants' copies, the intermediate results) are not made, and the poll
// counter, reloaded at every statement, is lowered by the usual count.
#include "interp/kernel/fast_statement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "interp/kernel/assign.h"
#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/loops.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/scalar_one.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/equality.h"
#include "interp/structural/execute.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/defn.h"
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
constexpr uint8_t kLBracket = 119;  // [
constexpr uint8_t kRBracket = 79;   // ]
constexpr uint8_t kRho = 165;     // ⍴
constexpr uint8_t kIota = 147;    // ⍳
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
  CT_BLOCK,       // :If, :Select, :Case, :Else, :EndIf… alone on a line: its record and where it goes
};

using namespace one;  // the functions on one-element numbers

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
[[gnu::always_inline]] inline bool element(wsoff data, Operand& x, const Ws ws) {
  switch (x.type) {
    case T_BOOL: x.i = int32_t(ws.u32(data) >> 31); return true;
    case T_INT: x.i = ws.i32(data); return true;
    case T_FLT: x.d = ws.at<double>(data); return true;
    default: return false;
  }
}

// The value of a variable's object as an operand: a boolean, integer or
// float scalar.
[[gnu::always_inline]] inline bool operand_of(wsoff o, Operand& x, const Ws ws) {
  if (o == 0 || ws.u16(o + obj::rank4) != 0) return false;
  x.type = obj_type(ws, o);
  x.constant = false;
  return element(o + obj::dims, x, ws);
}

// The names in a function's header: result, left argument (0 for none),
// function, right argument; an operator's operands (0 for none).
struct HeaderNames {
  uint16_t res = 0, larg = 0, fn = 0, arg = 0, lop = 0, rop = 0;
};

// An argument of a call without a frame: its name (0 for none), and the
// value the name has inside the call, when it has one that a statement
// taken can read.
struct CallArg {
  wsoff sym = 0;
  bool readable = false;
  Operand value;
};

// While a call's lines are planned: its arguments' names as they would be
// inside the call, and the result's name (with the value an earlier line
// gave it, else none). Zero otherwise.
struct CallNames {
  CallArg left, right, res;
  wsoff result = 0;
  uint8_t nlocals = 0;  // its locals, with the values earlier lines gave them
  CallArg locals[4];
  // An operator's operand names (0 for none) and the token codes of the
  // scalar primitives they stand for; read as values they have none.
  wsoff lop = 0, rop = 0;
  uint8_t lop_code = 0, rop_code = 0;
  CallArg operand;

  // The name's entry when the name is bound inside the call, else null.
  const CallArg* bound(wsoff sym) const {
    if (sym == right.sym) return &right;
    if (sym == left.sym) return &left;
    if (sym == result) return &res;
    for (uint8_t i = 0; i < nlocals; ++i)
      if (sym == locals[i].sym) return &locals[i];
    if (sym == lop || sym == rop) return &operand;
    return nullptr;
  }
  // The primitive's token code when sym is an operand's name, else 0.
  uint8_t operand_code(wsoff sym) const {
    if (sym == 0) return 0;
    return sym == lop ? lop_code : sym == rop ? rop_code : 0;
  }
  // The entry of a name that a line of the call may assign, else null.
  const CallArg* target(wsoff sym) const {
    if (sym == result) return &res;
    for (uint8_t i = 0; i < nlocals; ++i)
      if (sym == locals[i].sym) return &locals[i];
    return nullptr;
  }
  CallArg* target(wsoff sym) { return const_cast<CallArg*>(std::as_const(*this).target(sym)); }
};
// The names of the call being planned, or null (each task plans on its own
// thread).
thread_local const CallNames* call_names = nullptr;
// The count of primitives called by the value an operand was last applied
// to make (as Scalar::prims counts them): the value of a call's line whose
// count it is had an operand called last. (Every later primitive of that
// line's value raises its count.)
thread_local uint32_t operand_prims = 0;
// Set while a stored line is planned to run in place, where a branch to the
// line itself is taken too.
thread_local bool in_place = false;
// Set when the first statement of a line to run in place was not taken: the
// next statement planned is that one again, on the line's working copy, and
// is left to the general path without a second look. (Should anything else
// come first, it only runs the general way.)
thread_local bool refused = false;
// Stored lines whose first statement the reader refused lately. The reader
// passes over such a line for a while without planning it, the pause
// doubling with each refusal (to kMostSkips lines run): a line refused once
// is mostly refused again (a call of a function with a frame inside an
// expression). After a pause the line is planned again on probation: a line
// then taken loses its record when next met. Passing over a line only
// leaves it to the general path, which gives the same results, so a record
// is kept by the line's place alone until the heap is compacted (or the
// workspace replaced): another line come to that place since is at worst
// passed over a few times.
struct RefusedLine {
  wsoff line;
  uint32_t moves;
  const uint8_t* base;
  uint8_t skips;   // plannings still to pass over
  uint8_t pause;   // the pause after the next refusal
  bool probation;  // planned again after a pause
};
constexpr uint8_t kMostSkips = 16;
thread_local std::array<RefusedLine, 64> refused_lines{};

RefusedLine& refused_record(wsoff line) { return refused_lines[(line >> 3) % refused_lines.size()]; }

// Whether the reader passes over the line of the record r this time.
[[gnu::noinline]] bool pass_over(RefusedLine& r, const Ws& ws) {
  if (r.moves != heap_moves || r.base != ws.base || !fast_paths.parse || (r.skips == 0 && r.probation)) {
    r.line = 0;
    return false;
  }
  if (r.skips == 0) {
    r.probation = true;
    return false;
  }
  --r.skips;
  return true;
}

// The planning of `line` refused its first statement.
[[gnu::noinline]] void note_refused(wsoff line, const Ws& ws) {
  RefusedLine& r = refused_record(line);
  if (r.line == line && r.probation && r.moves == heap_moves && r.base == ws.base) {
    r.skips = r.pause;
    r.pause = uint8_t(std::min<uint32_t>(2u * r.pause, kMostSkips));
    r.probation = false;
    return;
  }
  r = {line, heap_moves, ws.base, 1, 2, false};
}

// Reads the operand whose last byte is at line + cur; moves cur before it.
[[gnu::always_inline]] inline bool read_operand(wsoff line, uint32_t& cur, Operand& x, const Ws ws) {
  if (cur < tl::body + 2) return false;
  const uint8_t code = ws.u8(line + cur);
  if (!(code & 1)) {
    const uint16_t ref = uint16_t(ws.u8(line + cur - 1) << 8 | code);
    const wsoff sym = symentry(ref);
    cur -= 2;
    if (const CallNames* n = call_names; n != nullptr)
      if (const CallArg* a = n->bound(sym)) {
        if (!a->readable) return false;
        x = a->value;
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

// A value of a statement taken, read backwards from the token line and
// computed as the general path computes it: one element (a scalar, or a
// vector of one element), or an empty vector (which only a branch takes).
// No object is made for it. With it, what the general path's reading of it
// leaves: the tokens it read, the constants among them, the primitives it
// called and the last of them (whose flags it leaves).
struct Scalar {
  // (No initial values: every reading sets every field.)
  uint8_t type;
  uint8_t prim;     // the last primitive called, or kNoPrim
  bool redone;      // that primitive's integer result overflowed and was redone in floating point
  bool vector;      // a vector (of one element, or empty)
  bool empty;       // a vector of no elements
  int32_t i;
  double d;
  uint32_t consts;  // constants among the operands
  uint32_t tokens;  // tokens read
  uint32_t prims;   // primitives called

  double as_double() const { return type == T_FLT ? d : double(i); }
};

bool read_expr(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth);
// read_expr for an expression inside brackets or parentheses: a call, so
// that the statement's own reading may be inlined without the recursion.
[[gnu::noinline]] bool read_nested(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth);

// The name ending at line + cur, inside a call planned without a frame: an
// operator's operand standing for a scalar primitive, applied dyadically as
// the primitive is (1), or refused (0); -1 when it is no operand's name.
[[gnu::noinline]] int operand_applied(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth);

// Whether the token ending at line + cur ends a value: a name, a numeric
// constant, or a closing parenthesis or bracket.
[[gnu::always_inline]] inline bool ends_value(wsoff line, uint32_t cur, const Ws ws) {
  const uint8_t code = ws.u8(line + cur);
  return !(code & 1) || code == K_BOOL || code == K_INT || code == K_FLT || code == kRParen || code == kRBracket;
}

// V[I]: V a name whose value is a simple numeric vector, I one integer
// element within it. Cur is on the closing bracket.
bool read_indexed(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth) {
  cur -= 1;
  Scalar& ix = z;  // the index, then the element in its place
  if (!read_nested(line, cur, ix, ws, depth + 1) || ix.vector || ix.type == T_FLT) return false;
  if (ws.u8(line + cur) != kLBracket || cur < tl::body + 3) return false;
  cur -= 1;
  const uint8_t code = ws.u8(line + cur);
  if (code & 1) return false;
  const wsoff sym = symentry(uint16_t(ws.u8(line + cur - 1) << 8 | code));
  if (const CallNames* n = call_names; n && n->bound(sym)) return false;
  if ((ws.u8(sym + se::kind) & 0x7f) != K_VAR) return false;
  const wsoff v = ws.u32(sym + se::value);
  if (v == 0 || ws.u16(v + obj::rank4) != 4) return false;
  const uint8_t type = obj_type(ws, v);
  if (type != T_BOOL && type != T_INT && type != T_FLT) return false;
  const int64_t k = int64_t(ix.i) - get_qio(ws);
  if (k < 0 || k >= int64_t(obj_dim(ws, v, 0))) return false;
  const wsoff data = v + obj::dims + 4;
  z.type = type;
  switch (type) {
    case T_BOOL: z.i = int32_t(ws.u32(data + 4 * uint32_t(k / 32)) >> (31 - k % 32) & 1); break;
    case T_INT: z.i = ws.i32(data + 4 * uint32_t(k)); break;
    default: z.d = ws.at<double>(data + 8 * uint32_t(k)); break;
  }
  z.tokens += 3;
  cur -= 2;
  return true;
}

// A value that a function may take as its argument: an operand, V[I] or a
// statement in parentheses. Cur is on its last byte and moves before it.
[[gnu::always_inline]] inline bool read_value(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth) {
  if (depth > 8) return false;
  const uint8_t code = ws.u8(line + cur);
  if (code == kRParen) {
    cur -= 1;
    if (!read_nested(line, cur, z, ws, depth + 1) || ws.u8(line + cur) != kLParen) return false;
    cur -= 1;
    z.tokens += 2;
    return true;
  }
  if (code == kRBracket) return read_indexed(line, cur, z, ws, depth);
  Operand x;
  if (!read_operand(line, cur, x, ws)) return false;
  z.type = x.type;
  z.prim = kNoPrim;
  z.redone = false;
  z.vector = false;
  z.empty = false;
  z.i = x.i;
  z.d = x.d;
  z.consts = x.constant;
  z.tokens = 1;
  z.prims = 0;
  return true;
}

// The non-negative one-element count of A⍴B, A/B and ⍳A, when it is 0 or 1.
bool count01(const Scalar& a, int32_t& n) {
  if (a.empty || a.type == T_FLT || a.i < 0 || a.i > 1) return false;
  n = a.i;
  return true;
}

// a f z into z, with the counts of both and of the call. (Fields are set
// one by one: a copy of the whole value just written would wait for the
// writes to land.)
[[gnu::always_inline]] inline bool dyadic(Op op, uint8_t prim, const Scalar& a, Scalar& z) {
  const uint32_t flags = _opflg[prim];
  if (flags & 0x10) return false;
  const uint8_t bt = z.type;
  const bool bv = z.vector, be = z.empty;
  const int32_t bi = z.i;
  const double bd = z.d;
  z.prim = prim;
  z.redone = false;
  z.consts += a.consts;
  z.tokens += a.tokens + 1;
  z.prims += a.prims + 1;
  if (op == OP_RHO || op == OP_COMPRESS) {
    int32_t n;
    if (!count01(a, n) || be) return false;
    if (op == OP_COMPRESS && a.type != T_BOOL && a.type != T_INT) return false;
    z.vector = true;
    z.empty = n == 0;
    return true;
  }
  // Scalar extension: a vector of one element or none meets a scalar or a
  // vector of the same length.
  if (a.vector && bv && a.empty != be) return false;
  z.vector = a.vector || bv;
  z.empty = a.empty || be;
  if (z.empty) {
    // Nothing computed: the type is only that of the storage the general
    // path would give, which nothing reads (only a branch takes it).
    z.type = T_INT;
    return true;
  }
  one::Num x{a.type, a.i, a.d}, y{bt, bi, bd};
  bool redone;
  if (!one::dyadic(op, flags, x, y, redone)) return false;
  z.type = y.type;
  z.i = y.i;
  z.d = y.d;
  z.redone = redone;
  return true;
}

// ⍳B for B 0 or 1: an empty vector or the one index origin.
bool monadic(uint8_t code, Scalar& z, const Ws ws) {
  int32_t n;
  if (code != kIota || z.vector || !count01(z, n)) return false;
  z.prim = prim_number(code);
  z.redone = false;
  z.tokens += 1;
  z.prims += 1;
  z.type = T_INT;
  z.i = get_qio(ws);
  z.vector = true;
  z.empty = n == 0;
  return true;
}

// A statement's expression read backwards from cur (on its last byte): a
// value, then functions to its left, each applied to what stands on its
// right (dyadic when a value stands on its left). Cur moves before it.
bool read_expr(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth) {
  if (!read_value(line, cur, z, ws, depth)) return false;
  for (;;) {
    if (cur < tl::body + 2) return false;
    const uint8_t code = ws.u8(line + cur);
    const Op op = op_of(code);
    if (op == OP_NONE && code != kIota) {
      if ((code & 1) || call_names == nullptr) return true;
      const int applied = operand_applied(line, cur, z, ws, depth);
      if (applied <= 0) return applied < 0;
      continue;
    }
    cur -= 1;
    const bool left = ends_value(line, cur, ws);
    if (left && code == kIota) return false;
    if (left) {
      Scalar a;
      if (!read_value(line, cur, a, ws, depth) || !dyadic(op, prim_number(code), a, z)) return false;
    } else if (!monadic(code, z, ws)) {
      return false;
    }
  }
}

bool read_nested(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth) {
  return read_expr(line, cur, z, ws, depth);
}

int operand_applied(wsoff line, uint32_t& cur, Scalar& z, const Ws ws, int depth) {
  const uint8_t code = ws.u8(line + cur);
  const uint8_t pc = call_names->operand_code(symentry(uint16_t(ws.u8(line + cur - 1) << 8 | code)));
  if (pc == 0) return -1;
  cur -= 2;
  Scalar a;
  if (!ends_value(line, cur, ws) || !read_value(line, cur, a, ws, depth) || !dyadic(op_of(pc), prim_number(pc), a, z))
    return 0;
  operand_prims = z.prims;
  return 1;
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
  bool self = false;  // to the line itself (taken only for a line run in place)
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
  bool indexed = false;  // V[I]←B: z into element `item` of V's value `list`
  uint8_t lines = 0;     // the lines of a call without a frame
  // CT_BLOCK: what the keyword's handler does, in its order.
  uint8_t setup;    // the record set up for a structure of this kind, or SK_NONE
  bool take;        // the record takes the value z (:Select)
  int32_t set_to;   // the record's counter set to this, or INT32_MIN
  bool nest;        // a :Case compared its value (the depth allowance reset)
  bool bump;        // the cursor moved past the keyword (a skip)
  bool clear;       // the record cleared (the structure ends)
  bool jump;        // the function goes on after line n, else with the next statement
  wsoff after;      // line n's object (0: not known)
  int32_t exit_from, exit_to;  // :Leave and :Continue: the levels whose records are cleared first
  wsoff copy;       // :Select of a name: the value the record takes a copy of (0: z)
};

// The most lines of a function called without a frame.
constexpr uint8_t kCallLines = 8;

// `N←` that starts a statement, read backwards from cur (on the arrow): N a
// variable or a name without a value.
bool plan_target(wsoff line, uint32_t& cur, Plan& p, const Ws ws) {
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
  if (call_names != nullptr ? call_names->target(sym) == nullptr
                             : (kind & 0x7f) != K_VAR &&
                                   ((kind & 0x7f) != K_NOVALUE || (!localised && ws.u16(sym + se::uses) == 65535)))
    return false;
  p.branch = false;
  p.start = cur;
  p.sym = sym;
  p.ref = ref;
  return true;
}

// The ticks of the poll counter that the general path's reading of z
// takes.
uint32_t ticks_of(const Scalar& z, uint32_t tokens) { return tokens + z.consts + (z.prims > 1 ? z.prims - 1 : 0); }

// N←B, B a one-element value that a primitive computed, read before cur
// (on the arrow); `top` is the stack top the statement starts from.
bool plan_assignment(wsoff line, uint32_t cur, wsoff top, Plan& p, const Ws ws) {
  const Scalar& z = p.z;
  if (z.vector) return false;
  // A value no primitive computed: only a name's (N←M) outside a call
  // without a frame, whose lines all end in a primitive's result.
  if (z.prim == kNoPrim && (z.tokens != 1 || z.consts != 0 || call_names != nullptr)) return false;
  if (!plan_target(line, cur, p, ws)) return false;
  // Room at the heap top without compaction; else the general path makes it
  // (or reports WS FULL) as it always does.
  const uint32_t bytes = z.type == T_FLT ? 12 : 8;
  if (!room_above(top, uint64_t(ws[heaptop]) + objsize_for(bytes) + 100, ws)) return false;
  p.tokens = z.tokens + 2;
  p.ticks = ticks_of(z, p.tokens);
  p.prim = z.prim;
  return true;
}

// V[I]←B, read before cur (on the arrow): V a variable whose value, held by
// it alone, is a simple numeric vector; I one integer element within it; B
// one element that V's storage type holds as it is (the general path then
// stores it in place too, without widening V).
bool plan_indexed(wsoff line, uint32_t cur, wsoff top, Plan& p, const Ws ws) {
  const Scalar& z = p.z;
  if (z.vector || cur < tl::body + 6 || ws.u8(line + cur - 1) != kRBracket) return false;
  cur -= 2;
  Scalar ix;
  if (!read_expr(line, cur, ix, ws, 1) || ix.vector || ix.type == T_FLT) return false;
  if (ws.u8(line + cur) != kLBracket || cur < tl::body + 3) return false;
  cur -= 1;
  const uint8_t code = ws.u8(line + cur);
  if (code & 1) return false;
  const wsoff sym = symentry(uint16_t(ws.u8(line + cur - 1) << 8 | code));
  cur -= 2;
  if (ws.u8(line + cur) != kStart) return false;
  if (const CallNames* n = call_names; n && n->bound(sym)) return false;
  if ((ws.u8(sym + se::kind) & 0x7f) != K_VAR) return false;
  const wsoff v = ws.u32(sym + se::value);
  if (v == 0 || ws.u16(v + obj::rank4) != 4 || ws.u8(v + obj::state) != OWN_SYM || obj_owner(ws, v) != sym ||
      obj_flags(ws, v) != 0 || ws.u8(v + obj::type + 1) != 0)
    return false;
  const uint8_t type = obj_type(ws, v);
  switch (type) {
    case T_BOOL: if (z.type == T_FLT || z.i < 0 || z.i > 1) return false; break;
    case T_INT: if (z.type == T_FLT) return false; break;
    case T_FLT: break;
    default: return false;
  }
  const int64_t k = int64_t(ix.i) - get_qio(ws);
  if (k < 0 || k >= int64_t(obj_dim(ws, v, 0))) return false;
  // Room for the index list and the statement's value as the general path
  // makes them, without compaction.
  if (!room_above(top, uint64_t(ws[heaptop]) + 200, ws)) return false;
  p.branch = false;
  p.start = cur;
  p.sym = sym;
  p.indexed = true;
  p.list = v;
  p.item = uint32_t(k);
  p.tokens = z.tokens + ix.tokens + 4;
  p.ticks = ticks_of(z, p.tokens) + ix.consts + ix.prims;
  // The last primitive called: the index's, computed after the value.
  p.prim = z.prim;
  if (ix.prim != kNoPrim) {
    p.prim = ix.prim;
    p.z.redone = ix.redone;
  }
  return true;
}

// N←⍎C, C a character constant whose text's value is kept from an earlier
// run: N takes that value, with what the execute leaves behind.
[[gnu::noinline]] bool plan_execute(wsoff line, uint32_t cur, wsoff top, Plan& p, Ws& ws) {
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

// →B, B a one-element boolean or integer or an empty vector, read before
// cur (on the arrow).
bool plan_branch(wsoff line, uint32_t cur, Plan& p, const Ws ws) {
  const Scalar& z = p.z;
  if (!z.empty && z.type == T_FLT) return false;
  p.tokens = z.tokens + 1;
  p.ticks = ticks_of(z, p.tokens);
  p.prim = z.prim;
  p.go = !z.empty;
  if (ws.u8(line + cur) != kBranch) return false;
  cur -= 1;
  if (ws.u8(line + cur) != kStart) return false;
  p.n = z.i;
  // Left to the general path: a branch outside a running function line and,
  // on a working copy, a branch to the line itself (which runs the copy
  // again).
  if (p.go && (ws.u32(ws[sitop]) == 0 || ws[curlno] < 0 || (p.n == ws[curlno] && !in_place))) return false;
  p.self = p.go && p.n == ws[curlno];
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

// :While A f B whose condition holds, read before cur.
bool plan_while(wsoff line, uint32_t cur, Plan& p, Ws& ws) {
  const Scalar& z = p.z;
  if (z.vector || z.prim == kNoPrim || z.type != T_BOOL || z.i != 1) return false;
  if (ws.u8(line + cur) != ST_WHILE || ws.u8(line + cur - 1) != kStart) return false;
  // The record of the line's level, set up for the loop whatever it held.
  if ((p.rec = level_record(line, SK_NONE, ws)) == 0) return false;
  p.start = cur - 1;
  p.tokens = z.tokens + 1;
  p.ticks = ticks_of(z, p.tokens);
  p.prim = z.prim;
  p.branch = false;
  p.control = CT_WHILE;
  return true;
}

// --- Control lines ---------------------------------------------------------

// The line that a control line which does not enter its block goes to, as
// the handler's skip finds it: the next line of its level, passed over while
// it begins with one of `over`.
struct Found {
  wsoff line, before;  // the line found and the line before it
  int32_t k;           // its number
  uint8_t t;           // the token it begins with
};

// The skip from `line` (the running line, one statement); false where the
// general path reports an error (the line not one statement, no line of the
// level after it).
bool skip_lines(wsoff line, std::initializer_list<uint8_t> over, Found& f, const Ws ws) {
  f.k = ws[curlno];
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  if (f.k <= 0 || field != 2 || stmt_length(line + tl::body + len, field, ws) != 0 || ws.i16(line + tl::level) < 0)
    return false;
  for (wsoff l = line;;) {
    l = sc_next_at_level(l, f.k, f.before, ws);
    if (l == 0) return false;
    f.t = stmt_scstate(l + tl::body, ws);
    if (std::find(over.begin(), over.end(), f.t) == over.end()) {
      f.line = l;
      return true;
    }
  }
}

// The function goes on after line f / runs line f next.
void go_after(const Found& f, Plan& p) {
  p.jump = true;
  p.n = f.k;
  p.after = f.line;
}
void go_to(const Found& f, Plan& p) {
  p.jump = true;
  p.n = f.k - 1;
  p.after = f.before;
}

// Where the skip stops: `next` continues after the line found, `run` runs
// it, `end` ends the structure (its record cleared) after it.
bool skip_to(wsoff line, std::initializer_list<uint8_t> over, std::initializer_list<uint8_t> next,
             std::initializer_list<uint8_t> run, std::initializer_list<uint8_t> end, Plan& p, const Ws ws) {
  Found f;
  if (!skip_lines(line, over, f, ws)) return false;
  p.bump = true;
  auto in = [&](std::initializer_list<uint8_t> l) { return std::find(l.begin(), l.end(), f.t) != l.end(); };
  if (in(next)) {
    go_after(f, p);
  } else if (in(run)) {
    go_to(f, p);
  } else if (in(end)) {
    p.clear = true;
    go_after(f, p);
  } else {
    return false;
  }
  return true;
}

// A condition that does not hold (:If, :ElseIf, :AndIf, :OrIf): on to the
// :Else, the next :ElseIf or :OrIf, or past the end.
bool false_condition(wsoff line, Plan& p, const Ws ws) {
  return skip_to(line, {ST_ANDIF}, {ST_ELSE}, {ST_ELSEIF, ST_ORIF}, {ST_END, ST_ENDIF}, p, ws);
}

// A block's control line, its record `rec` found: nothing done yet.
void block_plan(wsoff rec, uint32_t start, Plan& p) {
  p.branch = false;
  p.control = CT_BLOCK;
  p.rec = rec;
  p.start = start;
  p.setup = SK_NONE;
  p.take = false;
  p.set_to = INT32_MIN;
  p.nest = false;
  p.bump = false;
  p.clear = false;
  p.jump = false;
  p.exit_from = 1;
  p.exit_to = 0;
  p.copy = 0;
}

// The end of a pass of a :Repeat loop whose record is `rec`: the loop ends
// after its count, else the function goes on after the :Repeat line (whose
// object is not known here).
bool repeat_pass(wsoff rec, Plan& p, const Ws ws) {
  const int32_t n = ws.i32(rec + lcl::counter);
  if (n == 1) {
    p.clear = true;
    return true;
  }
  if (n > 1) p.set_to = n - 1;
  p.jump = true;
  p.n = ws.u16(rec + lcl::line);
  p.after = 0;
  return true;
}

// :Leave and :Continue alone on a line: the innermost loop's records above
// it cleared (and for :Leave its own), and the function goes on after (or
// runs) the loop's end line, the next line at the loop's level.
bool plan_exit(wsoff line, bool cont, Plan& p, Ws& ws) {
  const int32_t L = ws.i16(line + tl::level);
  int32_t loop = -1;
  for (int32_t l = L; l >= 0 && loop < 0; --l) {
    const wsoff r = sc_find_local_data(l, ws);
    const uint8_t kind = r != 0 && ws.u8(r) == lcl::MARKER ? ws.u8(r + lcl::kind) : 0;
    if (kind == SK_FOR || kind == SK_WHILE || kind == SK_REPEAT) loop = l;
  }
  if (loop < 0 || ws[curlno] <= 0) return false;
  Found f;
  f.k = ws[curlno];
  wsoff l = line;
  do {
    f.before = l;
    l = ws.u32(l + tl::next);
    if (l == 0) return false;
    ++f.k;
  } while (ws.i16(l + tl::level) != loop);
  f.line = l;
  p.exit_from = loop + 1;
  p.exit_to = L;
  p.rec = sc_find_local_data(loop, ws);
  if (cont) {
    go_to(f, p);
  } else {
    p.clear = true;
    go_after(f, p);
  }
  return true;
}

// Whether the value z matches the selected value S (a simple numeric
// scalar), as :Case's match compares them (z the left).
bool case_matches(const Scalar& z, wsoff S, Ws& ws) {
  const uint8_t st = obj_type(ws, S);
  const wsoff sd = S + obj::dims;
  if (z.type != T_FLT && st != T_FLT) {
    const int32_t s = st == T_BOOL ? int32_t(ws.u32(sd) >> 31) : ws.i32(sd);
    return z.i == s;
  }
  if (z.type == T_FLT && st == T_FLT && std::memcmp(&z.d, ws.p(sd), 8) == 0) return true;
  const flt80 l = z.type == T_FLT ? fltdbl(z.d) : z.type == T_INT ? intflt(z.i) : z.i ? _one : flt80{};
  return regs_equal(z.type, l, st, element80(st, sd, 0, ws), ws);
}

// :If, :ElseIf, :AndIf, :OrIf, :Select, :Case, :CaseList, :Until, :Repeat
// and :While (whose condition does not hold) with a one-element value z,
// read before cur (on the keyword), alone on a line that is not
// self-contained.
[[gnu::noinline]] bool plan_keyword(wsoff line, uint32_t cur, wsoff top, Plan& p, Ws& ws) {
  const Scalar& z = p.z;
  const uint8_t t = ws.u8(line + cur);
  if (z.vector || ws.u8(line + cur - 1) != kStart) return false;
  const wsoff rec = level_record(line, SK_NONE, ws);
  if (rec == 0) return false;
  const uint8_t kind = ws.u8(rec + lcl::kind);
  const int32_t counter = ws.i32(rec + lcl::counter);
  block_plan(rec, cur - 1, p);
  p.tokens = z.tokens + 1;
  p.ticks = ticks_of(z, p.tokens);
  p.prim = z.prim;
  // A condition: 0 or 1.
  const bool cond = z.type != T_FLT && (z.i == 0 || z.i == 1);
  switch (t) {
    case ST_SELECT: {
      // Room for the value the record takes, without compaction.
      const uint32_t bytes = z.type == T_FLT ? 12 : 8;
      if (!room_above(top, uint64_t(ws[heaptop]) + objsize_for(bytes) + 100, ws)) return false;
      p.setup = SK_SELECT;
      p.take = true;
      return true;
    }
    case ST_CASE:
    case ST_CASELIST: {
      if (kind != SK_SELECT) return false;
      if (counter != 0)  // after the block of the case that matched
        return skip_to(line, {ST_ELSE, ST_CASE, ST_CASELIST}, {}, {}, {ST_ENDSELECT, ST_END}, p, ws);
      const wsoff S = ws.u32(rec + lcl::object);
      if (S == 0 || ws.u16(S + obj::rank4) != 0) return false;
      const uint8_t st = obj_type(ws, S);
      if (st != T_BOOL && st != T_INT && st != T_FLT) return false;
      p.nest = true;
      if (case_matches(z, S, ws)) {
        p.set_to = 1;
        return true;
      }
      return skip_to(line, {}, {ST_ELSE}, {ST_CASE, ST_CASELIST}, {ST_END, ST_ENDSELECT}, p, ws);
    }
    case ST_IF:
      if (!cond) return false;
      p.setup = SK_IF;
      break;
    case ST_ELSEIF:
    case ST_ORIF:
      if (!cond || kind != SK_IF || counter != 0) return false;
      break;
    case ST_ANDIF:
      if (!cond || kind != SK_IF) return false;
      p.set_to = 0;
      break;
    case ST_UNTIL:
      if (!cond || (kind != SK_WHILE && kind != SK_REPEAT)) return false;
      if (z.i == 1) {
        p.clear = true;
        return true;
      }
      if (kind == SK_REPEAT) return repeat_pass(rec, p, ws);
      p.jump = true;  // the :While line runs again
      p.n = int32_t(ws.u16(rec + lcl::line)) - 1;
      p.after = 0;
      return true;
    case ST_REPEAT:
      if (z.type == T_FLT || z.i < 0) return false;
      p.setup = SK_REPEAT;
      if (z.i > 0) {
        p.set_to = z.i;
        return true;
      }
      return skip_to(line, {}, {}, {}, {ST_UNTIL, ST_ENDREPEAT, ST_END}, p, ws);
    case ST_WHILE:
      // (One that holds is planned by plan_while.)
      if (!cond || z.i != 0) return false;
      p.setup = SK_WHILE;
      return skip_to(line, {}, {}, {}, {ST_ENDWHILE, ST_END, ST_UNTIL}, p, ws);
    default:
      return false;
  }
  if (z.i == 1) {
    p.set_to = 1;
    return true;
  }
  return false_condition(line, p, ws);
}

// :Select N, :Case N, :CaseList N with N a variable of any value, and
// :Case C, :CaseList C with C a character constant: the value compared as
// the general path compares it (a name's value by match itself), cur on
// the operand's last byte.
[[gnu::noinline]] bool plan_operand(wsoff line, uint32_t cur, uint8_t b, wsoff top, Plan& p, Ws& ws) {
  const uint8_t code = ws.u8(line + cur);
  wsoff value = 0;        // a name's value
  wsoff text = 0;         // or a constant's characters
  uint32_t n = 0;
  if (!(code & 1)) {
    if (cur < tl::body + 3) return false;
    const wsoff sym = symentry(uint16_t(ws.u8(line + cur - 1) << 8 | code));
    if ((ws.u8(sym + se::kind) & 0x7f) != K_VAR || (value = ws.u32(sym + se::value)) == 0) return false;
    cur -= 2;
  } else if ((code == K_STR || code == K_DQSTR) && b != ST_SELECT) {
    wsoff c = line + cur;
    n = skpsll(c, ws);
    text = c - n;
    if (text < line + tl::body + 2) return false;
    cur = text - line - 1;
  } else {
    return false;
  }
  if (ws.u8(line + cur) != b || ws.u8(line + cur - 1) != kStart) return false;
  const wsoff rec = level_record(line, SK_NONE, ws);
  if (rec == 0) return false;
  block_plan(rec, cur - 1, p);
  p.tokens = 2;
  p.ticks = text != 0 ? 3 : 2;
  p.prim = kNoPrim;
  if (b == ST_SELECT) {
    // Room for the copy, without compaction.
    if (!room_above(top, uint64_t(ws[heaptop]) + obj_size(ws, value) + 100, ws)) return false;
    p.setup = SK_SELECT;
    p.copy = value;
    return true;
  }
  if ((b != ST_CASE && b != ST_CASELIST) || ws.u8(rec + lcl::kind) != SK_SELECT) return false;
  const uint32_t rank = text != 0 ? (n == 1 ? 0 : 1) : obj_rank(ws, value);
  if (b == ST_CASELIST && rank > 1) return false;
  if (ws.i32(rec + lcl::counter) != 0)  // after the block of the case that matched
    return skip_to(line, {ST_ELSE, ST_CASE, ST_CASELIST}, {}, {}, {ST_ENDSELECT, ST_END}, p, ws);
  const wsoff S = ws.u32(rec + lcl::object);
  if (S == 0) return false;
  bool match;
  if (text == 0) {
    match = sc_case_matches(value, S, b == ST_CASELIST, ws);
  } else if (b == ST_CASELIST && rank == 1) {
    // Each character of the list against a character scalar.
    match = n != 0 && obj_rank(ws, S) == 0 && obj_type(ws, S) == T_CHR &&
            std::memchr(ws.p(text), ws.u8(obj_data(ws, S)), n) != nullptr;
  } else {
    // Match of the constant's array with S.
    p.nest = true;
    match = obj_type(ws, S) == T_CHR && obj_rank(ws, S) == rank && (rank == 0 || obj_dim(ws, S, 0) == n) &&
            std::memcmp(ws.p(text), ws.p(obj_data(ws, S)), n) == 0;
  }
  if (match) {
    p.set_to = 1;
    return true;
  }
  return skip_to(line, {}, {ST_ELSE}, {ST_CASE, ST_CASELIST}, {ST_END, ST_ENDSELECT}, p, ws);
}

// :Else, :Repeat, :Leave, :Continue, and :EndIf, :EndSelect, :EndRepeat
// and :End of an :If, :Select or :Repeat, alone on a line that is not
// self-contained; cur is on the keyword.
[[gnu::noinline]] bool plan_alone(wsoff line, uint32_t cur, Plan& p, Ws& ws) {
  const uint8_t t = ws.u8(line + cur);
  if (ws.u8(line + cur - 1) != kStart) return false;
  const wsoff rec = level_record(line, SK_NONE, ws);
  if (rec == 0) return false;
  block_plan(rec, cur - 1, p);
  p.tokens = 1;
  p.ticks = 1;
  p.prim = kNoPrim;
  const uint8_t kind = ws.u8(rec + lcl::kind);
  switch (t) {
    case ST_ELSE: return skip_to(line, {}, {}, {}, {ST_ENDIF, ST_END, ST_ENDSELECT}, p, ws);
    case ST_REPEAT:
      p.setup = SK_REPEAT;
      p.set_to = -1;
      return true;
    case ST_LEAVE:
    case ST_CONTINUE: return plan_exit(line, t == ST_CONTINUE, p, ws);
    case ST_ENDIF:
    case ST_ENDSELECT:
    case ST_ENDREPEAT:
    case ST_END:
      if (kind == SK_REPEAT) return repeat_pass(rec, p, ws);
      if (kind != SK_IF && kind != SK_SELECT) return false;
      p.clear = true;
      return true;
    default:
      return false;
  }
}

bool plan(wsoff line, uint32_t end, wsoff top, Plan& p, Ws& ws);


// A call without a frame of the function `object`: its header's names and
// its arguments.
struct Call {
  wsoff object;
  HeaderNames names;
  CallArg left, right;  // their names are set by plan_body
  uint8_t lop_code = 0, rop_code = 0;  // an operator's operands: scalar primitives' token codes
};

// The names of the header of `object`, a function or (by its symbol kind)
// an operator with a result: as the call's set-up reads them.
HeaderNames header_names(wsoff object, uint8_t kind, const Ws ws) {
  HeaderNames n;
  const uint16_t word = ws.u16(object + fnobj::hdrword);
  wsoff h = first_token(object, ws);
  n.res = be16(ws.p(h));
  h += 3;
  if (kind >= K_MONOP1 && kind <= K_DYOP2) {
    if (kind == K_MONOP2 || kind == K_DYOP2) {
      n.larg = be16(ws.p(h));
      h += 2;
    }
    n.lop = be16(ws.p(h + 1));
    n.fn = be16(ws.p(h + 3));
    h += 5;
    if (kind == K_DYOP1 || kind == K_DYOP2) {
      n.rop = be16(ws.p(h));
      h += 2;
    }
    n.arg = be16(ws.p(h + 1));
    return n;
  }
  if ((word & 0xff) == 3) {
    n.larg = be16(ws.p(h));
    h += 2;
  }
  n.fn = be16(ws.p(h));
  n.arg = be16(ws.p(h + 2));
  return n;
}

// Whether the header's names are all apart (the absent ones aside).
bool names_apart(const HeaderNames& n) {
  if (n.res == 0 || n.arg == 0 || n.res == n.arg || n.res == n.fn || n.arg == n.fn) return false;
  if (n.larg != 0 && (n.larg == n.res || n.larg == n.arg || n.larg == n.fn)) return false;
  if (n.lop == 0 && n.rop == 0) return true;
  for (const uint16_t op : {n.lop, n.rop})
    if (op != 0 && (op == n.res || op == n.larg || op == n.arg || op == n.fn)) return false;
  return n.lop != n.rop;
}

// Whether the function or operator `object` (of symbol kind `kind`) has the
// form of one called without a frame, whatever the values: a result and one
// or two arguments, named apart from each other and from the operands; up
// to four locals; up to kCallLines lines without labels, each one statement
// that begins by giving the result or a local a value, the last the result.
// What a call's planning checks beyond this (the values, the operands, the
// names' state, a stop or trace) may change from call to call; this may not
// while the function stands.
bool frameless_shape(wsoff object, uint8_t kind, const Ws ws) {
  if (ws.u8(object + fnobj::flags) & fnobj::F_EXTERNAL) return false;
  const uint16_t word = ws.u16(object + fnobj::hdrword);
  const uint32_t valence = (word & 0xff) - 1u;
  const uint32_t nlocals = ws.u16(object + fnobj::nlocals);
  if (!(word & HDR_RESULT) || valence < 1 || valence > 2 || nlocals > 4) return false;
  const HeaderNames n = header_names(object, kind, ws);
  if (!names_apart(n)) return false;
  const uint16_t res = n.res;
  uint16_t locals[4];
  uint32_t field;
  wsoff h = object + tl::body + stmt_length(object + tl::body, field, ws) - 3 * nlocals;
  for (uint32_t i = 0; i < nlocals; ++i, h += 3) {
    locals[i] = be16(ws.p(h + 1));
    for (const uint16_t t : {n.res, n.larg, n.arg, n.fn, n.lop, n.rop})
      if (locals[i] == t) return false;
    for (uint32_t j = 0; j < i; ++j)
      if (locals[j] == locals[i]) return false;
  }
  uint32_t lines = 0;
  uint16_t target = 0;
  for (wsoff line = ws.u32(object + fnobj::first); line != 0; line = ws.u32(line + tl::next)) {
    if (++lines > kCallLines || ws.u16(line + tl::label) != 0) return false;
    const uint32_t len = stmt_length(line + tl::body, field, ws);
    if (len < field + 4 || stmt_length(line + tl::body + len, field, ws) != 0) return false;
    stmt_length(line + tl::body, field, ws);
    // `N←`: the start code, a name (its last byte even) and the arrow.
    const wsoff s = line + tl::body + field;
    if (ws.u8(s) != kStart || (ws.u8(s + 2) & 1) || ws.u8(s + 3) != kAssign) return false;
    target = be16(ws.p(s + 1));
    if (target != res && std::find(locals, locals + nlocals, target) == locals + nlocals) return false;
  }
  return lines != 0 && target == res;
}

// The verdict found afresh and kept (out of line: the kept one is the
// common case, and the shape's walk would burden its every call).
[[gnu::noinline]] bool find_verdict(wsoff object, uint8_t kind, const Ws ws) {
  frameless_verdict(object) = {ws.base,         object, ws.u32(object + fnobj::first), obj_size(ws, object),
                               heap_moves, frameless_shape(object, kind, ws)};
  return frameless_verdict(object).shaped;
}

inline bool framefree_form(wsoff object, uint8_t kind, const Ws ws) {
  const FramelessVerdict& v = frameless_verdict(object);
  if (verdict_holds(v, object, ws)) return v.shaped;
  return find_verdict(object, kind, ws);
}

// The one statement of the one line of the function called, planned as a
// call without a frame runs it: with the arguments' names bound to their
// values and the result's without a value, the state its frame gives, and
// the result as its target.
[[gnu::noinline]] bool plan_body(const HeaderNames hn, Call& c, wsoff top, Plan& p, Ws& ws) {
  const wsoff first = ws.u32(c.object + fnobj::first);
  if (first == 0) return false;
  const uint16_t res = hn.res, larg = hn.larg, arg = hn.arg, fn = hn.fn;
  if (!names_apart(hn)) return false;
  const wsoff object = c.object;
  const uint32_t nlocals = ws.u16(object + fnobj::nlocals);
  // (One per thread: a call's lines are planned one call at a time, and
  // its array of locals is not cleared for every call.)
  thread_local CallNames names;
  if (nlocals > std::size(names.locals) || (ws.u8(object + fnobj::flags) & fnobj::F_EXTERNAL)) return false;
  if ((ws[dflags] & 0x10) || (ws[lnflags] & 0x01)) return false;
  // The locals' names, which close the header line.
  uint16_t locals[std::size(names.locals)];
  if (nlocals != 0) {
    uint32_t field;
    wsoff h = object + tl::body + stmt_length(object + tl::body, field, ws) - 3 * nlocals;
    for (uint32_t i = 0; i < nlocals; ++i, h += 3) {
      locals[i] = be16(ws.p(h + 1));
      for (const uint16_t t : {res, larg, arg, fn, hn.lop, hn.rop})
        if (locals[i] == t) return false;
      for (uint32_t j = 0; j < i; ++j)
        if (locals[j] == locals[i]) return false;
    }
  }
  // Names that the frame could localise.
  if (ws.u16(symentry(fn) + se::uses) == 65535) return false;
  auto localisable = [&](uint16_t t) {
    const wsoff e = symentry(t);
    const uint8_t k = ws.u8(e + se::kind);
    return (k & 0x7f) != K_SYSVAR && ((k & KIND_LOCAL) || ws.u16(e + se::uses) != 65535);
  };
  for (const uint16_t t : {res, larg, arg, hn.lop, hn.rop})
    if (t != 0 && !localisable(t)) return false;
  for (uint32_t i = 0; i < nlocals; ++i)
    if (!localisable(locals[i])) return false;
  const wsoff rs = symentry(res);
  const uint16_t is = ws[istate];
  ws[istate] = uint16_t(is & 0xAFBF);  // the function's state, as its frame sets it
  c.right.sym = symentry(arg);
  c.left.sym = larg != 0 ? symentry(larg) : 0;
  names.left.sym = c.left.sym;
  names.left.readable = c.left.readable;
  names.left.value = c.left.value;
  names.right.sym = c.right.sym;
  names.right.readable = c.right.readable;
  names.right.value = c.right.value;
  names.res = {rs, false, {}};
  names.result = rs;
  names.nlocals = uint8_t(nlocals);
  for (uint32_t i = 0; i < nlocals; ++i) names.locals[i] = {symentry(locals[i]), false, {}};
  names.lop = hn.lop != 0 ? symentry(hn.lop) : 0;
  names.rop = hn.rop != 0 ? symentry(hn.rop) : 0;
  names.lop_code = c.lop_code;
  names.rop_code = c.rop_code;
  call_names = &names;
  // Each line one statement without a label that gives the result or a
  // local its value, the last line the result; a later line reads the value
  // an earlier one gave.
  bool taken = true;
  p.lines = 0;
  for (wsoff line = first; line != 0 && taken; line = ws.u32(line + tl::next)) {
    uint32_t field;
    const uint32_t len = stmt_length(line + tl::body, field, ws);
    const uint8_t lines = p.lines;
    operand_prims = UINT32_MAX;  // no operand called yet
    taken = lines < kCallLines && ws.u16(line + tl::label) == 0 && len != 0 &&
            stmt_length(line + tl::body + len, field, ws) == 0 && plan(line, tl::body + len, top, p, ws) &&
            p.control == CT_NONE && !p.branch && p.kept == nullptr && !p.indexed;
    if (!taken) break;
    p.lines = uint8_t(lines + 1);
    CallArg* t = names.target(p.sym);
    if (t == nullptr) break;  // (plan_target takes no other name)
    t->readable = true;
    t->value.type = p.z.type;
    t->value.i = p.z.i;
    t->value.d = p.z.d;
  }
  taken = taken && p.sym == rs;
  call_names = nullptr;
  ws[istate] = is;
  return taken;
}

// The polls of a call's line starts, as its frame would make them; true
// when one takes an interrupt (which the general path's poll then raises,
// inside the function as always).
bool call_polls(const Plan& p, Ws& ws) {
  for (uint8_t i = 0; i < p.lines; ++i)
    if (poll_counted(ws)) return true;
  return false;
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
  ws[opflags] = _opflg[body.prim] | (body.z.redone ? 0x10u : 0u) | (body.z.prims == operand_prims ? CF_AXIS_LIST : 0u);
  ws[primno] = 4u * body.prim;
}

// N←F B and N←A F B: F a function with a result whose call runs without
// a frame, A and B one-element operands.
[[gnu::noinline]] bool plan_call_line(wsoff line, uint32_t cur, wsoff top, Plan& p, Ws& ws) {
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
  // (Only a function of the form taken.)
  if (!framefree_form(c.object, kind, ws)) return false;
  const bool dyadic = ws.u8(line + cur) != kAssign;
  if (dyadic) {
    if (valence != 2 || !read_operand(line, cur, c.left.value, ws)) return false;
    c.left.readable = true;
  }
  if (!plan_target(line, cur, p, ws)) return false;
  const uint32_t start = p.start;
  const wsoff sym = p.sym;
  const uint16_t ref = p.ref;
  // (The names are passed on in registers: a load of the struct just
  // written field by field would wait for the writes to land.)
  wsoff h = first_token(c.object, ws);
  const uint16_t res = be16(ws.p(h));
  h += 3;
  uint16_t larg = 0;
  if (valence == 2) {
    larg = be16(ws.p(h));
    h += 2;
  }
  const HeaderNames names{res, larg, be16(ws.p(h)), be16(ws.p(h + 2))};
  // (The statement's room check is the room for the value N takes.) The
  // body is planned in p, which keeps its value, last primitive and lines;
  // the target is this statement's.
  if (!plan_body(names, c, top, p, ws)) return false;
  p.branch = false;
  p.start = start;
  p.sym = sym;
  p.ref = ref;
  p.names = names;
  p.tokens = dyadic ? 5 : 4;
  p.ticks = p.tokens;  // after the call's own, which call_effects counts
  p.call = dyadic ? 2 : 1;
  return true;
}

// Whether a statement of `line` ending at `end` may be planned at all: in a
// function's line without stop or trace, outside an executed text.
[[gnu::always_inline]] inline bool may_plan(wsoff line, uint32_t end, const Ws ws) {
  return !(ws[istate] & (IS_IMMED | IS_EVAL | IS_XEQ)) && !(ws[eflags2] & 0x01) &&
         !(ws.u8(line + obj::flags) & (obj::F_TRACE | obj::F_STOP)) && end >= tl::body + 3;
}

// The statement of `line` that ends at `end`, for the stack top `top`.
bool plan(wsoff line, uint32_t end, wsoff top, Plan& p, Ws& ws_) {
  Ws ws = ws_;  // its base stays in a register
  if (!may_plan(line, end, ws)) return false;
  p.control = CT_NONE;
  p.indexed = false;
  if (plan_end(line, end - 1, p, ws)) return true;
  if (end < tl::body + 4) return false;
  // Every other statement taken ends in an expression of one-element
  // values; what stands before it says what the statement does.
  const uint32_t last = end - 1;
  if (ws.u8(line + last) == K_STR) return plan_execute(line, last, top, p, ws);
  uint32_t cur = last;
  if (!read_expr(line, cur, p.z, ws, 0)) return false;
  switch (ws.u8(line + cur)) {
    case kAssign:
      return ws.u8(line + cur - 1) == kRBracket ? plan_indexed(line, cur, top, p, ws)
                                                 : plan_assignment(line, cur, top, p, ws);
    case kBranch: return plan_branch(line, cur, p, ws);
    case ST_WHILE: return plan_while(line, cur, p, ws);
    default:
      // N←F B and N←A F B: one operand after a name. (A call in a called
      // function's statement is left to the general path.)
      if (!(ws.u8(line + cur) & 1) && call_names == nullptr && p.z.tokens == 1)
        return plan_call_line(line, last, top, p, ws);
      return false;
  }
}

// Whether a statement that begins with the token b may be a control line
// that control_line takes. (The first byte of a name can look like a
// keyword's: such a line is left to the general path, as the reader always
// did.)
[[gnu::always_inline]] inline bool block_keyword(uint8_t b) {
  switch (b) {
    case ST_IF: case ST_ELSEIF: case ST_ANDIF: case ST_ORIF: case ST_SELECT: case ST_CASE: case ST_CASELIST:
    case ST_ELSE: case ST_ENDIF: case ST_ENDSELECT: case ST_WHILE: case ST_END: case ST_REPEAT:
    case ST_ENDREPEAT: case ST_UNTIL: case ST_LEAVE: case ST_CONTINUE:
      return true;
    default:
      return false;
  }
}

// A control line's statement of `line` ending at `end` (one that begins
// with a block keyword; the loops' own lines are planned by plan).
bool plan_control(wsoff line, uint32_t end, uint8_t b, wsoff top, Plan& p, Ws& ws) {
  if (!may_plan(line, end, ws)) return false;
  p.control = CT_NONE;
  p.indexed = false;
  const uint32_t last = end - 1;
  switch (b) {
    case ST_ELSE: case ST_ENDIF: case ST_ENDSELECT: case ST_END: case ST_ENDREPEAT: case ST_LEAVE:
    case ST_CONTINUE:
      return plan_alone(line, last, p, ws);
    case ST_REPEAT:
      if (plan_alone(line, last, p, ws)) return true;
      break;
    default:
      break;
  }
  if (end < tl::body + 4) return false;
  uint32_t cur = last;
  if (read_expr(line, cur, p.z, ws, 0)) return plan_keyword(line, cur, top, p, ws);
  return (b == ST_SELECT || b == ST_CASE || b == ST_CASELIST) && plan_operand(line, last, b, top, p, ws);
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
[[gnu::noinline]] wsoff scalar_object(const Scalar& z, Ws& ws) {
  const wsoff o = getspc(z.type == T_FLT ? 12 : 8, ws);
  ws.w8(o + obj::type, z.type);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, 0);
  put_scalar(z, o, ws);
  return o;
}

// A control line's handler, as planned: the record set up, its value and
// counter, the skip's cursor, the record cleared, and where the function
// goes on.
[[gnu::noinline]] int commit_block(const Plan& p, Ws& ws) {
  wsoff o = 0;
  if (p.copy != 0) {
    // (As the general path copies a variable's value.)
    const uint32_t size = obj_size(ws, p.copy);
    o = getspc(uint64_t(size) - 8, ws);
    std::memcpy(ws.p(o + 8), ws.p(p.copy + 8), size - 8);
  } else if (p.take) {
    o = scalar_object(p.z, ws);
  }
  if (p.setup != SK_NONE) sc_start_record(p.rec, p.setup, ws);
  if (o != 0) {
    ws.w32(p.rec + lcl::object, o);
    ws.w8(o + obj::state, OWN_WORD);
    ws.w32(o - 4, p.rec + lcl::object);
  }
  if (p.set_to != INT32_MIN) ws.w32(p.rec + lcl::counter, uint32_t(p.set_to));
  if (p.nest) ws[nestlim] = kNestAllowance;
  if (p.bump) ws[linecur] += 1;
  for (int32_t l = p.exit_from; l <= p.exit_to; ++l) sc_clear_local_data(sc_find_local_data(l, ws), ws);
  if (p.clear) sc_clear_local_data(p.rec, ws);
  if (!p.jump) return PS_NEXTSTMT;
  // (The line after the line itself is found without a walk.)
  if (p.n != ws[curlno]) line_resume = {ws.base, p.after, p.n};
  ws[curlno] = p.n;
  return PS_EOL;
}

// Does what was planned and leaves the statement's end as the general path
// leaves it: the start code read into the register, the cursor on it, the
// line start popped. Returns the parser's next state.
int commit(const Plan& p, wsoff line, Ws& ws_) {
  Ws ws = ws_;  // its base stays in a register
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
    if (p.indexed) {
      const Scalar& z = p.z;
      const wsoff data = p.list + obj::dims + 4;
      switch (obj_type(ws, p.list)) {
        case T_BOOL: {
          const wsoff w = data + 4 * (p.item / 32);
          const uint32_t bit = 0x80000000u >> (p.item % 32);
          ws.w32(w, z.i ? ws.u32(w) | bit : ws.u32(w) & ~bit);
          break;
        }
        case T_INT: ws.w32(data + 4 * p.item, uint32_t(z.i)); break;
        default: ws.at<double>(data + 8 * p.item) = z.as_double(); break;
      }
    } else if (p.call) {
      // The call's set-up and what it leaves behind.
      clear_header_slots(ws);
      ws[hdrres] = p.names.res;
      ws[hdrlarg] = p.names.larg;
      ws[hdrfn] = p.names.fn;
      ws[hdrrarg] = p.names.arg;
      ws[hdrmon] = p.call == 1;
      call_effects(p, ws);
    }
  }
  if (!p.branch && p.control == CT_NONE && p.kept == nullptr && !p.indexed) {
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
    case CT_BLOCK:
      return commit_block(p, ws);
    default:
      break;
  }
  if (!p.branch || !p.go) return PS_NEXTSTMT;
  ws[curlno] = p.n == INT32_MIN ? p.n : p.n - 1;
  return PS_EOL;
}

}  // namespace

int fast_statement(Ws& ws) {
  if (refused) {
    refused = false;
    return -1;
  }
  Plan p;
  const wsoff line = ws[curline];
  if (!plan(line, ws[linecur], ws[stktop], p, ws)) return -1;
  if (p.call && call_polls(p, ws)) return -1;
  return commit(p, line, ws);
}

namespace {

// The stored line's working copy, made as the general path makes it at the
// line's start, when a statement after the first is not taken; the parser
// goes on with that statement on the copy.
[[gnu::noinline]] void make_working_copy(wsoff stored, Ws& ws) {
  const wsoff copy = copy_function_line(stored, ws);
  ws[curline] = copy;
  set_owner(ws, copy, curline.off, OWN_WORD);
}

// Whether a statement whose first token byte (after its start code) is b
// can be one the reader takes: none of those begins with :For, :In, :GoTo
// or :Return, or with a constant (whose first data byte may look like a
// keyword's code: refusing it too sends it the general way).
[[gnu::always_inline]] inline bool may_take(uint8_t b) {
  switch (b) {
    case ST_FOR: case ST_GOTO: case ST_RETURN: case ST_IN:
      return false;
    default:
      return true;
  }
}

bool plan_in_place(wsoff line, uint32_t end, wsoff top, Plan& p, Ws& ws) {
  p.self = false;
  p.kept = nullptr;
  p.call = 0;
  in_place = true;
  const bool taken = plan(line, end, top, p, ws) && !(p.call && call_polls(p, ws));
  in_place = false;
  return taken;
}

// The line's start, as the general path makes it for its working copy (the
// room for the line start's entry checked).
[[gnu::always_inline]] inline void begin_in_place(Ws ws) {
  ws[tokcnt] = 0;
  ws[istate] |= IS_PARSING;
  // (push_primer, whose room was checked above.)
  const wsoff primer = ws[stktop] - ent::SIZE;
  ws[stktop] = primer;
  set_entry(ws, primer, _primer[0], 0, 0);
  ws[atncnt] = 1024;
  ws[atnint] = 1024;
  ws[scstate] = 0;
}

// An :ElseIf or :OrIf line reached after a branch of its :If has run,
// which the general path passes over before reading it: an :ElseIf goes on
// after the structure's end, an :OrIf into its block. False when the line is
// not one such (nothing has changed).
bool redundant_test(wsoff line, uint32_t end, uint8_t b, Ws& ws) {
  if ((b != ST_ELSEIF && b != ST_ORIF) || !may_plan(line, end, ws)) return false;
  const wsoff rec = level_record(line, SK_IF, ws);
  if (rec == 0 || ws.u32(rec + lcl::counter) == 0) return false;
  Found f;
  if (b == ST_ELSEIF &&
      (!skip_lines(line, {ST_ELSEIF, ST_ORIF, ST_ANDIF, ST_ELSE}, f, ws) || (f.t != ST_ENDIF && f.t != ST_END)))
    return false;
  // The line's start, the statement's start in the cursor, the register
  // cleared.
  uint32_t field;
  stmt_length(line + tl::body, field, ws);
  ws[tokcnt] = 0;
  ws[istate] |= IS_PARSING;
  ws.w8(REG + ent::cls, 0);
  ws.w8(REG + ent::flags, 0);
  ws.w32(REG + ent::value, 0);
  ws[scstate] = 0;
  ws[linecur] = tl::body + field;
  if (b == ST_ELSEIF) {
    ws[linecur] += 1;
    sc_clear_local_data(rec, ws);
    ws[curlno] = f.k;
    line_resume = {ws.base, f.line, f.k};
  } else if (statement_probe) {
    statement_probe(PS_NEXTSTMT, ws);
  }
  if (statement_probe) statement_probe(PS_EOL, ws);
  ws[istate] &= uint16_t(~IS_PARSING);
  return true;
}

// The stored line `k` lines before `line`, by the owner words (each line of
// a function is owned by the line before it, the first by the header);
// 0 where the chain is not so.
wsoff line_before(wsoff line, int32_t k, const Ws ws) {
  for (; k > 0; --k) {
    if ((ws.u8(line + obj::state) & obj::KIND_MASK) != OWN_OBJ) return 0;
    const wsoff prev = obj_owner(ws, line);
    if (ws.u32(prev + tl::next) != line) return 0;
    line = prev;
  }
  return line;
}

// A line of the one statement :EndFor of a :For loop with items
// left (fast_line's room checked): the loop's next pass as plan_end and
// commit make it, in a few steps. False when it is not one such (nothing
// has changed).
[[gnu::always_inline]] inline bool for_step(wsoff line, uint32_t end, Ws ws) {
  const uint8_t t = ws.u8(line + end - 1);
  if (!may_plan(line, end, ws) || (t != ST_ENDFOR && t != ST_END) || ws.u8(line + end - 2) != kStart) return false;
  const wsoff rec = level_record(line, SK_FOR, ws);
  if (rec == 0) return false;
  const wsoff L = ws.u32(rec + lcl::object);
  if (L == 0 || obj_rank(ws, L) != 1) return false;
  const uint32_t i = uint32_t(ws.i32(rec + lcl::counter));
  if (i == 0 || i >= obj_dim(ws, L, 0)) return false;
  const uint8_t type = obj_type(ws, L);
  const wsoff e = symentry(ws.u16(L + obj::cstruct));
  if (type == T_NEST || type == T_16 || (ws.u8(e + se::kind) & 0x7f) != K_VAR) return false;
  const wsoff v = ws.u32(e + se::value);
  if (v == 0 || obj_rank(ws, v) != 0 || obj_type(ws, v) != (type == T_PROG ? uint8_t(T_INT) : type)) return false;
  // The line's start and the statement's end (begin_in_place and commit).
  begin_in_place(ws);
  const uint32_t start = end - 2;
  ws.w8(REG + ent::cls, SC_LINESTART);
  ws.w8(REG + ent::flags, 0);
  ws.w8(REG + ent::value, ws.u8(line + start - 1));
  ws.w8(REG + ent::value + 1, kStart);
  ws.w16(REG + ent::value + 2, 0);
  ws[linecur] = start;
  ws[tokcnt] = 2;
  ws[atncnt] = 1023;
  ws[stktop] += ent::SIZE;
  sc_in_replace(type, i, e, L, ws);
  ws.w32(rec + lcl::counter, i + 1);
  // The function goes on after the :For line, found from this line where
  // that is shorter than the walk from the first.
  const int32_t n = ws[curlno];
  const int32_t to = ws.u16(rec + lcl::line);
  ws[curlno] = to;
  if (to < n && n - to + 4 <= to)
    if (const wsoff l = line_before(line, n - to, ws)) line_resume = {ws.base, l, to};
  if (statement_probe) statement_probe(PS_EOL, ws);
  ws[istate] &= uint16_t(~IS_PARSING);
  return true;
}

// A line of one statement that begins with the keyword b of a control
// structure or with :EndFor (fast_line's room checked): its handler's work
// as planned, or NotTaken (nothing has changed).
[[gnu::noinline, gnu::flatten]] LineRun control_line(wsoff line, uint32_t end, uint8_t b, Ws& ws) {
  if (b == ST_ENDFOR && for_step(line, end, ws)) return LineRun::Done;
  if (redundant_test(line, end, b, ws)) return LineRun::Done;
  Plan p;
  p.self = false;
  p.kept = nullptr;
  p.call = 0;
  in_place = true;
  // (A :While that holds and the end of a loop are plan's.)
  const wsoff top = ws[stktop] - ent::SIZE;
  const bool taken = ((b == ST_WHILE || b == ST_END || b == ST_ENDFOR) && plan(line, end, top, p, ws) && p.call == 0) ||
                     plan_control(line, end, b, top, p, ws);
  in_place = false;
  if (!taken) {
    refused = true;
    return LineRun::NotTaken;
  }
  begin_in_place(ws);
  const int st = commit(p, line, ws);
  if (statement_probe) {
    statement_probe(st, ws);
    if (st != PS_EOL) statement_probe(PS_EOL, ws);
  }
  ws[istate] &= uint16_t(~IS_PARSING);
  return LineRun::Done;
}

}  // namespace

[[gnu::flatten]] LineRun fast_line(wsoff line, Ws& ws_) {
  Ws ws = ws_;  // its base stays in a register
  if (RefusedLine& r = refused_record(line); r.line == line && pass_over(r, ws)) [[unlikely]] {
    refused = true;
    return LineRun::NotTaken;
  }
  refused = false;
  uint32_t field;
  uint32_t pos = tl::body;
  uint32_t len = stmt_length(line + pos, field, ws);
  if (len == 0) return LineRun::NotTaken;
  const uint8_t b = len > field + 1 ? ws.u8(line + pos + field + 1) : 0;
  if (len <= field + 1 || !may_take(b)) {
    refused = true;
    return LineRun::NotTaken;
  }
  // Room for the working copy that the general path makes at the line's
  // start (and that a statement not taken needs here) is there first,
  // without compaction. Where it is short, the general path runs the line
  // and makes the room (or reports WS FULL) as it always does; nothing here
  // compacts, which would move the line and what its statements found.
  uint32_t next = stmt_length(line + pos + len, field, ws);
  if (!room_above(ws[stktop], uint64_t(ws[heaptop]) + obj_size(ws, line) + 200, ws))
    return LineRun::NotTaken;
  if (next == 0 && (block_keyword(b) || b == ST_ENDFOR)) return control_line(line, pos + len, b, ws);
  Plan p;
  refused = !plan_in_place(line, pos + len, ws[stktop] - ent::SIZE, p, ws);
  if (refused) {
    // (Not where the plan was a call refused at its polls, which tick.)
    if (p.call == 0 && fast_paths.parse) note_refused(line, ws);
    return LineRun::NotTaken;
  }
  // The line's start and its first statement's, as the general path makes
  // them for its working copy.
  begin_in_place(ws);
  const int32_t own_no = ws[curlno];
  for (;;) {
    const int st = commit(p, line, ws);
    if (st == PS_EOL) {
      // A branch to the line itself runs the working copy again without
      // ending the line; here the line runs again from eolfnx, in place.
      if (statement_probe && !(p.self && !(ws.u8(line + obj::flags) & obj::F_SELFCONT))) statement_probe(st, ws);
      // A branch ahead: the line before its target is found on from this
      // line (which nothing here has moved) rather than from the first. (A
      // branch to the next line needs none: it follows this one.)
      if (const int32_t to = ws[curlno]; to > own_no && line_resume.base == nullptr) {
        wsoff before = line;
        if (xffnd2(before, to - own_no, ws)) line_resume = {ws.base, before, to};
      }
      break;
    }
    if (statement_probe) statement_probe(st, ws);
    // The next statement, as next_statement and read_first begin it.
    pos += len;
    len = next;
    if (len == 0) {
      if (statement_probe) statement_probe(PS_EOL, ws);
      break;
    }
    ws[scstate] = stmt_scstate(line + pos, ws);
    const wsoff e = ws[stktop] - ent::SIZE;
    ws[stktop] = e;
    set_entry(ws, e, SC_RPAREN, 0, 0);
    ws[linecur] = pos + len;
    uint32_t first;
    stmt_length(line + pos, first, ws);
    next = stmt_length(line + pos + len, field, ws);
    const uint8_t sc = ws[scstate];
    if (sc == 0xC5 || sc == 0xC9 || len <= first + 1 || !may_take(ws.u8(line + pos + first + 1)) ||
        !plan_in_place(line, pos + len, e, p, ws)) {
      make_working_copy(line, ws);
      return LineRun::OnCopy;
    }
    ws[atncnt] = 1024;
    ws[atnint] = 1024;
    ws[scstate] = 0;
  }
  // The line's end.
  ws[istate] &= uint16_t(~IS_PARSING);
  return LineRun::Done;
}

wsoff fast_line_found(const Ws& ws) {
  const LineResume r = line_resume;
  line_resume = {};
  return r.base == ws.base && r.n == ws[curlno] ? r.line : 0;
}

namespace {

// The argument in the entry e: a value it owns or a variable's (of which the
// general path makes a private copy), or none (the empty left argument of a
// monadic call). False when it is neither.
bool entry_arg(wsoff e, CallArg& a, const Ws ws) {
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

// The operand in slot `slot` of the derived-function record that the entry
// `fnentry` holds, for the operand name `token` (none when 0): a scalar
// primitive without axis that the statements taken compute as its call
// computes it, whose token code goes to `code`.
bool operand_code(uint16_t token, wsoff slot, wsoff fnentry, uint8_t& code, const Ws ws) {
  if (token == 0) return true;
  if (ws.u8(fnentry) != kDerivedOwned) return false;
  const wsoff rec = ent_value(ws, fnentry);
  if (rec == 0 || ws.u32(rec + dfr::axis) != 0 || ws.u32(rec + dfr::axlist) != 0) return false;
  const wsoff s = rec + slot;
  if (ws.u8(s) != SC_PRIM || ws.u8(s + ent::flags) != 0 || ws.u16(s + ent::value + 2) != 0) return false;
  code = ws.u8(s + ent::value + 1);
  const Op op = op_of(code);
  if (op == OP_NONE || op == OP_RHO || op == OP_COMPRESS || !(code & 1)) return false;
  return (_opflg[prim_number(code)] & OF_DY_SCALAR) != 0;
}

}  // namespace

namespace {

// fast_call of a function that has the form of a call without a frame;
// an operator's operands are the primitives of the token codes given.
[[gnu::noinline]] int framefree_call(const FnHeader& h, uint8_t lop_code, uint8_t rop_code, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  const wsoff top = w[stktop];
  const wsoff A = top + 2 * ent::SIZE;
  Call c;
  c.lop_code = lop_code;
  c.rop_code = rop_code;
  c.object = h.object;
  c.names = {w[hdrres], w[hdrlarg], w[hdrfn], w[hdrrarg], w[hdrlop], w[hdrrop]};
  if ((w.u8(A) & 0x7f) == 0 || !entry_arg(A, c.right, ws)) return -1;
  if (c.names.larg != 0 && !entry_arg(top, c.left, ws)) return -1;
  Plan p;
  if (!plan_body(c.names, c, top - ent::SIZE, p, ws)) return -1;
  // The polls of the lines' starts; an interrupt one takes is raised by the
  // general path's poll, inside the function as always.
  if (call_polls(p, ws)) return -1;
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

}  // namespace

int fast_call(const FnHeader& h, Ws& ws) {
  // (A function refused is refused here, without the set-up of a plan.)
  if (!fast_paths.statement) return -1;
  if (ws[hdrlop] == 0 && ws[hdrrop] == 0) {
    if (!framefree_form(h.object, h.kind, ws)) return -1;
    return framefree_call(h, 0, 0, ws);
  }
  const wsoff fn = ws[stktop] + ent::SIZE;
  uint8_t lop_code = 0, rop_code = 0;
  if (!operand_code(ws[hdrlop], dfr::b, fn, lop_code, ws) || !operand_code(ws[hdrrop], dfr::a, fn, rop_code, ws) ||
      !framefree_form(h.object, h.kind, ws))
    return -1;
  return framefree_call(h, lop_code, rop_code, ws);
}

}  // namespace zolt
