// The boxed display: pictures framed around the formatter's display of a
// value, nested items drawn first and laid out by the formatter as the items
// of a temporary nested array of pictures.
//
// Pictures live on the process heap. The formatter reads values only in the
// workspace, so the temporary values it is given (the zero prototype of an
// empty array, the nested array of item pictures) are laid in the free space
// above the heap top and formatted from there, never allocated. Every size
// is worked out in 64 bits and compared with that free space before
// anything is built: a picture that the workspace could not hold is WS FULL.
#include "interp/sysfn/boxed_display.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/nested_display.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int E_NOMEMORY = 68;
constexpr uint32_t kHeader = 20;  // state word, size, type word, two dimensions
constexpr uint32_t kMargin = 100;  // free bytes kept below the execution stack
// Larger than any count the workspace could hold: counts stop growing here.
constexpr uint64_t kHuge = uint64_t(1) << 40;

std::atomic<int64_t> live_count{0};
std::atomic<int64_t> fail_countdown{-1};

uint64_t round4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

template <class T>
T get(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void put(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The free bytes above the heap top, less the margin kept below the stack.
uint64_t free_room(const Ws& ws) {
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - kMargin;
  return room > 0 ? uint64_t(room) : 0;
}

// Where temporary values for the formatter are laid: above the heap top,
// past a zero owner word, 4-byte aligned.
wsoff scratch_start(const Ws& ws) { return wsoff((uint64_t(ws[heaptop]) + 4 + 3) & ~uint64_t(3)); }

// The product of the dimensions with every 0 taken as 1; stops at kHuge.
uint64_t count_ones(const Ws& ws, wsoff o) {
  uint64_t n = 1;
  for (uint32_t i = 0; i < obj_rank(ws, o); i++) {
    n *= std::max<uint32_t>(1, obj_dim(ws, o, i));
    if (n >= kHuge) return kHuge;
  }
  return n;
}
bool has_empty_axis(const Ws& ws, wsoff o) {
  for (uint32_t i = 0; i < obj_rank(ws, o); i++)
    if (obj_dim(ws, o, i) == 0) return true;
  return false;
}

// A blank picture of h rows and w columns; null with the error set.
Picture blank_picture(uint64_t h, uint64_t w, int& error, const Ws& ws) {
  const uint64_t size = round4(kHeader + h * w);
  if (h >= kHuge || w >= kHuge || size > free_room(ws)) {
    error = E_WSFULL;
    return nullptr;
  }
  Picture p = [size]() -> Picture {
    const int64_t n = fail_countdown.load();
    if (n >= 0) {
      fail_countdown.store(n - 1);
      if (n == 0) return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) return nullptr;
    live_count.fetch_add(1);
    return Picture(static_cast<uint8_t*>(block));
  }();
  if (!p) {
    error = E_NOMEMORY;
    return nullptr;
  }
  put<uint32_t>(p.get(), 0);
  put<uint32_t>(p.get() + 4, uint32_t(size));
  p[8] = T_CHR;
  p[9] = 0;
  put<uint16_t>(p.get() + 10, 8);
  put<uint32_t>(p.get() + 12, uint32_t(h));
  put<uint32_t>(p.get() + 16, uint32_t(w));
  std::memset(p.get() + kHeader, boxchar::blank, size - kHeader);
  return p;
}

// The formatter's matrix: rows, columns and characters.
struct Formatted {
  uint32_t rows, cols;
  const uint8_t* text;
};
Formatted formatted_at(const Ws& ws, wsoff f) { return {ws.u32(f + 12), ws.u32(f + 16), ws.p(f + 20)}; }

// Builds pictures; `depth` counts the nested levels entered, so that an
// array nested deeper than the display allows is refused before the
// recursion could exhaust the machine stack.
class Builder {
 public:
  explicit Builder(Ws& ws) : ws_(ws) {}

  Picture display(wsoff array, int& error) {
    const uint8_t type = obj_type(ws_, array);
    const uint32_t rank = obj_rank(ws_, array);
    const uint64_t count = obj_count(ws_, array);
    if (type == T_NEST) {
      if (count == 0 || !all_simple_scalars(array, count)) return nest(array, error);
    }
    if (rank == 0) return scalar(array, false, error);
    if (count == 0) return empty(array, error);
    wsoff f = 0;
    if (const int rc = format_APL_array(ws_, array, f); rc != 0) {
      error = rc;
      return nullptr;
    }
    return boxes(f, array, false, error);
  }

  Picture scalar(wsoff s, bool inner, int& error) {
    wsoff fo = 0;
    if (const int rc = format_APL_array(ws_, s, fo); rc != 0) {
      error = rc;
      return nullptr;
    }
    const Formatted f = formatted_at(ws_, fo);
    const uint32_t side = inner ? 0 : 1;
    Picture p = blank_picture(uint64_t(f.rows) + 2, uint64_t(f.cols) + 2 * side, error, ws_);
    if (!p) return nullptr;
    const uint32_t width = f.cols + 2 * side;
    uint8_t* text = p.get() + kHeader;
    for (uint32_t r = 0; r < f.rows; r++) std::memcpy(text + (r + 1) * width + side, f.text + r * f.cols, f.cols);
    if (obj_type(ws_, s) == T_CHR && f.cols > 0)
      text[(f.rows + 1) * width + side + f.cols - 1] = boxchar::horizontal;
    return p;
  }

  Picture boxes(wsoff fo, wsoff array, bool nested, int& error) {
    const Formatted f = formatted_at(ws_, fo);
    const uint32_t rank = obj_rank(ws_, array);
    const uint32_t left = rank >= 3 ? rank - 1 : 1;
    // The formatter always gives a column; a matrix without one still gets
    // a blank column to carry the markers.
    const uint32_t cols = std::max<uint32_t>(f.cols, 1);
    const uint64_t width = uint64_t(left) + cols + 1;
    Picture p = blank_picture(uint64_t(f.rows) + 2, width, error, ws_);
    if (!p) return nullptr;
    uint8_t* row = p.get() + kHeader;
    // Top: corners, the last axis's marker, the line, a corner.
    std::memset(row, boxchar::corner, left);
    row[left] = rank == 0                               ? boxchar::horizontal
                : obj_dim(ws_, array, rank - 1) == 0 ? boxchar::along_empty
                                                       : boxchar::along;
    std::memset(row + left + 1, boxchar::horizontal, cols - 1);
    row[width - 1] = boxchar::corner;
    // The content rows: the leading axes' markers on the first.
    for (uint32_t r = 0; r < f.rows; r++) {
      row += width;
      for (uint32_t k = 0; k < left; k++) {
        if (r == 0 && rank >= 2)
          row[k] = obj_dim(ws_, array, k) == 0 ? boxchar::down_empty : boxchar::down;
        else
          row[k] = boxchar::vertical;
      }
      std::memcpy(row + left, f.text + uint64_t(r) * f.cols, f.cols);
      row[width - 1] = boxchar::vertical;
    }
    // Bottom: corners, the type marker, the line, a corner.
    row += width;
    const uint8_t type = obj_type(ws_, array);
    std::memset(row, boxchar::corner, left);
    row[left] = nested            ? boxchar::nested
                : type == T_NEST ? boxchar::mixed
                : type == T_CHR  ? boxchar::horizontal
                                 : boxchar::numeric;
    std::memset(row + left + 1, boxchar::horizontal, cols - 1);
    row[width - 1] = boxchar::corner;
    return p;
  }

  // The array's shape with every 0 taken as 1, filled with blanks or zeros,
  // formatted and framed with the array's own markers.
  Picture empty(wsoff array, int& error) {
    const uint32_t r4 = obj_r4(ws_, array);
    const uint64_t count = count_ones(ws_, array);
    const bool chr = obj_type(ws_, array) == T_CHR;
    const uint64_t size = round4(obj::dims + r4 + (chr ? count : 4 * count));
    const wsoff proto = scratch_start(ws_);
    if (count >= kHuge || uint64_t(proto) + size + kMargin > uint64_t(ws_[stktop])) {
      error = E_WSFULL;
      return nullptr;
    }
    temporary_header(proto, size, chr ? T_CHR : T_INT, r4);
    for (uint32_t i = 0; i < r4 / 4; i++) ws_.w32(proto + obj::dims + 4 * i, std::max<uint32_t>(1, obj_dim(ws_, array, i)));
    std::memset(ws_.p(obj_data(ws_, proto)), chr ? boxchar::blank : 0, size - (obj::dims + r4));
    wsoff f = 0;
    if (const int rc = format_APL_array_at(ws_, proto, proto + wsoff(size), f); rc != 0) {
      error = rc;
      return nullptr;
    }
    return boxes(f, array, false, error);
  }

  Picture nest(wsoff array, int& error) {
    if (depth_ >= kNestAllowance) {
      error = E_LIMIT;
      return nullptr;
    }
    const uint32_t r4 = obj_r4(ws_, array);
    const uint64_t count = count_ones(ws_, array);
    const uint64_t slots_end = obj::dims + r4 + 4 * count;
    if (count >= kHuge || slots_end > free_room(ws_)) {
      error = E_WSFULL;
      return nullptr;
    }
    const bool empty_axis = has_empty_axis(ws_, array);
    std::vector<Picture> pictures;
    uint64_t total = slots_end;
    try {
      pictures.reserve(empty_axis ? 1 : size_t(count));
    } catch (const std::bad_alloc&) {
      error = E_NOMEMORY;
      return nullptr;
    }
    depth_++;
    if (empty_axis) {
      if (!prototype_well_formed(array)) {
        depth_--;
        error = E_DOMAIN;
        return nullptr;
      }
      pictures.push_back(display(stored_prototype(ws_, array), error));
    } else {
      for (uint64_t i = 0; i < count; i++) {
        const wsoff item = nested_item(ws_, array, i);
        pictures.push_back(is_simple_scalar(ws_, item) ? scalar(item, true, error) : display(item, error));
        if (!pictures.back()) break;
        total += picture_size(pictures.back().get());
        if (total > free_room(ws_)) {
          error = E_WSFULL;
          pictures.back().reset();
          break;
        }
      }
    }
    depth_--;
    if (!pictures.back()) return nullptr;
    if (empty_axis) total += picture_size(pictures.back().get());

    // The temporary nested array of pictures, in the free space.
    const wsoff temp = scratch_start(ws_);
    if (uint64_t(temp) + total + kMargin > uint64_t(ws_[stktop])) {
      error = E_WSFULL;
      return nullptr;
    }
    temporary_header(temp, total, T_NEST, r4);
    for (uint32_t i = 0; i < r4 / 4; i++) ws_.w32(temp + obj::dims + 4 * i, std::max<uint32_t>(1, obj_dim(ws_, array, i)));
    uint32_t at = uint32_t(slots_end);
    for (uint64_t i = 0; i < count; i++) {
      Picture& p = pictures[empty_axis ? 0 : size_t(i)];
      ws_.w32(temp + obj::dims + r4 + wsoff(4 * i), empty_axis && i > 0 ? uint32_t(slots_end) : at);
      if (!p) continue;
      const uint32_t size = picture_size(p.get());
      std::memcpy(ws_.p(temp + at), p.get(), size);
      at += size;
      p.reset();
    }
    pictures.clear();
    wsoff f = 0;
    if (const int rc = format_APL_array_at(ws_, temp, temp + wsoff(total), f); rc != 0) {
      error = rc;
      return nullptr;
    }
    return boxes(f, array, true, error);
  }

 private:
  Ws& ws_;
  int depth_ = 0;

  bool all_simple_scalars(wsoff array, uint64_t count) const {
    for (uint64_t i = 0; i < count; i++)
      if (!is_simple_scalar(ws_, nested_item(ws_, array, i))) return false;
    return true;
  }

  // The prototype stored after the dimensions of an empty nested array has
  // room for its header there, a rank of at most 63 and lies within the
  // array.
  bool prototype_well_formed(wsoff array) const {
    const uint32_t size = obj_size(ws_, array);
    const uint32_t after = obj::dims + obj_r4(ws_, array);
    if (size < after + obj::dims) return false;
    const wsoff proto = stored_prototype(ws_, array);
    const uint32_t pr4 = obj_r4(ws_, proto);
    if (pr4 % 4 != 0 || pr4 / 4 > kMaxRank) return false;
    const uint32_t psize = obj_size(ws_, proto);
    return psize >= obj::dims + pr4 && psize <= size - after;
  }

  // The header of a temporary value: its first byte marks it for the
  // formatter as lying outside the heap.
  void temporary_header(wsoff o, uint64_t size, uint8_t type, uint32_t r4) {
    ws_.w32(o - 4, 0);
    ws_.w32(o, 0);
    ws_.w8(o + obj::state, 0x80);
    ws_.w32(o + obj::size, uint32_t(size));
    ws_.w8(o + obj::type, type);
    ws_.w8(o + obj::type + 1, 0);
    ws_.w16(o + obj::rank4, uint16_t(r4));
  }
};

// Runs a builder with the nesting allowance of the caller kept.
template <class F>
Picture build(Ws& ws, int& error, F f) {
  const int16_t nest = ws[nestlim];
  error = 0;
  Builder b(ws);
  Picture p = f(b);
  ws[nestlim] = nest;
  if (p) error = 0;
  return p;
}

}  // namespace

void PictureFree::operator()(uint8_t* p) const {
  if (p == nullptr) return;
  std::free(p);
  live_count.fetch_sub(1);
}

uint32_t picture_size(const uint8_t* p) { return get<uint32_t>(p + 4); }
uint32_t picture_rows(const uint8_t* p) { return get<uint32_t>(p + 12); }
uint32_t picture_cols(const uint8_t* p) { return get<uint32_t>(p + 16); }

Picture apl_display(wsoff array, int& error, Ws& ws) {
  return build(ws, error, [&](Builder& b) { return b.display(array, error); });
}
Picture apl_display_scalar(wsoff scalar, bool inner, int& error, Ws& ws) {
  return build(ws, error, [&](Builder& b) { return b.scalar(scalar, inner, error); });
}
Picture apl_display_boxes(wsoff formatted, wsoff array, bool nested, int& error, Ws& ws) {
  return build(ws, error, [&](Builder& b) { return b.boxes(formatted, array, nested, error); });
}
Picture apl_display_empty(wsoff array, int& error, Ws& ws) {
  return build(ws, error, [&](Builder& b) { return b.empty(array, error); });
}
Picture apl_display_nest(wsoff array, int& error, Ws& ws) {
  return build(ws, error, [&](Builder& b) { return b.nest(array, error); });
}

namespace display_testing {
int64_t live_blocks() { return live_count.load(); }
void fail_allocation(int64_t n) { fail_countdown.store(n); }
}  // namespace display_testing

}  // namespace zolt
