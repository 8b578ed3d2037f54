// A bounded random loop over Menus (in a form's bar, submenus, pop-ups),
// the message box and dialog objects and Printers: every property and
// method they answer to set and read with values of every kind, objects
// deleted and made again. Nothing may crash, leak or hang; dialogs answer
// as cancelled (no answers are scripted), message boxes are not shown, and
// print jobs go to a temporary folder, closed now and then so that their
// pages stay few.
#include <cstdlib>
#include <random>

#include "forms/printer.h"
#include "ide/printing/printer_lock.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

constexpr const char* kTopClasses[] = {"Menu", "MsgBox", "OpenFile", "SaveFile", "ChooseDir", "ChooseColour",
                                       "Printer"};

class MenuDialogPrinterLoop : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    set_printer_lock_path(dir.file("printer.lock"));
    docs_env.emplace("XDG_DOCUMENTS_DIR", dir.path());
  }
  void TearDown() override {
    ControlFixture::TearDown();
    unlock_printer();
    set_printer_lock_path("");
    docs_env.reset();
  }
  int below(int n) { return int(rng() % uint32_t(n)); }
  int32_t number() {
    switch (below(5)) {
      case 0: return below(7) - 3;
      case 1: return below(300);
      case 2: return int32_t(rng());
      case 3: return below(2);
      default: return below(256);
    }
  }
  std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back("ab&Z -/:.x"[below(10)]);
    return s;
  }
  Image value(int depth = 0) {
    switch (below(depth ? 6 : 7)) {
      case 0: return I(number());
      case 1: return V({number(), number()});
      case 2: return V({number(), number(), number(), number()});
      case 3: return F(number() / 3.0);
      case 4: return text(letters(below(4) ? below(8) : 1100));
      case 5: return V({});
      default: return List({value(1), value(1)});
    }
  }
  std::vector<std::string> names;
  std::string any_object() {
    std::erase_if(names, [this](const std::string& n) { return find(n) == nullptr; });
    return names.empty() ? std::string() : names[size_t(below(int(names.size())))];
  }
  void step() {
    const int what = below(100);
    if (what < 15) {
      std::string name;
      std::string cls = "Menu";
      if (below(2)) {
        name = "T" + std::to_string(below(8));
        cls = kTopClasses[below(int(std::size(kTopClasses)))];
      } else {
        std::string parent = "F";
        if (const std::string o = any_object(); !o.empty() && find(o)->class_number == 21) parent = o;
        name = parent + ".M" + std::to_string(below(6));
      }
      if (make(name, cls) == 0) names.push_back(name);
    } else if (what < 65) {
      if (QwiObj* o = find(any_object())) {
        const Validity v(o);
        std::vector<int32_t> numbers(v.props.begin(), v.props.end());
        int32_t n = numbers[size_t(below(int(numbers.size())))];
        if (n == 268 || n == 261 || n == 262 || n == 317 || n == 278) n = 13;
        const Image v2 = value();
        o->SetProperty(n, v2.data());
      }
    } else if (what < 85) {
      if (QwiObj* o = find(any_object())) {
        int32_t n = below(kQwiProperties);
        // Not deleted here; message boxes are not shown (nobody answers).
        if (n == 268 || n == 281 || (n == 278 && o->class_number == 39)) n = 2;
        o->GetProperty(n, buffer.data(), below(8) ? int32_t(buffer.size()) : 12 + below(40));
      }
    } else if (what < 93) {
      if (QwiObj* o = find(any_object())) o->DeleteYourself();
    } else {
      for (QwiObj* o = sys.first_child; o; o = o->next_sibling)
        if (o->class_number == 20) o->GetProperty(265, buffer.data(), int32_t(buffer.size()));
      Run();
      drain();
    }
  }
  std::mt19937 rng;
  TempDir dir;
  std::optional<ScopedEnv> docs_env;
};

TEST_F(MenuDialogPrinterLoop, ObjectsMadeSetReadAndDeletedAtRandom) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    rng.seed(seed);
    QwiWindow* form = open_form();
    ASSERT_NE(form, nullptr);
    for (int i = 0; i < 3000; ++i) step();
    while (sys.first_child) sys.first_child->DeleteYourself();
    EXPECT_EQ(is_printer_busy(), 0) << "seed " << seed;
    EXPECT_FALSE(Printer()->IsPrinting()) << "seed " << seed;
    drain();
    names.clear();
    host.printedJobs.clear();
  }
}

}  // namespace
}  // namespace zolt::test
