// ⎕OV and ⎕1421: packing named objects into an overlay, checking an overlay
// whole, and defining its objects again.
//
// Packing copies each object as it stands, turned into the overlay's order
// (most significant byte first), and replaces every symbol reference in a
// function's lines by a reference to the name table. Unpacking reads the
// overlay into objects of the host's order in memory outside the workspace,
// checking every length, link, offset, name, header and token on the way;
// only when the whole overlay is sound are names entered and objects
// defined.
#include "interp/sysfn/overlay.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "interp/kernel/argctl.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/sctab.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/fix.h"
#include "interp/sysfn/representation.h"
#include "interp/sysfn/sftab.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

namespace {

// The overlay's header (offsets from the object's start).
constexpr uint32_t kUser = 16, kCount = 20, kTableEnd = 24, kEntries = 28, kTime = 32, kDate = 36,
                   kNotice = 40, kNoticeLen = 40, kBlocks = 88;
// The largest multiple of 4 below 2^24. Block offsets and sizes share their words with an 8-bit
// length, kind or flags field, so nothing in an overlay may lie beyond 24 bits.
constexpr uint32_t kMaxSize = 0xFFFFFC;
// As a signed number this is -1, which is no multiple of 8, so the table's first word can't be
// mistaken for a link made by entry_link.
constexpr uint32_t kTableLink = 0xFFFFFFFF;
constexpr uint32_t kEntrySize = 8;
constexpr char kNoticeText[] = "ZOLT overlay";
constexpr uint8_t kRefOnly = 15;  // entry kind of a name that is only referred to
constexpr uint32_t kSizeMask = 0xFFFFFF;
// Reader::value calls itself once per level, so this bounds the C++ stack that an overlay can make
// it use.
constexpr int kMaxDepth = 1000;  // nesting of a value in an overlay

// Line flags kept from an overlay; the token-line flag is always set.
constexpr uint8_t kLineFlags = obj::F_LOCKED | obj::F_TRACE | obj::F_STOP | fnobj::F_LEVELS | obj::F_SELFCONT;

// An overlay that is not sound: answered with DOMAIN ERROR before anything
// is defined.
struct BadOverlay {};

// The throw unwinds to read_overlay, which turns it into DOMAIN ERROR. Reader builds its results
// outside the workspace, so leaving it halfway has nothing to undo there.
void check(bool ok) {
  if (!ok) throw BadOverlay{};
}

// Relies on the numeric order of the kind codes: two ranges, with other kinds lying between and
// after them.
bool is_function_kind(uint8_t k) { return k <= K_DYADIC || (k >= K_MONOP1 && k <= K_DYOP2); }
bool is_object_kind(uint8_t k) { return k == K_VAR || is_function_kind(k); }

// Byte orders: the overlay's (most significant byte first) and the host's.
uint32_t get_be32(const uint8_t* p) { return be32(p); }
uint16_t get_be16(const uint8_t* p) { return be16(p); }
uint64_t get_be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }
void put_be64(uint8_t* p, uint64_t v) {
  put_be32(p, uint32_t(v >> 32));
  put_be32(p + 4, uint32_t(v));
}
// Copies through memcpy because the place may be unaligned: a constant inside a token line starts
// at whatever byte the tokens before it end.
template <class T>
T get_host(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void put_host(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// In-place conversions of one field.
void be32_to_host(uint8_t* p) { put_host<uint32_t>(p, get_be32(p)); }
void host32_to_be(uint8_t* p) { put_be32(p, get_host<uint32_t>(p)); }
void be16_to_host(uint8_t* p) { put_host<uint16_t>(p, get_be16(p)); }
void host16_to_be(uint8_t* p) { put_be16(p, get_host<uint16_t>(p)); }
void be64_to_host(uint8_t* p) { put_host<uint64_t>(p, get_be64(p)); }
void host64_to_be(uint8_t* p) { put_be64(p, get_host<uint64_t>(p)); }

// The reference to name-table entry i, and back.
uint32_t entry_link(size_t i) { return uint32_t(0) - uint32_t(kEntrySize * (i + 1)); }
// Entry 0 is -8, entry 1 is -16, and so on; link -24 gives 24 / 8 - 1 = 2. The parameter is 64
// bits wide so that a negated 32-bit link can't overflow; callers sign-extend 16-bit and 32-bit
// links first.
size_t entry_of_link(int64_t link, size_t entries) {
  check(link < 0 && (-link) % kEntrySize == 0);
  const uint64_t i = uint64_t(-link) / kEntrySize - 1;
  check(i < entries);
  return size_t(i);
}

// A one-byte token the tokeniser can write: a code with a syntax class, a
// control keyword, or the stand-in of a character without a token.
bool token_code_ok(uint8_t code) {
  // The code is the token byte shifted right by one, since the low bit of a one-byte token is
  // always 1.
  if (code < 7) return false;
  return _optran[code] != kNoClass || sc_row(code) >= 0 || (code >= 103 && code <= 111) ||
         code == 126 || code == 72 || code == 127;
}

// Element bytes of a constant of a token line.
uint64_t constant_bytes(uint8_t type, uint64_t n) {
  switch (type) {
    // Booleans are packed 32 to a word: 33 elements take 4 x ((33 + 31) / 32) = 8 bytes, none take
    // 0.
    case K_BOOL: return 4 * ((n + 31) / 32);
    case K_INT: return 4 * n;
    case K_FLT: return 8 * n;
    // Comments and character constants take one byte per element.
    default: return n;
  }
}

// The statements of a token line held in `p` (its object bytes, `size`
// long): every symbol reference and constant is handed to the visitor,
// every one-byte token checked when `codes` is set. Returns the position
// after the terminator. Throws BadOverlay when the line is not well formed.
struct LineVisitor {
  virtual ~LineVisitor() = default;
  // The place holds a big-endian number in either order of the line. A visitor may overwrite it,
  // because the walk has already passed it.
  virtual void symbol(uint32_t pos) = 0;                                // 2 bytes at pos
  virtual void constant(uint8_t type, uint32_t data, uint64_t n) = 0;  // n elements at data
  // Called after symbol() for the same token, which Reader's visitor depends on.
  virtual void token(bool sym, uint16_t v) = 0;                         // statement 1, in reverse
};

// Each statement is read from its end backwards, because a constant's type and count stand after
// its data and a symbol reference shows itself by its last byte. Visitors therefore see the tokens
// right to left, while the statements themselves come in order. Changing bytes in place is allowed
// as long as no length, count or type byte changes.
uint32_t walk_line(uint8_t* p, uint32_t size, bool codes, LineVisitor& v, uint32_t& statements) {
  uint32_t pos = tl::body;
  statements = 0;
  for (;;) {
    // Room for a 2-byte length must exist before it is read; the sum is done in 64 bits so that it
    // can't wrap.
    check(uint64_t(pos) + 2 <= size);
    uint32_t len = get_be16(p + pos), field = 2;
    if (len == 0) return pos + 2;
    // 0xFFFF is an escape: the true length follows in 4 bytes, which makes the length field 6
    // bytes long instead of 2.
    if (len == 0xFFFF) {
      check(uint64_t(pos) + 6 <= size);
      len = get_be32(p + pos + 2);
      field = 6;
    }
    const uint64_t end = uint64_t(pos) + len;
    // The length counts its own field and the byte 1 after it, so a statement of length 5 holds 2
    // bytes of tokens. Requiring at least field + 1 makes the loop advance, and end + 2 leaves
    // room for the next length or the terminator.
    check(len >= field + 1 && end + 2 <= size && p[pos + field] == 1);
    const uint32_t first = pos + field + 1;
    uint32_t cur = uint32_t(end);
    statements++;
    while (cur > first) {
      const uint8_t b = p[cur - 1];
      // An even last byte marks a symbol reference. This holds in both forms: in the workspace the
      // reference is the offset of a 16-byte entry divided by 8, thus even, and in an overlay it
      // is a multiple of 8.
      if ((b & 1) == 0) {
        check(cur - 2 >= first);
        v.symbol(cur - 2);
        // Read again after symbol() has run, so the value handed over is what the visitor left
        // there, not the original reference.
        if (statements == 1) v.token(true, get_be16(p + cur - 2));
        cur -= 2;
        continue;
      }
      // Read backwards, a constant is its type byte, a 2-byte count, an optional 4-byte count,
      // then the data. Three K_INT elements put the type at cur - 1, the count at cur - 3 and the
      // 12 data bytes just before it.
      if (b == K_COMMENT || b == K_BOOL || b == K_INT || b == K_FLT || b == K_STR || b == K_DQSTR) {
        check(cur - 1 >= first + 2);
        uint32_t at = cur - 3;
        // Counts are least significant byte first on any host, unlike the statement lengths, so
        // they are assembled by hand and need no conversion.
        uint64_t n = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8;
        if (n == 0xFFFF) {
          check(at >= first + 4);
          at -= 4;
          n = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
              uint32_t(p[at + 3]) << 24;
        }
        const uint64_t bytes = constant_bytes(b, n);
        // Compared in 64 bits before the subtraction, so a huge count can neither be cut to 32
        // bits nor move the data before the statement's first token.
        check(bytes <= at - first);
        const uint32_t data = at - uint32_t(bytes);
        v.constant(b, data, n);
        // The constant's value plays no part in reading a header, so it is reported by this one
        // marker.
        if (statements == 1) v.token(false, 0xffff);
        cur = data;
        continue;
      }
      check(!codes || token_code_ok(b >> 1));
      if (statements == 1) v.token(false, b);
      cur -= 1;
    }
    check(cur == first);
    pos = uint32_t(end);
  }
}

// The place of a header's time stamp: after its terminator, rounded to 4.
uint32_t stamp_at(uint32_t tokens_end) { return (tokens_end + 3) & ~3u; }

// --- Packing ---------------------------------------------------------------------------

class Packer {
 public:
  // The first kBlocks bytes are reserved as zeros; finish() fills them once the counts and the
  // total size are known.
  explicit Packer(Ws& ws) : ws_(ws), buf_(kBlocks, 0) {}

  // Names that have no value, are no variable or function, or belong to an external function are
  // passed over without an error. These tests come before entry_for, so a skipped name leaves no
  // entry in the table.
  void add(itext_view name) {
    wsoff entry = 0;
    uint32_t len = 0;
    const int found = sffn(name, entry, len, ws_);
    if (found == 0) domner(ws_);
    if (found == 4) return;
    const wsoff e = symabs(entry);
    const uint8_t k = ws_.u8(e + se::kind) & 0x7f;
    const wsoff v = ws_.u32(e + se::value);
    if (v == 0 || !is_object_kind(k)) return;
    const uint16_t sym = uint16_t(entry / 8);
    if (k == K_VAR) {
      const size_t i = entry_for(sym);
      // set_object notes the buffer's present end as the object's offset, so the block must be
      // appended directly after it.
      set_object(i, K_VAR);
      value_block(v, i);
    } else {
      if (ws_.u8(v + obj::flags) & fnobj::F_EXTERNAL) return;
      const size_t i = entry_for(sym);
      set_object(i, k);
      // The chain starts with the header line, and its blocks are laid one after another in chain
      // order, as function_parts expects them.
      for (wsoff l = v; l != 0; l = ws_.u32(l + tl::next)) line_block(l, l == v, i);
    }
    objects_++;
  }

  // Name blocks come after the objects and before the table, the order in which Reader::read goes
  // through them. The buffer is moved out at the end, so a Packer serves for one overlay.
  std::vector<uint8_t> finish() {
    // Name blocks, then the table.
    std::vector<uint32_t> namewords(entries_.size());
    for (size_t i = 0; i < entries_.size(); i++) {
      const Entry& en = entries_[i];
      if (en.kind == K_SYSVAR) {
        // A system variable goes by its entry's offset in the symbol table, which Reader checks to
        // be a multiple of 16 and then divides back.
        namewords[i] = en.sysvar * 16;
        continue;
      }
      const uint32_t n = uint32_t(en.name.size());
      if (n <= 3) {
        uint8_t c[3] = {0, 0, 0};
        std::memcpy(c, en.name.data(), n);
        // A name of up to 3 characters needs no block. Reader expects the length in the top byte
        // and the characters below it, first one highest, with unused bytes 0.
        namewords[i] = get_sname_as_integer(n, c);
        continue;
      }
      // A name of 5 characters is padded to 8 and, with the two leading words, makes a block of 16
      // bytes. The padding is zero because grow() clears new bytes.
      const uint32_t at = grow(((n + 3) & ~3u) + 8);
      put_be32(&buf_[at], entry_link(i));
      put_be32(&buf_[at + 4], ((n + 3) & ~3u) + 8);
      std::memcpy(&buf_[at + 8], en.name.data(), n);
      // The offset fits below the length byte because grow() keeps the buffer under 2^24 bytes.
      namewords[i] = n << 24 | at;
    }
    const uint32_t table = grow(8 + kEntrySize * uint32_t(entries_.size()));
    put_be32(&buf_[table], kTableLink);
    put_be32(&buf_[table + 4], 8 + kEntrySize * uint32_t(entries_.size()));
    const uint32_t end = uint32_t(buf_.size());
    for (size_t i = 0; i < entries_.size(); i++) {
      // Entries run backwards from the end, entry 0 in the last 8 bytes, so an entry's address is
      // the overlay's end plus its link.
      uint8_t* p = &buf_[end - kEntrySize * (i + 1)];
      put_be32(p, namewords[i]);
      p[4] = entries_[i].kind;
      p[5] = uint8_t(entries_[i].low24 >> 16);
      p[6] = uint8_t(entries_[i].low24 >> 8);
      p[7] = uint8_t(entries_[i].low24);
    }
    // The header: the object's own words (host order), then the overlay's.
    put_host<uint32_t>(&buf_[4], end);
    // To the interpreter the overlay is an integer vector of length 0 (4 bytes of shape, one
    // dimension of 0) whose object is larger than it needs to be. These words stay in host order
    // because the workspace code reads them; sfov_dyadic tests for this form.
    buf_[8] = T_INT;
    buf_[9] = 0;
    put_host<uint16_t>(&buf_[10], 4);
    put_host<uint32_t>(&buf_[12], 0);
    put_be32(&buf_[kUser], uint32_t(sup_i29rd(ws_)));
    put_be32(&buf_[kCount], objects_);
    put_be32(&buf_[kTableEnd], end);
    put_be32(&buf_[kEntries], uint32_t(entries_.size()));
    uint32_t date = 0;
    // sup_tds returns the time and sets the date, so the date can be stored only after this call.
    put_be32(&buf_[kTime], sup_tds(date, ws_));
    put_be32(&buf_[kDate], date);
    std::memset(&buf_[kNotice], ' ', kNoticeLen);
    std::memcpy(&buf_[kNotice], kNoticeText, sizeof kNoticeText - 1);
    buf_[kNotice + kNoticeLen - 1] = 0;
    return std::move(buf_);
  }

 private:
  struct Entry {
    itext name;
    uint8_t kind = kRefOnly;
    uint32_t low24 = 0;
    uint32_t sysvar = 0;
  };

  // Returns an offset, not a pointer, because growing may move the buffer. A pointer into buf_
  // taken earlier is no longer valid after a call.
  uint32_t grow(uint64_t n) {
    if (buf_.size() + n > kMaxSize) limit_error(ws_);
    const uint32_t at = uint32_t(buf_.size());
    buf_.resize(buf_.size() + n, 0);
    return at;
  }

  // Gives one entry per symbol, numbered by first use. A name met first inside a function line
  // starts as kRefOnly, and set_object raises it to an object if it is packed as well, before or
  // after.
  size_t entry_for(uint16_t sym) {
    const auto it = index_.find(sym);
    if (it != index_.end()) return it->second;
    Entry en;
    const wsoff e = symentry(sym);
    const uint8_t k = ws_.u8(e + se::kind) & 0x7f;
    if (k == K_SYSVAR) {
      en.kind = K_SYSVAR;
      en.sysvar = (e - symtab) / 16;
    } else {
      fmtnam(sym, ws_);
      // Copied out of fmtbuf at once, since the next fmtnam writes there again.
      en.name.assign(ws_.p(fmtbuf + 2), ws_.u16(fmtbuf));
      if (k == K_SYSNILADIC || k == K_SYSFN) {
        en.kind = k;
        // Reader compares this value with the place of the same name in its own table of system
        // functions.
        en.low24 = ws_.u32(e + se::value) & kSizeMask;
      }
    }
    entries_.push_back(en);
    index_[sym] = entries_.size() - 1;
    return entries_.size() - 1;
  }

  void set_object(size_t i, uint8_t kind) {
    entries_[i].kind = kind;
    entries_[i].low24 = uint32_t(buf_.size());
  }

  // A value object, converted to the overlay's order at `at` of the buffer.
  void value_bytes(wsoff o, uint32_t at) {
    // The pointer stays good through the recursion: value_block has already grown the buffer for
    // the whole object, nested items included, and nothing here grows it.
    uint8_t* p = &buf_[at];
    const uint32_t size = obj_size(ws_, o);
    p[0] = 0;
    p[1] = ws_.u8(o + obj::flags);
    put_be16(p + 2, ws_.u16(o + obj::cstruct));
    put_be32(p + 4, size);
    p[8] = obj_type(ws_, o);
    p[9] = 0;
    // Four bytes per dimension: a matrix has 8, which puts its data at 12 + 8 = 20.
    const uint32_t r4 = obj_r4(ws_, o);
    put_be16(p + 10, uint16_t(r4));
    for (uint32_t d = 0; d < r4; d += 4) put_be32(p + 12 + d, ws_.u32(o + obj::dims + d));
    const uint64_t n = obj_count(ws_, o);
    const wsoff data = obj_data(ws_, o);
    const uint32_t at_data = at + 12 + r4;
    switch (obj_type(ws_, o)) {
      case T_NEST:
        for (uint64_t i = 0; i < n; i++) {
          // Item offsets count from the start of the enclosing object. The overlay keeps the
          // object's layout, so the same offset serves in both places and only its byte order
          // changes.
          const uint32_t off = ws_.u32(data + wsoff(4 * i));
          put_be32(&buf_[at_data + 4 * i], off);
          value_bytes(o + off, at + off);
        }
        break;
      case T_CHR:
        std::memcpy(&buf_[at_data], ws_.p(data), n);
        break;
      case T_16:
        std::memcpy(&buf_[at_data], ws_.p(data), 16 * n);
        break;
      default: {
        std::vector<uint8_t> bytes;
        canonical_bytes(o, bytes, ws_);
        // One 4-byte word is the length Reader::value takes for this type, whatever the shape
        // says.
        if (obj_type(ws_, o) == T_PROG) bytes.resize(4);
        if (!bytes.empty()) std::memcpy(&buf_[at_data], bytes.data(), bytes.size());
        break;
      }
    }
    // An empty array with room for another 12-byte object header after its shape carries its
    // prototype there, as a complete object.
    if (n == 0 && obj_size(ws_, o) >= 12 + r4 + 12) value_bytes(data, at_data);
  }

  void value_block(wsoff v, size_t i) {
    const uint32_t size = obj_size(ws_, v);
    const uint32_t at = grow(size);
    value_bytes(v, at);
    // Must follow value_bytes, which has put the flags in this first word; in a block the word is
    // the link to the owning name.
    put_be32(&buf_[at], entry_link(i));
    put_be32(&buf_[at + 4], size);
  }

  // A line of a function: a copy of its token line with the names replaced
  // by references to the table and the numbers in the overlay's order.
  void line_block(wsoff l, bool header, size_t own) {
    const uint32_t size = obj_size(ws_, l);
    const uint32_t at = grow(size);
    // Taken after grow() and used to the end of the method. entry_for, called below and by the
    // visitor, adds to the entry list but not to the buffer, so the pointer stays valid.
    uint8_t* p = &buf_[at];
    std::memcpy(p, ws_.p(l), size);
    const uint8_t flags = ws_.u8(l + obj::flags);
    // A header line has two 16-bit fields at 12, the header word and the number of locals, and
    // gives up its first word to the owner's link. Other lines have their 32-bit line number at 12
    // and keep their first word.
    if (header) {
      put_be32(p, entry_link(own));
      host16_to_be(p + 12);
      host16_to_be(p + 14);
    } else {
      p[0] = 0;
      host16_to_be(p + 2);
      host32_to_be(p + 12);
    }
    // The flags travel in the top byte of the size word, as the header's first word no longer has
    // them: flags 2 and size 64 give 0x02000040.
    put_be32(p + 4, uint32_t(flags) << 24 | size);
    host32_to_be(p + 8);
    const uint16_t label = get_host<uint16_t>(p + tl::label);
    put_be16(p + tl::label, label == 0 ? 0 : uint16_t(entry_link(entry_for(label))));
    struct V : LineVisitor {
      Packer& pk;
      uint8_t* p;
      V(Packer& k, uint8_t* q) : pk(k), p(q) {}
      void symbol(uint32_t pos) override {
        // A link is as wide as the symbol reference it replaces, so no byte of the line moves.
        // Entry 0 is written as 0xFFF8.
        put_be16(p + pos, uint16_t(entry_link(pk.entry_for(get_be16(p + pos)))));
      }
      void constant(uint8_t type, uint32_t data, uint64_t n) override {
        // Numeric constants alone depend on byte order; characters and comments are left as
        // copied.
        if (type == K_INT) for (uint64_t k = 0; k < n; k++) host32_to_be(p + data + 4 * k);
        if (type == K_BOOL) for (uint64_t k = 0; k < (n + 31) / 32; k++) host32_to_be(p + data + 4 * k);
        if (type == K_FLT) for (uint64_t k = 0; k < n; k++) host64_to_be(p + data + 8 * k);
      }
      void token(bool, uint16_t) override {}
    } visitor(*this, p);
    uint32_t statements;
    // Token codes are not checked here, as the line comes from the workspace; Reader checks them
    // when the overlay is read.
    const uint32_t end = walk_line(p, size, false, visitor, statements);
    if (header) {
      const uint32_t stamp = stamp_at(end);
      // The stamp is optional: tokens ending at 50 put it at 52, and it is converted when its 8
      // bytes still lie in the line.
      if (stamp + 8 <= size) {
        host32_to_be(p + stamp);
        host32_to_be(p + stamp + 4);
      }
    }
  }

  Ws& ws_;
  std::vector<uint8_t> buf_;
  std::vector<Entry> entries_;
  std::map<uint16_t, size_t> index_;
  uint32_t objects_ = 0;
};

// --- Reading an overlay ------------------------------------------------------------

struct Name {
  itext name;    // empty for a system variable
  uint8_t kind;  // the entry's kind
  int sysvar = -1;
  uint32_t low24 = 0;
};

// An object read from the overlay, in the host's order: a value (one part),
// or a function's lines (header first), each with the places of its names.
struct Part {
  std::vector<uint8_t> bytes;  // the object from its header word; word 0 and the links are 0
  uint8_t flags = 0;
  std::vector<std::pair<uint32_t, size_t>> names;  // token places and entries; the label at 16
};
struct Object {
  size_t entry;
  bool function;
  std::vector<Part> parts;
};
struct Overlay {
  std::vector<Name> names;
  std::vector<Object> objects;
};

class Reader {
 public:
  // Keeps a reference to the image, which must outlive the reader.
  Reader(const std::vector<uint8_t>& image, Ws& ws) : in_(image), ws_(ws) {}

  // The table is read first, because blocks name their owners by entry. Names longer than 3
  // characters become known only after the objects, so names and function headers are checked
  // last.
  Overlay read() {
    const uint64_t size = in_.size();
    check(size >= kBlocks && size % 4 == 0 && size <= kMaxSize);
    const uint32_t count = get_be32(&in_[kCount]);
    const uint32_t end = get_be32(&in_[kTableEnd]);
    const uint32_t nent = get_be32(&in_[kEntries]);
    check(end == size && end >= kBlocks + 8);
    // Divides instead of multiplying, so a huge entry count can't wrap. The check above guarantees
    // that the subtraction doesn't go below zero.
    check(nent <= (end - kBlocks - 8) / kEntrySize);
    table_ = end - 8 - kEntrySize * nent;
    check(get_be32(&in_[table_]) == kTableLink && get_be32(&in_[table_ + 4]) == 8 + kEntrySize * nent);
    read_entries(nent);
    // The objects, in block order, then the name blocks.
    uint32_t pos = kBlocks;
    std::vector<bool> has_block(nent, false);
    for (uint32_t k = 0; k < count; k++) {
      check(pos + 8 <= table_);
      // The cast to a signed type turns the stored link into the negative number entry_of_link
      // expects.
      const size_t i = entry_of_link(int32_t(get_be32(&in_[pos])), nent);
      const uint8_t kind = ov_.names[i].kind;
      check(is_object_kind(kind));
      has_block[i] = true;
      Object o{i, kind != K_VAR, {}};
      if (kind == K_VAR) {
        Part part;
        pos = value_part(pos, part);
        o.parts.push_back(std::move(part));
      } else {
        pos = function_parts(pos, o);
      }
      ov_.objects.push_back(std::move(o));
      // The header's tokens are kept by object number for check_header. A variable contributes an
      // empty list, which keeps both lists in step.
      headers_.push_back(std::move(header_));
      header_.clear();
    }
    std::vector<bool> named(nent, false);
    while (pos < table_) {
      check(pos + 8 <= table_);
      const size_t i = entry_of_link(int32_t(get_be32(&in_[pos])), nent);
      const uint32_t w = name_words_[i];
      const uint32_t n = w >> 24;
      // Block and entry must point at each other: the block by its link, the entry by the offset
      // in its name word. A second block for the same entry is refused.
      check(n > 3 && ov_.names[i].kind != K_SYSVAR && (w & kSizeMask) == pos && !named[i]);
      const uint32_t blk = ((n + 3) & ~3u) + 8;
      check(get_be32(&in_[pos + 4]) == blk && pos + blk <= table_);
      ov_.names[i].name.assign(&in_[pos + 8], n);
      named[i] = true;
      pos += blk;
    }
    check(pos == table_);
    for (size_t i = 0; i < nent; i++) {
      Name& nm = ov_.names[i];
      // A long name whose block never came would be left empty.
      if (nm.kind != K_SYSVAR && (name_words_[i] >> 24) > 3) check(named[i]);
      check_name(nm);
      // An entry that claims to be a variable or function must have been defined by a block, since
      // kRefOnly is the kind for a mere reference.
      if (is_object_kind(nm.kind)) check(has_block[i]);
    }
    // The headers, now that every name is known.
    for (size_t k = 0; k < ov_.objects.size(); k++)
      if (ov_.objects[k].function) check_header(ov_.objects[k], headers_[k]);
    return std::move(ov_);
  }

 private:
  void read_entries(uint32_t nent) {
    ov_.names.resize(nent);
    name_words_.resize(nent);
    const uint32_t end = uint32_t(in_.size());
    for (uint32_t i = 0; i < nent; i++) {
      const uint8_t* p = &in_[end - kEntrySize * (i + 1)];
      Name& nm = ov_.names[i];
      name_words_[i] = get_be32(p);
      nm.kind = p[4];
      nm.low24 = uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7];
      const uint8_t k = nm.kind;
      check(is_object_kind(k) || k == K_SYSVAR || k == K_SYSNILADIC || k == K_SYSFN || k == kRefOnly);
      const uint32_t w = name_words_[i];
      if (k == K_SYSVAR) {
        check(w % 16 == 0 && w / 16 < kSysVars);
        nm.sysvar = int(w / 16);
        // The offset is also looked up in the running symbol table, so it must stand for a system
        // variable here as well.
        check((ws_.u8(symtab + w + se::kind) & 0x7f) == K_SYSVAR);
        continue;
      }
      const uint32_t n = w >> 24;
      check(n >= 1 && n <= uint32_t(kMaxNameLen));
      // Short names are unpacked from the word itself and their unused bytes must be 0. Longer
      // names stay empty until read() meets their blocks.
      if (n <= 3) {
        for (uint32_t c = 0; c < 3; c++) {
          const uint8_t ch = uint8_t(w >> (16 - 8 * c));
          check(c < n || ch == 0);
          if (c < n) nm.name.push_back(ch);
        }
      }
    }
  }

  // A well-formed user name, or a system name that the table knows.
  void check_name(const Name& nm) {
    if (nm.kind == K_SYSVAR) return;
    const itext& s = nm.name;
    check(!s.empty());
    if (nm.kind == K_SYSNILADIC || nm.kind == K_SYSFN) {
      // The length is limited before the copy into the fixed, zero-filled row that sftab_find
      // searches for.
      check(s[0] == kQuad && s.size() <= 12);
      NameRow row{};
      std::memcpy(row.data(), s.data(), s.size());
      const int r = sftab_find(row);
      // The value recorded at packing must equal 4 times the row found here, because resolve_names
      // hands it on when it enters the name.
      check(r >= 0 && uint32_t(4 * r) == nm.low24);
      // The kind must agree with the table on whether the function takes arguments: K_SYSFN if it
      // does, K_SYSNILADIC if not.
      check((nm.kind == K_SYSFN) == ((_sfflags[r] & SF_ARGS) != 0));
      return;
    }
    check(cmpalp(s[0]));
    for (uint8_t c : s) check(cmpalp(c) || cmpdig(c) || c == 70 || c == 64);
  }

  // A value object: its header, shape and data in the host's order, every
  // size and offset inside the block checked; items of nested values in
  // place, none overlapping another.
  void value(const uint8_t* src, uint8_t* dst, uint64_t size, int depth) {
    // `size` bounds everything read below. For an item it is the item's own size, so an item can't
    // reach beyond itself even when the enclosing object has room.
    check(depth < kMaxDepth && size >= 12 && size % 4 == 0);
    dst[0] = 0;
    dst[1] = 0;
    put_host<uint16_t>(dst + 2, 0);
    put_host<uint32_t>(dst + 4, uint32_t(size));
    const uint8_t type = src[8];
    check(type == T_BOOL || type == T_INT || type == T_FLT || type == T_CHR || type == T_16 ||
          type == T_NEST || type == T_PROG);
    dst[8] = type;
    dst[9] = 0;
    const uint32_t r4 = get_be16(src + 10);
    check(r4 % 4 == 0 && r4 / 4 <= kMaxRank && 12 + uint64_t(r4) <= size);
    put_host<uint16_t>(dst + 10, uint16_t(r4));
    uint64_t n = 1;
    for (uint32_t d = 0; d < r4; d += 4) {
      const uint32_t dim = get_be32(src + 12 + d);
      put_host<uint32_t>(dst + 12 + d, dim);
      // Tested after each dimension, so an oversized product is stopped before the next
      // multiplication. Once a dimension is 0 the count stays 0: shape 5 0 7 gives 5, 0, 0.
      n = dim == 0 || n == 0 ? 0 : n * dim;
      check(n <= kMaxCount);
    }
    const uint32_t data = 12 + r4;
    uint64_t bytes;
    switch (type) {
      case T_BOOL: bytes = 4 * ((n + 31) / 32); break;
      case T_INT: bytes = 4 * n; break;
      case T_PROG: bytes = 4; break;
      case T_FLT: bytes = 8 * n; break;
      case T_CHR: bytes = n; break;
      case T_16: bytes = 16 * n; break;
      default: bytes = 4 * n; break;
    }
    check(data + bytes <= size);
    switch (type) {
      case T_BOOL:
      case T_INT:
      case T_PROG:
        for (uint64_t k = 0; k < bytes; k += 4) put_host<uint32_t>(dst + data + k, get_be32(src + data + k));
        if (type == T_BOOL && n % 32 != 0) {
          // The bits past the last element are 0.
          const uint64_t last = data + bytes - 4;
          // Elements fill a word from its top bit. With 40 elements, 40 % 32 = 8 and the mask is
          // 0xFF000000, which keeps the last 8. A full last word must skip this step, since a
          // shift by 0 would clear it.
          put_host<uint32_t>(dst + last, get_host<uint32_t>(dst + last) & ~(~0u >> (n % 32)));
        }
        break;
      case T_FLT:
        for (uint64_t k = 0; k < bytes; k += 8) put_host<uint64_t>(dst + data + k, get_be64(src + data + k));
        break;
      case T_CHR:
      case T_16:
        std::memcpy(dst + data, src + data, bytes);
        break;
      default: {
        std::vector<std::pair<uint64_t, uint64_t>> spans;
        for (uint64_t k = 0; k < n; k++) {
          const uint32_t off = get_be32(src + data + 4 * k);
          // Items must start after the list of offsets, so an item never contains its parent and
          // the recursion can't run in a circle. The 12 bytes are required before the item's size
          // is read from them.
          check(off % 4 == 0 && off >= data + bytes && uint64_t(off) + 12 <= size);
          put_host<uint32_t>(dst + data + 4 * k, off);
          const uint32_t isize = get_be32(src + off + 4);
          check(isize >= 12 && off + uint64_t(isize) <= size);
          spans.emplace_back(off, off + uint64_t(isize));
          value(src + off, dst + off, isize, depth + 1);
        }
        // After sorting by start, comparing neighbours is enough to find an overlap. Two offsets
        // to the same item are refused too, as an item has at least 12 bytes.
        std::sort(spans.begin(), spans.end());
        for (size_t k = 1; k < spans.size(); k++) check(spans[k - 1].second <= spans[k].first);
        bytes = spans.empty() ? bytes : spans.back().second - data;
        break;
      }
    }
    // An empty array may carry its prototype where its data would be.
    if (n == 0 && size >= data + 12) {
      // Checked like an item, but found at the data's place rather than through an offset.
      const uint32_t isize = get_be32(src + data + 4);
      check(isize >= 12 && data + uint64_t(isize) <= size);
      value(src + data, dst + data, isize, depth + 1);
    }
  }

  uint32_t value_part(uint32_t pos, Part& part) {
    const uint32_t word = get_be32(&in_[pos + 4]);
    const uint32_t size = word & kSizeMask;
    // The top byte carries line flags in a function's blocks and must be 0 for a value.
    check((word >> 24) == 0 && size >= 16 && size % 4 == 0 && uint64_t(pos) + size <= table_);
    // Starts as zeros, so gaps between items that value() doesn't write never carry bytes of the
    // overlay into the workspace.
    part.bytes.assign(size, 0);
    value(&in_[pos], part.bytes.data(), size, 0);
    return pos + size;
  }

  // A function's header block and its line blocks.
  uint32_t function_parts(uint32_t pos, Object& o) {
    // Line numbers must exceed this, so the first line can't be numbered 0.
    uint32_t previous = 0;
    for (bool header = true;; header = false) {
      check(pos + 8 <= table_);
      const uint32_t word = get_be32(&in_[pos + 4]);
      const uint32_t size = word & kSizeMask;
      check(size >= tl::body + 4 && size % 4 == 0 && uint64_t(pos) + size <= table_);
      const uint8_t flags = uint8_t(word >> 24);
      check(!(flags & fnobj::F_EXTERNAL));
      Part part;
      // Flags outside kLineFlags are dropped, not refused.
      part.flags = uint8_t((flags & kLineFlags) | obj::F_SYMLINE);
      part.bytes.assign(&in_[pos], &in_[pos] + size);
      uint8_t* p = part.bytes.data();
      // The link's value is not used, as the next line's block simply follows; it tells only
      // whether there is one. make_part and define set the real links.
      const bool more = get_be32(p + tl::next) != 0;
      put_host<uint32_t>(p, 0);
      if (!header) p[1] = part.flags;
      if (!header) be16_to_host(p + 2);
      put_host<uint32_t>(p + 4, size);
      put_host<uint32_t>(p + tl::next, 0);
      if (header) {
        be16_to_host(p + 12);
        be16_to_host(p + 14);
      } else {
        // Line numbers: packed decimal, rising.
        const uint32_t number = get_be32(p + 12);
        for (int d = 0; d < 8; d++) check(((number >> (4 * d)) & 15) <= 9);
        // Packed decimal numbers sort like plain integers once each digit is known to be 9 or
        // less: 0x19 lies below 0x20.
        check(number > previous);
        previous = number;
        be32_to_host(p + 12);
      }
      // Read as a signed 16-bit number, so 0xFFF8 becomes -8, entry 0.
      const int16_t label = int16_t(get_be16(p + tl::label));
      put_host<uint16_t>(p + tl::label, 0);
      if (label != 0) part.names.emplace_back(tl::label, entry_of_link(label, ov_.names.size()));
      struct V : LineVisitor {
        Part& part;
        size_t nent;
        std::vector<HeaderToken> rev;
        V(Part& q, size_t n) : part(q), nent(n) {}
        void symbol(uint32_t at) override {
          uint8_t* q = part.bytes.data() + at;
          const size_t i = entry_of_link(int16_t(get_be16(q)), nent);
          part.names.emplace_back(at, i);
          // Zeroed until make_part writes the symbol this workspace gives the name.
          put_be16(q, 0);
        }
        void constant(uint8_t type, uint32_t data, uint64_t n) override {
          uint8_t* q = part.bytes.data() + data;
          if (type == K_INT) for (uint64_t k = 0; k < n; k++) be32_to_host(q + 4 * k);
          if (type == K_BOOL) for (uint64_t k = 0; k < (n + 31) / 32; k++) be32_to_host(q + 4 * k);
          if (type == K_FLT) for (uint64_t k = 0; k < n; k++) be64_to_host(q + 8 * k);
        }
        void token(bool sym, uint16_t v) override {
          // walk_line read the place after symbol() had zeroed it, so the value passed in is of no
          // use. The entry just added to the names list is the token's own.
          if (sym) v = uint16_t(part.names.back().second);
          rev.push_back({sym, v});
        }
      } visitor(part, ov_.names.size());
      uint32_t statements;
      const uint32_t end = walk_line(p, size, true, visitor, statements);
      if (header) {
        // A function header is exactly one statement and has no label.
        check(statements == 1 && label == 0);
        const uint32_t stamp = stamp_at(end);
        if (stamp + 8 <= size) {
          be32_to_host(p + stamp);
          be32_to_host(p + stamp + 4);
        }
        // The walk delivered the tokens right to left; this puts them in reading order for
        // parse_header_tokens.
        header_.assign(visitor.rev.rbegin(), visitor.rev.rend());
      }
      o.parts.push_back(std::move(part));
      pos += size;
      if (!more) return pos;
    }
  }

  // The header reads as a header of the kind and name of its entry, with the
  // header word and local count it carries.
  void check_header(const Object& o, const std::vector<HeaderToken>& tokens) {
    HeaderForm h;
    const auto kind = [&](uint16_t i) { return ov_.names[i].kind; };
    check(parse_header_tokens(tokens, kind, h));
    const uint8_t* p = o.parts[0].bytes.data();
    // Names in the tokens are entry numbers, so the name found in the header can be compared
    // directly with the entry that owns the block.
    check(h.name == o.entry && h.kind == ov_.names[o.entry].kind);
    check(h.word == get_host<uint16_t>(p + 12) && h.nlocals == get_host<uint16_t>(p + 14));
  }

  const std::vector<uint8_t>& in_;
  Ws& ws_;
  Overlay ov_;
  std::vector<uint32_t> name_words_;
  uint32_t table_ = 0;
  std::vector<std::vector<HeaderToken>> headers_;  // by object; empty for a variable
  std::vector<HeaderToken> header_;                // of the function being read
};

Overlay read_overlay(const std::vector<uint8_t>& image, Ws& ws) {
  try {
    return Reader(image, ws).read();
  } catch (const BadOverlay&) {
    domner(ws);
  }
}

// --- Defining the objects ----------------------------------------------------------

// Finds or enters each name of the overlay, one more use each for the time
// of the unpacking; SYMBOL TABLE FULL, WS FULL or SYSTEM LIMIT with the uses
// taken back.
std::vector<uint16_t> resolve_names(const Overlay& ov, const std::vector<uint32_t>& extra, Ws& ws) {
  // Parallel to the overlay's names: the symbol of entry i stands at i. Until the end it also
  // lists the uses that undo() has to give back.
  std::vector<uint16_t> syms;
  auto undo = [&] {
    for (uint16_t s : syms) clnus2(symentry(s) - symtab, ws);
  };
  for (size_t i = 0; i < ov.names.size(); i++) {
    const Name& nm = ov.names[i];
    if (nm.kind == K_SYSVAR) {
      // A reference is the entry's offset divided by 8, and entries have 16 bytes: variable 3 is
      // at 48, which gives 6. Its uses aren't counted.
      syms.push_back(uint16_t(2 * nm.sysvar));
      continue;
    }
    const uint32_t n = uint32_t(nm.name.size());
    // symfnd looks for the name in fmtbuf and returns nonzero when the table lacks it.
    std::memcpy(ws.p(fmtbuf), nm.name.data(), n);
    wsoff freeslot, entry;
    if (symfnd(freeslot, entry, n, ws) != 0) {
      if (freeslot == 0) {
        undo();
        symtab_full(ws);
      }
      // A name of more than 3 characters needs an object of its own. The room is tested before
      // syment, while the uses taken so far can still be given back; signed 64-bit arithmetic
      // allows the difference to be negative.
      if (n > 3 && int64_t(ws[stktop]) - int64_t(objsize_for(n)) - 4 < int64_t(ws[heaptop]) + 16) {
        undo();
        xwsfll(ws);
      }
      if (nm.name[0] == kQuad) {
        // The system function's value and kind must be in place before syment makes the entry.
        ws[sfnval] = nm.low24;
        ws[sfnkind] = nm.kind;
      }
      ws[lnametop] = ws[stktop] & ~3u;
      entry = syment(freeslot, n, ws);
      fxnms(ws);
    }
    const wsoff e = symabs(entry);
    // Counts the uses that make_part and define may add later plus the one taken here, so their
    // 16-bit counters can't overflow halfway through defining. With 65530 uses and 5 more to come,
    // the sum is 65536 and is refused.
    if (uint32_t(ws.u16(e + se::uses)) + extra[i] + 1 > 65535) {
      undo();
      limit_error(ws);
    }
    // Holds the name while objects are defined, even if none of them ends up using it;
    // unpack_overlay gives this use back.
    ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
    syms.push_back(uint16_t(entry / 8));
  }
  return syms;
}

// A new object of the part's bytes, its names turned into symbol
// references (one use each); nothing owns it yet.
wsoff make_part(const Part& part, uint8_t flags, const std::vector<uint16_t>& syms, Ws& ws) {
  const uint32_t size = uint32_t(part.bytes.size());
  // The object's first 8 bytes are left out of both the request and the copy; flags and cstruct
  // are then set one by one.
  const wsoff o = getspc(size - 8, ws);
  std::memcpy(ws.p(o + 8), part.bytes.data() + 8, size - 8);
  ws.w8(o + obj::flags, flags);
  ws.w16(o + obj::cstruct, get_host<uint16_t>(part.bytes.data() + 2));
  for (const auto& [at, i] : part.names) {
    const uint16_t s = syms[i];
    // A label is a 16-bit field in host order, whereas references among the tokens are most
    // significant byte first.
    if (at == tl::label)
      ws.w16(o + tl::label, s);
    else
      put_be16(ws.p(o + at), s);
    const wsoff e = symentry(s);
    // Each stored reference is a use of its name, except for system variables.
    if ((ws.u8(e + se::kind) & 0x7f) != K_SYSVAR) ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
  }
  return o;
}

// Defines one object under the name at `e`: its old value goes, the new one
// takes its place and the entry's kind.
void define(const Object& ob, uint8_t kind, bool lock, const std::vector<uint16_t>& syms, wsoff e, Ws& ws) {
  const uint8_t oldkind = ws.u8(e + se::kind) & 0x7f;
  const wsoff old = ws.u32(e + se::value);
  auto flags_of = [&](const Part& p) {
    uint8_t f = ob.function ? p.flags : 0;
    // Locking also clears stop and trace, so a function unpacked as locked keeps neither.
    if (ob.function && lock) f = uint8_t((f | obj::F_LOCKED) & ~(obj::F_STOP | obj::F_TRACE));
    return f;
  };
  // Made before the old value is released, with the room for both tested in unpack_overlay.
  const wsoff first = make_part(ob.parts[0], flags_of(ob.parts[0]), syms, ws);
  if (oldkind == K_VAR)
    mgarb(old, ws);
  else if (is_function_kind(oldkind))
    free_chain(old, ws);
  else if (!(ws.u8(e + se::kind) & KIND_LOCAL))
    ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
  ws.w32(e + se::value, first);
  set_owner(ws, first, e, OWN_SYM);
  // The bit that marks a localised name is kept; the rest of the kind is replaced.
  ws.w8(e + se::kind, uint8_t((ws.u8(e + se::kind) & KIND_LOCAL) | kind));
  for (size_t k = 1; k < ob.parts.size(); k++) {
    const wsoff line = make_part(ob.parts[k], flags_of(ob.parts[k]), syms, ws);
    // Searched from the symbol again for each line, after make_part, so no offset is held across
    // an allocation.
    wsoff last = ws.u32(e + se::value);
    while (ws.u32(last + tl::next) != 0) last = ws.u32(last + tl::next);
    ws.w32(last + tl::next, line);
    set_owner(ws, line, last, OWN_OBJ);
  }
  // Needs the complete chain, so it runs after the last line is linked.
  if (ob.function) set_indent_levels(ws.u32(e + se::value), ws);
}

// A character matrix of names, one per row, blank-padded.
void names_result(const std::vector<itext>& names, Ws& ws) {
  // The widest name sets the width: AB and WXYZ give a 2 by 4 matrix with two blanks after AB. No
  // names give a 0 by 0 matrix.
  size_t width = 0;
  for (const itext& n : names) width = std::max(width, n.size());
  const wsoff dims = oprslt(int64_t(names.size() * width), 8, T_CHR, 0, ws);
  ws.w32(dims, uint32_t(names.size()));
  ws.w32(dims + 4, uint32_t(width));
  wsoff at = dims + 8;
  for (const itext& n : names) {
    std::memcpy(ws.p(at), n.data(), n.size());
    std::memset(ws.p(at + wsoff(n.size())), 32, width - n.size());
    at += wsoff(width);
  }
}

std::vector<itext> object_names(const Overlay& ov) {
  std::vector<itext> names;
  for (const Object& o : ov.objects) names.push_back(ov.names[o.entry].name);
  return names;
}

}  // namespace

std::vector<uint8_t> pack_overlay(const std::vector<itext>& names, Ws& ws) {
  Packer p(ws);
  for (const itext& n : names) p.add(n);
  return p.finish();
}

// Runs the same full check as unpacking but enters no name and defines nothing.
std::vector<itext> overlay_names(const std::vector<uint8_t>& image, Ws& ws) {
  return object_names(read_overlay(image, ws));
}

std::vector<itext> unpack_overlay(const std::vector<uint8_t>& image, bool lock, Ws& ws) {
  const Overlay ov = read_overlay(image, ws);
  // The room: every object and name, before anything changes.
  gcol(ws);
  // Starts with a margin and adds each part with 4 bytes over.
  uint64_t need = 1024;
  // Uses each name will gain: one for every object block it owns and one for each reference in the
  // lines.
  std::vector<uint32_t> extra(ov.names.size(), 0);
  for (const Object& o : ov.objects) {
    extra[o.entry]++;
    for (const Part& p : o.parts) {
      need += p.bytes.size() + 4;
      for (const auto& n : p.names) extra[n.second]++;
    }
  }
  // Room for long names is counted even when the workspace already has them, so the estimate errs
  // on the high side.
  for (const Name& n : ov.names) need += n.name.size() > 3 ? objsize_for(n.name.size()) + 4 : 0;
  // The last point at which lack of room leaves the workspace's names and values untouched;
  // resolve_names enters names from here on.
  if (uint64_t(ws[stktop]) < uint64_t(ws[heaptop]) + need) xwsfll(ws);
  const std::vector<uint16_t> syms = resolve_names(ov, extra, ws);

  std::vector<itext> defined;
  std::vector<bool> used(ov.names.size(), false);
  for (const Object& o : ov.objects) {
    // When an overlay holds a name twice, the first block is the one defined.
    if (used[o.entry]) continue;
    used[o.entry] = true;
    const wsoff e = symentry(syms[o.entry]);
    const uint8_t k = ws.u8(e + se::kind) & 0x7f;
    // Names of these kinds keep their present meaning and are missing from the result.
    if (k >= K_LABEL && k <= K_FUNCTION) continue;
    const wsoff v = ws.u32(e + se::value);
    // A function in use by the state indicator is not replaced, because its lines are still being
    // executed.
    if (is_function_kind(k) && v != 0 && function_on_si(v, ws)) continue;
    define(o, ov.names[o.entry].kind, lock, syms, e, ws);
    defined.push_back(ov.names[o.entry].name);
  }
  // Gives back the uses taken by resolve_names; the references stored by make_part have uses of
  // their own.
  for (uint16_t s : syms) clnus2(symentry(s) - symtab, ws);
  return defined;
}

// The left argument picks the action: 0 packs the named objects, 1 unpacks and locks functions, 2
// unpacks, 3 lists the names. Anything else is a DOMAIN ERROR, and a left argument without exactly
// one element a LENGTH ERROR.
int sfov_dyadic(Ws& ws) {
  const wsoff l = arg_object(argl, ws);
  if (obj_type(ws, l) == T_CHR) domner(ws);
  if (obj_count(ws, l) != 1) lener(ws);
  const int32_t op = obj_type(ws, l) == T_PROG ? ws.i32(obj_data(ws, l)) : int_element(l, 0, ws);
  if (op < 0 || op > 3) domner(ws);
  const wsoff r = arg_object(argr, ws);
  if (op == 0) {
    if (obj_type(ws, r) != T_CHR) domner(ws);
    const uint32_t rank = obj_rank(ws, r);
    if (rank > 2) ranker(ws);
    std::vector<itext> names;
    const uint8_t* d = ws.p(obj_data(ws, r));
    if (rank < 2) {
      // A scalar or vector is one name, a matrix one name per row. The characters are copied, so
      // packing doesn't depend on the argument staying where it is.
      names.emplace_back(d, obj_count(ws, r));
    } else {
      const uint32_t rows = obj_dim(ws, r, 0), cols = obj_dim(ws, r, 1);
      for (uint32_t i = 0; i < rows; i++) names.emplace_back(d + uint64_t(i) * cols, cols);
    }
    const std::vector<uint8_t> image = pack_overlay(names, ws);
    // The stack entry exists before the object is allocated, then takes ownership of it, so the
    // result is tied to an owner as soon as it is filled.
    const wsoff e = push_entry(0, 0, 0, ws);
    const wsoff o = getspc(image.size() - 8, ws);
    std::memcpy(ws.p(o + 8), image.data() + 8, image.size() - 8);
    set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
    set_owner(ws, o, e, OWN_STACK);
    return PS_CALLDONE;
  }
  // The form finish() gives an overlay: an empty integer vector whose object is at least as long
  // as the 88-byte header. An ordinary empty vector is too short and is refused here.
  if (obj_type(ws, r) != T_INT || obj_rank(ws, r) != 1 || obj_dim(ws, r, 0) != 0 || obj_size(ws, r) <= 87)
    domner(ws);
  // Works from a copy outside the workspace, since unpacking collects garbage and allocates there.
  const std::vector<uint8_t> image(ws.p(r), ws.p(r) + obj_size(ws, r));
  const std::vector<itext> names = op == 3 ? overlay_names(image, ws) : unpack_overlay(image, op == 1, ws);
  names_result(names, ws);
  return PS_CALLDONE;
}

// Shows an object's raw bytes, header included, in hexadecimal. Each 4-byte group takes 9
// characters: 8 digits and a separator, which is code 13 after each eighth group and a blank
// otherwise. An object of 40 bytes gives 10 groups, 90 characters and one line break.
int q1421_monadic(Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint32_t size = obj_size(ws, r);
  // Copied before oprslt allocates the result, so the dump shows the object as it was passed.
  const std::vector<uint8_t> bytes(ws.p(r), ws.p(r) + size);
  const uint32_t groups = size / 4;
  const wsoff dims = oprslt(int64_t(9) * groups, 4, T_CHR, 0, ws);
  ws.w32(dims, 9 * groups);
  uint8_t* out = ws.p(dims + 4);
  for (uint32_t g = 0; g < groups; g++) {
    for (int b = 0; b < 4; b++) out = puthex_b(bytes[4 * g + b], out);
    *out++ = (g % 8 == 7) ? 13 : 32;
  }
  return PS_CALLDONE;
}

}  // namespace zolt
