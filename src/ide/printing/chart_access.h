// Makes chart printing take the environment's printer lock and print where
// the environment's other printing goes.
#pragma once

namespace zolt {

void InstallChartPrinting();

}  // namespace zolt
