// Margins of a printed page, from the preferences to the page's points.
#include "forms/print_margins.h"

#include <algorithm>

namespace zolt {

int margin_thousandths(int32_t hundredths_mm) { return int(hundredths_mm * 10.0 / 25.4 + 0.5); }

int margin_points(int32_t hundredths_mm) { return margin_thousandths(hundredths_mm) * 72 / 1000; }

PageMargins page_margins(int32_t left, int32_t right, int32_t top, int32_t bottom, const Rect& paper,
                         const Rect& page) {
  PageMargins m;
  m.left = std::max(0, margin_points(left) - (page.left - paper.left));
  m.top = std::max(0, margin_points(top) - (page.top - paper.top));
  m.right = margin_points(right);
  m.bottom = margin_points(bottom);
  return m;
}

}  // namespace zolt
