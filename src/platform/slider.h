// The slider: a thumb that moves along a groove between the minimum and the
// maximum, horizontal when the pane is wider than tall, else vertical with
// the minimum at the top. Pressing anywhere on it puts the thumb under the
// mouse and drags it until the button goes up, the value following at once
// (each change broadcast). Tick marks, when asked for, stand beside the
// groove, evenly spaced from end to end.
#pragma once

#include <cstdint>

#include "platform/controls.h"

namespace zolt {

class LSlider : public LControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("slid");
  static constexpr int16_t kThumbLength = 11;
  LSlider(const SPaneInfo& pane, const SControlInfo& control, int16_t tickMarks = 0);
  // The pane, the control, then an int16: the number of tick marks.
  explicit LSlider(LStream* stream);

  bool IsVertical() const { return mFrameSize.height > mFrameSize.width; }
  int16_t GetTickMarks() const { return mTickMarks; }
  void SetTickMarks(int16_t n);
  // The thumb and the groove (local coordinates).
  Rect ThumbRect() const;
  Rect GrooveRect() const;
  // The value whose thumb is centred nearest a local point.
  int32_t ValueAt(Point local) const;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  void HotSpotResult(int16_t) override {}
  void DrawSelf() override;

 private:
  // The span the thumb's leading edge moves along.
  int travel() const;
  int16_t mTickMarks = 0;
};

}  // namespace zolt
