// How the Chart and Series objects take APL values into their engine's
// fields and give them back: texts (an empty vector clears one), number
// lists (ticks and series values), label lists, the type and placement
// names, and font descriptions. Each answers 0 or an APL error number; on
// an error the field keeps its value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

class TFont;

// --- Texts (font code in the engine) -------------------------------------------------
// An empty vector of any type clears the text; otherwise a character scalar,
// vector or one-row matrix is kept in the font code.
int read_text_field(const uint8_t* value, std::optional<std::string>& field);
// The text in the internal code; an empty vector for none.
int put_text_field(uint8_t* result, int32_t space, const std::optional<std::string>& field);

// --- Number lists ---------------------------------------------------------------------
// A numeric scalar (one value), vector or one-row matrix: 12 for characters
// or a nested value, 16 for other shapes.
int read_number_list(const uint8_t* value, std::vector<double>& out);
// A float vector of the numbers: 4 unless 8 × count + 16 bytes is less than
// the space.
int put_number_list(uint8_t* result, int32_t space, const double* values, int count);

// --- Labels ------------------------------------------------------------------------------
// A character matrix (one label a row, trailing blanks removed), a character
// vector (labels between carriage returns) or a nested vector of texts; no
// rows or items clear the list. Labels keep at most 999 characters.
int read_label_list(const uint8_t* value, std::vector<std::string>& out);
// A nested vector of the labels; an empty text for none.
int put_label_list(uint8_t* result, int32_t space, const std::vector<std::string>& labels);

// --- Names ----------------------------------------------------------------------------------
// A type name of at most `max` characters matched without regard to case
// among the first `count` chart types: its number, or 12.
int read_type_name(const uint8_t* value, int count, int32_t max, int& number);
// A placement of a title or note (0 to 5) or of the legend (0, 6, 7, or 8
// as "none" or an empty text).
int read_placement(const uint8_t* value, bool legend, int& place);
// A lower-case name as a character vector.
int put_name(uint8_t* result, int32_t space, std::string_view name);

// --- Fonts ------------------------------------------------------------------------------------
// The part font's description: name ("ZOLT Upright" read as "ZOLT Mac"),
// the relative size when not 0 else the point size, the style number and
// "mac". The base font stands in for a part font never set.
int put_font_description(uint8_t* result, int32_t space, const TFont* part, const TFont& base, double relative);
// A name (character vector) or a nested vector of name, size and style (a
// fourth item is ignored): the part font is made from the base font first
// when it has none; a size above 1 becomes its point size (the relative
// size 0), one of 1 or less the relative size.
int read_font_description(const uint8_t* value, std::unique_ptr<TFont>& part, const TFont& base, double& relative);

}  // namespace zolt
