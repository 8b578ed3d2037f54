// The conversions the window-interface classes share between APL values and
// their controls: floats to ints, bitmaps as matrices of packed colours, the text and
// selection of edit controls, string lists, captions without their
// accelerator markers, and font styles. Each answers 0 or an APL error
// number (4 when a result does not fit its space).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

class AnsiString;
class TRichEdit;
class TStrings;
namespace Graphics {
class TBitmap;
}

// --- Numbers ------------------------------------------------------------------
// A float of a value becomes an int only once its range is known (a float
// outside int's range converts to nothing defined).
// Truncated toward zero; false for a float outside int32_t (or NaN).
bool truncated_int(double v, int32_t& out);
// Positions and sizes in pixels (and font sizes) are at most kPixelLimit
// either way, so that a few of them added together stay within int.
inline constexpr int32_t kPixelLimit = 1 << 24;
// A property's pixels: truncated toward zero; false beyond ±kPixelLimit.
bool pixel_count(double v, int32_t& out);
// A position or size to draw at: truncated toward zero and held within
// ±kPixelLimit (NaN gives 0).
int32_t pixels(double v);

// --- Bitmaps (a packed colour is red + 256 × green + 65536 × blue) ---------
// The bitmap takes the matrix's shape and, pixel by pixel, its colours: a
// boolean matrix, or an integer one holding only 0 and 1, gives white for 1
// and black for 0; any other integer matrix gives each pixel its packed
// colour. 68 without a bitmap (or when its pixels cannot be had at that
// size), 16 for another rank, 12 for another type.
int get_bitmap_from_apl_data(Graphics::TBitmap* bitmap, const uint8_t* value);
// The bitmap as an integer matrix of packed colours, height by width; 68
// without a bitmap, 4 unless the result is smaller than the space.
int return_apl_data_from_bitmap(uint8_t* result, Graphics::TBitmap* bitmap, int32_t space);

// The bitmap sized rows by columns with each pixel its packed colour word
// (no two-tone reading); 68 when it cannot be had at that size.
int set_bitmap_pixel_words(Graphics::TBitmap* bitmap, uint32_t rows, uint32_t columns, const uint32_t* words);
// The bitmap's pixels as packed colour words, rows top first.
std::vector<uint32_t> bitmap_pixel_words(Graphics::TBitmap* bitmap, uint32_t& rows, uint32_t& columns);

// --- Edit controls ------------------------------------------------------------------
// The selection as the pair start, length.
int qwi_edit_return_selection(TRichEdit* edit, uint8_t* result);
// One or two integers: the start and (its sign bit cleared) the length,
// 0 when only the start is given.
int qwi_edit_set_selection(TRichEdit* edit, const uint8_t* value);
// The selected or the whole text in the internal code, line feeds left out.
int qwi_edit_return_text(TRichEdit* edit, uint8_t* result, int32_t space, bool selection);
// A character scalar, vector or one-row matrix (more rows 16, anything else
// 12) becomes the selected or the whole text, in the font code.
// A text longer than the pane can hold (its limit, within the engine's
// maximum) is refused with LENGTH ERROR, the pane as it was, and `why`,
// when given, says so.
int qwi_edit_set_text(TRichEdit* edit, const uint8_t* value, bool selection, std::string* why = nullptr);

// --- Texts ----------------------------------------------------------------------------
// The form layer's controls keep their texts in UTF-8 (the text engine's
// edit controls above keep the font code); these meet the internal code
// through the one Unicode table (wi/core/qwi_utf8_text.h).
// A control's text as a character vector in the internal code.
int return_translated_ansistring(uint8_t* result, const AnsiString& text, int32_t space);
// One character vector per line of the list; an empty character
// vector for a null or empty list.
int return_nest_of_tstrings(TStrings* list, uint8_t* result, int32_t space);
// A caption (at most `max` characters, more: 20) with its "&" accelerator
// markers removed: each "&" goes, "&&" leaves one.
int get_translated_caption(const uint8_t* value, std::string& caption, int32_t max);
// The window interface's style number of a form-layer font style: bold 1,
// italic 2, underline 4, and 8 for the form layer's fourth style bit.
int32_t font_style_to_long(int32_t style);

}  // namespace zolt
