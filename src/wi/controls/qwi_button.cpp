// The Button object: its control, caption, default/cancel style and text
// colour.
#include "wi/controls/qwi_button.h"

#include "forms/button.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

// Wraps a push button whose state stays in the control itself: the property methods read and write
// it there and hand unknown numbers to the base class. The constructor must make the control
// first, since the caption and the property methods use it.
QwiButton::QwiButton(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 3;
  TButton* b = MakeQwiControl<TButton>(this, p, true);
  caption_with_name(b, name);
}

void QwiButton::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Button, props, events); }

TButton* QwiButton::button() const { return static_cast<TButton*>(control); }

int QwiButton::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 8: return return_caption(button(), result, space);
    // Default is tested first, so a button with both flags would read as 1.
    case 13: return put_integer(result, space, button()->Default ? 1 : button()->Cancel ? 2 : 0);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiButton::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 8: return set_caption(button(), value);
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // The range is checked before either flag changes, so a refused value leaves the button as
      // it was. Going from 1 to 2 clears Default, then sets Cancel.
      if (style < 0 || style > 2) return kQwiDomain;
      // Cleared first, so that a form never holds this button in both roles.
      if (style != 1) button()->Default = false;
      if (style != 2) button()->Cancel = false;
      if (style == 1) button()->Default = true;
      if (style == 2) button()->Cancel = true;
      return kQwiOk;
    }
    case 14: return set_text_colour(button(), value);
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
