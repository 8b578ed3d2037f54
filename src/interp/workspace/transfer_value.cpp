// The value of an expression record ("a", a nested variable), read by a
// small evaluator of its own instead of the interpreter, so that a transfer
// file can define a value but never run APL: only numbers, quoted texts,
// parentheses, strands, dyadic ⍴ and monadic ⊂ and , are understood (the
// forms the writer uses); any other character outside quotes refuses the
// record. The value is built in memory, sized against the free workspace
// before anything large is made, and copied to the heap top as one object.
#include "interp/workspace/transfer_value.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "interp/files/qf_common.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/numeric_text.h"
#include "interp/workspace/byte_order.h"
#include "interp/workspace/tferror.h"

namespace zolt {

namespace {

enum : uint8_t {
  kBlank = 32,
  kRParen = 34,
  kComma = 44,
  kPoint = 46,
  kLParen = 58,
  kHighMinus = 64,
  kQuote = 75,
  kRho = 82,
  kEnclose = 90,
  kExpE = 101,
  kExpe = 229,
};

constexpr int kMaxDepth = 400;  // nested parentheses and functions

bool digit(uint8_t c) { return c >= 48 && c <= 57; }
bool number_start(uint8_t c) { return digit(c) || c == kHighMinus || c == kPoint; }
bool number_part(uint8_t c) { return number_start(c) || c == kExpE || c == kExpe; }

// An array: numbers, characters, or items (with the prototype of an empty
// nested array, when it has one).
struct Arr {
  enum Kind : uint8_t { Num, Chr, Nest } kind = Num;
  std::vector<uint32_t> shape;
  std::vector<double> num;
  itext chr;
  std::vector<Arr> items;
  std::vector<Arr> proto;  // none or one

  uint64_t count() const {
    uint64_t n = 1;
    for (uint32_t d : shape) n *= d;
    return n;
  }
  bool simple_scalar() const { return shape.empty() && kind != Nest; }
};

Arr num_scalar(double v) {
  Arr a;
  a.num.push_back(v);
  return a;
}
Arr chr_scalar(uint8_t c) {
  Arr a;
  a.kind = Arr::Chr;
  a.chr.push_back(c);
  return a;
}

// Element i of a simple array as a scalar.
Arr element(const Arr& a, uint64_t i) {
  return a.kind == Arr::Chr ? chr_scalar(a.chr[i]) : num_scalar(a.num[i]);
}

// A nested array whose items are all simple scalars of one kind is simple;
// an empty one whose prototype is a simple scalar is an empty simple array.
void normalise(Arr& a) {
  if (a.kind != Arr::Nest) return;
  if (a.items.empty()) {
    if (a.proto.empty() || !a.proto[0].simple_scalar()) return;
    a.kind = a.proto[0].kind;
    a.proto.clear();
    return;
  }
  const Arr::Kind k = a.items[0].kind;
  for (const Arr& i : a.items)
    if (!i.simple_scalar() || i.kind != k) return;
  a.kind = k;
  for (const Arr& i : a.items) {
    if (k == Arr::Chr)
      a.chr.push_back(i.chr[0]);
    else
      a.num.push_back(i.num[0]);
  }
  a.items.clear();
}

Arr prototype(const Arr& a) {
  Arr p;
  p.kind = a.kind;
  p.shape = a.shape;
  p.num.assign(a.num.size(), 0);
  p.chr.assign(a.chr.size(), kBlank);
  for (const Arr& i : a.items) p.items.push_back(prototype(i));
  for (const Arr& i : a.proto) p.proto.push_back(prototype(i));
  return p;
}

// The first item (a simple array's first element), or the prototype's
// source of an empty array.
Arr first(const Arr& a) {
  if (a.count() > 0) return a.kind == Arr::Nest ? a.items[0] : element(a, 0);
  if (a.kind == Arr::Nest) return a.proto.empty() ? num_scalar(0) : a.proto[0];
  return a.kind == Arr::Chr ? chr_scalar(kBlank) : num_scalar(0);
}

// --- The object -------------------------------------------------------------

uint8_t numeric_type(const Arr& a) {
  bool ints = true, bits = true;
  for (double v : a.num) {
    if (v != 0 && v != 1) bits = false;
    if (v != std::trunc(v) || v < -2147483648.0 || v > 2147483647.0) ints = false;
  }
  return bits ? T_BOOL : ints ? T_INT : T_FLT;
}

uint64_t round4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// The size of the array's object: header, dimensions and data.
uint64_t object_size(const Arr& a) {
  const uint64_t head = obj::dims + 4 * a.shape.size();
  const uint64_t n = a.count();
  switch (a.kind) {
    case Arr::Chr: return head + round4(n);
    case Arr::Num: {
      const uint8_t t = numeric_type(a);
      return head + (t == T_BOOL ? 4 * ((n + 31) / 32) : t == T_INT ? 4 * n : 8 * n);
    }
    case Arr::Nest: break;
  }
  uint64_t s = head + 4 * n;
  for (const Arr& i : a.items) s += object_size(i);
  for (const Arr& i : a.proto) s += object_size(i);
  return s;
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

// Appends the object of the array (no owner word); returns where it starts.
size_t put_object(const Arr& a, std::vector<uint8_t>& out) {
  const size_t o = out.size();
  const uint64_t n = a.count();
  const uint8_t type = a.kind == Arr::Chr ? uint8_t(T_CHR) : a.kind == Arr::Nest ? uint8_t(T_NEST) : numeric_type(a);
  out.resize(o + obj::dims + 4 * a.shape.size(), 0);
  out[o + obj::type] = type;
  const uint16_t r4 = uint16_t(4 * a.shape.size());
  std::memcpy(out.data() + o + obj::rank4, &r4, 2);
  for (size_t i = 0; i < a.shape.size(); i++) put32(out, o + obj::dims + 4 * i, a.shape[i]);
  const size_t d = out.size();
  switch (type) {
    case T_CHR:
      out.insert(out.end(), a.chr.begin(), a.chr.end());
      out.resize(d + round4(n), kBlank);
      break;
    case T_BOOL:
      out.resize(d + 4 * ((n + 31) / 32), 0);
      for (uint64_t i = 0; i < n; i++)
        if (a.num[i] != 0) {
          const size_t w = d + 4 * (i / 32);
          uint32_t word;
          std::memcpy(&word, out.data() + w, 4);
          put32(out, w, word | (0x80000000u >> (i % 32)));
        }
      break;
    case T_INT:
      out.resize(d + 4 * n);
      for (uint64_t i = 0; i < n; i++) put32(out, d + 4 * i, uint32_t(int32_t(a.num[i])));
      break;
    case T_FLT:
      out.resize(d + 8 * n);
      std::memcpy(out.data() + d, a.num.data(), 8 * n);
      break;
    default:
      out.resize(d + 4 * n);
      for (uint64_t i = 0; i < n; i++) put32(out, d + 4 * i, uint32_t(put_object(a.items[i], out) - o));
      for (const Arr& p : a.proto) put_object(p, out);
      break;
  }
  put32(out, o + obj::size, uint32_t(out.size() - o));
  return o;
}

// --- The evaluator ------------------------------------------------------------

class Reader {
 public:
  Reader(itext_view t, Ws& ws) : t_(t), ws_(ws), room_(free_space(ws)) {}

  // The value of the whole text; false when it is not an expression of the
  // accepted forms.
  bool read(Arr& out) {
    if (!expression(out, 0)) return false;
    blanks();
    return at_ == t_.size();
  }

 private:
  itext_view t_;
  size_t at_ = 0;
  Ws& ws_;
  int64_t room_;

  void blanks() {
    while (at_ < t_.size() && field_blank(t_[at_])) at_++;
  }
  uint8_t peek() {
    blanks();
    return at_ < t_.size() ? t_[at_] : 0;
  }

  // Arrays beyond the free workspace are WS FULL before they are made.
  void afford(uint64_t bytes) {
    if (bytes + 500 > uint64_t(std::max<int64_t>(room_, 0))) tf_error(4, ws_);
  }

  // A function and what follows it, or a strand, optionally the left
  // argument of ⍴.
  bool expression(Arr& out, int depth) {
    if (depth > kMaxDepth) return false;
    const uint8_t c = peek();
    if (c == kEnclose || c == kComma) {
      at_++;
      Arr r;
      if (!expression(r, depth + 1)) return false;
      if (c == kComma) {
        r.shape.assign(1, uint32_t(r.count()));
        out = std::move(r);
      } else if (r.simple_scalar()) {
        out = std::move(r);
      } else {
        out = Arr{};
        out.kind = Arr::Nest;
        out.items.push_back(std::move(r));
      }
      return true;
    }
    Arr left;
    if (!strand(left, depth)) return false;
    if (peek() != kRho) {
      out = std::move(left);
      return true;
    }
    at_++;
    Arr right;
    return expression(right, depth + 1) && reshape(left, right, out);
  }

  // One or more constants and parenthesised expressions side by side.
  bool strand(Arr& out, int depth) {
    std::vector<Arr> atoms;
    for (;;) {
      const uint8_t c = peek();
      if (number_start(c)) {
        const size_t start = at_;
        while (at_ < t_.size() && number_part(t_[at_])) at_++;
        double v;
        bool fp;
        if (!read_number(t_.substr(start, at_ - start), v, fp, ws_)) return false;
        atoms.push_back(num_scalar(v));
      } else if (c == kQuote) {
        Arr s;
        s.kind = Arr::Chr;
        for (at_++;; at_++) {
          if (at_ >= t_.size()) return false;
          if (t_[at_] == kQuote) {
            if (at_ + 1 < t_.size() && t_[at_ + 1] == kQuote) {
              at_++;
            } else {
              at_++;
              break;
            }
          }
          s.chr.push_back(t_[at_]);
        }
        afford(s.chr.size());
        if (s.chr.size() != 1) s.shape.push_back(uint32_t(s.chr.size()));
        atoms.push_back(std::move(s));
      } else if (c == kLParen) {
        at_++;
        Arr v;
        if (!expression(v, depth + 1) || peek() != kRParen) return false;
        at_++;
        atoms.push_back(std::move(v));
      } else {
        break;
      }
    }
    if (atoms.empty()) return false;
    if (atoms.size() == 1) {
      out = std::move(atoms[0]);
      return true;
    }
    out = Arr{};
    out.kind = Arr::Nest;
    out.shape.push_back(uint32_t(atoms.size()));
    out.items = std::move(atoms);
    normalise(out);
    return true;
  }

  bool reshape(const Arr& left, const Arr& right, Arr& out) {
    if (left.kind != Arr::Num || left.shape.size() > 1 || left.count() > kMaxRank) return false;
    out = Arr{};
    uint64_t n = 1;
    for (double d : left.num) {
      if (d < 0 || d != std::trunc(d) || d > double(kMaxCount)) return false;
      out.shape.push_back(uint32_t(d));
      n *= uint64_t(d);
      if (n > kMaxCount) tf_error(4, ws_);
    }
    const uint64_t have = right.count();
    out.kind = right.kind;
    if (n == 0) {
      if (right.kind == Arr::Nest) out.proto.push_back(prototype(first(right)));
      normalise(out);
      return true;
    }
    if (have == 0) {
      // Filled with the prototype.
      const Arr p = prototype(first(right));
      Arr fill;
      fill.kind = Arr::Nest;
      fill.shape.push_back(1);
      fill.items.push_back(p);
      normalise(fill);
      return reshape(left, fill, out);
    }
    // The size of the result, before it is made.
    uint64_t bytes = 4 * n;
    if (right.kind == Arr::Nest) {
      uint64_t whole = 0;
      for (const Arr& i : right.items) whole += object_size(i);
      bytes += n / have * whole;
      for (uint64_t i = 0; i < n % have; i++) bytes += object_size(right.items[i]);
    } else {
      bytes += right.kind == Arr::Chr ? n : 8 * n;
    }
    afford(bytes);
    for (uint64_t i = 0; i < n; i++) {
      const uint64_t k = i % have;
      switch (right.kind) {
        case Arr::Num: out.num.push_back(right.num[k]); break;
        case Arr::Chr: out.chr.push_back(right.chr[k]); break;
        case Arr::Nest: out.items.push_back(right.items[k]); break;
      }
    }
    return true;
  }
};

}  // namespace

bool tf_read_value(itext_view expr, Ws& ws) {
  Arr v;
  if (!Reader(expr, ws).read(v)) return false;
  const uint64_t size = object_size(v);
  if (int64_t(size) + 500 > free_space(ws)) tf_error(4, ws);
  std::vector<uint8_t> out;
  out.reserve(size);
  put_object(v, out);
  if (!value_sound(out.data(), out.size())) return false;
  std::memcpy(heap_top_place(ws), out.data(), out.size());
  adopt_result(ws);
  return true;
}

}  // namespace zolt
