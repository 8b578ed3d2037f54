// The menu channel's platform halves (sub-file 2): menus 10 to 19 defined
// from a title and items in the task's slots, further menus by id, the
// enabling and checking of items, standard menus hidden from the task's
// menu bar, the bar cleared or restored, and the last pick of an APL menu.
// Each task keeps a copy of its menu bar, made current before every
// operation that touches the bar and taken again after a change.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/translate.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/window.h"
#include "ide/shell/zolt_app.h"
#include "platform/application.h"
#include "platform/host.h"
#include "platform/menus.h"
#include "platform/scrap.h"
#include "platform/window.h"
#include "task/apl_task.h"
#include "task/host_channels.h"
#include "task/task_entry.h"
#include "wi/channels/menu.h"
#include "wi/channels/values.h"
#include "wi/channels/host_channels.h"

namespace zolt {

// The creation serial of the next defined menu; back to 0 when the menu
// bar is restored.
int32_t gMenuCreationOrderCookie = 0;

namespace {

constexpr int32_t kFirstSlot = 10, kLastSlot = 19;
constexpr int32_t kStandardMenus = 10;
constexpr size_t kLongestText = 255;
constexpr uint8_t kReturn = 13, kEscape = 27;
enum MenuWrite : int32_t {
  kRestore = 101, kRedraw = 102, kClearBar = 103, kDeleteMenu = 104, kEnableItem = 105, kCheckItem = 106,
  kMenuById = 107,
};
constexpr int32_t kLastPick = 100;

// The channel's objects of one task.
struct TaskMenus {
  std::array<std::unique_ptr<LMenu>, 10> slots;
  std::vector<std::unique_ptr<LMenu>> others;  // menus made by id (107)
  std::vector<std::unique_ptr<LMenu>> parked;  // menus a bar owned, taken out of it
  // The task's menu bar: its menus in order, each with its id so that a
  // menu that has gone is known without touching it.
  bool has_bar = false;
  std::vector<std::pair<int16_t, LMenu*>> bar;
};

TaskMenus& menus_of(ClientTaskVars& v) {
  if (!v.channel_menus) v.channel_menus = std::make_shared<TaskMenus>();
  return *static_cast<TaskMenus*>(v.channel_menus.get());
}

LMenuBar* current_bar() {
  if (LMenuBar* b = LMenuBar::GetCurrentMenuBar()) return b;
  LApplication* app = LApplication::GetApplication();
  return app ? app->GetMenuBar() : nullptr;
}

// Takes a menu out of the bar; one the bar owned is kept aside.
void take_out(LMenuBar& bar, LMenu* menu, TaskMenus& m) {
  if (bar.FetchMenu(menu->GetMenuID()) == menu)
    if (std::unique_ptr<LMenu> owned = bar.RemoveMenu(menu->GetMenuID())) {
      m.parked.push_back(std::move(owned));
      return;
    }
  bar.RemoveMenu(menu);
}

// The task's menu bar installed, or the current bar made the task's.
void make_current(LMenuBar& bar, TaskMenus& m) {
  if (!m.has_bar) {
    m.has_bar = true;
    for (LMenu* menu : bar.Menus()) m.bar.emplace_back(menu->GetMenuID(), menu);
    return;
  }
  std::vector<LMenu*> wanted;
  for (const auto& [id, menu] : m.bar)
    if (GetMenuHandle(id) == menu) wanted.push_back(menu);
  const std::vector<LMenu*> shown = bar.Menus();
  for (LMenu* menu : shown)
    if (std::find(wanted.begin(), wanted.end(), menu) == wanted.end()) take_out(bar, menu, m);
  for (LMenu* menu : wanted) bar.InstallMenu(menu, 0);
}

// The standard menus changed: every window's bar shows them anew.
void every_bar_changed() {
  if (Host* host = CurrentHost())
    for (HostWindow* hw : host->Windows())
      if (LWindow* w = LWindow::FetchWindowObject(hw)) w->MenuBarChanged();
}

// The task's copy of the bar after a change.
void keep_bar(LMenuBar& bar, TaskMenus& m) {
  m.bar.clear();
  for (LMenu* menu : bar.Menus()) m.bar.emplace_back(menu->GetMenuID(), menu);
  m.has_bar = true;
  InvalMenuBar();
  every_bar_changed();
}

APLShellRegistry* shell_of(APLTask* t) { return t ? dynamic_cast<APLShellRegistry*>(t->shell.get()) : nullptr; }

// Has the environment build its bar again for the front window's kind.
void rebuild_standard_bar(APLTask* t) {
  CZOLT* app = CZOLT::Get();
  if (!app) return;
  int kind = kSessionWindow;
  if (auto* w = dynamic_cast<TAPLShellWindow*>(app->GetFrontForm()); w && w->WindowType != kNoWindowKind)
    kind = w->WindowType;
  app->SetZOLTMenuBar(kind, true, shell_of(t));
  every_bar_changed();
}

// A menu from a menu text (internal code): the title up to the first
// return or "<", then the items between the following ones. 0, or 12 for a
// bad text, 20 for a title too long, 68 when no menu can be made.
int build_menu(int16_t id, const uint8_t* chars, uint64_t n, std::unique_ptr<LMenu>& out) {
  const uint8_t less = fontin('<');
  const auto separator = [&](uint8_t c) { return c == kReturn || c == less; };
  uint64_t at = 0;
  while (at < n && !separator(chars[at])) ++at;
  if (at >= kLongestText + 1) return kChLength;
  if (at >= n) return kChDomain;
  std::vector<uint8_t> title;
  for (uint64_t i = 0; i < at; ++i) title.push_back(fontout(chars[i]));
  try {
    out = std::make_unique<LMenu>(id, FontTextToUTF8(title));
  } catch (...) {
    return kChFileIO;
  }
  ++at;
  while (at <= n) {
    std::vector<uint8_t> item;
    while (at < n && !separator(chars[at])) {
      if (chars[at] == kEscape) {
        if (at + 2 >= n) {
          out.reset();
          return kChDomain;
        }
        item.insert(item.end(), chars + at, chars + at + 3);
        at += 3;
        continue;
      }
      item.push_back(fontout(chars[at++]));
    }
    ++at;
    if (item.size() > kLongestText) {
      out.reset();
      return kChDomain;
    }
    if (!item.empty()) AppendMenu(*out, FontTextToUTF8(item));
  }
  return kChOk;
}

bool char_vector(const uint8_t* value) {
  const ImageView v(value);
  return v.character() && v.rank == 1;
}

int define_menu(APLTask* t, ClientTaskVars& vars, LMenuBar& bar, int32_t id, const uint8_t* value) {
  if (!char_vector(value) || id < kFirstSlot || id > kLastSlot) return kChDomain;
  TaskMenus& m = menus_of(vars);
  make_current(bar, m);
  const size_t slot = size_t(id - kFirstSlot);
  if (LMenu* old = bar.FetchMenu(int16_t(id))) take_out(bar, old, m);
  m.slots[slot].reset();
  vars.user_menus[slot] = {0, gMenuCreationOrderCookie++};
  const ImageView v(value);
  std::unique_ptr<LMenu> menu;
  const int rc = build_menu(int16_t(id), v.data, v.count, menu);
  if (rc != kChOk) {
    keep_bar(bar, m);
    return rc;
  }
  bar.InstallMenu(menu.get(), 0);
  m.slots[slot] = std::move(menu);
  vars.user_menus[slot].present = 1;
  keep_bar(bar, m);
  (void)t;
  return kChOk;
}

}  // namespace

int menu_channel_write(APLTask* t, int32_t subcode, int32_t a, int32_t b, const uint8_t* value) {
  ClientTaskVars& vars = t ? t->client_vars : gui_globals;
  if (subcode == kRestore) {
    return restore_menu_bar(t);
  }
  const bool known = (subcode >= kFirstSlot && subcode <= kLastSlot) || (subcode >= kRedraw && subcode <= kMenuById);
  if (!known) return kChNonce;
  int rc = kChNonce;
  const bool done = on_main(t, [&] {
    LMenuBar* bar = current_bar();
    if (!bar) return;  // no menu bar on this host
    TaskMenus& m = menus_of(vars);
    if (subcode >= kFirstSlot && subcode <= kLastSlot) {
      rc = define_menu(t, vars, *bar, subcode, value);
      return;
    }
    switch (subcode) {
      case kRedraw:
        DrawMenuBar();
        rc = kChOk;
        return;
      case kClearBar: {
        make_current(*bar, m);
        const std::vector<LMenu*> shown = bar->Menus();
        for (LMenu* menu : shown) take_out(*bar, menu, m);
        const std::vector<LMenu*> hier = bar->SubMenus();
        for (LMenu* menu : hier) take_out(*bar, menu, m);
        keep_bar(*bar, m);
        vars.last_menu_id = vars.last_menu_item = vars.last_menu_choice = 0;
        rc = kChOk;
        return;
      }
      case kDeleteMenu: {
        int32_t id = 0;
        if (!image_one_integer(value, id) || id < 0) {
          rc = kChDomain;
          return;
        }
        make_current(*bar, m);
        if (id < kStandardMenus) {
          vars.hidden_standard_menus |= 1u << id;
          rebuild_standard_bar(t);
          if (LMenuBar* now = current_bar()) keep_bar(*now, m);
        } else {
          if (LMenu* menu = bar->FetchMenu(int16_t(id))) take_out(*bar, menu, m);
          if (id <= kLastSlot) {
            m.slots[size_t(id - kFirstSlot)].reset();
            vars.user_menus[size_t(id - kFirstSlot)].present = 0;
          }
          keep_bar(*bar, m);
        }
        rc = kChOk;
        return;
      }
      case kEnableItem:
      case kCheckItem: {
        std::vector<int32_t> n;
        if (!image_integers(value, n)) {
          rc = kChDomain;
          return;
        }
        if (n.size() != 3) {
          rc = kChLength;
          return;
        }
        make_current(*bar, m);
        LMenu* menu = bar->FetchMenu(int16_t(n[0]));
        if (!menu) {
          rc = kChNotFound;
          return;
        }
        const int16_t item = int16_t(n[1]);
        if (subcode == kEnableItem) {
          if (n[2] != 0)
            menu->EnableItem(item);
          else
            menu->DisableItem(item);
        } else {
          menu->SetItemMark(item, n[2] != 0 ? checkMark : noMark);
        }
        InvalMenuBar();
        rc = kChOk;
        return;
      }
      case kMenuById: {
        if (!char_vector(value) || a <= kLastSlot) {
          rc = kChDomain;
          return;
        }
        const ImageView v(value);
        rc = kChOk;
        if (v.count == 0) return;
        make_current(*bar, m);
        std::unique_ptr<LMenu> menu;
        rc = build_menu(int16_t(a), v.data, v.count, menu);
        if (rc != kChOk) return;
        bar->InstallMenu(menu.get(), int16_t(b));
        m.others.push_back(std::move(menu));
        keep_bar(*bar, m);
        return;
      }
      default: return;
    }
  });
  return done ? rc : kChFileIO;
}

int restore_menu_bar(APLTask* t) {
  ClientTaskVars& vars = t ? t->client_vars : gui_globals;
  on_main(t, [&] {
    if (vars.channel_menus) {
      TaskMenus& m = menus_of(vars);
      for (auto& slot : m.slots) slot.reset();
      m.others.clear();
      m.parked.clear();
      m.bar.clear();
      m.has_bar = false;
    }
    vars.user_menus.fill({});
    vars.task_menu_bar = nullptr;
    vars.hidden_standard_menus = 0;
    if (CZOLT* app = CZOLT::Get()) {
      app->SetMenuBar(nullptr);
      rebuild_standard_bar(t);
    }
    gMenuCreationOrderCookie = 0;
  });
  return kChOk;
}

int menu_channel_read(APLTask* t, int32_t subcode, uint8_t* result, int32_t space) {
  if (subcode != kLastPick) return kChNonce;
  if (space < 24) return kChWsFull;
  ClientTaskVars& vars = t ? t->client_vars : gui_globals;
  const std::vector<int32_t> pick = {vars.last_menu_id, vars.last_menu_item};
  vars.last_menu_id = vars.last_menu_item = vars.last_menu_choice = 0;
  return put_integer_vector(result, space, pick);
}

int mac_restore_menu_bar() { return restore_menu_bar(entry::find_my_task()); }

ZOLT_CHANNEL_READ(mac_r1000_menu) { return menu_channel_read(entry::find_my_task(), subcode, result, space); }

ZOLT_CHANNEL_WRITE(mac_w1000_menu) { return menu_channel_write(entry::find_my_task(), subcode, a, b, value); }

}  // namespace zolt
