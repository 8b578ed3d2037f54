// TScrollBar and TTrackBar: the stand-alone scroll bar and slider of forms
// (the window interface's Scroll and Trackbar objects). Value, minimum and
// maximum live in the platform control; each class adds its steps, a page
// size and one change event. Neither tracks its thumb live: a thumb drag
// changes the value when it is released, and raises OnChange then whenever
// it ends inside the control, moved or not. An arrow or page step raises it
// for the scroll bar whenever the stepped value differs from the one before
// (even when the range then clamps it back), for the track bar only when
// the value really changed.
#pragma once

#include <cstdint>

#include "forms/win_control.h"
#include "platform/controls.h"
#include "platform/slider.h"

namespace zolt {

inline constexpr MessageT msg_ScrollBarValue = FourCharCode("TSCL");
inline constexpr MessageT msg_TrackBarValue = FourCharCode("TTRK");

// The tick style a track bar reports (always tsAuto).
enum TTickStyle : int { tsNone = 0, tsAuto = 1, tsManual = 2 };

class TScrollBar : public LScrollBar, public TWinControl {
 public:
  // 150 by 16 at 0, 0, bound to the left and top; 0 in 0..100.
  explicit TScrollBar(TComponent* owner);
  // The scroll bar's data, then the Name; Kind from the frame's shape.
  explicit TScrollBar(LStream* stream);

  virtual int GetProperty_Max() { return GetMaxValue(); }
  virtual int SetProperty_Max(int v);
  virtual int GetProperty_Min() { return GetMinValue(); }
  virtual int SetProperty_Min(int v);
  virtual int GetProperty_PageSize() { return mStoredPageSize; }
  // A new page size also sizes the thumb; an equal one does nothing.
  virtual int SetProperty_PageSize(int v);
  virtual int GetProperty_Position() { return GetValue(); }
  // Clamped to the range.
  virtual int SetProperty_Position(int v);
  // The minimum, then the maximum, then the value.
  virtual void SetParams(int position, int min, int max);

  void Draw(RgnHandle region) override;
  void DoTrackAction(int16_t part, int32_t value) override;
  void DoneTracking(int16_t part, bool goodTrack) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;

  using PropertySBarMax = Property<TScrollBar, int, &TScrollBar::GetProperty_Max, &TScrollBar::SetProperty_Max>;
  using PropertySBarMin = Property<TScrollBar, int, &TScrollBar::GetProperty_Min, &TScrollBar::SetProperty_Min>;
  using PropertySBarPageSize =
      Property<TScrollBar, int, &TScrollBar::GetProperty_PageSize, &TScrollBar::SetProperty_PageSize>;
  using PropertySBarPosition =
      Property<TScrollBar, int, &TScrollBar::GetProperty_Position, &TScrollBar::SetProperty_Position>;

  PropertySBarMax Max{this};
  PropertySBarMin Min{this};
  // 0 horizontal, 1 vertical: kept for users (the bar follows its frame).
  int32_t Kind = 0;
  int32_t LargeChange = 1;
  PropertySBarPageSize PageSize{this};
  PropertySBarPosition Position{this};
  int32_t SmallChange = 1;
  NotifyEventHandler OnChange;

 private:
  void changed();
  int32_t mStoredPageSize = 1;
};

class TTrackBar : public LSlider, public TWinControl {
 public:
  // 150 by 30 at 0, 0, bound to the left and top; 0 in 0..10, 11 ticks.
  explicit TTrackBar(TComponent* owner);
  // The slider's data, then the Name; Orientation from the frame's shape.
  explicit TTrackBar(LStream* stream);

  // Max / 10; assigning is ignored.
  virtual int GetProperty_Frequency() { return GetMaxValue() / 10; }
  virtual int SetProperty_Frequency(int v) { return v; }
  virtual int GetProperty_Max() { return GetMaxValue(); }
  virtual int SetProperty_Max(int v);
  virtual int GetProperty_Min() { return GetMinValue(); }
  virtual int SetProperty_Min(int v);
  virtual int GetProperty_PageSize() { return mStoredPageSize; }
  virtual int SetProperty_PageSize(int v) { return mStoredPageSize = v; }
  virtual int GetProperty_Position() { return GetValue(); }
  virtual int SetProperty_Position(int v);
  // Always tsAuto; assigning is ignored.
  virtual TTickStyle GetProperty_TickStyle() { return tsAuto; }
  virtual TTickStyle SetProperty_TickStyle(TTickStyle v) { return v; }
  // Does nothing.
  virtual void SetTick(int) {}

  void Draw(RgnHandle region) override;
  void DoTrackAction(int16_t part, int32_t value) override;
  void DoneTracking(int16_t part, bool goodTrack) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;

  using PropertyTBarFrequency =
      Property<TTrackBar, int, &TTrackBar::GetProperty_Frequency, &TTrackBar::SetProperty_Frequency>;
  using PropertyTBarMax = Property<TTrackBar, int, &TTrackBar::GetProperty_Max, &TTrackBar::SetProperty_Max>;
  using PropertyTBarMin = Property<TTrackBar, int, &TTrackBar::GetProperty_Min, &TTrackBar::SetProperty_Min>;
  using PropertyTBarPageSize =
      Property<TTrackBar, int, &TTrackBar::GetProperty_PageSize, &TTrackBar::SetProperty_PageSize>;
  using PropertyTBarPosition =
      Property<TTrackBar, int, &TTrackBar::GetProperty_Position, &TTrackBar::SetProperty_Position>;
  using PropertyTBarTickStyle =
      Property<TTrackBar, TTickStyle, &TTrackBar::GetProperty_TickStyle, &TTrackBar::SetProperty_TickStyle>;

  PropertyTBarFrequency Frequency{this};
  PropertyTBarMax Max{this};
  PropertyTBarMin Min{this};
  PropertyTBarPageSize PageSize{this};
  PropertyTBarPosition Position{this};
  PropertyTBarTickStyle TickStyle{this};
  // Kept for users; the track bar never reads them.
  int32_t LineSize = 1;
  int32_t Orientation = 1;  // 0 horizontal, 1 vertical
  int32_t TickMarks = 0;
  int32_t SelStart = 0;
  int32_t SelEnd = 0;
  int32_t SliderVisible = 1;
  int32_t ThumbLength = 0;
  NotifyEventHandler OnChange;

 private:
  void changed();
  int32_t mStoredPageSize = 2;
};

using PropertySBarMax = TScrollBar::PropertySBarMax;
using PropertySBarMin = TScrollBar::PropertySBarMin;
using PropertySBarPageSize = TScrollBar::PropertySBarPageSize;
using PropertySBarPosition = TScrollBar::PropertySBarPosition;
using PropertyTBarFrequency = TTrackBar::PropertyTBarFrequency;
using PropertyTBarMax = TTrackBar::PropertyTBarMax;
using PropertyTBarMin = TTrackBar::PropertyTBarMin;
using PropertyTBarPageSize = TTrackBar::PropertyTBarPageSize;
using PropertyTBarPosition = TTrackBar::PropertyTBarPosition;
using PropertyTBarTickStyle = TTrackBar::PropertyTBarTickStyle;

}  // namespace zolt
