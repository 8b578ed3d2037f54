// TForm: a window of the form layer. Every dialog and window of the
// environment and every window the window interface makes is a TForm or a
// subclass. A form is built from a layout (a subclass passes the layout's id,
// then binds its panes in its FinishFormLayout) or empty, in code. It shows
// modeless (Show) or modal (ShowModal), closes through a query-and-close
// protocol (CloseQuery, Close, Release), maps its properties onto the
// window, offers default and cancel buttons, routes menu commands to its own
// menu bar, routes mouse events to its components with their cursors, and is
// the tab group and aligner of its direct sub-panes.
#pragma once

#include <cstdint>
#include <string>

#include "forms/aligner.h"
#include "forms/tab_group.h"
#include "forms/win_control.h"
#include "platform/controls.h"
#include "platform/exception.h"
#include "platform/window.h"

namespace zolt {

class APLTask;
namespace Graphics {
class TBitmap;
}
class LUndoer;
class TButton;
class TMainMenu;

// What Close does after the handlers: 0 nothing, 1 hide, 2 close the
// window, 3 hide.
enum TCloseAction : int { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

class TForm : public LWindow, public LRadioGroup, public TWinControl, public CAligner, public CTabGroup,
              public BorderStyleOwner {
 public:
  // A form built from layout `layoutID`, whose first object is the window;
  // its panes are built by their registered classes. The owner is not used.
  // Throws LException('nilP') when the layout is missing or bad.
  TForm(TComponent* owner, int16_t layoutID);
  // An empty form at sInitialBounds, titled "", with border style 2.
  explicit TForm(TComponent* owner);
  ~TForm() override;

  TForm* AsForm() override { return this; }

  // The form's own virtual operations.
  virtual void UpdateMenuItems();
  virtual bool IsModal() { return mModal != 0; }
  void RestoreTarget() override;
  void ListenToMessage(MessageT message, void* param) override;
  virtual void ClickedOKInGoAway(const EventRecord& e);
  virtual bool GetCloseBox();
  virtual void SetCloseBox(bool on);
  virtual bool GetZoomBox();
  virtual void SetZoomBox(bool on);
  virtual void Release();
  // Shows the form modally until ModalResult is set (and the close query
  // agrees); the result. Where nobody answers (off screen, with no event
  // for a while; without an application, at once) the form takes its own
  // answer (TakeUnansweredAnswer), or, having none, ends unanswered with
  // the result 0 (Unanswered()).
  virtual int ShowModal();
  // What the form says, as one line: its title and the texts of its
  // visible labels.
  virtual std::string ModalMessage();
  // The answer a form takes where nobody is there to give one: only one
  // that changes nothing, the cancel button (or a button captioned
  // "Cancel"), or OK where OK is the form's only button; null when it has
  // neither.
  TButton* UnansweredButton();
  // Nobody is there to answer: writes the message to the standard error
  // with the answer taken, and presses that button (UnansweredButton);
  // without one, writes the buttons it offers and that it was refused,
  // and answers false.
  virtual bool TakeUnansweredAnswer();
  // Whether the last modal run ended unanswered: nobody was there and the
  // form had no answer that changes nothing.
  bool Unanswered() const { return mUnanswered != 0; }
  void SetFocus() override;
  virtual bool CloseQuery() { return true; }
  virtual void Close();
  // Forms do not print themselves: throws LException(-1).
  virtual void Print();
  // A new 16-bit bitmap of the form's content as it draws now; the caller
  // owns it.
  virtual Graphics::TBitmap* GetFormImage();

  int GetProperty_BorderStyle() override { return mBorderStyle; }
  int SetProperty_BorderStyle(int style) override;
  int GetProperty_ClientHeight() override;
  int SetProperty_ClientHeight(int h) override;
  int GetProperty_ClientWidth() override;
  int SetProperty_ClientWidth(int w) override;
  TRect GetProperty_ClientRect() override;
  TRect SetProperty_ClientRect(TRect r) override;
  unsigned long SetProperty_Color(unsigned long colour) override;
  // The outer frame, title bar and borders included.
  int GetProperty_Height() override;
  int SetProperty_Height(int h) override;
  int GetProperty_Width() override;
  int SetProperty_Width(int w) override;
  int GetProperty_Left() override;
  int SetProperty_Left(int x) override;
  int GetProperty_Top() override;
  int SetProperty_Top(int y) override;
  virtual TMainMenu* GetProperty_Menu() { return mMenu; }
  virtual TMainMenu* SetProperty_Menu(TMainMenu* menu);
  // 1 collapsed, else 0; setting 0 or 2 also zooms to the user's or the
  // standard size when the form has a zoom box.
  virtual int GetProperty_WindowState();
  virtual int SetProperty_WindowState(int state);
  // Outer sizes here, content sizes in the window's size limits; 0 for none.
  int GetProperty_MinHeight() override;
  int SetProperty_MinHeight(int h) override;
  int GetProperty_MinWidth() override;
  int SetProperty_MinWidth(int w) override;
  int GetProperty_MaxHeight() override;
  int SetProperty_MaxHeight(int h) override;
  int GetProperty_MaxWidth() override;
  int SetProperty_MaxWidth(int w) override;

  // The window's operations the form takes over.
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void Click(SMouseDownEvent& e) override;
  void EventMouseUp(const EventRecord& e) override;
  void AdjustMouse(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;
  void Show() override;
  void Hide() override;
  void Activate() override;
  // The form's own menu bar (Menu), or the application's default one.
  void InstallMenuBar() override;
  void Deactivate() override;
  void Draw(RgnHandle region) override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void HandleClick(const EventRecord& e, int16_t part) override;
  void ClickInDrag(const EventRecord& e) override;
  void ClickInGrow(const EventRecord& e) override;
  void ClickInGoAway(const EventRecord& e) override;
  bool CalcStandardBounds(Rect& out) const override;
  void DoSetZoom(bool toStandard) override;
  void AttemptClose() override;
  void BoundsChanged(const Rect& global) override;
  void DoSetBounds(const Rect& global) override;
  // The radio buttons placed on the form join its radio group; the controls
  // the layout gave it are numbered for Tab in the layout's order.
  void FinishCreateSelf() override;
  // The control that takes the keyboard when the form is shown without one:
  // the first that can take it, a push button excepted (Return would press
  // it rather than the default button); else the default button; null when
  // none can.
  LCommander* FindLatentTabStop() override;

  // Mouse routing: controls whose own tracking swallows the mouse up ask for
  // a made-up one, with the click when the mouse went up inside them.
  void NeedFakeMouseUpEvent(bool withClick);
  void FakeMouseUpEvent(bool withClick);
  // The component of a pane: the pane itself when it is one; null else.
  static TComponent* DynamicCastPaneToComponent(LPane* pane);

  // The pane with that id as a T, made the form's own (Owner); throws
  // LException('nilP') when there is none or it is not a T.
  template <class T>
  T* BindPane(PaneIDT id) {
    T* pane = dynamic_cast<T*>(FindPaneByID(id));
    if (!pane) throw LException(err_NilPointer);
    if (auto* c = dynamic_cast<TComponent*>(pane)) c->Owner = static_cast<TComponent*>(this);
    return pane;
  }

  using PropertyMenu = Property<TForm, TMainMenu*, &TForm::GetProperty_Menu, &TForm::SetProperty_Menu>;
  using PropertyWindowState =
      Property<TForm, int, &TForm::GetProperty_WindowState, &TForm::SetProperty_WindowState>;

  PropertyBorderStyle BorderStyle{this};
  // Non-zero ends ShowModal (subject to the close query) and is its result.
  int32_t ModalResult = 0;
  PropertyMenu Menu{this};
  PropertyWindowState WindowState{this};
  // The task that owns the form (set by the window interface), or null.
  APLTask* OwningTask = nullptr;
  NotifyEventHandler OnActivate;
  NotifyEventHandler OnDeactivate;
  NotifyEventHandler OnShow;
  NotifyEventHandler OnHide;
  CloseQueryEventHandler OnCloseQuery;
  CloseEventHandler OnClose;
  NotifyEventHandler OnDestroy;
  NotifyEventHandler OnResize;
  NotifyEventHandler OnMove;
  ZoomEventHandler OnZoom;
  // Return and Enter press the default button; Escape and Cmd-period the
  // cancel button.
  TButton* DefaultButton = nullptr;
  TButton* CancelButton = nullptr;
  // When set with a cancel button, the close box presses it.
  int32_t CloseBoxCancels = 0;
  // The window-interface event masks (consulted by the application's
  // dispatch) and the tie number of a numbered host window.
  int32_t EventMask[2] = {-1, 0};
  int32_t TieNumber = 0;

  // The form destroyed last: code that calls a handler that might destroy
  // its form compares the form with it afterwards.
  static TForm* sDeletedForm;
  // Where a form built in code comes up (global content bounds).
  static Rect sInitialBounds;

 protected:
  uint8_t mFakeMouseUpPending = 0;
  uint8_t mFakeMouseUpWithClick = 0;
  uint8_t mInClick = 0;
  uint8_t mCloseRequested = 0;
  uint8_t mModal = 0;
  uint8_t mUnanswered = 0;
  LUndoer* mUndoer = nullptr;
  TMainMenu* mMenu = nullptr;
  bool mBarWithMenu = false;  // built in code: a menu bar only with a menu
  int32_t mBorderStyle = 2;
  // The window attributes the border style and the boxes change.
  uint32_t mWindowAttributes = 0x1F;
  // Set while the form itself moves or resizes its window (OnMove answers
  // the user's moves only).
  bool mSettingBounds = false;
  Point mLastOrigin;

 private:
  // Whether the form is (becoming) the active window: not while it waits
  // for the keyboard (Host::KeysStayElsewhere).
  bool takes_keys() const;
  struct Layout;
  static Layout LoadLayout(int16_t layoutID);
  TForm(TComponent* owner, Layout&& layout);
  void init_form();
  void apply_window_attributes();
  // Outer frame insets: content top less structure top, and so on.
  void frame_insets(int& left, int& top, int& right, int& bottom) const;
  void close_now();
};

using PropertyMenu = TForm::PropertyMenu;
using PropertyWindowState = TForm::PropertyWindowState;

}  // namespace zolt
