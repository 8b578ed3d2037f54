// Views of the framework built on LView: the scroller view (one scrolling
// view and scroll bars of its own), the multi-panel view (a stack of panels
// of which one shows, switched by a message such as a tabs control's), and
// the caption (a line of text that is not a control).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/broadcaster.h"
#include "platform/controls.h"
#include "platform/pane.h"

namespace zolt {

class LScrollerView : public LView, public LListener {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("sclv");
  static constexpr int16_t kBarThickness = 15;
  struct SScrollerViewInfo {
    bool horizontalBar = true;
    bool verticalBar = true;
    PaneIDT scrollingViewID = PaneIDT_Undefined;  // found when the layout is built
  };

  LScrollerView(const SPaneInfo& pane, const SViewInfo& view, const SScrollerViewInfo& scroller);
  explicit LScrollerView(LStream* stream);

  // The view to scroll: placed inside the bars and kept in step with them.
  void InstallView(LView* scrollingView);
  LView* GetScrollingView() const { return mScrollingView; }
  LScrollBar* GetHorizontalBar() const { return mHorizBar; }
  LScrollBar* GetVerticalBar() const { return mVertBar; }
  // Bars' ranges, values and pages from the scrolling view's image,
  // position and frame, in its scroll units.
  virtual void AdjustScrollBars();
  void SubImageChanged(LView* subView) override;
  void ListenToMessage(MessageT message, void* param) override;
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void FinishCreateSelf() override;
  void RemoveSubPane(LPane* sub) override;

 private:
  void make_bars(const SScrollerViewInfo& info);
  void place_bars(bool placeView);
  LScrollBar* mHorizBar = nullptr;
  LScrollBar* mVertBar = nullptr;
  LView* mScrollingView = nullptr;
  PaneIDT mScrollingViewID = PaneIDT_Undefined;
  bool mAdjusting = false;
};

class LMultiPanelView : public LView, public LListener {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("mpvw");

  LMultiPanelView(const SPaneInfo& pane, const SViewInfo& view);
  explicit LMultiPanelView(LStream* stream);

  // Panels count from 1. A panel is a view given, or one made when first
  // needed from its layout id (its first object must be a view).
  uint16_t GetPanelCount() const { return uint16_t(mPanels.size()); }
  // The panel shown and its index. A panel taken out while shown stays
  // shown (index 0) until another is switched to.
  uint16_t GetCurrentIndex() const;
  LView* GetCurrentPanel() const { return mShown; }
  LView* GetPanel(uint16_t index) const;
  // The panel, made from its layout (and finished, as a window's panes are)
  // when it has not been yet.
  LView* CreatePanel(uint16_t index);
  void CreateAllPanels();
  // Adds at a place (0: at the end); a view given is put inside this one,
  // hidden, sized to its frame.
  void AddPanel(int16_t layoutID, LView* panel, uint16_t atIndex = 0);
  // Takes the panel out of the list; it stays inside this view, which
  // deletes it with its other sub-panes unless it is moved elsewhere.
  LView* RemovePanel(uint16_t index);
  // Index of the panel, 0 when it is none.
  uint16_t FindPanel(const LView* panel) const;
  // Hides the current panel and shows panel index (0: none).
  virtual void SwitchToPanel(uint16_t index, bool refresh = true);
  void SetSwitchMessage(MessageT m) { mSwitchMessage = m; }
  MessageT GetSwitchMessage() const { return mSwitchMessage; }
  // The switch message carries the new index (an int32).
  void ListenToMessage(MessageT message, void* param) override;
  void RemoveSubPane(LPane* sub) override;
  void FinishCreateSelf() override;

 private:
  struct Panel {
    int16_t layoutID = 0;
    LView* view = nullptr;
  };
  std::vector<Panel> mPanels;
  LView* mShown = nullptr;
  uint16_t mInitialIndex = 0;
  MessageT mSwitchMessage = msg_Nothing;
};

// A caption: static text that is not a control, made from the same data.
class LCaption : public LStaticText {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("capt");
  using LStaticText::LStaticText;
};

// Registers the views above, the table view ('tabv'), the panes of
// framework_panes.h and the tab group ('tabg': a commander that takes the
// commanders made after it, up to the end of the view it stands in, into its
// Tab order). RegisterFrameworkClasses calls it.
void RegisterFrameworkViews();

}  // namespace zolt
