// The slider: a thumb that moves along a groove between the minimum and the
// maximum, horizontal when the pane is wider than tall, else vertical with
// the minimum at the top. Pressing anywhere on it puts the thumb under the
// mouse and drags it until the button goes up, the value following at once
// (each change broadcast). Without live feedback the thumb is dragged on its
// own and the value set only when it is released inside the slider, and a
// press beside the thumb pages the value (DoTrackAction). Tick marks, when
// asked for, stand beside the groove, evenly spaced from end to end.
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
  // Hot spots without live feedback. A page area held steps at once, then
  // after kRepeatDelay ticks and every kRepeatTicks ticks.
  enum Part : int16_t { kThumb = 1, kPageUp, kPageDown };
  static constexpr uint32_t kRepeatDelay = 20, kRepeatTicks = 3;
  void SetLiveFeedback(bool live) { mLiveFeedback = live; }
  bool HasLiveFeedback() const { return mLiveFeedback; }
  int16_t FindHotSpot(Point local) const override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  void HotSpotAction(int16_t hotSpot, bool inside, bool wasInside) override;
  void HotSpotResult(int16_t) override {}
  // One step of a press beside the thumb (22 page up, 23 page down) with
  // the value before it: the value moves by 1.
  virtual void DoTrackAction(int16_t part, int32_t value);
  // When tracking ends: the part code (129 the thumb) and whether the
  // button went up inside the slider.
  virtual void DoneTracking(int16_t, bool) {}
  void DrawSelf() override;

 private:
  // The span the thumb's leading edge moves along.
  int travel() const;
  // The thumb at a value.
  Rect thumb_at(int64_t value) const;
  int16_t mTickMarks = 0;
  bool mLiveFeedback = true;
  bool mDragging = false;
  int32_t mDragValue = 0;
  uint32_t mNextRepeat = 0;
};

}  // namespace zolt
