// The installed font families, for the window interface's font queries:
// their names in the font code, in the order fontconfig and Pango give them,
// names beginning with "." left out.
#pragma once

#include <string>
#include <vector>

namespace zolt {

std::vector<std::string> font_family_names();

}  // namespace zolt
