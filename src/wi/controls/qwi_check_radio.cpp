// Check boxes and radio buttons: values, captions, colours, and the group a
// new radio button takes from the earlier children of its parent.
#include "wi/controls/qwi_check_radio.h"

#include "forms/button.h"
#include "host/arg_helpers.h"
#include "wi/controls/grouped_radio_button.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// Two wrappers translate property numbers into calls on a check box and a grouped radio button,
// which hold the values. A new radio button works out its group from the siblings already linked
// to its parent; from then on the control's SetChecked keeps one button per group checked as
// buttons are turned on.
constexpr int32_t kRadioClass = 8;

}  // namespace

// --- Check box -----------------------------------------------------------------------

QwiCheckBox::QwiCheckBox(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 9;
  TCheckBox* c = MakeQwiControl<TCheckBox>(this, p, true);
  caption_with_name(c, name);
}

void QwiCheckBox::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::CheckBox, props, events); }

TCheckBox* QwiCheckBox::box() const { return static_cast<TCheckBox*>(control); }

int QwiCheckBox::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 2: return put_integer(result, space, box()->Checked ? 1 : 0);
    case 8: return return_caption(box(), result, space);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiCheckBox::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 2: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      box()->Checked = on != 0;
      return kQwiOk;
    }
    case 8: return set_caption(box(), value);
    case 14: return set_decoded_colours(this, box(), value);
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

// --- Radio button ----------------------------------------------------------------------

QwiRadioButton::QwiRadioButton(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = kRadioClass;
  TGroupedRadioButton* r = MakeQwiControl<TGroupedRadioButton>(this, p, true);
  caption_with_name(r, name);
  // The group: that of the radio button made just before among the
  // parent's children (this object is not linked yet), else one above the
  // latest radio button's group.
  int32_t last = -1, next = 0;
  // With no children, last stays -1 and next 0: group 0, checked. Right after a radio button of
  // group 0 both are 0, so the new one joins it unchecked. With a push button in between, next
  // becomes 1 while last stays 0, which starts group 1.
  for (QwiObj* c = p ? p->first_child : nullptr; c; c = c->next_sibling) {
    next = last + 1;
    if (c->class_number == kRadioClass)
      if (auto* mate = dynamic_cast<TGroupedRadioButton*>(c->control)) next = last = mate->group;
  }
  // The group must be set before SetChecked, which unchecks the mates of the current group; with
  // the initial 0 it would uncheck a button of group 0.
  r->group = next;
  // The two differ just when a new group starts, so its first button is the checked one.
  if (next != last) r->SetChecked(true);
}

void QwiRadioButton::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::RadioButton, props, events);
}

TGroupedRadioButton* QwiRadioButton::radio() const { return static_cast<TGroupedRadioButton*>(control); }

int QwiRadioButton::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 2: return put_integer(result, space, radio()->checked() ? 1 : 0);
    case 8: return return_caption(radio(), result, space);
    case 25: return put_integer(result, space, radio()->group);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiRadioButton::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 2: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      // Turning the button on also unchecks its mates; turning it off checks no other, so a group
      // may have none checked.
      radio()->SetChecked(on != 0);
      return kQwiOk;
    }
    case 25: {
      int32_t group;
      if (int rc = get_one_integer(value, group)) return rc;
      // The unsigned cast makes a negative number huge, so one test refuses both -1 and 256.
      if (uint32_t(group) > 255) return kQwiDomain;
      // Just the number changes here: no button is checked or unchecked until the next SetChecked,
      // which goes by the groups of that moment.
      radio()->group = group;
      return kQwiOk;
    }
    case 8: return set_caption(radio(), value);
    case 14: return set_decoded_colours(this, radio(), value);
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
