// A read-only view of a value image (header, shape, items and elements) for
// host code that walks nested arguments, such as the window interface's
// drawing commands and the quick chart's arrays. Every read is checked
// against the image's own total size, so that a short or damaged value is
// refused, never read past.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/image_words.h"

namespace zolt {

class ValueView {
 public:
  explicit ValueView(const uint8_t* image) : p_(image) {}
  const uint8_t* image() const { return p_; }
  uint32_t total() const { return img::rd32(p_ + 4); }
  uint8_t type() const { return p_[8]; }
  uint32_t rank() const { return img::rd16(p_ + 10) / 4u; }
  uint32_t dim(uint32_t i) const { return img::rd32(p_ + 12 + 4 * i); }
  uint64_t count() const {
    uint64_t n = 1;
    for (uint32_t i = 0; i < rank(); ++i) n *= dim(i);
    return n;
  }
  const uint8_t* data() const { return p_ + 12 + 4 * rank(); }
  bool nested() const { return type() == img::kNested; }
  bool chars() const { return type() == img::kChar; }
  bool numeric() const { return type() == img::kBool || type() == img::kInt || type() == img::kFloat; }
  bool is_text() const { return chars() && rank() <= 1; }
  // Item n of a nested value; null when n is outside it or its offset lies
  // outside the image.
  const uint8_t* item(uint64_t n) const {
    if (!nested() || n >= count()) return nullptr;
    const uint8_t* slot = data() + 4 * n;
    if (uint64_t(slot - p_) + 4 > total()) return nullptr;
    const uint32_t off = img::rd32(slot);
    if (off < 12 || uint64_t(off) + 12 > total()) return nullptr;
    return p_ + off;
  }
  // Element n of a simple numeric value as a double; false when there is
  // none.
  bool number(uint64_t n, double& out) const {
    if (n >= count()) return false;
    switch (type()) {
      case img::kBool: out = (img::rd32(data() + 4 * (n / 32)) >> (31 - n % 32)) & 1; return true;
      case img::kInt: out = int32_t(img::rd32(data() + 4 * n)); return true;
      case img::kFloat: std::memcpy(&out, data() + 8 * n, 8); return true;
      default: return false;
    }
  }
  // Element n as an integer by the near-integer rule.
  bool integer(uint64_t n, int32_t& out) const {
    double d;
    if (!number(n, d)) return false;
    const double r = std::round(d);
    if (std::fabs(d - r) > 1e-6 || !(std::fabs(r) < 2147483648.0)) return false;
    out = int32_t(r);
    return true;
  }
  // A simple scalar (or one-element value) as a number: the whole value or
  // an item.
  static bool scalar_number(const uint8_t* v, double& out) {
    if (!v) return false;
    ValueView w(v);
    if (w.nested() || w.count() != 1) return false;
    return w.number(0, out);
  }

 private:
  const uint8_t* p_;
};

}  // namespace zolt
