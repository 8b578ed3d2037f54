// Selective specification, its start: the choice and building of the model,
// the frame that waits for the expression's value, and the refusal of a
// model by the functions that do not take part.
#include "interp/structural/selspec.h"

#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

// Primitive codes (token byte 2k + 1) that choose the model.
constexpr uint8_t kEnlist = 69;  // ∊
constexpr uint8_t kPick = 88;    // ⊃
constexpr uint8_t kFirst = 89;   // ↑
constexpr uint8_t kRparenToken = 69;  // the token byte of )
constexpr uint8_t kLparenToken = 117;  // the token byte of (

// Room every piece of a nested model must leave below the stack.
constexpr uint32_t kRoom = 100;

// The primitive code of a one-byte token in the register, else 0xff.
uint8_t register_code(const Ws& ws) {
  const uint8_t b = ws.u8(tokcls.off + ent::value + 1);
  return (b & 1) ? uint8_t(b >> 1) : 0xff;
}

// The class of the token that ends just before `at` in a token line, and
// the position before it (constants stepped over whole).
uint8_t token_before(wsoff& at, Ws& ws) {
  const uint8_t b = ws.u8(at - 1);
  if (!(b & 1)) {
    const uint16_t ref = uint16_t(ws.u8(at - 2) << 8 | b);
    at -= 2;
    const uint8_t kind = ws.u8(symentry(ref) + se::kind) & 0x7f;
    return kind < _stran.size() ? _stran[kind] : kNoClass;
  }
  const uint8_t cls = _optran[b >> 1];
  at = cls == SC_CONST ? skip_constant(b, at - 1, ws) : at - 1;
  return cls;
}

// The place in the current line before the token in the register.
wsoff before_register(const Ws& ws) { return ws[curline] + ws[linecur]; }

// `I⊃name` with I made of names and constants only, up to the target's
// opening parenthesis (a dyadic ⊃: at least one token in I).
bool constant_pick_path(Ws& ws) {
  wsoff at = before_register(ws);
  int depth = 0;
  for (bool first = true;; first = false) {
    if (first && ws.u8(at - 1) == kLparenToken) return false;
    switch (token_before(at, ws)) {
      case SC_VALUE:
      case SC_CONST: break;
      case SC_RPAREN: depth++; break;
      case SC_LPAREN:
        if (depth == 0) return true;
        depth--;
        break;
      default: return false;
    }
  }
}

// ↑ applied monadically under another function: the token reached to its
// left, past closing parentheses and whole bracket expressions, is a
// primitive function, one of the slash family or each.
bool first_under_function(Ws& ws) {
  wsoff at = before_register(ws);
  int brackets = 0;
  for (;;) {
    const uint8_t cls = token_before(at, ws);
    if (brackets > 0) {
      if (cls == SC_LINESTART) return false;
      if (cls == SC_RBRACKET) brackets++;
      if (cls == SC_LBRACKET) brackets--;
      continue;
    }
    if (cls == SC_RPAREN) continue;
    if (cls == SC_RBRACKET) {
      brackets = 1;
      continue;
    }
    return cls == SC_PRIM || cls == SC_REDOP || cls == SC_EACH;
  }
}

// Room at the nesting area's end.
wsoff area_alloc(uint64_t size, Ws& ws) {
  const wsoff o = ws[nestlo];
  if (uint64_t(o) + size + kRoom > ws[nesthi]) xwsfll(ws);
  ws[nestlo] = uint32_t(o + size);
  return o;
}

void item_header(wsoff o, uint32_t seq, uint32_t size, uint8_t type, uint32_t r4, Ws& ws) {
  ws.w32(o + obj::state, seq << 8);
  ws.w32(o + obj::size, size);
  ws.w8(o + obj::type, type);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, uint16_t(r4));
}

// Fills n markers from `next` at data.
void fill_markers(wsoff data, uint32_t n, uint32_t& next, Ws& ws) {
  for (uint32_t i = 0; i < n; i++) ws.w32(data + 4 * i, next++);
}

// The model of array x at the area's end (make_model_array); returns its
// offset.
wsoff model_array(wsoff x, uint32_t& next, uint32_t& seq, Ws& ws) {
  NestLevel level(ws);
  const uint32_t r4 = obj_r4(ws, x);
  const uint32_t n = uint32_t(obj_count(ws, x));
  if (obj_type(ws, x) != T_NEST) {
    const uint32_t size = obj::dims + r4 + 4 * n;
    const wsoff o = area_alloc(size, ws);
    item_header(o, seq++, size, T_INT, r4, ws);
    std::memmove(ws.p(o + obj::dims), ws.p(x + obj::dims), r4);
    fill_markers(o + obj::dims + r4, n, next, ws);
    return o;
  }
  const wsoff o = area_alloc(obj::dims + r4 + 4 * uint64_t(n), ws);
  item_header(o, seq++, 0, T_NEST, r4, ws);
  std::memmove(ws.p(o + obj::dims), ws.p(x + obj::dims), r4);
  const wsoff slots = o + obj::dims + r4;
  if (n == 0) {
    // The prototype: an empty integer vector.
    const wsoff p = area_alloc(16, ws);
    item_header(p, 0, 16, T_INT, 4, ws);
    ws.w32(p + obj::dims, 0);
  }
  for (uint32_t i = 0; i < n; i++) {
    const wsoff item = model_array(nested_item(ws, x, i), next, seq, ws);
    ws.w32(slots + 4 * i, item - o);
  }
  ws.w32(o + obj::size, ws[nestlo] - o);
  return o;
}

}  // namespace

wsoff skip_constant(uint8_t type, wsoff position, Ws& ws) { return skpsl2(type, position, ws); }

uint32_t model_sequence(wsoff array, const Ws& ws) { return ws.u32(array + obj::state) >> 8; }

uint32_t make_model(Ws& ws) {
  check_attention(ws);
  const uint32_t n = uint32_t(obj_count(ws, arg_object(argl, ws)));
  const uint32_t r4 = obj_r4(ws, arg_object(argl, ws));
  const wsoff dims = oprslt(n, r4, T_INT, 0, ws);
  std::memmove(ws.p(dims), ws.p(arg_object(argl, ws) + obj::dims), r4);
  uint32_t next = kMarker;
  fill_markers(dims + r4, n, next, ws);
  return next;
}

uint32_t make_model_nest(Ws& ws) {
  gcol(ws);
  nest_reset(ws);
  const uint32_t n = uint32_t(obj_count(ws, arg_object(argl, ws)));
  const uint32_t r4 = obj_r4(ws, arg_object(argl, ws));
  const wsoff dims = oprslt(n, r4, T_NEST, 0, ws);
  const wsoff res = dims - obj::dims;
  const wsoff x = arg_object(argl, ws);
  std::memmove(ws.p(dims), ws.p(x + obj::dims), r4);
  uint32_t next = kMarker, seq = 1;
  NestArea area(res, ws);
  if (n == 0) {
    const wsoff p = area_alloc(16, ws);
    item_header(p, 0, 16, T_INT, 4, ws);
    ws.w32(p + obj::dims, 0);
  }
  for (uint32_t i = 0; i < n; i++) {
    const wsoff item = model_array(nested_item(ws, x, i), next, seq, ws);
    ws.w32(dims + r4 + 4 * i, item - res);
  }
  area.close();
  return next;
}

int sel_asgn(Ws& ws) {
  // 1.
  ws[eflags2] = uint8_t((ws[eflags2] | ES_SELSPEC) & ~(ES_PICKSHORT | ES_PICKED));
  ws[pickitem] = 0;
  ws[ssflags] = 0;
  const uint8_t code = register_code(ws);
  // 2. `I⊃name` with a constant path: pick performs the assignment itself.
  if (code == kPick && constant_pick_path(ws)) {
    ws[eflags2] |= ES_PICKSHORT;
    return PS_PUSH;
  }
  // 3. The frame, its link and the closing parenthesis it waits under.
  xopafx(AM_NOTEST, argl, ws[stktop], ws);
  const wsoff F = stack_opctl(OC_SELSPEC, 0, 0, ws);
  stack_table_ptr(F, ws);
  const wsoff rp = push_entry(SC_RPAREN, 0, 0, ws);
  ws.w8(rp + ent::value + 1, kRparenToken);
  // 4. The model.
  bool nested = false;
  if (ws.u8(argl + ac::atype) == T_NEST) {
    if (code == kPick || code == kEnlist) nested = true;
    if (code == kFirst) nested = first_under_function(ws);
  }
  uint32_t next;
  if (nested) {
    next = make_model_nest(ws);
    ws[ssflags] |= SS_NESTED;
  } else {
    next = make_model(ws);
    ws[ssflags] &= uint8_t(~SS_NESTED);
  }
  // 5.
  const wsoff model = ws[stktop];
  ws.w8(model + ent::flags, uint8_t(ent_flags(ws, model) | kModelMark));
  ws.w32(F + opf::done, next);
  return PS_PUSH;
}

void note_picked(wsoff sub, Ws& ws) {
  if (!(ws[eflags2] & ES_SELSPEC)) return;
  const wsoff right = ws[stktop] + 2 * ent::SIZE;
  if (!(ent_flags(ws, right) & kModelMark)) return;
  ws[eflags2] |= ES_PICKED;
  if (sub == 0)
    ws[pickitem] = -1;
  else
    ws[pickitem] = sub == find_ws_entry(right, ws) ? 0 : int32_t(model_sequence(sub, ws));
}

void check_not_model(Ws& ws) {
  if (ent_flags(ws, ws[stktop] + 2 * ent::SIZE) & kModelMark) domner(ws);
}

}  // namespace zolt
