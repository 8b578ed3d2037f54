// TForm: construction from layouts and in code, showing, modal display,
// closing, commands, the window frame and the form's properties.
#include "forms/form.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/colour.h"
#include "forms/graphic.h"
#include "forms/label.h"
#include "forms/main_menu.h"
#include "forms/message_box.h"
#include "platform/copybits.h"
#include "platform/host.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "platform/undo.h"

namespace zolt {

TForm* TForm::sDeletedForm = nullptr;
Rect TForm::sInitialBounds = MakeRect(80, 50, 400, 290);

namespace {

// What each border style does to the window: the window attributes it sets
// and clears (close box 0x01, zoom boxes 0x06, collapse box 0x08, resizable
// 0x10, tool window 0x01000000), and the form's attribute word.
struct BorderStyleRow {
  int style;
  uint32_t set, clear, word;
};
constexpr std::array<BorderStyleRow, 6> kBorderStyles = {{
    {0, 0x00000000, 0x0120001F, 0x28620000},
    {1, 0x00000001, 0x0120001E, 0x38620000},
    {2, 0x0000001F, 0x00000000, 0x3F620000},
    {3, 0x00000001, 0x0120001E, 0x38620000},
    {4, 0x01000001, 0x0000001E, 0x38720000},
    {5, 0x0100001F, 0x00000000, 0x3F720000},
}};

constexpr uint32_t kAttrCloseBox = 0x00000001;
constexpr uint32_t kAttrZoomBoxes = 0x00000006;
constexpr int16_t kNoMaximum = 16000;

bool is_kept_command(CommandT c) { return c == cmd_About || c == cmd_Quit || c == cmd_Preferences; }

LCommander* application_commander() { return Application; }

// A form built in code has a menu bar only while it has a menu of its own.
SWindowInfo code_window_info() {
  SWindowInfo w;
  w.attributes = windAttrs_Document;
  w.bounds = TForm::sInitialBounds;
  w.menuBar = false;
  return w;
}

}  // namespace

struct TForm::Layout {
  LStream stream;
  SWindowInfo window;
};

TForm::Layout TForm::LoadLayout(int16_t layoutID) {
  auto text = ResourceStore::GetText(ResKind::kLayout, layoutID);
  if (!text) throw LException(err_NilPointer);
  Layout layout{LStream(CompileLayout(*text)), {}};
  // The first object is the window; its record makes the form's window.
  if (layout.stream.ReadUInt32() != FourCharCode("objd")) throw LException(err_NilPointer);
  int32_t length = layout.stream.ReadInt32();
  if (length < 4 || layout.stream.ReadUInt32() != LWindow::class_ID) throw LException(err_NilPointer);
  LStream data(layout.stream.ReadBlock(std::size_t(length - 4)));
  layout.window = LWindow::ReadWindowInfo(&data);
  return layout;
}

TForm::TForm(TComponent* owner, int16_t layoutID) : TForm(owner, LoadLayout(layoutID)) {}

TForm::TForm(TComponent*, Layout&& layout)
    : LWindow(layout.window, application_commander()),
      TWinControl(static_cast<LWindow*>(this), nullptr),
      CAligner(this),
      CTabGroup(this) {
  init_form();
  // The layout's panes go into the form, its commanders under it, drawn in
  // its port; each class builds its object from the stream.
  LView* savedView = LPane::sDefaultView;
  GrafPtr savedPort = CurrentPort();
  LPane::sDefaultView = this;
  LCommander::SetDefaultCommander(this);
  SetPort(GetMacPort());
  try {
    UReanimator::ObjectsFromStream(&layout.stream);
  } catch (...) {
    LPane::sDefaultView = savedView;
    SetPort(savedPort);
    throw;
  }
  LPane::sDefaultView = savedView;
  LCommander::SetDefaultCommander(this);
  SetPort(savedPort);
  try {
    mUndoer = new LUndoer;
    AddAttachment(mUndoer);
  } catch (...) {
    delete mUndoer;
    mUndoer = nullptr;
  }
  FinishCreate();
  if (HasAttribute(windAttr_ShowNew)) Show();
}

TForm::TForm(TComponent*)
    : LWindow(code_window_info(), application_commander()),
      TWinControl(static_cast<LWindow*>(this), nullptr),
      CAligner(this),
      CTabGroup(this) {
  init_form();
  mBarWithMenu = true;
  LCommander::SetDefaultCommander(this);
}

void TForm::init_form() {
  mMacObject = static_cast<LWindow*>(this);
  TabStop = 1;
  if (sDeletedForm == this) sDeletedForm = nullptr;
  Rect b;
  GetGlobalBounds(b);
  mLastOrigin = MakePoint(b.left, b.top);
  // The form is a drop area of its own window.
  RemoveFromDropAreaList();
  LDropArea::AddDropArea(this, GetMacWindow());
}

TForm::~TForm() {
  if (OnDestroy) OnDestroy(static_cast<TComponent*>(this));
  if (mUndoer) {
    RemoveAttachment(mUndoer);
    delete mUndoer;
    mUndoer = nullptr;
  }
  if (LPane::sDefaultView == this) LPane::sDefaultView = nullptr;
  sDeletedForm = this;
}

void TForm::FinishCreateSelf() {
  // The form is the radio group of the radio buttons placed on it directly.
  for (LPane* p : GetSubPanes())
    if (auto* radio = dynamic_cast<LRadioButton*>(p)) AddRadio(radio);
  // Its controls, and those of the groups in it, in the layout's order.
  SetInitialTabOrder();
}

LCommander* TForm::FindLatentTabStop() {
  // The targets in Tab's order, nested groups entered: after each, the next
  // of its group, or of the groups it lies in.
  auto next_after = [this](TWinControl* c) -> TWinControl* {
    CTabGroup* group = c->NearestTabGroup();
    int order = c->GetProperty_TabOrder();
    while (group) {
      if (TWinControl* next = group->FindNextMember(order, false, true)) return next;
      auto* container = dynamic_cast<TWinControl*>(group->GetTabGroupView());
      if (!container || group == static_cast<CTabGroup*>(this)) return nullptr;
      order = container->GetProperty_TabOrder();
      group = container->NearestTabGroup();
    }
    return nullptr;
  };
  for (TWinControl* c = FindFirstMember(false, true); c; c = next_after(c))
    if (!dynamic_cast<TButton*>(c)) return dynamic_cast<LCommander*>(c->Pane());
  if (DefaultButton && DefaultButton->ValidTargetForTab(false)) return DefaultButton;
  return nullptr;
}

// Showing and hiding.

void TForm::Show() {
  bool was = IsVisible();
  if (!was && Application) Application->FormOpening(*this);
  LWindow::Show();
  Collapse(false);
  Select();
  // The control that takes the keyboard: at once, or, for a form waiting
  // for it (the user types elsewhere), when the form becomes the active
  // window (LWindow::Activate), not before.
  if (!IsOnDuty()) {
    if (!GetLatentSub())
      if (LCommander* first = FindLatentTabStop()) SetLatentSub(first);
    if (takes_keys()) RestoreTarget();
  }
  if (OnShow && IsVisible() && !was) OnShow(static_cast<TComponent*>(this));
}

void TForm::Hide() {
  bool was = IsVisible();
  LWindow::Hide();
  if (OnHide && was && !IsVisible()) OnHide(static_cast<TComponent*>(this));
}

void TForm::SetFocus() {
  Select();
  if (takes_keys()) RestoreTarget();
}

bool TForm::takes_keys() const {
  HostWindow* w = GetMacWindow();
  return !w || w->IsActive();
}

void TForm::RestoreTarget() {
  LCommander::RestoreTarget();
  TComponent::SetActiveControl(dynamic_cast<TComponent*>(LCommander::GetTarget()));
}

void TForm::Activate() {
  bool was = IsActive();
  LWindow::Activate();
  if (Application) Application->SetMenuBar(mMenu);
  if (OnActivate && IsActive() && !was) OnActivate(static_cast<TComponent*>(this));
}

void TForm::InstallMenuBar() {
  if (Application) Application->ChooseMenuBar(mMenu);
}

void TForm::Deactivate() {
  bool was = IsActive();
  LWindow::Deactivate();
  if (OnDeactivate && was && !IsActive()) OnDeactivate(static_cast<TComponent*>(this));
}

void TForm::Draw(RgnHandle region) {
  LWindow::Draw(region);
  EvtPaint();
}

// Modal display and closing.

int TForm::ShowModal() {
  TForm* self = this;
  ModalResult = 0;
  // A dialog (a window of the modal kind, as its layout makes it) opens
  // over the window the user was in; windows of other kinds keep the place
  // they were given.
  if (HasAttribute(windAttr_Modal) && !IsVisible()) PlaceOver(WindowForDialog(this));
  mModal = 1;
  UDesktop::Deactivate();
  Show();
  if (Application) Application->UpdateMenus();
  uint32_t quietSince = TickCount();
  bool answeredForUser = false;
  mUnanswered = 0;
  while (sDeletedForm != self && IsVisible()) {
    if (ModalResult != 0) {
      bool canClose = true;
      if (!mCloseRequested && OnCloseQuery) {
        OnCloseQuery(static_cast<TComponent*>(this), canClose);
        if (sDeletedForm == self) break;
      }
      if (canClose) break;
      ModalResult = 0;
    } else {
      // Without an application (the terminal session) no event comes and
      // nobody answers: the form answers at once.
      if (Application && Application->ProcessModalMessage(quietSince)) continue;
      if (sDeletedForm == self) break;
      // Nobody answers (off screen): the form's own answer once; a form
      // that still stays up after it ends as cancelled.
      if (answeredForUser) {
        ModalResult = idCancel;
        break;
      }
      answeredForUser = true;
      if (!TakeUnansweredAnswer()) {
        // Refused: nothing was pressed.
        mUnanswered = 1;
        ModalResult = 0;
        break;
      }
      quietSince = TickCount();
    }
  }
  TComponent::SetActiveControl(nullptr);
  int result = 0;
  if (sDeletedForm != self) {
    Hide();
    mModal = 0;
    result = ModalResult;
  }
  UDesktop::Activate();
  return result;
}

namespace {

// The texts of the visible labels among the panes, in pane order.
void label_texts(const LView* view, std::string& out) {
  for (const LPane* sub : view->GetSubPanes()) {
    if (!sub->IsVisible()) continue;
    if (dynamic_cast<const TLabel*>(sub)) {
      std::string text = sub->GetDescriptor();
      std::replace(text.begin(), text.end(), '\r', ' ');
      std::replace(text.begin(), text.end(), '\n', ' ');
      if (text.empty()) continue;
      if (!out.empty()) out += ' ';
      out += text;
    }
    if (const auto* inner = dynamic_cast<const LView*>(sub)) label_texts(inner, out);
  }
}

// The visible buttons among the panes, in pane order.
void visible_buttons(LView* view, std::vector<TButton*>& out) {
  for (LPane* sub : view->GetSubPanes()) {
    if (!sub->IsVisible()) continue;
    if (auto* b = dynamic_cast<TButton*>(sub)) out.push_back(b);
    if (auto* inner = dynamic_cast<LView*>(sub)) visible_buttons(inner, out);
  }
}

}  // namespace

std::string TForm::ModalMessage() {
  std::string text;
  label_texts(this, text);
  const std::string title = GetDescriptor();
  return title.empty() ? text : text.empty() ? title : title + ": " + text;
}

TButton* TForm::UnansweredButton() {
  if (CancelButton && CancelButton->IsVisible() && CancelButton->IsEnabled()) return CancelButton;
  std::vector<TButton*> buttons;
  visible_buttons(this, buttons);
  // A form that names its cancel button only by its caption (a dialog an
  // APL program describes).
  for (TButton* b : buttons)
    if (b->IsEnabled() && b->GetDescriptor() == "Cancel") return b;
  if (buttons.size() == 1 && buttons[0]->IsEnabled() && buttons[0]->GetDescriptor() == "OK") return buttons[0];
  return nullptr;
}

bool TForm::TakeUnansweredAnswer() {
  std::string said = ModalMessage();
  auto add = [&said](const std::string& word) { said += (said.empty() ? "" : " ") + word; };
  TButton* button = UnansweredButton();
  if (button) {
    add("[" + button->GetDescriptor() + "]");
  } else {
    // Refused: the buttons it offers, none of which changes nothing.
    std::vector<TButton*> buttons;
    visible_buttons(this, buttons);
    for (TButton* b : buttons) add("[" + b->GetDescriptor() + "]");
    add("refused: nobody to answer");
  }
  std::fprintf(stderr, "%s\n", said.c_str());
  std::fflush(stderr);
  if (!button) return false;
  EventRecord e;
  e.when = TickCount();
  button->SimulateHotSpotClick(1);
  button->EvtClick(e);
  return true;
}

void TForm::Close() {
  TForm* self = this;
  int action = caHide;
  bool canClose = true;
  if (!CloseQuery()) return;
  if (!mCloseRequested) {
    if (OnCloseQuery) {
      OnCloseQuery(static_cast<TComponent*>(this), canClose);
      if (sDeletedForm == self || !canClose) return;
    }
    if (!mCloseRequested && OnClose) {
      OnClose(static_cast<TComponent*>(this), action);
      if (sDeletedForm == self) return;
    }
  }
  switch (action) {
    case caFree: AttemptClose(); break;
    case caHide:
    case caMinimize: Hide(); break;
    default: break;
  }
}

void TForm::Release() {
  TForm* self = this;
  int action = caFree;
  if (OnClose) OnClose(static_cast<TComponent*>(this), action);
  if (sDeletedForm != self) AttemptClose();
}

void TForm::AttemptClose() {
  if (mInClick) {
    mCloseRequested = 1;
    return;
  }
  LWindow::AttemptClose();
}

void TForm::close_now() { LWindow::AttemptClose(); }

void TForm::ClickInGoAway(const EventRecord& e) { ClickedOKInGoAway(e); }

void TForm::ClickedOKInGoAway(const EventRecord& e) {
  if (CancelButton && CloseBoxCancels) {
    if (CancelButton->IsEnabled()) {
      CancelButton->SimulateHotSpotClick(1);
      CancelButton->EvtClick(e);
    }
    return;
  }
  Close();
}

void TForm::Print() { throw LException(-1); }

Graphics::TBitmap* TForm::GetFormImage() {
  Rect frame;
  CalcPortFrameRect(frame);
  auto image = std::make_unique<Graphics::TBitmap>(16);
  image->SetBoundsRect(MakeRect(0, 0, RectWidth(frame), RectHeight(frame)));
  GrafPtr saved = CurrentPort();
  Draw(nullptr);
  GrafPtr port = GetMacPort();
  SetPort(port);
  SetOrigin(0, 0);
  LView::OutOfFocus(nullptr);
  PixMapHandle from = GetPortPixMap(port);
  PixMapHandle to = GetGWorldPixMap(image->GetGWorldPtr());
  Rect r = MakeRect(0, 0, RectWidth(frame), RectHeight(frame));
  CopyBits(from, to, r, to->bounds, srcCopy, nullptr);
  SetPort(saved);
  return image.release();
}

// Commands.

void TForm::UpdateMenuItems() {
  if (mMenu) mMenu->UpdateMenuItems();
}

bool TForm::ObeyCommand(CommandT command, void* param) {
  if (mMenu) {
    if (mMenu->ObeyCommand(command, param)) return true;
    if (!is_kept_command(command)) return true;
  }
  // A modal form keeps its commands from the windows behind it; an action
  // posted with no undoer to take it goes back to the poster, which deletes
  // it.
  if (mModal) return command != msg_PostAction;
  return LWindow::ObeyCommand(command, param);
}

void TForm::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark, std::string* name) {
  if (mMenu) {
    mMenu->FindCommandStatus(command, enabled, usesMark, mark, name);
    if (enabled || !is_kept_command(command)) return;
  }
  if (mModal) {
    enabled = false;
    return;
  }
  LWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
}

void TForm::ListenToMessage(MessageT message, void* param) {
  // A radio button turned on, or one that is gone and must be forgotten.
  if (message == msg_ControlClicked || message == msg_BroadcasterDied) LRadioGroup::ListenToMessage(message, param);
}

TMainMenu* TForm::SetProperty_Menu(TMainMenu* menu) {
  mMenu = menu;
  if (mBarWithMenu) GetMacWindow()->ShowMenuBar(menu != nullptr);
  if (IsActive() && Application)
    Application->SetMenuBar(menu);
  else
    MenuBarChanged();
  return menu;
}

// The window frame.

void TForm::HandleClick(const EventRecord& e, int16_t part) {
  if (!IsEnabled()) {
    if (Host* host = CurrentHost()) host->SysBeep();
    return;
  }
  LWindow::HandleClick(e, part);
}

void TForm::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  LWindow::ResizeFrameBy(dw, dh, refresh);
  Refresh();
  if (OnResize) OnResize(static_cast<TComponent*>(this));
}

void TForm::ClickInDrag(const EventRecord& e) {
  LWindow::ClickInDrag(e);
  if (OnMove) OnMove(static_cast<TComponent*>(this));
}

void TForm::ClickInGrow(const EventRecord& e) { LWindow::ClickInGrow(e); }

void TForm::DoSetBounds(const Rect& global) {
  bool saved = mSettingBounds;
  mSettingBounds = true;
  LWindow::DoSetBounds(global);
  mSettingBounds = saved;
}

void TForm::BoundsChanged(const Rect& global) {
  LWindow::BoundsChanged(global);
  Point origin = MakePoint(global.left, global.top);
  bool moved = !(origin == mLastOrigin);
  mLastOrigin = origin;
  // The user moved the window through its decorations.
  if (moved && !mSettingBounds && OnMove) OnMove(static_cast<TComponent*>(this));
}

bool TForm::CalcStandardBounds(Rect& r) const {
  LWindow::CalcStandardBounds(r);
  Rect limits;
  GetMinMaxSize(limits);
  if (limits.right != kNoMaximum && RectWidth(r) > limits.right) r.right = int16_t(r.left + limits.right);
  if (limits.bottom != kNoMaximum && RectHeight(r) > limits.bottom) r.bottom = int16_t(r.top + limits.bottom);
  Rect now;
  GetGlobalBounds(now);
  return r == now;
}

void TForm::DoSetZoom(bool toStandard) {
  if (OnZoom) {
    bool allow = true;
    OnZoom(static_cast<TComponent*>(this), toStandard, allow);
    if (!allow) return;
  }
  LWindow::DoSetZoom(toStandard);
}

// Border style and boxes.

void TForm::apply_window_attributes() {
  SetAttribute(windAttr_CloseBox, (mWindowAttributes & kAttrCloseBox) != 0);
  SetAttribute(windAttr_Resizable, (mWindowAttributes & 0x10) != 0);
}

int TForm::SetProperty_BorderStyle(int style) {
  if (style == mBorderStyle) return style;
  mBorderStyle = style;
  for (const BorderStyleRow& row : kBorderStyles) {
    if (row.style != style) continue;
    mWindowAttributes = (mWindowAttributes | row.set) & ~row.clear;
    mAttributes = row.word;
    apply_window_attributes();
  }
  Refresh();
  return style;
}

bool TForm::GetCloseBox() { return (mAttributes & windAttr_CloseBox) != 0; }

void TForm::SetCloseBox(bool on) {
  mWindowAttributes = on ? mWindowAttributes | kAttrCloseBox : mWindowAttributes & ~kAttrCloseBox;
  SetAttribute(windAttr_CloseBox, on);
}

bool TForm::GetZoomBox() { return (mAttributes & windAttr_Zoomable) != 0; }

void TForm::SetZoomBox(bool on) {
  mWindowAttributes = on ? mWindowAttributes | kAttrZoomBoxes : mWindowAttributes & ~kAttrZoomBoxes;
  SetAttribute(windAttr_Zoomable, on);
}

int TForm::GetProperty_WindowState() { return IsCollapsed() ? 1 : 0; }

int TForm::SetProperty_WindowState(int state) {
  switch (state) {
    case 1: Collapse(true); break;
    case 0:
    case 2:
      Collapse(false);
      if (GetZoomBox()) DoSetZoom(state == 2);
      break;
    default: break;
  }
  return state;
}

// Geometry: the outer frame at the interface, the content inside.

void TForm::frame_insets(int& left, int& top, int& right, int& bottom) const {
  Rect s, b;
  GetStructureBounds(s);
  GetGlobalBounds(b);
  left = b.left - s.left;
  top = b.top - s.top;
  right = s.right - b.right;
  bottom = s.bottom - b.bottom;
}

int TForm::GetProperty_ClientHeight() {
  Rect b;
  GetGlobalBounds(b);
  return RectHeight(b);
}

int TForm::GetProperty_ClientWidth() {
  Rect b;
  GetGlobalBounds(b);
  return RectWidth(b);
}

int TForm::SetProperty_ClientHeight(int h) {
  ResizeWindowTo(int16_t(GetProperty_ClientWidth()), int16_t(h));
  return h;
}

int TForm::SetProperty_ClientWidth(int w) {
  ResizeWindowTo(int16_t(w), int16_t(GetProperty_ClientHeight()));
  return w;
}

TRect TForm::GetProperty_ClientRect() { return TRect{0, 0, GetProperty_ClientHeight(), GetProperty_ClientWidth()}; }

TRect TForm::SetProperty_ClientRect(TRect r) {
  ResizeWindowTo(int16_t(r.right - r.left), int16_t(r.bottom - r.top));
  return r;
}

unsigned long TForm::SetProperty_Color(unsigned long colour) {
  TControl::SetProperty_Color(colour);
  RGBColor rgb;
  ConvertToMacColour(uint32_t(colour), rgb);
  SetBackColor(rgb);
  Refresh();
  return colour;
}

int TForm::GetProperty_Height() {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  return GetProperty_ClientHeight() + t + b;
}

int TForm::GetProperty_Width() {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  return GetProperty_ClientWidth() + l + r;
}

int TForm::SetProperty_Height(int h) {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  ResizeWindowTo(int16_t(GetProperty_ClientWidth()), int16_t(h - t - b));
  return h;
}

int TForm::SetProperty_Width(int w) {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  ResizeWindowTo(int16_t(w - l - r), int16_t(GetProperty_ClientHeight()));
  return w;
}

int TForm::GetProperty_Left() {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  Rect g;
  GetGlobalBounds(g);
  return g.left - l;
}

int TForm::GetProperty_Top() {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  Rect g;
  GetGlobalBounds(g);
  return g.top - t;
}

int TForm::SetProperty_Left(int x) {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  Rect g;
  GetGlobalBounds(g);
  MoveWindowTo(int16_t(x + l), g.top);
  return x;
}

int TForm::SetProperty_Top(int y) {
  int l, t, r, b;
  frame_insets(l, t, r, b);
  Rect g;
  GetGlobalBounds(g);
  MoveWindowTo(g.left, int16_t(y + t));
  return y;
}

// Size limits: the window keeps content sizes (min width, min height, max
// width, max height); the properties give outer ones.

int TForm::GetProperty_MinHeight() {
  Rect m;
  GetMinMaxSize(m);
  return m.top == 0 ? 0 : m.top + GetProperty_Height() - GetProperty_ClientHeight();
}

int TForm::GetProperty_MinWidth() {
  Rect m;
  GetMinMaxSize(m);
  return m.left == 0 ? 0 : m.left + GetProperty_Width() - GetProperty_ClientWidth();
}

int TForm::GetProperty_MaxHeight() {
  Rect m;
  GetMinMaxSize(m);
  return m.bottom == kNoMaximum ? 0 : m.bottom + GetProperty_Height() - GetProperty_ClientHeight();
}

int TForm::GetProperty_MaxWidth() {
  Rect m;
  GetMinMaxSize(m);
  return m.right == kNoMaximum ? 0 : m.right + GetProperty_Width() - GetProperty_ClientWidth();
}

int TForm::SetProperty_MinHeight(int h) {
  Rect m;
  GetMinMaxSize(m);
  m.top = int16_t(h ? h + (GetProperty_ClientHeight() - GetProperty_Height()) : 0);
  SetMinMaxSize(m);
  if (m.top > GetProperty_ClientHeight()) SetProperty_ClientHeight(m.top);
  return h;
}

int TForm::SetProperty_MinWidth(int w) {
  Rect m;
  GetMinMaxSize(m);
  m.left = int16_t(w ? w + (GetProperty_ClientWidth() - GetProperty_Width()) : 0);
  SetMinMaxSize(m);
  if (m.left > GetProperty_ClientWidth()) SetProperty_ClientWidth(m.left);
  return w;
}

int TForm::SetProperty_MaxHeight(int h) {
  Rect m;
  GetMinMaxSize(m);
  m.bottom = int16_t(h ? h + (GetProperty_ClientHeight() - GetProperty_Height()) : kNoMaximum);
  SetMinMaxSize(m);
  if (m.bottom < GetProperty_ClientHeight()) SetProperty_ClientHeight(m.bottom);
  return h;
}

int TForm::SetProperty_MaxWidth(int w) {
  Rect m;
  GetMinMaxSize(m);
  m.right = int16_t(w ? w + (GetProperty_ClientWidth() - GetProperty_Width()) : kNoMaximum);
  SetMinMaxSize(m);
  if (m.right < GetProperty_ClientWidth()) SetProperty_ClientWidth(m.right);
  return w;
}

}  // namespace zolt
