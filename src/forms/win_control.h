// TWinControl: a control that can take part in the tab order of its
// container; the second base of every concrete control and of TForm. And
// TCustomControl, the base of custom-drawn controls (a pane whose drawing
// calls Paint).
#pragma once

#include "forms/control.h"

namespace zolt {

class CTabGroup;

class TWinControl : public TControl {
 public:
  // Not in any tab group yet (order -1), TabStop off; a control read from
  // a layout (a dialog of the environment) is a tab stop: Tab brings the
  // keyboard to it when it can take it.
  TWinControl(LPane* pane, TComponent* owner);
  TWinControl(LStream* stream, LPane* pane);
  ~TWinControl() override;

  // Does nothing here; controls that take the keyboard focus override it.
  virtual void SetFocus() {}
  virtual int GetProperty_TabOrder() { return mTabOrder; }
  // Moves the control to place n (a negative n is 0) of its nearest tab
  // group; without one the order becomes -1.
  virtual int SetProperty_TabOrder(int n);
  // The component's WantTabs flag: Tab goes to the control.
  virtual bool WantTabKeyPress(const EventRecord& e);
  // TabStop on, the pane showing (or not hidden), enabled, and a commander.
  virtual bool ValidTargetForTab(bool mustBeShowing);
  // Leaves its tab group, moves, and joins the new parent's group last when
  // the parent is a tab group itself.
  LView* SetProperty_Parent(LView* parent) override;

  // The nearest tab group among the superviews of the pane; null when none.
  CTabGroup* NearestTabGroup();
  // A tab group inside a control that is a tab target itself (the pages of
  // a page control): Tab goes from the control into it, and Shift-Tab out
  // of it back to the control. Null for the others.
  virtual CTabGroup* InnerTabGroup() { return nullptr; }
  // The control has just taken the keyboard by Tab (Shift-Tab: the
  // event's shift): its own part of it. Nothing here.
  virtual void EnteredByTab(const EventRecord&) {}
  // The place in the group, set by the group's operations only.
  void SetTabOrderValue(int n) { mTabOrder = n; }

  using PropertyTabOrder =
      Property<TWinControl, int, &TWinControl::GetProperty_TabOrder, &TWinControl::SetProperty_TabOrder>;

  // A control is a tab target only when set; a nested tab group is entered
  // only when set.
  int32_t TabStop = 0;
  PropertyTabOrder TabOrder{this};

 protected:
  int32_t mTabOrder = -1;
};

using PropertyTabOrder = TWinControl::PropertyTabOrder;

// A pane whose drawing is the virtual Paint, joined with TWinControl.
class TCustomControl : public LPane, public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  TCustomControl(const SPaneInfo& info, TComponent* owner);
  explicit TCustomControl(LStream* stream);
  void DrawSelf() override { Paint(); }
  virtual void Paint() {}
};

}  // namespace zolt
