// The drawing primitives of the recorder: pen, brush, text colours, font and
// modes; text and its measure; lines, polygons, segments, rectangles and
// ellipses; pictures from files or matrices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "forms/canvas.h"
#include "forms/graphic.h"
#include "forms/picture.h"
#include "host/arg_helpers.h"
#include "host/translate.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// Number of arguments after the command's name.
uint64_t arg_count(const uint8_t* c) { return ValueView(c).count() - 1; }

// Item 0 is the command's name, so arguments count from 1. Callers test the result for null before
// they view it.
const uint8_t* arg(const uint8_t* c, uint64_t n) { return ValueView(c).item(n); }

// Colour parts are kept to one byte so that none spills into its neighbour when the three are
// packed into one number.
bool byte_ok(int32_t v) { return v >= 0 && v <= 255; }

// The pen modes of the raster operations 1 to 16.
constexpr int32_t kRasterToPenMode[16] = {0, 11, 9, 5, 7, 3, 14, 13, 12, 15, 2, 8, 4, 6, 10, 1};
// The pen styles of the style codes 0 to 6 (for a pen of width 1).
constexpr int32_t kPenStyle[7] = {5, 0, 6, 1, 2, 3, 4};

// The characters of a text argument: a character scalar, vector or matrix;
// its row length (0 for one unbounded row).
bool text_chars(const uint8_t* v, std::basic_string<uint8_t>& chars, uint64_t& row) {
  if (!v) return false;
  ValueView t(v);
  if (!t.chars() || t.rank() > 2) return false;
  // A row length of 0 tells walk_text not to break rows, which is what a scalar or vector needs.
  row = t.rank() == 2 ? t.dim(1) : 0;
  const uint64_t n = t.count();
  // The image must be long enough for 12 bytes, 4 more per dimension and the characters: a 3 by 5
  // matrix needs 12 + 8 + 15 = 35 bytes.
  if (12 + 4 * t.rank() + n > t.total()) return false;
  chars.assign(t.data(), t.data() + n);
  return true;
}

}  // namespace

int QwiDraw::DrawPen(const uint8_t* c) {
  const uint64_t n = arg_count(c);
  if (n < 1 || n > 5) return kQwiLength;
  uint8_t error = 0;
  const int32_t style = get_nth_arg(1, c, 7, error);
  int32_t colour = 0;
  bool have_colour = false;
  // The forms are style; style and colour; style, colour and width; and the last two again with
  // the colour as red, green and blue.
  if (n == 2 || n == 3) {
    colour = get_nth_arg(2, c, 7, error);
    have_colour = true;
  } else if (n >= 4) {
    const int32_t r = get_nth_arg(2, c, 7, error), g = get_nth_arg(3, c, 7, error), b = get_nth_arg(4, c, 7, error);
    if (error || !byte_ok(r) || !byte_ok(g) || !byte_ok(b)) return kQwiDomain;
    // Red is the low byte: 255, 128, 0 packs to 255 + 32768 = 33023.
    colour = r + 256 * g + 65536 * b;
    have_colour = true;
  }
  int32_t width = 1;
  bool have_width = false;
  // In both forms that have a width it is the last argument, so n is also its position.
  if (n == 3 || n == 5) {
    width = get_nth_arg(int32_t(n), c, 7, error);
    have_width = true;
  }
  if (error) return kQwiDomain;
  int32_t pen_style = 0;
  // The style table serves a width of 1 or one not given. With another width the pen gets style 0,
  // and the style code is neither checked nor used.
  if (!have_width || width == 1) {
    if (style < 0 || style > 6) return kQwiNonce;
    pen_style = kPenStyle[style];
  }
  // The pen is touched only after every check has passed. A colour or width that was not given
  // keeps its current value.
  canvas_->Pen->Style = pen_style;
  if (have_colour) canvas_->Pen->Color = uint32_t(colour);
  if (have_width) canvas_->Pen->Width = width;
  return kQwiOk;
}

int QwiDraw::DrawBrush(const uint8_t* c, QwiDrawData& data) {
  const uint64_t n = arg_count(c);
  uint8_t error = 0;
  const int32_t style = n >= 1 ? get_nth_arg(1, c, 7, error) : 0;
  if (n < 1) return kQwiLength;
  if (error) return kQwiDomain;
  // Style -2 takes its pattern from a bitmap file, named by the second argument.
  if (style == -2) {
    if (n != 2) return kQwiLength;
    std::string path;  // a host path, UTF-8
    if (int rc = read_utf8_text(arg(c, 2), path, 255)) return rc;
    // The file is loaded once per recorded command. A replay brings the same data back, finds the
    // pattern there and skips the load.
    if (data.items.empty() || data.items[0].kind != QwiDrawData::kPattern) {
      data.items.clear();
      QwiDrawData::Item item;
      item.kind = QwiDrawData::kPattern;
      item.bitmap = std::make_unique<Graphics::TBitmap>(8);
      item.bitmap->LoadFromFile(AnsiString(path.c_str()));
      // A file that cannot be read leaves the pattern empty: the brush
      // fills nothing with it.
      if (!item.bitmap->Loaded()) {
        item.bitmap->Width = 0;
        item.bitmap->Height = 0;
      }
      data.items.push_back(std::move(item));
    }
    // The brush gets a copy of its own, because the loaded bitmap belongs to the command and goes
    // when the command is deleted.
    auto copy = std::make_unique<Graphics::TBitmap>(8);
    copy->Assign(data.items[0].bitmap.get());
    brush_pattern_ = std::move(copy);
    canvas_->Brush->Bitmap = brush_pattern_.get();
    return kQwiOk;
  }
  if (n != 1 && n != 2 && n != 4) return kQwiLength;
  int32_t colour = 0;
  if (n == 2) {
    // The view falls back on the whole command so that it is never built on a null pointer; the
    // next line then refuses the missing argument.
    ValueView cv(arg(c, 2) ? arg(c, 2) : c);
    if (!arg(c, 2)) return kQwiDomain;
    // The colour may be one vector of three bytes, or a single number already packed.
    if (cv.rank() == 1 && !cv.nested()) {
      if (cv.count() != 3) return kQwiDomain;
      int32_t rgb[3];
      for (int i = 0; i < 3; ++i)
        if (!cv.integer(uint64_t(i), rgb[i]) || !byte_ok(rgb[i])) return kQwiDomain;
      colour = rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
    } else {
      colour = get_nth_arg(2, c, 7, error);
    }
  } else if (n == 4) {
    const int32_t r = get_nth_arg(2, c, 7, error), g = get_nth_arg(3, c, 7, error), b = get_nth_arg(4, c, 7, error);
    if (error || !byte_ok(r) || !byte_ok(g) || !byte_ok(b)) return kQwiDomain;
    colour = r + 256 * g + 65536 * b;
  }
  if (error) return kQwiDomain;
  // The brush must let go of the pattern before it is freed, or it would point at a deleted
  // bitmap. A bitmap that did not come from the recorder is left in place.
  if (canvas_->Brush->Bitmap == brush_pattern_.get()) canvas_->Brush->Bitmap = nullptr;
  brush_pattern_.reset();
  if (style < 0 || style > 7) return kQwiNonce;
  // Codes 0 and 1 change places on the way to the canvas, while 2 to 7 pass unchanged.
  canvas_->Brush->Style = style == 0 ? 1 : style == 1 ? 0 : style;
  if (n >= 2) canvas_->Brush->Color = uint32_t(colour);
  return kQwiOk;
}

int QwiDraw::DrawColour(const uint8_t* c) {
  const uint64_t n = arg_count(c);
  uint8_t error = 0;
  // The value -999 marks a background that was not given, and the current one then stays.
  int32_t fore = 0, back = -999;
  switch (n) {
    case 1: fore = get_nth_arg(1, c, 7, error); break;
    case 2:
      fore = get_nth_arg(1, c, 7, error);
      back = get_nth_arg(2, c, 7, error);
      break;
    case 3:
    case 6: {
      int32_t e[6];
      // All numbers are read before one is judged. Three give the text colour, and six add the
      // background in the same red, green, blue order.
      for (uint64_t i = 0; i < n; ++i) e[i] = get_nth_arg(int32_t(i + 1), c, 7, error);
      if (error) return kQwiDomain;
      for (uint64_t i = 0; i < n; ++i)
        if (!byte_ok(e[i])) return kQwiDomain;
      fore = e[0] + 256 * e[1] + 65536 * e[2];
      if (n == 6) back = e[3] + 256 * e[4] + 65536 * e[5];
      break;
    }
    default: return kQwiLength;
  }
  if (error) return kQwiDomain;
  // The text colour goes to the canvas at once. The background is only remembered, and OutputText
  // uses it while the opaque mode is on.
  canvas_->Font->Color = uint32_t(fore);
  if (back != -999) text_background_ = back;
  return kQwiOk;
}

int QwiDraw::DrawFont(const uint8_t* c) {
  const uint64_t n = arg_count(c);
  if (n > 5) return kQwiLength;
  TFont* font = canvas_->Font;
  // The size first: the font keeps it in 16 bits, and a command that
  // cannot be followed changes nothing.
  int32_t height = -1;
  if (n >= 2) {
    double size = 0;
    int32_t count = 0;
    if (int rc = get_n_floats(arg(c, 2), &size, 1, count)) return rc;
    // When no size was read, height stays -1 and the font keeps its size. The absolute value is
    // taken because a negative size or scale would give a negative height.
    if (count == 1) {
      height = std::abs(UserHeighttoPixels(size));
      if (!TFont::FitsSize(height)) return kQwiDomain;
    }
  }
  if (n >= 1) {
    std::string fname;  // a family name of the desktop's fonts, UTF-8
    if (int rc = read_utf8_text(arg(c, 1), fname, 255)) return rc;
    // The lowered copy serves the comparison only, so other names reach the font as spelled. The
    // cast to uint8_t matters, since tolower is undefined for negative characters.
    std::string lowered = fname;
    for (char& ch : lowered) ch = char(std::tolower(uint8_t(ch)));
    if (lowered == "zolt upright") fname = "ZOLT Mac";
    if (!fname.empty()) font->Name = AnsiString(fname.c_str());
  }
  // The height was worked out above but is set only here, so that a name that cannot be read
  // leaves both unchanged.
  if (height >= 0) font->Height = height;
  if (n >= 3) {
    int32_t style[1] = {0}, count = 0;
    if (int rc = get_n_integers(arg(c, 3), style, 1, count)) return rc;
    // Only the four low bits are kept: 19 becomes 3.
    if (count == 1) font->Style = style[0] & 15;
  }
  // The fourth argument must be readable as text but changes nothing in the font.
  if (n >= 4) {
    char ignored[256] = {};
    if (int rc = get_translated_text(arg(c, 4), ignored, 255)) return rc;
  }
  if (n >= 5) {
    int32_t angle[1] = {0}, count = 0;
    if (int rc = get_n_integers(arg(c, 5), angle, 1, count)) return rc;
    if (count == 1) font->Orientation = angle[0];
  }
  return kQwiOk;
}

int QwiDraw::DrawMode(const uint8_t* c) {
  const uint64_t n = arg_count(c);
  if (n > 3) return kQwiLength;
  uint8_t error = 0;
  // For each of the three, -1 means leave as it is, and arguments that are not given keep that
  // value.
  int32_t v[3] = {-1, -1, -1};
  for (uint64_t i = 0; i < n; ++i) v[i] = get_nth_arg(int32_t(i + 1), c, 7, error);
  if (error) return kQwiDomain;
  // All three ranges are checked before anything is set, so a refused command changes no mode.
  if (v[0] < -1 || v[0] > 1) return kQwiDomain;
  if (v[1] != -1 && (v[1] < 1 || v[1] > 16)) return kQwiDomain;
  if (v[2] < -1 || v[2] > 1) return kQwiDomain;
  // Only bit 0 is switched, so other bits of the mode survive.
  if (v[0] == 0) background_mode_ &= ~1;
  if (v[0] == 1) background_mode_ |= 1;
  // The codes start at 1 and the table at 0: code 13 reads entry 12, which is pen mode 4.
  if (v[1] != -1) canvas_->Pen->Mode = kRasterToPenMode[v[1] - 1];
  return kQwiOk;
}

void QwiDraw::OutputText(int x, int y, const std::string& font_text) {
  if (font_text.empty()) return;
  const AnsiString s(utf8_of_font_text(font_text).c_str());
  // The background is painted before the text, in a rectangle of the text's own extent. The
  // brush's colour and style are borrowed for this and put back, since DrawText relies on its own
  // brush setting for the pieces that follow.
  if (background_mode_ & 1) {
    const uint32_t colour = canvas_->Brush->Color;
    const int style = canvas_->Brush->Style;
    canvas_->Brush->Color = uint32_t(text_background_);
    canvas_->Brush->Style = 0;
    const TSize e = canvas_->TextExtent(s);
    // TRect is given as top, left, bottom, right, while TextOut takes x before y.
    canvas_->FillRect(TRect{y, x, y + e.height, x + e.width});
    canvas_->Brush->Color = colour;
    canvas_->Brush->Style = style;
  }
  canvas_->TextOut(x, y, s);
}

namespace {

// Walks a text as `text` draws it and `textsize` measures it: pieces of at
// most 510 characters, broken at row ends (every `row` characters of a
// matrix, counted from the start of its row, so that rows stay aligned
// whatever the control characters in them) and at the control characters.
// `piece(text, x_from_pen)` draws or measures a piece; `step` moves.
enum class Step { NewRow, LineFeed, Home, Continue, Back };

// A piece is handed over before each move and once more at the end, even when it is empty, so
// callers must accept an empty string.
template <class Piece, class Move>
void walk_text(const std::basic_string<uint8_t>& chars, uint64_t row, Piece piece, Move move) {
  std::string pending;
  for (uint64_t i = 0; i < chars.size(); ++i) {
    // The index counts control characters too: in a 2 by 3 matrix the break comes before index 3
    // whatever the first row holds.
    if (row && i > 0 && i % row == 0) {
      piece(pending);
      pending.clear();
      move(Step::NewRow);
    }
    const uint8_t ch = chars[i];
    const uint8_t f = fontout(ch);
    // The control codes are compared after the translation by fontout, not as they stand in the
    // value.
    switch (f) {
      case 13: piece(pending); pending.clear(); move(Step::NewRow); break;
      case 10: case 138: piece(pending); pending.clear(); move(Step::LineFeed); break;
      case 141: piece(pending); pending.clear(); move(Step::Home); break;
      case 140: piece(pending); pending.clear(); move(Step::Continue); break;
      case 8: case 136: piece(pending); pending.clear(); move(Step::Back); break;
      default:
        pending.push_back(char(f));
        // A full piece is flushed with Continue, so the next one starts where it ended and the
        // split does not show in the layout.
        if (pending.size() == 510) {
          piece(pending);
          pending.clear();
          move(Step::Continue);
        }
    }
  }
  piece(pending);
}

}  // namespace

int QwiDraw::DrawText(const uint8_t* c) {
  const uint64_t n = arg_count(c);
  if (n < 3 || n > 5) return kQwiLength;
  uint8_t error = 0;
  // Positions are given as y first, then x.
  const double uy = get_nth_float(2, c, error), ux = get_nth_float(3, c, error);
  if (n >= 4) {
    (void)get_nth_float(4, c, error);
    (void)get_nth_float(5, c, error);
  }
  if (error) return kQwiDomain;
  std::basic_string<uint8_t> chars;
  uint64_t row = 0;
  if (!text_chars(arg(c, 1), chars, row)) return kQwiDomain;
  // The line height comes from a fixed sample, so rows are evenly spaced whatever characters they
  // hold.
  const int line = canvas_->TextHeight("MyMy");
  const int x0 = UserXtoPixels(ux);
  int x = x0, y = UserYtoPixels(uy);
  // TextOut would paint the brush behind the letters, so the clear style (1) without a bitmap is
  // set for the whole text. OutputText paints the opaque background itself when it is wanted.
  const int saved_style = canvas_->Brush->Style;
  Graphics::TBitmap* saved_bitmap = canvas_->Brush->Bitmap;
  canvas_->Brush->Bitmap = nullptr;
  canvas_->Brush->Style = 1;
  int after = x;  // where the last piece ended
  walk_text(
      chars, row,
      [&](const std::string& p) {
        // An empty piece ends where it begins. This lets control characters in a row add up: two
        // Back steps move two widths of M to the left.
        if (p.empty()) {
          after = x;
          return;
        }
        OutputText(x, y, p);
        after = x + canvas_->TextWidth(AnsiString(utf8_of_font_text(p).c_str()));
      },
      [&](Step s) {
        // NewRow returns to the text's own left edge x0, Home to pixel 0 of the canvas. LineFeed
        // goes down but keeps the column, and Back stops at 0.
        switch (s) {
          case Step::NewRow: y += line; x = x0; break;
          case Step::LineFeed: x = after; y += line; break;
          case Step::Home: x = 0; break;
          case Step::Continue: x = after; break;
          case Step::Back: x = std::max(0, after - canvas_->TextWidth("M")); break;
        }
      });
  // Both brush properties come back here, after the last piece, for the figures drawn later.
  canvas_->Brush->Style = saved_style;
  canvas_->Brush->Bitmap = saved_bitmap;
  return kQwiOk;
}

int QwiDraw::DrawTextSize(const uint8_t* c) {
  const uint64_t n = arg_count(c);
  const int line = canvas_->TextHeight("MyMy");
  std::vector<Image> pairs;
  for (uint64_t a = 1; a <= n; ++a) {
    std::basic_string<uint8_t> chars;
    uint64_t row = 0;
    if (!text_chars(arg(c, a), chars, row)) return kQwiDomain;
    // The height starts at one line, so an empty text still measures one line high.
    int height = line, width = 0, widest = 0;
    walk_text(
        chars, row, [&](const std::string& p) { width += p.empty() ? 0 : canvas_->TextWidth(AnsiString(utf8_of_font_text(p).c_str())); },
        [&](Step s) {
          // `width` is the running position and `widest` the furthest one reached. Back records
          // the position before it retreats: 40 pixels, back 10, then 5 more leaves width 35 and
          // widest 40.
          switch (s) {
            case Step::NewRow: widest = std::max(widest, width); width = 0; height += line; break;
            case Step::LineFeed: height += line; break;
            case Step::Home: widest = std::max(widest, width); width = 0; break;
            case Step::Continue: break;
            case Step::Back:
              widest = std::max(widest, width);
              width = std::max(0, width - canvas_->TextWidth("M"));
              break;
          }
        });
    widest = std::max(widest, width);
    // The pair is height, then width, in user units like the arguments of the other commands.
    pairs.push_back(float_image({PixelsHeighttoUser(height), PixelsWidthtoUser(widest)}));
  }
  // One text gives a plain pair and several give a nested vector of pairs. No text gives a nested
  // vector of length 0.
  Image result = pairs.size() == 1 ? pairs[0]
                 : pairs.empty()   ? nested_image({float_image({0, 0})}, {0})
                                   : nested_image(pairs, {uint32_t(pairs.size())});
  if (owner_->System()) owner_->System()->SetQwiResult(std::move(result));
  return kQwiOk;
}

int QwiDraw::DrawLine(const uint8_t* c, bool poly) {
  const uint64_t n = arg_count(c);
  for (uint64_t a = 1; a <= n; ++a) {
    const uint8_t* m = arg(c, a);
    if (!m) return kQwiDomain;
    ValueView v(m);
    if (v.rank() != 2) return kQwiRank;
    if (!v.numeric()) return kQwiDomain;
    if (v.dim(1) != 2) return kQwiLength;
    const uint64_t rows = v.dim(0);
    // Too few points for a line (2) or a polygon (3) is no error: the matrix is skipped and the
    // next one is taken.
    if (rows < (poly ? 3u : 2u)) continue;
    std::vector<TPoint> points;
    // The row count comes from the caller's value, so running out of memory here becomes an error
    // number instead of an exception.
    try {
      points.resize(rows);
    } catch (const std::bad_alloc&) {
      return kQwiNoMemory;
    }
    for (uint64_t r = 0; r < rows; ++r) {
      // Each row holds y in column 0 and x in column 1, while TPoint takes x first.
      double y = 0, x = 0;
      v.number(2 * r, y);
      v.number(2 * r + 1, x);
      points[r] = TPoint{UserXtoPixels(x), UserYtoPixels(y)};
    }
    if (poly) {
      // As with the turned circles, Polygon is given the last index, hence rows - 1.
      canvas_->Polygon(points.data(), int(rows - 1));
    } else {
      canvas_->MoveTo(points[0].x, points[0].y);
      for (uint64_t r = 1; r < rows; ++r) canvas_->LineTo(points[r].x, points[r].y);
    }
  }
  return kQwiOk;
}

int QwiDraw::DrawSeg(const uint8_t* c) {
  const uint64_t n = arg_count(c);
  for (uint64_t a = 1; a <= n; ++a) {
    const uint8_t* m = arg(c, a);
    if (!m) return kQwiDomain;
    ValueView v(m);
    if (v.rank() != 2) return kQwiRank;
    if (!v.numeric()) return kQwiDomain;
    const uint64_t cols = v.dim(1);
    // Columns come in y, x pairs, so an odd number cannot be split. A row of six holds three
    // points and draws two joined lines.
    if (cols % 2) return kQwiLength;
    if (cols < 4) return kQwiOk;
    for (uint64_t r = 0; r < v.dim(0); ++r) {
      for (uint64_t k = 0; k < cols; k += 2) {
        double y = 0, x = 0;
        v.number(r * cols + k, y);
        v.number(r * cols + k + 1, x);
        // The first pair of each row only moves the pen, so rows are not joined to each other.
        if (k == 0)
          canvas_->MoveTo(UserXtoPixels(x), UserYtoPixels(y));
        else
          canvas_->LineTo(UserXtoPixels(x), UserYtoPixels(y));
      }
    }
  }
  return kQwiOk;
}

int QwiDraw::DrawRect(const uint8_t* c, bool ellipse) {
  const uint64_t n = arg_count(c);
  if (n == 0) return kQwiLength;
  // Four numbers are y, x, height and width. Six add the height and width of the rounded corners,
  // which an ellipse does not have.
  auto sizes_ok = [&](uint64_t k) { return k == 4 || (!ellipse && k == 6); };
  auto figure = [&](const double* f, uint64_t k) {
    // At one pixel per unit, 10 20 30 40 becomes left 20, top 10, right 60, bottom 40. RoundRect
    // takes the corner's width first, so f[5] goes before f[4].
    const int top = UserYtoPixels(f[0]), left = UserXtoPixels(f[1]);
    const int h = UserHeighttoPixels(f[2]), w = UserWidthtoPixels(f[3]);
    if (ellipse)
      canvas_->Ellipse(left, top, left + w, top + h);
    else if (k == 6)
      canvas_->RoundRect(left, top, left + w, top + h, UserWidthtoPixels(f[5]), UserHeighttoPixels(f[4]));
    else
      canvas_->Rectangle(left, top, left + w, top + h);
  };
  const uint8_t* first = arg(c, 1);
  if (!first) return kQwiDomain;
  ValueView f(first);
  if (f.nested()) return kQwiRank;
  if (f.rank() == 0) {
    if (!sizes_ok(n)) return kQwiLength;
    // Only four or six numbers get past the size check, so the array is large enough, and `figure`
    // reads the last two only when six were given.
    double v[6];
    uint8_t error = 0;
    for (uint64_t i = 0; i < n; ++i) v[i] = get_nth_float(int32_t(i + 1), c, error);
    if (error) return kQwiDomain;
    figure(v, n);
    return kQwiOk;
  }
  if (f.rank() == 1) {
    for (uint64_t a = 1; a <= n; ++a) {
      const uint8_t* it = arg(c, a);
      if (!it) return kQwiDomain;
      ValueView w(it);
      if (w.nested() || w.rank() != 1) return kQwiRank;
      if (!sizes_ok(w.count())) return kQwiLength;
      double v[6];
      for (uint64_t i = 0; i < w.count(); ++i)
        if (!w.number(i, v[i])) return kQwiDomain;
      figure(v, w.count());
    }
    return kQwiOk;
  }
  if (f.rank() == 2) {
    if (n != 1 || !sizes_ok(f.dim(1))) return kQwiLength;
    if (f.type() == img::kBool) return kQwiOk;
    if (f.type() != img::kInt && f.type() != img::kFloat) return kQwiDomain;
    const uint64_t k = f.dim(1);
    for (uint64_t r = 0; r < f.dim(0); ++r) {
      double v[6];
      // The matrix is stored row by row, so number i of row r is at r * k + i.
      for (uint64_t i = 0; i < k; ++i) f.number(r * k + i, v[i]);
      figure(v, k);
    }
    return kQwiOk;
  }
  return kQwiRank;
}

int QwiDraw::DrawBitmap(const uint8_t* c, QwiDrawData& data) {
  const uint64_t n = arg_count(c);
  if (n == 0) return kQwiLength;
  const uint8_t* first = arg(c, 1);
  if (!first) return kQwiDomain;
  ValueView f(first);
  // A file name or a matrix in first place means that the arguments together describe one picture.
  // Otherwise each argument is a picture specification of its own.
  const bool source = (f.chars() && f.rank() == 1) ||
                      (f.rank() == 2 && (f.type() == img::kInt || f.type() == img::kBool));
  // The list only grows. On a replay it already has its size, so the pictures loaded the first
  // time stay in place.
  if (data.items.size() < (source ? 1 : n)) data.items.resize(source ? 1 : n);
  if (source) return DisplayBitmap(c, 1, uint32_t(n), data.items[0]);
  if (f.rank() != 1) return kQwiRank;
  for (uint64_t a = 1; a <= n; ++a) {
    const uint8_t* spec = arg(c, a);
    if (!spec) return kQwiDomain;
    ValueView s(spec);
    int rc;
    // A nested specification has its source at item 0. A bare name or matrix is first wrapped in a
    // nested vector of one item, so that DisplayBitmap reads both alike; the wrapper lives until
    // the call returns.
    if (s.nested() && s.rank() == 1)
      rc = DisplayBitmap(spec, 0, uint32_t(s.count()), data.items[a - 1]);
    else if ((s.chars() && s.rank() == 1) || (s.rank() == 2 && s.type() == img::kInt))
      rc = DisplayBitmap(nested_image({Image(spec, spec + s.total())}, {1}).data(), 0, 1, data.items[a - 1]);
    else if (s.rank() == 1)
      rc = kQwiDomain;
    else
      rc = kQwiRank;
    // The first failing picture ends the command, and those before it are already drawn.
    if (rc) return rc;
  }
  return kQwiOk;
}

int QwiDraw::DisplayBitmap(const uint8_t* spec, uint32_t first, uint32_t count, QwiDrawData::Item& item) {
  if (count < 1 || count > 6) return kQwiLength;
  ValueView s(spec);
  const uint8_t* src = s.item(first);
  if (!src) return kQwiDomain;
  ValueView sv(src);
  const bool file = sv.chars() && sv.rank() <= 1;
  const bool matrix = sv.rank() == 2 && (sv.type() == img::kInt || sv.type() == img::kBool);
  if (!file && !matrix) return kQwiDomain;
  // After the source come no numbers, a position (2), a position and size (4), or these with a
  // flag of 0 or 1 (5). One or three would leave a pair incomplete.
  const uint32_t values = count - 1;
  if (values == 1 || values == 3) return kQwiDomain;
  double v[5] = {};
  uint8_t error = 0;
  for (uint32_t i = 0; i < values; ++i) v[i] = get_nth_float(int32_t(first + 1 + i), spec, error);
  if (error) return kQwiDomain;
  if (values == 5 && v[4] != 0 && v[4] != 1) return kQwiDomain;
  // An item that already holds its graphic is drawn without loading again.
  if (!item.graphic()) {
    if (file) {
      std::string path;  // a host path, UTF-8
      if (int rc = read_utf8_text(src, path, 255)) return rc;
      item.kind = QwiDrawData::kPicture;
      item.picture = std::make_unique<TPicture>();
      item.picture->LoadFromFile(AnsiString(path.c_str()));
    } else {
      item.kind = QwiDrawData::kBitmap;
      item.bitmap = std::make_unique<Graphics::TBitmap>(16);
      // When the matrix cannot be converted, the item is emptied before the exception leaves, so
      // it does not keep a half-made bitmap.
      if (get_bitmap_from_apl_data(item.bitmap.get(), src) != 0) {
        item.bitmap.reset();
        item.kind = QwiDrawData::kNone;
        throw 0;
      }
    }
  }
  TGraphic* g = item.graphic();
  // A picture file that cannot be read leaves the picture empty: nothing is
  // drawn.
  if (!g || (item.kind == QwiDrawData::kPicture && !g->Loaded())) return kQwiOk;
  // Without a position the picture goes to pixel 0, 0 of the canvas, whatever the user scale and
  // offset are.
  if (values == 0) {
    canvas_->Draw(0, 0, g);
  } else if (values == 2) {
    canvas_->Draw(UserXtoPixels(v[1]), UserYtoPixels(v[0]), g);
  } else {
    const int top = UserYtoPixels(v[0]), left = UserXtoPixels(v[1]);
    const TRect r{top, left, top + UserHeighttoPixels(v[2]), left + UserWidthtoPixels(v[3])};
    // Flag 1 stretches the picture to the rectangle. Flag 0, or four numbers without a flag,
    // passes the same rectangle to ClipDraw.
    if (values == 5 && v[4] == 1)
      canvas_->StretchDraw(r, g);
    else
      canvas_->ClipDraw(r, g);
  }
  return kQwiOk;
}

}  // namespace zolt
