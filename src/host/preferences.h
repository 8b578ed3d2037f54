// The preference settings a task reads when it starts: the print width, the
// time-format word, the user number and the terminal type, and the names
// (temporary files, help file, shared-file name, library folders). Until the
// preference file is read they come from the preference table's defaults.
#pragma once

#include <cstdint>
#include <string_view>

#include "interp/kernel/task_state.h"

namespace zolt {

// Defaults of the settings the task entry reads.
inline constexpr int32_t kDefaultQuadPw = 80;
inline constexpr std::string_view kDefaultTimeFmt = "401";
inline constexpr int32_t kDefaultId = 1000;
inline constexpr std::string_view kDefaultAplFile = "aplsfile.afl";

// The time-format word of a time_fmt text: first digit + 256 x second digit,
// plus 0x8000 when the third character is "1".
uint16_t time_format_word(std::string_view text);
// A print width brought into 40 to 390 (80 when it lies outside).
int16_t task_print_width(int32_t quad_pw);

// The settings block and the name block of a starting task.
TaskPrefs host_get_prefs();
TaskNames host_get_names();

}  // namespace zolt
