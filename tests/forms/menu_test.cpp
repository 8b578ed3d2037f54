// Menu items, pop-up menus and the main menu: automatic commands, captions,
// the item tree and its menus, submenus, radio groups, hiding and showing,
// menu ids, the bar of an active form chosen from, and pop-ups chosen from
// (and the clicks that show them).
#include <gtest/gtest.h>

#include "forms/formkit.h"
#include "forms/main_menu.h"
#include "forms/menu_item.h"
#include "forms/popup_menu.h"
#include "forms/printers.h"
#include "platform/keys.h"
#include "platform/menus.h"

namespace zolt {
namespace {

using test::FormFixture;
using test::Log;

class Menus : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    TMenuItem::sMenuCommand = 10000;
    TMainMenu::sMenuID = 256;
    TMainMenu::sSubMenuID = 170;
  }
  void TearDown() override {
    for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
    FormFixture::TearDown();
  }
  TMenuItem* Item(const char* caption, long command = 0) {
    auto* i = new TMenuItem(nullptr, command);
    i->Caption = caption;
    items.push_back(i);
    return i;
  }
  // The texts of a menu's entries.
  static std::vector<std::string> Texts(const LMenu* m) {
    std::vector<std::string> out;
    for (int16_t i = 1; i <= m->CountItems(); ++i) out.push_back(m->Item(i).text);
    return out;
  }
  // The titles of the menus a bar shows.
  static std::vector<std::string> Titles(const LMenuBar* bar) {
    std::vector<std::string> out;
    for (const LMenu* m : bar->Menus()) out.push_back(m->GetTitle());
    return out;
  }
  // Brings the entries' texts and marks up to date as a menu update would.
  static void Update(TMenuItem* root) {
    LMenu* m = root->GetLMenuObject();
    for (TMenuItem* c = root->GetFirstChild(); c; c = c->GetNextSibling()) {
      bool enabled = false, usesMark = false;
      uint16_t mark = 0;
      std::string name;
      c->GetCommandStatus(enabled, usesMark, mark, &name);
      int16_t at = m->IndexFromCommand(c->GetCommand());
      if (usesMark) m->SetItemMark(at, mark);
      if (!name.empty()) m->SetMenuItemText(at, name);
    }
  }
  std::vector<TMenuItem*> items;
};

struct Clicks {
  Log log;
  void Click(TObject* sender) { log.add(std::string(dynamic_cast<TComponent*>(sender)->Caption.c_str())); }
};

TEST_F(Menus, CommandsAreNumberedFrom10000AndCaptionsLoseTheirMarkers) {
  EXPECT_EQ(Item("a")->GetCommand(), 10000);
  EXPECT_EQ(Item("b")->GetCommand(), 10001);
  EXPECT_EQ(Item("c", 4711)->GetCommand(), 4711);
  EXPECT_EQ(Item("d")->GetCommand(), 10002);

  struct Case {
    const char* caption;
    const char* shown;
  };
  for (const Case& c : {Case{"&File", "File"}, Case{"Save &As", "Save As"}, Case{"Fish && Chips", "Fish & Chips"},
                        Case{"&&&x", "&x"}, Case{"a&", "a"}, Case{"&", ""}, Case{"plain", "plain"}}) {
    TMenuItem* i = Item(c.caption);
    EXPECT_EQ(i->Caption, AnsiString(c.shown)) << c.caption;
  }
  // The title of an item's own menu follows at once; a long caption is kept
  // whole, its menu text stops at 255 bytes.
  TMainMenu main(nullptr);
  TMenuItem* title = Item("Menu");
  main.AddMenu(title);
  std::string longCaption(300, 'x');
  title->Caption = ("&" + longCaption).c_str();
  EXPECT_EQ(title->GetProperty_Caption().Length(), 300);
  EXPECT_EQ(title->GetLMenuObject()->GetTitle(), std::string(255, 'x'));
}

TEST_F(Menus, ChildrenAppearInTheOrderAddedAndTheEntryFollowsTheItem) {
  TMainMenu main(nullptr);
  TMenuItem* file = Item("&File");
  main.AddMenu(file);
  TMenuItem* a = Item("&Open");
  TMenuItem* b = Item("");
  TMenuItem* c = Item("Close");
  file->Add(a);
  file->Add(b);
  file->Add(c);
  file->Add(nullptr);
  LMenu* menu = file->GetLMenuObject();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"Open", "Menu Item", "Close"}));
  // The child list is newest first; each child knows its place.
  EXPECT_EQ(file->GetFirstChild(), c);
  EXPECT_EQ(c->GetNextSibling(), b);
  EXPECT_EQ(b->GetNextSibling(), a);
  EXPECT_EQ(int(a->MenuIndex), 0);
  EXPECT_EQ(int(c->MenuIndex), 2);
  EXPECT_EQ(c->GetMenuID(), menu->GetMenuID());
  EXPECT_EQ(menu->CommandFromIndex(3), c->GetCommand());

  // A new caption reaches the entry at the next update; the checked mark is
  // the bullet, and unchecking clears it at the next update.
  c->Caption = "&Shut";
  EXPECT_EQ(menu->Item(3).text, "Close");
  c->Checked = true;
  Update(file);
  EXPECT_EQ(menu->Item(3).text, "Shut");
  EXPECT_EQ(menu->Item(3).mark, bulletMark);
  c->Checked = false;
  Update(file);
  EXPECT_EQ(menu->Item(3).mark, noMark);

  // MenuIndex changes the number, not the entry.
  c->MenuIndex = 0;
  EXPECT_EQ(int(c->MenuIndex), 0);
  EXPECT_EQ(menu->IndexFromCommand(c->GetCommand()), 3);

  // Moving an item elsewhere takes its entry out; deleting one too.
  TMenuItem* edit = Item("Edit");
  main.AddMenu(edit);
  edit->Add(a);
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"Menu Item", "Shut"}));
  EXPECT_EQ(a->GetParentItem(), edit);
  EXPECT_EQ(b->GetNextSibling(), nullptr);
  std::erase(items, b);
  delete b;
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"Shut"}));
  EXPECT_EQ(file->GetFirstChild(), c);
  EXPECT_EQ(c->GetNextSibling(), nullptr);
}

TEST_F(Menus, SubmenusGetTheirOwnIdsAndHangOffTheirEntry) {
  TMainMenu main(nullptr);
  TMenuItem* file = Item("File");
  main.AddMenu(file);
  EXPECT_EQ(file->GetLMenuObject()->GetMenuID(), 257);
  TMenuItem* recent = Item("Recent");
  file->Add(Item("Open"));
  file->Add(recent);
  TMenuItem* one = Item("one.aws");
  recent->Add(one);
  recent->Add(Item("two.aws"));
  LMenu* sub = recent->GetLMenuObject();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetMenuID(), 171);
  EXPECT_EQ(Texts(sub), (std::vector<std::string>{"one.aws", "two.aws"}));
  LMenu* fileMenu = file->GetLMenuObject();
  EXPECT_EQ(fileMenu->GetItemCmd(2), hMenuCmd);
  EXPECT_EQ(fileMenu->GetItemMark(2), 171);
  EXPECT_EQ(fileMenu->Item(2).submenu, 171);
  LMenuBar* bar = main.GetLMenuBarObject();
  EXPECT_EQ(bar->FetchMenu(171), sub);
  EXPECT_EQ(bar->SubMenus().size(), 1u);
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"File"}));
  EXPECT_EQ(one->GetParentMenuBar(), &main);
  EXPECT_EQ(main.FindMenuItemFromCommand(one->GetCommand()), one);
  // The depth-first walk: title, its children newest first, their children.
  std::vector<TMenuItem*> walk;
  for (TMenuItem* i = main.GetFirstTitle(); i; i = main.FindNextMenuItem(i)) walk.push_back(i);
  EXPECT_EQ(walk.size(), 5u);
  EXPECT_EQ(walk[1], recent);
  EXPECT_EQ(walk[2]->GetParentItem(), recent);

  // An item outside any menu bar cannot become a submenu.
  TMenuItem* loose = Item("loose");
  TMenuItem* looseChild = Item("child");
  loose->Add(looseChild);
  EXPECT_EQ(loose->GetLMenuObject(), nullptr);
  EXPECT_EQ(looseChild->GetParentItem(), nullptr);

  // A submenu entry hidden and shown hangs its submenu again.
  recent->Visible = false;
  EXPECT_EQ(Texts(fileMenu), (std::vector<std::string>{"Open"}));
  recent->Visible = true;
  EXPECT_EQ(fileMenu->Item(2).submenu, 171);
  // Deleting the submenu's item takes its menu away.
  std::erase(items, recent);
  delete recent;
  EXPECT_EQ(bar->FetchMenu(171), nullptr);
  EXPECT_EQ(Texts(fileMenu), (std::vector<std::string>{"Open"}));
  EXPECT_EQ(one->GetParentItem(), nullptr);
}

TEST_F(Menus, MenuIdsSkipThoseInUseAndWrap) {
  LMenu used171(171, "a"), used172(172, "b");
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(true), 173);
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(true), 174);
  TMainMenu::sSubMenuID = 234;
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(true), 235);
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(true), 1);
  LMenu used2(2, "c");
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(true), 3);
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(false), 257);
  TMainMenu::sMenuID = 32765;
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(false), 32766);
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(false), 128);
  // Every id taken: the starting id comes back.
  std::vector<std::unique_ptr<LMenu>> all;
  for (int16_t id = 1; id <= 235; ++id) all.push_back(std::make_unique<LMenu>(id, ""));
  TMainMenu::sSubMenuID = 50;
  EXPECT_EQ(TMainMenu::AllocateUniqueMenuID(true), 50);
}

TEST_F(Menus, TitlesAreNumberedAndHiddenTitlesComeBackInPlace) {
  LMenuBar* screen = LMenuBar::GetCurrentMenuBar();
  TMainMenu main(nullptr);
  EXPECT_EQ(LMenuBar::GetCurrentMenuBar(), screen);
  TMenuItem* a = Item("A");
  TMenuItem* b = Item("B");
  TMenuItem* c = Item("");
  main.AddMenu(a);
  main.AddMenu(b);
  main.AddMenu(c);
  LMenuBar* bar = main.GetLMenuBarObject();
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"A", "B", "Menu"}));
  EXPECT_EQ(a->GetItemIndex(), 1);
  EXPECT_EQ(b->GetItemIndex(), 2);
  EXPECT_EQ(c->GetItemIndex(), 3);

  a->Visible = false;
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"B", "Menu"}));
  a->Visible = true;
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"A", "B", "Menu"}));
  a->Visible = false;
  b->Visible = false;
  a->Visible = true;
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"A", "Menu"}));
  b->Visible = true;
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"A", "B", "Menu"}));

  main.RemoveMenu(b);
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"A", "Menu"}));
  EXPECT_EQ(c->GetItemIndex(), 2);
  EXPECT_EQ(b->GetMenuBar(), nullptr);
  EXPECT_NE(b->GetLMenuObject(), nullptr);
  // A title deleted leaves the bar.
  std::erase(items, a);
  delete a;
  EXPECT_EQ(Titles(bar), (std::vector<std::string>{"Menu"}));
  EXPECT_EQ(main.GetFirstTitle(), c);
}

TEST_F(Menus, HiddenItemsComeBackInPlaceWithTheirKey) {
  TMainMenu main(nullptr);
  TMenuItem* file = Item("File");
  main.AddMenu(file);
  TMenuItem* one = Item("One");
  TMenuItem* two = Item("Two");
  TMenuItem* three = Item("Three");
  TMenuItem* four = Item("Four");
  for (TMenuItem* i : {one, two, three, four}) file->Add(i);
  three->SetItemCmd(U'T');
  EXPECT_EQ(three->GetItemCmd(), U'T');
  LMenu* menu = file->GetLMenuObject();
  three->Visible = false;
  EXPECT_FALSE(three->Visible);
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"One", "Two", "Four"}));
  EXPECT_EQ(main.GetLMenuBarObject()->MenuKey(U't'), 0);
  three->Visible = true;
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
  EXPECT_EQ(menu->Item(3).key, U'T');
  EXPECT_EQ(main.GetLMenuBarObject()->MenuKey(U't'), (menu->GetMenuID() << 16) | 3);
  // Showing a shown item or hiding a hidden one changes nothing.
  three->Visible = true;
  one->Visible = false;
  one->Visible = false;
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"Two", "Three", "Four"}));
  one->Visible = true;
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
}

TEST_F(Menus, RadioItemsExcludeEachOtherAcrossTheBar) {
  TMainMenu main(nullptr);
  TMenuItem* view = Item("View");
  TMenuItem* format = Item("Format");
  main.AddMenu(view);
  main.AddMenu(format);
  TMenuItem* small = Item("Small");
  TMenuItem* large = Item("Large");
  TMenuItem* other = Item("Other group");
  TMenuItem* plain = Item("Plain");
  view->Add(small);
  format->Add(large);
  format->Add(other);
  format->Add(plain);
  for (TMenuItem* i : {small, large, other}) i->RadioItem = 1;
  small->GroupIndex = 1;
  large->GroupIndex = 1;
  other->GroupIndex = 2;
  other->Checked = true;

  EXPECT_TRUE(main.ObeyCommand(small->GetCommand(), nullptr));
  EXPECT_TRUE(small->Checked);
  EXPECT_TRUE(main.ObeyCommand(large->GetCommand(), nullptr));
  EXPECT_TRUE(large->Checked);
  EXPECT_FALSE(small->Checked);
  EXPECT_TRUE(other->Checked);
  // Group 0 and items that are no radio items are not checked by choosing.
  plain->RadioItem = 1;
  EXPECT_TRUE(main.ObeyCommand(plain->GetCommand(), nullptr));
  EXPECT_FALSE(plain->Checked);
  // Outside a menu bar checking changes the item alone.
  TMenuItem* loose = Item("loose");
  loose->RadioItem = 1;
  loose->GroupIndex = 1;
  loose->Checked = true;
  EXPECT_TRUE(large->Checked);
  EXPECT_TRUE(loose->Checked);

  // Commands no item holds.
  EXPECT_FALSE(main.ObeyCommand(4711, nullptr));
  bool enabled = true, usesMark = true;
  uint16_t mark = 7;
  std::string name = "kept";
  main.FindCommandStatus(4711, enabled, usesMark, mark, &name);
  EXPECT_TRUE(enabled && usesMark);
  EXPECT_EQ(mark, 7);
  EXPECT_EQ(name, "kept");
  large->Enabled = 0;
  main.FindCommandStatus(large->GetCommand(), enabled, usesMark, mark, &name);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(mark, bulletMark);
}

TEST_F(Menus, AnActiveFormsMenuBarIsShownAndItsItemsRunTheirHandlers) {
  TForm* form = NewForm();
  auto* main = new TMainMenu(form);
  TMenuItem* file = Item("&File");
  main->AddMenu(file);
  TMenuItem* hello = Item("&Hello");
  TMenuItem* off = Item("Off");
  file->Add(hello);
  file->Add(off);
  off->Enabled = 0;
  hello->SetItemCmd(U'H');
  Clicks clicks;
  hello->OnClick = NotifyEventHandler(&clicks, &Clicks::Click);
  off->OnClick = NotifyEventHandler(&clicks, &Clicks::Click);
  form->Menu = main;
  ShowAndRun(form);
  EXPECT_EQ(LMenuBar::GetCurrentMenuBar(), main->GetLMenuBarObject());
  int16_t id = file->GetLMenuObject()->GetMenuID();
  // The bar comes to the screen at idle time; its states are asked as a
  // menu opens.
  host.AdvanceTicks(30);
  app->UseIdleTime(EventRecord{});
  ASSERT_FALSE(host.ChooseMenuItem(id, 2));
  ASSERT_EQ(host.menu_bar().size(), 1u);
  EXPECT_EQ(host.menu_bar()[0].title, "File");
  EXPECT_EQ(host.menu_bar()[0].items[0].text, "Hello");
  EXPECT_FALSE(host.menu_bar()[0].items[1].enabled);
  ASSERT_TRUE(host.ChooseMenuItem(id, 1));
  Run();
  EXPECT_EQ(clicks.log.joined(), "Hello");
  host.Key(kVK_ANSI_H, U'h', cmdKey);
  Run();
  EXPECT_EQ(clicks.log.joined(), "Hello Hello");
  // The form going leaves the main menu; the bar goes with the menu.
  delete main;
  EXPECT_EQ(form->GetProperty_Menu(), nullptr);
  EXPECT_EQ(LMenuBar::GetCurrentMenuBar(), nullptr);
  EXPECT_EQ(file->GetMenuBar(), nullptr);
}

TEST_F(Menus, APopupPerformsItsEnabledChild) {
  TForm* form = NewForm();
  ShowAndRun(form);
  auto* popup = new TPopupMenu(form);
  TMenuItem* cut = Item("Cu&t");
  TMenuItem* copy = Item("&Copy");
  TMenuItem* paste = Item("Paste");
  popup->Add(cut);
  popup->Add(copy);
  popup->Add(paste);
  copy->Checked = true;
  paste->Enabled = 0;
  Clicks clicks;
  for (TMenuItem* i : {cut, copy, paste}) i->OnClick = NotifyEventHandler(&clicks, &Clicks::Click);
  struct Opened {
    int count = 0;
    void Popup(TObject*) { ++count; }
  } opened;
  popup->OnPopup = NotifyEventHandler(&opened, &Opened::Popup);

  host.ScriptPopUpChoice(2);
  popup->Popup(300, 200);
  EXPECT_EQ(opened.count, 1);
  ASSERT_EQ(host.shownPopUps.size(), 1u);
  const auto& shown = host.shownPopUps[0];
  EXPECT_EQ(shown.where, MakePoint(300, 200));
  ASSERT_EQ(shown.menu.items.size(), 3u);
  EXPECT_EQ(shown.menu.items[0].text, "Cut");
  EXPECT_EQ(shown.menu.items[1].mark, bulletMark);
  EXPECT_FALSE(shown.menu.items[2].enabled);
  EXPECT_EQ(clicks.log.joined(), "Copy");

  // The disabled child, nothing chosen, an item out of range: nothing.
  host.ScriptPopUpChoice(3);
  popup->Popup(0, 0);
  popup->Popup(0, 0);
  host.ScriptPopUpChoice(9);
  popup->Popup(0, 0);
  EXPECT_EQ(clicks.log.joined(), "Copy");
  // A child whose number was moved is found by its number.
  cut->MenuIndex = 2;
  host.ScriptPopUpChoice(3);
  popup->Popup(0, 0);
  EXPECT_EQ(clicks.log.joined(), "Copy Cut");
  delete popup;
}

// A click whose mouse-down showed a pop-up menu (a context menu) is the
// menu's: the control clicked does not take it as its own too.
TEST_F(Menus, AClickThatShowedAPopupIsThePopups) {
  TForm* form = NewForm();
  auto* box = new TCheckBox(form);
  box->Parent = form;
  box->Left = 10;
  box->Top = 10;
  box->Caption = "Check";
  auto* popup = new TPopupMenu(form);
  struct Context {
    TPopupMenu* popup;
    void Down(TObject*, TMouseButton, TShiftState shift, int, int) {
      if (shift & ssCtrl) popup->Popup(0, 0);
    }
  } context{popup};
  box->OnMouseDown = MouseEventHandler(&context, &Context::Down);
  ShowAndRun(form);
  host.Click(form->GetMacWindow(), CentreOf(box), controlKey);
  Run();
  EXPECT_EQ(host.shownPopUps.size(), 1u);
  EXPECT_FALSE(box->Checked) << "the box took the menu's click";
  // An ordinary click is the box's.
  host.AdvanceTicks(100);
  host.Click(form->GetMacWindow(), CentreOf(box));
  Run();
  EXPECT_TRUE(box->Checked);
  delete popup;
}

TEST_F(Menus, APopupOfAMenuResourceSendsItsCommandsToTheTarget) {
  ResourceStore::SetText(ResKind::kMenu, 3001, "menu 3001 \"ctx\"\nitem \"Undo\" cmd=11\nitem \"Quit\" cmd=10\n");
  TPopupMenu popup(nullptr, 3001);
  EXPECT_EQ(popup.LMenu::GetMenuID(), 3001);
  EXPECT_EQ(popup.CountItems(), 2);
  host.ScriptPopUpChoice(1);
  popup.Popup(10, 10);  // Undo: not enabled by the application
  EXPECT_TRUE(app->commands.empty());
  host.ScriptPopUpChoice(2);
  popup.Popup(10, 10);
  EXPECT_EQ(app->commands, (std::vector<CommandT>{cmd_Quit}));
  // Without the resource: an empty menu of that id.
  TPopupMenu empty(nullptr, 3002);
  EXPECT_EQ(empty.CountItems(), 0);
  TPopupMenu standard(nullptr);
  EXPECT_EQ(standard.LMenu::GetMenuID(), TPopupMenu::kEmptyMenuID);
}

TEST(MenuText, CutsAt255BytesOnACharacterBoundary) {
  EXPECT_EQ(MenuText(std::string(255, 'a')).size(), 255u);
  EXPECT_EQ(MenuText(std::string(256, 'a')).size(), 255u);
  std::string s = std::string(254, 'a') + "\u00e9" + "b";  // é across bytes 255 and 256
  EXPECT_EQ(MenuText(s), std::string(254, 'a'));
  EXPECT_EQ(MarkGlyph(bulletMark), "\u2022");
  EXPECT_EQ(MarkGlyph(checkMark), "\u2713");
  EXPECT_EQ(MarkGlyph(noMark), "");
}

}  // namespace
}  // namespace zolt
