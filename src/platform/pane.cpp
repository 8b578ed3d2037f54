// Panes and views: geometry, three-valued states, focus, drawing with
// clipping, hit testing and click counting.
#include "platform/pane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/copybits.h"
#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/stream.h"
#include "platform/window.h"

namespace zolt {

// Keeps a tree of panes in which a view owns its sub-panes, and passes drawing, clicks, cursor
// changes and state changes down it. Frames and image locations are held in port coordinates, so
// moving or scrolling a view also shifts everything inside it. Each view has a port origin,
// derived from its image location, that turns port coordinates into the local ones used for
// drawing. The view last focused is remembered to save repeated port setup, so code that changes
// an origin or a clip must drop that focus.
LView* LPane::sDefaultView = nullptr;
// With the three fields below, describes the current run of clicks; it is shared by all panes, so
// a click in another pane starts a new run.
LPane* LPane::sLastPaneClicked = nullptr;
int16_t LPane::sClickCount = 0;
uint32_t LPane::sWhenLastClicked = 0;
Point LPane::sWhereLastClicked;
// The view whose origin and clip were last set up by FocusDraw. Null makes the next FocusDraw set
// them again.
LView* LView::sInFocusView = nullptr;

namespace {

// Pins instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative number.
int16_t clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// A rectangle of 32-bit coordinates in 16 bits, each edge cut to the nearest
// value (a rectangle beyond reach stays beyond the port).
Rect rect16(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Rect takes its edges as top, left, bottom, right, unlike this function's parameters.
  return Rect{clamp16(top), clamp16(left), clamp16(bottom), clamp16(right)};
}

// How far the port origin may move: local coordinates of what a window shows
// then stay within 16 bits.
constexpr int32_t kMaxPortOrigin = 16384;

}  // namespace

// An attachment set to msg_Nothing runs for every message. One that skips a message answers true,
// so it does not hold back the host's own action.
bool LAttachment::Execute(MessageT message, void* param) {
  if (message_ != msg_Nothing && message != message_) return true;
  ExecuteSelf(message, param);
  return execute_host_;
}

// Attachments still in the list are owned and deleted here; RemoveAttachment only takes one off
// the list, leaving its deletion to the caller.
LAttachable::~LAttachable() {
  for (auto* a : attachments_) delete a;
}

void LAttachable::AddAttachment(LAttachment* a) { attachments_.push_back(a); }

void LAttachable::RemoveAttachment(LAttachment* a) {
  attachments_.erase(std::remove(attachments_.begin(), attachments_.end(), a), attachments_.end());
}

bool LAttachable::ExecuteAttachments(MessageT message, void* param) {
  bool host = true;
  // Works on a copy, so an attachment may change the list while it runs. Execute stands left of
  // the && so that later attachments still run after one has answered false.
  for (auto* a : std::vector<LAttachment*>(attachments_)) host = a->Execute(message, param) && host;
  return host;
}

LPane::LPane() = default;

LPane::LPane(const SPaneInfo& info) { init_from(info); }

LPane::LPane(LStream* stream) {
  SPaneInfo info;
  stream->ReadPaneInfo(info);
  init_from(info);
}

// Runs inside the constructor, so the virtual calls made from here reach LPane's versions, not
// those of a derived class. LView sets up its image afterwards, in init_view.
void LPane::init_from(const SPaneInfo& info) {
  mPaneID = info.paneID;
  mFrameSize = SDimension16{info.width, info.height};
  mUserCon = info.userCon;
  mFrameBinding = info.bindings;
  mEnabled = info.enabled ? triState_On : triState_Off;
  // Stays off until the end so that PutInside does not show a half-built pane.
  mVisible = triState_Off;
  if (info.superView) {
    PutInside(info.superView, false);
    // The given left and top count from the superview's image, so a scrolled superview shifts the
    // pane accordingly.
    PlaceInSuperImageAt(info.left, info.top, false);
    if (mEnabled == triState_On && !info.superView->IsEnabled()) mEnabled = triState_Latent;
    mActive = info.superView->IsActive() ? triState_On : triState_Latent;
  } else {
    mFrameLocation = SPoint32{info.left, info.top};
  }
  if (info.visible) {
    if (info.superView && !info.superView->IsVisible()) {
      mVisible = triState_Latent;
    } else if (info.superView) {
      mVisible = triState_On;
    } else {
      // A visible pane with no superview waits as latent; PutInside turns it on when it joins a
      // visible view.
      mVisible = triState_Latent;
    }
  }
}

LPane::~LPane() {
  // Otherwise a new pane allocated at the same address could continue this one's run of clicks.
  if (sLastPaneClicked == this) sLastPaneClicked = nullptr;
  // DeleteAllSubPanes relies on this removal to reach the end of its loop.
  if (mSuperView) mSuperView->RemoveSubPane(this);
}

LPane* LPane::FindPaneByID(PaneIDT id) { return id == mPaneID ? this : nullptr; }

void LPane::GetFrameSize(SDimension16& out) const { out = mFrameSize; }
void LPane::GetFrameLocation(SPoint32& out) const { out = mFrameLocation; }

// The far edges are added in 64 bits and cut to 16 afterwards, so a frame far outside the port
// cannot wrap back into it.
bool LPane::CalcPortFrameRect(Rect& out) const {
  out = rect16(mFrameLocation.h, mFrameLocation.v, int64_t(mFrameLocation.h) + mFrameSize.width,
               int64_t(mFrameLocation.v) + mFrameSize.height);
  return true;
}

// A plain pane has no coordinates of its own: its local coordinates are its superview's, or the
// port's when it has none.
bool LPane::CalcLocalFrameRect(Rect& out) const {
  CalcPortFrameRect(out);
  if (mSuperView) {
    // In the superview's local coordinates, whatever they are.
    Point topLeft = MakePoint(out.left, out.top), botRight = MakePoint(out.right, out.bottom);
    mSuperView->PortToLocalPoint(topLeft);
    mSuperView->PortToLocalPoint(botRight);
    out = MakeRect(topLeft.h, topLeft.v, botRight.h, botRight.v);
  }
  return true;
}

// Cuts the frame by that of each view above it, up to the root. The result is in port coordinates;
// false means nothing shows.
bool LPane::CalcRevealedRect(Rect& out) const {
  CalcPortFrameRect(out);
  for (const LView* v = mSuperView; v; v = v->GetSuperView()) {
    Rect f;
    v->CalcPortFrameRect(f);
    if (!SectRect(out, f, &out)) return false;
  }
  return !EmptyRect(out);
}

// The root of the tree is the window if it is one; a tree with another kind of root gives null,
// and GetMacPort then asks that root for its port.
LWindow* LPane::GetWindow() const {
  const LPane* p = this;
  while (p->mSuperView) p = p->mSuperView;
  return dynamic_cast<LWindow*>(const_cast<LPane*>(p));
}

GrafPtr LPane::GetMacPort() const {
  if (LWindow* w = GetWindow()) return w->GetMacPort();
  const LPane* p = this;
  while (p->mSuperView) p = p->mSuperView;
  return p->RootPort();
}

void LPane::ResizeFrameTo(int16_t width, int16_t height, bool refresh) {
  ResizeFrameBy(int16_t(width - mFrameSize.width), int16_t(height - mFrameSize.height), refresh);
}

void LPane::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  if (dw == 0 && dh == 0) return;
  // Called before and after the change so that both the old and the new area are redrawn; MoveBy
  // does the same.
  if (refresh) Refresh();
  mFrameSize.width = int16_t(mFrameSize.width + dw);
  mFrameSize.height = int16_t(mFrameSize.height + dh);
  if (refresh) Refresh();
}

void LPane::MoveBy(int32_t dh, int32_t dv, bool refresh) {
  if (dh == 0 && dv == 0) return;
  if (refresh) Refresh();
  mFrameLocation.h += dh;
  mFrameLocation.v += dv;
  if (refresh) Refresh();
}

void LPane::PlaceInSuperImageAt(int32_t h, int32_t v, bool refresh) {
  SPoint32 img = mSuperView ? mSuperView->ImageLocation() : SPoint32{};
  // An image at -40, scrolled past its start, with h = 100 puts the frame at port position 60.
  // PlaceInSuperFrameAt ignores the scrolling and counts from the superview's frame.
  MoveBy(img.h + h - mFrameLocation.h, img.v + v - mFrameLocation.v, refresh);
}

void LPane::PlaceInSuperFrameAt(int32_t h, int32_t v, bool refresh) {
  SPoint32 f{};
  if (mSuperView) mSuperView->GetFrameLocation(f);
  MoveBy(f.h + h - mFrameLocation.h, f.v + v - mFrameLocation.v, refresh);
}

void LPane::PutInside(LView* superView, bool orient) {
  SPoint32 rel{};
  if (orient && mSuperView) {
    SPoint32 img = mSuperView->ImageLocation();
    // Keeps the pane's place within the image. A pane at 30 in an image at 10 has rel 20; in a new
    // image at 100 it moves by 100 + 20 - 30 = 90, to 120. With no earlier superview it goes to
    // the new image's top-left.
    rel = SPoint32{mFrameLocation.h - img.h, mFrameLocation.v - img.v};
  }
  if (mSuperView) mSuperView->RemoveSubPane(this);
  mSuperView = superView;
  if (superView) {
    superView->AddSubPane(this);
    if (orient) {
      // A view's image and sub-panes move with its frame.
      SPoint32 img = superView->ImageLocation();
      AdaptToSuperScroll(img.h + rel.h - mFrameLocation.h, img.v + rel.v - mFrameLocation.v);
    }
    // The pane takes the states of its new superview, and so do the panes
    // inside it: a view made with sub-panes of its own (a page control's
    // page stack) and placed later shows, enables and activates them with it.
    const ETriState visible = mVisible, enabled = mEnabled, active = mActive;
    // An off pane stays off: being hidden or disabled is its own setting, which a new superview
    // does not override. Activity has no such exception and simply follows the superview.
    if (mVisible != triState_Off) mVisible = superView->IsVisible() ? triState_On : triState_Latent;
    if (mEnabled != triState_Off) mEnabled = superView->IsEnabled() ? triState_On : triState_Latent;
    mActive = superView->IsActive() ? triState_On : triState_Latent;
    if (visible == triState_Latent && mVisible == triState_On) ShowSelf();
    if (visible == triState_On && mVisible == triState_Latent) HideSelf();
    if (enabled == triState_Latent && mEnabled == triState_On) EnableSelf();
    if (enabled == triState_On && mEnabled == triState_Latent) DisableSelf();
    if (active != triState_On && mActive == triState_On) ActivateSelf();
    if (active == triState_On && mActive != triState_On) DeactivateSelf();
  }
}

// Bound on both sides, the pane stretches; bound only at the right or bottom, it moves; otherwise
// it stays. If the superview grows by 10, a pane bound left and right gets 10 wider, and one bound
// only at the right moves 10 to the right.
void LPane::AdaptToSuperFrameSize(int32_t dw, int32_t dh, bool refresh) {
  int32_t mh = 0, mv = 0, rw = 0, rh = 0;
  if (mFrameBinding.right) {
    if (mFrameBinding.left) rw = dw;
    else mh = dw;
  }
  if (mFrameBinding.bottom) {
    if (mFrameBinding.top) rh = dh;
    else mv = dh;
  }
  if (rw || rh) ResizeFrameBy(int16_t(rw), int16_t(rh), refresh);
  if (mh || mv) MoveBy(mh, mv, refresh);
}

// Shifts the frame without a refresh; whoever moves the superview does the redrawing.
void LPane::AdaptToSuperScroll(int32_t dh, int32_t dv) {
  mFrameLocation.h += dh;
  mFrameLocation.v += dv;
}

void LPane::Show() {
  if (mVisible != triState_Off) return;
  // Latent records that the pane wants to be visible; SuperShow turns it on once its superview
  // shows.
  mVisible = (mSuperView && mSuperView->IsVisible()) ? triState_On : triState_Latent;
  if (mVisible == triState_On) {
    ShowSelf();
    Refresh();
  }
}

void LPane::Hide() {
  if (mVisible == triState_Off) return;
  if (mVisible == triState_On) {
    // Must come before the state changes, since Refresh ignores a pane that is not visible.
    Refresh();
    HideSelf();
  }
  mVisible = triState_Off;
}

// Called from the superview's ShowSelf. No refresh is needed here: the view on which Show was
// called refreshes its own revealed area, and its sub-panes show only inside that.
void LPane::SuperShow() {
  if (mVisible != triState_Latent) return;
  mVisible = triState_On;
  ShowSelf();
}

void LPane::SuperHide() {
  if (mVisible != triState_On) return;
  // Latent, not off, so that the pane returns when its superview does.
  mVisible = triState_Latent;
  HideSelf();
}

void LPane::Enable() {
  if (mEnabled != triState_Off) return;
  // Unlike Show, a pane without a superview becomes fully on here.
  mEnabled = (!mSuperView || mSuperView->IsEnabled()) ? triState_On : triState_Latent;
  if (mEnabled == triState_On) EnableSelf();
}

void LPane::Disable() {
  if (mEnabled == triState_Off) return;
  bool was_on = mEnabled == triState_On;
  mEnabled = triState_Off;
  if (was_on) DisableSelf();
}

void LPane::SuperEnable() {
  if (mEnabled != triState_Latent) return;
  mEnabled = triState_On;
  EnableSelf();
}

void LPane::SuperDisable() {
  if (mEnabled != triState_On) return;
  mEnabled = triState_Latent;
  DisableSelf();
}

// Turns the pane on from off or latent without asking the superview; SuperActivate changes only
// latent panes.
void LPane::Activate() {
  if (mActive == triState_On) return;
  mActive = triState_On;
  ActivateSelf();
}

void LPane::Deactivate() {
  if (mActive != triState_On) return;
  // Off, not latent, so a later SuperActivate leaves the pane alone.
  mActive = triState_Off;
  DeactivateSelf();
}

void LPane::SuperActivate() {
  if (mActive != triState_Latent) return;
  mActive = triState_On;
  ActivateSelf();
}

void LPane::SuperDeactivate() {
  if (mActive != triState_On) return;
  mActive = triState_Latent;
  DeactivateSelf();
}

void LPane::Refresh() {
  Rect r;
  if (IsVisible() && CalcRevealedRect(r)) RefreshRect(r);
}

// The rectangle is in port coordinates. Nothing is invalidated when the pane has no window.
void LPane::RefreshRect(const Rect& portRect) {
  if (LWindow* w = GetWindow()) w->InvalPortRect(portRect);
}

void LPane::DontRefresh() {
  Rect r;
  if (CalcRevealedRect(r))
    if (LWindow* w = GetWindow()) w->ValidPortRect(r);
}

void LPane::Draw(RgnHandle superDrawRgn) {
  Rect r;
  if (!IsVisible() || !CalcRevealedRect(r)) return;
  // Both the rectangle and the region are in port coordinates. A null region means no restriction.
  if (superDrawRgn && !RectInRgn(r, superDrawRgn)) return;
  // Focus comes first so that attachments draw with the right origin and clip; one answering false
  // replaces DrawSelf.
  if (FocusDraw() && ExecuteAttachments(msg_DrawOrPrint, &r)) DrawSelf();
}

bool LPane::FocusDraw(LPane*) {
  // A plain pane draws in its superview's coordinates and clip, not in a clip of its own.
  if (mSuperView) return mSuperView->FocusDraw(this);
  GrafPtr port = GetMacPort();
  if (!port) return false;
  SetPort(port);
  SetOrigin(0, 0);
  // The origin was just changed without a view, so the remembered focus no longer describes the
  // port.
  LView::OutOfFocus(nullptr);
  return true;
}

// Left and top edges are inside, right and bottom are not: a frame at 10 with width 20 holds 10 to
// 29, so neighbouring panes do not share a point.
bool LPane::Contains(int32_t h, int32_t v) const {
  return h >= mFrameLocation.h && h < mFrameLocation.h + mFrameSize.width && v >= mFrameLocation.v &&
         v < mFrameLocation.v + mFrameSize.height;
}

// A hidden or disabled pane lets the click through to what lies under it.
bool LPane::IsHitBy(int32_t h, int32_t v) { return Contains(h, v) && IsVisible() && IsEnabled(); }

void LPane::PortToLocalPoint(Point& p) const {
  if (mSuperView) mSuperView->PortToLocalPoint(p);
}

void LPane::LocalToPortPoint(Point& p) const {
  if (mSuperView) mSuperView->LocalToPortPoint(p);
}

void LPane::GlobalToPortPoint(Point& p) const {
  LWindow* w = GetWindow();
  // Without a window the origin is 0, 0, and global and port coordinates are the same.
  Point o = w ? w->GetContentOrigin() : Point{};
  p = MakePoint(p.h - o.h, p.v - o.v);
}

void LPane::PortToGlobalPoint(Point& p) const {
  LWindow* w = GetWindow();
  Point o = w ? w->GetContentOrigin() : Point{};
  p = MakePoint(p.h + o.h, p.v + o.v);
}

void LPane::Click(SMouseDownEvent& e) {
  if (e.delaySelect) return;
  e.whereLocal = e.wherePort;
  PortToLocalPoint(e.whereLocal);
  // Counted before the attachments run, so they and ClickSelf see a count that includes this
  // click.
  UpdateClickCount(e);
  if (ExecuteAttachments(msg_Click, &e)) ClickSelf(e);
}

void LPane::UpdateClickCount(const SMouseDownEvent& e) {
  Host* host = CurrentHost();
  uint32_t dbl = host ? host->GetDblTime() : 30;
  uint32_t when = e.macEvent.when;
  Point where = e.macEvent.where;
  // The unsigned subtraction still works when the tick counter wraps around. With a limit of 30,
  // clicks at 100, 120 and 145 count 1, 2 and 3, and one at 180 starts again at 1. Each click is
  // compared with the one just before it, not with the first of the run.
  if (sLastPaneClicked == this && when - sWhenLastClicked <= dbl && std::abs(where.h - sWhereLastClicked.h) <= 4 &&
      std::abs(where.v - sWhereLastClicked.v) <= 4) {
    ++sClickCount;
  } else {
    sClickCount = 1;
  }
  sWhenLastClicked = when;
  sWhereLastClicked = where;
  sLastPaneClicked = this;
}

void LPane::AdjustMouse(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) {
  if (ExecuteAttachments(msg_AdjustCursor, nullptr)) AdjustMouseSelf(portMouse, e, mouseRgn);
}

void LPane::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {
  if (Host* host = CurrentHost()) host->SetCursor(CursorShape());
}

void LPane::FinishCreate() { FinishCreateSelf(); }

// Views.

LView::LView() = default;

LView::LView(const SPaneInfo& pane, const SViewInfo& view) : LPane(pane) { init_view(view); }

// The base constructor reads the pane's record first and this one then reads the view's, so the
// stream must hold them in that order.
LView::LView(LStream* stream) : LPane(stream) {
  SViewInfo v;
  stream->ReadViewInfo(v);
  init_view(v);
}

void LView::init_view(const SViewInfo& v) {
  mImageSize = v.imageSize;
  // Only when both sizes are zero does the image take the frame's size; a single zero is kept as
  // given.
  if (mImageSize.width == 0 && mImageSize.height == 0) mImageSize = SDimension32{mFrameSize.width, mFrameSize.height};
  mScrollUnit = v.scrollUnit;
  // Needs the frame location that the pane's constructor has already set. The image starts left of
  // and above the frame by the scrolled distance.
  mImageLocation = SPoint32{mFrameLocation.h - v.scrollPos.h, mFrameLocation.v - v.scrollPos.v};
  CalcPortOrigin();
}

// Must follow every change of mImageLocation. Within the limit local coordinates equal image
// coordinates; beyond it the origin stops, and ImageToLocalPoint and LocalToImagePoint make up the
// difference.
void LView::CalcPortOrigin() {
  mPortOrigin = SPoint32{std::clamp(-mImageLocation.h, -kMaxPortOrigin, kMaxPortOrigin),
                         std::clamp(-mImageLocation.v, -kMaxPortOrigin, kMaxPortOrigin)};
}

LView::~LView() {
  // Has to happen here, while the list still exists, because each sub-pane's destructor calls back
  // into RemoveSubPane.
  DeleteAllSubPanes();
  if (sInFocusView == this) sInFocusView = nullptr;
}

// Adding a pane twice has no effect. This does not set the pane's superview; PutInside does both.
void LView::AddSubPane(LPane* sub) {
  if (std::find(mSubPanes.begin(), mSubPanes.end(), sub) == mSubPanes.end()) mSubPanes.push_back(sub);
}

void LView::RemoveSubPane(LPane* sub) { mSubPanes.erase(std::remove(mSubPanes.begin(), mSubPanes.end(), sub), mSubPanes.end()); }

// Each deletion shortens the list through the pane's destructor, so the last entry is a new one on
// every turn.
void LView::DeleteAllSubPanes() {
  while (!mSubPanes.empty()) delete mSubPanes.back();
}

// Searches itself, then depth first; when an ID occurs twice, the first one found wins.
LPane* LView::FindPaneByID(PaneIDT id) {
  if (id == mPaneID) return this;
  for (auto* p : mSubPanes)
    if (LPane* hit = p->FindPaneByID(id)) return hit;
  return nullptr;
}

LPane* LView::FindSubPaneHitBy(int32_t h, int32_t v) const {
  // Goes backwards because Draw goes forwards: the last pane is drawn on top and so is hit first.
  for (auto it = mSubPanes.rbegin(); it != mSubPanes.rend(); ++it)
    if ((*it)->IsHitBy(h, v)) return *it;
  return nullptr;
}

// Unlike FindSubPaneHitBy, this also finds disabled panes and goes down to the innermost one,
// giving a view itself when nothing inside it contains the point.
LPane* LView::FindDeepSubPaneContaining(int32_t h, int32_t v) const {
  for (auto it = mSubPanes.rbegin(); it != mSubPanes.rend(); ++it) {
    LPane* p = *it;
    if (!p->Contains(h, v) || !p->IsVisible()) continue;
    if (auto* view = dynamic_cast<LView*>(p))
      if (LPane* deeper = view->FindDeepSubPaneContaining(h, v)) return deeper;
    return p;
  }
  return nullptr;
}

bool LView::CalcLocalFrameRect(Rect& out) const {
  // A frame at 50 whose image is at 20 has port origin -20, so its local left edge is 30, which is
  // also its scroll position.
  int64_t left = int64_t(mFrameLocation.h) + mPortOrigin.h, top = int64_t(mFrameLocation.v) + mPortOrigin.v;
  out = rect16(left, top, left + mFrameSize.width, top + mFrameSize.height);
  return true;
}

void LView::PortToLocalPoint(Point& p) const {
  p = Point{clamp16(int64_t(p.v) + mPortOrigin.v), clamp16(int64_t(p.h) + mPortOrigin.h)};
}

void LView::LocalToPortPoint(Point& p) const {
  p = Point{clamp16(int64_t(p.v) - mPortOrigin.v), clamp16(int64_t(p.h) - mPortOrigin.h)};
}

// Through the port position of the local origin, so that a view whose local
// coordinates are its own (a translation of the port's) converts alike.
void LView::ImageToLocalPoint(const SPoint32& image, Point& local) const {
  Point o{};
  LocalToPortPoint(o);
  // With the image at -20000 the port origin stops at 16384, so o is -16384. Image position 20010
  // becomes 20010 - 20000 + 16384 = 16394 locally, which is port position 10.
  local = Point{clamp16(int64_t(image.v) + mImageLocation.v - o.v), clamp16(int64_t(image.h) + mImageLocation.h - o.h)};
}

void LView::LocalToImagePoint(const Point& local, SPoint32& image) const {
  Point o{};
  LocalToPortPoint(o);
  image = SPoint32{int32_t(int64_t(local.h) + o.h - mImageLocation.h), int32_t(int64_t(local.v) + o.v - mImageLocation.v)};
}

void LView::GetScrollPosition(SPoint32& out) const {
  out = SPoint32{mFrameLocation.h - mImageLocation.h, mFrameLocation.v - mImageLocation.v};
}

// The image's location stays as it is; the superview is told, so that it can react to the new
// size.
void LView::ResizeImageTo(int32_t width, int32_t height, bool refresh) {
  mImageSize = SDimension32{width, height};
  if (refresh) Refresh();
  if (mSuperView) mSuperView->SubImageChanged(this);
}

void LView::ScrollImageBy(int32_t dh, int32_t dv, bool refresh) {
  if (dh == 0 && dv == 0) return;
  // Scrolling by a positive amount moves the image left or up, hence the minus here and for the
  // sub-panes.
  mImageLocation.h -= dh;
  mImageLocation.v -= dv;
  CalcPortOrigin();
  for (auto* p : std::vector<LPane*>(mSubPanes)) p->AdaptToSuperImageScroll(-dh, -dv);
  // Drops whichever view has focus, since views nested in this one have moved too. It comes before
  // ScrollBits, which may draw and needs the new origin.
  OutOfFocus(nullptr);
  if (refresh) ScrollBits(dh, dv);
  if (mSuperView) mSuperView->SubImageChanged(this);
}

void LView::ScrollBits(int32_t, int32_t) { Refresh(); }

// Moves the pixels already on screen and invalidates only what the move exposes. The port origin
// must already be the one after scrolling, as it is when ScrollImageBy calls ScrollBits.
void LView::ScrollFrameBits(const Rect& localArea, int32_t dh, int32_t dv) {
  LWindow* w = GetWindow();
  Rect revealed;
  if (!w || !IsVisible() || !CalcRevealedRect(revealed)) return;
  Rect area = rect16(int64_t(localArea.left) - mPortOrigin.h, int64_t(localArea.top) - mPortOrigin.v,
                     int64_t(localArea.right) - mPortOrigin.h, int64_t(localArea.bottom) - mPortOrigin.v);
  if (!SectRect(area, revealed, &area)) return;
  if (!FocusDraw()) return;
  Rect local = area;
  OffsetRect(&local, mPortOrigin.h, mPortOrigin.v);
  Region uncovered;
  // A dh of 16 moves the pixels 16 to the left and leaves a strip at the right edge to be drawn.
  ScrollRect(local, -dh, -dv, &uncovered);
  uncovered.offset(-mPortOrigin.h, -mPortOrigin.v);
  // Parts waiting to be drawn move with the pixels around them.
  Region box = Region::FromRect(area);
  // Read before the invalidation below, so that the newly exposed strip is not shifted as well.
  Region pending = w->GetMacWindow()->update_region().intersected(box);
  pending.offset(-dh, -dv);
  w->InvalPortRgn(uncovered.united(pending.intersected(box)));
}

void LView::ScrollPinnedImageTo(int32_t left, int32_t top, bool refresh) {
  SPoint32 pos;
  GetScrollPosition(pos);
  ScrollPinnedImageBy(left - pos.h, top - pos.v, refresh);
}

bool LView::ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) {
  SPoint32 pos;
  GetScrollPosition(pos);
  // An image smaller than the frame has a limit of 0 and stays at its start.
  int32_t maxh = std::max(0, mImageSize.width - mFrameSize.width);
  int32_t maxv = std::max(0, mImageSize.height - mFrameSize.height);
  // With an image of 500 and a frame of 200 the limit is 300: from 280, a dh of 50 scrolls by only
  // 20. A position already past the limit is pulled back even when dh is 0. The 64-bit sum cannot
  // overflow.
  int32_t nh = int32_t(std::clamp<int64_t>(int64_t(pos.h) + dh, 0, maxh));
  int32_t nv = int32_t(std::clamp<int64_t>(int64_t(pos.v) + dv, 0, maxv));
  if (nh == pos.h && nv == pos.v) return false;
  ScrollImageBy(nh - pos.h, nv - pos.v, refresh);
  return true;
}

int32_t WheelStepPixels(int32_t extent) {
  // The step grows more slowly than the view: an extent of 1000 gives 100 pixels, one of 8 gives
  // 4, and zero or less gives 1.
  return std::max(1, int32_t(std::lround(std::pow(double(std::max(extent, 1)), 2.0 / 3.0))));
}

SDimension32 LView::ViewedExtent() const { return SDimension32{mFrameSize.width, mFrameSize.height}; }

// Amounts are in hundredths of a step, so 50 in a view 1000 high scrolls 50 pixels. True means the
// image is larger than what is shown along a requested direction, even if it is already at its end
// and does not move.
bool LView::WheelScroll(int32_t h, int32_t v) {
  const SDimension32 shown = ViewedExtent();
  const bool across = h != 0 && mImageSize.width > shown.width;
  const bool down = v != 0 && mImageSize.height > shown.height;
  if (!across && !down) return false;
  auto pixels = [](int32_t hundredths, int32_t extent) {
    return int32_t(std::lround(double(hundredths) * WheelStepPixels(extent) / 100.0));
  };
  ScrollPinnedImageBy(across ? pixels(h, shown.width) : 0, down ? pixels(v, shown.height) : 0, true);
  return true;
}

void LView::ScrollImageTo(int32_t left, int32_t top, bool refresh) {
  SPoint32 pos;
  GetScrollPosition(pos);
  ScrollImageBy(left - pos.h, top - pos.v, refresh);
}

void LView::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  if (dw == 0 && dh == 0) return;
  LPane::ResizeFrameBy(dw, dh, refresh);
  for (auto* p : std::vector<LPane*>(mSubPanes)) p->AdaptToSuperFrameSize(dw, dh, refresh);
  // The origin is unchanged, but the clip set by FocusDraw still has the old size.
  OutOfFocus(nullptr);
}

void LView::MoveBy(int32_t dh, int32_t dv, bool refresh) {
  if (dh == 0 && dv == 0) return;
  LPane::MoveBy(dh, dv, refresh);
  // The image moves with the frame, so the scroll position stays the same. The sub-panes follow
  // without refreshing, as the view's own refresh covers them.
  mImageLocation.h += dh;
  mImageLocation.v += dv;
  CalcPortOrigin();
  for (auto* p : mSubPanes) p->AdaptToSuperScroll(dh, dv);
  OutOfFocus(nullptr);
}

void LView::AdaptToSuperScroll(int32_t dh, int32_t dv) {
  LPane::AdaptToSuperScroll(dh, dv);
  mImageLocation.h += dh;
  mImageLocation.v += dv;
  CalcPortOrigin();
  // Dropping only this view is enough: views further down do the same for themselves as the shift
  // reaches them.
  OutOfFocus(this);
  for (auto* p : mSubPanes) p->AdaptToSuperScroll(dh, dv);
}

void LView::Draw(RgnHandle superDrawRgn) {
  Rect r;
  if (!IsVisible() || !CalcRevealedRect(r)) return;
  if (superDrawRgn && !RectInRgn(r, superDrawRgn)) return;
  if (FocusDraw() && ExecuteAttachments(msg_DrawOrPrint, &r)) DrawSelf();
  // Sub-panes are drawn even when an attachment has suppressed DrawSelf. The copy lets drawing
  // code change the list.
  for (auto* p : std::vector<LPane*>(mSubPanes)) p->Draw(superDrawRgn);
}

bool LView::FocusDraw(LPane*) {
  GrafPtr port = GetMacPort();
  if (!port) return false;
  // The port is compared too, because other code may have made another port current since.
  if (sInFocusView == this && CurrentPort() == port) return true;
  SetPort(port);
  SetOrigin(mPortOrigin.h, mPortOrigin.v);
  Rect r;
  // With nothing revealed the clip is empty, so drawing has no effect though the focus succeeds.
  if (!CalcRevealedRect(r)) r = Rect{};
  // ClipRect takes local coordinates once the origin is set. A frame from 50 to 250 with origin
  // -20 is clipped to 30 to 230.
  OffsetRect(&r, mPortOrigin.h, mPortOrigin.v);
  ClipRect(r);
  sInFocusView = this;
  return true;
}

void LView::OutOfFocus(LView* view) {
  if (!view || sInFocusView == view) sInFocusView = nullptr;
}

// The topmost sub-pane hit takes the click, and a view passes it on in the same way. Only when
// none is hit does the view handle it as a pane.
void LView::Click(SMouseDownEvent& e) {
  LPane* hit = FindSubPaneHitBy(e.wherePort.h, e.wherePort.v);
  if (hit) {
    hit->Click(e);
  } else {
    LPane::Click(e);
  }
}

void LView::AdjustMouse(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) {
  LPane* hit = FindSubPaneHitBy(portMouse.h, portMouse.v);
  if (hit) {
    hit->AdjustMouse(portMouse, e, mouseRgn);
  } else {
    LPane::AdjustMouse(portMouse, e, mouseRgn);
  }
}

void LView::FinishCreate() {
  // Sub-panes finish first, so the view's own FinishCreateSelf can use them ready made.
  for (auto* p : std::vector<LPane*>(mSubPanes)) p->FinishCreate();
  LPane::FinishCreate();
}

// Reached from both Show and SuperShow, which is how the change travels down the tree. An override
// that leaves this out leaves latent sub-panes latent. Sub-panes that are off stay hidden.
void LView::ShowSelf() {
  for (auto* p : mSubPanes) p->SuperShow();
}
void LView::HideSelf() {
  for (auto* p : mSubPanes) p->SuperHide();
}
void LView::EnableSelf() {
  for (auto* p : mSubPanes) p->SuperEnable();
}
// Only sub-panes that are on become latent, so ones disabled on their own stay disabled when the
// view is enabled again.
void LView::DisableSelf() {
  for (auto* p : mSubPanes) p->SuperDisable();
}
void LView::ActivateSelf() {
  for (auto* p : mSubPanes) p->SuperActivate();
}
// Leaves the sub-panes latent, ready for ActivateSelf to bring them back.
void LView::DeactivateSelf() {
  for (auto* p : mSubPanes) p->SuperDeactivate();
}

}  // namespace zolt
