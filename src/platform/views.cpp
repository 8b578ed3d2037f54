// The scroller view, the multi-panel view and the tab group from layouts,
// and the registration of the framework's views.
#include "platform/views.h"

#include <algorithm>

#include "platform/commander.h"
#include "platform/framework_panes.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "platform/table.h"
#include "platform/window.h"

namespace zolt {

namespace {

// Each bar sends its own value message, by which ListenToMessage tells the axis.
constexpr MessageT kHorizontalBarMessage = FourCharCode("hbar");
constexpr MessageT kVerticalBarMessage = FourCharCode("vbar");

// Rounds up, for b above 0: 25 by 10 gives (25 + 9) / 10 = 3. Zero or a negative a gives 0, as
// when the image is smaller than the frame.
int32_t ceil_div(int32_t a, int32_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

LScrollerView::LScrollerView(const SPaneInfo& pane, const SViewInfo& view, const SScrollerViewInfo& scroller)
    : LView(pane, view), mScrollingViewID(scroller.scrollingViewID) {
  make_bars(scroller);
}

// The stream holds, after LView's own data, the horizontal flag, the vertical flag and the
// scrolling view's ID, so the order of reads is fixed. The ID is only kept here; FinishCreateSelf
// looks the view up.
LScrollerView::LScrollerView(LStream* stream) : LView(stream) {
  SScrollerViewInfo info;
  info.horizontalBar = stream->ReadBool();
  info.verticalBar = stream->ReadBool();
  info.scrollingViewID = stream->ReadInt32();
  mScrollingViewID = info.scrollingViewID;
  make_bars(info);
}

void LScrollerView::make_bars(const SScrollerViewInfo& info) {
  auto bar = [this](MessageT message, SBooleanRect bind) {
    SPaneInfo p;
    p.width = p.height = kBarThickness;
    p.bindings = bind;
    p.superView = this;
    SControlInfo c;
    c.valueMessage = message;
    auto* b = new LScrollBar(p, c);
    b->AddListener(this);
    return b;
  };
  if (info.horizontalBar) mHorizBar = bar(kHorizontalBarMessage, SBooleanRect{true, false, true, true});
  if (info.verticalBar) mVertBar = bar(kVerticalBarMessage, SBooleanRect{false, true, true, true});
  place_bars(true);
}

// The bars along the bottom and right edges, the scrolling view (when asked:
// once installed, it follows the frame by its bindings, so that a subclass
// may move its edges) in the rest.
void LScrollerView::place_bars(bool placeView) {
  SPoint32 image = ImageLocation();
  SPoint32 frame;
  GetFrameLocation(frame);
  // A scrolled image has another origin than the frame, so the difference is taken: frame at 10,
  // image at -5 gives left 15.
  int32_t left = frame.h - image.h, top = frame.v - image.v;  // the frame in image coordinates
  int16_t w = mFrameSize.width, h = mFrameSize.height;
  // With both bars a 200 by 100 frame leaves 185 by 85 inside, and the corner where the bars meet
  // stays free. A frame thinner than a bar gives 0, not a negative size.
  int16_t inner_w = int16_t(std::max(0, w - (mVertBar ? kBarThickness : 0)));
  int16_t inner_h = int16_t(std::max(0, h - (mHorizBar ? kBarThickness : 0)));
  if (mHorizBar) {
    mHorizBar->PlaceInSuperImageAt(left, top + inner_h, false);
    mHorizBar->ResizeFrameTo(inner_w, kBarThickness, false);
  }
  if (mVertBar) {
    mVertBar->PlaceInSuperImageAt(left + inner_w, top, false);
    mVertBar->ResizeFrameTo(kBarThickness, inner_h, false);
  }
  if (mScrollingView && placeView) {
    mScrollingView->PlaceInSuperImageAt(left, top, false);
    mScrollingView->ResizeFrameTo(inner_w, inner_h, false);
  }
}

// Null leaves the scroller without a view. The view installed before is not taken out of the
// scroller here.
void LScrollerView::InstallView(LView* scrollingView) {
  mScrollingView = scrollingView;
  if (scrollingView) {
    if (scrollingView->GetSuperView() != this) scrollingView->PutInside(this);
    scrollingView->SetFrameBinding(SBooleanRect{true, true, true, true});
    mScrollingViewID = scrollingView->GetPaneID();
  }
  place_bars(true);
  AdjustScrollBars();
  Refresh();
}

// mAdjusting is set while the bars change, so that a value message they send does not come back
// through ListenToMessage and scroll the view. Image 250, frame 100, position 30 and unit 20 give
// maximum ceil(150 / 20) = 8, value 1 and page 5.
void LScrollerView::AdjustScrollBars() {
  mAdjusting = true;
  SDimension32 image;
  SPoint32 pos, unit{1, 1};
  SDimension16 frame;
  if (mScrollingView) {
    mScrollingView->GetImageSize(image);
    mScrollingView->GetScrollPosition(pos);
    mScrollingView->GetScrollUnit(unit);
    mScrollingView->GetFrameSize(frame);
  }
  // A unit of 0 would divide by zero below.
  unit.h = std::max(1, unit.h);
  unit.v = std::max(1, unit.v);
  auto adjust = [](LScrollBar* bar, int32_t extent, int32_t shown, int32_t at, int32_t step) {
    if (!bar) return;
    bar->SetMaxValue(ceil_div(extent - shown, step));
    bar->SetValue(at / step);
    bar->SetPageSize(std::max(1, shown / step));
  };
  adjust(mHorizBar, image.width, frame.width, pos.h, unit.h);
  adjust(mVertBar, image.height, frame.height, pos.v, unit.v);
  mAdjusting = false;
}

void LScrollerView::SubImageChanged(LView* subView) {
  if (subView == mScrollingView && !mAdjusting) AdjustScrollBars();
}

void LScrollerView::ListenToMessage(MessageT message, void* param) {
  if (mAdjusting || !mScrollingView || !param) return;
  if (message != kHorizontalBarMessage && message != kVerticalBarMessage) return;
  // The param points to the bar's new value, counted in scroll units. The view scrolls by a
  // distance, so its position is subtracted: value 3, unit 20, position 50 moves it by 10.
  int32_t value = *static_cast<int32_t*>(param);
  SPoint32 pos, unit;
  mScrollingView->GetScrollPosition(pos);
  mScrollingView->GetScrollUnit(unit);
  if (message == kHorizontalBarMessage) {
    mScrollingView->ScrollPinnedImageBy(value * std::max(1, unit.h) - pos.h, 0, true);
  } else {
    mScrollingView->ScrollPinnedImageBy(0, value * std::max(1, unit.v) - pos.v, true);
  }
  // The maximum is rounded up, so the last value may ask for more than is left (8 * 20 = 160 of
  // 150); the bars are set again from the position actually reached.
  AdjustScrollBars();
}

void LScrollerView::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  // The base class goes first, since place_bars works from the new mFrameSize.
  LView::ResizeFrameBy(dw, dh, refresh);
  place_bars(false);
  AdjustScrollBars();
}

void LScrollerView::FinishCreateSelf() {
  // A view installed by code before this point wins over the ID from the layout.
  if (mScrollingView || mScrollingViewID == PaneIDT_Undefined) return;
  if (auto* v = dynamic_cast<LView*>(FindPaneByID(mScrollingViewID)); v && v != this) InstallView(v);
}

// Drops the pointers to a pane that leaves; the other methods test them for null, so the scroller
// works on without it.
void LScrollerView::RemoveSubPane(LPane* sub) {
  if (sub == mScrollingView) mScrollingView = nullptr;
  if (sub == mHorizBar) mHorizBar = nullptr;
  if (sub == mVertBar) mVertBar = nullptr;
  LView::RemoveSubPane(sub);
}

LMultiPanelView::LMultiPanelView(const SPaneInfo& pane, const SViewInfo& view) : LView(pane, view) {}

// Stream order: panel count, that many layout IDs, the initial index, the switch message. The
// panels themselves are made later, by CreatePanel. A negative initial index becomes 0, no panel.
LMultiPanelView::LMultiPanelView(LStream* stream) : LView(stream) {
  int16_t count = stream->ReadInt16();
  if (count < 0) throw LException(err_NilPointer);
  for (int16_t i = 0; i < count; ++i) mPanels.push_back(Panel{stream->ReadInt16(), nullptr});
  mInitialIndex = uint16_t(std::max<int16_t>(0, stream->ReadInt16()));
  mSwitchMessage = stream->ReadInt32();
}

void LMultiPanelView::FinishCreateSelf() {
  if (mInitialIndex >= 1 && mInitialIndex <= GetPanelCount()) SwitchToPanel(mInitialIndex, false);
}

LView* LMultiPanelView::GetPanel(uint16_t index) const {
  if (index < 1 || index > mPanels.size()) return nullptr;
  return mPanels[index - 1u].view;
}

LView* LMultiPanelView::CreatePanel(uint16_t index) {
  if (index < 1 || index > mPanels.size()) return nullptr;
  Panel& p = mPanels[index - 1u];
  if (p.view || p.layoutID == 0) return p.view;
  // The default view is this one while the layout is read, and is put back on both ways out;
  // otherwise a throw would leave later objects with the wrong default.
  LView* saved = sDefaultView;
  sDefaultView = this;
  LPane* made = nullptr;
  try {
    made = UReanimator::ReadObjects(p.layoutID);
  } catch (...) {
    sDefaultView = saved;
    throw;
  }
  sDefaultView = saved;
  auto* view = dynamic_cast<LView*>(made);
  if (!view) {
    delete made;
    throw LException(err_NilPointer);
  }
  if (view->GetSuperView() != this) view->PutInside(this);
  view->PlaceInSuperFrameAt(0, 0, false);
  view->ResizeFrameTo(mFrameSize.width, mFrameSize.height, false);
  view->Hide();
  // Indexed afresh, as p would dangle if building the panel had changed the list. The view is
  // stored before FinishCreate, so a lookup from there finds it and does not build a second.
  mPanels[index - 1u].view = view;
  // Its panes are finished as a window's are (a group box gathers its radio
  // buttons then): the window's own pass has gone by or never reaches them.
  view->FinishCreate();
  return view;
}

void LMultiPanelView::CreateAllPanels() {
  for (uint16_t i = 1; i <= GetPanelCount(); ++i) CreatePanel(i);
}

void LMultiPanelView::AddPanel(int16_t layoutID, LView* panel, uint16_t atIndex) {
  if (panel) {
    if (panel->GetSuperView() != this) panel->PutInside(this);
    panel->PlaceInSuperFrameAt(0, 0, false);
    panel->ResizeFrameTo(mFrameSize.width, mFrameSize.height, false);
    if (panel != mShown) panel->Hide();
  }
  // From a place counted from 1 to an offset: with three panels, 2 gives offset 1, while 0 or 9
  // gives 3, the end.
  std::size_t at = atIndex == 0 ? mPanels.size() : std::min<std::size_t>(atIndex - 1u, mPanels.size());
  mPanels.insert(mPanels.begin() + long(at), Panel{layoutID, panel});
}

// Later panels move down by one index. Null also comes back for a panel not made yet, though its
// entry is erased. mShown is left as it is.
LView* LMultiPanelView::RemovePanel(uint16_t index) {
  if (index < 1 || index > mPanels.size()) return nullptr;
  LView* v = mPanels[index - 1u].view;
  mPanels.erase(mPanels.begin() + (index - 1));
  return v;
}

uint16_t LMultiPanelView::FindPanel(const LView* panel) const {
  // Entries not yet made hold null, so a null argument would match one of them.
  if (!panel) return 0;
  for (std::size_t i = 0; i < mPanels.size(); ++i)
    if (mPanels[i].view == panel) return uint16_t(i + 1);
  return 0;
}

uint16_t LMultiPanelView::GetCurrentIndex() const { return FindPanel(mShown); }

void LMultiPanelView::SwitchToPanel(uint16_t index, bool refresh) {
  if (index > GetPanelCount()) return;
  // The new panel is made before the old one is hidden, so a layout that throws leaves the current
  // panel showing. Index 0, or an entry with neither view nor layout, gives null and only hides.
  LView* next = index ? CreatePanel(index) : nullptr;
  if (next == mShown && next) return;
  if (mShown) mShown->Hide();
  mShown = next;
  if (next) next->Show();
  if (refresh) Refresh();
}

void LMultiPanelView::ListenToMessage(MessageT message, void* param) {
  if (message != mSwitchMessage || message == msg_Nothing || !param) return;
  int32_t index = *static_cast<int32_t*>(param);
  // The range is checked on the full int32, before the cast: 65537 would otherwise turn into panel
  // 1.
  if (index >= 1 && index <= GetPanelCount()) SwitchToPanel(uint16_t(index));
}

void LMultiPanelView::RemoveSubPane(LPane* sub) {
  for (auto& p : mPanels)
    if (p.view == sub) p.view = nullptr;
  // An entry with a layout ID stays, and CreatePanel can build its view again; one without has
  // nothing left to show and goes, which shifts the indexes after it.
  std::erase_if(mPanels, [](const Panel& p) { return !p.view && p.layoutID == 0; });
  if (sub == mShown) mShown = nullptr;
  LView::RemoveSubPane(sub);
}

namespace {

// Keeps a tab group made by a layout for as long as the pane it is attached
// to (its window) lives.
class TabGroupKeeper : public LAttachment {
 public:
  explicit TabGroupKeeper(LTabGroup* group) : LAttachment(FourCharCode("tabg")), group_(group) {}
  ~TabGroupKeeper() override { delete group_; }

 protected:
  // Does nothing on messages: the attachment is there only for its destructor.
  void ExecuteSelf(MessageT, void*) override {}

 private:
  LTabGroup* group_;
};

// A tab group made by a layout: the commanders made after it, up to the end
// of the view it stands in, become its sub-commanders in layout order.
LPane* make_tab_group(LStream*) {
  LCommander* super = LCommander::GetDefaultCommander();
  auto* group = new LTabGroup(super);
  LPane* owner = nullptr;
  // Climbs from the default commander to the nearest window; without one, the default view keeps
  // the group.
  for (LCommander* c = super; c && !owner; c = c->GetSuperCommander()) owner = dynamic_cast<LWindow*>(c);
  if (!owner) owner = LPane::sDefaultView;
  if (owner) owner->AddAttachment(new TabGroupKeeper(group));
  // Commanders made from now on find the group as their default super-commander. The group is no
  // pane, hence the null result.
  LCommander::SetDefaultCommander(group);
  return nullptr;
}

}  // namespace

void RegisterFrameworkViews() {
  // The tab group needs a function of its own, since building it yields no pane and changes the
  // default commander.
  URegistrar::RegisterClass(FourCharCode("tabg"), &make_tab_group);
  TRegistrar<LCaption>::Register();
  TRegistrar<LMultiPanelView>::Register();
  TRegistrar<LScrollerView>::Register();
  TRegistrar<LTableView>::Register();
  RegisterFrameworkPanes();
}

}  // namespace zolt
