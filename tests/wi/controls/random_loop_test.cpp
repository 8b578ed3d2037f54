// Every control class of this family made, set, read, drawn and deleted at
// random, in a bounded loop: no crash, nothing left behind in the form
// (the sanitizer build finds what leaks). Values are small and bounded, so
// the loop's memory is too; the seeds are fixed, so a failure repeats.
#include <random>

#include "platform/fake_media.h"
#include "platform/pane.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

constexpr const char* kClasses[] = {"Button", "Label",   "Static", "Icon",  "Radio",    "Option",   "Check",
                                    "Line",   "Rectangle", "RoundRect", "Arc", "Timer", "Frame", "Bevel",
                                    "Splitter", "ToolButton", "List", "Edit", "RichEdit",
                                    "Progress", "Spinner", "Selector", "Page", "Combo", "PopUp", "Scroll",
                                    "Trackbar", "Picture", "Movie", "Media", "Grid"};

class RandomLoop : public ControlFixture {
 protected:
  std::mt19937 rng;
  int below(int n) { return int(rng() % uint32_t(n)); }
  int32_t number() {
    switch (below(6)) {
      case 0: return below(7) - 3;             // the special colour words and small numbers
      case 1: return below(300);
      case 2: return below(2000) - 1000;
      case 3: return int32_t(rng());          // anything at all
      case 4: return below(2);
      default: return below(256);
    }
  }
  std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back("ab&Z 09:.x"[below(10)]);
    return s;
  }
  // A value most properties take: a small number, a pair, a place, a
  // colour or a short text.
  Image sensible() {
    switch (below(6)) {
      case 0: return I(below(10));
      case 1: return I(below(2));
      case 2: return V({below(200), below(300)});
      case 3: return V({below(200), below(300), below(100) - 20, below(150) - 20});
      case 4: return V({below(256), below(256), below(256)});
      default: return text(letters(below(20)));
    }
  }
  // A value of any kind, at most a few hundred bytes.
  Image value(int depth = 0) {
    if (depth == 0 && below(2)) return sensible();
    switch (below(depth ? 6 : 8)) {
      case 0: return I(number());
      case 1: {
        const int n = below(7);
        std::vector<int32_t> v;
        for (int i = 0; i < n; ++i) v.push_back(number());
        return integer_matrix_image(1, uint32_t(n), v);  // a one-row matrix reads as a vector
      }
      case 2: {
        switch (below(3)) {
          case 0: return V({number()});
          case 1: return V({number(), number()});
          default: return V({number(), number(), number(), number()});
        }
      }
      case 3: return float_image({number() / 7.0, number() * 0.5});
      case 4: return F(below(2) ? number() + 0.5 : double(number()));
      case 5: return text(letters(below(5) ? below(12) : 300));
      case 6: {
        const int r = below(13), c = below(13);
        std::vector<int32_t> px(size_t(r * c));
        for (int32_t& p : px) p = below(3) ? int32_t(rng() & 0xFFFFFF) : number();
        return M(uint32_t(r), uint32_t(c), px);
      }
      default: return List({value(1), value(1), value(1)});
    }
  }

  // An existing object's name, or "" when there is none.
  std::vector<std::string> names;
  std::string any_object() {
    std::erase_if(names, [this](const std::string& n) { return find(n) == nullptr; });
    return names.empty() ? std::string() : names[size_t(below(int(names.size())))];
  }

  void step() {
    const int what = below(100);
    if (what < 15) {  // make one, in the form or in a frame
      std::string parent = "F";
      if (const std::string o = any_object(); !o.empty() && below(2))
        if (const int32_t c = find(o)->class_number; c == 22 || c == 27) parent = o;
      const std::string name = parent + ".N" + std::to_string(below(12));
      std::vector<Image> pairs;
      if (below(3) == 0) pairs = {text("where"), V({below(180), below(280), below(60), below(90)})};
      if (make(name, kClasses[below(int(std::size(kClasses)))], pairs) == 0) names.push_back(name);
    } else if (what < 60) {  // set something it answers to, or anything
      if (QwiObj* o = find(any_object())) {
        const Validity v(o);
        std::vector<int32_t> numbers(v.props.begin(), v.props.end());
        int32_t n = below(4) ? numbers[size_t(below(int(numbers.size())))] : below(kQwiProperties);
        if (n == 268 || n == 261 || n == 262 || n == 317 || n == 281) n = 13;  // deletion and creation elsewhere
        if (n == 324 || n == 325) n = 13;  // no files written or read where the test runs
        const Image v2 = value();
        o->SetProperty(n, v2.data());
      }
    } else if (what < 80) {  // read something, at times into too little room
      if (QwiObj* o = find(any_object())) {
        int32_t n = below(kQwiProperties);
        if (n == 268 || n == 281) n = 2;
        o->GetProperty(n, buffer.data(), below(8) ? int32_t(buffer.size()) : 12 + below(40));
      }
    } else if (what < 88) {  // delete one, with what it holds
      if (QwiObj* o = find(any_object())) o->DeleteYourself();
    } else if (what < 92) {  // callbacks
      if (QwiObj* o = find(any_object())) {
        const int32_t event = 1 + below(kQwiEvents - 1);
        if (o->AddCallback(event, text(below(3) ? "X" : "").data()) == 0) o->HookCallback(event);
      }
    } else if (what < 97) {  // the clock, clicks and drawing
      host.AdvanceTicks(uint32_t(below(30)));
      EventRecord e{};
      LPeriodical::DevoteTimeToIdlers(e);
      host.Click(form->form()->GetMacWindow(), MakePoint(int16_t(below(300)), int16_t(below(200))));
      Run();
      if (below(4) == 0) form_pixels(form);
    } else {
      drain();
    }
  }

  QwiWindow* form = nullptr;
};

TEST_F(RandomLoop, EveryClassMadeSetAndDeletedAtRandom) {
  FakeMediaSystem media;  // movies open nothing, but may be made
  SetMediaSystem(&media);
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    rng.seed(seed);
    form = open_form();
    ASSERT_NE(form, nullptr);
    LView* view = GetSuitableParent(form->control);
    for (int i = 0; i < 4000; ++i) step();
    // Every control goes with its object.
    while (QwiObj* c = form->first_child) c->DeleteYourself();
    EXPECT_TRUE(form->form()->Components().empty()) << "seed " << seed;
    EXPECT_TRUE(view->GetSubPanes().empty()) << "seed " << seed;
    drain();
    form->DeleteYourself();
    names.clear();
  }
  SetMediaSystem(nullptr);
}

}  // namespace
}  // namespace zolt::test
