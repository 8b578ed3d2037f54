// TWinControl's tab order, and TCustomControl.
#include "forms/win_control.h"

#include "forms/tab_group.h"
#include "platform/commander.h"
#include "platform/pane.h"

namespace zolt {

TWinControl::TWinControl(LPane* pane, TComponent* owner) : TControl(pane, owner) {}

TWinControl::TWinControl(LStream* stream, LPane* pane) : TControl(stream, pane) { TabStop = 1; }

// The group must drop its pointer before the control is gone. The search goes through mPane, so
// the pane has to be alive still.
TWinControl::~TWinControl() {
  if (CTabGroup* group = NearestTabGroup()) group->DeleteMember(this);
}

CTabGroup* TWinControl::NearestTabGroup() {
  for (LView* v = mPane ? mPane->GetSuperView() : nullptr; v; v = v->GetSuperView())
    if (auto* group = dynamic_cast<CTabGroup*>(v)) return group;
  return nullptr;
}

// The control is taken out before it is put back, so n counts places among the other members. The
// group sets mTabOrder itself.
int TWinControl::SetProperty_TabOrder(int n) {
  if (n == mTabOrder) return n;
  if (n < 0) n = 0;
  if (CTabGroup* group = NearestTabGroup()) {
    group->DeleteMember(this);
    group->InsertMember(this, n);
  } else {
    mTabOrder = -1;
  }
  return n;
}

bool TWinControl::WantTabKeyPress(const EventRecord&) { return WantTabs != 0; }

bool TWinControl::ValidTargetForTab(bool mustBeShowing) {
  if (!mPane || TabStop == 0) return false;
  // When the control need not be showing, a latent pane passes too; only one switched off itself
  // is refused.
  ETriState visible = mPane->GetVisibleState();
  if (mustBeShowing ? visible != triState_On : visible == triState_Off) return false;
  if (!mPane->IsEnabled()) return false;
  return dynamic_cast<LCommander*>(mPane) != nullptr;
}

LView* TWinControl::SetProperty_Parent(LView* parent) {
  // Has to come before the move: afterwards the superviews lead to the new group, and the old one
  // would keep the control.
  if (CTabGroup* group = NearestTabGroup()) group->DeleteMember(this);
  TControl::SetProperty_Parent(parent);
  if (auto* group = parent ? dynamic_cast<CTabGroup*>(parent) : nullptr) {
    group->InsertMember(this, -1);
  } else {
    mTabOrder = -1;
  }
  return parent;
}

namespace {

SPaneInfo custom_pane_info() {
  SPaneInfo p;
  p.width = 100;
  p.height = 100;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

}  // namespace

TCustomControl::TCustomControl(TComponent* owner) : TCustomControl(custom_pane_info(), owner) {}

// LPane stands first among the bases, so it is built before TWinControl receives it as its pane
// and destroyed after ~TWinControl has searched its superviews.
TCustomControl::TCustomControl(const SPaneInfo& info, TComponent* owner) : LPane(info), TWinControl(this, owner) {}

TCustomControl::TCustomControl(LStream* stream) : LPane(stream), TWinControl(stream, this) {}

}  // namespace zolt
