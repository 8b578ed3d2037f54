// Workspace-file fixtures.
#include "support/wskit.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "host/host_text.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/ws_image.h"
#include "interp/workspace/byte_order.h"
#include "support/apltext.h"

namespace zolt::test {

using namespace wsf;

// Feeds each line to the tokeniser and, where that returns 4, to the parser, and gathers the
// output of all lines as UTF-8. The capture is cleared per line, so afterwards w.output holds just
// the last line's. SysErrorSeen is not caught here: it reaches the caller and the text gathered so
// far is lost.
std::string run_lines(Workspace& w, std::initializer_list<std::string_view> lines) {
  Ws& ws = w.ws();
  set_current_ws(&ws);
  std::string out;
  for (std::string_view l : lines) {
    w.output.clear();
    ws[outcol] = 0;
    const itext text = apl(l);
    try {
      if (lexcal(text.data(), uint32_t(text.size()), ws) != 4) {
        out += uni(w.output);
        continue;
      }
    } catch (const LexResume&) {
      out += uni(w.output);
      continue;
    }
    // A ParserResume carries the state to go on from, so one line may enter syntax several times;
    // the line is done when syntax returns normally.
    for (int state = PS_BEGIN;;) {
      try {
        syntax(state, ws);
        break;
      } catch (const ParserResume& r) {
        state = r.state;
      }
    }
    out += uni(w.output);
  }
  return out;
}

// Typed in this order: the lines between two ∇ lines are a function's body, and LONGNAME←⍳3 runs
// before ⎕IO←0, so it uses the origin in force until then. LONGNAME has more than three letters so
// that a name stored as a heap object occurs too.
const std::initializer_list<std::string_view> kFillLines = {
                   "B←1 0 1 1 0 0 0 1 1 0 1 1 1 1 0 0 0 0 1 0 1 0 1 0 1 1 1 1 1 0 0 1 1 0 1",
                   "BM←3 5⍴1 0 0 1 1",
                   "I←2 3⍴¯7 0 65536 ¯2147483647 12 99",
                   "F←1.5 2.25 ¯3E10 0.1",
                   "C←'hello, world'",
                   "CM←2 4⍴'ABCDEFGH'",
                   "S←42",
                   "SF←3.25",
                   "SC←'q'",
                   "N←(1 2 3)'ab'(2 2⍴1.5 2 3 4)(⊂'x'(1 0 1))",
                   "E←0⍴⊂1.5 2",
                   "EC←''",
                   "LONGNAME←⍳3",
                   "∇Z←A PLUS B",
                   "Z←A+B",
                   "∇",
                   "∇R←COUNT N;I",
                   "R←0",
                   ":For I :In ⍳N",
                   ":If 0=2|I",
                   "R←R+I",
                   ":EndIf",
                   ":EndFor",
                   "→DONE",
                   "R←¯1",
                   "DONE:",
                   "∇",
                   "∇Z←(F TWICE)X",
                   "Z←F F X",
                   "∇",
                   "⎕IO←0",
                   "⎕PP←12",
                   "⎕CT←1E¯10",
                   "⎕RL←12345",
                   "⎕LX←'S+1'",
                   "⎕FC←',.*0_¯'",
};

void fill_workspace(Workspace& w) { run_lines(w, kFillLines); }

// E and EC are empty, so their shape or first item is shown instead. After kFillLines the origin
// is 0, so COUNT 10 adds the even numbers of 0 to 9 and gives 20, the branch to DONE skipping
// R←¯1; -TWICE 3 negates twice and gives 3.
const std::initializer_list<std::string_view> kShowAll = {
    "B", "BM", "I", "F", "C", "CM", "S", "SF", "SC", "N", "⍴E", "↑E", "⍴EC", "LONGNAME",
    "⎕CR 'PLUS'", "⎕CR 'COUNT'", "⎕CR 'TWICE'", "1 PLUS 2", "COUNT 10", "-TWICE 3",
    "⎕IO", "⎕PP", "⎕CT", "⎕RL", "⎕LX", "⎕FC", "⍕○1",
};

namespace {

// A line that runs on past every interrupt (attention switched off).
struct Runaway {};

}  // namespace

// Runs the kShowAll lines one at a time and verifies the heap after each, so that a failure names
// the line that caused it. Returns an empty string when nothing was found. A line that has to be
// given up also returns empty, and the lines after it are not run.
std::string use_loaded(Workspace& w) {
  // Attention polls in one line before the interrupt, and before the line
  // is given up.
  constexpr int kPolls = 20000;
  int polls = 0;
  TaskHooks& hooks = w.task().hooks;
  hooks.check_event_attention = [&polls] {
    // Polls up to 20000 report nothing, later ones report attention, and the 80001st throws, which
    // ends a line that does not heed the interrupt. The count starts again for each line.
    if (++polls > 4 * kPolls) throw Runaway{};
    return polls > kPolls ? 1 : 0;
  };
  // The hook refers to the local poll counter, so it must be gone on each way out of this
  // function, exceptions included.
  struct Unhook {
    TaskHooks& h;
    ~Unhook() { h.check_event_attention = nullptr; }
  } unhook{hooks};
  std::vector<std::string_view> lines(kShowAll);
  // A bare → abandons a suspended execution that an earlier line may have left; ⍳3 then checks
  // that plain evaluation still works.
  lines.insert(lines.end(), {"→", "→", "→", "⍳3"});
  for (std::string_view line : lines) {
    polls = 0;
    try {
      run_lines(w, {line});
    } catch (const SysErrorSeen&) {
      return "system error at " + std::string(line);
    } catch (const Runaway&) {
      return {};
    }
    if (const std::string heap = verify_heap(w.ws()); !heap.empty()) return heap + " after " + std::string(line);
  }
  return {};
}

// Fills row n, counted from 0, with the folder's name in the internal code. The row has a fixed
// width and no terminator: a shorter name is padded with blanks, a longer one is cut.
void set_library(int n, const std::string& folder, Ws& ws) {
  uint8_t* row = ws.host_p(th::libtable) + n * th::kLibRowLen;
  std::memset(row, ' ', th::kLibRowLen);
  const IText text = internal_from_utf8(folder);
  std::memcpy(row, text.data(), std::min<size_t>(text.size(), th::kLibRowLen));
}

// Puts the length in front as one byte, so the text must have fewer than 256 characters: AB
// becomes 2, A, B.
itext counted(std::string_view utf8) {
  itext t = apl(utf8);
  t.insert(t.begin(), uint8_t(t.size()));
  return t;
}

// Joins the part from offset 0 to the heap top and the part from the stack top to the stack base;
// the free space between them is left out.
std::vector<uint8_t> image_of(Ws& ws) {
  std::vector<uint8_t> out(ws.p(0), ws.p(ws[heaptop]));
  out.insert(out.end(), ws.p(ws[stktop]), ws.p(ws[stkbase]));
  return out;
}

ConvertError load_bytes(const std::vector<uint8_t>& file, Ws& ws) {
  ImageBlock img(ws.size());
  // Checked before the copy, which would otherwise run past the block. A block that could not be
  // allocated gives the same error as a file that is too large.
  if (!img.ok() || file.size() > ws.size()) return ConvertError::TooLarge;
  if (!file.empty()) std::memcpy(img.data(), file.data(), file.size());
  return install_image(img, uint32_t(file.size()), ws);
}

// Converts in a block of its own, without installing the result in a workspace. `out` may be null
// and is written only on success.
ConvertError convert_bytes(const std::vector<uint8_t>& file, uint32_t size, std::vector<uint8_t>* out) {
  ImageBlock img(size);
  if (!img.ok() || file.size() > size) return ConvertError::TooLarge;
  if (!file.empty()) std::memcpy(img.data(), file.data(), file.size());
  const ConvertError e = convert_ws(uint32_t(file.size()), img.ws());
  if (e == ConvertError::None && out) *out = image_of(img.ws());
  return e;
}

// --- The other byte order ----------------------------------------------------------

namespace {

void rev(uint8_t* p, int n) { std::reverse(p, p + n); }

// A value of the host's order turned to the other: every field read before
// it is reversed. `top`: a heap object, whose size word the caller handles.
void value_out(uint8_t* o, bool top) {
  const uint32_t size = rd32(o + 4);
  // This field holds four times the rank, which is the byte length of the dimensions: a 2 by 3
  // matrix has 8 here, so its data begins at 20.
  const uint32_t r4 = rd16(o + 10);
  uint64_t n = 1;
  for (uint32_t i = 0; i < r4; i += 4) n *= rd32(o + 12 + i);
  const uint8_t type = o[8];
  const uint32_t data = 12 + r4;
  if (type == T_NEST) {
    if (n == 0) {
      if (size - data >= 12) value_out(o + data, false);
    } else {
      for (uint32_t i = 0; i < n; i++) {
        // The item is found through its offset, relative to this object, so the offset is reversed
        // only after the item has been handled.
        value_out(o + rd32(o + data + 4 * i), false);
        rev(o + data + 4 * i, 4);
      }
    }
  } else if (type == T_FLT) {
    for (uint32_t at = data; at + 8 <= size; at += 8) rev(o + at, 8);
  } else if (type != T_CHR && !(type == T_INT && r4 == 4 && n == 0 && size > 16)) {
    for (uint32_t at = data; at + 4 <= size; at += 4) rev(o + at, 4);
  }
  for (uint32_t i = 0; i < r4; i += 4) rev(o + 12 + i, 4);
  rev(o + 10, 2);
  if (!top) rev(o + 4, 4);
}

// The place of a header's time stamp (statements are the same in both
// orders).
uint32_t stamp_at(const uint8_t* o, uint32_t size) {
  // Steps over the statements, whose lengths count from their own start; 65535 means that the real
  // length follows in four bytes, and 0 ends them. The stamp is at the next multiple of four: with
  // one statement of 10 bytes the zero is at 28 and the stamp at 32. Returns 0 when the object is
  // too short to hold one.
  uint32_t pos = 18;
  for (;;) {
    uint32_t len = be16(o + pos);
    if (len == 65535) len = be32(o + pos + 2);
    if (len == 0) break;
    pos += len;
  }
  const uint32_t at = (pos + 2 + 3) & ~3u;
  return at + 8 <= size ? at : 0;
}

void function_out(std::vector<uint8_t>& im, uint32_t fn) {
  // The stamp is located by the header's size word, so this must run while that word is still in
  // the host's order.
  uint8_t* h = im.data() + fn;
  if (uint32_t at = stamp_at(h, rd32(h + 4))) {
    rev(h + at, 4);
    rev(h + at + 4, 4);
  }
  for (uint32_t o = fn; o != 0;) {
    uint8_t* p = im.data() + o;
    // Read before the link is reversed below, or the chain could not be followed. A link of 0 ends
    // it.
    const uint32_t next = rd32(p + 8);
    rev(p + 2, 2);
    rev(p + 8, 4);
    if (o == fn) {
      rev(p + 12, 2);
      rev(p + 14, 2);
    } else {
      rev(p + 12, 4);
    }
    rev(p + 16, 2);
    o = next;
  }
}

constexpr uint32_t kHeader32[] = {256, 276, 280, 300, 308, 312, 316, 320, 324, 328, 336, 348, 352, 356, 360, 368, 372,
                                  380, 384, 404, 408, 412, 416, 424, 428, 432, 440, 444, 452, 456, 460, 508, 920};
constexpr uint32_t kHeader16[] = {0, 268, 270, 284, 286, 332, 334, 378, 388, 390, 422, 438, 448, 450, 1012, 1014};

bool function_kind(uint8_t k) { return k <= 2 || (k >= 11 && k <= 14); }

}  // namespace

// Takes an image in the host's order. Contents, owner and size words, table entries and header are
// reversed in that sequence, because each stage finds its way by words that a later stage
// reverses.
std::vector<uint8_t> to_other_order(std::vector<uint8_t> im) {
  uint8_t* b = im.data();
  const uint32_t n = rd16(b + 1012);
  // The extra 4 steps over the first object's owner word, which lies just before the object: with
  // 10 symbols the word is at 1432 and the object at 1436.
  const uint32_t hs = 1272 + 16 * n + 4, ht = rd32(b + 408);
  // Contents first, each read in the host's order.
  for (uint32_t slot : {1020u, 1132u, 452u, 920u})
    if (uint32_t o = rd32(b + slot)) value_out(b + o, true);
  for (uint32_t i = 0; i < n; i++) {
    uint8_t* e = b + 1272 + 16 * i;
    if (e[9] == 0) continue;
    const uint8_t k = e[8] & 0x7f;
    const uint32_t o = rd32(e + 4);
    if (k == 3 || k == 4)
      value_out(b + o, true);
    else if (function_kind(k))
      function_out(im, o);
  }
  // Every object's owner and size word.
  for (uint32_t o = hs; o < ht;) {
    const uint32_t size = rd32(b + o + 4);
    rev(b + o - 4, 4);
    rev(b + o + 4, 4);
    o += size + 4;
  }
  // The 16 entries from 1016 come before the n entries at 1272, and both have the same form. Bytes
  // 8 and 9 are single bytes and stay as they are.
  for (uint32_t i = 0; i < 16 + n; i++) {
    uint8_t* e = b + 1016 + 16 * i;
    rev(e, 4);
    rev(e + 4, 4);
    rev(e + 10, 2);
  }
  for (uint32_t f : kHeader32) rev(b + f, 4);
  for (uint32_t f : kHeader16) rev(b + f, 2);
  return im;
}

// --- The older layout ----------------------------------------------------------------

namespace {

// Header fields, current offset to older offset.
struct Move {
  // Data goes from `to` to `from` here: {256, 2} reads the word at 256 of the workspace and writes
  // it at 2 of the older image.
  uint32_t to, from;
};
constexpr Move kMove32[] = {
    {256, 2},   {276, 42},  {280, 46},  {300, 96},  {308, 534}, {312, 538}, {316, 542}, {320, 546},
    {324, 550}, {328, 554}, {336, 562}, {348, 572}, {352, 576}, {356, 580}, {360, 584}, {368, 590},
    {372, 594}, {404, 616}, {380, 622}, {384, 626}, {408, 630}, {412, 634}, {416, 638}, {508, 844},
    {424, 960}, {428, 964}, {440, 974}, {444, 978}, {452, 988}, {456, 992}, {460, 996}};
constexpr Move kMove16[] = {{268, 34},  {270, 36},  {284, 82},  {286, 84},  {332, 558}, {334, 560},
                            {388, 598}, {390, 600}, {402, 614}, {378, 620}, {422, 958}, {438, 982}};
constexpr Move kMove8[] = {{296, 94}, {472, 1008}, {473, 1009}, {474, 1010}, {475, 1011}};

// Writes words in either byte order.
struct Out {
  // Older offsets such as 2 and 42 are not multiples of four, so words are written with memcpy
  // rather than through a pointer.
  std::vector<uint8_t>& b;
  bool big;
  void w32(uint32_t at, uint32_t v) {
    if (big) v = __builtin_bswap32(v);
    std::memcpy(b.data() + at, &v, 4);
  }
  void w16(uint32_t at, uint16_t v) {
    if (big) v = __builtin_bswap16(v);
    std::memcpy(b.data() + at, &v, 2);
  }
};

}  // namespace

// Works in two passes: the first gives each heap object its older place, the second writes header,
// symbol table and objects with their offsets translated through that map. The workspace is only
// read, and the result ends at the older heap top, without a stack part.
std::vector<uint8_t> older_image(Ws& ws, bool big) {
  const uint32_t n = ws[nsyms];
  const uint32_t hs = 1272 + 16 * n + 4, ht = ws[heaptop];
  // Entries take 10 bytes instead of 16, so the 16 + n of them end at 1176 + 10 * n.
  const uint32_t old_hs = 1176 + 10 * n;
  // The objects' older places: back to back, without owner words.
  std::map<uint32_t, uint32_t> place;
  uint32_t at = old_hs;
  for (uint32_t o = hs; o < ht; o += ws.u32(o + 4) + 4) {
    place[o] = at;
    at += ws.u32(o + 4);
  }
  const uint32_t old_ht = at;
  // The older place of an owner: an entry, an object or a header field.
  auto owner_at = [&](uint32_t owner) -> uint32_t {
    // Keeps the position within the entry while the entry shrinks: owner 1276 is 4 bytes into
    // entry 16, so it becomes 1016 + 160 + 4 = 1180.
    if (owner >= 1016 && owner < 1272 + 16 * n) return 1016 + (owner - 1016) / 16 * 10 + (owner - 1016) % 16;
    if (place.count(owner)) return place[owner];
    return owner == 452 ? 988 : owner;
  };
  std::vector<uint8_t> out(old_ht, 0);
  Out w{out, big};
  std::memcpy(out.data(), ws.p(0), 26);  // identity, name and key
  for (const Move& m : kMove32) w.w32(m.from, ws.u32(m.to));
  for (const Move& m : kMove16) w.w16(m.from, ws.u16(m.to));
  for (const Move& m : kMove8) out[m.from] = ws.u8(m.to);
  // Must follow the table copies: the move from 408 to 630 has just put the current heap top here.
  w.w32(630, old_ht);
  w.w32(304, ws.size());
  w.w16(1012, uint16_t(n));
  w.w16(1014, ws.u16(1014));
  // The symbol table: 10-byte entries, kind and length above 24-bit words.
  std::map<uint32_t, uint8_t> kinds;  // function headers
  for (uint32_t i = 0; i < 16 + n; i++) {
    const wsoff e = 1016 + 16 * i;
    const uint32_t to = 1016 + 10 * i;
    const uint8_t len = ws.u8(e + 9), kind = ws.u8(e + 8);
    uint32_t name = ws.u32(e), value = ws.u32(e + 4);
    // A longer name is held as the offset of its name object; the length takes the top byte, so
    // the older offset must fit in 24 bits.
    if (len > 3) name = uint32_t(len) << 24 | place[name];
    if (len != 0 && place.count(value)) value = place[value];
    w.w32(to, name);
    w.w32(to + 4, uint32_t(kind) << 24 | (value & 0xFFFFFF));
    w.w16(to + 8, ws.u16(e + 10));
    if (len != 0 && function_kind(kind & 0x7f) && (kind & 0x7f) != 15 && ws.u32(e + 4) != 0)
      kinds[ws.u32(e + 4)] = kind;
  }
  // The objects: the state and owner, then the flags and size, then the
  // contents, in which a function's links and symbol references change.
  std::map<uint32_t, bool> lines;
  // Marks each object on a function's chain, the header included, so that the loop below can tell
  // function lines from values.
  for (auto& [fn, kind] : kinds)
    for (uint32_t o = fn; o != 0; o = ws.u32(o + 8)) lines[o] = true;
  for (uint32_t o = hs; o < ht; o += ws.u32(o + 4) + 4) {
    const uint32_t to = place[o], size = ws.u32(o + 4);
    std::vector<uint8_t> body(ws.p(o), ws.p(o + size));
    if (lines.count(o)) {
      const uint32_t next = ws.u32(o + 8);
      const uint32_t old_next = next ? place[next] : 0;
      std::memcpy(body.data() + 8, &old_next, 4);
      const uint16_t label = rd16(body.data() + 16);
      // Symbol references are multiplied by five, so 3 becomes 15, and the product must fit in 16
      // bits. The references inside the statements get the same treatment below.
      const uint16_t old_label = uint16_t(label * 5);
      std::memcpy(body.data() + 16, &old_label, 2);
      // Statement bytes are big-endian in both orders, so these references are rewritten the same
      // way whatever `big` says.
      visit_symbol_refs(body.data(), size, [](uint8_t* ref) {
        put_be16(ref, uint16_t(be16(ref) * 5));
        return true;
      });
      if (big) {
        rev(body.data() + 8, 4);
        // The header has two 16-bit fields at 12 and 14 where a following line has one 32-bit
        // word.
        rev(body.data() + 12, kinds.count(o) ? 2 : 4);
        if (kinds.count(o)) rev(body.data() + 14, 2);
        rev(body.data() + 16, 2);
        if (kinds.count(o))
          if (uint32_t st = stamp_at(body.data(), size)) {
            rev(body.data() + st, 4);
            rev(body.data() + st + 4, 4);
          }
      }
    } else if (big) {
      // Values; name objects hold characters only.
      const uint32_t owner = ws.u32(o - 4);
      // An object owned by a symbol entry may be its name or its value; the low four bits of the
      // state byte, zero for a name, tell them apart.
      const bool name_object = (ws.u8(o) & 0x0f) == 0 && owner >= 1272 && owner < 1272 + 16 * n;
      if (!name_object) value_out(body.data(), true);
    }
    // The first 8 bytes are left to the two words written below, which pack the state above the
    // owner and the flags above the size.
    std::memcpy(out.data() + to + 8, body.data() + 8, size - 8);
    const uint8_t state = ws.u8(o), flags = ws.u8(o + 1);
    w.w32(to, uint32_t(state) << 24 | owner_at(ws.u32(o - 4)));
    w.w32(to + 4, uint32_t(flags) << 24 | size);
  }
  return out;
}

}  // namespace zolt::test
