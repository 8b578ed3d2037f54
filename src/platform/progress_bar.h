// The progress bar: a horizontal bar filled from the left in proportion to
// its value between its minimum and maximum, or, while indeterminate,
// striped with a pattern that moves as time passes.
#pragma once

#include <cstdint>

#include "platform/controls.h"
#include "platform/periodical.h"

namespace zolt {

class LProgressBar : public LControl, public LPeriodical {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("prog");
  // Ticks between steps of the indeterminate stripes.
  static constexpr uint32_t kStripeTicks = 4;
  LProgressBar(const SPaneInfo& pane, const SControlInfo& control, bool indeterminate = false);
  // The pane, the control, then a bool: indeterminate.
  explicit LProgressBar(LStream* stream);

  bool IsIndeterminate() const { return mIndeterminate; }
  void SetIndeterminate(bool on);
  // The filled part of the bar (local coordinates; empty at the minimum).
  Rect FilledRect() const;
  void DrawSelf() override;
  // Moves the stripes of an indeterminate bar.
  void SpendTime(const EventRecord& e) override;
  int16_t FindHotSpot(Point) const override { return 0; }

 private:
  bool mIndeterminate = false;
  uint32_t mPhase = 0, mLastStep = 0;
};

}  // namespace zolt
