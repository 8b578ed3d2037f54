// The three-line description of a value that the properties window (short
// form) and the workspace explorer's preview (long form) show: its type and
// shape, its first rows and columns, its element count and size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zolt {

// Texts in the font code. The value text's rows end with CR LF.
struct VariableDetails {
  std::string type_line;
  std::string value_text;
  std::string size_line;
};

// The description of a value image (from its state word on: total size,
// type, rank times 4, dimensions, data; a nested item found at its offset
// from the image's start). None for a rank above 63, a type without a
// description, or an image too short for what it claims to hold.
std::optional<VariableDetails> GetVariableDetailsText(std::span<const uint8_t> value, bool full);

}  // namespace zolt
