// TApplication: the form layer's application object, the framework's
// application (event loop, commander chain, menu bar) joined with a
// component and an idler. It routes keys to the front form and its controls
// (default and cancel buttons, tab order, function keys, key handlers),
// switches the menu bar when forms with menus of their own come to the
// front, lets events through during long work (ProcessMessages) and shows
// message boxes. Exactly one exists; the environment's application derives
// from it. TScreen is the screen object (its cursor overrides every
// component's while it is not 0); TMouse gives the mouse position.
#pragma once

#include <array>
#include <cstdint>

#include "forms/component.h"
#include "forms/rect.h"
#include "platform/application.h"
#include "platform/periodical.h"

namespace zolt {

class TButton;
class TForm;
class TMainMenu;
class TScreen;

class TApplication : public LApplication, public TComponent, public LPeriodical {
 public:
  // Sets Application, creates Screen and reads the number separators.
  TApplication();
  ~TApplication() override;

  // Asks the framework to quit.
  virtual void Terminate();
  // Lets pending events through: at most 100 passes, stopping once nothing
  // is waiting.
  virtual void ProcessMessages();
  // One pass of a modal form's loop (LApplication::ProcessModalEvent, with
  // the deferred menu-bar redraw): false once nobody answers.
  bool ProcessModalMessage(uint32_t& quietSince);
  // A deferred menu-bar redraw older than 20 ticks, then the cursor and the
  // idlers.
  virtual void IdleTime(const EventRecord& e);
  void UseIdleTime(const EventRecord& e) override;
  // Clicks outside a modal front form are ignored.
  void EventMouseDown(const EventRecord& e) override;
  void EventMouseUp(const EventRecord& e) override;
  void EventKeyDown(const EventRecord& e) override;
  void EventAutoKey(const EventRecord& e) override;
  void EventKeyUp(const EventRecord& e) override;
  // Return, Enter, Escape and Cmd-period for the front form's buttons,
  // function keys, Tab, then the target's key handlers.
  virtual void KeyPressed(const EventRecord& e);
  // The command of a key with the command key down, 0 for none.
  virtual CommandT AppFindKeyCommand(const EventRecord& e, int32_t& menuChoice);
  // The character a key gives: here unchanged.
  virtual char TranslateKey(char c, int keyCode, uint16_t modifiers);
  void ClickMenuBar(const EventRecord& e) override;
  virtual LMenuBar* GetCurrentMenuBarHandle() { return mCurrentMenuBar; }
  virtual int HelpContext(int) { return 0; }
  // Brings the cursor up to date at once while the application is in front.
  virtual void DoAdjustCursor();
  // Installs a form's own menu bar (its redraw deferred), or the default
  // one when the menu has none.
  virtual void SetMenuBar(TMainMenu* menu);
  // The same bar made current without showing it.
  void ChooseMenuBar(TMainMenu* menu);
  void BorrowMenuBar(LWindow* w) override;
  void ReturnMenuBar() override;
  // Keys 0 (F1) to 14 (F15), plain or shifted; other numbers leave the text
  // as it is or are ignored.
  virtual void GetFunctionKeyText(int n, unsigned char shifted, AnsiString& text);
  virtual void SetFunctionKeyText(int n, unsigned char shifted, AnsiString text);
  // Non-zero when the key was handled; here 0.
  virtual int HandleFunctionKey(int n, uint16_t modifiers);
  virtual void KeyboardChanged() {}
  // A form is about to open (a hidden form being shown): the program may
  // move it first. Here nothing.
  virtual void FormOpening(TForm&) {}
  void MakeMenuBar() override;

  // Shows a message box and answers the number of the button pressed (1 to
  // 7), 0 when the box had none.
  virtual int MessageBox(const char* text, const char* caption, int flags);
  // The form of the front window, or null.
  TForm* GetFrontForm();

  // The environment's idle work.
  void SpendTime(const EventRecord& e) override = 0;

 protected:
  LMenuBar* mDefaultMenuBar = nullptr;
  LMenuBar* mCurrentMenuBar = nullptr;
  LMenuBar* mBorrowedHandle = nullptr;
  // The tick at which a menu bar was installed without being redrawn; 0
  // when no redraw is pending.
  uint32_t mMenuBarStamp = 0;
  // F1 to F15 plain (0 to 14) and shifted (15 to 29).
  std::array<AnsiString, 30> mFunctionKeyTexts;

 private:
  void redraw_menu_bar_after(uint32_t ticks);
  void press_button(TButton* button, const EventRecord& e);
};

class TScreen : public TComponent {
 public:
  // Owned by owner; sets Screen.
  explicit TScreen(TComponent* owner);
  ~TScreen() override;
  // Stores the cursor number and brings the cursor up to date.
  int SetProperty_Cursor(int cursor) override;
  // The main display's size in pixels.
  virtual int GetProperty_ScreenHeight();
  virtual int GetProperty_ScreenWidth();

  using PropertyScreenHeight = Property<TScreen, int, &TScreen::GetProperty_ScreenHeight>;
  using PropertyScreenWidth = Property<TScreen, int, &TScreen::GetProperty_ScreenWidth>;
  PropertyScreenHeight ScreenHeight{this};
  PropertyScreenWidth ScreenWidth{this};
};

using PropertyScreenHeight = TScreen::PropertyScreenHeight;
using PropertyScreenWidth = TScreen::PropertyScreenWidth;

class TMouse : public TObject {
 public:
  // CursorPos brought up to date from the mouse's global position.
  TMouse* operator->();
  TPoint CursorPos;
};

extern TApplication* Application;
extern TScreen* Screen;
extern TMouse Mouse;

}  // namespace zolt
