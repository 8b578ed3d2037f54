// The Scroll object (class 16), a stand-alone scroll bar, and the Trackbar
// object (class 33), a slider with ticks and a selection range. Both let the
// user pick a number in a range and report a new position with "onChange".
#pragma once

#include <cstdint>
#include <vector>

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TScrollBar;
class TTrackBar;

class QwiScrollBar : public QwiVisctrl {
 public:
  QwiScrollBar(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  TScrollBar* bar() const;

 private:
  int32_t style_ = -1;  // -1 until "style" is set
};

class QwiTrackBar : public QwiVisctrl {
 public:
  QwiTrackBar(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  TTrackBar* bar() const;

  static constexpr int32_t kMaxTicks = 50;

 private:
  // Pixels per unit across the bar (vertical for a horizontal bar).
  double AcrossScale() const;
  std::vector<int32_t> ticks_;  // the ticks last given
  bool slider_given_ = false;   // whether "sliderlen" holds a length
};

}  // namespace zolt
