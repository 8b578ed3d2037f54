// TMainMenu as forms and the application use it: a form's own menu bar,
// offered the form's menu commands first and installed as the visible menu
// bar while the form is active. Here it holds its framework menu bar and
// answers no command; its items and titles are built over it.
#pragma once

#include <cstdint>
#include <string>

#include "forms/component.h"
#include "platform/commander.h"

namespace zolt {

class LMenuBar;

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner) : TComponent(owner) {}

  virtual void UpdateMenuItems() {}
  // Whether an item of the bar holds the command (and performed it).
  virtual bool ObeyCommand(CommandT, void*) { return false; }
  // The state of the command's item; nothing set when no item has it.
  virtual void FindCommandStatus(CommandT, bool&, bool&, uint16_t&, std::string*) {}
  // The bar as installed on the screen, and the framework's object for it:
  // one object here.
  virtual LMenuBar* GetMacMenuBarHandle() { return mMenuBar; }
  virtual LMenuBar* GetLMenuBarObject() { return mMenuBar; }
  void SetMenuBarObject(LMenuBar* bar) { mMenuBar = bar; }

 protected:
  LMenuBar* mMenuBar = nullptr;
};

}  // namespace zolt
