// ⎕NA declarations: type codes, structure layout, the reading of a
// declaration and the conversion of native data into APL items.
#include "host/na_decl.h"

#include <algorithm>
#include <cstring>

#include "host/na_image.h"
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

using namespace na;

namespace {

// Turns declaration text into types, counts, marks and offsets, and native bytes into APL items.
// read_declaration_head comes first: it fills the caller's text and leaves head.args pointing into
// it, and read_argument steps on from there. An output structure takes two passes:
// build_returned_nest lays out its items before the call and parks each type code in the item's
// first word, then copy_struct_to_nest picks those codes up to fill the items. Sizing, layout and
// copying must agree on member sizes and padding, so they share member_bytes and
// align_as_required.
constexpr uint8_t kUpArrow = 89, kDownArrow = 85;  // internal codes of ↑ and ↓
constexpr size_t kMaxText = 999;
constexpr int64_t kMaxCount = 0x7fffffff;

uint8_t* item_data(uint8_t* item) { return item + 16; }

void skip_blanks(const char*& p) {
  while (*p == ' ') ++p;
}

bool is_string_type(int t) { return t == PT_P || t == PT_PU; }

// Reads `[n]` (blanks allowed inside): true with n; false when the `]` is
// missing. Without a `[` the count is 1.
bool read_count(const char*& p, int64_t& n) {
  n = 1;
  if (*p != '[') return true;
  ++p;
  skip_blanks(p);
  n = 0;
  while (*p >= '0' && *p <= '9') {
    // Clamping at each digit keeps n * 10 within 64 bits however long the number is: [99999999999]
    // gives 2147483647. No digits at all, as in [], gives 0.
    n = std::min<int64_t>(n * 10 + (*p - '0'), kMaxCount);
    ++p;
  }
  skip_blanks(p);
  if (*p != ']') return false;
  ++p;
  return true;
}

// One member of a structure: 0 with its type and count, 1 at the end of the
// structure (its `}` or the end of the text), -1 when it is malformed.
int read_member(const char*& p, int& type, int64_t& n) {
  skip_blanks(p);
  // The closing brace is left unread, and a text that ends without one closes the structure too.
  if (*p == 0 || *p == '}') return 1;
  type = parse_type_string(p);
  if (type == PT_INVALID) return -1;
  skip_blanks(p);
  return read_count(p, n) ? 0 : -1;
}

// Bytes a member occupies: its elements, and the length byte of a string.
int64_t member_bytes(int type, int64_t n) { return n * size_of(type) + (is_string_type(type) ? 1 : 0); }

}  // namespace

int parse_type_string(const char*& pos) {
  const char* p = pos;
  skip_blanks(p);
  int t;
  switch (*p++) {
    case 'C':
      t = PT_C;
      if (*p == 'U') t = PT_CU;
      if (*p == 'U' || *p == 'T') ++p;
      break;
    case 'D':
    case 'F':
      t = p[-1] == 'D' ? PT_F8 : PT_F4;
      if (*p == '4') t = PT_F4;
      if (*p == '8') t = PT_F8;
      if (*p == '4' || *p == '8') ++p;
      break;
    case 'I':
    case 'U': {
      const bool u = p[-1] == 'U';
      t = u ? PT_U4 : PT_I4;
      if (*p == '1') t = u ? PT_U1 : PT_I1;
      if (*p == '2') t = u ? PT_U2 : PT_I2;
      if (*p == '8') t = u ? PT_U8 : PT_I8;
      if (*p == '1' || *p == '2' || *p == '4' || *p == '8') ++p;
      break;
    }
    case 'P':
      t = PT_P;
      if (*p == 'U') t = PT_PU;
      if (*p == 'U' || *p == 'T') ++p;
      break;
    case 'W': t = PT_W; break;
    default: return PT_INVALID;
  }
  // This check keeps a library name from being taken for a result type, since names may begin with
  // the same letters. I16 is refused as well: I1 is read, then the 6 is no delimiter.
  if (*p != ' ' && *p != '[' && *p != '}' && *p != 0) return PT_INVALID;
  pos = p;
  return t;
}

int size_of(int type) {
  switch (type) {
    case PT_U1: case PT_I1: case PT_C: case PT_CU: case PT_P: case PT_PU: return 1;
    case PT_U2: case PT_I2: case PT_W: return 2;
    case PT_U4: case PT_I4: case PT_F4: return 4;
    case PT_U8: case PT_I8: case PT_F8: return 8;
    default: return 0;
  }
}

int align_as_required(int64_t offset, int type, int mode) {
  if (mode < 2 || type > 15) return 0;
  const int size = size_of(type);
  if (size < 2) return 0;
  // A member is aligned to its own size but never beyond the mode: an F8 at offset 4 gets 4 bytes
  // of padding in mode 8 and none in mode 4.
  const int a = std::min(size, mode);
  // The outer remainder turns a full step into none: with a = 4, offset 5 gives 3 and offset 8
  // gives 0.
  return int((a - offset % a) % a);
}

int64_t calc_struct_size(const char* brace, int32_t& members, int mode) {
  const char* p = brace + 1;
  int64_t offset = 0;
  int32_t count = 0;
  for (;;) {
    int type;
    int64_t n;
    const int rc = read_member(p, type, n);
    if (rc < 0) return -1;
    if (rc > 0) break;
    // Padding is worked out from the offset before the member is added. {I1 F8 I2} in mode 8 runs
    // 1, then 7 + 8 to 16, then 18, and is returned as 20.
    offset += align_as_required(offset, type, mode) + member_bytes(type, n);
    ++count;
  }
  members = count;
  return round4(uint64_t(offset));
}

int read_declaration_head(const uint8_t* declaration, std::string& text, NaHead& head) {
  head = NaHead{};
  const uint8_t* d = declaration;
  if (*d == kUpArrow || *d == kDownArrow) ++d;
  text.clear();
  for (; *d != 0 && text.size() < kMaxText; ++d) text.push_back(char(fontout(*d)));
  // head.args, and later each argument's brace, point into this buffer, so the caller must keep
  // the text unchanged while it uses them.
  const char* p = text.c_str();

  // The result: a pointer result is marked by > or =.
  if (*p == '>' || *p == '=') {
    head.pointer_result = true;
    ++p;
  }
  skip_blanks(p);
  // Failing to find a type is no error here: p has not moved, and the word is read as the library
  // name.
  const int t = parse_type_string(p);
  if (t != PT_INVALID) {
    head.result_type = t;
    head.outputs = 1;
    if (head.pointer_result) {
      head.result_count = is_string_type(t) ? 256 : -1;
      // q looks ahead for [*] while p stays on the bracket, where read_count has to start if a
      // number follows instead.
      const char* q = p;
      if (*q == '[') skip_blanks(++q);
      if (*p == '[' && *q == '*') {
        // An open count is left to the character types, whose conversion stops at a zero element.
        if (t != PT_C && t != PT_CU && t != PT_W) return NA_DEFN;
        ++q;
        skip_blanks(q);
        if (*q != ']') return NA_SYNTAX;
        p = q + 1;
        head.result_count = -1;
      } else if (*p == '[' && !read_count(p, head.result_count)) {
        return NA_SYNTAX;
      }
    } else if (is_string_type(t)) {
      // A length-prefixed string can only come back through a pointer, so it needs the > or =
      // mark.
      return NA_DEFN;
    }
  }

  // The library, and its alignment clause.
  skip_blanks(p);
  const char* lib = p;
  while (*p != 0 && *p != ' ' && *p != '|' && *p != '{') ++p;
  if (*p == 0) return NA_DEFN;
  head.library.assign(lib, size_t(p - lib));
  bool clause = false;
  if (*p == '{') {
    // Each test looks one character further only after the one before it matched, so a text that
    // ends early is not read past its zero.
    if ((p[1] != 'a' && p[1] != 'A') || p[2] != '=') return NA_DEFN;
    if (p[3] != '1' && p[3] != '2' && p[3] != '4' && p[3] != '8') return NA_DEFN;
    if (p[4] != '}') return NA_DEFN;
    head.align = p[3] - '0';
    clause = true;
    p += 5;
  }
  while (*p != 0 && *p != '|') ++p;
  if (*p == 0) return NA_DEFN;
  ++p;
  if (!clause) {
    std::string lower;
    for (char c : head.library) lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    // An explicit clause wins over this default, and the comparison ignores the case of ASCII
    // letters.
    if (lower == "carbonlib" || lower == "carbon.framework") head.align = 2;
  }

  // The routine, and the outputs among the arguments.
  const char* routine = p;
  while (*p != 0 && *p != ' ') ++p;
  head.routine.assign(routine, size_t(p - routine));
  // Marks are counted in the raw text, before any argument is checked. A structure counts once,
  // for its own mark: ={I4 I4} >I4 adds 2.
  for (const char* q = p; *q != 0; ++q)
    if (*q == '>' || *q == '=') ++head.outputs;
  head.args = p;
  return NA_OK;
}

int read_argument(const char*& pos, bool in_struct, NaArg& arg) {
  arg = NaArg{};
  const char* p = pos;
  skip_blanks(p);
  if (*p == 0) {
    pos = p;
    return kArgEnd;
  }
  if (*p == '}') {
    if (!in_struct) return NA_DEFN;
    pos = p + 1;
    return kArgClose;
  }
  // This refuses a structure passed by value and also a structure nested in another, whose brace
  // arrives here as a member.
  if (*p == '{' || *p == '[') return NA_NONCE;
  if (*p == '<' || *p == '>' || *p == '=') {
    if (in_struct) return NA_DEFN;
    arg.mark = *p++;
    skip_blanks(p);
    if (*p == '{') {
      arg.type = PT_STRUCT;
      arg.brace = p;
      // The caller goes on with in_struct set, reading members until kArgClose or kArgEnd. On an
      // error number pos stays where it was.
      pos = p + 1;
      return kArgRead;
    }
  }
  arg.type = parse_type_string(p);
  if (arg.type == PT_INVALID) return NA_DEFN;
  if (*p == '[') {
    const char* q = p + 1;
    skip_blanks(q);
    if (*q == '*') {
      // As many elements as the value has: for an input (by value or by
      // reference), never for an output only or a structure member.
      if (in_struct || arg.mark == '>') return NA_DEFN;
      ++q;
      skip_blanks(q);
      if (*q != ']') return NA_SYNTAX;
      arg.count = -1;
      p = q + 1;
    } else if (!read_count(p, arg.count)) {
      return NA_SYNTAX;
    }
  }
  pos = p;
  return kArgRead;
}

// The fill mark is the size word of the outermost header, so moving it also keeps the result's own
// size right.
uint32_t NaArea::used() const { return rd32(base + 4); }
void NaArea::set_used(uint32_t n) { wr32(base + 4, n); }

int build_returned_nest(NaArea& area, int32_t slot, uint32_t& value, const char* brace, int32_t members) {
  const uint64_t head = 16 + 4 * uint64_t(members);
  const uint32_t at = area.nested ? area.used() : 0;
  const int64_t limit = area.room - 100;
  if (int64_t(at + head) >= limit) return NA_WSFULL;
  // This offset counts from the area's base, while the member offsets written below count from the
  // structure's own start.
  if (area.nested) wr32(area.base + 16 + 4 * uint32_t(slot), at);
  uint8_t* v = area.base + at;
  item_header(v, 0, uint32_t(head), kNested, 1, uint32_t(members));
  area.set_used(uint32_t(at + head));
  value = at;

  const char* p = brace + 1;
  int32_t read = 0;
  for (;;) {
    int type;
    int64_t n;
    const int rc = read_member(p, type, n);
    if (rc < 0) return NA_DEFN;
    if (rc > 0) break;
    // U8 and I8 members cannot become APL values: refused before the call.
    if (type > PT_PU || type == PT_U8 || type == PT_I8) return NA_NONCE;
    uint64_t data;
    uint8_t apl;
    switch (type) {
      // Characters get at least one byte more than n, rounded to whole words: n = 3 takes 4 bytes,
      // n = 4 takes 8.
      case PT_C: case PT_CU: case PT_P: case PT_PU: data = (uint64_t(n) + 4) & ~uint64_t(3); apl = kChar; break;
      case PT_W: data = (2 * uint64_t(n) + 4) & ~uint64_t(3); apl = kChar; break;
      case PT_F4: case PT_F8: data = 8 * uint64_t(n); apl = kFloat; break;
      default: data = 4 * uint64_t(n); apl = kInt; break;
    }
    const uint32_t vsize = rd32(v + 4);
    // The member count sized the offset table, so a further member must stop here or its offset
    // would overwrite the first item.
    if (read >= members || int64_t(at) + vsize + 16 + int64_t(data) > limit) return NA_WSFULL;
    wr32(v + 16 + 4 * uint32_t(read), vsize);
    // The first word holds the type code only until copy_struct_to_nest reads it and sets it to 0.
    item_header(v + vsize, uint32_t(type), uint32_t(16 + data), apl, 1, uint32_t(n));
    wr32(v + 4, uint32_t(vsize + 16 + data));
    area.set_used(uint32_t(at + vsize + 16 + data));
    ++read;
  }
  return read == members ? NA_OK : NA_DOMAIN;
}

int copy_struct_to_nest(uint8_t* value, const uint8_t* buffer, int mode) {
  if (value[8] != kNested || value[10] != 4) return NA_NONCE;
  const uint32_t members = rd32(value + 12);
  int64_t pos = 0;
  for (uint32_t j = 0; j < members; j++) {
    uint8_t* item = value + rd32(value + 16 + 4 * j);
    const int type = int(rd32(item));
    wr32(item, 0);
    if (type == PT_U8 || type == PT_I8) return NA_NONCE;
    pos += align_as_required(pos, type, mode);
    // The declared count is taken before the conversion, which shortens a character item. A C[8]
    // holding three characters becomes an item of length 3, yet pos must advance by 8.
    const uint32_t n = rd32(item + 12);
    if (int rc = copy_and_convert(item, buffer + pos, n, type)) return rc;
    pos += member_bytes(type, n);
  }
  return NA_OK;
}

int copy_and_convert(uint8_t* item, const uint8_t* native, int64_t count, int type) {
  uint8_t* d = item_data(item);
  const uint32_t n = uint32_t(count);
  auto chars = [&](uint32_t len) {
    wr32(item + 12, len);
    wr32(item + 4, 16 + round4(len));
  };
  // Widening conversions run from the last element down, so that `native`
  // may be the item's own data.
  auto widen = [&](auto read, int size) {
    // Element i is written at 4 * i, at or beyond where it was read, so going down overwrites only
    // elements already converted. Counting this way also ends cleanly at 0 for an unsigned index,
    // and does nothing when n is 0.
    for (uint32_t i = n; i-- > 0;) wr32(d + 4 * i, uint32_t(read(native + size_t(size) * i)));
  };
  switch (type) {
    case PT_U1: widen([](const uint8_t* p) { return int32_t(p[0]); }, 1); break;
    case PT_I1: widen([](const uint8_t* p) { return int32_t(int8_t(p[0])); }, 1); break;
    case PT_U2:
    case PT_I2:
      widen(
          [type](const uint8_t* p) {
            uint16_t u;
            std::memcpy(&u, p, 2);
            return type == PT_U2 ? int32_t(u) : int32_t(int16_t(u));
          },
          2);
      break;
    case PT_U4:
    case PT_I4:
      if (d != native) std::memmove(d, native, 4 * size_t(n));
      break;
    case PT_F4:
      // Four bytes grow to eight, so this too runs downwards; the F8 case keeps its width and can
      // go either way.
      for (uint32_t i = n; i-- > 0;) {
        float f;
        std::memcpy(&f, native + 4 * size_t(i), 4);
        double v;
        if (!apl_float(f, v)) return NA_DOMAIN;
        std::memcpy(d + 8 * size_t(i), &v, 8);
      }
      break;
    case PT_F8:
      for (uint32_t i = 0; i < n; i++) {
        double f;
        std::memcpy(&f, native + 8 * size_t(i), 8);
        double v;
        if (!apl_float(f, v)) return NA_DOMAIN;
        std::memcpy(d + 8 * size_t(i), &v, 8);
      }
      break;
    case PT_C:
    case PT_CU: {
      uint32_t len = 0;
      for (; len < n && native[len] != 0; len++) d[len] = type == PT_C ? fontin(native[len]) : native[len];
      chars(len);
      break;
    }
    case PT_W: {
      uint32_t len = 0;
      for (; len < n; len++) {
        uint16_t u;
        std::memcpy(&u, native + 2 * size_t(len), 2);
        if (u == 0) break;
        // Two bytes shrink to one, so the upward loop never writes ahead of what it has still to
        // read.
        d[len] = convert_from_unicode(u);
      }
      chars(len);
      break;
    }
    case PT_P:
    case PT_PU: {
      // The routine's length byte is capped by the declared count: 200 with n = 10 gives 10
      // characters.
      const uint32_t len = std::min<uint32_t>(native[0], n);
      for (uint32_t i = 0; i < len; i++) d[i] = type == PT_P ? fontin(native[i + 1]) : native[i + 1];
      chars(len);
      break;
    }
    default: return NA_NONCE;
  }
  // Character items have set their own length through chars. F4 and F8 are named because their
  // codes lie above PT_C.
  if (type < PT_C || type == PT_F4 || type == PT_F8) wr32(item + 12, n);
  return NA_OK;
}

}  // namespace zolt
