// The client-side task variables that the miscellaneous channel, its
// toolbox calls and the dialog keep between requests, one set per task.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "interp/kernel/ws.h"

namespace zolt {

struct ToolboxVars {
  // The window drawing and toolbox calls address: 0 or 1 the session
  // window, 2 the printer, 10-99 a numbered window.
  int32_t current_window = 1;
  // The answer of the last page-setup or print-job dialog.
  int32_t print_answer = 0;
  // The alert text (font code), room for four texts of 255 characters with
  // their doubled carriage returns and separators.
  std::basic_string<uint8_t> alert_text;
  // The folder path: a length byte, then the path ending in ":A".
  std::array<uint8_t, 256> folder_path{};
  bool busy_cursor = false;
  // Top, left, bottom, right of the dialog.
  std::array<int16_t, 4> dialog_bounds{100, 100, 400, 400};
  // The symbol-table entry (absolute) of the dialog description variable;
  // 0 when none was named.
  wsoff dialog_description = 0;
  // The frame of the picture pseudo-trap; top and bottom -1: its own frame.
  std::array<int16_t, 4> picture_frame{-1, -1, -1, -1};
  // The block id the peek pseudo-trap copies from; 0 unset.
  uint32_t peek_address = 0;
};

}  // namespace zolt
