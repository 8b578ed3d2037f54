// The walk over a stored value (its check, and its conversion from the
// other byte order) against the plain walk it replaced, which gathered every
// item of the value before looking at one: on random values of every type
// and nesting, damaged at random, with their items in and out of order,
// both answer alike and convert to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interp/kernel/heap.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/byte_order.h"
#include "support/apltext.h"
#include "support/wskit.h"

namespace zolt {
namespace {

using test::Workspace;

// --- The plain walk: every item gathered, offsets sorted ------------------------------

bool plain_known_type(uint8_t t) {
  return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR || t == T_16 || t == T_NEST || t == T_PROG;
}

uint64_t plain_data_bytes(uint8_t t, uint64_t n) {
  switch (t) {
    case T_BOOL: return 4 * ((n + 31) / 32);
    case T_FLT: return 8 * n;
    case T_CHR: return n;
    case T_16: return 16 * n;
    case T_PROG: return 4;
    default: return 4 * n;
  }
}

bool plain_walk(uint8_t* value, uint64_t avail, bool top, bool swap) {
  struct Item {
    uint8_t* o;
    uint64_t avail;
    bool top;
  };
  std::vector<Item> todo{{value, avail, top}};
  std::vector<std::pair<uint32_t, uint32_t>> slots;
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    uint8_t* o = it.o;
    if (it.avail < obj::dims) return false;
    if (swap && !it.top) swap_long(o + obj::size);
    const uint32_t size = it.top ? uint32_t(it.avail) : rd32(o + obj::size);
    if (size < obj::dims || size > it.avail) return false;
    if (swap) swap_word(o + obj::rank4);
    const uint32_t r4 = rd16(o + obj::rank4);
    if (r4 % 4 != 0 || r4 / 4 > 63 || obj::dims + r4 > size) return false;
    uint64_t n = 1;
    for (uint32_t i = 0; i < r4; i += 4) {
      if (swap) swap_long(o + obj::dims + i);
      const uint32_t d = rd32(o + obj::dims + i);
      n = d != 0 && n > (uint64_t(1) << 40) / d ? uint64_t(1) << 40 : n * d;
    }
    const uint8_t type = o[obj::type];
    if (!plain_known_type(type)) return false;
    const uint32_t data = obj::dims + r4;
    const uint32_t region = size - data;
    if (type == T_PROG && r4 != 4) return false;
    if (type != T_NEST) {
      if (plain_data_bytes(type, n) > region) return false;
      if (!swap || type == T_CHR) continue;
      if (type == T_INT && r4 == 4 && n == 0 && size > 16) continue;
      if (type == T_FLT)
        for (uint32_t at = data; at + 8 <= size; at += 8) swap_longlong(o + at);
      else
        for (uint32_t at = data; at + 4 <= size; at += 4) swap_long(o + at);
      continue;
    }
    if (n == 0) {
      if (region >= 12) todo.push_back({o + data, region, false});
      continue;
    }
    if (4 * n > region) return false;
    const uint32_t first = data + uint32_t(4 * n);
    slots.clear();
    for (uint32_t i = 0; i < n; i++) {
      uint8_t* s = o + data + 4 * i;
      if (swap) swap_long(s);
      const uint32_t off = rd32(s);
      if (off < first || off > size || size - off < obj::dims) return false;
      slots.emplace_back(off, i);
    }
    std::sort(slots.begin(), slots.end());
    for (size_t i = 0; i < slots.size(); i++) {
      const uint32_t off = slots[i].first;
      const uint32_t end = i + 1 < slots.size() ? slots[i + 1].first : size;
      if (end <= off) return false;
      todo.push_back({o + off, end - off, false});
    }
  }
  return true;
}

// --- Random values ---------------------------------------------------------------------

class Maker {
 public:
  explicit Maker(uint32_t seed) : g_(seed) {}
  std::string value(int depth) {
    switch (pick(depth > 0 ? 9 : 6)) {
      case 0: return "(" + std::to_string(pick(5)) + "⍴1 0 1)";
      case 1: return "(¯3+⍳" + std::to_string(pick(6)) + ")";
      case 2: return "(2.5×⍳" + std::to_string(pick(4)) + ")";
      case 3: return "'" + std::string(pick(5), 'x') + "'";
      case 4: return "(2 " + std::to_string(pick(3)) + "⍴⍳6)";
      case 5: return std::to_string(pick(100));
      case 6: return "(0⍴⊂" + value(depth - 1) + ")";
      case 7: return "(⊂" + value(depth - 1) + ")";
      default: {
        std::string s = "(" + value(depth - 1);
        for (uint32_t i = pick(4); i-- != 0;) s += " " + value(depth - 1);
        return s + ")";
      }
    }
  }
  uint32_t pick(uint32_t n) { return n == 0 ? 0 : g_() % n; }

 private:
  std::mt19937 g_;
};

// The offsets of the items of a nested array (the whole value) turned
// round, in the value and in its copy of the other byte order (whose
// fields are read from the value): the items then lie out of order.
// Whether there were two items or more.
bool reverse_items(std::vector<uint8_t>& v, std::vector<uint8_t>& other) {
  if (v.size() < 16 || v[obj::type] != T_NEST) return false;
  const uint32_t r4 = rd16(v.data() + obj::rank4);
  uint64_t n = 1;
  for (uint32_t i = 0; i < r4; i += 4) n *= rd32(v.data() + obj::dims + i);
  const uint64_t data = obj::dims + r4;
  if (n < 2 || data + 4 * n > v.size()) return false;
  for (uint64_t i = 0, j = n - 1; i < j; i++, j--)
    for (int b = 0; b < 4; b++) {
      std::swap(v[data + 4 * i + b], v[data + 4 * j + b]);
      std::swap(other[data + 4 * i + b], other[data + 4 * j + b]);
    }
  return true;
}

// Two items at one place: an item's offset copied to the next slot, taken
// from another place in the list.
void share_offset(std::vector<uint8_t>& v, std::vector<uint8_t>& other, uint32_t from) {
  if (v.size() < 16 || v[obj::type] != T_NEST) return;
  const uint32_t r4 = rd16(v.data() + obj::rank4);
  uint64_t n = 1;
  for (uint32_t i = 0; i < r4; i += 4) n *= rd32(v.data() + obj::dims + i);
  const uint64_t data = obj::dims + r4;
  if (n < 2 || data + 4 * n > v.size()) return;
  const uint64_t src = data + 4 * (from % n), dst = data + 4 * ((from + 1) % n);
  std::memcpy(v.data() + dst, v.data() + src, 4);
  std::memcpy(other.data() + dst, other.data() + src, 4);
}

std::vector<uint8_t> other_order_of(Workspace& w, wsoff o, uint32_t size) {
  std::vector<uint8_t> foreign = test::to_other_order(test::image_of(w.ws()));
  return std::vector<uint8_t>(foreign.begin() + o, foreign.begin() + o + size);
}

TEST(ValueWalk, AnswersAndConvertsAsThePlainWalkDoes) {
  std::mt19937 g(20261216);
  uint32_t sound = 0, cases = 0, reversed_sound = 0;
  for (uint32_t seed = 1; seed <= 150; seed++) {
    Workspace w(256 * 1024);
    Maker make(seed);
    const std::string line = "V←" + make.value(4);
    ASSERT_EQ(test::run_lines(w, {line}), "") << line;
    clrkil(w.ws());
    force_gcol(w.ws());
    const wsoff o = w.ws().u32(symabs(symbol_for(test::apl("V"), w.ws())) + se::value);
    const uint32_t size = obj_size(w.ws(), o);
    const std::vector<uint8_t> value(w.ws().p(o), w.ws().p(o + size));
    const std::vector<uint8_t> foreign = other_order_of(w, o, size);
    for (int variant = 0; variant < 40; variant++) {
      std::vector<uint8_t> v = value, f = foreign;
      const bool reversed = variant % 4 == 1 && reverse_items(v, f);
      if (variant % 4 == 3) share_offset(v, f, g());
      // Damage: a few bytes changed at random, or the value cut short.
      if (variant % 2 == 0 && variant != 0) {
        for (uint32_t k = 1 + g() % 3; k-- != 0;) {
          const size_t at = g() % v.size();
          const uint8_t b = uint8_t(g());
          v[at] = b;
          f[at] = b;
        }
      }
      const uint64_t avail = variant % 10 == 8 ? v.size() - 4 * (1 + g() % 3) : v.size();
      SCOPED_TRACE(line + " variant " + std::to_string(variant));
      std::vector<uint8_t> a = v, b = v;
      const bool fast = value_sound(a.data(), avail);
      EXPECT_EQ(fast, plain_walk(b.data(), avail, false, false));
      sound += fast;
      cases++;
      reversed_sound += reversed && fast;
      std::vector<uint8_t> c = f, d = f;
      const bool swapped = swap_variable32(c.data(), avail);
      ASSERT_EQ(swapped, plain_walk(d.data(), avail, false, true));
      if (swapped) {
        EXPECT_EQ(c, d);
      }
      std::vector<uint8_t> e = f, h = f;
      const bool contents = swap_value_contents(e.data(), uint32_t(avail));
      ASSERT_EQ(contents, plain_walk(h.data(), avail, true, true));
      if (contents) {
        EXPECT_EQ(e, h);
      }
    }
  }
  // Both kinds of answer were met often, and items out of order.
  EXPECT_GT(sound, cases / 4);
  EXPECT_LT(sound, cases - cases / 8);
  EXPECT_GT(reversed_sound, 50u);
}

// A nested array of a million items, and one nested three thousand deep,
// are walked (in memory that grows with the depth, not with the items).
TEST(ValueWalk, AWideAndADeepValueAreWalked) {
  Workspace w(64 * 1024 * 1024);
  ASSERT_EQ(test::run_lines(w, {"W←1E6⍴⊂'ab' 1", "⎕FX 'Z←DEEP N' 'Z←⍳2' ':For I :In ⍳N' 'Z←Z (⍳2)' ':EndFor'",
                                "D←DEEP 3000", "⍴W"}),
            "DEEP\n1000000\n");
  for (const char* name : {"W", "D"}) {
    const wsoff o = w.ws().u32(symabs(symbol_for(test::apl(name), w.ws())) + se::value);
    EXPECT_TRUE(value_sound(w.ws().p(o), obj_size(w.ws(), o))) << name;
  }
}

}  // namespace
}  // namespace zolt
