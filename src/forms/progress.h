// Two small value controls: TProgressBar, a bar showing a position between a
// minimum and a maximum (the window interface's Progress), and TUpDown, a
// pair of little arrows stepping an integer position (its Spinner). Both
// keep minimum, maximum and value in the platform control, which clamps the
// value and broadcasts 'PROG' when it changes. An up-down asks OnChanging
// before every change of its value, and reports each arrow step to
// OnArrowClick (1 up, 0 down) before making it.
#pragma once

#include <cstdint>

#include "forms/win_control.h"
#include "platform/controls.h"
#include "platform/progress_bar.h"

namespace zolt {

inline constexpr MessageT msg_ProgressValue = FourCharCode("PROG");

// The arrow of an up-down that was clicked.
enum TUDBtnType : int { btNext = 1, btPrev = 0 };

class TProgressBar : public LProgressBar, public TWinControl {
 public:
  // 150 by 16 at 0, 0, bound to the left and top; 0 in 0..100; step 10.
  explicit TProgressBar(TComponent* owner);
  // The progress bar's data, then the Name.
  explicit TProgressBar(LStream* stream);

  virtual int GetProperty_Max() { return GetMaxValue(); }
  virtual int SetProperty_Max(int v);
  virtual int GetProperty_Min() { return GetMinValue(); }
  virtual int SetProperty_Min(int v);
  virtual int GetProperty_Position() { return GetValue(); }
  // Clamped to Min..Max.
  virtual int SetProperty_Position(int v);
  // Position + Step; Position + n (clamped).
  virtual void StepIt();
  virtual void StepBy(int n);

  void Draw(RgnHandle region) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;

  using PropertyBarMax = Property<TProgressBar, int, &TProgressBar::GetProperty_Max, &TProgressBar::SetProperty_Max>;
  using PropertyBarMin = Property<TProgressBar, int, &TProgressBar::GetProperty_Min, &TProgressBar::SetProperty_Min>;
  using PropertyBarPosition =
      Property<TProgressBar, int, &TProgressBar::GetProperty_Position, &TProgressBar::SetProperty_Position>;

  PropertyBarMax Max{this};
  PropertyBarMin Min{this};
  PropertyBarPosition Position{this};
  // Kept for the window interface's Progress object (bits 2 and 1 of its
  // style); the bar never reads them.
  int32_t StyleFlags[2] = {0, 0};
  int32_t Step = 10;
};

class TUpDown : public LLittleArrows, public TWinControl {
 public:
  // 13 by 23 at 0, 0, bound to the left and top; 0 in 0..100; increment 1,
  // no wrap.
  explicit TUpDown(TComponent* owner);
  // The little arrows' data, then the Name.
  explicit TUpDown(LStream* stream);

  virtual int GetProperty_Max() { return GetMaxValue(); }
  virtual int SetProperty_Max(int v);
  virtual int GetProperty_Min() { return GetMinValue(); }
  virtual int SetProperty_Min(int v);
  virtual int GetProperty_Position() { return GetValue(); }
  virtual int SetProperty_Position(int v);

  // OnChanging may veto the change; else it is made (clamped).
  void SetValue(int32_t value) override;
  // A change of range keeps the value inside without asking OnChanging.
  void SetMinValue(int32_t v) override;
  void SetMaxValue(int32_t v) override;
  // The value plus (20, up) or minus (21, down) the increment; with wrap, past
  // an end to the other end. A new value raises OnArrowClick, then is set.
  void DoTrackAction(int16_t part, int32_t value) override;
  void Draw(RgnHandle region) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;

  using PropertyUpDownMax = Property<TUpDown, int, &TUpDown::GetProperty_Max, &TUpDown::SetProperty_Max>;
  using PropertyUpDownMin = Property<TUpDown, int, &TUpDown::GetProperty_Min, &TUpDown::SetProperty_Min>;
  using PropertyUpDownPosition =
      Property<TUpDown, int, &TUpDown::GetProperty_Position, &TUpDown::SetProperty_Position>;

  PropertyUpDownMax Max{this};
  PropertyUpDownMin Min{this};
  PropertyUpDownPosition Position{this};
  int32_t Increment = 1;
  int32_t Wrap = 0;
  UDClickEventHandler OnArrowClick;
  UDChangingEventHandler OnChanging;
};

using PropertyBarMax = TProgressBar::PropertyBarMax;
using PropertyBarMin = TProgressBar::PropertyBarMin;
using PropertyBarPosition = TProgressBar::PropertyBarPosition;
using PropertyUpDownMax = TUpDown::PropertyUpDownMax;
using PropertyUpDownMin = TUpDown::PropertyUpDownMin;
using PropertyUpDownPosition = TUpDown::PropertyUpDownPosition;

}  // namespace zolt
