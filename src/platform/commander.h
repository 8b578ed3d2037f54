// The commander chain: objects that take keys and menu commands. One
// commander is the target; it and its super-commanders up to the
// application are on duty. Keys and commands go to the target first and
// climb the chain until one handles them. A commander that goes off duty
// remembers which of its sub-commanders was on duty (its latent
// sub-commander), so that the target comes back there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/events.h"

namespace zolt {

using CommandT = int32_t;

// Commands of the framework.
inline constexpr CommandT cmd_Nothing = 0;
inline constexpr CommandT cmd_About = 1;
inline constexpr CommandT cmd_New = 2;
inline constexpr CommandT cmd_Open = 3;
inline constexpr CommandT cmd_Close = 4;
inline constexpr CommandT cmd_Save = 5;
inline constexpr CommandT cmd_SaveAs = 6;
inline constexpr CommandT cmd_Revert = 7;
inline constexpr CommandT cmd_PageSetup = 8;
inline constexpr CommandT cmd_Print = 9;
inline constexpr CommandT cmd_Quit = 10;
inline constexpr CommandT cmd_Undo = 11;
inline constexpr CommandT cmd_Cut = 12;
inline constexpr CommandT cmd_Copy = 13;
inline constexpr CommandT cmd_Paste = 14;
inline constexpr CommandT cmd_Clear = 15;
inline constexpr CommandT cmd_SelectAll = 16;
inline constexpr CommandT cmd_Preferences = 27;

// Messages that go up the chain like commands: a command's status is
// asked (with an SCommandStatus), an action is posted (an LAction).
inline constexpr CommandT msg_CommandStatus = 816;
inline constexpr CommandT msg_PostAction = 817;

struct SCommandStatus {
  CommandT command = cmd_Nothing;
  bool* enabled = nullptr;
  bool* usesMark = nullptr;
  uint16_t* mark = nullptr;
  std::string* name = nullptr;
};

class LAction;

// A menu item without a command of its own stands for its menu and item:
// the synthetic command -(menu << 16 | item).
CommandT SyntheticCommandFor(int16_t menuID, int16_t item);
bool IsSyntheticCommand(CommandT command, int16_t& menuID, int16_t& item);

class LCommander {
 public:
  LCommander();
  explicit LCommander(LCommander* super);
  LCommander(const LCommander&) = delete;
  LCommander& operator=(const LCommander&) = delete;
  virtual ~LCommander();

  LCommander* GetSuperCommander() const { return mSuperCommander; }
  void SetSuperCommander(LCommander* super);
  const std::vector<LCommander*>& GetSubCommanders() const { return mSubCommanders; }
  LCommander* GetLatentSub() const { return mLatentSub; }
  void SetLatentSub(LCommander* sub);

  bool IsOnDuty() const { return mOnDuty; }
  bool IsTarget() const { return sTarget == this; }
  static LCommander* GetTarget() { return sTarget; }
  // Makes a new target; false when the old target or the new one refuses.
  static bool SwitchTarget(LCommander* newTarget);
  // Makes the target without asking anyone.
  static void ForceTargetSwitch(LCommander* newTarget);
  // Makes the deepest latent sub-commander the target.
  virtual void RestoreTarget();
  static LCommander* GetDefaultCommander() { return sDefaultCommander; }
  static void SetDefaultCommander(LCommander* c) { sDefaultCommander = c; }
  static bool GetUpdateCommandStatus() { return sUpdateCommandStatus; }
  static void SetUpdateCommandStatus(bool b) { sUpdateCommandStatus = b; }

  virtual bool AllowBeTarget(LCommander* newTarget);
  virtual bool AllowDontBeTarget(LCommander* newTarget);

  // Commands: the attachments of a commander that is a pane see them first
  // and may keep them from ObeyCommand, which passes what it does not know
  // to its super-commander's ProcessCommand. Command status goes the same
  // way, the attachments seeing msg_CommandStatus.
  bool ProcessCommand(CommandT command, void* param = nullptr);
  virtual bool ObeyCommand(CommandT command, void* param);
  void ProcessCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark, std::string* name);
  virtual void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                 std::string* name);
  // Hands a change just made up the chain for undoing; deleted when no one
  // takes it.
  void PostAction(LAction* action);
  // Keys: the same way up the chain; true when handled.
  bool ProcessKeyPress(const EventRecord& e);
  virtual bool HandleKeyPress(const EventRecord& e);

 protected:
  virtual void BeTarget() {}
  virtual void DontBeTarget() {}
  virtual void PutOnDuty(LCommander*) {}
  virtual void TakeOffDuty() {}

  static LCommander* sTarget;
  static LCommander* sDefaultCommander;
  static bool sUpdateCommandStatus;

 private:
  void go_on_duty(LCommander* newTarget);
  void go_off_duty();
  LCommander* mSuperCommander = nullptr;
  std::vector<LCommander*> mSubCommanders;
  LCommander* mLatentSub = nullptr;
  bool mOnDuty = false;
};

// A commander whose sub-commanders take turns as target with Tab and
// Shift-Tab.
class LTabGroup : public LCommander {
 public:
  using LCommander::LCommander;
  bool HandleKeyPress(const EventRecord& e) override;
  // Whether a sub-commander may take the focus by Tab (panes: visible and
  // enabled).
  virtual bool CanTabTo(LCommander* c) const;
  // Moves to the next (or previous) sub-commander after the current one.
  void RotateTarget(bool backward);
};

}  // namespace zolt
