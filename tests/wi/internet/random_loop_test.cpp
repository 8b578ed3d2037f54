// A bounded random loop over the internet objects: Browsers in a form and
// a frame, Images at the top level and in the form, and Sockets, made, set
// and read with values of every kind (at times into too little room), their
// callbacks set, the engine's reports and the poll run, and deleted. Run in
// a folder of its own, as Images read and write files by the names given.
// Sockets are kept from the network: no "open" and no "listen", and no
// wait longer than one look.
#include <filesystem>
#include <random>

#include "platform/fake_web_view.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"
#include "wi/internet/qwi_socket.h"

namespace zolt::test {
namespace {

constexpr const char* kClasses[] = {"Browser", "Image", "Socket", "Frame"};
constexpr int32_t kOpen = 271, kListen = 344;

class InternetRandomLoop : public ControlFixture {
 protected:
  std::mt19937 rng;
  int below(int n) { return int(rng() % uint32_t(n)); }
  int32_t number() {
    switch (below(5)) {
      case 0: return below(7) - 3;
      case 1: return below(300);
      case 2: return below(2000) - 1000;
      case 3: return int32_t(rng());
      default: return below(2);
    }
  }
  std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back("ab&Z 09:.x|@/"[below(13)]);
    return s;
  }
  Image value(int depth = 0) {
    switch (below(depth ? 7 : 9)) {
      case 0: return I(number());
      case 1: return V({number(), number()});
      case 2: return V({below(200), below(300)});
      case 3: return float_image({number() / 7.0, number() * 0.5});
      case 4: return text(letters(below(5) ? below(12) : 300));
      case 5: {
        const int r = below(13), c = below(13);
        std::vector<int32_t> px(size_t(r * c));
        for (int32_t& p : px) p = below(3) ? int32_t(rng() & 0xFFFFFF) : number();
        return integer_matrix_image(uint32_t(r), uint32_t(c), px);
      }
      case 6: return text(below(2) ? "http://a.test/" : "Flip");
      case 7: return List({text(below(2) ? "Rotate" : "Crop"), value(1), value(1), value(1), value(1)});
      default: return List({value(1), value(1), value(1)});
    }
  }
  std::vector<std::string> names;
  std::string any_object() {
    std::erase_if(names, [this](const std::string& n) { return find(n) == nullptr; });
    return names.empty() ? std::string() : names[size_t(below(int(names.size())))];
  }
  // Sockets never wait longer than one look.
  void no_waits(QwiObj* o) {
    if (auto* s = dynamic_cast<QwiSocket*>(o)) s->endpoint().timeout = 0;
  }

  void step() {
    const int what = below(100);
    if (what < 15) {
      const std::string cls = kClasses[below(int(std::size(kClasses)))];
      std::string parent = cls == "Socket" || (cls == "Image" && below(2)) ? "" : "F";
      if (const std::string o = any_object(); !parent.empty() && !o.empty() && find(o)->class_number == 22) parent = o;
      const std::string name = (parent.empty() ? "" : parent + ".") + "N" + std::to_string(below(12));
      if (make(name, cls) == 0) {
        names.push_back(name);
        no_waits(find(name));
      }
    } else if (what < 60) {
      if (QwiObj* o = find(any_object())) {
        const Validity v(o);
        std::vector<int32_t> numbers(v.props.begin(), v.props.end());
        int32_t n = numbers[size_t(below(int(numbers.size())))];
        if (n == 268 || n == 261 || n == 262 || n == 317 || n == 281 || n == kOpen || n == kListen) n = 13;
        const Image v2 = value();
        o->SetProperty(n, v2.data());
        no_waits(o);
      }
    } else if (what < 80) {
      if (QwiObj* o = find(any_object())) {
        const Validity v(o);
        std::vector<int32_t> numbers(v.props.begin(), v.props.end());
        int32_t n = numbers[size_t(below(int(numbers.size())))];
        if (n == 268 || n == 281 || n == kListen) n = 2;
        o->GetProperty(n, buffer.data(), below(8) ? int32_t(buffer.size()) : 12 + below(600));
      }
    } else if (what < 88) {
      if (QwiObj* o = find(any_object())) o->DeleteYourself();
    } else if (what < 92) {
      if (QwiObj* o = find(any_object())) {
        const int32_t event = 1 + below(kQwiEvents - 1);
        if (o->AddCallback(event, text(below(3) ? "X" : "").data()) == 0) o->HookCallback(event);
      }
    } else if (what < 97) {
      EventRecord e;
      for (int i = 0; i < 3; ++i) host.WaitNextEvent(e, 0);
      sys.PollObjects();
      Run();
    } else {
      drain();
    }
  }
};

TEST_F(InternetRandomLoop, EveryInternetClassMadeSetAndDeletedAtRandom) {
  TempDir tmp;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  host.FakeWebViews().AddPage("http://a.test/", {"A", "<p>a</p>", "a", 2, false});
  for (uint32_t seed : {1u, 2u, 3u}) {
    rng.seed(seed);
    QwiWindow* form = open_form();
    ASSERT_NE(form, nullptr);
    for (int i = 0; i < 3000; ++i) step();
    while (QwiObj* c = form->first_child) c->DeleteYourself();
    EXPECT_TRUE(form->form()->Components().empty()) << "seed " << seed;
    EXPECT_TRUE(host.FakeWebViews().views().empty()) << "seed " << seed;
    form->DeleteYourself();
    while (sys.first_child) sys.first_child->DeleteYourself();
    drain();
    names.clear();
  }
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace zolt::test
