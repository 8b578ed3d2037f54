// TApplication: construction, ProcessMessages and idle time, mouse events,
// the menu bar of the front form, function-key texts and message boxes; and
// the screen and mouse objects.
#include "forms/application.h"

#include <memory>

#include "forms/form.h"
#include "forms/international.h"
#include "forms/main_menu.h"
#include "forms/message_box.h"
#include "platform/host.h"
#include "platform/window.h"

namespace zolt {

// Joins the framework's event handling to the forms: mouse and menu-bar events are first checked
// against the front form, then mostly passed on to LApplication. Constructing the application sets
// Application and creates the screen object, which sets Screen itself; before that both are null.
// Redrawing the menu bar is tied together by one tick stamp, which SetMenuBar sets and the
// message, modal and idle passes act on once it is old enough. Mouse positions and screen sizes
// come from the current host.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse Mouse;

namespace {

// The tick differences after which a deferred menu-bar redraw happens.
constexpr uint32_t kRedrawInMessages = 12;
constexpr uint32_t kRedrawWhenIdle = 20;
constexpr int kMessagePasses = 100;

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
  Application = this;
  // The pointer is not kept here, since the TScreen constructor stores it in Screen. The
  // destructor deletes that object only while this application is its owner.
  new TScreen(this);
  LoadInternationalSeparators();
}

TApplication::~TApplication() {
  // The screen object goes with the application that made it.
  if (Screen && Screen->GetProperty_Owner() == this) delete Screen;
  if (Application == this) Application = nullptr;
}

void TApplication::Terminate() { DoQuit(int32_t(FourCharCode("ask "))); }

void TApplication::redraw_menu_bar_after(uint32_t ticks) {
  // The unsigned difference stays right when the tick counter wraps: a stamp of 0xFFFFFFFA and a
  // count of 10 give 16. The comparison is strict, so a limit of 12 redraws from 13 ticks on.
  if (mMenuBarStamp != 0 && TickCount() - mMenuBarStamp > ticks) {
    DrawMenuBar();
    mMenuBarStamp = 0;
  }
}

void TApplication::ProcessMessages() {
  for (int pass = 0; pass < kMessagePasses; ++pass) {
    redraw_menu_bar_after(kRedrawInMessages);
    ProcessNextEvent();
    // Tested after the pass, so one event pass is made even when nothing is waiting. The pass
    // limit keeps a steady stream of events from holding up the caller's work.
    if (!EventAvail()) return;
  }
}

bool TApplication::ProcessModalMessage(uint32_t& quietSince) {
  redraw_menu_bar_after(kRedrawInMessages);
  return ProcessModalEvent(quietSince);
}

void TApplication::IdleTime(const EventRecord& e) {
  redraw_menu_bar_after(kRedrawWhenIdle);
  LApplication::UseIdleTime(e);
}

void TApplication::UseIdleTime(const EventRecord& e) { IdleTime(e); }

TForm* TApplication::GetFrontForm() {
  LWindow* w = FrontWindow();
  // A hidden front window counts as none, and the cast below gives null for a window that is not a
  // form, so callers must handle null.
  if (!w || !w->IsVisible()) return nullptr;
  return dynamic_cast<TForm*>(w);
}

void TApplication::EventMouseDown(const EventRecord& e) {
  TForm* front = GetFrontForm();
  if (front && front->IsModal()) {
    LWindow* w = WindowOf(e);
    // A click that belongs to no window has a null w and still goes through; only clicks in
    // another window are dropped.
    if (w && w != static_cast<LWindow*>(front)) return;
  }
  LApplication::EventMouseDown(e);
}

void TApplication::EventMouseUp(const EventRecord& e) {
  if (TForm* front = GetFrontForm()) {
    front->EventMouseUp(e);
  } else {
    LApplication::EventMouseUp(e);
  }
}

void TApplication::ClickMenuBar(const EventRecord& e) {
  if (TForm* front = GetFrontForm()) {
    // Both updates come before the base class handles the click, so the menus show the front
    // form's present state.
    front->UpdateMenuItems();
    UpdateMenus();
  }
  LApplication::ClickMenuBar(e);
}

void TApplication::MakeMenuBar() {
  LApplication::MakeMenuBar();
  mDefaultMenuBar = mCurrentMenuBar = GetMenuBar();
}

void TApplication::ChooseMenuBar(TMainMenu* menu) {
  if (menu && menu->GetMacMenuBarHandle() && menu->GetLMenuBarObject()) {
    mCurrentMenuBar = menu->GetMacMenuBarHandle();
    LMenuBar::SetCurrentMenuBar(menu->GetLMenuBarObject());
  } else {
    // Without a default bar, no bar.
    mCurrentMenuBar = mDefaultMenuBar;
    LMenuBar::SetCurrentMenuBar(mDefaultMenuBar);
  }
}

void TApplication::SetMenuBar(TMainMenu* menu) {
  ChooseMenuBar(menu);
  if (menu && menu->GetMacMenuBarHandle() && menu->GetLMenuBarObject()) {
    // Forms that come to the front one after another cause one redraw.
    mMenuBarStamp = TickCount();
    // A stamp of 0 means that no redraw is pending, so a tick count of exactly 0 is stored as 1 to
    // keep the request alive.
    if (mMenuBarStamp == 0) mMenuBarStamp = 1;
  } else {
    // The default bar is drawn at once, and clearing the stamp cancels a redraw still waiting from
    // an earlier form's bar.
    DrawMenuBar();
    mMenuBarStamp = 0;
  }
}

void TApplication::BorrowMenuBar(LWindow* w) {
  // There is one slot for the saved bar, so each borrow must be returned before the next one.
  mBorrowedHandle = mCurrentMenuBar;
  LApplication::BorrowMenuBar(w);
}

void TApplication::ReturnMenuBar() {
  LApplication::ReturnMenuBar();
  mCurrentMenuBar = mBorrowedHandle;
}

void TApplication::DoAdjustCursor() {
  if (!IsOnDuty()) return;
  EventRecord e;
  // No real event lies behind this call, so a null event is filled with the present time, mouse
  // position and modifiers for AdjustCursor.
  e.what = nullEvent;
  e.when = TickCount();
  Host* host = CurrentHost();
  e.where = host ? host->GetMouse() : Point{};
  e.modifiers = GetCurrentKeyModifiers();
  AdjustCursor(e);
}

void TApplication::GetFunctionKeyText(int n, unsigned char shifted, AnsiString& text) {
  if (n < 0 || n > 14) return;
  // Shifted texts follow the 15 plain ones: shifted F3 has n 2 and uses slot 17. The range check
  // above keeps the slot within 0 to 29.
  text = mFunctionKeyTexts[std::size_t(shifted ? n + 15 : n)];
}

void TApplication::SetFunctionKeyText(int n, unsigned char shifted, AnsiString text) {
  if (n < 0 || n > 14) return;
  mFunctionKeyTexts[std::size_t(shifted ? n + 15 : n)] = std::move(text);
}

int TApplication::HandleFunctionKey(int, uint16_t) { return 0; }

int TApplication::MessageBox(const char* text, const char* caption, int flags) {
  return TMessageBox::Show(this, text, caption, flags);
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) { Screen = this; }

TScreen::~TScreen() {
  if (Screen == this) Screen = nullptr;
}

int TScreen::SetProperty_Cursor(int cursor) {
  // Stored before the adjustment below, so that the new number is already in place when the cursor
  // is worked out.
  mCursor = cursor;
  if (Application) Application->DoAdjustCursor();
  return cursor;
}

int TScreen::GetProperty_ScreenHeight() {
  Host* host = CurrentHost();
  return host ? RectHeight(host->ScreenBounds()) : 0;
}

int TScreen::GetProperty_ScreenWidth() {
  Host* host = CurrentHost();
  return host ? RectWidth(host->ScreenBounds()) : 0;
}

// Each use of -> refreshes CursorPos before the member is reached; Mouse.CursorPos, with a dot,
// gives the position of the last such use. Without a host the position is 0, 0.
TMouse* TMouse::operator->() {
  Host* host = CurrentHost();
  Point p = host ? host->GetMouse() : Point{};
  CursorPos = TPoint{p.h, p.v};
  return this;
}

}  // namespace zolt
