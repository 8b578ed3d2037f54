// Charts and their series made, set, read, drawn, painted and deleted at
// random in a bounded loop: no crash, no control left in the form, and the
// sanitizer build finds what leaks. Values are small and bounded; the seeds
// are fixed, so a failure repeats. Saving and printing are left out: a
// random name would write files where the test runs.
#include <random>

#include "chart/chart.h"
#include "platform/pane.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

// Names the properties take, and some they refuse.
constexpr const char* kWords[] = {"line", "PIE", "bar", "candle", "horizstackedbar", "mixed", "none", "top",
                                  "TopLeft", "left", "right", "bottomright", "donut", "", "ZOLT Upright",
                                  "DejaVu Serif", "⋄", "+", "x", " ", "→"};

class RandomChart : public ControlFixture {
 protected:
  std::mt19937 rng;
  int below(int n) { return int(rng() % uint32_t(n)); }
  int32_t number() {
    switch (below(5)) {
      case 0: return below(9) - 4;
      case 1: return below(300);
      case 2: return below(20000) - 10000;
      case 3: return int32_t(rng());
      default: return below(2);
    }
  }
  double real() {
    switch (below(4)) {
      case 0: return below(100) / 7.0;
      case 1: return (below(2000) - 1000) * 1e6;
      case 2: return below(2) ? 1e300 : -1e-300;
      default: return below(3) * 0.5;
    }
  }
  Image value(int depth = 0) {
    switch (below(depth ? 7 : 9)) {
      case 0: return I(number());
      case 1: {
        std::vector<int32_t> v(size_t(below(9)));
        for (int32_t& x : v) x = number();
        return integer_matrix_image(1, uint32_t(v.size()), v);  // a one-row matrix reads as a vector
      }
      case 2: {
        std::vector<double> v(size_t(below(9)));
        for (double& x : v) x = real();
        return float_matrix_image(1, uint32_t(v.size()), v);
      }
      case 3: return text(kWords[below(int(std::size(kWords)))]);
      case 4: {
        const uint32_t r = uint32_t(below(4)), c = uint32_t(below(8));
        std::vector<int32_t> v(size_t(r * c));
        for (int32_t& x : v) x = number();
        return M(r, c, v);
      }
      case 5: {  // a character matrix or texts between carriage returns
        Text t = typed("Jan  Feb  Mar  ");
        if (below(2)) t[size_t(below(int(t.size())))] = 13;
        Image m = raw_text_image(t);
        return m;
      }
      case 6: return F(real());
      default: return List({value(1), value(1), value(1)});
    }
  }

  std::vector<std::string> names;
  std::string any(bool charts_only = false) {
    std::erase_if(names, [this](const std::string& n) { return find(n) == nullptr; });
    std::vector<std::string> pick;
    for (const std::string& n : names)
      if (!charts_only || find(n)->class_number == 51) pick.push_back(n);
    return pick.empty() ? std::string() : pick[size_t(below(int(pick.size())))];
  }
  static bool left_out(int32_t n) {
    // Deletion and creation are steps of their own; saving and printing
    // stay out (files, the printer).
    return n == 268 || n == 261 || n == 262 || n == 317 || n == 281 || n == 324 || n == 283;
  }

  void step() {
    const int what = below(100);
    if (what < 10) {
      const std::string name = "F.C" + std::to_string(below(4));
      std::vector<Image> pairs = {text("where"), V({below(150), below(250), 20 + below(180), 20 + below(280)})};
      if (make(name, "Chart", pairs) == 0) names.push_back(name);
    } else if (what < 22) {
      if (const std::string c = any(true); !c.empty()) {
        const std::string name = c + ".S" + std::to_string(below(5));
        std::vector<Image> pairs;
        if (below(2)) pairs = {text("yvalues"), value(1)};
        if (make(name, "Series", pairs) == 0) names.push_back(name);
      }
    } else if (what < 60) {
      if (QwiObj* o = find(any())) {
        const Validity v(o);
        const std::vector<int32_t> numbers(v.props.begin(), v.props.end());
        int32_t n = below(5) ? numbers[size_t(below(int(numbers.size())))] : below(kQwiProperties);
        if (left_out(n)) n = 13;
        const Image v2 = value();
        o->SetProperty(n, v2.data());
      }
    } else if (what < 80) {
      if (QwiObj* o = find(any())) {
        int32_t n = below(kQwiProperties);
        if (left_out(n)) n = 2;
        o->GetProperty(n, buffer.data(), below(6) ? int32_t(buffer.size()) : 12 + below(60));
      }
    } else if (what < 86) {  // drawings, at times in chart coordinates
      if (QwiObj* o = find(any(true))) {
        const Image cmds[] = {List({text("scale"), I(7)}), List({text("line"), value(1)}),
                              List({text("circle"), value(1)}), List({text("text"), value(1)}),
                              List({text("font"), value(1)}), List({text("textsize"), text("ab")})};
        o->SetProperty(318, cmds[below(int(std::size(cmds)))].data());
      }
    } else if (what < 90) {
      if (QwiObj* o = find(any())) o->DeleteYourself();
    } else {
      if (below(3) == 0) form_pixels(form);
      else Run();
    }
  }

  QwiWindow* form = nullptr;
};

TEST_F(RandomChart, ChartsAndSeriesMadeSetDrawnAndDeletedAtRandom) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    rng.seed(seed);
    form = open_form();
    ASSERT_NE(form, nullptr);
    LView* view = GetSuitableParent(form->control);
    for (int i = 0; i < 3000; ++i) step();
    form_pixels(form);
    while (QwiObj* c = form->first_child) c->DeleteYourself();
    EXPECT_TRUE(form->form()->Components().empty()) << "seed " << seed;
    EXPECT_TRUE(view->GetSubPanes().empty()) << "seed " << seed;
    drain();
    form->DeleteYourself();
    names.clear();
  }
}

}  // namespace
}  // namespace zolt::test
