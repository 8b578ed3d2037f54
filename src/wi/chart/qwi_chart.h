// The Chart object (class 51): a chart engine (MChart) placed in a form,
// frame or page. It keeps no chart state of its own: every property is a
// field of its engine, read and written in place; its data comes from its
// children, the Series objects. Setting a property repaints the chart
// unless "update" is 0; the methods copy, print and save the chart and
// convert between data and the object's units.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class MChart;

class QwiChart : public QwiVisctrl {
 public:
  QwiChart(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  MChart* chart() const;

 private:
  int SetChartProperty(_QwiProperty number, const uint8_t* value);
  int GetPicture(uint8_t* result, int32_t space);
  int Save(const uint8_t* value);
  int Convert(_QwiProperty number, const uint8_t* value);
};

}  // namespace zolt
