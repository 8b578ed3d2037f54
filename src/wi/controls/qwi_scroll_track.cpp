// The Scroll and Trackbar objects: value forms, ranges, steps, style bits,
// ticks, selection, slider length and onChange.
#include "wi/controls/qwi_scroll_track.h"

#include "forms/scroll_bar.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

// --- Scroll ------------------------------------------------------------------------

QwiScrollBar::QwiScrollBar(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 16;
  TScrollBar* b = MakeQwiControl<TScrollBar>(this, p, false);
  b->LargeChange = 1;
  b->SmallChange = 1;
  b->PageSize = 1;
}

void QwiScrollBar::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::ScrollBar, props, events);
}

TScrollBar* QwiScrollBar::bar() const { return static_cast<TScrollBar*>(control); }

// Event 23 goes to the bar's own OnChange, bound only once the event is hooked; every other number
// is left to the base class.
void QwiScrollBar::HookCallback(int32_t event) {
  if (event == 23)
    bar()->OnChange = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnChangeHandler);
  else
    QwiVisctrl::HookCallback(event);
}

int QwiScrollBar::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TScrollBar* b = bar();
  switch (number) {
    // The order is position, maximum, large step, minimum, then a constant 0. SetProperty takes
    // its numbers in the same order and accepts five, so a value read here can be given back as it
    // is.
    case 2: return put_integers(result, space, {b->Position, b->Max, b->LargeChange, b->Min, 0});
    // A style not yet given reads as 0, the same as a style given as 0; only style_ itself tells
    // the two apart.
    case 13: return put_integer(result, space, style_ < 0 ? 0 : style_);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiScrollBar::SetProperty(_QwiProperty number, const uint8_t* value) {
  TScrollBar* b = bar();
  switch (number) {
    case 1:
    case 3:
    case 4: {
      // Tested after the base call so that the new size counts: Height 200 with Width 16 gives
      // Kind 1, equal sides give Kind 0. The test runs even when the base refused the value, and
      // rc is still what the caller gets.
      const int rc = QwiVisctrl::SetProperty(number, value);
      // Until a style is given the bar runs along its longer side.
      if (style_ == -1) b->Kind = b->Height > b->Width ? 1 : 0;
      return rc;
    }
    case 2: {
      int32_t v[5];
      int32_t count = 0;
      if (int rc = get_n_integers(value, v, 5, count)) return rc;
      if (count >= 4) {
        // SetParams wants position, minimum, maximum, while the value has the minimum fourth: 5
        // 100 10 0 becomes SetParams(5, 0, 100) with a large step of 10. A fifth number is
        // accepted and not used.
        b->SetParams(v[0], v[3], v[1]);
        b->LargeChange = v[2];
        return kQwiOk;
      }
      // A shorter vector changes only what it names: 5 100 sets the position and the maximum and
      // leaves the large step and the minimum alone.
      if (count > 0) b->Position = v[0];
      if (count > 1) b->Max = v[1];
      if (count > 2) b->LargeChange = v[2];
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // The whole number is kept for reading back, but only its lowest bit picks the direction.
      // Once it is anything but -1, the size cases above no longer choose Kind; giving -1 itself
      // sets Kind 0 now and lets the next size change choose again.
      style_ = style;
      b->Kind = (style & 1) ? 0 : 1;
      return kQwiOk;
    }
    // Accepted without looking at the value, so even a malformed one succeeds; the Trackbar below
    // does check it.
    case 14: return kQwiOk;
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

// --- Trackbar ----------------------------------------------------------------------

QwiTrackBar::QwiTrackBar(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 33;
  TTrackBar* b = MakeQwiControl<TTrackBar>(this, p, false);
  b->Max = 100;
  // Together with the tick settings below, this is the state that property 13 reads back as 0
  // while no selection is set.
  b->Orientation = 0;  // horizontal
  b->TickMarks = 0;
  b->TickStyle = tsManual;
}

void QwiTrackBar::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::TrackBar, props, events); }

TTrackBar* QwiTrackBar::bar() const { return static_cast<TTrackBar*>(control); }

void QwiTrackBar::HookCallback(int32_t event) {
  if (event == 23)
    bar()->OnChange = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnChangeHandler);
  else
    QwiVisctrl::HookCallback(event);
}

double QwiTrackBar::AcrossScale() const {
  double x, y;
  // The orientation is looked at on each call, so a slider length kept in pixels reads differently
  // once the bar is turned: with x 8 and y 16, a ThumbLength of 32 reads as 2 on a horizontal bar
  // and as 4 on a vertical one.
  GetObjectScale(&x, &y, false);
  return bar()->Orientation == 0 ? y : x;
}

int QwiTrackBar::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TTrackBar* b = bar();
  switch (number) {
    case 2: return put_integer(result, space, b->Position);
    case 7:
      // Equal ends stand for no selection and read as an empty vector, whatever position they
      // share.
      if (b->SelStart == b->SelEnd) return put_integer_vector(result, space, {});
      return put_integers(result, space, {b->SelStart, b->SelEnd});
    case 13: {
      // The style is not stored but rebuilt from the control. A bar with a nonzero Orientation,
      // TickMarks 2 and a selection gives 1 + 4 + 32 = 37. Bit 32 is only reported: SetProperty
      // ignores it, and the selection is made through property 7.
      int32_t style = 0;
      if (b->Orientation != 0) style |= 1;
      if (b->TickMarks == 1) style |= 2;
      if (b->TickMarks == 2) style |= 4;
      if (b->TickStyle == tsNone) style |= 8;
      if (b->SelStart != b->SelEnd) style |= 32;
      return put_integer(result, space, style);
    }
    case 79: return put_integers(result, space, {b->Min, b->Max});
    case 80:
      // Without a length given the answer is 0, whatever ThumbLength the control holds; 0 is also
      // the value that gives the length up again.
      if (!slider_given_) return put_integer(result, space, 0);
      return put_float(result, space, b->ThumbLength / AcrossScale());
    case 81:
    case 83: return kQwiDomain;
    // Frequency counts only under automatic ticks. In the other tick styles the answer is 0, even
    // if an earlier Frequency is still in the control.
    case 82: return put_integer(result, space, b->TickStyle == tsAuto ? int32_t(b->Frequency) : 0);
    // For three ticks the sum is 16 + 4 * 3 = 28, so a space of 28 is refused and 29 is enough.
    // The sum is made in 64 bits.
    case 84:
      // The area must be larger than the vector, not just as large.
      if (int64_t(space) <= 16 + 4 * int64_t(ticks_.size())) return kQwiTooSmall;
      return put_integer_vector(result, space, ticks_);
    case 85: return put_integers(result, space, {b->PageSize, b->LineSize});
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiTrackBar::SetProperty(_QwiProperty number, const uint8_t* value) {
  TTrackBar* b = bar();
  switch (number) {
    case 2: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      b->Position = v;
      return kQwiOk;
    }
    case 7: {
      // The zeros serve an empty value: both ends become 0, which are equal and so mean no
      // selection. A single number is refused, as it names only one end.
      int32_t v[2] = {0, 0};
      int32_t count = 0;
      if (int rc = get_n_integers(value, v, 2, count)) return rc;
      if (count == 1) return kQwiLength;
      b->SelStart = v[0];
      b->SelEnd = v[1];
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      b->Orientation = (style & 1) ? 1 : 0;
      // Bit 2 wins over bit 4 when both are given: style 6 sets TickMarks 1 and reads back as 2.
      b->TickMarks = (style & 2) ? 1 : (style & 4) ? 2 : 0;
      if (style & 8) b->TickStyle = tsNone;
      return kQwiOk;
    }
    // The colours are decoded only to refuse a malformed value; neither is applied to the control.
    case 14: {
      int32_t fore, back;
      return get_colour_values(value, &fore, &back);
    }
    case 79: {
      int32_t lo, hi;
      // Both limits are read before the control is touched, so a refused value leaves the old
      // range standing.
      if (int rc = read_range(value, true, lo, hi)) return rc;
      set_min_max(b, lo, hi);
      return kQwiOk;
    }
    case 80: {
      double length;
      if (int rc = get_exact_floats(value, &length, 1)) return rc;
      // Zero means no length of its own: the flag is cleared along with the control's length, and
      // property 80 reads 0 again.
      if (length == 0) {
        slider_given_ = false;
        b->ThumbLength = 0;
        return kQwiOk;
      }
      int32_t pixels;
      // Converted before anything is stored, so a length that cannot be expressed in pixels leaves
      // the old length and slider_given_ as they were.
      if (int rc = scale_to_pixels(length, AcrossScale(), pixels)) return rc;
      b->ThumbLength = pixels;
      slider_given_ = true;
      return kQwiOk;
    }
    case 81:
    case 83: return kQwiDomain;
    case 82: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      // Automatic ticks replace the given ones, so the list is emptied and property 84 then reads
      // as empty. Zero goes back to manual ticks and leaves ticks_ as it stands.
      if (n != 0) {
        b->TickStyle = tsAuto;
        ticks_.clear();
        b->Frequency = n;
      } else {
        b->TickStyle = tsManual;
      }
      return kQwiOk;
    }
    case 84: {
      // The buffer holds kMaxTicks numbers, and the same limit is passed to the reader so that a
      // longer value cannot run past it.
      int32_t v[kMaxTicks];
      int32_t count = 0;
      if (int rc = get_n_integers(value, v, kMaxTicks, count)) return rc;
      // This copy is what property 84 answers from, with order and duplicates as given; the
      // control is not asked for its ticks.
      ticks_.assign(v, v + count);
      for (int32_t t : ticks_) b->SetTick(t);
      b->TickStyle = tsManual;
      return kQwiOk;
    }
    case 85: {
      int32_t v[2];
      int32_t count = 0;
      if (int rc = get_n_integers(value, v, 2, count)) return rc;
      // -1 keeps the present step, as does a number left out: -1 5 changes only LineSize, and 10
      // alone only PageSize.
      if (count > 0 && v[0] != -1) b->PageSize = v[0];
      if (count > 1 && v[1] != -1) b->LineSize = v[1];
      return kQwiOk;
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
