// Rebuilding an image of the older layout (10-byte symbol entries, 24-bit
// offsets sharing their word with a byte of other data, objects without
// owner words, header fields elsewhere) in the current layout, in place.
#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/workspace/byte_order.h"
#include "interp/workspace/convert_ws.h"
#include "interp/workspace/ws_image.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint32_t kLow24 = 0xFFFFFF;

// Header fields, older offset to current offset, by width.
struct Move {
  wsoff from, to;
};
constexpr Move kMove32[] = {
    {2, 256},   {42, 276},  {46, 280},  {96, 300},  {534, 308}, {538, 312}, {542, 316}, {546, 320},
    {550, 324}, {554, 328}, {562, 336}, {572, 348}, {576, 352}, {580, 356}, {584, 360}, {590, 368},
    {594, 372}, {616, 404}, {622, 380}, {626, 384}, {630, 408}, {634, 412}, {638, 416}, {844, 508},
    {960, 424}, {964, 428}, {974, 440}, {978, 444}, {988, 452}, {992, 456}, {996, 460}};
constexpr Move kMove16[] = {{34, 268},  {36, 270},  {82, 284},  {84, 286},  {558, 332}, {560, 334},
                            {598, 388}, {600, 390}, {614, 402}, {620, 378}, {958, 422}, {982, 438}};
constexpr Move kMove8[] = {{94, 296}, {1008, 472}, {1009, 473}, {1010, 474}, {1011, 475}};

// The identity bytes (format, name, key) stand where they stood.
constexpr wsoff kIdentityEnd = 26;

class Rebuild {
 public:
  explicit Rebuild(Ws& img) : img_(img) {}

  int run() {
    const uint32_t n = img_[nsyms];
    if (n > img::kMaxSymbols) return 1;
    const wsoff old_start = img::old::heap_start(n);
    const wsoff work_end = img_[loadwssize];
    const wsoff ht = img_.u32(img::old::heaptop);
    const wsoff new_start = img::heap_start(n);
    wsoff new_top = new_start;
    if (ht != old_start) {
      if (ht < old_start || ht >= work_end || work_end > img_.size()) return 1;
      // 1. Survey: each object's place and size; the list of sizes needs
      // room between the heap top and the end of the work area.
      for (wsoff o = old_start; o != ht;) {
        if (uint64_t(o) + obj::dims > ht) return 1;
        const uint32_t size = img_.u32(o + 4) & kLow24;
        if (size < obj::dims || size % 4 != 0 || uint64_t(o) + size > ht) return 1;
        pos_.push_back(o);
        size_.push_back(size);
        o += size;
        if (4 * uint64_t(pos_.size()) > work_end - ht) return 1;
      }
      // 2. Up, back to back below the size list, last object first.
      wsoff limit = std::min<wsoff>(work_end - 4 * uint32_t(pos_.size()), 0xFFFFFC);
      limit &= ~3u;
      for (size_t i = pos_.size(); i-- > 0;) {
        const wsoff to = limit - size_[i];
        if (limit < size_[i] || to <= pos_[i]) return 2;
        if (!move(i, to)) return 1;
        limit = to;
      }
      // 3. Down to their current places, each after the owner word of the
      // next, first object first.
      wsoff at = new_start;
      for (size_t i = 0; i < pos_.size(); i++) {
        if (at >= pos_[i]) return 2;
        if (!move(i, at)) return 1;
        at += size_[i] + 4;
      }
      // 4. The current headers, with the owner in the word before each.
      for (size_t i = pos_.size(); i-- > 0;) {
        const wsoff o = pos_[i];
        const uint32_t w0 = img_.u32(o);
        const uint8_t flags = uint8_t(img_.u32(o + 4) >> 24);
        img_.w32(o - 4, w0 & kLow24);
        img_.w8(o + obj::state, uint8_t(w0 >> 24));
        img_.w8(o + obj::flags, flags);
        img_.w16(o + obj::cstruct, 0);
        img_.w32(o + obj::size, size_[i]);
      }
      new_top = at;
    }
    if (uint64_t(new_top) + 16 > img_.size()) return 2;
    img_.w32(img::old::heaptop, new_top);
    // 5. The symbol table, last entry first (each new entry covers older
    // entries of its own number or above only).
    for (uint32_t i = img::kSysEntries + n; i-- > 0;) {
      const wsoff from = symtab + img::old::kEntry * i;
      const wsoff e = symtab + se::SIZE * i;
      const uint32_t name = img_.u32(from), value = img_.u32(from + 4);
      const uint16_t uses = img_.u16(from + 8);
      const uint8_t len = uint8_t(name >> 24), kind = uint8_t(value >> 24);
      img_.w8(e + se::namelen, len);
      img_.w16(e + se::uses, uses);
      img_.w32(e + se::extra, 0);
      img_.w8(e + se::kind, kind);
      img_.w32(e + se::value, value & kLow24);
      img_.w32(e + se::name, name);
      if (int8_t(len) > 3) {
        const wsoff o = name & kLow24;
        if (!is_object(o)) return 1;
        img_.w32(e + se::name, o);
        img_.w32(o - 4, e);
      }
      const uint8_t k = kind & 0x7f;
      const wsoff o = value & kLow24;
      if (len != 0 && o != 0 && k != K_NOVALUE && k != K_SYSNILADIC && k != K_SYSFN &&
          (k != K_SYSVAR || e == symtab || e == img::kFcEntry)) {
        if (!is_object(o)) return 1;
        img_.w32(o - 4, e);
      }
    }
    // 7. Symbol references in defined functions: 10 i becomes 2 i.
    for (uint32_t i = 0; i < n; i++) {
      const wsoff e = usersyms + se::SIZE * i;
      const uint8_t k = img_.u8(e + se::kind) & 0x7f;
      if (img_.u8(e + se::namelen) == 0 || img_.u32(e + se::value) == 0 || k == K_NOVALUE ||
          (k >= K_VAR && k <= K_FUNCTION))
        continue;
      if (!adjust_function(img_.u32(e + se::value))) return 1;
    }
    // 8. The header fields to their current places, every other field of
    // the older header cleared.
    uint32_t v32[std::size(kMove32)];
    uint16_t v16[std::size(kMove16)];
    uint8_t v8[std::size(kMove8)];
    for (size_t i = 0; i < std::size(kMove32); i++) v32[i] = img_.u32(kMove32[i].from);
    for (size_t i = 0; i < std::size(kMove16); i++) v16[i] = img_.u16(kMove16[i].from);
    for (size_t i = 0; i < std::size(kMove8); i++) v8[i] = img_.u8(kMove8[i].from);
    const uint32_t size_word = img_[loadwssize];
    const uint16_t spacing = img_.u16(symgrp.off);
    std::memset(img_.p(kIdentityEnd), 0, symtab - kIdentityEnd);
    for (size_t i = 0; i < std::size(kMove32); i++) img_.w32(kMove32[i].to, v32[i]);
    for (size_t i = 0; i < std::size(kMove16); i++) img_.w16(kMove16[i].to, v16[i]);
    for (size_t i = 0; i < std::size(kMove8); i++) img_.w8(kMove8[i].to, v8[i]);
    img_[loadwssize] = size_word;
    img_[nsyms] = uint16_t(n);
    img_.w16(symgrp.off, spacing);
    img_[garblim] = 0;
    img_[atncnt] = 50;
    img_[atnint] = 50;
    if (const wsoff t = img_[deadman]; t != 0) {
      if (!is_object(t)) return 1;
      img_.w32(t - 4, deadman.off);
    }
    std::memset(img_.p(new_top), 0, 16);
    return 0;
  }

 private:
  // Places stay in ascending order through every move.
  bool is_object(wsoff o) const { return std::binary_search(pos_.begin(), pos_.end(), o); }

  // Moves object i (its older header still in place) and repoints the
  // reference its owner holds and the owner word of a dependent object.
  bool move(size_t i, wsoff to) {
    const wsoff from = pos_[i];
    std::memmove(img_.p(to), img_.p(from), size_[i]);
    pos_[i] = to;
    const uint32_t w0 = img_.u32(to);
    const uint64_t ref = uint64_t(w0 & kLow24) + ((w0 >> 24) & obj::KIND_MASK);
    if (ref + 4 > img_.size()) return false;
    img_.w32(wsoff(ref), (img_.u32(wsoff(ref)) & ~kLow24) | to);
    if ((img_.u32(to + 4) >> 24) & obj::F_SYMLINE) {
      const wsoff dep = img_.u32(to + 8) & kLow24;
      if (dep != 0) {
        if (uint64_t(dep) + 4 > img_.size()) return false;
        img_.w32(dep, (img_.u32(dep) & ~kLow24) | to);
      }
    }
    return true;
  }

  // The function's objects, through their links (whose top bytes are
  // cleared): the label word and every symbol reference of their token
  // lines divided by 5. The control-structure levels, which the older
  // objects have no room for, are computed again.
  bool adjust_function(wsoff fn) {
    wsoff o = fn;
    for (size_t steps = pos_.size(); steps-- != 0;) {
      if (!is_object(o)) return false;
      // A reference names an entry: a multiple of 10 (and stays even, a
      // reference's mark, when divided).
      const uint16_t label = img_.u16(o + tl::label);
      if (label % 10 != 0) return false;
      img_.w16(o + tl::label, uint16_t(label / 5));
      const uint32_t size = img_.u32(o + obj::size);
      if (!visit_symbol_refs(img_.p(o), size, [](uint8_t* ref) {
            if (be16(ref) % 10 != 0) return false;
            put_be16(ref, uint16_t(be16(ref) / 5));
            return true;
          }))
        return false;
      const wsoff next = img_.u32(o + tl::next) & kLow24;
      img_.w32(o + tl::next, next);
      if (next == 0) {
        set_indent_levels(fn, img_);
        return true;
      }
      o = next;
    }
    return false;
  }

  Ws& img_;
  std::vector<wsoff> pos_;
  std::vector<uint32_t> size_;
};

}  // namespace

int convert_24(Ws& img) { return Rebuild(img).run(); }

}  // namespace zolt
