// Menu objects: menu bars made by Menus under a form, items and submenus,
// the item properties, moving titles and items, choices made in the host's
// menu bar and the events they queue, and pop-up menus at the top level.
#include <functional>

#include "forms/main_menu.h"
#include "forms/menu_item.h"
#include "forms/popup_menu.h"
#include "platform/menus.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_menu.h"

namespace zolt::test {
namespace {

class Menu : public ControlFixture {
 protected:
  QwiMenu* menu(const std::string& dotted, std::vector<Image> pairs = {}) {
    EXPECT_EQ(make(dotted, "Menu", std::move(pairs)), 0) << dotted;
    return dynamic_cast<QwiMenu*>(find(dotted));
  }
  static TMainMenu* bar(QwiWindow* f) { return f->form()->Menu; }
  // The titles the form's bar shows, in order.
  static std::vector<std::string> titles(QwiWindow* f) {
    std::vector<std::string> out;
    for (const LMenu* m : bar(f)->GetLMenuBarObject()->Menus())
      if (m->GetMenuID() >= 256) out.push_back(m->GetTitle());
    return out;
  }
  static std::vector<std::string> entries(QwiMenu* title) {
    std::vector<std::string> out;
    const LMenu* m = title->item()->GetLMenuObject();
    for (int16_t i = 1; i <= m->CountItems(); ++i) out.push_back(m->Item(i).text);
    return out;
  }
  // The form's bar brought to the screen, then an item chosen there as
  // the user would; false when the host refused the choice.
  bool choose(QwiMenu* title, int16_t item) {
    Run();
    host.AdvanceTicks(30);
    app->UseIdleTime(EventRecord{});
    const bool ok = host.ChooseMenuItem(title->item()->GetLMenuObject()->GetMenuID(), item);
    Run();
    return ok;
  }
  // The events queued as (event, handle, a1, a2); the ring is emptied.
  std::vector<std::array<int32_t, 4>> events() {
    std::vector<std::array<int32_t, 4>> out;
    for (int i = 0; i < sys.Count(); ++i) {
      const auto& e = sys.Queued(i);
      out.push_back({e.event, e.handle, int32_t(e.args[0]), int32_t(e.args[1])});
    }
    drain();
    return out;
  }
  int16_t find_menu_id(const std::string& dotted) {
    return dynamic_cast<QwiMenu*>(find(dotted))->item()->GetLMenuObject()->GetMenuID();
  }
  // A text as got_text reads it back.
  static std::string read_as(const std::string& s) { return chars(text(s).data()); }
  const Image cb = text("X");
};

TEST_F(Menu, MenusUnderAFormMakeItsBarAndItemsAndOrderMovesThem) {
  QwiWindow* f = open_form();
  QwiMenu* file = menu("F.File");
  QwiMenu* edit = menu("F.Edit");
  menu("F.File.Open");
  menu("F.File.Save");
  ASSERT_NE(bar(f), nullptr);
  EXPECT_EQ(titles(f), (std::vector<std::string>{"File", "Edit"}));
  EXPECT_EQ(entries(file), (std::vector<std::string>{"Open", "Save"}));
  EXPECT_EQ(read_int(file, "order"), 1);
  EXPECT_EQ(read_int(edit, "order"), 2);

  // "order" 1 on the second title moves it to the front.
  ASSERT_EQ(set(edit, "order", I(1)), 0);
  EXPECT_EQ(titles(f), (std::vector<std::string>{"Edit", "File"}));
  EXPECT_EQ(each_int({"F.Edit", "F.File"}, "order"), (std::vector<int32_t>{1, 2}));
  // Items move within their menu; a number is rounded up and kept within
  // the siblings; anything but one number changes nothing.
  ASSERT_EQ(set(find("F.File.Save"), "order", F(0.2)), 0);
  EXPECT_EQ(entries(file), (std::vector<std::string>{"Save", "Open"}));
  EXPECT_EQ(each_int({"F.File.Open", "F.File.Save"}, "order"), (std::vector<int32_t>{2, 1}));
  ASSERT_EQ(set(find("F.File.Save"), "order", I(99)), 0);
  EXPECT_EQ(entries(file), (std::vector<std::string>{"Open", "Save"}));
  EXPECT_EQ(set(find("F.File.Save"), "order", V({1, 2})), 0);
  EXPECT_EQ(set(find("F.File.Save"), "order", V({})), 0);
  EXPECT_EQ(read_int(find("F.File.Save"), "order"), 2);
  EXPECT_EQ(set(find("F.File.Save"), "order", text("1")), kQwiDomain);

  // Deleting a title takes its menu out of the bar.
  find("F.File")->DeleteYourself();
  EXPECT_EQ(titles(f), (std::vector<std::string>{"Edit"}));
}

TEST_F(Menu, ItemPropertiesReadBackAndRefuseWhatTheyCannotTake) {
  open_form();
  menu("F.M");
  QwiMenu* a = menu("F.M.A");
  EXPECT_EQ(read_int(a, "value"), 0);
  EXPECT_EQ(read_int(a, "enabled"), 1);
  EXPECT_EQ(read_int(a, "visible"), 1);
  EXPECT_EQ(read_int(a, "style"), 0);
  EXPECT_EQ(read_int(a, "group"), 0);
  ASSERT_EQ(get(a, "caption"), 0);
  EXPECT_EQ(got_text(), read_as("A"));

  struct Case {
    const char* property;
    Image value;
    int rc;
  };
  const Case cases[] = {
      {"value", I(2), kQwiDomain},     {"enabled", text("x"), kQwiDomain}, {"visible", I(2), kQwiDomain},
      {"visible", I(-2), kQwiDomain},  {"style", I(2), kQwiDomain},        {"group", I(256), kQwiDomain},
      {"group", I(-1), kQwiDomain},    {"shortcut", text("ab"), kQwiLength}, {"shortcut", V({1, 2, 3}), kQwiLength},
      {"shortcut", I(27), kQwiDomain}, {"shortcut", I(300), kQwiDomain},   {"separator", I(3), kQwiDomain},
      {"imagelist", I(1), kQwiDomain}, {"popup", V({1, 2}), kQwiDomain},   {"caption", I(1), kQwiDomain},
  };
  for (const Case& c : cases) EXPECT_EQ(set(a, c.property, c.value), c.rc) << c.property;
  EXPECT_EQ(get(a, "imageindex"), kQwiDomain);
  EXPECT_EQ(get(a, "popup"), kQwiDomain);

  // Shortcuts: a letter upper-cased, a pair, a number, empty removes it.
  struct Key {
    Image value;
    int32_t code;
  };
  const Key keys[] = {{text("s"), 'S'}, {List({text("q"), I(2)}), 'Q'}, {V({88, 2}), 'X'}, {text(""), 0},
                      {I(75), 'K'}};
  for (const Key& k : keys) {
    ASSERT_EQ(set(a, "shortcut", k.value), 0);
    ASSERT_EQ(get(a, "shortcut"), 0);
    EXPECT_EQ(got_ints(), (std::vector<int32_t>{k.code, 2}));
  }
  ASSERT_EQ(set(a, "shortcut", V({})), 0);
  EXPECT_EQ(read_int(a, "shortcut"), 'K');
  EXPECT_EQ(a->item()->GetParentItem()->GetLMenuObject()->GetItemCmd(1), U'K');

  // Captions lose their markers once; separators.
  ASSERT_EQ(set(a, "caption", text("Fish && &Chips")), 0);
  ASSERT_EQ(get(a, "caption"), 0);
  EXPECT_EQ(got_text(), read_as("Fish & Chips"));
  EXPECT_EQ(set(a, "caption", text(std::string(256, 'x'))), kQwiLength);
  EXPECT_EQ(read_int(a, "separator"), 0);
  ASSERT_EQ(set(a, "separator", I(0)), 0);
  EXPECT_EQ(read_int(a, "separator"), 0);
  ASSERT_EQ(set(a, "separator", I(1)), 0);
  EXPECT_EQ(read_int(a, "separator"), 1);
  ASSERT_EQ(get(a, "caption"), 0);
  EXPECT_EQ(got_text(), read_as("-"));

  // Hidden items leave their menu; ¯1 hides too.
  QwiMenu* b = menu("F.M.B");
  ASSERT_EQ(set(b, "visible", I(-1)), 0);
  EXPECT_EQ(read_int(b, "visible"), 0);
  EXPECT_EQ(dynamic_cast<QwiMenu*>(find("F.M"))->item()->GetLMenuObject()->CountItems(), 1);
  ASSERT_EQ(set(b, "visible", I(1)), 0);
  EXPECT_EQ(dynamic_cast<QwiMenu*>(find("F.M"))->item()->GetLMenuObject()->CountItems(), 2);

  // A Menu under a frame has no item.
  ASSERT_EQ(make("F.Fr", "Frame"), 0);
  QwiMenu* loose = menu("F.Fr.M");
  EXPECT_EQ(loose->item(), nullptr);
  for (const char* p : {"caption", "value", "enabled", "order", "shortcut", "separator", "group"})
    EXPECT_EQ(get(loose, p), kQwiDomain) << p;
  EXPECT_EQ(set(loose, "visible", I(1)), kQwiDomain);
  EXPECT_EQ(set(loose, "style", I(1)), 0);
}

TEST_F(Menu, AChoiceQueuesOnClickAndTheHoldersOnMenuWithPlaceAndPath) {
  QwiWindow* f = open_form();
  ASSERT_EQ(f->AddCallback(5, cb.data()), 0);
  QwiMenu* file = menu("F.File");
  QwiMenu* edit = menu("F.Edit");
  menu("F.Edit.Undo");
  menu("F.File.Open", {text("onClick"), cb});
  QwiMenu* toggle = menu("F.File.Toggle", {text("style"), I(1)});
  QwiMenu* recent = menu("F.File.Recent");
  QwiMenu* one = menu("F.File.Recent.One", {text("onClick"), cb, text("group"), I(3)});
  const int32_t W = f->event_handle;

  ASSERT_TRUE(choose(file, 1));
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{24, find("F.File.Open")->event_handle, 0, 0},
                                                            {5, W, 1, 1}}));
  // The second item of the first title: 1 and 2; a style-1 item toggles.
  ASSERT_TRUE(choose(file, 2));
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{5, W, 1, 2}}));
  EXPECT_EQ(read_int(toggle, "value"), 1);
  ASSERT_TRUE(choose(file, 2));
  drain();
  EXPECT_EQ(read_int(toggle, "value"), 0);
  // The first item of a submenu that is the third item: 301; a grouped
  // item stays checked.
  ASSERT_TRUE(host.ChooseMenuItem(recent->item()->GetLMenuObject()->GetMenuID(), 1));
  Run();
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{24, one->event_handle, 0, 0}, {5, W, 1, 301}}));
  EXPECT_EQ(read_int(one, "value"), 1);
  ASSERT_TRUE(host.ChooseMenuItem(recent->item()->GetLMenuObject()->GetMenuID(), 1));
  Run();
  drain();
  EXPECT_EQ(read_int(one, "value"), 1);
  // After a move the place follows the bar.
  ASSERT_EQ(set(edit, "order", I(1)), 0);
  ASSERT_TRUE(choose(file, 1));
  EXPECT_EQ(events().back(), (std::array<int32_t, 4>{5, W, 2, 1}));
  // A disabled item cannot be chosen; "click" queues onClick alone.
  ASSERT_EQ(set(find("F.File.Open"), "enabled", I(0)), 0);
  EXPECT_FALSE(choose(file, 1));
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(get(find("F.File.Open"), "click"), 0);
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{24, find("F.File.Open")->event_handle, 0, 0}}));
}

// The bar a form's window shows (the host's model of it): every entry with
// its caption at every depth, an entry that opens a submenu too, whether
// its caption came with it, was set before its first child or after.
TEST_F(Menu, EveryEntryOfAFormsBarShowsItsCaptionAtEveryDepth) {
  QwiWindow* f = open_form("H");
  const Image caption = text("caption");
  menu("H.M", {caption, text("Top")});
  menu("H.M.A", {caption, text("Alpha")});
  menu("H.M.A.W", {caption, text("Dub")});
  menu("H.M.A.X", {caption, text("Ex")});
  menu("H.M.A.X.Z1", {caption, text("Zed")});
  QwiMenu* late = menu("H.M.A.L");
  QwiMenu* deep = menu("H.M.A.L.K");
  menu("H.M.A.L.K.J", {caption, text("Jay")});
  menu("H.M.A.Q", {caption, text("Quit")});
  ASSERT_EQ(set(late, "caption", text("Late")), 0);
  ASSERT_EQ(set(deep, "caption", text("Kay")), 0);

  // The bar brought to the screen; each submenu shown in brackets after
  // the entry that opens it.
  Run();
  host.AdvanceTicks(30);
  app->UseIdleTime(EventRecord{});
  const std::vector<HostMenu>& shown = f->form()->GetMacWindow()->menu_bar();
  std::function<std::string(int16_t, int)> entries_of = [&](int16_t id, int depth) {
    std::string out;
    for (const HostMenu& m : shown) {
      if (m.id != id || depth > 8) continue;
      for (const HostMenuItem& i : m.items) {
        out += (out.empty() ? "" : " ") + i.text;
        if (i.submenu) out += "[" + entries_of(i.submenu, depth + 1) + "]";
      }
    }
    return out;
  };
  std::string bar_shown;
  for (const HostMenu& m : shown)
    if (m.inBar && m.id >= 256) bar_shown += m.title + "[" + entries_of(m.id, 0) + "]";
  EXPECT_EQ(bar_shown, "Top[Alpha[Dub Ex[Zed] Late[Kay[Jay]] Quit]]");
  ASSERT_EQ(get(late, "caption"), 0);
  EXPECT_EQ(got_text(), read_as("Late"));
}

// A caption changed to "-" makes the entry a separator line, at any depth
// and after the bar was shown; changed back it is an item again, with its
// caption, that can be chosen.
TEST_F(Menu, ACaptionChangedToADashIsASeparatorAndBackAnItem) {
  QwiWindow* f = open_form("H");
  const Image caption = text("caption");
  menu("H.M", {caption, text("Top")});
  menu("H.M.A", {caption, text("Alpha")});
  QwiMenu* beta = menu("H.M.B", {caption, text("Beta")});
  menu("H.M.S", {caption, text("Sub")});
  menu("H.M.S.X", {caption, text("Ex")});
  QwiMenu* why = menu("H.M.S.Y", {caption, text("Why")});
  menu("H.M.S.Z", {caption, text("Zed")});
  auto show = [&] {
    Run();
    host.AdvanceTicks(30);
    app->UseIdleTime(EventRecord{});
  };
  // The entries shown, a separator as "---", each submenu in brackets.
  auto shown = [&] {
    const std::vector<HostMenu>& bar_menus = f->form()->GetMacWindow()->menu_bar();
    std::function<std::string(int16_t, int)> entries_of = [&](int16_t id, int depth) {
      std::string out;
      for (const HostMenu& m : bar_menus) {
        if (m.id != id || depth > 8) continue;
        for (const HostMenuItem& i : m.items) {
          out += (out.empty() ? "" : " ") + (i.separator ? std::string("---") : i.text);
          if (i.submenu) out += "[" + entries_of(i.submenu, depth + 1) + "]";
        }
      }
      return out;
    };
    std::string out;
    for (const HostMenu& m : bar_menus)
      if (m.inBar && m.id >= 256) out += m.title + "[" + entries_of(m.id, 0) + "]";
    return out;
  };
  show();
  ASSERT_EQ(shown(), "Top[Alpha Beta Sub[Ex Why Zed]]");
  ASSERT_EQ(set(why, "caption", text("-")), 0);
  ASSERT_EQ(set(beta, "caption", text("-")), 0);
  show();
  EXPECT_EQ(shown(), "Top[Alpha --- Sub[Ex --- Zed]]");
  ASSERT_EQ(get(why, "caption"), 0);
  EXPECT_EQ(got_text(), read_as("-"));
  EXPECT_EQ(read_int(why, "separator"), 1);
  ASSERT_EQ(set(why, "caption", text("Why again")), 0);
  ASSERT_EQ(set(beta, "caption", text("Beta")), 0);
  show();
  EXPECT_EQ(shown(), "Top[Alpha Beta Sub[Ex Why again Zed]]");
  EXPECT_EQ(read_int(why, "separator"), 0);
  // "separator" 1 does the same; the item, back, is chosen as before.
  ASSERT_EQ(set(why, "separator", I(1)), 0);
  show();
  EXPECT_EQ(shown(), "Top[Alpha Beta Sub[Ex --- Zed]]");
  ASSERT_EQ(set(why, "caption", text("Why")), 0);
  ASSERT_EQ(why->AddCallback(24, cb.data()), 0);
  show();
  EXPECT_EQ(shown(), "Top[Alpha Beta Sub[Ex Why Zed]]");
  ASSERT_TRUE(host.ChooseMenuItem(find_menu_id("H.M.S"), 2));
  Run();
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{24, why->event_handle, 0, 0}}));
}

// A Dialog and a Document hold a menu bar as a Form does: titles and items
// from their Menus, and a choice raises onMenu on the window.
TEST_F(Menu, MenusUnderADialogOrADocumentMakeItsBarAndReportChoices) {
  for (const char* cls : {"Dialog", "Document"}) {
    SCOPED_TRACE(cls);
    const std::string w = std::string(cls).substr(0, 3);
    ASSERT_EQ(make(w, cls, {text("scale"), I(5), text("size"), V({100, 200})}), 0);
    auto* window = dynamic_cast<QwiWindow*>(find(w));
    ASSERT_NE(window, nullptr);
    sys.GUIOpenPendingWindow();
    Run();
    ASSERT_EQ(window->AddCallback(5, cb.data()), 0);
    QwiMenu* file = menu(w + ".File");
    menu(w + ".Edit");
    menu(w + ".File.Open");
    menu(w + ".File.Save", {text("onClick"), cb});
    ASSERT_NE(bar(window), nullptr);
    EXPECT_EQ(titles(window), (std::vector<std::string>{"File", "Edit"}));
    EXPECT_EQ(entries(file), (std::vector<std::string>{"Open", "Save"}));
    ASSERT_TRUE(choose(file, 2));
    EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{24, find(w + ".File.Save")->event_handle, 0, 0},
                                                              {5, window->event_handle, 1, 2}}));
  }
}

TEST_F(Menu, APopUpAtTheTopLevelShowsWhereAskedAndReportsToTheSystemObject) {
  ASSERT_EQ(sys.AddCallback(5, cb.data()), 0);
  QwiMenu* p = menu("P", {text("onPopup"), cb});
  ASSERT_NE(p->popup(), nullptr);
  EXPECT_EQ(p->item(), nullptr);
  menu("P.A");
  QwiMenu* b = menu("P.B", {text("onClick"), cb});
  EXPECT_EQ(get(p, "caption"), kQwiDomain);
  EXPECT_EQ(set(p, "visible", I(0)), kQwiDomain);
  EXPECT_EQ(set(p, "popup", V({10})), kQwiLength);
  EXPECT_EQ(set(p, "popup", V({1, 2, 3})), kQwiLength);
  EXPECT_EQ(set(p, "popup", text("ab")), kQwiDomain);

  // At 10 20 in the system object's scale (character cells: 16 by 8).
  host.ScriptPopUpChoice(2);
  ASSERT_EQ(set(p, "popup", V({10, 20})), 0);
  ASSERT_EQ(host.shownPopUps.size(), 1u);
  EXPECT_EQ(host.shownPopUps[0].where.h, 160);
  EXPECT_EQ(host.shownPopUps[0].where.v, 160);
  EXPECT_EQ(host.shownPopUps[0].menu.items.size(), 2u);
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{19, p->event_handle, 0, 0},
                                                            {24, b->event_handle, 0, 0},
                                                            {5, sys.event_handle, 0, 2}}));
  // Read, it shows at the mouse; nothing chosen, nothing but onPopup.
  ASSERT_EQ(get(p, "popup"), 0);
  ASSERT_EQ(host.shownPopUps.size(), 2u);
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{19, p->event_handle, 0, 0}}));
  EXPECT_EQ(list(p, "events"), (std::vector<std::string>{"onclick", "onclose", "ondestroy", "onopen", "onpopup",
                                                         "onsend"}));
}

// Menus at every depth of a pop-up are placed as under a form's menu bar:
// they read their place, take a shortcut and show in submenus that open
// from their entries; a nested item chosen queues its onClick and the
// system object's onMenu with its path.
TEST_F(Menu, APopUpPlacesItemsAtEveryDepthAndANestedChoiceReportsItsPath) {
  ASSERT_EQ(sys.AddCallback(5, cb.data()), 0);
  QwiMenu* p = menu("P");
  QwiMenu* a = menu("P.A");
  menu("P.B");
  QwiMenu* x = menu("P.A.X", {text("onClick"), cb});
  QwiMenu* y = menu("P.A.Y");
  QwiMenu* z = menu("P.A.Y.Z", {text("onClick"), cb, text("style"), I(1)});
  EXPECT_EQ(each_int({"P.A", "P.B", "P.A.X", "P.A.Y", "P.A.Y.Z"}, "order"), (std::vector<int32_t>{1, 2, 1, 2, 1}));
  ASSERT_NE(a->item()->GetLMenuObject(), nullptr);
  ASSERT_NE(y->item()->GetLMenuObject(), nullptr);
  EXPECT_EQ(entries(a), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(entries(y), (std::vector<std::string>{"Z"}));
  // The same shortcut reads back as under a form's bar; an entry that opens
  // a submenu has none.
  ASSERT_EQ(make("F", "Form"), 0);
  menu("F.A");
  menu("F.A.A");
  QwiMenu* barred = menu("F.A.A.X");
  for (QwiMenu* m : {x, barred}) {
    ASSERT_EQ(set(m, "shortcut", text("k")), 0);
    ASSERT_EQ(get(m, "shortcut"), 0);
    EXPECT_EQ(got_ints(), (std::vector<int32_t>{75, 2}));
  }
  ASSERT_EQ(get(y, "shortcut"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 2}));
  // "order" moves a nested item within its submenu.
  ASSERT_EQ(set(y, "order", I(1)), 0);
  EXPECT_EQ(entries(a), (std::vector<std::string>{"Y", "X"}));
  ASSERT_EQ(set(y, "order", I(2)), 0);
  EXPECT_EQ(entries(a), (std::vector<std::string>{"X", "Y"}));

  // The pop-up hands its submenus to the host; X, the first item of the
  // submenu of the first item: 101.
  const int16_t underA = a->item()->GetLMenuObject()->GetMenuID();
  const int16_t underY = y->item()->GetLMenuObject()->GetMenuID();
  host.ScriptPopUpChoice(1, underA);
  ASSERT_EQ(set(p, "popup", V({10, 20})), 0);
  ASSERT_EQ(host.shownPopUps.size(), 1u);
  EXPECT_EQ(host.shownPopUps[0].menu.items.at(0).submenu, underA);
  ASSERT_EQ(host.shownPopUps[0].submenus.size(), 2u);
  EXPECT_EQ(host.shownPopUps[0].submenus[0].items.at(0).key, U'K');
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{24, x->event_handle, 0, 0}, {5, sys.event_handle, 0, 101}}));
  // Z, first of Y's submenu, Y second under A, A first: 10201; its style
  // toggles its check mark, which the submenu then shows.
  host.ScriptPopUpChoice(1, underY);
  ASSERT_EQ(set(p, "popup", V({10, 20})), 0);
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{{24, z->event_handle, 0, 0}, {5, sys.event_handle, 0, 10201}}));
  EXPECT_EQ(read_int(z, "value"), 1);
  host.ScriptPopUpChoice(0);
  ASSERT_EQ(set(p, "popup", V({10, 20})), 0);
  ASSERT_EQ(host.shownPopUps.back().submenus.size(), 2u);
  EXPECT_NE(host.shownPopUps.back().submenus[1].items.at(0).mark, 0);
  EXPECT_EQ(host.shownPopUps.back().menu.items.at(0).submenu, underA);
  drain();
  // A disabled entry does not open its submenu; a disabled item is not
  // chosen.
  ASSERT_EQ(set(a, "enabled", I(0)), 0);
  host.ScriptPopUpChoice(1, underA);
  ASSERT_EQ(set(p, "popup", V({10, 20})), 0);
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{}));
  ASSERT_EQ(set(a, "enabled", I(1)), 0);
  ASSERT_EQ(set(x, "enabled", I(0)), 0);
  host.ScriptPopUpChoice(1, underA);
  ASSERT_EQ(set(p, "popup", V({10, 20})), 0);
  EXPECT_EQ(events(), (std::vector<std::array<int32_t, 4>>{}));
  ASSERT_EQ(set(x, "enabled", I(1)), 0);
  // Deleting the nested tree leaves the pop-up whole.
  find("P.A")->DeleteYourself();
  host.ScriptPopUpChoice(1);
  ASSERT_EQ(set(p, "popup", V({10, 20})), 0);
  EXPECT_EQ(host.shownPopUps.back().menu.items.size(), 1u);
  EXPECT_TRUE(host.shownPopUps.back().submenus.empty());
}

}  // namespace
}  // namespace zolt::test
