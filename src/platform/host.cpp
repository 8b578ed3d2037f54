// What both hosts share: windows with their ports and update regions, the
// window order, activation, and the event queue with update events.
#include "platform/host.h"

#include <algorithm>

namespace zolt {

namespace {

// Events come into queue_ through PostEvent, or straight from post_activate when the active window
// changes, and leave through WaitNextEvent, TakeMouseUp or TakeWaitingEvents. WaitNextEvent makes
// update events on the spot from a visible window's non-empty update region. Windows enter
// themselves in the host's list when constructed and leave it when destroyed, so the host must
// outlive them. Position in windows_, visibility and active_ are separate state: the code that
// changes one brings the others into line itself.
Host* gHost = nullptr;

}  // namespace

Host* CurrentHost() { return gHost; }
void SetCurrentHost(Host* host) { gHost = host; }
// With no host set, time stands at 0 and no modifiers are held.
uint32_t TickCount() { return gHost ? gHost->TickCount() : 0; }
uint16_t GetCurrentKeyModifiers() { return gHost ? gHost->KeyModifiers() : 0; }

void ObscureCursor() {
  if (gHost) gHost->ObscureCursor();
}

// Titles, item texts, marks and enabled states are left out: an item that turns grey keeps the
// shape, one that gains a key equivalent does not. The sizes are compared first so that indexes
// into a are valid in b.
bool SameMenuShape(const std::vector<HostMenu>& a, const std::vector<HostMenu>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t m = 0; m < a.size(); ++m) {
    if (a[m].id != b[m].id || a[m].inBar != b[m].inBar || a[m].items.size() != b[m].items.size()) return false;
    for (std::size_t i = 0; i < a[m].items.size(); ++i) {
      const HostMenuItem& x = a[m].items[i];
      const HostMenuItem& y = b[m].items[i];
      if (x.separator != y.separator || x.submenu != y.submenu || x.key != y.key) return false;
    }
  }
  return true;
}

bool SameMenuTitles(const std::vector<HostMenu>& a, const std::vector<HostMenu>& b) {
  // Steps past menus not in the bar, so submenus listed between bar menus do not put the two walks
  // out of step.
  auto next = [](const std::vector<HostMenu>& v, std::size_t& i) -> const HostMenu* {
    while (i < v.size() && !v[i].inBar) ++i;
    return i < v.size() ? &v[i++] : nullptr;
  };
  std::size_t i = 0, j = 0;
  for (;;) {
    const HostMenu* x = next(a, i);
    const HostMenu* y = next(b, j);
    // Both lists ending together is a match; one ending first means the bars differ in length.
    if (!x || !y) return x == y;
    if (x->id != y->id || x->title != y->title || x->enabled != y->enabled) return false;
  }
}

HostWindow::HostWindow(Host& host, const WindowSpec& spec)
    : host_(host),
      spec_(spec),
      menu_bar_shown_(spec.kind == WindowKind::kDocument && spec.menuBar),
      modal_(spec.kind == WindowKind::kModalDialog || spec.kind == WindowKind::kMovableModal) {
  port_ = std::make_unique<GrafPort>(RectWidth(spec.bounds), RectHeight(spec.bounds));
  port_->window = this;
  update_ = Region::FromRect(IRect{0, 0, RectWidth(spec.bounds), RectHeight(spec.bounds)});
  host_.add_window(this);
}

HostWindow::~HostWindow() {
  // Leaving the list first keeps the host from choosing this window as the next active one.
  host_.remove_window(this);
  // port_ is destroyed after this body, and the current port must not be left pointing at it.
  if (CurrentPort() == port_.get()) SetPort(nullptr);
}

void HostWindow::SetDecorations(bool closeBox, bool resizable) {
  spec_.closeBox = closeBox;
  spec_.resizable = resizable;
}

Rect HostWindow::StructureBounds() const {
  Rect r = spec_.bounds;
  if (spec_.kind == WindowKind::kPlain) return r;
  // Content at left 50, top 100 gives a structure at left 49, top 78.
  return MakeRect(r.left - 1, r.top - kTitleBarHeight, r.right + 1, r.bottom + 1);
}

void HostWindow::Show() {
  if (visible_) return;
  visible_ = true;
  update_ = Region::FromRect(IRect{0, 0, port_->pixmap.width, port_->pixmap.height});
}

void HostWindow::Hide() {
  if (!visible_) return;
  // Cleared before FrontWindow is asked, which would otherwise find this window again.
  visible_ = false;
  if (host_.active_ == this) {
    // Posted by hand, with active_ then set to null, so that activate posts only the next window's
    // activation and the deactivation is not sent twice.
    host_.post_activate(this, false);
    host_.active_ = nullptr;
    if (HostWindow* next = host_.FrontWindow()) host_.activate(next);
  }
}

void HostWindow::Select() {
  host_.bring_to_front(this);
  // Keys the desktop has for the program are taken in first: they say
  // whether the user is typing.
  if (host_.user_events_ == 0) host_.Pump(0, false);
  if (host_.KeysStayElsewhere(this)) {
    RaiseWithoutKeys();
    // Under a KeysStay the window is not noted as waiting. Otherwise it replaces any earlier one,
    // since a single window can wait.
    if (host_.keys_stay_ == 0) host_.waiting_for_keys_ = this;
    return;
  }
  // The user's choice ends any other window's wait for the keyboard.
  if (host_.waiting_for_keys_ == this || host_.user_events_ > 0) host_.waiting_for_keys_ = nullptr;
  Raise();
  host_.activate(this);
}

void HostWindow::SendBehind() {
  host_.send_to_back(this);
  Lower();
  if (host_.active_ == this)
    if (HostWindow* front = host_.FrontWindow(); front && front != this) host_.activate(front);
}

bool HostWindow::IsActive() const { return host_.active_ == this; }

void HostWindow::SetTitle(std::string_view utf8) { spec_.title = std::string(utf8); }

void HostWindow::SetContentBounds(const Rect& global) { bounds_changed(global); }

void HostWindow::bounds_changed(const Rect& global) {
  // The old size is read before the bounds are replaced; a pure move leaves the port and the
  // update region alone.
  int ow = RectWidth(spec_.bounds), oh = RectHeight(spec_.bounds);
  spec_.bounds = global;
  int w = RectWidth(global), h = RectHeight(global);
  if (w != ow || h != oh) {
    port_->resize(w, h);
    // The framework redraws the whole content after a resize.
    update_ = Region::FromRect(IRect{0, 0, w, h});
  }
}

void HostWindow::InvalRect(const Rect& local) {
  Region r = Region::FromRect(local);
  InvalRgn(r);
}

void HostWindow::InvalRgn(const Region& local) {
  Region r = local;
  // From port-local to content pixels: with portRect.left at 40, local x 45 becomes pixel 5. The
  // clip below means that an area wholly outside the content asks for no update.
  r.offset(-port_->portRect.left, -port_->portRect.top);
  update_ = update_.united(r.intersected(Region::FromRect(IRect{0, 0, port_->pixmap.width, port_->pixmap.height})));
}

void HostWindow::ValidRect(const Rect& local) {
  Region r = Region::FromRect(local);
  r.offset(-port_->portRect.left, -port_->portRect.top);
  update_ = update_.subtracted(r);
}

// The region is emptied before drawing starts, so anything invalidated meanwhile counts for the
// next update. Without this call NeedsUpdate stays true and WaitNextEvent gives the same update
// again.
void HostWindow::BeginUpdate() {
  Region r = update_;
  r.offset(port_->portRect.left, port_->portRect.top);
  port_->visRgn = Region::FromRect(port_->portRect).intersected(r);
  update_ = Region();
  updating_ = true;
}

void HostWindow::EndUpdate() {
  // Back to the whole port, not to an earlier visRgn, so these pairs do not nest.
  port_->visRgn = Region::FromRect(port_->portRect);
  updating_ = false;
}

Host::Host() = default;

Host::~Host() {
  if (gHost == this) gHost = nullptr;
}

void Host::add_window(HostWindow* w) { windows_.push_back(w); }

void Host::remove_window(HostWindow* w) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
  for (HostWindow* child : windows_)
    if (child->parent() == w) child->SetParent(nullptr);
  if (waiting_for_keys_ == w) waiting_for_keys_ = nullptr;
  if (typed_into_ == w) typed_into_ = nullptr;
  // Queued events hold plain pointers to their window and must not outlive it.
  std::erase_if(queue_, [w](const EventRecord& e) { return e.window == w; });
  if (active_ == w) {
    // Set to null first, so that activate posts no deactivation to the window that is going.
    active_ = nullptr;
    if (HostWindow* next = FrontWindow()) activate(next);
  }
}

void Host::bring_to_front(HostWindow* w) {
  auto it = std::find(windows_.begin(), windows_.end(), w);
  if (it == windows_.end()) return;
  windows_.erase(it);
  windows_.insert(windows_.begin(), w);
}

void Host::send_to_back(HostWindow* w) {
  auto it = std::find(windows_.begin(), windows_.end(), w);
  if (it == windows_.end()) return;
  windows_.erase(it);
  windows_.push_back(w);
}

void Host::post_activate(HostWindow* w, bool on) {
  EventRecord e;
  e.what = activateEvt;
  e.window = w;
  e.when = TickCount();
  e.modifiers = on ? activeFlag : 0;
  // Pushed directly, past PostEvent's typing and mouse tracking.
  queue_.push_back(e);
}

bool Host::KeysStayElsewhere(const HostWindow* w) const {
  // Without another visible active window there is no typing to protect.
  if (!active_ || active_ == w || !active_->IsVisible()) return false;
  if (keys_stay_ > 0) return true;
  if (!follows_typing_ || user_events_ > 0 || typed_into_ != active_) return false;
  // Typed at tick 100, the keys stay through tick 159 and are free at 160 unless some are held.
  // The unsigned difference holds across a wrap of the counter.
  return TickCount() - typed_at_ < kTypingPauseTicks || (keys_typed_ahead && keys_typed_ahead());
}

// WaitNextEvent calls this only when no event or update is waiting, and again on each later pass
// while the wait goes on.
void Host::hand_over_keys() {
  HostWindow* w = waiting_for_keys_;
  if (!w) return;
  if (!w->IsVisible() || active_ == w) {
    waiting_for_keys_ = nullptr;
    return;
  }
  if (KeysStayElsewhere(w) || menu_in_use()) return;
  waiting_for_keys_ = nullptr;
  // Still in front of the window typed into: it takes the keyboard.
  for (HostWindow* x : windows_) {
    // Reaching w first means it is in front of the active window and may have the keys; meeting
    // the active window first drops the wait.
    if (x == w) break;
    if (x->IsVisible() && x == active_) return;
  }
  give_keys(w);
}

void Host::give_keys(HostWindow* w) {
  w->Raise();
  activate(w);
}

void Host::activate(HostWindow* w) {
  if (waiting_for_keys_ == w) waiting_for_keys_ = nullptr;
  // Activating the active window again posts nothing; otherwise the old window's deactivation is
  // queued before the new one's activation.
  if (active_ == w) return;
  if (active_) post_activate(active_, false);
  active_ = w;
  if (w) post_activate(w, true);
}

std::vector<HostWindow*> Host::Windows() const {
  std::vector<HostWindow*> out;
  for (auto* w : windows_)
    if (w->IsVisible()) out.push_back(w);
  return out;
}

HostWindow* Host::FrontWindow() const {
  for (auto* w : windows_)
    if (w->IsVisible()) return w;
  return nullptr;
}

// Front to back, so the front window wins where contents overlap. Title bars and borders do not
// count.
HostWindow* Host::FindWindow(Point global) const {
  for (auto* w : windows_)
    if (w->IsVisible() && PtInRect(global, w->ContentBounds())) return w;
  return nullptr;
}

void Host::track_mouse(const EventRecord& r) {
  // A key event changes only the modifiers; its position is not taken as the mouse's.
  if (r.what == keyDown || r.what == keyUp || r.what == autoKey)
    modifiers_ = r.modifiers & uint16_t(~(btnState | activeFlag));
  if (r.what == mouseDown || r.what == mouseUp || (r.what == osEvt && (r.message >> 24) == mouseMovedMessage)) {
    mouse_ = r.where;
    obscured_ = false;
    modifiers_ = r.modifiers & uint16_t(~(btnState | activeFlag));
    if (r.what == mouseDown) button_ = true;
    if (r.what == mouseUp) button_ = false;
  }
}

void Host::took(const EventRecord& e) {
  if (!track_mouse_on_post()) {
    track_mouse(e);
  } else if (e.what == keyDown || e.what == autoKey || e.what == keyUp || e.what == mouseDown || e.what == mouseUp) {
    // While a key or a click is handled the modifiers held are the ones it
    // came with: a desktop host follows them as the desktop reports them,
    // and Ctrl pressed for a later key may be reported already. The button
    // and the mouse stay as the latest events left them: a mouse-up taken
    // late must not undo a press that came after it.
    modifiers_ = e.modifiers & uint16_t(~(btnState | activeFlag));
  }
}

void Host::FlushWindows() {
  for (auto* w : windows_) w->Flush();
}

void Host::TakeWaitingEvents(const std::function<bool(const EventRecord&)>& take) {
  Pump(0, false);
  // What `take` does may post events: those stay for the loop.
  const std::size_t waiting = queue_.size();
  std::deque<EventRecord> kept;
  for (std::size_t i = 0; i < waiting; ++i) {
    EventRecord e = queue_.front();
    queue_.pop_front();
    if (!take(e)) kept.push_back(e);
  }
  // The events kept are older than those posted meanwhile, so they go in front.
  kept.insert(kept.end(), queue_.begin(), queue_.end());
  queue_ = std::move(kept);
}

bool Host::EventWaiting() {
  Pump(0, false);
  return EventAvail();
}

bool Host::EventAvail() const {
  if (!queue_.empty()) return true;
  for (auto* w : windows_)
    if (w->IsVisible() && w->NeedsUpdate()) return true;
  return false;
}

bool Host::TakeMouseUp(Point* where) {
  Pump(0, false);
  // Takes the first mouse-up even from behind other events, which stay queued in order.
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->what == mouseUp) {
      if (where) *where = it->where;
      took(*it);
      queue_.erase(it);
      return true;
    }
  }
  return false;
}

void Host::PostEvent(const EventRecord& e) {
  EventRecord r = e;
  // A time of 0 means not stamped yet.
  if (r.when == 0) r.when = TickCount();
  if (r.what == keyDown || r.what == autoKey) {
    typed_into_ = r.window ? r.window : active_;
    typed_at_ = r.when;
  }
  if (track_mouse_on_post()) track_mouse(r);
  // Only the latest position of a run of moves matters, except that the
  // off-screen host keeps each move injected while the button is down, so
  // that a test can give the path of a drag.
  bool moved = r.what == osEvt && (r.message >> 24) == mouseMovedMessage;
  if (moved && !track_mouse_on_post()) {
    // Works out the button as it will be when this move is taken: button_ reflects only events
    // already taken, so queued clicks are applied over it. With button_ false and a mouse-down
    // queued, the move counts as part of a drag and is kept.
    bool pressed = button_;
    for (auto& q : queue_)
      if (q.what == mouseDown || q.what == mouseUp) pressed = q.what == mouseDown;
    if (pressed) moved = false;
  }
  // Only the last entry is replaced, so a move never jumps over a key or click queued between.
  if (moved && !queue_.empty() && queue_.back().what == osEvt && (queue_.back().message >> 24) == mouseMovedMessage) {
    queue_.back() = r;
    return;
  }
  queue_.push_back(r);
}

bool Host::WaitNextEvent(EventRecord& e, uint32_t sleepTicks) {
  for (auto* w : windows_) w->Flush();
  uint32_t start = TickCount();
  for (;;) {
    Pump(0, false);
    // Queued events come before updates and before the quit test, so they are still delivered
    // after Quit.
    if (!queue_.empty()) {
      e = queue_.front();
      queue_.pop_front();
      took(e);
      return true;
    }
    for (auto* w : windows_) {
      if (w->IsVisible() && w->NeedsUpdate()) {
        // The region is left as it is; the receiver empties it with BeginUpdate.
        e = EventRecord{};
        e.what = updateEvt;
        e.window = w;
        e.when = TickCount();
        return true;
      }
    }
    hand_over_keys();
    uint32_t waited = TickCount() - start;
    // The exchange uses up one Wake. It is tested last, so a wait ended by quitting or by time
    // leaves the flag for the next call.
    if (quit_ || waited >= sleepTicks || woken_.exchange(false)) break;
    // Ticks to milliseconds: 30 ticks left give 501, the extra one making up for the division
    // rounding down. The test above ensures that waited is below sleepTicks.
    Pump((sleepTicks - waited) * 1000 / 60 + 1, true);
  }
  e = EventRecord{};
  e.what = nullEvent;
  e.when = TickCount();
  e.where = mouse_;
  e.window = FindWindow(mouse_);
  // btnState is set when the button is up, not down.
  if (!button_) e.modifiers |= btnState;
  return false;
}

bool Host::StillDown() {
  Pump(0, false);
  // A host that follows the mouse as events are taken still has button_ true while the mouse-up is
  // queued, so the queue is searched first.
  for (auto& e : queue_)
    if (e.what == mouseUp) return false;
  return button_;
}

bool Host::WaitMouseUp() { return !TakeMouseUp(nullptr) && button_; }

}  // namespace zolt
