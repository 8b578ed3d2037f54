// Makes the task's quick-chart request (⎕CHART) open quick-chart windows
// (false: no chart window, the request answers NONCE ERROR).
#pragma once

namespace zolt {

void InstallQuickChart(bool on);

}  // namespace zolt
