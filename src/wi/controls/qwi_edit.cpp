// The Edit object: its pane, properties, methods and events.
#include "wi/controls/qwi_edit.h"

#include "host/arg_helpers.h"
#include "textengine/rich_edit.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_text_pane.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// The style bit of an Edit whose scroll bars show always.
constexpr int32_t kBarsAlways = 0x40000;

}  // namespace

QwiEdit::QwiEdit(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 7;
  // The pane is made under the parent's control; edit() later gets it back from the control
  // member.
  TRichEdit* e = MakeQwiControl<TRichEdit>(this, p, true);
  e->WordWrap = false;
  e->FirstOption = 0;
  e->SecondOption = 0;
  e->ScrollBars = ssNone;
  // A pane made in code starts hidden; the object shows with its window.
  e->Visible = true;
}

void QwiEdit::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Edit, props, events); }

// The cast is unchecked, so control must still hold the TRichEdit made by the constructor whenever
// a property or event method runs.
TRichEdit* QwiEdit::edit() const { return static_cast<TRichEdit*>(control); }

int QwiEdit::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    // Number 8 is the pane's request 0 under another number. A request for 0 itself reaches the
    // same pane call through the default case, so both read alike.
    case 8: return GetTextPaneProperty(edit(), 0, result, space);
    case 12: return put_boolean(result, space, edit()->BorderStyle != 0);
    // The same kBarsAlways mask goes to TextPaneStyle here and to SetTextPaneStyle on a write, so
    // that the bit means the same both ways.
    case 13: return put_integer(result, space, TextPaneStyle(edit(), kBarsAlways));
    case 26: return put_integer(result, space, edit()->MaxLength);
    default: {
      const int rc = GetTextPaneProperty(edit(), number, result, space);
      // Just kTextPaneNotServed passes the request on to the base class; any other code, errors
      // included, is the pane's final answer.
      return rc != kTextPaneNotServed ? rc : QwiVisctrl::GetProperty(number, result, space);
    }
  }
}

int QwiEdit::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 8: return SetTextPaneProperty(this, edit(), 0, value);
    case 12: {
      int32_t b;
      // A value that is not one boolean returns its error before the border is touched. The style
      // and limit cases below keep the same order.
      if (int rc = get_one_boolean(value, b)) return rc;
      edit()->BorderStyle = b;
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      SetTextPaneStyle(edit(), style, kBarsAlways);
      return kQwiOk;
    }
    case 14: return set_decoded_colours(this, edit(), value);
    case 26: {
      int32_t limit;
      if (int rc = get_one_integer(value, limit)) return rc;
      edit()->MaxLength = limit;
      return kQwiOk;
    }
    default: {
      const int rc = SetTextPaneProperty(this, edit(), number, value);
      return rc != kTextPaneNotServed ? rc : QwiVisctrl::SetProperty(number, value);
    }
  }
}

void QwiEdit::HookCallback(int32_t event) {
  switch (event) {
    // OnLimitHandler belongs to QwiObj, hence the cast; the change event is bound to this class's
    // own handler instead.
    case 22: edit()->OnCharacterCountLimit = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnLimitHandler); break;
    case 23: edit()->OnChange = NotifyEventHandler(this, &QwiEdit::EditChangeHandler); break;
    default: QwiVisctrl::HookCallback(event); break;
  }
}

// Does not report directly: the object and its pane go to TextPaneChanged, which the Document
// object uses too.
void QwiEdit::EditChangeHandler(TObject*) { TextPaneChanged(this, edit()); }

}  // namespace zolt
