// CScrollBars: the mixin that gives a form-layer view its own pair of scroll
// bars (list boxes, tree views, grids, scroll boxes, the text engine). It
// makes the bars inside the view, keeps their range, value and thumb in step
// with the view's image and scroll position, scrolls the view when the user
// works a bar, shows and hides each bar, and lets the control's ScrollBars
// property choose which bars exist. The bars belong to the view (they are
// its sub-panes, which stay put in its frame when it scrolls).
//
// CScrollerView: the scroller pane of layouts ('SCLV'): the framework's
// scroller view, drawing nothing of its own. The line-numbered gutter is one.
#pragma once

#include <cstdint>

#include "forms/property.h"
#include "platform/broadcaster.h"
#include "platform/controls.h"
#include "platform/pane.h"
#include "platform/views.h"

namespace zolt {

// Which bars a view shows.
enum TScrollStyle : int { ssNone = 0, ssHorizontal = 1, ssVertical = 2, ssBoth = 3 };

class CScrollBars : public LListener {
 public:
  // Pane ids of the bars inside the view.
  static constexpr PaneIDT kHorizontalBarID = -3;
  static constexpr PaneIDT kVerticalBarID = -4;

  // No bars yet; every flag, the bar width and the overlap 0.
  explicit CScrollBars(LView* view);
  ~CScrollBars() override = default;

  // Makes the bars. A negative hLeft: no horizontal bar; a negative vTop: no
  // vertical bar. hLeft and hRight are the gaps at the horizontal bar's
  // ends, vTop and vBottom those of the vertical bar; -1 for hRight or
  // vBottom leaves room for the other bar when that one is made. The hide
  // flags hide a bar while there is nothing to scroll on its axis.
  void MakeScrollBars(int16_t hLeft, int16_t hRight, bool hideVertical, int16_t vTop, int16_t vBottom,
                      bool hideHorizontal, bool liveTracking);

  // The bars' messages: a tracked part scrolls; the end of tracking puts
  // the bars in step again.
  void ListenToMessage(MessageT message, void* param) override;
  // Range, value and thumb of each shown bar from the view (nothing while
  // the mixin itself scrolls the view).
  virtual void AdjustScrollBars();
  virtual void GetHideScrollBars(bool& horizontal, bool& vertical);
  virtual void SetHideScrollBars(bool horizontal, bool vertical);
  // After the view's frame changed: keeps the bars clear of the window's
  // grow box (when the container is a window that has one) and of each
  // other; inset is true for a view with a border.
  virtual void FitScrollBarsToWindow(bool inset, LView* container);
  virtual void SetScrollingView(LView* view);
  virtual TScrollStyle GetProperty_ScrollStyle();
  // Shows the bars the style wants (both bars must exist), hides the others.
  virtual TScrollStyle SetProperty_ScrollStyle(TScrollStyle style);
  // Line and page steps by part code (20 to 23); the thumb's new value.
  virtual void HorizScroll(int16_t part);
  virtual void VertScroll(int16_t part);
  virtual void ThumbScroll(LScrollBar* bar, int32_t value);

  LView* GetScrollingView() const { return mView; }
  LScrollBar* GetHorizontalBar() const { return mHorizBar; }
  LScrollBar* GetVerticalBar() const { return mVertBar; }
  int16_t GetBarWidth() const { return mBarWidth; }
  int32_t GetBarOverlap() const { return mOverlap; }
  bool HorizontalShown() const { return mHorizShown != 0; }
  bool VerticalShown() const { return mVertShown != 0; }
  // The bar exists, its flag is set and it is not hidden (latent counts as
  // shown: it comes on with the view).
  bool HorizontalBarShowing() const;
  bool VerticalBarShowing() const;

  using PropertyScrollBars = Property<CScrollBars, TScrollStyle, &CScrollBars::GetProperty_ScrollStyle,
                                      &CScrollBars::SetProperty_ScrollStyle>;
  PropertyScrollBars ScrollBars{this};

 protected:
  LView* mView;
  LScrollBar* mVertBar = nullptr;
  LScrollBar* mHorizBar = nullptr;
  int32_t mVertShown = 0;
  int32_t mHorizShown = 0;
  int32_t mHideVert = 0;
  int32_t mHideHoriz = 0;
  int16_t mBarWidth = 0;
  int32_t mOverlap = 0;
  int32_t mBusy = 0;

 private:
  // One axis of AdjustScrollBars.
  void adjust_axis(LScrollBar* bar, bool hideWhenIdle, int32_t position, int32_t image, int32_t frame, int32_t unit);
  // A step of n units on one axis, with the busy flag up meanwhile.
  void step(LScrollBar* bar, bool vertical, int16_t part);
};

using PropertyScrollBars = CScrollBars::PropertyScrollBars;

class CScrollerView : public LScrollerView {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("SCLV");
  using LScrollerView::LScrollerView;
  void DrawSelf() override {}
};

}  // namespace zolt
