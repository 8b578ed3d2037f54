// Windows: their host window, activation, updates, clicks by part, closing,
// bounds and zooming.
#include "platform/window.h"

#include "platform/application.h"

#include <algorithm>

#include "platform/appearance.h"
#include "platform/drawing.h"
#include "platform/reanimator.h"
#include "platform/stream.h"

namespace zolt {

namespace {

// The kind is settled by overriding: each later test replaces the earlier answer, so a missing
// title bar beats floating, and floating beats modal. windAttrs_Dialog (modal with a title bar)
// gives kMovableModal; the same bits without windAttr_TitleBar give kPlain. The host window starts
// hidden, since Show brings it up later.
WindowSpec spec_of(const SWindowInfo& info) {
  WindowSpec s;
  s.title = info.title;
  s.bounds = info.bounds;
  s.closeBox = info.attributes & windAttr_CloseBox;
  s.resizable = info.attributes & windAttr_Resizable;
  s.zoomBox = info.attributes & windAttr_Zoomable;
  s.kind = WindowKind::kDocument;
  if (info.attributes & windAttr_Modal) s.kind = WindowKind::kMovableModal;
  if (info.attributes & windAttr_Floating) s.kind = WindowKind::kFloating;
  if (!(info.attributes & windAttr_TitleBar)) s.kind = WindowKind::kPlain;
  s.visible = false;
  s.menuBar = info.menuBar;
  return s;
}

// The reads must keep the record's order. The title has no fixed length, so the bounds after it
// can be reached only once it has been read. The record holds no menuBar, which keeps its default
// of true.
SWindowInfo read_window_info(LStream* stream) {
  SWindowInfo w;
  w.WINDid = stream->ReadInt16();
  w.layer = stream->ReadInt16();
  w.attributes = stream->ReadUInt32();
  w.minWidth = stream->ReadInt16();
  w.minHeight = stream->ReadInt16();
  w.maxWidth = stream->ReadInt16();
  w.maxHeight = stream->ReadInt16();
  w.standardWidth = stream->ReadInt16();
  w.standardHeight = stream->ReadInt16();
  w.userCon = stream->ReadInt32();
  w.title = stream->ReadPString();
  w.bounds = stream->ReadRect();
  return w;
}

}  // namespace

SWindowInfo LWindow::ReadWindowInfo(LStream* stream) { return read_window_info(stream); }

LWindow::LWindow(const SWindowInfo& info, LCommander* super) : LCommander(super) { init_window(info); }

// The super commander is whatever default stands when the layout is read; CreateWindow sets it for
// this purpose beforehand.
LWindow::LWindow(LStream* stream) : LCommander(LCommander::GetDefaultCommander()) {
  init_window(read_window_info(stream));
  // Panes of the layout go into this window, commanders under it.
  LPane::sDefaultView = this;
  // CreateWindow puts the earlier default back when the layout has been read, or when reading it
  // throws.
  LCommander::SetDefaultCommander(this);
}

// Common to both constructors. Without a host there is nothing to draw in or measure, so
// construction fails with an exception.
void LWindow::init_window(const SWindowInfo& info) {
  Host* host = CurrentHost();
  if (!host) throw LException(err_NilPointer);
  mHostWindow = host->NewWindow(spec_of(info));
  // The way back from host to window: FetchWindowObject reads this pointer, and the destructor
  // clears it.
  mHostWindow->refCon = this;
  mAttributes = info.attributes;
  mLayer = info.layer;
  mUserCon = info.userCon;
  // Not a place on the screen but four limits packed in a Rect: left and top hold the least width
  // and height, right and bottom the greatest. DoSetBounds clamps with them.
  mMinMax = MakeRect(info.minWidth, info.minHeight, info.maxWidth, info.maxHeight);
  int16_t w = int16_t(RectWidth(info.bounds)), h = int16_t(RectHeight(info.bounds));
  mFrameSize = SDimension16{w, h};
  mImageSize = SDimension32{w, h};
  // Off at first, so that the first Show and Activate get past their early returns.
  mVisible = triState_Off;
  mEnabled = (mAttributes & windAttr_Enabled) ? triState_On : triState_Off;
  mActive = triState_Off;
  mFrameBinding = SBooleanRect{true, true, true, true};
  // Gives DoSetZoom(false) bounds to go back to even before the window was ever zoomed.
  mUserBounds = info.bounds;
}

// The panes are deleted here, while the host window still exists. Left to the base class they
// would go after mHostWindow, which as a member is destroyed before the bases are. With refCon
// cleared, a lookup during the rest of the teardown finds no window.
LWindow::~LWindow() {
  OutOfFocus(nullptr);
  DeleteAllSubPanes();
  if (mHostWindow) mHostWindow->refCon = nullptr;
}

LWindow* LWindow::FetchWindowObject(HostWindow* w) { return w ? static_cast<LWindow*>(w->refCon) : nullptr; }

// Makes `super` the default commander just while the layout is read, so that the window's stream
// constructor picks it up. The old default is restored on success and on failure alike. A layout
// whose first object is no window is deleted and reported as an exception.
LWindow* LWindow::CreateWindow(int16_t layoutID, LCommander* super) {
  LCommander* saved = LCommander::GetDefaultCommander();
  LCommander::SetDefaultCommander(super);
  LPane* first = nullptr;
  try {
    first = UReanimator::ReadObjects(layoutID);
  } catch (...) {
    LCommander::SetDefaultCommander(saved);
    throw;
  }
  LCommander::SetDefaultCommander(saved);
  auto* window = dynamic_cast<LWindow*>(first);
  if (!window) {
    delete first;
    throw LException(err_NilPointer);
  }
  // Called once the whole layout is read, so the panes exist by then, and before the window can be
  // seen.
  window->FinishCreate();
  if (window->HasAttribute(windAttr_ShowNew)) window->Show();
  return window;
}

// `a` may hold several bits. The host hears of changes to the close box, resizing and modality;
// other bits change mAttributes alone, so setting windAttr_Floating here does not alter the kind
// the host window was made with.
void LWindow::SetAttribute(uint32_t a, bool on) {
  if (on) {
    mAttributes |= a;
  } else {
    mAttributes &= ~a;
  }
  if (a & (windAttr_CloseBox | windAttr_Resizable))
    mHostWindow->SetDecorations(HasAttribute(windAttr_CloseBox), HasAttribute(windAttr_Resizable));
  if (a & windAttr_Modal) mHostWindow->SetModal(IsModal());
}

void LWindow::Show() {
  if (mVisible == triState_On) return;
  // Set before the calls below, so that a Show reached again from one of them returns at once.
  mVisible = triState_On;
  // Shown with its own menu bar, read again at the next menu update (what
  // made the window may not have finished with it).
  if (LApplication* app = LApplication::GetApplication()) app->PublishMenuBarOf(this);
  mHostWindow->Show();
  ShowSelf();
  MenuBarChanged();
}

void LWindow::MenuBarChanged() {
  mMenuBarStale = true;
  InvalMenuBar();
}

void LWindow::Hide() {
  if (mVisible == triState_Off) return;
  mVisible = triState_Off;
  HideSelf();
  mHostWindow->Hide();
}

void LWindow::Select() {
  if (!IsVisible()) Show();
  mHostWindow->Select();
}

void LWindow::SetThemeData(int16_t activeBrush, int16_t inactiveBrush, int16_t activeText, int16_t inactiveText) {
  mThemeBrushes[0] = activeBrush;
  mThemeBrushes[1] = inactiveBrush;
  mThemeText[0] = activeText;
  mThemeText[1] = inactiveText;
  apply_theme();
  Refresh();
}

// Goes by mActive, so Activate and Deactivate set that first. When no colour is found for the
// brush, mBackColor stays as it was.
void LWindow::apply_theme() {
  RGBColor colour;
  if (GetThemeBrushColour(mThemeBrushes[mActive == triState_On ? 0 : 1], colour)) mBackColor = colour;
}

void LWindow::Activate() {
  if (mActive == triState_On) return;
  mActive = triState_On;
  apply_theme();
  ActivateSelf();
  RestoreTarget();
  Refresh();
}

// Undoes Activate. If the window is on duty, the target passes to its super commander, so that it
// does not stay in an inactive window.
void LWindow::Deactivate() {
  if (mActive != triState_On) return;
  mActive = triState_Off;
  apply_theme();
  DeactivateSelf();
  if (IsOnDuty()) SwitchTarget(GetSuperCommander());
  Refresh();
}

// Port coordinates count from the content's corner, the host's from portRect's. With portRect
// starting at left 100, top 50, a point at 10, 10 becomes 110, 60. InvalPortRgn and ValidPortRect
// shift in the same way.
void LWindow::InvalPortRect(const Rect& r) {
  GrafPort& port = mHostWindow->port();
  Rect local = r;
  OffsetRect(&local, port.portRect.left, port.portRect.top);
  mHostWindow->InvalRect(local);
}

void LWindow::InvalPortRgn(const Region& portRgn) {
  GrafPort& port = mHostWindow->port();
  Region local = portRgn;
  local.offset(port.portRect.left, port.portRect.top);
  mHostWindow->InvalRgn(local);
}

void LWindow::ValidPortRect(const Rect& r) {
  GrafPort& port = mHostWindow->port();
  Rect local = r;
  OffsetRect(&local, port.portRect.left, port.portRect.top);
  mHostWindow->ValidRect(local);
}

// Focus is dropped before drawing, so that the panes focus afresh inside the update, and again
// after it, so that no focus from the update outlives it. The caller's port is put back last.
void LWindow::UpdatePort() {
  GrafPtr saved = CurrentPort();
  OutOfFocus(nullptr);
  mHostWindow->BeginUpdate();
  Draw(nullptr);
  mHostWindow->EndUpdate();
  OutOfFocus(nullptr);
  SetPort(saved);
}

void LWindow::DrawSelf() {
  if (!HasAttribute(windAttr_EraseOnUpdate)) return;
  Rect r;
  CalcLocalFrameRect(r);
  RGBBackColor(mBackColor);
  EraseRect(r);
  // Back to white, so that the window's background does not become that of whatever is drawn next.
  RGBBackColor(kWhiteColor);
}

void LWindow::HandleClick(const EventRecord& e, int16_t part) {
  switch (part) {
    case inContent:
      // A window that came forward while the user typed elsewhere takes
      // the click that gives it the keyboard as a click in it too.
      if (CurrentHost() && CurrentHost()->WaitingForKeys() == mHostWindow.get()) {
        // Active now, so that its panes take the click.
        Select();
        Activate();
        ClickInContent(e);
      } else if (!IsActive() && mHostWindow->IsActive()) {
        // Already the active window (its activation still on its way): the
        // click is in an active window.
        Activate();
        ClickInContent(e);
      } else if (!IsActive() && !HasAttribute(windAttr_GetSelectClick)) {
        // The click is spent on bringing the window forward; its panes never see it.
        Select();
      } else {
        // With windAttr_GetSelectClick one click both selects the window and acts in it. An active
        // window comes here too and skips the Select.
        if (!IsActive()) Select();
        ClickInContent(e);
      }
      break;
    case inGoAway: ClickInGoAway(e); break;
    case inZoomIn:
    case inZoomOut: ClickInZoom(e, part); break;
    case inGrow: ClickInGrow(e); break;
    case inDrag: ClickInDrag(e); break;
    default: break;
  }
}

// The event keeps its global point, while wherePort is turned into port coordinates. Local starts
// out equal to port, the window being the top view.
void LWindow::ClickInContent(const EventRecord& e) {
  SMouseDownEvent m;
  m.macEvent = e;
  m.wherePort = e.where;
  GlobalToPortPoint(m.wherePort);
  m.whereLocal = m.wherePort;
  Click(m);
}

void LWindow::HandleWheel(const EventRecord& e) {
  Point at = e.where;
  GlobalToPortPoint(at);
  LPane* pane = FindDeepSubPaneContaining(at.h, at.v);
  // Climbs from the deepest pane under the mouse until one takes the wheel. A disabled pane is
  // passed over without ending the climb; with no pane there, the window itself is asked.
  for (LPane* p = pane ? pane : this; p; p = p->GetSuperView())
    if (p->IsEnabled() && p->WheelScroll(e.wheelH, e.wheelV)) return;
}

void LWindow::ClickInGoAway(const EventRecord&) {
  if (HasAttribute(windAttr_CloseBox)) ProcessCommand(cmd_Close, nullptr);
}

// inZoomOut goes back to the user's bounds, while inZoomIn toggles: to the standard bounds when
// not zoomed, back when zoomed.
void LWindow::ClickInZoom(const EventRecord&, int16_t part) {
  if (HasAttribute(windAttr_Zoomable)) DoSetZoom(part == inZoomOut ? false : !mZoomed);
}

void LWindow::ClickInGrow(const EventRecord&) {}
void LWindow::ClickInDrag(const EventRecord&) {}
void LWindow::EventMouseUp(const EventRecord&) {}

void LWindow::AttemptClose() { DoClose(); }

// The window must come from new, and nothing of it may be touched once this returns.
void LWindow::DoClose() { delete this; }

// The size is clamped and the top left corner kept: with a least width of 32, a request for 20
// gives 32. The minimums must not exceed the maximums, as std::clamp requires. BoundsChanged then
// fits the panes to the new size.
void LWindow::DoSetBounds(const Rect& global) {
  int16_t w = int16_t(std::clamp(RectWidth(global), int(mMinMax.left), int(mMinMax.right)));
  int16_t h = int16_t(std::clamp(RectHeight(global), int(mMinMax.top), int(mMinMax.bottom)));
  Rect b = MakeRect(global.left, global.top, global.left + w, global.top + h);
  mHostWindow->SetContentBounds(b);
  BoundsChanged(b);
}

void LWindow::ResizeWindowTo(int16_t width, int16_t height) {
  Rect b;
  GetGlobalBounds(b);
  DoSetBounds(MakeRect(b.left, b.top, b.left + width, b.top + height));
}

void LWindow::ResizeWindowBy(int16_t dw, int16_t dh) {
  ResizeWindowTo(int16_t(mFrameSize.width + dw), int16_t(mFrameSize.height + dh));
}

void LWindow::MoveWindowTo(int16_t left, int16_t top) {
  Rect b;
  GetGlobalBounds(b);
  DoSetBounds(MakeRect(left, top, left + RectWidth(b), top + RectHeight(b)));
}

void LWindow::PlaceOver(LWindow* owner) {
  mHostWindow->SetParent(owner ? owner->GetMacWindow() : nullptr);
  Host* host = CurrentHost();
  if (!owner || !host) return;
  // Frames centred on each other; the content keeps its place in its frame.
  Rect frame, content, over;
  GetStructureBounds(frame);
  GetGlobalBounds(content);
  owner->GetStructureBounds(over);
  const Point at = CentredOver(RectWidth(frame), RectHeight(frame), over, host->ScreenWorkArea());
  // CentredOver places the frame but MoveWindowTo the content, so the frame's inset is added. With
  // content 30 below the frame's top, a frame meant for 200 puts the content at 230.
  MoveWindowTo(int16_t(at.h + content.left - frame.left), int16_t(at.v + content.top - frame.top));
}

LWindow* LWindow::WindowForDialog(const LWindow* dialog) {
  Host* host = CurrentHost();
  if (!host) return nullptr;
  auto usable = [dialog](HostWindow* hw) {
    LWindow* w = FetchWindowObject(hw);
    return w && w != dialog && hw->IsVisible() && !w->IsFloating() && w->HasAttribute(windAttr_Targetable) ? w
                                                                                                            : nullptr;
  };
  if (HostWindow* active = host->ActiveWindow())
    if (LWindow* w = usable(active)) return w;
  for (HostWindow* hw : host->Windows())
    if (LWindow* w = usable(hw)) return w;
  return nullptr;
}

// A pure move gives no difference and leaves the panes alone. So does a second report of bounds
// that DoSetBounds has already applied.
void LWindow::BoundsChanged(const Rect& global) {
  int16_t dw = int16_t(RectWidth(global) - mFrameSize.width), dh = int16_t(RectHeight(global) - mFrameSize.height);
  if (dw || dh) ResizeFrameBy(dw, dh, true);
}

void LWindow::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  LView::ResizeFrameBy(dw, dh, false);
  // The image is kept as large as the frame, so the window itself has nothing to scroll.
  mImageSize = SDimension32{mFrameSize.width, mFrameSize.height};
  if (refresh) Refresh();
}

void LWindow::GetMinMaxSize(Rect& out) const { out = mMinMax; }
void LWindow::SetMinMaxSize(const Rect& r) { mMinMax = r; }

// The whole screen less a margin of 4, within the maximum size: a 1024 by 768 screen at 0, 0 gives
// 4, 4 to 1020, 764. True when the window already lies there.
bool LWindow::CalcStandardBounds(Rect& out) const {
  Host* host = CurrentHost();
  Rect screen = host ? host->ScreenBounds() : MakeRect(0, 0, 1024, 768);
  Rect b;
  GetGlobalBounds(b);
  int w = std::min<int>(mMinMax.right, RectWidth(screen) - 8);
  int h = std::min<int>(mMinMax.bottom, RectHeight(screen) - 8);
  out = MakeRect(screen.left + 4, screen.top + 4, screen.left + 4 + w, screen.top + 4 + h);
  return out == b;
}

void LWindow::DoSetZoom(bool toStandard) {
  if (toStandard) {
    // Saved before DoSetBounds moves the window. ClickInZoom asks for the standard bounds only
    // while mZoomed is false, so these are the user's own.
    GetGlobalBounds(mUserBounds);
    Rect s;
    CalcStandardBounds(s);
    DoSetBounds(s);
    mZoomed = true;
  } else {
    DoSetBounds(mUserBounds);
    mZoomed = false;
  }
}

bool LWindow::ObeyCommand(CommandT command, void* param) {
  if (command == cmd_Close) {
    // AttemptClose may have deleted this window, so nothing but the return may follow. The command
    // counts as handled even without a close box and does not go on to the super commander.
    if (HasAttribute(windAttr_CloseBox)) AttemptClose();
    return true;
  }
  return LCommander::ObeyCommand(command, param);
}

void LWindow::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark, std::string* name) {
  if (command == cmd_Close) {
    enabled = HasAttribute(windAttr_CloseBox);
    return;
  }
  LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
}

void UDesktop::Deactivate() {
  Host* host = CurrentHost();
  if (!host) return;
  for (HostWindow* hw : host->Windows())
    if (LWindow* w = LWindow::FetchWindowObject(hw); w && w->IsActive()) w->Deactivate();
}

// Activates the first window in the host's order that is not floating, then stops, even if it was
// active already. Deactivate above takes in floating windows too.
void UDesktop::Activate() {
  Host* host = CurrentHost();
  if (!host) return;
  for (HostWindow* hw : host->Windows()) {
    LWindow* w = LWindow::FetchWindowObject(hw);
    if (!w || w->IsFloating()) continue;
    if (!w->IsActive()) w->Activate();
    return;
  }
}

}  // namespace zolt
