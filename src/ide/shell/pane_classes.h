// The pane classes that the environment's layouts name by four-character
// class id, in the order they are registered: the system's 26 classes with
// the control implementation their creator passes on (0 for none).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pane.h"

namespace zolt {

struct PaneClassRow {
  ClassIDT id;
  std::string_view className;
  ClassIDT implementation;
};

inline constexpr int kSystemPaneClasses = 26;
extern const std::array<PaneClassRow, kSystemPaneClasses> kSystemPaneClassTable;

}  // namespace zolt
