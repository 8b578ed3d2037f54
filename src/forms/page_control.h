// Page controls: a row of tabs (TPageControl, the framework's tabs control,
// whose value is the 1-based number of the chosen tab) over a stack of pages
// (CMultiPanelView, the framework's multi-panel view with the form layer's
// alignment and tab order), each page a TTabSheet. The stack listens to the
// tabs' value message 'TABS': a tab chosen shows its page, then the page
// control's OnChange runs. The tabs take the keyboard (Tab goes from them
// into the page in front, Left and Right choose the page). Page indexes are
// 0-based; panels and tabs count from 1.
#pragma once

#include <cstdint>

#include "forms/aligner.h"
#include "forms/property.h"
#include "forms/tab_group.h"
#include "forms/win_control.h"
#include "platform/commander.h"
#include "platform/controls.h"
#include "platform/views.h"

namespace zolt {

class TPageControl;
class TTabSheet;

// The tabs' value message.
inline constexpr MessageT kTabsMessage = FourCharCode("TABS");

// The page stack: shows one panel at a time, aligns the controls of its
// pages, and tells its page control when the page changed.
class CMultiPanelView : public LMultiPanelView, public CAligner, public CTabGroup {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("CMPV");
  CMultiPanelView(const SPaneInfo& pane, const SViewInfo& view);
  explicit CMultiPanelView(LStream* stream);

  // A dying broadcaster (202) is ignored; anything else goes to the
  // multi-panel view, then to the page control's PageChanged.
  void ListenToMessage(MessageT message, void* param) override;
  // The view's resize, then the pages are aligned again.
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  // Shows the panel, aligns, and, in the active window, gives the keyboard
  // to the control that last had it on that page.
  void SwitchToPanel(uint16_t index, bool refresh = true) override;

  TPageControl* GetPageControl() const { return mPageControl; }
  void SetPageControl(TPageControl* pc) { mPageControl = pc; }

 private:
  TPageControl* mPageControl = nullptr;
};

class TPageControl : public LTabsControl, public LCommander, public TWinControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TPAG");
  // The stack's pane id inside a code-built page control.
  static constexpr PaneIDT kStackID = -2;

  // Small tabs with the value message 'TABS', 305 by 210 at 5, 5, bound to
  // the left and top; the stack inside it at 2, 30, 10 narrower and 40
  // lower, bound on all sides.
  explicit TPageControl(TComponent* owner);
  // The tabs control's data; the stack is the pane whose id is this one's
  // plus 1, found when the layout is finished.
  explicit TPageControl(LStream* stream);
  ~TPageControl() override;

  // Puts the sheet in the stack as the last page (the first one shown at
  // once), with a tab captioned as the sheet.
  virtual void AddPage(TTabSheet* sheet);
  // Takes the sheet's page out; the tab before it becomes current when the
  // removed page was.
  virtual void RemovePage(TTabSheet* sheet);
  // Moves the sheet's page to index i.
  virtual void SetPageIndex(TTabSheet* sheet, int index);
  virtual void SetTabCaption(int index, const AnsiString& text);
  virtual void AdjustTabCaptions();
  // Raises OnChange.
  virtual void PageChanged();
  // Throws LException('nilP') when there is no page.
  virtual TTabSheet* GetProperty_ActivePage();
  // Null throws LException('nilP'); a sheet of this control becomes
  // current through its tab; another sheet changes nothing.
  virtual TTabSheet* SetProperty_ActivePage(TTabSheet* sheet);
  virtual int GetProperty_PageCount();
  // Throws LException(-1) for an index out of range.
  virtual TTabSheet* GetProperty_PageFromIndex(int index);

  CMultiPanelView* GetPageStack() const { return mStack; }
  // The keyboard: Tab brings it to the tabs (a page control of a layout is
  // a tab stop), where Left and Right show the page before and after, and
  // goes on into the page in front.
  CTabGroup* InnerTabGroup() override { return mStack; }
  bool HandleKeyPress(const EventRecord& e) override;
  // The tabs, a ring around the current one while they have the keyboard,
  // then OnPaint.
  void Draw(RgnHandle region) override;
  void FinishCreateSelf() override;
  // Tracks the tab, then asks the click form for the mouse up it swallowed.
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;

  using PropertyActivePage = Property<TPageControl, TTabSheet*, &TPageControl::GetProperty_ActivePage,
                                      &TPageControl::SetProperty_ActivePage>;
  using PropertyPageCount = Property<TPageControl, int, &TPageControl::GetProperty_PageCount>;
  using PropertyPageArray = IndexedProperty<TPageControl, int, TTabSheet*, &TPageControl::GetProperty_PageFromIndex>;

  PropertyActivePage ActivePage{this};
  PropertyPageCount PageCount{this};
  PropertyPageArray Pages{this};
  NotifyEventHandler OnChange;

 private:
  // The stack shows the page of the tab chosen.
  void sync_after_removal();
  void BeTarget() override;
  void DontBeTarget() override;
  CMultiPanelView* mStack = nullptr;
};

class TTabSheet : public LView, public LRadioGroup, public LCommander, public TWinControl, public CAligner,
                  public CTabGroup {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TTAB");
  // 300 by 170, hidden, Align client, TabStop on.
  explicit TTabSheet(TComponent* owner);
  // The view's data; no Name is read.
  explicit TTabSheet(LStream* stream);
  ~TTabSheet() override;

  // A radio button switched on (203) goes to the sheet's radio group (and a
  // dying one leaves it).
  void ListenToMessage(MessageT message, void* param) override;
  // The caption also names the sheet's tab.
  void SetProperty_Caption(const AnsiString& caption) override;
  virtual TPageControl* GetProperty_PageControl() { return mPageControl; }
  virtual TPageControl* SetProperty_PageControl(TPageControl* pc);
  // -1 without a page control or when not one of its pages.
  virtual int GetProperty_PageIndex();
  virtual int SetProperty_PageIndex(int index);
  // Whether the sheet is the page shown; setting it does nothing.
  virtual bool GetProperty_TabVisible();
  virtual bool SetProperty_TabVisible(bool visible) { return visible; }

  // A container: Tab goes into the sheet, never to the sheet itself.
  bool ValidTargetForTab(bool) override { return false; }
  // A radio button added joins the sheet's radio group.
  void AddSubPane(LPane* sub) override;
  void RemoveSubPane(LPane* sub) override;
  // OnShow and OnHide when the sheet comes into view or leaves it.
  void Show() override;
  void Hide() override;
  void Draw(RgnHandle region) override;
  void FinishCreateSelf() override;

  using PropertyPageIndex =
      Property<TTabSheet, int, &TTabSheet::GetProperty_PageIndex, &TTabSheet::SetProperty_PageIndex>;
  using PropertyPageControl = Property<TTabSheet, TPageControl*, &TTabSheet::GetProperty_PageControl,
                                       &TTabSheet::SetProperty_PageControl>;
  using PropertyTabVisible =
      Property<TTabSheet, bool, &TTabSheet::GetProperty_TabVisible, &TTabSheet::SetProperty_TabVisible>;

  PropertyPageIndex PageIndex{this};
  PropertyPageControl PageControl{this};
  PropertyTabVisible TabVisible{this};
  NotifyEventHandler OnShow;
  NotifyEventHandler OnHide;

 private:
  friend class TPageControl;
  TPageControl* mPageControl = nullptr;
};

using PropertyActivePage = TPageControl::PropertyActivePage;
using PropertyPageCount = TPageControl::PropertyPageCount;
using PropertyPageArray = TPageControl::PropertyPageArray;
using PropertyPageIndex = TTabSheet::PropertyPageIndex;
using PropertyPageControl = TTabSheet::PropertyPageControl;
using PropertyTabVisible = TTabSheet::PropertyTabVisible;

}  // namespace zolt
