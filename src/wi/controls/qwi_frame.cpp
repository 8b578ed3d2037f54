// The Frame object: caption, style and colour of its group box.
#include "wi/controls/qwi_frame.h"

#include "forms/group_box.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

QwiFrame::QwiFrame(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 22;
  TGroupBox* b = MakeQwiControl<TGroupBox>(this, p, true);
  // The caption starts from the object's name, so a new frame reads style 0 unless that caption is
  // empty.
  caption_with_name(b, name);
}

void QwiFrame::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Frame, props, events); }

TGroupBox* QwiFrame::box() const { return static_cast<TGroupBox*>(control); }

int QwiFrame::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 8: return return_caption(box(), result, space);
    // No style is stored; it is worked out from the caption. An empty caption reads 1, and giving
    // the frame a text again makes it read 0.
    case 13: return put_integer(result, space, AnsiString(box()->Caption).Length() == 0 ? 1 : 0);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiFrame::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 8: return set_caption(box(), value);
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // The old text is not kept, so a later style 0 changes nothing and cannot bring it back.
      if (style != 0) box()->Caption = AnsiString();
      return kQwiOk;
    }
    case 14: {
      // Recorded as given; an explicit fore colour colours the caption and
      // the box alike.
      int32_t fore, back;
      if (int rc = get_colour_values(value, &fore, &back)) return rc;
      // A value of -3 means the colour was not given, and leaves the recorded one alone.
      if (fore != -3) foreground = fore;
      if (back != -3) background = back;
      if (fore == -3) return kQwiOk;
      // The codes -1 and -2 are recorded as such, but the caption is drawn black and the box keeps
      // its colour. A fore of 255 would instead set both the caption's font and the box to 255.
      if (fore == -1 || fore == -2) {
        static_cast<TFont*>(box()->Font)->Color = kQwiBlack;
      } else {
        static_cast<TFont*>(box()->Font)->Color = uint32_t(fore);
        box()->Color = uint32_t(fore);
      }
      return kQwiOk;
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
