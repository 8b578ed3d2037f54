// CTabGroup: the tab group of a container (forms, panels, group boxes, tab
// sheets, scroll boxes): its direct sub-panes that are TWinControls, ordered
// by their tab-order values 0, 1, 2 ..., found in the view's sub-panes at each
// call. HandleTab moves the focus when Tab or Shift-Tab is typed.
#pragma once

#include "platform/events.h"

namespace zolt {

class LCommander;
class LView;
class TWinControl;

class CTabGroup {
 public:
  explicit CTabGroup(LView* view) : mView(view) {}
  CTabGroup(const CTabGroup&) = delete;
  CTabGroup& operator=(const CTabGroup&) = delete;
  virtual ~CTabGroup() = default;

  LView* GetTabGroupView() const { return mView; }
  // Numbers the members 0, 1, 2 ... in sub-pane order, nested groups too.
  virtual void SetInitialTabOrder();
  // Makes room at Position (the others there and after move up one) and
  // takes the place, or the last place when Position is negative; never past
  // the end.
  virtual void InsertMember(TWinControl* c, int position);
  // Closes the gap the member leaves (its own value is kept).
  virtual void DeleteMember(TWinControl* c);
  virtual TWinControl* FindFirstMember(bool showing, bool recurse);
  virtual TWinControl* FindLastMember(bool showing, bool recurse);
  // The first valid tab target after (before) order `from`, entering nested
  // groups whose TabStop is set when recurse is true; null when none.
  // Backwards, a target with a group inside (InnerTabGroup) is reached
  // through that group's last member first.
  virtual TWinControl* FindNextMember(int from, bool showing, bool recurse);
  virtual TWinControl* FindPreviousMember(int from, bool showing, bool recurse);
  // The first member that could take the focus, as a commander.
  virtual LCommander* FindLatentTabStop();

  // Tab and Shift-Tab for the target commander: true when handled. Past
  // the end of a nested group the keyboard goes on in the groups it lies
  // in, however deep (a control in a group box on a page), and wraps only
  // at the outermost one, the form.
  static bool HandleTab(const EventRecord& e);

 private:
  TWinControl* member_with_order(int order) const;
  int highest_order() const;
  LView* mView;
};

}  // namespace zolt
