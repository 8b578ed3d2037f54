// What the object help pages say of the keyboard, against what the objects
// do: a class whose page says it takes the keyboard is reached by Tab; one
// whose page says it does not is passed by Tab, with its tabstop set, and
// keeps nothing from its Focus method; a container whose page says Tab goes
// on into the controls inside it brings Tab to a control made inside it.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/commander.h"
#include "platform/fake_media.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

struct ObjectPage {
  std::string file;
  std::vector<std::string> classes;  // the classes the page is about
  bool takes = false, refuses = false, into = false;
};

// The object pages that say something of the keyboard.
std::vector<ObjectPage> object_pages() {
  std::vector<ObjectPage> pages;
  for (const auto& entry : std::filesystem::directory_iterator(HELP_PAGES)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("ch_030_020_")) continue;
    std::ifstream in(entry.path());
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::smatch title;
    if (!std::regex_search(text, title, std::regex("<h1>([A-Za-z ]+) objects?</h1>"))) continue;
    ObjectPage page;
    page.file = name;
    std::string names = title[1];
    for (size_t at = 0;;) {
      const size_t and_at = names.find(" and ", at);
      page.classes.push_back(names.substr(at, and_at == std::string::npos ? std::string::npos : and_at - at));
      if (and_at == std::string::npos) break;
      at = and_at + 5;
    }
    page.refuses = text.find("does not take the keyboard") != std::string::npos;
    page.takes = text.find("it takes the keyboard") != std::string::npos;
    page.into = text.find("Tab goes on into the controls inside it") != std::string::npos;
    if (page.takes || page.refuses || page.into) pages.push_back(page);
  }
  return pages;
}

class KeyboardPages : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    SetMediaSystem(&media);
  }
  void TearDown() override {
    ControlFixture::TearDown();
    SetMediaSystem(nullptr);
  }
  // Whether the pane of the keyboard's target lies in `o`'s control (and,
  // with `but`, not in that one's).
  static bool target_in(QwiObj* o, QwiObj* but = nullptr) {
    auto* w = dynamic_cast<TWinControl*>(LCommander::GetTarget());
    if (!w || !o || !o->control) return false;
    const LPane* inside = o->control->GetPaneObject();
    const LPane* excluded = but && but->control ? but->control->GetPaneObject() : nullptr;
    for (const LPane* p = w->GetPaneObject(); p; p = p->GetSuperView()) {
      if (p == excluded) return false;
      if (p == inside) return true;
    }
    return false;
  }
  // One class of the page in a form, after an Edit, its tabstop set where
  // it has one (with an Edit inside it, for a container; the Edits' tabstops
  // set too).
  void check(const ObjectPage& page, const std::string& cls) {
    QwiWindow* f = open_form("F", 300, 400);
    struct Gone {
      QwiWindow* f;
      ~Gone() { f->DeleteYourself(); }
    } gone{f};
    ASSERT_EQ(make("F.E", "Edit", {text("where"), V({5, 5, 24, 100})}), 0);
    QwiObj* edit = find("F.E");
    ASSERT_EQ(set(edit, "tabstop", I(1)), 0);
    std::string name = "F.X";
    if (cls == "Page") {
      ASSERT_EQ(make("F.S", "Selector", {text("where"), V({40, 5, 250, 380}), text("tabstop"), I(1)}), 0);
      name = "F.S.X";
      ASSERT_EQ(make(name, cls), 0);
    } else {
      ASSERT_EQ(make(name, cls, {text("where"), V({40, 5, 200, 300})}), 0);
    }
    QwiObj* x = find(name);
    QwiObj* in = nullptr;
    if (page.into) {
      ASSERT_EQ(make(name + ".In", "Edit", {text("where"), V({30, 10, 24, 100})}), 0);
      in = find(name + ".In");
      ASSERT_EQ(set(in, "tabstop", I(1)), 0);
    }
    set(x, "tabstop", I(1));
    auto to_edit = [&] {
      ASSERT_EQ(get(edit, "focus"), 0);
      Run();
    };
    // From the Edit, Tab after Tab through the form's controls.
    to_edit();
    ASSERT_TRUE(target_in(edit));
    bool reached = false, reached_inside = false;
    for (int i = 0; i < 4; ++i) {
      Tab();
      reached = reached || target_in(x, in);
      reached_inside = reached_inside || (in && target_in(in));
    }
    if (page.takes) {
      EXPECT_TRUE(reached) << "Tab never reaches it";
    }
    if (page.refuses) {
      EXPECT_FALSE(reached) << "Tab reaches it";
      to_edit();
      if (get(x, "focus") == 0) {
        Run();
        EXPECT_FALSE(target_in(x, in)) << "its Focus gives it the keyboard";
      }
    }
    if (page.into) {
      EXPECT_TRUE(reached_inside) << "Tab never reaches the Edit inside it";
    }
  }
  FakeMediaSystem media;
};

TEST_F(KeyboardPages, EachObjectTakesTheKeyboardAsItsHelpPageSays) {
  const std::vector<ObjectPage> pages = object_pages();
  ASSERT_GT(pages.size(), 20u) << "the object pages were not found in " << HELP_PAGES;
  for (const ObjectPage& page : pages) {
    EXPECT_FALSE(page.takes && page.refuses) << page.file << " says both";
    for (const std::string& cls : page.classes) {
      SCOPED_TRACE(page.file + ": " + cls);
      check(page, cls);
    }
  }
}

}  // namespace
}  // namespace zolt::test
