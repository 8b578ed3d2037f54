// The Timer object: its form-layer timer, "enabled", "interval" and the
// "onTimer" event.
#include "wi/controls/qwi_timer.h"

#include "forms/control.h"
#include "forms/timer.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

QwiTimer::QwiTimer(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 15;
  timer_ = new TTimer(p ? static_cast<TComponent*>(p->control) : nullptr);
}

QwiTimer::~QwiTimer() { delete timer_; }

void QwiTimer::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Timer, props, events); }

void QwiTimer::HookCallback(int32_t event) {
  if (event == 18)
    timer_->OnTimer = NotifyEventHandler(this, &QwiTimer::OnTimerHandler);
  else
    QwiObj::HookCallback(event);
}

void QwiTimer::OnTimerHandler(TObject*) {
  // Nothing is reported before the object, and the window holding it, are
  // open; and at most one tick waits in the ring (a program slower than its
  // timer would otherwise find the ring full of ticks).
  if (!opened || (owning_window && !owning_window->opened)) return;
  const _qwi_cb* r = FindCallback(18);
  if (r && System() && System()->Waiting(r)) return;
  CheckUserEvent(18, 0, 0, 0, 0);
}

int QwiTimer::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 5: return put_boolean(result, space, timer_->Enabled);
    case 33: return put_integer(result, space, timer_->Interval);
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiTimer::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 5: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      timer_->Enabled = on != 0;
      // A stopped timer's tick that still waits goes too.
      if (!on && System())
        if (_qwi_cb* r = FindCallback(18)) System()->DropEventsOf(r);
      return kQwiOk;
    }
    case 33: {
      int32_t ms;
      if (int rc = get_one_integer(value, ms)) return rc;
      if (ms < 0) return kQwiDomain;
      timer_->Interval = ms;
      return kQwiOk;
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

}  // namespace zolt
