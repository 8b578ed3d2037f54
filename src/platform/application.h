// The application: the top of the commander chain, the event loop over the
// host, the dispatch of events to windows and the target, idle time for
// periodicals, the menu bar and its commands, and quitting.
#pragma once

#include <memory>

#include "platform/commander.h"
#include "platform/events.h"
#include "platform/menus.h"

namespace zolt {

class LWindow;
class HostWindow;

enum EProgramState { programState_StartingUp, programState_ProcessingEvents, programState_Quitting };

class LApplication : public LCommander {
 public:
  LApplication();
  ~LApplication() override;
  static LApplication* GetApplication() { return sApplication; }

  // Builds the menu bar, initialises, then processes events until quitting.
  virtual void Run();
  virtual void Initialize() {}
  // The menu bar from menu bar 128 of the resource store, when there is one.
  virtual void MakeMenuBar();
  LMenuBar* GetMenuBar() const { return mMenuBar.get(); }
  void SetMenuBarObject(std::unique_ptr<LMenuBar> bar);

  // One pass of the loop: the next event, or idle time when none comes
  // within the sleep time; repeaters get time on every pass.
  void ProcessNextEvent();
  // One pass of a modal loop, as ProcessNextEvent, except that it waits for
  // the next event rather than spinning: before the idle work the sleep time
  // becomes kModalSleepTicks, and only idle work that has work waiting (tasks
  // to run) sets it lower again; idle work that serves nothing while the
  // window is up (the window was opened by that very work) leaves the loop
  // asleep until an event comes or the caret is to blink. `quietSince` is the
  // tick of the loop's last event (the loop starts it at its start). False
  // once nobody answers: the host is not attended and no event has come for
  // kUnansweredTicks; the loop then takes its window's cancel or default
  // answer.
  bool ProcessModalEvent(uint32_t& quietSince);
  static constexpr uint32_t kModalSleepTicks = 10;
  static constexpr uint32_t kUnansweredTicks = 3600;
  bool EventAvail() const;
  virtual void DispatchEvent(const EventRecord& e);
  virtual void EventMouseDown(const EventRecord& e);
  virtual void EventMouseUp(const EventRecord& e);
  virtual void EventKeyDown(const EventRecord& e);
  // Where a key goes: the target, or, for a key typed into a window that is
  // not the active one, the commander that has that window's keys.
  LCommander* KeyTarget(const EventRecord& e);
  // The window a key was typed into, where the host follows the typing
  // (Host::follows_typing); null elsewhere (keys then belong to the target).
  static LWindow* TypedInto(const EventRecord& e);
  virtual void EventAutoKey(const EventRecord& e);
  virtual void EventKeyUp(const EventRecord& e);
  virtual void EventUpdate(const EventRecord& e);
  virtual void EventActivate(const EventRecord& e);
  virtual void EventOS(const EventRecord& e);
  virtual void EventSuspend(const EventRecord&) {}
  virtual void EventResume(const EventRecord&) {}
  virtual void EventWindowRequest(const EventRecord& e);
  // The wheel: to the window under the mouse, unless a modal window is in
  // front of it. Shift turns the wheel's steps sideways.
  virtual void EventWheel(const EventRecord& e);
  virtual void UseIdleTime(const EventRecord& e);
  virtual void AdjustCursor(const EventRecord& e);

  // Menus. The current menu bar is the active window's (the window of the
  // target, MenuBarWindow): command states from the target, then shown in
  // that window. Every window shows its own bar, the menus it has when it
  // is the active one: a window whose bar may have changed while another
  // was active (LWindow::MenuBarChanged) is given its bar again at the next
  // update, read while its bar is borrowed (BorrowMenuBar) with the states
  // its own commanders give. A choice in a window's bar goes to
  // ClickMenuBar, which sends its command to that window's target.
  virtual void UpdateMenus();
  virtual void ClickMenuBar(const EventRecord& e);
  // As if the item had been chosen from the menu bar.
  void SelectMenuItem(int16_t menuID, int16_t item);
  // Gives the host, and the window whose bar it is, the current menu bar
  // as it stands.
  void PublishMenuBar();
  // A window's own bar, read and given to it now.
  void PublishMenuBarOf(LWindow* w);
  // A menu of a host window's bar is about to open (null: the host's own).
  virtual void MenuOpening(HostWindow* w);
  // The window whose menu bar is the current one: the window of the
  // target; null when the target is in none.
  static LWindow* MenuBarWindow();

  // Makes a window's bar current while its menus are read or chosen from
  // (the window's InstallMenuBar), and gives the current bar back after.
  virtual void BorrowMenuBar(LWindow* w);
  virtual void ReturnMenuBar();

  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  virtual void DoQuit(int32_t saveOption = 0);
  EProgramState GetState() const { return mState; }
  void SetState(EProgramState s) { mState = s; }
  uint32_t GetSleepTime() const { return mSleepTime; }
  void SetSleepTime(uint32_t ticks) { mSleepTime = ticks; }

  // The frontmost visible window that is not floating, or null.
  static LWindow* FrontWindow();
  // The window a mouse event concerns.
  static LWindow* WindowOf(const EventRecord& e);

 protected:
  EProgramState mState = programState_StartingUp;
  uint32_t mSleepTime = 6;
  std::unique_ptr<LMenuBar> mMenuBar;
  bool mBorrowing = false;

 private:
  // Menu item states from a target's commander chain.
  void update_states(LMenuBar& bar, LCommander* target);
  void publish_stale_menu_bars();
  // The command of a menu choice or key equivalent in window w's own bar,
  // and the commander it goes to.
  CommandT command_of_window(LWindow* w, const EventRecord& e, bool key, int32_t& choice, LCommander*& target);
  static LApplication* sApplication;
  LMenuBar* mBorrowedFrom = nullptr;
  bool mBorrowedUpdate = false;
};

// Where the keys of a window go when it is not the active one: the end of
// its chain of latent sub-commanders.
LCommander* WindowKeysTarget(LWindow* w);

// The menu bar is shown again at the next idle time; at once.
void InvalMenuBar();
void DrawMenuBar();

}  // namespace zolt
