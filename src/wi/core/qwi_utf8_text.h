// Texts that leave the workspace through the window interface for the
// desktop (window titles, captions, menu items, list, combo, tree and grid
// texts, dialogs, tool tips, font names), for host file names and for the
// network, and the texts that come back from them. All of them are UTF-8
// outside and meet the internal code through the system's one Unicode table
// (host/host_text.h), both ways. The text engine's controls and the chart
// engine keep the font code of their own and are not served here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wi/core/qwi_values.h"

namespace zolt {

// A character scalar, vector or one-row matrix of at most `max` characters
// as UTF-8: 0, 12 for a value that is not text, 16 for another shape, 20
// for more than `max` characters.
int read_utf8_text(const uint8_t* value, std::string& out, int32_t max);
// The same without a limit; 68 when the text cannot be held.
int read_long_utf8_text(const uint8_t* value, std::string& out);
// A caption: read as read_utf8_text, with the "&" accelerator markers
// taken out ("&&" leaves one).
int read_utf8_caption(const uint8_t* value, std::string& out, int32_t max);
// The internal code of a text given as characters (the object's name, say)
// in UTF-8, cut to at most `max` characters.
std::string utf8_of_internal(std::basic_string_view<uint8_t> text, size_t max = std::string::npos);

// Font-code text (the text engine's, the toolbox calls') as UTF-8, and
// back, through the same table.
std::string utf8_of_font_text(std::string_view font_text);
std::string font_text_of_utf8(std::string_view utf8);

// A UTF-8 text as a character vector in the internal code; with
// `crlf_to_cr` each CR LF pair becomes one CR.
Image utf8_text_image(std::string_view utf8, bool crlf_to_cr = false);
int put_utf8_text(uint8_t* result, int32_t space, std::string_view utf8, bool crlf_to_cr = false);
// UTF-8 texts as a nested vector of character vectors, or an empty
// character vector when there are none.
Image utf8_list_image(const std::vector<std::string>& texts);

}  // namespace zolt
