// Tab groups: the members' order values and the focus moves of Tab.
#include "forms/tab_group.h"

#include <algorithm>
#include <vector>

#include "forms/win_control.h"
#include "platform/commander.h"
#include "platform/keys.h"
#include "platform/pane.h"

namespace zolt {

namespace {

// The direct sub-panes of the view that are windowed controls, in sub-pane
// order; `skip` (a control being taken out) is left out without being asked
// anything.
std::vector<TWinControl*> members_of(LView* view, const TWinControl* skip = nullptr) {
  std::vector<TWinControl*> out;
  if (!view) return out;
  for (LPane* p : view->GetSubPanes()) {
    if (skip && p == skip->Pane()) continue;
    if (auto* c = dynamic_cast<TWinControl*>(p)) out.push_back(c);
  }
  return out;
}

// The windowed control a group belongs to: its view, or the nearest of the
// views around it that is one (a page control around its page stack).
TWinControl* container_of(CTabGroup* g) {
  for (LView* v = g->GetTabGroupView(); v; v = v->GetSuperView())
    if (auto* c = dynamic_cast<TWinControl*>(v)) return c;
  return nullptr;
}

}  // namespace

TWinControl* CTabGroup::member_with_order(int order) const {
  for (TWinControl* m : members_of(mView))
    if (m->GetProperty_TabOrder() == order) return m;
  return nullptr;
}

int CTabGroup::highest_order() const {
  int highest = -1;
  for (TWinControl* m : members_of(mView)) highest = std::max(highest, m->GetProperty_TabOrder());
  return highest;
}

void CTabGroup::SetInitialTabOrder() {
  int n = 0;
  for (TWinControl* m : members_of(mView)) {
    m->SetTabOrderValue(n++);
    if (auto* nested = dynamic_cast<CTabGroup*>(m)) nested->SetInitialTabOrder();
  }
}

void CTabGroup::InsertMember(TWinControl* c, int position) {
  if (!c || !mView) return;
  int highest = -1;
  for (TWinControl* m : members_of(mView, c)) {
    if (position >= 0 && m->GetProperty_TabOrder() >= position) m->SetTabOrderValue(m->GetProperty_TabOrder() + 1);
    highest = std::max(highest, m->GetProperty_TabOrder());
  }
  c->SetTabOrderValue(position < 0 ? highest + 1 : std::min(position, highest + 1));
}

void CTabGroup::DeleteMember(TWinControl* c) {
  if (!c || !mView) return;
  int order = c->GetProperty_TabOrder();
  if (order < 0) return;
  for (TWinControl* m : members_of(mView, c))
    if (m->GetProperty_TabOrder() > order) m->SetTabOrderValue(m->GetProperty_TabOrder() - 1);
}

TWinControl* CTabGroup::FindNextMember(int from, bool showing, bool recurse) {
  for (int order = from + 1;; ++order) {
    TWinControl* m = member_with_order(order);
    if (!m) return nullptr;
    if (m->ValidTargetForTab(showing)) return m;
    auto* nested = dynamic_cast<CTabGroup*>(m);
    if (recurse && nested && m->TabStop)
      if (TWinControl* inner = nested->FindFirstMember(showing, true)) return inner;
  }
}

TWinControl* CTabGroup::FindPreviousMember(int from, bool showing, bool recurse) {
  for (int order = from - 1; order >= 0; --order) {
    TWinControl* m = member_with_order(order);
    if (!m) return nullptr;
    if (m->ValidTargetForTab(showing)) {
      CTabGroup* inner = recurse ? m->InnerTabGroup() : nullptr;
      TWinControl* last = inner ? inner->FindLastMember(showing, true) : nullptr;
      return last ? last : m;
    }
    auto* nested = dynamic_cast<CTabGroup*>(m);
    if (recurse && nested && m->TabStop)
      if (TWinControl* inner = nested->FindLastMember(showing, true)) return inner;
  }
  return nullptr;
}

TWinControl* CTabGroup::FindFirstMember(bool showing, bool recurse) { return FindNextMember(-1, showing, recurse); }

TWinControl* CTabGroup::FindLastMember(bool showing, bool recurse) {
  int highest = highest_order();
  if (highest < 0) return nullptr;
  return FindPreviousMember(highest + 1, showing, recurse);
}

LCommander* CTabGroup::FindLatentTabStop() {
  TWinControl* first = FindFirstMember(false, true);
  return first ? dynamic_cast<LCommander*>(first->Pane()) : nullptr;
}

bool CTabGroup::HandleTab(const EventRecord& e) {
  if ((e.message & charCodeMask) != kTabCharCode || (e.modifiers & (cmdKey | optionKey | controlKey))) return false;
  bool backwards = (e.modifiers & (shiftKey | rightShiftKey)) != 0;
  auto* control = dynamic_cast<TWinControl*>(LCommander::GetTarget());
  if (!control || !control->Pane()) return false;
  if (control->WantTabKeyPress(e)) return false;
  CTabGroup* group = control->NearestTabGroup();
  if (!group) return false;
  auto step = [backwards](CTabGroup* g, int from) {
    return backwards ? g->FindPreviousMember(from, true, true) : g->FindNextMember(from, true, true);
  };
  auto end = [backwards](CTabGroup* g) {
    return backwards ? g->FindLastMember(true, true) : g->FindFirstMember(true, true);
  };
  TWinControl* next = nullptr;
  // Forwards from a control with a group inside: into that group.
  if (CTabGroup* inner = backwards ? nullptr : control->InnerTabGroup()) next = inner->FindFirstMember(true, true);
  if (!next) next = step(group, control->GetProperty_TabOrder());
  // Past the group's end: on in the groups around it, outwards; at the
  // outermost, round to its other end.
  for (CTabGroup* g = group; !next;) {
    TWinControl* container = container_of(g);
    CTabGroup* parent = container ? container->NearestTabGroup() : nullptr;
    if (!parent) {
      next = end(g);
      break;
    }
    // Back out of a group inside a target: the target itself.
    if (backwards && container->InnerTabGroup() == g && container->ValidTargetForTab(true)) {
      next = container;
      break;
    }
    next = step(parent, container->GetProperty_TabOrder());
    g = parent;
  }
  if (!next) return true;
  auto* commander = dynamic_cast<LCommander*>(next->Pane());
  if (!commander) return true;
  TComponent::SetActiveControl(next);
  if (control->OnExit) {
    control->EvtExit();
    if (TComponent::GetActiveControl() != next) return true;
  }
  LCommander::SwitchTarget(commander);
  next->EvtEnter();
  if (LCommander::GetTarget() == commander) next->EnteredByTab(e);
  return true;
}

}  // namespace zolt
