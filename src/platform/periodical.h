// Periodicals: idlers get time when the event loop has nothing to do,
// repeaters on every pass of the loop.
#pragma once

#include "platform/events.h"

namespace zolt {

class LPeriodical {
 public:
  LPeriodical() = default;
  LPeriodical(const LPeriodical&) = delete;
  LPeriodical& operator=(const LPeriodical&) = delete;
  virtual ~LPeriodical();
  virtual void SpendTime(const EventRecord& e) = 0;
  void StartIdling();
  void StopIdling();
  bool IsIdling() const;
  void StartRepeating();
  void StopRepeating();
  bool IsRepeating() const;
  static void DevoteTimeToIdlers(const EventRecord& e);
  static void DevoteTimeToRepeaters(const EventRecord& e);
  // Whether any idler or repeater is listed.
  static bool AnyListed();
};

}  // namespace zolt
