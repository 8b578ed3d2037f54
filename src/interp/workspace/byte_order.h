// Values and defined functions stored in the other byte order (a workspace
// or component written on a machine of the other order) turned into the
// host's order in place, and the soundness checks of values and token lines
// that every reader of outside data makes before it follows an offset.
//
// Every size, rank, count and offset is converted first and then checked
// against the bytes actually available before it is used to walk on, so
// that damaged data is refused (false) and never read outside its buffer.
// On a refusal the data is left partly converted: callers convert a copy or
// discard it.
//
// Token lines and ⎕OV overlays have a fixed byte order of their own (most
// significant byte first) and are the same on every host: only the native
// words of a function's objects are converted, and an overlay's content is
// left as it is.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "interp/kernel/ws.h"
#include "interp/workspace/image_words.h"

namespace zolt {

// Reverse the 4, 2 or 8 bytes at p in place; each returns the position
// after the field.
uint8_t* swap_long(uint8_t* p);
uint8_t* swap_word(uint8_t* p);
uint8_t* swap_longlong(uint8_t* p);
// The host-order word or half-word at p, which need not be aligned.
using img::rd16;
using img::rd32;

// A value object (`wsobj` from its state byte; the owner word before it is
// not touched) of the other byte order, with `avail` bytes from its start
// in the buffer: converted in place with its items, prototype and data.
// False when its size, rank, type, counts or item offsets are not sound.
bool swap_variable32(uint8_t* value, uint64_t avail);
// The same check of a value in the host's order, changing nothing.
bool value_sound(const uint8_t* value, uint64_t avail);
// A heap object of exactly `size` bytes whose size word is already in the
// host's order (or, in an older image, not a plain size): its contents
// converted (true) or found unsound (false).
bool swap_value_contents(uint8_t* value, uint32_t size);

// The objects of a heap as a walk found them: each start, so that an
// offset read from the data can be checked to name an object.
class HeapMap {
 public:
  HeapMap(wsoff start, wsoff top) : start_(start), top_(top), marks_(top > start ? (top - start) / 4 + 1 : 1) {}
  void add(wsoff o) { marks_[(o - start_) / 4] = true; }
  bool is_object(wsoff o) const {
    return o >= start_ && o < top_ && (o - start_) % 4 == 0 && marks_[(o - start_) / 4];
  }
  wsoff start() const { return start_; }
  wsoff top() const { return top_; }

 private:
  wsoff start_, top_;
  std::vector<bool> marks_;
};

// The statements of a token line (object bytes from its state byte,
// `size` long): the offset just past their terminating zero length, or 0
// when they do not lie whole inside the object.
uint32_t statements_end(const uint8_t* line, uint32_t size);
// A token of a statement: where it starts and ends (offsets in the line),
// where the statement's tokens begin (just past its start code), and its
// kind.
enum class Token : uint8_t { Ref, Code, Constant };
struct TokenAt {
  uint32_t start, end, begin;
  Token kind;
};
using TokenVisit = std::function<bool(const TokenAt&)>;
// Walks the tokens of every statement of a token line backwards, as the
// parser reads them, handing each to `visit`, the start code last; false when a statement, a
// constant's count or `visit` fails.
bool walk_tokens(const uint8_t* line, uint32_t size, const TokenVisit& visit);
// The same walk, handing each symbol reference (two bytes, most significant
// first) to `visit`.
bool visit_symbol_refs(uint8_t* line, uint32_t size, const std::function<bool(uint8_t* ref)>& visit);
// A saved token cursor of the line stands where the parser can stand: at a
// token's end or start, or just past a constant's type byte.
bool token_cursor_sound(const uint8_t* line, uint32_t size, uint32_t cursor);
// The line holds at least one statement, every statement's tokens lie
// inside it, constants with their counts, and every symbol reference (and
// the line's label) is one that `named` accepts.
bool token_line_sound(const uint8_t* line, uint32_t size, const std::function<bool(uint16_t ref)>& named);

// The layouts of a defined function's objects: the current one, and the
// older one whose link words keep a flags byte above a 24-bit offset and
// whose first word holds the state and owner together.
enum class FnLayout { Current, Older };

// A defined function of the other byte order whose objects' owner and size
// words are already converted (by the heap walk that made `heap`): the
// header's words, its time stamp and each line's words converted, the line
// chain followed only to objects that the heap holds and that the previous
// object owns. False when the chain or a token line is not sound.
bool swap_fn32(wsoff fn, const HeapMap& heap, Ws& img, FnLayout layout = FnLayout::Current);

// Where a function header's time stamp lies (offset from the header): just
// past its statements, rounded up to a word; 0 when there is none.
uint32_t fn_stamp_place(const uint8_t* header, uint32_t size);

}  // namespace zolt
