// Byte-order conversion of stored values and defined functions, and the
// checks that bound every walk over them.
#include "interp/workspace/byte_order.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

uint8_t* swap_long(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
  return p + 4;
}

uint8_t* swap_word(uint8_t* p) {
  std::swap(p[0], p[1]);
  return p + 2;
}

uint8_t* swap_longlong(uint8_t* p) {
  std::reverse(p, p + 8);
  return p + 8;
}

namespace {

constexpr uint32_t kMaxRank = 63;
// Element counts are kept below this, far above anything a 32-bit object
// can hold, so that products of dimensions never wrap.
constexpr uint64_t kCountCap = uint64_t(1) << 40;

bool known_type(uint8_t t) {
  return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR || t == T_16 || t == T_NEST || t == T_PROG;
}

// Bytes the elements of a simple type take.
uint64_t data_bytes(uint8_t t, uint64_t n) {
  switch (t) {
    case T_BOOL: return 4 * ((n + 31) / 32);
    case T_FLT: return 8 * n;
    case T_CHR: return n;
    case T_16: return 16 * n;
    case T_PROG: return 4;
    default: return 4 * n;
  }
}

// One object to walk: `avail` bytes from `o` belong to it. A heap object
// (`top`) is exactly `avail` bytes long, its size word already in the
// host's order (and not read: an older object keeps flags above its size);
// an item reads (and converts) its own.
struct Item {
  uint8_t* o;
  uint64_t avail;
  bool top;
};

// The items of a nested array still to walk: each runs from its offset to
// the next item's, the last to the array's end. Offsets that ascend (as
// the interpreter lays them) are read where they lie; others are sorted
// into `sorted`. A prototype is the one item from the data's start.
struct Level {
  uint8_t* o;
  uint32_t size;
  uint32_t data;
  uint64_t count;
  uint64_t next = 0;
  bool prototype = false;
  std::vector<uint32_t> sorted;

  uint32_t start(uint64_t i) const {
    if (prototype) return data;
    return sorted.empty() ? rd32(o + data + 4 * i) : sorted[i];
  }
  uint32_t end(uint64_t i) const { return i + 1 < count ? start(i + 1) : size; }
};

// Checks one object's own fields, converting each before reading it when
// `swap` is set; the items of a nested array become a level of `levels`.
bool visit(const Item& it, bool swap, std::vector<Level>& levels) {
  uint8_t* o = it.o;
  if (it.avail < obj::dims) return false;
  if (swap && !it.top) swap_long(o + obj::size);
  const uint32_t size = it.top ? uint32_t(it.avail) : rd32(o + obj::size);
  if (size < obj::dims || size > it.avail) return false;
  if (swap) swap_word(o + obj::rank4);
  const uint32_t r4 = rd16(o + obj::rank4);
  if (r4 % 4 != 0 || r4 / 4 > kMaxRank || obj::dims + r4 > size) return false;
  uint64_t n = 1;
  for (uint32_t i = 0; i < r4; i += 4) {
    if (swap) swap_long(o + obj::dims + i);
    // Capped before it can wrap: a wrapped count could come to 0 and
    // pass an array whose dimensions claim elements it does not hold.
    const uint32_t d = rd32(o + obj::dims + i);
    n = d != 0 && n > kCountCap / d ? kCountCap : n * d;
  }
  const uint8_t type = o[obj::type];
  if (!known_type(type)) return false;
  const uint32_t data = obj::dims + r4;
  const uint32_t region = size - data;
  if (type == T_PROG && r4 != 4) return false;
  if (type != T_NEST) {
    if (data_bytes(type, n) > region) return false;
    if (!swap || type == T_CHR) return true;
    // An overlay (an integer vector of length 0 with content behind it)
    // keeps its own byte order.
    if (type == T_INT && r4 == 4 && n == 0 && size > 16) return true;
    if (type == T_FLT)
      for (uint32_t at = data; at + 8 <= size; at += 8) swap_longlong(o + at);
    else
      for (uint32_t at = data; at + 4 <= size; at += 4) swap_long(o + at);
    return true;
  }
  if (n == 0) {
    // The prototype, when there is room for one, follows the dimensions.
    if (region >= 12) levels.push_back({o, size, data, 1, 0, true, {}});
    return true;
  }
  if (4 * n > region) return false;
  const uint32_t first = data + uint32_t(4 * n);
  bool ascending = true;
  for (uint32_t i = 0, last = 0; i < n; i++) {
    uint8_t* s = o + data + 4 * i;
    if (swap) swap_long(s);
    const uint32_t off = rd32(s);
    if (off < first || off > size || size - off < obj::dims) return false;
    if (i != 0 && off <= last) ascending = false;
    last = off;
  }
  Level level{o, size, data, n, 0, false, {}};
  if (!ascending) {
    level.sorted.reserve(n);
    for (uint32_t i = 0; i < n; i++) level.sorted.push_back(rd32(o + data + 4 * i));
    std::sort(level.sorted.begin(), level.sorted.end());
  }
  levels.push_back(std::move(level));
  return true;
}

// Walks a value and its items, converting each field before reading it when
// `swap` is set. Items of a nested array must lie after its offsets, inside
// it and apart from each other, so that every byte is walked at most once.
// The walk goes depth first, keeping a level for each array it is inside:
// its memory grows with the depth of the nesting, not with the items.
bool walk_value(uint8_t* value, uint64_t avail, bool top, bool swap) {
  std::vector<Level> levels;
  if (!visit({value, avail, top}, swap, levels)) return false;
  while (!levels.empty()) {
    Level& l = levels.back();
    if (l.next == l.count) {
      levels.pop_back();
      continue;
    }
    const uint64_t i = l.next++;
    const uint32_t start = l.start(i), end = l.end(i);
    if (end <= start) return false;  // two items at one place
    uint8_t* item = l.o + start;
    if (!visit({item, end - start, false}, swap, levels)) return false;
  }
  return true;
}

}  // namespace

bool swap_variable32(uint8_t* value, uint64_t avail) { return walk_value(value, avail, false, true); }

bool value_sound(const uint8_t* value, uint64_t avail) {
  return walk_value(const_cast<uint8_t*>(value), avail, false, false);
}

bool swap_value_contents(uint8_t* value, uint32_t size) { return walk_value(value, size, true, true); }

// --- Token lines ---------------------------------------------------------------

namespace {

// The length of the statement at `pos` and the size of its length field;
// false when the field does not fit.
bool statement_at(const uint8_t* line, uint32_t size, uint32_t pos, uint32_t& len, uint32_t& field) {
  if (uint64_t(pos) + 2 > size) return false;
  len = be16(line + pos);
  field = 2;
  if (len == 65535) {
    if (uint64_t(pos) + 6 > size) return false;
    len = be32(line + pos + 2);
    field = 6;
  }
  return true;
}

}  // namespace

uint32_t statements_end(const uint8_t* line, uint32_t size) {
  uint32_t pos = tl::body;
  for (;;) {
    uint32_t len, field;
    if (!statement_at(line, size, pos, len, field)) return 0;
    if (len == 0) return pos + 2;
    // A statement holds its length field and its start code, and leaves
    // room for the terminator after it.
    if (len < field + 1 || uint64_t(pos) + len + 2 > size) return 0;
    pos += len;
  }
}

bool walk_tokens(const uint8_t* line, uint32_t size, const TokenVisit& visit) {
  uint32_t pos = tl::body;
  for (;;) {
    uint32_t len, field;
    if (!statement_at(line, size, pos, len, field)) return false;
    if (len == 0) return true;
    if (len < field + 1 || uint64_t(pos) + len + 2 > size) return false;
    if (line[pos + field] != 1) return false;
    const uint32_t begin = pos + field + 1;
    uint32_t after = pos + len;
    while (after > begin) {
      const uint8_t b = line[after - 1];
      if ((b & 1) == 0) {
        if (after - begin < 2 || !visit({after - 2, after, begin, Token::Ref})) return false;
        after -= 2;
        continue;
      }
      if (b != K_COMMENT && b != K_BOOL && b != K_INT && b != K_FLT && b != K_STR && b != K_DQSTR) {
        if (!visit({after - 1, after, begin, Token::Code})) return false;
        after -= 1;
        continue;
      }
      // A constant: its data, its count (16 bits low byte first, or 32 bits
      // followed by FF FF), its type byte.
      uint32_t cur = after - 1;
      if (cur - begin < 2) return false;
      cur -= 2;
      uint64_t n = uint32_t(line[cur]) | uint32_t(line[cur + 1]) << 8;
      if (n == 65535) {
        if (cur - begin < 4) return false;
        cur -= 4;
        n = uint32_t(line[cur]) | uint32_t(line[cur + 1]) << 8 | uint32_t(line[cur + 2]) << 16 |
            uint32_t(line[cur + 3]) << 24;
      }
      const uint64_t bytes = b == K_BOOL ? 4 * ((n + 31) / 32) : b == K_INT ? 4 * n : b == K_FLT ? 8 * n : n;
      if (bytes > cur - begin) return false;
      if (!visit({cur - uint32_t(bytes), after, begin, Token::Constant})) return false;
      after = cur - uint32_t(bytes);
    }
    if (!visit({begin - 1, begin, begin, Token::Code})) return false;  // the start code
    pos += len;
  }
}

bool visit_symbol_refs(uint8_t* line, uint32_t size, const std::function<bool(uint8_t* ref)>& visit) {
  return walk_tokens(line, size, [&](const TokenAt& t) { return t.kind != Token::Ref || visit(line + t.start); });
}

bool token_cursor_sound(const uint8_t* line, uint32_t size, uint32_t cursor) {
  // The parser stands at a token's end (the next token it reads) or start
  // (the token just read, the start code included), or just past a
  // constant's type byte (its count and data not yet read).
  bool found = false;
  const bool walked = walk_tokens(line, size, [&](const TokenAt& t) {
    found = found || cursor == t.end || cursor == t.start || (t.kind == Token::Constant && cursor == t.end - 1);
    return true;
  });
  return walked && found;
}

bool token_line_sound(const uint8_t* line, uint32_t size, const std::function<bool(uint16_t ref)>& named) {
  // A line holds one statement at least (an empty one is its start code
  // alone): the parser begins at the end of the first.
  uint32_t first, field;
  if (!statement_at(line, size, tl::body, first, field) || first == 0) return false;
  const uint16_t label = rd16(line + tl::label);
  if (label != 0 && (label % 2 != 0 || !named(label))) return false;
  return visit_symbol_refs(const_cast<uint8_t*>(line), size, [&](uint8_t* ref) { return named(be16(ref)); });
}

uint32_t fn_stamp_place(const uint8_t* header, uint32_t size) {
  const uint32_t end = statements_end(header, size);
  if (end == 0) return 0;
  const uint32_t at = (end + 3) & ~3u;
  return uint64_t(at) + 8 <= size ? at : 0;
}

// --- Defined functions -------------------------------------------------------------

bool swap_fn32(wsoff fn, const HeapMap& heap, Ws& img, FnLayout layout) {
  const bool older = layout == FnLayout::Older;
  auto size_of = [&](wsoff o) { return older ? img.u32(o + obj::size) & 0xFFFFFF : img.u32(o + obj::size); };
  auto owner_of = [&](wsoff o) { return older ? img.u32(o) & 0xFFFFFF : img.u32(o - 4); };
  if (!heap.is_object(fn)) return false;
  // The header: its level word, link, header word, local count and label;
  // then its time stamp.
  uint32_t size = size_of(fn);
  if (size < tl::body + 2) return false;
  if (!older) swap_word(img.p(fn + 2));
  swap_long(img.p(fn + 8));
  swap_word(img.p(fn + 12));
  swap_word(img.p(fn + 14));
  swap_word(img.p(fn + 16));
  if (statements_end(img.p(fn), size) == 0) return false;
  if (const uint32_t at = fn_stamp_place(img.p(fn), size)) {
    swap_long(img.p(fn + at));
    swap_long(img.p(fn + at + 4));
  }
  // Each line: owned by the object before it, which names it in its link.
  // No chain can hold more objects than the heap.
  wsoff prev = fn;
  for (uint32_t steps = (heap.top() - heap.start()) / 4; steps-- != 0;) {
    uint32_t link = img.u32(prev + 8);
    if (older) link &= 0xFFFFFF;
    if (link == 0) return true;
    if (!heap.is_object(link) || owner_of(link) != prev) return false;
    if (!older && (img.u8(link + obj::state) & obj::KIND_MASK) != OWN_OBJ) return false;
    size = size_of(link);
    if (size < tl::body + 2) return false;
    if (!older) swap_word(img.p(link + 2));
    swap_long(img.p(link + 8));
    swap_long(img.p(link + 12));
    swap_word(img.p(link + 16));
    if (statements_end(img.p(link), size) == 0) return false;
    prev = link;
  }
  return false;
}

}  // namespace zolt
