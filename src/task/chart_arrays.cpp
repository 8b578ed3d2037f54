// The arrays a quick chart can show, read from value images within their
// bounds.
#include "task/chart_arrays.h"

#include "host/image_words.h"

namespace zolt {

namespace {

// A value image whose header is read within `room` bytes (its own total
// size when it is the outermost one).
struct Image {
  const uint8_t* p = nullptr;
  uint64_t room = 0;

  bool valid() const {
    if (!p || room < 12) return false;
    const uint64_t total = img::rd32(p + 4);
    if (total < 12 || total > room) return false;
    return 12 + 4 * uint64_t(rank()) <= total;
  }
  uint64_t total() const { return img::rd32(p + 4); }
  uint8_t type() const { return p[8]; }
  uint32_t rank() const { return img::rd16(p + 10) / 4u; }
  uint32_t dim(uint32_t i) const { return img::rd32(p + 12 + 4 * i); }
  bool numeric() const { return type() == img::kBool || type() == img::kInt || type() == img::kFloat; }
  // Item n of a nested image, or an invalid image when it lies outside.
  Image item(uint64_t n) const {
    const uint64_t slot = 12 + 4 * uint64_t(rank()) + 4 * n;
    if (slot + 4 > total()) return {};
    const uint32_t off = img::rd32(p + slot);
    if (off < 12 || off >= total()) return {};
    return Image{p + off, total() - off};
  }
};

// A value: a simple numeric scalar or one-element vector.
bool chart_value(const Image& v) {
  if (!v.valid() || !v.numeric()) return false;
  return v.rank() == 0 || (v.rank() == 1 && v.dim(0) == 1);
}

// A label: a character scalar or vector of at most 99 characters.
bool chart_label(const Image& v) {
  if (!v.valid() || v.type() != img::kChar) return false;
  return v.rank() == 0 || (v.rank() == 1 && v.dim(0) <= 99);
}

}  // namespace

bool can_chart_array(const uint8_t* image) {
  if (!image) return false;
  const Image a{image, img::rd32(image + 4)};
  if (!a.valid()) return false;
  if (a.numeric()) {
    if (a.rank() == 1) return a.dim(0) > 1;
    if (a.rank() != 2) return false;
    const uint32_t r = a.dim(0), c = a.dim(1);
    return (r == 1 && c > 2) || (c == 1 && r > 2) || (r > 1 && c > 1);
  }
  if (a.type() != img::kNested || a.rank() != 2) return false;
  const uint64_t r = a.dim(0), c = a.dim(1);
  // Every item slot must lie in the image.
  if (12 + 8 + 4 * r * c > a.total()) return false;
  auto item = [&](uint64_t i, uint64_t j) { return a.item(i * c + j); };
  const Image first = r > 0 && c > 0 ? item(0, 0) : Image{};
  const bool firstIsText = first.valid() && first.type() == img::kChar;
  if (r == 2) {
    const uint64_t labels = firstIsText ? 0 : 1;
    bool all = true;
    for (uint64_t j = 0; j < c && all; ++j) all = chart_label(item(labels, j)) && chart_value(item(1 - labels, j));
    if (all) return true;
  }
  if (c == 2) {
    const uint64_t labels = firstIsText ? 0 : 1;
    bool all = true;
    for (uint64_t i = 0; i < r && all; ++i) all = chart_label(item(i, labels)) && chart_value(item(i, 1 - labels));
    return all;
  }
  return false;
}

}  // namespace zolt
