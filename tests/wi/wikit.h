// Helpers of the window-object and drawing tests: the off-screen host with
// the form layer, a task-less system object with the real window classes,
// drawing commands built as values, and the pixels of a drawing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/formkit.h"
#include "wi/qwi_support.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_window.h"

namespace zolt::test {

inline Image I(int32_t v) { return integer_image({v}, true); }
inline Image F(double v) { return float_scalar_image(v); }
inline Image V(std::initializer_list<int32_t> v) { return integer_image(v); }
inline Image M(uint32_t rows, uint32_t cols, const std::vector<int32_t>& v) { return integer_matrix_image(rows, cols, v); }
// A drawing command: its name and arguments.
inline Image Cmd(const std::string& name, std::vector<Image> args = {}) {
  args.insert(args.begin(), text(name));
  return nested_image(args, {uint32_t(args.size())});
}
inline Image List(std::vector<Image> items) { return nested_image(items, {uint32_t(items.size())}); }

// A boolean matrix of ones.
inline Image BoolMatrix(uint32_t rows, uint32_t cols) {
  const uint32_t n = rows * cols, words = (n + 31) / 32;
  Image out(20 + 4 * words, 0);
  out[8] = img::kBool;
  img::wr16(out.data() + 10, 8);
  img::wr32(out.data() + 4, uint32_t(out.size()));
  img::wr32(out.data() + 12, rows);
  img::wr32(out.data() + 16, cols);
  for (uint32_t i = 0; i < n; ++i) out[20 + 4 * (i / 32) + 3 - (i % 32) / 8] |= uint8_t(0x80 >> (i % 8));
  return out;
}

// A control object below a window, on a plain pane of the form.
struct PaneObject : QwiVisctrl {
  PaneObject(QwiObj* window, TControl* pane) : QwiVisctrl(nullptr, typed("P"), window) {
    class_number = 12;
    control = pane;
    AppendTo(window);
    opened = true;
  }
};

constexpr int32_t kWhite = 16777215, kBlack = 0, kRed = 255, kGreen = 65280;

// A drawing read back: rows of packed colours.
struct Picture {
  int height = 0, width = 0;
  std::vector<int32_t> px;
  int32_t at(int y, int x) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
  // The box (top, left, bottom, right; exclusive) of pixels that are not
  // white; all -1 when there are none.
  std::array<int, 4> ink(int32_t ground = kWhite) const {
    std::array<int, 4> b{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(y, x) != ground) {
          b[0] = std::min(b[0], y);
          b[1] = std::min(b[1], x);
          b[2] = std::max(b[2], y + 1);
          b[3] = std::max(b[3], x + 1);
        }
    return b[2] < 0 ? std::array<int, 4>{-1, -1, -1, -1} : b;
  }
  int count(int32_t colour) const { return int(std::count(px.begin(), px.end(), colour)); }
};

class WindowFixture : public FormFixture {
 protected:
  QwiSystem sys{nullptr};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 22, 0);

  void SetUp() override {
    FormFixture::SetUp();
    RegisterQwiWindowClasses();
  }
  void TearDown() override {
    while (sys.first_child) sys.first_child->DeleteYourself();
    for (int32_t c : {0, 1, 2}) RegisterQwiClass(c, nullptr);
    FormFixture::TearDown();
  }
  // A top-level window of `h` by `w` pixels (scale 5).
  QwiWindow* window(const std::string& n, int h = 200, int w = 400) {
    const Text name = typed(n);
    const Image list = List({text("Form"), text("scale"), I(5), text("size"), V({h, w})});
    EXPECT_EQ(sys.QwiNew(name, Text(), list.data()), 0);
    return dynamic_cast<QwiWindow*>(sys.FindChild(name));
  }
  int draw(QwiObj* o, const Image& v) { return o->SetProperty(318, v.data()); }
  int get(QwiObj* o, int property) { return o->GetProperty(property, buffer.data(), int32_t(buffer.size())); }
  int set(QwiObj* o, int property, const Image& v) { return o->SetProperty(property, v.data()); }
  // The object's drawing as getbitmap gives it.
  Picture pixels(QwiObj* o) {
    Picture p;
    EXPECT_EQ(draw(o, text("getbitmap")), 0);
    const uint8_t* r = sys.pending_result.data();
    const auto s = shape(r);
    if (s.size() != 2) return p;
    p.height = int(s[0]);
    p.width = int(s[1]);
    p.px = ints(r);
    return p;
  }
  // A fresh window's drawing of these commands.
  Picture drawn(const std::vector<Image>& commands, int h = 60, int w = 80) {
    static int n = 0;
    QwiWindow* win = window("P" + std::to_string(++n), h, w);
    for (const Image& c : commands) EXPECT_EQ(draw(win, c), 0);
    Picture p = pixels(win);
    win->DeleteYourself();
    return p;
  }
  // Runs the event loop and the periodical tasks once.
  void Pump() {
    Run();
    EventRecord e{};
    LPeriodical::DevoteTimeToRepeaters(e);
  }
};

}  // namespace zolt::test
