// TPopupMenu: a context menu. It is a hidden framework pop-up button, the
// framework menu it shows (read from menu resource menuID, 150 for an empty
// one) and a TMenuItem that is the root of its items, which may head
// submenus of their own at any depth. Popup(x, y) shows it at a global point
// and performs the chosen entry: the click of the enabled item at that
// position of the menu or submenu chosen in, or, for a menu of the
// resource's own commands, the command sent to the target.
#pragma once

#include "forms/menu_item.h"
#include "platform/controls.h"
#include "platform/menus.h"

namespace zolt {

class TPopupMenu : public LPopupButton, public LMenu, public TMenuItem {
 public:
  static constexpr int16_t kEmptyMenuID = 150;
  // A missing menu resource gives an empty menu of that id.
  TPopupMenu(TComponent* owner, int16_t menuID = kEmptyMenuID);
  ~TPopupMenu() override;

  // The menu's entries brought up to date: from the children's states, or,
  // for a menu without children, from the target's command states.
  void UpdateMenuItems();
  // OnPopup, the update, then the menu at the global point (x, y).
  void Popup(int x, int y);
  // How many menus Popup has shown in the program's run (a mouse-down that
  // showed one has had its click taken by it).
  static unsigned Shown() { return sShown; }

  NotifyEventHandler OnPopup;

 private:
  static inline unsigned sShown = 0;
};

}  // namespace zolt
