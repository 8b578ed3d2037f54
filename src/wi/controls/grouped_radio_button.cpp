// Grouped radio buttons: the checked state and the unchecking of group mates.
#include "wi/controls/grouped_radio_button.h"

#include "platform/pane.h"

namespace zolt {

void TGroupedRadioButton::SetChecked(bool state) {
  if (state == checked_) return;
  checked_ = state;
  TRadioButton::SetValue(state ? 1 : 0);
  if (!state) return;
  LView* view = GetSuperView();
  if (!view) return;
  // A copy: unchecking redraws, which leaves the list alone, but nothing
  // here should rely on that.
  const auto panes = view->GetSubPanes();
  for (LPane* p : panes)
    if (auto* mate = dynamic_cast<TGroupedRadioButton*>(p); mate && mate != this && mate->group == group)
      mate->SetChecked(false);
}

}  // namespace zolt
