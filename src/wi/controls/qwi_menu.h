// The Menu object (class 21): one menu or menu command. Under a window it is
// a title of the form's menu bar, under another Menu an item of that menu
// (a submenu once it has items of its own), at the top level a pop-up menu
// that APL shows on request. Choosing an item queues "onClick" for the item
// and "onMenu" (its title's place and the item's path) for the window or
// system object that holds the menu tree.
#pragma once

#include "wi/core/qwi_obj.h"

namespace zolt {

class TMenuItem;
class TPopupMenu;

class QwiMenu : public QwiObj {
 public:
  QwiMenu(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiMenu() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  void OnClickHandler(TObject*) override;
  virtual void OnPopupHandler(TObject*);

  TMenuItem* item() const { return item_; }
  TPopupMenu* popup() const { return popup_; }
  // The item's path below its top menu (the place in each menu from the
  // item up, two decimal digits a level) and the top menu's place in its
  // menu bar (0 for a pop-up), as "onMenu" reports them; the top menu.
  QwiMenu* MenuPath(int32_t& position, int32_t& path);

 private:
  int set_own(_QwiProperty number, const uint8_t* value);
  int set_visible(const uint8_t* value);
  int set_order(const uint8_t* value);
  int set_shortcut(const uint8_t* value);
  int show_popup(const uint8_t* value);
  // The menu bar shows a change at once while its window is active.
  void refresh_menu_bar();

  TMenuItem* item_ = nullptr;    // owned
  TPopupMenu* popup_ = nullptr;  // owned
  bool style_ = false;           // clicks toggle the check mark
};

}  // namespace zolt
