// The labels beside pie slices: their texts, and how the labels of one side
// of a pie are kept a line apart within the pie's band.
#pragma once

#include <string>
#include <vector>

#include "chart/chart_series.h"

namespace zolt {

// The caption (Style 0x80, cut to 99 characters), then, while the text is
// shorter than 90 characters, the value ("%g", 0x200) and the share of the
// total ("%2.1f%%", 0x100), each after a blank when something precedes it.
std::string PieLabelText(const MChartSeries& series, double value, double total, int style);

// Label tops (from the pie's centre) of one side in slice order, at least
// lh apart afterwards, between 1 - hh and hh - lh - 1 as far as the rules
// go. Downwards (the right side): a label that comes too close under the
// previous one first lifts the previous ones (while they lie above the
// centre and below their limits), else goes lh below it and, past the
// lower limit, stays at the limit and pushes the others up. Upwards (the
// left side): the same mirrored about the centre.
void SpacePieLabelsDownwards(std::vector<int>& tops, int lh, int hh);
void SpacePieLabelsUpwards(std::vector<int>& tops, int lh, int hh);

}  // namespace zolt
