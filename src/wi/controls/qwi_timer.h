// The Timer object (class 15): raises "onTimer" every "interval"
// milliseconds (1000 at first, counted in ticks of 1/60 second) from the
// main thread's idle time, running from its creation until it is disabled
// or deleted. Events are reported only while the object, and the window it
// lives in, are open.
#pragma once

#include "wi/core/qwi_obj.h"

namespace zolt {

class TTimer;

class QwiTimer : public QwiObj {
 public:
  QwiTimer(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiTimer() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  virtual void OnTimerHandler(TObject*);
  TTimer* timer() const { return timer_; }

 private:
  TTimer* timer_ = nullptr;  // owned: no pane, so not the object's control
};

}  // namespace zolt
