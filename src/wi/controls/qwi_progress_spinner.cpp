// The Progress and Spinner objects: positions, ranges, steps, style flags,
// "stepit", "wrap" and the spinner's onChange.
#include "wi/controls/qwi_progress_spinner.h"

#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

// --- Progress --------------------------------------------------------------------

QwiProgressBar::QwiProgressBar(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 28;
  TProgressBar* b = MakeQwiControl<TProgressBar>(this, p, false);
  // With a range of 0 to 100 and a step of 10, ten steps fill a new bar.
  b->Min = 0;
  b->Max = 100;
  b->Position = 0;
  b->Step = 10;
}

void QwiProgressBar::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::ProgressBar, props, events);
}

int QwiProgressBar::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TProgressBar* b = bar();
  switch (number) {
    // The order is position, maximum, step, minimum, and setting the property reads the same
    // order. Property 79 gives the limits as minimum, then maximum.
    case 2: return put_integers(result, space, {b->Position, b->Max, b->Step, b->Min});
    // The two style flags are packed as bits with values 1 and 2, so 3 means that both are set.
    case 13: return put_integer(result, space, (b->StyleFlags[0] ? 1 : 0) + (b->StyleFlags[1] ? 2 : 0));
    case 79: return put_integers(result, space, {b->Min, b->Max});
    case 85: return put_integer(result, space, b->Step);
    case 314:
      // Reading this property acts: it moves the bar on by its own step.
      b->StepIt();
      return put_empty_matrix(result, space);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiProgressBar::SetProperty(_QwiProperty number, const uint8_t* value) {
  TProgressBar* b = bar();
  switch (number) {
    case 2: {
      // A shorter list changes only the leading items: 40 200 sets the position and the maximum
      // and leaves the step and the minimum alone.
      int32_t v[4];
      int32_t count = 0;
      if (int rc = get_n_integers(value, v, 4, count)) return rc;
      if (count > 0) b->Position = v[0];
      if (count > 1) b->Max = v[1];
      if (count > 2) b->Step = v[2];
      if (count > 3) b->Min = v[3];
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // Only the two lowest bits count: a style of 2 clears the first flag and sets the second.
      b->StyleFlags[0] = style & 1;
      b->StyleFlags[1] = (style & 2) ? 1 : 0;
      return kQwiOk;
    }
    case 14: {
      int32_t fore, back;
      return get_colour_values(value, &fore, &back);
    }
    case 79: {
      int32_t lo, hi;
      // Both limits are read before the bar is touched, so a bad value leaves the range as it was.
      if (int rc = read_range(value, true, lo, hi)) return rc;
      set_min_max(b, lo, hi);
      return kQwiOk;
    }
    case 85: return get_one_integer(value, b->Step);
    case 314: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      // Moves by the number given, not by the bar's own step.
      b->StepBy(n);
      return kQwiOk;
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

// --- Spinner ---------------------------------------------------------------------

QwiSpinner::QwiSpinner(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 30;
  TUpDown* a = MakeQwiControl<TUpDown>(this, p, false);
  // Both handlers are needed for one step: UpDownClick decides whether it would leave the range,
  // and Changing then refuses it.
  a->OnChanging = UDChangingEventHandler(this, &QwiSpinner::Changing);
  a->OnArrowClick = UDClickEventHandler(this, &QwiSpinner::UpDownClick);
}

void QwiSpinner::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Spinner, props, events); }

void QwiSpinner::HookCallback(int32_t event) {
  // The arrows are bound from the start: the step check needs them.
  if (event != 23) QwiVisctrl::HookCallback(event);
}

// The position has not moved yet when this runs, so the target is worked out here. A step out of
// range marks the veto and queues no event.
void QwiSpinner::UpDownClick(TObject*, int button) {
  TUpDown* a = arrows();
  // Worked out in 64 bits, so a position near the integer limit cannot overflow before it is
  // compared with the range.
  const int64_t next = int64_t(a->Position) + (button == btNext ? int64_t(a->Increment) : -int64_t(a->Increment));
  // At 95 with an increment of 10 and a maximum of 100, the target 105 is refused; from 90 the
  // target 100 is allowed. With wrap on, this test is passed over and the event is queued.
  if (!a->Wrap && (next > a->Max || next < a->Min)) {
    veto_next_ = true;
    return;
  }
  CheckUserEvent(23, 0, 0, 0, 0);
}

void QwiSpinner::Changing(TObject*, bool& allow) {
  if (veto_next_) allow = false;
  // The veto is used up by one step; left set, it would block the next valid one as well.
  veto_next_ = false;
}

int QwiSpinner::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TUpDown* a = arrows();
  switch (number) {
    case 2: return put_integer(result, space, a->Position);
    // The field holds the opposite of the property, so a new spinner, with the field false, reads
    // 1. Setting 0 stores true and reads back as 0.
    case 13: return put_integer(result, space, orientation_ ? 0 : 1);
    case 79: return put_integers(result, space, {a->Min, a->Max});
    case 85: return put_integer(result, space, a->Increment);
    case 94: return put_boolean(result, space, a->Wrap != 0);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiSpinner::SetProperty(_QwiProperty number, const uint8_t* value) {
  TUpDown* a = arrows();
  switch (number) {
    case 2: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      a->Position = v;
      return kQwiOk;
    }
    case 13: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      orientation_ = b == 0;
      return kQwiOk;
    }
    case 79: {
      int32_t lo, hi;
      if (int rc = read_range(value, false, lo, hi)) return rc;
      set_min_max(a, lo, hi);
      return kQwiOk;
    }
    case 85: return get_one_integer(value, a->Increment);
    case 94: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      a->Wrap = b;
      return kQwiOk;
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
