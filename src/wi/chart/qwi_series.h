// The Series object (class 52): one data series of its parent Chart. It
// has no control: it owns one chart series, which it adds to its Chart's
// engine when it is made and which stays there, also after the object is
// deleted, until the chart goes. Every property is a field of that series;
// a setting repaints the chart while the series shows and the chart's
// "update" is on.
#pragma once

#include <memory>

#include "wi/core/qwi_obj.h"

namespace zolt {

class MChart;
class MChartSeries;

class QwiSeries : public QwiObj {
 public:
  QwiSeries(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiSeries() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  // The series, or null when its chart is gone.
  MChartSeries* series() const;

 private:
  // The parent's engine when the parent is a Chart with its control.
  MChart* parent_chart() const;
  // Repaints the parent chart when its "update" is on.
  void Repaint();
  int SetSeriesProperty(_QwiProperty number, const uint8_t* value);

  MChartSeries* series_ = nullptr;
};

}  // namespace zolt
