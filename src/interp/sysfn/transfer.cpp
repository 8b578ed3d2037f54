// Transfer forms: producing the text of an object, defining an object from a
// form-1 record, and running a form-2 text as under ⎕EC. A definition that
// fails leaves the object that had the name as it was: the old object is
// kept aside while the new one is made and dropped only when it succeeded.
#include "interp/sysfn/transfer.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/assign.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/execute.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/fix.h"
#include "interp/sysfn/numeric_text.h"
#include "interp/sysfn/sfcall.h"
#include "interp/sysfn/sftab.h"
#include "interp/workspace/tferror.h"

namespace zolt {

using namespace wsf;

namespace {

// Characters of the forms, in the internal code.
enum : uint8_t {
  kBlank = 32,
  kRParen = 34,
  kComma = 44,
  kDigit0 = 48,
  kDigit1 = 49,
  kDigit2 = 50,
  kLParen = 58,
  kHighMinus = 64,
  kQuote = 75,
  kRho = 82,
  kEnclose = 90,
  kArrow = 91,
  kLetterA = 97,
  kLetterC = 99,
  kLetterF = 102,
  kLetterN = 110,
};

constexpr int64_t kRoom = 500;  // bytes the handler wants between heap and stack

bool is_function_kind(uint8_t k) { return k <= K_DYADIC || (k >= K_MONOP1 && k <= K_DYOP2); }
bool is_operator_kind(uint8_t k) { return k >= K_MONOP1 && k <= K_DYOP2; }
uint8_t kind_at(wsoff place, const Ws& ws) { return ws.u8(place + se::kind) & 0x7f; }
bool localised_at(wsoff place, const Ws& ws) { return ws.u8(place + se::kind) & KIND_LOCAL; }

void append_number(uint64_t n, itext& out) {
  for (char c : std::to_string(n)) out.push_back(uint8_t(c));
}

// The result: a character vector.
void push_text(const itext& t, Ws& ws) {
  const wsoff dims = oprslt(int64_t(t.size()), 4, T_CHR, 0, ws);
  ws.w32(dims, uint32_t(t.size()));
  std::memcpy(ws.p(dims + 4), t.data(), t.size());
}

// Drops the entry on top of the stack, freeing the object it owns.
void drop_top(Ws& ws) {
  const wsoff e = ws[stktop];
  if (ws.u8(e + ent::cls) & ent::OWNS) mgarb(ent_value(ws, e), ws);
  ws[stktop] = e + ent::SIZE;
}

// Frees a value of the given kind: a function's chain of lines, or one object.
void free_value(wsoff v, uint8_t kind, Ws& ws) {
  if (is_function_kind(kind))
    free_chain(v, ws);
  else
    mgarb(v, ws);
}

// Lowers the use count that a value of a name held (a local value holds none).
void drop_value_use(wsoff place, Ws& ws) {
  if (!localised_at(place, ws)) clnus2(place - symtab, ws);
}

// --- Producing ----------------------------------------------------------------

bool number_list(wsoff o, itext& out, Ws& ws) {
  const uint64_t n = obj_count(ws, o);
  const wsoff d = obj_data(ws, o);
  const uint8_t t = obj_type(ws, o);
  for (uint64_t i = 0; i < n; i++) {
    if (i > 0) out.push_back(kBlank);
    switch (t) {
      case T_BOOL: out.push_back(uint8_t(kDigit0 + get_bit(uint32_t(i), d, ws))); break;
      case T_INT: exact_number_text(ws.i32(d + wsoff(4 * i)), out, ws); break;
      case T_PROG: exact_number_text(double(ws.i32(d)) + double(i), out, ws); break;
      case T_FLT: exact_number_text(ws.at<double>(d + wsoff(8 * i)), out, ws); break;
      default: return false;
    }
  }
  return true;
}

bool value_expression(wsoff o, itext& out, Ws& ws) {
  NestLevel level(ws);
  poll_tick(ws);
  const uint32_t rank = obj_rank(ws, o);
  const uint64_t n = obj_count(ws, o);
  const uint8_t t = obj_type(ws, o);
  if (t == T_16) return false;
  // The shape: dimensions and ⍴ from rank 2 on; a one-item vector is a
  // ravelled scalar, an empty one a reshaped prototype (a character vector
  // reads as '' alone).
  if (rank >= 2) {
    for (uint32_t i = 0; i < rank; i++) {
      if (i > 0) out.push_back(kBlank);
      append_number(obj_dim(ws, o, i), out);
    }
    out.push_back(kRho);
  } else if (rank == 1 && n == 1) {
    out.push_back(kComma);
  } else if (rank == 1 && n == 0 && t != T_CHR) {
    out += {kDigit0, kRho};
  }
  if (t == T_NEST) {
    if (n == 0) {
      if (!has_prototype(ws, o)) {
        out.push_back(kDigit0);
        return true;
      }
      const wsoff p = stored_prototype(ws, o);
      if (is_simple_scalar(ws, p)) return value_expression(p, out, ws);
      out += {kEnclose, kLParen};
      if (!value_expression(p, out, ws)) return false;
      out.push_back(kRParen);
      return true;
    }
    if (n == 1) {
      out.push_back(kEnclose);
      return value_expression(nested_item(ws, o, 0), out, ws);
    }
    for (uint64_t i = 0; i < n; i++) {
      if (i > 0) out.push_back(kBlank);
      out.push_back(kLParen);
      if (!value_expression(nested_item(ws, o, i), out, ws)) return false;
      out.push_back(kRParen);
    }
    return true;
  }
  if (t == T_CHR) {
    out.push_back(kQuote);
    const uint8_t* d = ws.p(obj_data(ws, o));
    for (uint64_t i = 0; i < n; i++) {
      out.push_back(d[i]);
      if (d[i] == kQuote) out.push_back(kQuote);
    }
    out.push_back(kQuote);
    return true;
  }
  if (n == 0) {
    out.push_back(kDigit0);
    return true;
  }
  return number_list(o, out, ws);
}

// The form-1 record of a simple value: N or C, the name, the rank, the
// dimensions and the data. False for a value that has none.
bool simple_record(wsoff o, itext_view name, itext& out, Ws& ws) {
  const uint8_t t = obj_type(ws, o);
  if (t == T_NEST || t == T_16) return false;
  out.push_back(t == T_CHR ? kLetterC : kLetterN);
  out += name;
  const uint32_t rank = obj_rank(ws, o);
  out.push_back(kBlank);
  append_number(rank, out);
  for (uint32_t i = 0; i < rank; i++) {
    out.push_back(kBlank);
    append_number(obj_dim(ws, o, i), out);
  }
  const uint64_t n = obj_count(ws, o);
  if (n == 0) return true;
  out.push_back(kBlank);
  if (t == T_CHR) {
    out.append(ws.p(obj_data(ws, o)), n);
    return true;
  }
  return number_list(o, out, ws);
}

// The transfer form of a value under its name.
itext value_form(int form, wsoff o, itext_view name, Ws& ws) {
  itext out;
  const bool transfer = ws[eflags] & EF_TRANSFER;
  const bool nested = obj_type(ws, o) == T_NEST;
  if (form == 1 || (transfer && !nested)) {
    if (!simple_record(o, name, out, ws)) out.clear();
    return out;
  }
  if (transfer) out.push_back(kLetterA);
  out += name;
  out.push_back(kArrow);
  nest_reset(ws);
  if (!value_expression(o, out, ws)) out.clear();
  return out;
}

// --- Keeping an object aside ---------------------------------------------------

// The object a name held, taken from it for the time a new definition is
// made: the name has no value meanwhile; its use count is left as it was.
struct Aside {
  wsoff place = 0;
  wsoff value = 0;
  uint8_t kind = 0;  // the whole kind byte
};

// Takes the object from the name; `owner` and `ownerkind` name the slot
// that owns it meanwhile.
Aside take_aside(wsoff place, wsoff owner, OwnerKind ownerkind, Ws& ws) {
  Aside a{place, ws.u32(place + se::value), ws.u8(place + se::kind)};
  ws.w32(owner + ownerkind, a.value);
  set_owner(ws, a.value, owner, ownerkind);
  ws.w32(place + se::value, 0);
  ws.w8(place + se::kind, uint8_t((a.kind & KIND_LOCAL) | K_NOVALUE));
  return a;
}

// After the new definition: when the name has a value again, the old object
// goes with the use it held; otherwise (the definition failed) the old
// object comes back. `failed` also puts the old object back over whatever
// the name holds now.
void settle_aside(const Aside& a, bool failed, Ws& ws) {
  const uint8_t now = kind_at(a.place, ws);
  if (!failed && now != K_NOVALUE) {
    free_value(a.value, a.kind & 0x7f, ws);
    drop_value_use(a.place, ws);
    return;
  }
  if (now != K_NOVALUE) {
    free_value(ws.u32(a.place + se::value), now, ws);
    drop_value_use(a.place, ws);
  }
  ws.w32(a.place + se::value, a.value);
  ws.w8(a.place + se::kind, a.kind);
  set_owner(ws, a.value, a.place, OWN_SYM);
}

// Keeps the object of the name `place` aside on a new stack entry while
// `define` makes the new definition, and settles it afterwards (also when
// an error passes). `define` answers whether the name got its new object.
template <class Define>
bool define_with_aside(wsoff place, Define define, Ws& ws) {
  const wsoff holder = push_entry(0, 0, 0, ws);
  const Aside a = take_aside(place, holder, OWN_STACK, ws);
  bool ok;
  try {
    ok = define();
  } catch (...) {
    settle_aside(a, true, ws);
    set_entry(ws, holder, 0, 0, 0);
    throw;
  }
  settle_aside(a, !ok, ws);
  set_entry(ws, holder, 0, 0, 0);
  if (ws[stktop] == holder) ws[stktop] = holder + ent::SIZE;
  return ok;
}

// --- Reading records ---------------------------------------------------------

struct Cursor {
  itext_view t;
  size_t at = 0;
  bool end() const { return at >= t.size(); }
  // A decimal number up to a blank or the end, and the blank after it.
  std::optional<uint64_t> number() {
    if (end() || t[at] < kDigit0 || t[at] > kDigit0 + 9) return std::nullopt;
    uint64_t v = 0;
    while (!end() && t[at] != kBlank) {
      const uint8_t c = t[at];
      if (c < kDigit0 || c > kDigit0 + 9) return std::nullopt;
      v = v * 10 + (c - kDigit0);
      if (v > 0xFFFFFFFFull) return std::nullopt;
      at++;
    }
    if (!end()) at++;
    return v;
  }
};

// The product of the dimensions; WS FULL when it passes the largest count.
uint64_t element_count(const std::vector<uint32_t>& dims, Ws& ws) {
  uint64_t n = 1;
  for (uint32_t d : dims) {
    if (d == 0) return 0;
    if (n > kMaxCount / d) xwsfll(ws);
    n *= d;
  }
  return n;
}

// Assigns the value that the stack entry on top owns to the name of a
// record, and drops the entry: a system variable through its own checks,
// any other name as a variable in the place of whatever it held. False when
// the assignment is refused.
bool assign_record(itext_view name, Ws& ws) {
  const wsoff ve = ws[stktop];
  bool ok = false;
  if (name[0] == kQuad) {
    const int dv = find_dvar(uint32_t(name.size()), name.data(), ws.p(symtab));
    if (dv >= 0 && dv / 16 < kSysVars) {
      sysvar_specify(SysVar(dv / 16), ve + ent::value, ws);
      ok = true;
    }
    drop_top(ws);
    return ok;
  }
  wsoff entry = 0;
  uint32_t len = 0;
  const int found = sffn(name, entry, len, ws);
  const itext n(ws.p(fmtbuf), ws.p(fmtbuf) + (found == 0 ? 0 : len));
  auto assign = [&] {
    const int st = assign_var(uint32_t(n.size()), n.data(), ent_value(ws, ve), ws);
    if (st == E_SYMFULL) symtab_full(ws);
    if (st != 0) return false;
    set_entry(ws, ve, 0, 0, 0);  // the variable owns the object now
    return true;
  };
  const wsoff place = found == 8 ? symabs(entry) : 0;
  if (found == 0) {
    ok = false;
  } else if (place && is_function_kind(kind_at(place, ws)) && ws.u32(place + se::value) != 0) {
    // A function gives way, unless it is running or suspended.
    ok = !function_on_si(ws.u32(place + se::value), ws) && define_with_aside(place, assign, ws);
  } else {
    ok = assign();
  }
  drop_top(ws);
  return ok;
}

// N and C records: the value is made first, then assigned.
itext fix_value_record(bool chars, itext_view name, Cursor& c, Ws& ws) {
  const std::optional<uint64_t> rank = c.number();
  if (!rank) return {};
  if (*rank > 63) limit_error(ws);
  std::vector<uint32_t> dims;
  for (uint64_t i = 0; i < *rank; i++) {
    const std::optional<uint64_t> d = c.number();
    if (!d) return {};
    dims.push_back(uint32_t(*d));
  }
  const uint64_t n = element_count(dims, ws);
  const itext_view rest = c.t.substr(std::min(c.at, c.t.size()));
  const uint32_t r4 = uint32_t(4 * dims.size());
  if (chars) {
    if (n > rest.size()) return {};
    const wsoff z = oprslt(int64_t(n), r4, T_CHR, 0, ws);
    for (size_t i = 0; i < dims.size(); i++) ws.w32(z + wsoff(4 * i), dims[i]);
    std::memcpy(ws.p(z + r4), rest.data(), n);
  } else {
    std::vector<double> v;
    bool fp = false, ints = true;
    for (size_t i = 0; i < rest.size();) {
      while (i < rest.size() && field_blank(rest[i])) i++;
      if (i == rest.size()) break;
      size_t end = i;
      while (end < rest.size() && !field_blank(rest[end])) end++;
      double x;
      bool needfp;
      if (!read_number(rest.substr(i, end - i), x, needfp, ws)) return {};
      fp = fp || needfp;
      ints = ints && (x == 0 || x == 1);
      v.push_back(x);
      if (v.size() > n) return {};
      i = end;
    }
    if (v.size() != n) return {};
    const uint8_t type = fp ? T_FLT : ints ? T_BOOL : T_INT;
    const wsoff z = oprslt(int64_t(n), r4, type, 0, ws);
    for (size_t i = 0; i < dims.size(); i++) ws.w32(z + wsoff(4 * i), dims[i]);
    const wsoff d = z + r4;
    if (type == T_BOOL) std::memset(ws.p(d), 0, 4 * ((n + 31) / 32));
    for (uint64_t i = 0; i < n; i++) {
      if (type == T_FLT) ws.at<double>(d + wsoff(8 * i)) = v[i];
      else if (type == T_INT) ws.at<int32_t>(d + wsoff(4 * i)) = int32_t(v[i]);
      else if (v[i] != 0) set_bit(uint32_t(i), d, ws);
    }
  }
  if (!assign_record(name, ws)) return {};
  return itext(name);
}

// An F record: the rows of the function's canonical matrix, fixed as a
// matrix. A variable of the record's name gives way to the function only
// when it fixes.
itext fix_function_record(itext_view name, Cursor& c, Ws& ws) {
  if (c.end() || c.t[c.at] != kDigit2 || c.at + 1 >= c.t.size() || c.t[c.at + 1] != kBlank) return {};
  c.at += 2;
  const std::optional<uint64_t> rows = c.number(), cols = c.number();
  if (!rows || !cols || *rows == 0 || *cols == 0) return {};
  const itext_view rest = c.t.substr(std::min(c.at, c.t.size()));
  if (*rows * *cols > rest.size()) return {};
  wsoff entry = 0;
  uint32_t len = 0;
  const int found = sffn(name, entry, len, ws);
  const wsoff dims = oprslt(int64_t(*rows * *cols), 8, T_CHR, 0, ws);
  ws.w32(dims, uint32_t(*rows));
  ws.w32(dims + 4, uint32_t(*cols));
  std::memcpy(ws.p(dims + 8), rest.data(), *rows * *cols);
  const wsoff text = ws[stktop];
  uint16_t fixed = 0;
  auto fix = [&] {
    ws[fxcaller] = 2;
    ws[fxlock] = 0;
    const int32_t failed = sfx_start(FixForm::Matrix, text + ent::value, 0, ws);
    ws[fxcaller] = 0;
    if (failed >= 0) return false;
    fixed = ws[dfnsym];
    return true;
  };
  bool ok;
  const wsoff place = found == 8 ? symabs(entry) : 0;
  if (place && kind_at(place, ws) == K_VAR && gtglbl(uint16_t(entry / 8), ws) == place) {
    ok = define_with_aside(place, [&] {
      const bool done = fix();
      // A function of another name leaves this one as it was.
      return done && symentry(fixed) == place;
    }, ws);
    if (!ok && fixed != 0) ok = true;
  } else {
    ok = fix();
  }
  drop_top(ws);
  if (!ok) return {};
  fmtnam(fixed, ws);
  return itext(ws.p(fmtbuf + 2), ws.p(fmtbuf + 2) + ws.u16(fmtbuf));
}

// --- Form 2 ------------------------------------------------------------------------

// The name of a form-2 text that assigns: what precedes ←, blanks trimmed.
itext assigned_name(itext_view t) {
  size_t arrow = t.find(kArrow);
  itext_view n = t.substr(0, arrow);
  while (!n.empty() && n.back() == kBlank) n.remove_suffix(1);
  while (!n.empty() && n.front() == kBlank) n.remove_prefix(1);
  return itext(n);
}

// Before a form-2 text that assigns to a function's name runs: the function
// is kept aside (in `tfplace`) so that it comes back if the text fails. One
// text at a time; a function on the state indicator stays.
void set_aside_for_text(itext_view name, Ws& ws) {
  if (name.empty() || name[0] == kQuad || ws[tfplace] != 0) return;
  wsoff entry = 0;
  uint32_t len = 0;
  if (sffn(name, entry, len, ws) != 8) return;
  const wsoff place = symabs(entry);
  const uint8_t k = kind_at(place, ws);
  const wsoff v = ws.u32(place + se::value);
  if (!is_function_kind(k) || v == 0 || function_on_si(v, ws)) return;
  ws[tfplace] = place;
  const Aside a = take_aside(place, tfvalue.off, OWN_WORD, ws);
  ws[tfkind] = a.kind;
}

void settle_text_aside(bool failed, Ws& ws) {
  const wsoff place = ws[tfplace];
  if (place == 0) return;
  const Aside a{place, ws[tfvalue], ws[tfkind]};
  ws[tfplace] = 0;
  ws[tfvalue] = 0;
  ws[tfkind] = 0;
  settle_aside(a, failed, ws);
}

bool first_word_is_name(itext_view t, size_t& word_end) {
  word_end = t.find(kBlank);
  if (word_end == itext_view::npos) word_end = t.size();
  return t.find_first_not_of(kBlank, word_end) == itext_view::npos;
}

}  // namespace

bool format_extended(wsoff value, itext& out, Ws& ws) {
  nest_reset(ws);
  return value_expression(value, out, ws);
}

itext tf_produce(int form, itext_view name, Ws& ws) {
  if (name.size() > kTfNameLen) name = name.substr(0, kTfNameLen);
  const bool transfer = ws[eflags] & EF_TRANSFER;
  if (!name.empty() && name[0] == kQuad) {
    const wsoff v = evaluate_quad(name.data(), uint32_t(name.size()), ws);
    if (v == 0) return {};
    const itext t = value_form(form, ent_value(ws, ws[stktop]), name, ws);
    drop_top(ws);
    return t;
  }
  wsoff entry = 0;
  uint32_t len = 0;
  if (sffn(name, entry, len, ws) != 8) return {};
  const itext n(ws.p(fmtbuf), ws.p(fmtbuf) + len);
  const wsoff e = symabs(entry);
  const uint8_t k = kind_at(e, ws);
  const wsoff v = ws.u32(e + se::value);
  if (k == K_NOVALUE || v == 0) return {};
  if (is_function_kind(k)) {
    if (form == 1) {
      if (is_operator_kind(k)) return {};
      itext prefix{kLetterF};
      prefix += n;
      return transfer_listing(v, -1, prefix, ws);
    }
    itext prefix;
    if (transfer) {
      prefix.push_back(kLetterF);
      prefix += n;
      prefix.push_back(kBlank);
    }
    return transfer_listing(v, -2, prefix, ws);
  }
  if (k != K_VAR) return {};
  return value_form(form, v, n, ws);
}

bool tf_assign_top(itext_view name, Ws& ws) { return assign_record(name, ws); }

itext tf_fix_form1(itext_view text, Ws& ws) {
  while (!text.empty() && text[0] == kBlank) text.remove_prefix(1);
  if (text.empty()) return {};
  const uint8_t letter = text[0];
  if (letter != kLetterF && letter != kLetterN && letter != kLetterC) return {};
  size_t word_end = text.find(kBlank);
  if (word_end == itext_view::npos) return {};
  itext_view name = text.substr(1, word_end - 1);
  if (name.empty()) return {};
  if (name.size() > kTfNameLen) name = name.substr(0, kTfNameLen);
  Cursor c{text, word_end + 1};
  if (letter == kLetterF) {
    if (name[0] == kQuad) return {};
    return fix_function_record(name, c, ws);
  }
  return fix_value_record(letter == kLetterC, name, c, ws);
}

int sftf_dyadic(Ws& ws) {
  // 1. and 2. The text.
  const wsoff r = arg_object(argr, ws);
  if (obj_type(ws, r) != T_CHR) domner(ws);
  if (obj_rank(ws, r) > 1) ranker(ws);
  gcol(ws);
  if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) < kRoom) xwsfll(ws);
  const wsoff ro = arg_object(argr, ws);
  itext text(ws.p(obj_data(ws, ro)), ws.p(obj_data(ws, ro)) + obj_count(ws, ro));
  size_t lead = 0;
  while (lead < text.size() && text[lead] == kBlank) lead++;
  if (lead == text.size()) {
    push_text({}, ws);
    return PS_CALLDONE;
  }
  text.erase(0, lead);
  // 3. The form.
  const wsoff l = arg_object(argl, ws);
  if (obj_type(ws, l) == T_CHR) domner(ws);
  if (obj_count(ws, l) != 1) ranker(ws);
  const int32_t form = obj_type(ws, l) == T_PROG ? ws.i32(obj_data(ws, l)) : int_element(l, 0, ws);
  if (form != 1 && form != 2) domner(ws);

  size_t word_end;
  const bool single = first_word_is_name(text, word_end);
  const itext_view word = itext_view(text).substr(0, word_end);
  // A single word names an object; in form 2 not when it is a text to run
  // (an assignment such as the form of a scalar, or a number), which has no
  // blank either.
  const bool runs = word.find(kArrow) != itext_view::npos || word.find(kQuote) != itext_view::npos ||
                    text[0] == kDigit0 || text[0] == kDigit1;
  if (single && (form == 1 || !runs)) {
    push_text(tf_produce(form, word, ws), ws);
    return PS_CALLDONE;
  }
  if (form == 1) {
    push_text(tf_fix_form1(text, ws), ws);
    return PS_CALLDONE;
  }
  // Form 2: which texts run.
  const size_t next = text.find_first_not_of(kBlank, word_end);
  const uint8_t after = next == itext_view::npos ? uint8_t(kBlank) : text[next];
  bool run = text[0] == kDigit0 || text[0] == kDigit1 || word.find(kQuote) != itext_view::npos ||
             after == kQuote;
  if (!run && (word.find(kArrow) != itext_view::npos || after == kArrow)) {
    // The name assigned must be a system name or a well-formed name.
    const itext name = assigned_name(text);
    wsoff entry = 0;
    uint32_t len = 0;
    if (name.empty() || (name[0] != kQuad && sffn(name, entry, len, ws) == 0)) {
      push_text({}, ws);
      return PS_CALLDONE;
    }
    set_aside_for_text(name, ws);
    run = true;
  }
  if (!run) {
    push_text({}, ws);
    return PS_CALLDONE;
  }
  // 5. As under ⎕EC, with the mark that ⎕TF waits for its code. A text
  // that cannot even begin takes the mark and the kept object back.
  ws[trapst] |= TRAP_TF;
  ws[xeqcall] = 1;
  ws[xeqreq] = XK_EC;
  try {
    push_fake(ws);
    gcol(ws);
    return do_execute(ws);
  } catch (...) {
    ws[trapst] &= ~uint32_t(TRAP_TF);
    settle_text_aside(true, ws);
    throw;
  }
}

int sftf2_resume(int code, Ws& ws) {
  const bool ok = code == EC_VALUE || code == EC_SHY;
  settle_text_aside(!ok, ws);
  // The stack: the left argument on top, then the function, then the text.
  if (code == EC_VALUE) {
    // The value passes on, owned by the result's entry or copied from its name.
    const uint8_t c = ws.u8(ecvalue);
    if (c & ent::OWNS) {
      const wsoff o = ent_value(ws, ecvalue);
      set_entry(ws, ecvalue, 0, 0, 0);
      const wsoff e = push_entry(ent::OWNS | SC_VALUE, 0, o, ws);
      set_owner(ws, o, e, OWN_STACK);
      return PS_CALLDONE;
    }
    const uint16_t ref = ent_symref(ws, ecvalue);
    set_entry(ws, ecvalue, 0, 0, 0);
    const wsoff sym = symentry(ref);
    const uint32_t size = obj_size(ws, ws.u32(sym + se::value));
    const wsoff e = push_entry(0, 0, 0, ws);
    const wsoff o = getspc(size - 8, ws);
    std::memcpy(ws.p(o + 8), ws.p(ws.u32(sym + se::value) + 8), size - 8);
    set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
    set_owner(ws, o, e, OWN_STACK);
    return PS_CALLDONE;
  }
  if ((ws.u8(ecvalue) & ent::OWNS) && ent_value(ws, ecvalue) != 0) mgarb(ent_value(ws, ecvalue), ws);
  set_entry(ws, ecvalue, 0, 0, 0);
  if (code == EC_SHY) {
    // The name assigned: the text from its first non-blank up to a blank or ←.
    const wsoff t = find_ws_entry(ws[stktop] + 2 * ent::SIZE, ws);
    const uint64_t n = obj_count(ws, t);
    const uint8_t* d = ws.p(obj_data(ws, t));
    size_t i = 0;
    while (i < n && d[i] == kBlank) i++;
    size_t j = i;
    while (j < n && d[j] != kBlank && d[j] != kArrow) j++;
    push_text(itext(d + i, d + j), ws);
    return PS_CALLDONE;
  }
  if (ws[eflags] & EF_TRANSFER) tf_error(ws[errnum], ws);
  push_text({}, ws);
  return PS_CALLDONE;
}

}  // namespace zolt
