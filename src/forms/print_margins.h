// Margins of a printed page. The margin preferences are hundredths of a
// millimetre measured from the paper's edge; the printer's canvas starts at
// the printable page's top-left corner, which may lie inside the paper.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace zolt {

// A margin preference in thousandths of an inch, rounded, and in points,
// truncated: 2540 gives 1000 and 72.
int margin_thousandths(int32_t hundredths_mm);
int margin_points(int32_t hundredths_mm);

// The four margins in points from the printable page's edges: the left and
// top ones less the distance between the paper's and the page's edge, and
// not below 0; the right and bottom ones as they are.
struct PageMargins {
  int left = 0, right = 0, top = 0, bottom = 0;
};
PageMargins page_margins(int32_t left, int32_t right, int32_t top, int32_t bottom, const Rect& paper,
                         const Rect& page);

}  // namespace zolt
