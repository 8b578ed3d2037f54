// Test support for the window interface: stand-in classes registered for a
// test's duration, names and values in the internal code, and readers of
// result images.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/image_words.h"
#include "interp/sysfn/unicode_table.h"
#include "wi/core/qwi_classes.h"
#include "wi/core/qwi_system.h"
#include "host/translate.h"
#include "wi/core/qwi_values.h"

namespace zolt::test {

// Text typed in APL, in the internal code (named apart from the kernel
// kit's `internal`, which maps ASCII only, so that both link into one test).
inline Text typed(const std::string& utf8) {
  Text out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = uint8_t(utf8[i]);
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= 0x3Fu >> extra;
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (uint8_t(utf8[i + size_t(k)]) & 0x3F);
    i += size_t(extra) + 1;
    out.push_back(uint8_t(code_from_unicode(cp)));
  }
  return out;
}

// A character-vector image of text typed in APL.
inline Image text(const std::string& utf8) { return raw_text_image(typed(utf8)); }

// The characters of a character-vector result, back as typed (ASCII letters
// lower case: the letters reduced to 7 bits).
inline std::string chars(const uint8_t* image) {
  const uint32_t rank = img::rd16(image + 10) / 4;
  const uint32_t n = rank == 0 ? 1 : img::rd32(image + 12);
  std::string out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(char(image[12 + 4 * rank + i] & 0x7f));
  return out;
}

inline std::vector<int32_t> ints(const uint8_t* image) {
  const uint32_t rank = img::rd16(image + 10) / 4;
  uint32_t n = 1;
  for (uint32_t i = 0; i < rank; ++i) n *= img::rd32(image + 12 + 4 * i);
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(int32_t(img::rd32(image + 12 + 4 * rank + 4 * i)));
  return out;
}

inline std::vector<uint32_t> shape(const uint8_t* image) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < img::rd16(image + 10) / 4u; ++i) out.push_back(img::rd32(image + 12 + 4 * i));
  return out;
}

// Item n of a nested result.
inline const uint8_t* item(const uint8_t* image, uint32_t n) {
  return image + img::rd32(image + 12 + img::rd16(image + 10) + 4 * n);
}

// A stand-in object of a class: no control; it records its destruction.
struct StandIn : QwiObj {
  StandIn(APLTask* task, QwiObj* parent, int32_t cls) : QwiObj(task, parent) {
    class_number = cls;
    ++alive;
  }
  ~StandIn() override { --alive; }
  static inline int alive = 0;
};

// Registers stand-ins for the classes a test creates and removes them after.
class WiFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kClasses[] = {0, 3, 4, 15, 22, 26, 27};  // windows, Button, Label, Timer, Frame, Page, Selector
  QwiSystem sys{nullptr};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(8192, 0);

  void SetUp() override {
    for (int32_t c : kClasses)
      RegisterQwiClass(c, [c](APLTask* t, const Text&, QwiObj* p) -> QwiObj* { return new StandIn(t, p, c); });
  }
  void TearDown() override {
    for (int32_t c : kClasses) RegisterQwiClass(c, nullptr);
  }
  // new: the object's dotted name and its class, with pairs.
  int make(const std::string& dotted, const std::string& cls, std::vector<Image> pairs = {}) {
    const Text name = typed(dotted);
    const size_t dot = name.find(kQwiSeparator);
    const Text first = name.substr(0, dot);
    const Text rest = dot == Text::npos ? Text() : name.substr(dot + 1);
    if (pairs.empty()) return sys.QwiNew(first, rest, text(cls).data());
    pairs.insert(pairs.begin(), text(cls));
    const Image list = nested_image(pairs, {uint32_t(pairs.size())});
    return sys.QwiNew(first, rest, list.data());
  }
  QwiObj* find(const std::string& dotted) {
    const Text name = typed(dotted);
    const size_t dot = name.find(kQwiSeparator);
    return find_qwi_object(&sys, name.substr(0, dot), dot == Text::npos ? Text() : name.substr(dot + 1));
  }
  std::string name_of(const QwiObj* o, size_t size = 360) {
    std::string out;
    for (uint8_t c : o->FullName(size)) out.push_back(char(c & 0x7f));
    return out;
  }
};

}  // namespace zolt::test
