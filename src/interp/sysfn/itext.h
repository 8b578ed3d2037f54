// Text in the internal character code, as the system functions build and
// read it outside the workspace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

using itext = std::basic_string<uint8_t>;
using itext_view = std::basic_string_view<uint8_t>;
// The same types under the names the host's text routines use.
using IText = itext;
using ITextView = itext_view;

}  // namespace zolt
