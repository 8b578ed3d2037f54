// Workspace conversion on load: recognition of the layout and byte order,
// the other byte order converted, the later system variables supplied, the
// stack region placed and relocated, and the integrity check.
#include "interp/workspace/convert_ws.h"

#include <cstring>
#include <vector>

#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/structural/execute.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/byte_order.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/ws_image.h"

namespace zolt {

using namespace wsf;

namespace {

// Messages, in the internal code (0x22 is the command prefix, 0x5F a dash,
// 0x26 the sign >).
constexpr uint8_t kInvalid[] = "ws invalid";
constexpr uint8_t kSavedWithSi[] = "ws was saved with \x22si \x5f cannot convert to new format";
constexpr uint8_t kForeignWithSi[] = "cannot load ws saved under different byte order with \x22si";
constexpr uint8_t kTooLarge[] = "io error\x26 workspace too large";

// Header words of the current layout converted with the byte order. The
// definition pointer (432) and the attention limits (448, 450) are words of
// this kernel that persist between lines; the flag bytes at 402 and 403 are
// bytes.
constexpr wsoff kHeader32[] = {256, 276, 280, 300, 308, 312, 316, 320, 324, 328, 336, 348, 352, 356, 360, 368, 372,
                               380, 384, 404, 408, 412, 416, 424, 428, 432, 440, 444, 452, 456, 460, 476, 508, 920};
constexpr wsoff kHeader16[] = {0, 268, 270, 284, 286, 332, 334, 378, 388, 390, 422, 438, 448, 450, 1012, 1014};

// The same words in an older image.
constexpr wsoff kOlder32[] = {2,   42,  46,  96,  534, 538, 542, 546, 550, 554, 562, 572, 576, 580, 584, 590,
                              594, 616, 622, 626, 630, 634, 638, 844, 960, 964, 974, 978, 988, 992, 996};
constexpr wsoff kOlder16[] = {34, 36, 82, 84, 558, 560, 598, 600, 614, 620, 958, 982, 1012, 1014};

// The template of the later system variables ⎕FC, ⎕PR and ⎕CS.
struct LaterVar {
  uint32_t name, value;
};
constexpr LaterVar kLater[3] = {{0x034C6663, 0}, {0x034C7072, 32}, {0x034C6373, 7}};

uint32_t bswap32(uint32_t v) { return __builtin_bswap32(v); }

bool is_function_kind(uint8_t k) { return k <= K_DYADIC || (k >= K_MONOP1 && k <= K_DYOP2); }

// Kinds whose value word is not a heap object of the entry.
bool kind_without_object(uint8_t k) { return k == K_NOVALUE || k == K_SYSVAR || k == K_SYSNILADIC || k == K_SYSFN; }

// The symbol-table capacity and first-probe spacing must keep every probe
// inside the table.
bool symbol_table_sound(uint32_t n, int32_t spacing) {
  if (n > img::kMaxSymbols) return false;
  return n == 0 || (spacing >= 0 && 26 * uint32_t(spacing) < n);
}

// Walks the heap from `start` to the heap top in the current layout: every
// object's size sound and the walk landing on the top. With `swap` each
// owner and size word is converted first.
bool walk_heap(Ws& img, wsoff start, bool swap, HeapMap* map) {
  const wsoff top = img[heaptop];
  if (top < start || top > img.size()) return false;
  wsoff o = start;
  while (o < top) {
    if (uint64_t(o) + obj::dims > top) return false;
    if (swap) {
      swap_long(img.p(o - 4));
      swap_long(img.p(o + obj::size));
    }
    const uint32_t size = img.u32(o + obj::size);
    if (size < 8 || size % 4 != 0 || uint64_t(o) + size + 4 > top) return false;
    if (map) map->add(o);
    o += size + 4;
  }
  return o == top;
}

// A heap object whose contents have been converted already: two holders of
// one object make the image unsound.
bool claim(HeapMap& done, wsoff o) {
  if (done.is_object(o)) return false;
  done.add(o);
  return true;
}

// The object a user entry of kind k holds (`size` bytes), converted by that
// kind; `value` converts a value object. A derived function cannot be.
template <class ValueFn>
bool swap_held_object(uint8_t k, wsoff o, uint32_t size, const HeapMap& heap, HeapMap& done, FnLayout layout,
                      ValueFn&& value, Ws& img) {
  if (is_function_kind(k)) return claim(done, o) && swap_fn32(o, heap, img, layout);
  if (k == K_VAR || k == K_LABEL) return value(o);
  if (k == K_SHARED) {
    if (size < 16 || !claim(done, o)) return false;
    swap_long(img.p(o + 8));
    swap_long(img.p(o + 12));
    return true;
  }
  if (k == K_GROUP) {
    if (size < 12 || !claim(done, o)) return false;
    swap_long(img.p(o + 8));
    return true;
  }
  return false;
}

}  // namespace

std::basic_string_view<uint8_t> convert_message(ConvertError e) {
  switch (e) {
    case ConvertError::SavedWithSi: return {kSavedWithSi, sizeof kSavedWithSi - 1};
    case ConvertError::ForeignWithSi: return {kForeignWithSi, sizeof kForeignWithSi - 1};
    case ConvertError::TooLarge: return {kTooLarge, sizeof kTooLarge - 1};
    case ConvertError::None: return {};
    default: return {kInvalid, sizeof kInvalid - 1};
  }
}

// --- The other byte order ------------------------------------------------------------

ConvertError convert_ws_byte_order(Ws& img) {
  for (wsoff f : kHeader32) swap_long(img.p(f));
  for (wsoff f : kHeader16) swap_word(img.p(f));
  // The stack region's contents cannot be converted: the state indicator
  // must be empty and the stack hold no more than its zero word.
  const uint32_t top = img[stkbase], sp = img[stktop];
  if (img[curfn] != 0 || sp > top || top - sp > 4) return ConvertError::ForeignWithSi;
  const uint32_t n = img[nsyms];
  if (!symbol_table_sound(n, img[symgrp])) return ConvertError::Invalid;
  const wsoff hs = img::heap_start(n);
  if (img[heaptop] < hs || img[heaptop] > img.size()) return ConvertError::Invalid;
  // The symbol table, free entries included.
  for (uint32_t i = 0; i < img::kSysEntries + n; i++) {
    const wsoff e = symtab + se::SIZE * i;
    swap_long(img.p(e + se::name));
    swap_long(img.p(e + se::value));
    swap_word(img.p(e + se::uses));
  }
  // Every object's owner and size word, so that the heap can be walked.
  HeapMap heap(hs, img[heaptop]), done(hs, img[heaptop]);
  if (!walk_heap(img, hs, true, &heap)) return ConvertError::Invalid;
  auto value = [&](wsoff o) {
    return heap.is_object(o) && claim(done, o) && swap_value_contents(img.p(o), img.u32(o + obj::size));
  };
  // The system variables that hold objects, the pending temporary, and what
  // a save said.
  for (wsoff slot :
       {wsoff(symtab + se::value), wsoff(img::kFcEntry + se::value), wsoff(deadman.off), wsoff(savesaid.off)})
    if (img.u32(slot) != 0 && !value(img.u32(slot))) return ConvertError::Invalid;
  // The values of the user entries, by kind.
  for (uint32_t i = 0; i < n; i++) {
    const wsoff e = usersyms + se::SIZE * i;
    if (img.u8(e + se::namelen) == 0) continue;
    const uint8_t k = img.u8(e + se::kind) & 0x7f;
    if (kind_without_object(k)) continue;
    const wsoff o = img.u32(e + se::value);
    if (!heap.is_object(o)) return ConvertError::Invalid;
    if (!swap_held_object(k, o, img.u32(o + obj::size), heap, done, FnLayout::Current, value, img))
      return ConvertError::Invalid;
  }
  return ConvertError::None;
}

ConvertError convert_older_byte_order(Ws& img) {
  for (wsoff f : kOlder32) swap_long(img.p(f));
  for (wsoff f : kOlder16) swap_word(img.p(f));
  if (img.u16(img::old::siword) != 0) return ConvertError::SavedWithSi;
  const uint32_t n = img[nsyms];
  if (!symbol_table_sound(n, img[symgrp])) return ConvertError::Invalid;
  const wsoff hs = img::old::heap_start(n);
  const wsoff top = img.u32(img::old::heaptop);
  if (top < hs || top > img.size()) return ConvertError::Invalid;
  for (uint32_t i = 0; i < img::kSysEntries + n; i++) {
    const wsoff e = symtab + img::old::kEntry * i;
    swap_long(img.p(e));
    swap_long(img.p(e + 4));
    swap_word(img.p(e + 8));
  }
  // Objects lie back to back; the first word holds the state and owner, the
  // second the flags and size.
  HeapMap heap(hs, top), done(hs, top);
  for (wsoff o = hs; o != top;) {
    if (o > top || uint64_t(o) + obj::dims > top) return ConvertError::Invalid;
    swap_long(img.p(o));
    swap_long(img.p(o + 4));
    const uint32_t size = img.u32(o + 4) & 0xFFFFFF;
    if (size < obj::dims || size % 4 != 0 || uint64_t(o) + size > top) return ConvertError::Invalid;
    heap.add(o);
    o += size;
  }
  auto size_of = [&](wsoff o) { return img.u32(o + 4) & 0xFFFFFF; };
  auto value = [&](wsoff o) {
    return heap.is_object(o) && claim(done, o) && swap_value_contents(img.p(o), size_of(o));
  };
  const wsoff lx = symtab + 4, fc = symtab + img::old::kEntry * 7 + 4;
  for (wsoff slot : {lx, fc, img::old::deadman}) {
    const wsoff o = img.u32(slot) & 0xFFFFFF;
    if (o != 0 && !value(o)) return ConvertError::Invalid;
  }
  for (uint32_t i = 0; i < n; i++) {
    const wsoff e = img::old::usersyms + img::old::kEntry * i;
    if ((img.u32(e) >> 24) == 0) continue;
    const uint8_t k = (img.u32(e + 4) >> 24) & 0x7f;
    if (kind_without_object(k)) continue;
    const wsoff o = img.u32(e + 4) & 0xFFFFFF;
    if (o == 0) continue;
    if (!heap.is_object(o)) return ConvertError::Invalid;
    if (!swap_held_object(k, o, size_of(o), heap, done, FnLayout::Older, value, img)) return ConvertError::Invalid;
  }
  return ConvertError::None;
}

// --- The stack region ---------------------------------------------------------------

namespace {

// Puts the stack region, which the file placed at the heap top (`region`
// bytes of it; none for an older image), at the top of the workspace, and
// moves every offset into it by the distance moved: the state-indicator
// chain with each frame's saved stack top and localisation chain, the
// header's stack fields, and the owner word of every object owned from the
// stack.
ConvertError place_stack(Ws& img, uint64_t region, bool older) {
  const uint32_t size = img.size();
  const uint32_t n = img[nsyms];
  const wsoff ht = img[heaptop];
  uint32_t top = img[stkbase];
  const uint32_t sp = img[stktop];
  if (ht < img::heap_start(n) || ht % 4 != 0 || ht > sp || sp > top) return ConvertError::Invalid;
  uint32_t len = top - sp;
  // A file holds its stack region whole; an older image's region is no
  // more than the zero word and is not kept.
  if (older ? len > 4 : region != len) return ConvertError::Invalid;
  // An empty stack is given its zero word.
  if (len < 4) {
    if (len != 0) return ConvertError::Invalid;
    top += 4;
    len = 4;
  }
  const bool empty = len == 4;
  // A stack holding frames keeps its place when it fits; an empty one moves
  // to the top. A stack saved from a larger workspace moves down, and the
  // image is marked (a first word of 0) for its state indicator to be cleared.
  const uint32_t newtop = (top <= size && !empty) ? top : size;
  if (top > size) img.w16(0, 0);
  if (uint64_t(ht) + len > newtop) return ConvertError::TooLarge;
  const int64_t delta = int64_t(newtop) - int64_t(top);
  const uint32_t newsp = uint32_t(int64_t(sp) + delta);
  if (region != 0) std::memmove(img.p(newsp), img.p(ht), region);
  img.w32(newtop - 4, 0);
  auto moved = [&](uint32_t v) { return v >= sp && v <= top ? uint32_t(int64_t(v) + delta) : v; };
  // The frames, newest first: each link names the next older one, the last
  // the zero word at the top.
  const uint32_t sitop_old = img[sitop];
  if (sitop_old < sp || sitop_old > top - 4) return ConvertError::Invalid;
  wsoff link = uint32_t(int64_t(sitop_old) + delta);
  img[sitop] = link;
  for (uint32_t frames = len / sif::SIZE + 1; link != newtop - 4; frames--) {
    if (frames == 0 || link < newsp + sif::link || uint64_t(link) + 8 > newtop) return ConvertError::Invalid;
    const wsoff F = link - sif::link;
    const int64_t next = int64_t(img.u32(link)) + delta;
    const int64_t saved = int64_t(img.u32(F + sif::stktop)) + delta;
    if (next <= int64_t(link) || next > int64_t(newtop) - 4) return ConvertError::Invalid;
    if (saved < int64_t(newsp) || saved > int64_t(newtop)) return ConvertError::Invalid;
    img.w32(link, uint32_t(next));
    img.w32(F + sif::stktop, uint32_t(saved));
    img.w32(F + sif::lclchain, moved(img.u32(F + sif::lclchain)));
    link = uint32_t(next);
  }
  img[stkbase] = newtop;
  img[stktop] = newsp;
  if (delta == 0) return ConvertError::None;
  img[lclchain] = moved(img[lclchain]);
  img[lnametop] = moved(img[lnametop]);
  if (!walk_heap(img, img::heap_start(n), false, nullptr)) return ConvertError::Invalid;
  for (wsoff o = img::heap_start(n); o < ht; o += img.u32(o + obj::size) + 4) {
    const uint32_t owner = img.u32(o - 4);
    if (!(img.u8(o + obj::state) & obj::FREE) && owner >= sp && owner < top) img.w32(o - 4, moved(owner));
  }
  return ConvertError::None;
}

// Drops the control-structure data of an immediate line: the object it
// holds becomes garbage, as freeing it would make it.
void clear_local_data(Ws& img) {
  const wsoff holder = immlcl + 4;
  const wsoff o = img.u32(holder);
  if (img.u8(immlcl) == 254 && o != 0) {
    HeapMap heap(img::heap_start(img[nsyms]), img[heaptop]);
    if (walk_heap(img, heap.start(), false, &heap) && heap.is_object(o) &&
        !(img.u8(o + obj::state) & obj::FREE) &&
        img.u32(o - 4) + (img.u8(o + obj::state) & obj::KIND_MASK) == holder) {
      const uint32_t size = img.u32(o + obj::size);
      img.w8(o + obj::state, img.u8(o + obj::state) | obj::FREE);
      if (uint64_t(o) + size + 4 == img[heaptop]) {
        img[heaptop] -= size + 4;
      } else {
        img[garbage] += size + 4;
        if (img[lowfree] == 0 || o < img[lowfree]) img[lowfree] = o;
      }
    }
  }
  std::memset(img.p(immlcl), 0, 12);
}

}  // namespace

// --- The conversion -----------------------------------------------------------------

ConvertError convert_ws(uint32_t file_size, Ws& img, std::string* why) {
  // A refusal as invalid says what was found wrong, for the line before its
  // message (the others' messages say it).
  auto refuse = [why](ConvertError e, const char* reason) {
    if (why) *why = e == ConvertError::Invalid ? reason : "";
    return e;
  };
  const uint32_t size = img.size();
  // The file must hold the system entries at least.
  if (file_size < img::old::usersyms || file_size > size)
    return refuse(ConvertError::Invalid, "it is shorter than a workspace's header");
  img[loadwssize] = size;
  const uint32_t io = img.u32(img::kIoName);
  bool older = false;
  if (io != img::kNativeIo && io != img::kForeignIo) {
    // 1. An older image: ⎕LX's name length and kind lead its first two words.
    auto older_in = [&](bool native) {
      uint32_t name = img.u32(symtab), value = img.u32(symtab + 4);
      if (!native) name = bswap32(name), value = bswap32(value);
      return (name >> 24) == 3 && ((value >> 24) & 0x7f) == K_SYSVAR;
    };
    if (older_in(false)) {
      const ConvertError e = convert_older_byte_order(img);
      if (e != ConvertError::None) return refuse(e, "its older layout in the other byte order is damaged");
    } else if (older_in(true)) {
      if (img.u16(img::old::siword) != 0) return ConvertError::SavedWithSi;
    } else {
      return refuse(ConvertError::Invalid, "its system variables are not where a workspace holds them");
    }
    if (img.u32(img::old::heaptop) > file_size) return refuse(ConvertError::Invalid, "it is cut short");
    if (convert_24(img) != 0) return refuse(ConvertError::Invalid, "its older layout is damaged");
    older = true;
  } else if (io == img::kForeignIo) {
    // 2.
    const ConvertError e = convert_ws_byte_order(img);
    if (e != ConvertError::None) return refuse(e, "its objects in the other byte order are damaged");
  }
  // 3.
  if (img.u32(img::kIoName) != img::kNativeIo)
    return refuse(ConvertError::Invalid, "its system variables are not where a workspace holds them");
  // 4. The later system variables.
  if (img.u8(img::kFcEntry + se::namelen) == 0) {
    if (img[curfn] != 0) return ConvertError::SavedWithSi;
    for (int i = 0; i < 3; i++) {
      const wsoff e = img::kFcEntry + se::SIZE * i;
      std::memset(img.p(e), 0, se::SIZE);
      img.w32(e + se::name, kLater[i].name);
      img.w32(e + se::value, kLater[i].value);
      img.w8(e + se::kind, K_SYSVAR);
      img.w8(e + se::namelen, 3);
    }
  }
  // The stack region at the top, then the whole image checked, whether or
  // not a state indicator was saved with it.
  if (!older && uint64_t(img[heaptop]) > file_size) return refuse(ConvertError::Invalid, "it is cut short");
  const uint64_t region = older ? 0 : file_size - uint64_t(img[heaptop]);
  const uint32_t top = img[stkbase], sp = img[stktop];
  const uint64_t stack = sp <= top ? top - sp : 0;
  const ConvertError placed = place_stack(img, region, older);
  if (placed != ConvertError::None) {
    // More bytes than the stack region its header gives: a sound image with
    // more after its end is named so (the region placed as long as that).
    if (placed == ConvertError::Invalid && region > stack && place_stack(img, stack, older) == ConvertError::None &&
        check_loadable(img) == 0)
      return refuse(ConvertError::Invalid, "it is longer than its image");
    return refuse(placed, "its state indicator's stack is damaged");
  }
  if (const int rule = check_loadable(img); rule != 0) return refuse(ConvertError::Invalid, integrity_reason(rule));
  // The token register of the immediate-execution level is scratch between
  // lines: after a line that ended in an error it may still name an entry
  // that the line's end erased (as images saved before it was emptied at
  // each new line do). Unless it owns an object, it starts empty.
  if (!(img.u8(tokcls.off) & ent::OWNS)) std::memset(img.p(tokcls.off), 0, ent::SIZE);
  // 6.
  clear_local_data(img);
  // Steps within one line that no save can come between: an executed line
  // that its call is to begin, a user message for the error being reported,
  // a file command under way, output captured into the free space (and its
  // overflow), a trace prefix or branch pending (the display and execution
  // flags); results built in the nesting area, a scalar function's element
  // path, numbers scanned from text, a transfer form being fixed, a )COPY's
  // list of names not copied, a selective-specification target being
  // evaluated (an error would take these for the operation they describe).
  img[sflags] &= uint8_t(~(SESS_XEQLINE | 0x02 | cmd::STATUS_FILECMD));
  img[dflags] = 0;
  img[xflags] = 0;
  img[istate] &= uint16_t(~(IS_CAPTURE | IS_OVERFLOW));
  img[eflags] &= uint8_t(~(0x01 | EF_ELEMENT_PATH | 0x10 | EF_TRANSFER | cmd::EF_NOTCOPIED));
  img[eflags2] = 0;
  // No new names are being laid below the stack between two lines (fxnms
  // would take what lies there for names).
  img[lnametop] = img[stktop] & ~3u;
  // A workspace without a state indicator starts at rest: no execution,
  // input, capture or trap of the saving session is in progress.
  if (img[sitop] == img[stkbase] - 4) {
    img[istate] = uint16_t((img[istate] & IS_DEFN) | IS_IMMED);
    img[trapst] = 0;
    img[curfn] = 0;
    img[lclchain] = 0;
  }
  return ConvertError::None;
}

// --- The integrity check ------------------------------------------------------------

namespace {

bool first_name_char(uint8_t c) {
  c &= 0x7f;
  return (c >= 0x61 && c <= 0x7B) || c == 0x4C;
}
bool name_char(uint8_t c) {
  c &= 0x7f;
  return (c >= 0x61 && c <= 0x7B) || (c >= '0' && c <= '9') || c == 0x46 || c == 0x40;
}

// Which symbol references a token line may hold: those of entries in use.
using Named = std::function<bool(uint16_t ref)>;

// The header: a well-formed header line naming the function by its own
// entry with its kind, its header word and local count agreeing with the
// line, and its deepest control level no more than its lines.
bool header_sound(wsoff fn, uint32_t lines, uint16_t ref, uint8_t kind, const Ws& img) {
  HeaderForm h;
  if (!parse_header(fn, h, img)) return false;
  // An external function (⎕NA) is its name alone and its declaration, one
  // line; its kind and result come from the declaration, not the header.
  if (img.u8(fn + fnobj::flags) & fnobj::F_EXTERNAL)
    return h.name_alone && h.name == ref && (kind == K_MONADIC || kind == K_NILADIC) &&
           uint16_t(img.u16(fn + fnobj::hdrword) & ~HDR_RESULT) == uint16_t(h.word & ~HDR_RESULT) &&
           h.nlocals == img.u16(fn + fnobj::nlocals) && img.i16(fn + fnobj::maxlevel) == 0 && lines == 1;
  if (h.name != ref || h.kind != kind || h.word != img.u16(fn + fnobj::hdrword) ||
      h.nlocals != img.u16(fn + fnobj::nlocals))
    return false;
  const int16_t level = img.i16(fn + fnobj::maxlevel);
  return level >= 0 && uint32_t(level) <= lines;
}

// A label names a user entry that is not a system name: the call
// localises it and gives it the line number as its value, which a system
// variable's entry or a system function's name cannot hold.
bool label_sound(uint16_t label, const Ws& img) {
  if (label == 0) return true;
  if (label / 2u < img::kSysEntries) return false;
  const uint8_t k = img.u8(symentry(label) + se::kind) & 0x7f;
  return k != K_SYSVAR && k != K_SYSNILADIC && k != K_SYSFN;
}

// A function's objects from its header: each a token line the heap holds,
// owned through the link of the object before it; the header names the
// entry `ref` and its kind, and each line's label is a user name.
bool function_sound(wsoff fn, uint16_t ref, uint8_t kind, const HeapMap& heap, const Named& named, const Ws& img) {
  wsoff o = fn;
  uint32_t lines = 0;
  for (uint32_t steps = (heap.top() - heap.start()) / 4; steps-- != 0; lines++) {
    if (!token_line_sound(img.p(o), img.u32(o + obj::size), named)) return false;
    if (o != fn && !label_sound(img.u16(o + tl::label), img)) return false;
    const wsoff next = img.u32(o + tl::next);
    if (next == 0) return header_sound(fn, lines, ref, kind, img);
    if (!heap.is_object(next) || img.u32(next - 4) != o ||
        (img.u8(next + obj::state) & (obj::FREE | obj::KIND_MASK)) != OWN_OBJ ||
        !(img.u8(o + obj::flags) & obj::F_SYMLINE))
      return false;
    o = next;
  }
  return false;
}

// An object held in `slot` and owned through it, with the owner kind given.
// Classes of the marks of a line, which only a token read from it gives
// (the closing parenthesis, which the parser also makes of its own, aside).
bool is_mark_class(uint8_t c) {
  switch (c) {
    case SC_ASSIGN: case SC_BRANCH: case SC_SEMI: case SC_REDOP: case SC_DOT:
    case SC_LINESTART: case SC_LPAREN: case SC_LBRACKET: case SC_EACH:
      return true;
    default:
      return false;
  }
}

bool owned_by(wsoff o, wsoff owner, uint8_t kind, const HeapMap& heap, const Ws& img) {
  return heap.is_object(o) && img.u32(o - 4) == owner &&
         (img.u8(o + obj::state) & (obj::FREE | obj::KIND_MASK)) == kind;
}

}  // namespace

namespace {

// The check; with `register_idle` a token register that owns nothing is
// not read (a load empties it).
int check_image(const Ws& img, bool register_idle) {
  const uint32_t size = img.size();
  const uint32_t n = img[nsyms];
  if (!symbol_table_sound(n, img[symgrp])) return 15;
  const uint32_t entries = img::kSysEntries + n;
  const Named named = [&](uint16_t ref) {
    return ref / 2u < entries && img.u8(symentry(ref) + se::namelen) != 0;
  };
  const wsoff hs = img::heap_start(n);
  const wsoff ht = img[heaptop];
  const uint32_t top = img[stkbase], sp = img[stktop];
  if (ht < hs || ht % 4 != 0 || ht > sp || sp > top || top > size || top - sp < 4 || img.u32(top - 4) != 0)
    return 15;
  // 3. The heap, first: every object and its owner's slot.
  HeapMap heap(hs, ht);
  uint64_t free_total = 0;
  wsoff first_free = 0;
  const wsoff lowest = img[lowfree];
  wsoff o = hs;
  while (o < ht) {
    if (uint64_t(o) + obj::dims > ht) return 10;
    const uint32_t osize = img.u32(o + obj::size);
    if (osize < 8 || osize % 4 != 0 || uint64_t(o) + osize + 4 > ht) return 10;
    const uint8_t st = img.u8(o + obj::state);
    heap.add(o);
    if (st & obj::FREE) {
      if (first_free == 0) first_free = o;
      if (o >= lowest) free_total += osize + 4;
    } else {
      const uint8_t kind = st & obj::KIND_MASK;
      if (kind != OWN_WORD && kind != OWN_STACK && kind != OWN_SYM && kind != OWN_OBJ) return 11;
      // The slot lies in the workspace and outside the free space between
      // the heap and the stack.
      const uint64_t slot = uint64_t(img.u32(o - 4)) + kind;
      if (slot + 4 > size || (slot + 4 > ht && slot < sp)) return 12;
      if (img.u32(wsoff(slot)) != o) return 12;
    }
    o += osize + 4;
  }
  if (o != ht) return 10;
  // 4. The garbage count, and the lowest freed object that compaction
  // starts from.
  if (lowest != 0 && free_total != img[garbage]) return 14;
  if (first_free != 0 && (lowest == 0 || lowest > first_free)) return 14;
  // Compaction starts there (even when the garbage comes later): it must be
  // an object of the heap.
  if (lowest != 0 && !heap.is_object(lowest)) return 14;
  if (first_free == 0 && img[garbage] != 0) return 14;
  // A token line names the line after it, which it owns: compaction and
  // freeing follow both.
  for (o = hs; o < ht; o += img.u32(o + obj::size) + 4) {
    const uint8_t st = img.u8(o + obj::state);
    if ((st & obj::FREE) || !(img.u8(o + obj::flags) & obj::F_SYMLINE)) continue;
    const uint32_t osize = img.u32(o + obj::size);
    if (osize < tl::body + 2 || !token_line_sound(img.p(o), osize, named)) return 18;
    const wsoff next = img.u32(o + tl::next);
    if (next != 0 && !owned_by(next, o, OWN_OBJ, heap, img)) return 18;
  }
  // 1. and 2. The user entries.
  for (uint32_t i = 0; i < n; i++) {
    const wsoff e = usersyms + se::SIZE * i;
    const uint32_t len = img.u8(e + se::namelen);
    // A free slot holds nothing (freeing clears it whole): a value or name
    // object left there would be lost when a new name takes the slot.
    if (len == 0) {
      if (img.u32(e + se::value) != 0 || img.u32(e + se::name) != 0) return 8;
      continue;
    }
    if (len > uint32_t(kMaxNameLen)) return 1;
    const uint32_t word = img.u32(e + se::name);
    uint8_t chars[kMaxNameLen];
    if (len > 3) {
      if (!owned_by(word, e + se::name, OWN_WORD, heap, img)) return 3;
      const uint32_t want = (8 + len + 3) & ~3u;
      const uint32_t have = img.u32(word + obj::size);
      if (have != want && have != want - 2) return 3;
      std::memcpy(chars, img.p(word + 8), len);
    } else {
      if ((word >> 24) != len) return 2;
      if ((word & (0xFFFFFFu >> (8 * len))) != 0) return 4;
      for (uint32_t c = 0; c < len; c++) chars[c] = uint8_t(word >> (16 - 8 * c));
    }
    if (!first_name_char(chars[0])) return 5;
    for (uint32_t c = 1; c < len; c++)
      if (!name_char(chars[c])) return 6;
    const uint8_t k = img.u8(e + se::kind) & 0x7f;
    // The system variables have their own entries: a user entry of their
    // kind would be read as one of them.
    if (k > K_NOVALUE || k == K_SYSVAR) return 7;
    // A name without value holds none.
    if (k == K_NOVALUE && img.u32(e + se::value) != 0) return 8;
    // A name that has a value or a localised meaning counts at least that
    // use: with none, the next line that named it would free the entry
    // under its value.
    if ((k != K_NOVALUE || (img.u8(e + se::kind) & 0x80)) && img.u16(e + se::uses) == 0) return 21;
    if (k == K_NOVALUE || k == K_SYSFN || k == K_SYSNILADIC) continue;
    const wsoff v = img.u32(e + se::value);
    if (!heap.is_object(v) || (img.u8(v + obj::state) & (obj::FREE | obj::KIND_MASK)) != OWN_SYM) return 8;
    if (img.u32(v - 4) != e) return 9;
    if ((k == K_VAR || k == K_LABEL) && !value_sound(img.p(v), img.u32(v + obj::size))) return 16;
    if (is_function_kind(k) && !function_sound(v, uint16_t((e - symtab) / 8), k, heap, named, img)) return 18;
  }
  // The system variables: the ten entries in their places, and each value
  // one that assigning it could have left.
  static constexpr char kSysNames[10][3] = {"lx", "io", "pp", "pw", "rl", "ct", "ht", "fc", "pr", "cs"};
  for (uint32_t i = 0; i < img::kSysEntries; i++) {
    const wsoff e = symtab + se::SIZE * i;
    if (i >= 10) {
      if (img.u8(e + se::namelen) != 0) return 20;
      continue;
    }
    const uint8_t name[3] = {kQuad, uint8_t(kSysNames[i][0]), uint8_t(kSysNames[i][1])};
    if (img.u32(e + se::name) != get_sname_as_integer(3, name) || img.u8(e + se::namelen) != 3 ||
        (img.u8(e + se::kind) & 0x7f) != K_SYSVAR)
      return 20;
  }
  // A system variable's inline value, as assigning it could have left it
  // (the current values here, and those the localisation records keep).
  auto sysvar_value_ok = [](uint32_t v, uint32_t value) {
    switch (v) {
      case SV_IO: return value <= 1;
      case SV_PP: return value >= 1 && value <= 15;
      case SV_CS: return value <= 7;
      case SV_PR: return value <= 255 || value == kQprEmpty;
      case SV_HT: return value == 0;
      default: return true;
    }
  };
  auto ct_ok = [](const flt80& ct) { return ct == flt80{} || (!ct.neg() && ct.exp() < kBias80 && (ct.m >> 63)); };
  auto rl_ok = [](uint32_t rl) { return rl >= 1 && rl <= 2147483646; };
  for (uint32_t v = 0; v < kSysVars; v++)
    if (!sysvar_value_ok(v, img.u32(sysvar_entry(SysVar(v)) + se::value))) return 20;
  if (!rl_ok(img[qrl])) return 20;
  if (!ct_ok(load80(img, qct))) return 20;
  if (const wsoff fc = img.u32(img::kFcEntry + se::value);
      fc != 0 && heap.is_object(fc) &&
      (img.u8(fc + obj::type) != T_CHR || img.u16(fc + obj::rank4) != 4 || img.u32(fc + obj::dims) > 6))
    return 20;
  // The values held by ⎕LX, ⎕FC and the pending temporary.
  for (wsoff e : {wsoff(symtab), wsoff(img::kFcEntry)}) {
    const wsoff v = img.u32(e + se::value);
    if (v == 0) continue;
    if (!owned_by(v, e, OWN_SYM, heap, img)) return 9;
    if (!value_sound(img.p(v), img.u32(v + obj::size))) return 16;
  }
  if (const wsoff v = img[deadman]; v != 0) {
    if (!owned_by(v, deadman.off, OWN_WORD, heap, img)) return 9;
    if (!value_sound(img.p(v), img.u32(v + obj::size))) return 16;
  }
  // The header words that hold an object: each owns what it holds.
  auto holds_own = [&](wsoff slot) {
    const wsoff v = img.u32(slot);
    return v == 0 || owned_by(v, slot, OWN_WORD, heap, img);
  };
  for (wsoff slot : {wsoff(curline.off), wsoff(lastline.off), wsoff(fxvalue.off), wsoff(tfvalue.off)})
    if (!holds_own(slot)) return 19;
  // What a save said: a character vector.
  if (const wsoff t = img[savesaid];
      t != 0 && (!holds_own(savesaid.off) || img.u8(t + obj::type) != T_CHR || img.u16(t + obj::rank4) != 4 ||
                 !value_sound(img.p(t), img.u32(t + obj::size))))
    return 22;
  if (const wsoff line = img[curline]; line != 0 && img[linecur] > img.u32(line + obj::size)) return 19;
  // An entry of the system-variable class names ⎕ or ⍞, a system
  // variable's own entry or a shared variable: reading or assigning it
  // reads that entry.
  auto sysvar_entry_sound = [&](wsoff e) {
    const uint8_t code = img.u8(e + ent::value + 1);
    if (code == TOK_QUAD || code == TOK_QQUAD) return true;
    const uint16_t ref = uint16_t(img.u8(e + ent::value) << 8 | code);
    if (ref % 2 != 0) return false;
    if (ref / 2u < kSysVars) return true;
    return named(ref) && (img.u8(symentry(ref) + se::kind) & 0x7f) == K_SHARED;
  };
  // The state-indicator chain: frames newest first, each with its records
  // and saved stack top inside the stack, ending at the zero word; the line
  // and pending temporary each frame keeps are its own. Between the frames
  // lie 6-byte entries, each owning the object it names when it says so;
  // below each frame its localisation records, each owning the global value
  // it saved.
  auto entries_sound = [&](wsoff from, wsoff to) {
    if (from > to || (to - from) % ent::SIZE != 0) return false;
    for (wsoff e = from; e < to; e += ent::SIZE) {
      const wsoff v = img.u32(e + ent::value);
      if ((img.u8(e + ent::cls) & ent::OWNS) && v != 0 && !owned_by(v, e, OWN_STACK, heap, img)) return false;
      // An object the entry owns says so in its class: an entry that does
      // not own is overwritten without freeing, and the object left
      // claiming the slot.
      if (!(img.u8(e + ent::cls) & ent::OWNS) && v != 0 && owned_by(v, e, OWN_STACK, heap, img)) return false;
      // A class the parser knows (its binding table has a row for each).
      if ((img.u8(e + ent::cls) & 0x7f) > SC_BOUNDLEFT && (img.u8(e + ent::cls) & 0x7f) != SC_CONTROL) return false;
      if ((img.u8(e + ent::cls) & 0x7f) == SC_SYSVAR && !sysvar_entry_sound(e)) return false;
      // A value or function that the entry does not own is a name: a
      // reference to an entry of the table.
      if (const uint8_t c = img.u8(e + ent::cls);
          !(c & ent::OWNS) && (c == SC_VALUE || c == SC_FNNAME || c == SC_NILADIC)) {
        const uint16_t ref = uint16_t(img.u8(e + ent::value) << 8 | img.u8(e + ent::value + 1));
        if (ref % 2 != 0 || !named(ref)) return false;
      }
      // A mark read from a line (an arrow or a keyword, a bracket, a
      // parenthesis, a semicolon, an operator or the start code) holds its
      // token, of the class that token reads as: the parser goes on from the
      // class, and a branch or operator reads its code.
      if (const uint8_t c = img.u8(e + ent::cls); is_mark_class(c)) {
        const uint8_t code = img.u8(e + ent::value + 1);
        if (!(code & 1) || _optran[code >> 1] != c) return false;
      }
    }
    return true;
  };
  // A control-structure level record (marker 254, in a frame's records or
  // at immlcl): a known structure kind, and the object it holds (a :For
  // list naming its control variable, a :Select value) its own and sound.
  auto level_sound = [&](wsoff rec) {
    const uint8_t kind = img.u8(rec + lcl::kind);
    if (kind != SK_NONE && (kind < SK_IF || kind > SK_SELECT)) return false;
    const wsoff o = img.u32(rec + lcl::object);
    if (o == 0) return true;
    if (!owned_by(o, rec + lcl::object, OWN_WORD, heap, img)) return false;
    if (!value_sound(img.p(o), img.u32(o + obj::size))) return false;
    return kind != SK_FOR || named(img.u16(o + obj::cstruct));
  };
  // A record below a frame, as leaving the function reads and frees it:
  // a localised name or label (its saved value its own and sound; a system
  // variable's saved value one that assigning could have left), a saved
  // ⎕RL, ⎕CT or ⎕HT of that variable, a level record, or an empty slot.
  auto record_sound = [&](wsoff rec, wsoff F) {
    const uint8_t rk = img.u8(rec + lr::kind);
    if (rk == RK_LEVEL) return level_sound(rec);
    if (rk >= 128) return true;  // no record: nothing reads it
    const uint16_t ref = img.u16(rec + lr::token);
    if (!named(ref)) return false;
    const uint32_t sysvar = ref / 2u < img::kSysEntries ? ref / 2u : kSysVars;
    const uint8_t k = img.u8(rec + lr::saved) & 0x7f;
    const wsoff v = img.u32(rec + lr::value);
    switch (rk) {
      case RK_RL: return sysvar == SV_RL && rl_ok(v);
      case RK_CT: return sysvar == SV_CT && ct_ok(load80(img, F + sif::qct));
      case RK_HT: return sysvar == SV_HT;
      case RK_NAME:
      case RK_LABEL: break;
      default: return false;
    }
    if (sysvar < kSysVars) {
      if (k != K_SYSVAR) return false;
      if (sysvar != SV_LX && sysvar != SV_FC) return sysvar_value_ok(sysvar, v);
      return v == 0 || (owned_by(v, rec, OWN_SYM, heap, img) && value_sound(img.p(v), img.u32(v + obj::size)));
    }
    if (k == K_SYSVAR) return false;
    if (kind_without_object(k) || v == 0) return true;
    if (!owned_by(v, rec, OWN_SYM, heap, img)) return false;
    if ((k == K_VAR || k == K_LABEL) && !value_sound(img.p(v), img.u32(v + obj::size))) return false;
    return !is_function_kind(k) || function_sound(v, ref, k, heap, named, img);
  };
  if (img.u8(immlcl) == lcl::MARKER && !level_sound(immlcl)) return 19;
  wsoff link = img[sitop];
  wsoff below = sp;
  std::vector<wsoff> chain;  // the frames, newest first
  std::vector<wsoff> records_at;  // where each frame's records begin
  for (uint32_t frames = (top - sp) / sif::SIZE + 1; link != top - 4; frames--) {
    if (frames == 0 || link < sp + sif::link || uint64_t(link) + 8 > top) return 17;
    const wsoff F = link - sif::link;
    // A frame keeps the stack top it was built at, just above its link.
    const uint32_t next = img.u32(link), saved = img.u32(F + sif::stktop);
    if (next <= link || next > top - 4 || saved != link + 4) return 17;
    const uint32_t records = frame_records(F, img);
    if (uint64_t(lr::SIZE) * records > F - below) return 17;
    const wsoff lowest = F - lr::SIZE * records;
    if (!entries_sound(below, lowest)) return 17;
    for (wsoff rec = lowest; rec < F; rec += lr::SIZE)
      if (!record_sound(rec, F)) return 17;
    if (!holds_own(F + sif::curline) || !holds_own(F + sif::deadman)) return 17;
    // The saved token cursor stands where the parser can stand in the
    // saved line.
    if (const wsoff line = img.u32(F + sif::curline);
        line != 0 && !token_cursor_sound(img.p(line), img.u32(line + obj::size), img.u32(F + sif::linecur) & 0x7fffffffu))
      return 17;
    if (!entries_sound(F + sif::tokcls, F + sif::tokcls + ent::SIZE)) return 17;
    chain.push_back(F);
    records_at.push_back(lowest);
    below = link + 4;
    link = next;
  }
  // Each level's registers (the current ones, then those each frame saved)
  // against the frame that ending the level pops, the next one down the
  // chain (none below the oldest: the immediate-execution level).
  struct Level {
    uint16_t state;
    uint32_t fstate;
    uint16_t fn;
    wsoff place;
    int32_t lineno;
    uint32_t trap;
    uint8_t kind;
  };
  // Where a function's definition is found: no place, a user entry, or a
  // record in the stack.
  auto place_ok = [&](wsoff place) {
    return place == 0 ||
           (place >= usersyms && place < usersyms + se::SIZE * n && (place - usersyms) % se::SIZE == 0) ||
           (place >= sp && uint64_t(place) + lr::SIZE <= top);
  };
  // The record of `fn` below a frame, or 0.
  auto record_of = [&](uint16_t fn, wsoff F) {
    wsoff found = 0;
    for (uint32_t r = 1; r <= frame_records(F, img); r++)
      if (const wsoff rec = F - lr::SIZE * r; img.u8(rec + lr::kind) < 128 && img.u16(rec + lr::token) == fn)
        found = rec;
    return found;
  };
  // Definition mode, in any level's state, is kept as frames end. (With no
  // frame the load starts at rest, whatever the registers say.)
  bool defining = (img[istate] & IS_DEFN) || (img[dfnstate] & DS_OPEN);
  const size_t levels = chain.empty() ? 0 : chain.size() + 1;
  for (size_t i = 0; i < levels; i++) {
    const wsoff saved = i == 0 ? 0 : chain[i - 1];
    const Level v = i == 0 ? Level{img[istate], img[fnstate], img[curfn], img[lclchain], img[curlno], img[trapst],
                                   img[lnkind]}
                           : Level{img.u16(saved + sif::istate), img.u32(saved + sif::fnstate),
                                   img.u16(saved + sif::curfn), img.u32(saved + sif::lclchain),
                                   img.i32(saved + sif::curlno), img.u32(saved + sif::trapst),
                                   img.u8(saved + sif::lnkind)};
    // A save is made at the immediate-execution level (a suspended
    // function's, an execute's or an input's): a line typed after the load
    // ends as that level's line, not as a line of the newest function.
    if (i == 0 && !(v.state & IS_IMMED)) return 17;
    // Saved by a command run from executed text: the load ends the text's
    // level as the command's end would have (the level has begun no line
    // and holds nothing on the stack), and the line that called it goes on.
    if (i == 0 && (v.state & IS_XEQ) &&
        (chain.empty() || img[curline] != 0 || img[lastline] != 0 || sp != records_at[0]))
      return 17;
    // An execute or input frame (type 1) is ended as one, which the level's
    // state word (evaluating, and executing only then) and its frame state
    // (kind 131) both say; a function's frame is ended by restoring its
    // records. The immediate-execution level evaluates nothing.
    const bool evaluating = v.state & IS_EVAL;
    if ((v.state & IS_XEQ) && !evaluating) return 17;
    if (v.state & IS_DEFN) defining = true;
    // Output is captured only inside one operation, which calls nothing
    // that builds a frame: a frame that gives capture back would send the
    // level's output to where the capture pointer happens to point.
    if (i != 0 && (v.state & (IS_CAPTURE | IS_OVERFLOW))) return 17;
    if (!place_ok(v.place)) return 17;
    // ⎕TF waits for the ⎕EC it called, in the frame just above its level.
    if ((v.trap & TRAP_TF) && (i == 0 || img.u16(saved + sif::type) != 1)) return 17;
    const bool eval_frame = i < chain.size() && img.u16(chain[i] + sif::type) == 1;
    // A trap of ⎕EA or ⎕EC is set in the execute level it opens.
    if ((v.trap & (TRAP_EA | TRAP_EC)) && !eval_frame) return 17;
    // The level below the oldest frame is the immediate-execution one,
    // evaluating nothing.
    if (i == chain.size()) {
      if (evaluating || !(v.state & IS_IMMED)) return 17;
      continue;
    }
    if (eval_frame != ((v.fstate >> 24) == kEvalFrameKind) || (evaluating && !eval_frame)) return 17;
    // An evaluation level is an input level, executing nothing, or an
    // execute of a known kind; an ⎕EC's level holds its trap.
    if (eval_frame) {
      if (!(v.state & IS_XEQ) ? v.kind != XK_QUADIN : v.kind < XK_XEQ || v.kind > XK_EC) return 17;
      if (v.kind == XK_EC && !(v.trap & TRAP_EC)) return 17;
      // An execute gives its result in the place of its call, which the
      // level below holds: the placeholder the call pushed, over its left
      // argument, function and right argument. (A workspace saved inside the
      // text is loaded by ending the level this way.)
      if (v.state & IS_XEQ) {
        const wsoff call = chain[i] + sif::link + 4;
        const wsoff end = i + 1 < chain.size() ? records_at[i + 1] : top - 4;
        if (end < call || end - call < 4 * ent::SIZE) return 17;
        for (uint32_t b = 0; b < ent::SIZE; b++)
          if (img.u8(call + b) != 0) return 17;
      }
      continue;
    }
    // A function's level names the function by its user entry, and finds its
    // definition there or in the record that saved it when the function
    // localised its own name. Unless the function was erased or replaced
    // (line -1), the definition it then sees, the one the newer frames
    // hide, is a function.
    if (v.fn / 2u < img::kSysEntries || !named(v.fn)) return 17;
    const wsoff entry = symentry(v.fn);
    if (v.place != entry && (v.place < sp || img.u8(v.place + lr::kind) != RK_NAME ||
                             img.u16(v.place + lr::token) != v.fn))
      return 17;
    if (v.lineno == -1) continue;
    uint8_t kind = img.u8(v.place == entry ? entry + se::kind : v.place + lr::saved);
    if (v.place == entry)
      for (size_t j = i; j-- != 0;)
        if (const wsoff rec = record_of(v.fn, chain[j]); rec != 0) {
          kind = img.u8(rec + lr::saved);
          break;
        }
    if (!is_function_kind(kind & 0x7f)) return 17;
    // Its frame state keeps the kind the function was called as, which
    // says how its result meets the caller's line when it ends (a niladic
    // function's result is read as a token): only a new header changes it,
    // and that marks the level (line -1).
    if (((v.fstate >> 24) & 0x7f) != (kind & 0x7f)) return 17;
  }
  if (!entries_sound(below, top - 4)) return 17;
  if (!(register_idle && !(img.u8(tokcls.off) & ent::OWNS)) && !entries_sound(tokcls.off, tokcls.off + ent::SIZE))
    return 17;
  // An open definition: the place of its name holds no value or a sound
  // function.
  if (defining) {
    const wsoff place = img[dfnplace];
    const bool entry = place >= usersyms && place < usersyms + se::SIZE * n && (place - usersyms) % se::SIZE == 0;
    const bool record = place >= sp && uint64_t(place) + lr::SIZE <= top;
    if (!entry && !record) return 19;
    if (!named(img[dfnsym])) return 19;
    const wsoff fn = img.u32(place + se::value);
    const uint8_t k = img.u8(place + se::kind) & 0x7f;
    if (fn != 0 && (!heap.is_object(fn) || !is_function_kind(k) ||
                    !function_sound(fn, img[dfnsym], k, heap, named, img)))
      return 19;
  }
  return 0;
}

}  // namespace

int check_integrity(const Ws& img) { return check_image(img, false); }

int check_loadable(const Ws& img) { return check_image(img, true); }

const char* integrity_reason(int rule) {
  switch (rule) {
    case 0: return "";
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: return "a name in its symbol table is damaged";
    case 8: case 9: case 21: return "a name's value is damaged";
    case 10: case 11: case 12: case 14: return "its heap is damaged";
    case 15: return "its header is damaged";
    case 16: return "a value in it is damaged";
    case 17: return "its state indicator is damaged";
    case 18: return "a function in it is damaged";
    case 19: return "a line or definition under way in it is damaged";
    case 20: return "a system variable in it is damaged";
    case 22: return "the text its save said is damaged";
    default: return "it is damaged";
  }
}

// --- The line lookup -----------------------------------------------------------------

wsoff csi_find_line(uint16_t sym, int32_t line, uint16_t state, uint8_t& flags, wsoff frame, const Ws& ws) {
  if (sym == 0) return 0;
  if (state & IS_EVAL) {
    flags |= 2;
    return 0;
  }
  const wsoff e = symentry(sym);
  uint32_t value = ws.u32(e + se::value);
  uint8_t kind = ws.u8(e + se::kind);
  if (!(kind & KIND_LOCAL)) {
    // The definition the name had at the given frame: the match in the
    // oldest frame walked wins.
    for (wsoff link = ws[sitop]; link != 0 && ws.u32(link) != 0; link = ws.u32(link)) {
      const wsoff F = link - sif::link;
      const uint32_t records = frame_records(F, ws);
      for (uint32_t r = 1; r <= records; r++) {
        const wsoff rec = F - lr::SIZE * r;
        if (!(ws.u8(rec + lr::kind) & 0x80) && ws.u16(rec + lr::token) == sym) {
          value = ws.u32(rec + lr::value);
          kind = ws.u8(rec + lr::saved);
        }
      }
      if (link == frame) break;
    }
  }
  if (value == 0 || (kind & 0x7f) == K_NOVALUE) return 0;
  wsoff o = value;
  return line >= 0 && xffnd2(o, line, ws) ? o : 0;
}

}  // namespace zolt
