// The Image object's transforms: the table, their sizes and their routines.
#include "host/magick_transforms.h"

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace zolt::magick {

namespace {

// clang-format off
constexpr TransformRow kTransforms[] = {
    {"Despeckle", Takes::kNothing, 0}, {"Enhance", Takes::kNothing, 0}, {"Equalize", Takes::kNothing, 0},
    {"Flip", Takes::kNothing, 0}, {"Flop", Takes::kNothing, 0}, {"Magnify", Takes::kNothing, 0},
    {"Minify", Takes::kNothing, 0}, {"Normalize", Takes::kNothing, 0},
    {"BlackThreshold", Takes::kColour, 1}, {"WhiteThreshold", Takes::kColour, 1},
    {"Rotate", Takes::kRotate, 1}, {"Shear", Takes::kShear, 2}, {"Roll", Takes::kRoll, 2},
    {"Scale", Takes::kScale, 2}, {"Crop", Takes::kCrop, 4},
    {"Implode", Takes::kDoubles, 1}, {"MedianFilter", Takes::kDoubles, 1}, {"Edge", Takes::kDoubles, 1},
    {"Gamma", Takes::kDoubles, 1}, {"OilPaint", Takes::kDoubles, 1}, {"RadialBlur", Takes::kDoubles, 1},
    {"ReduceNoise", Takes::kDoubles, 1}, {"Spread", Takes::kDoubles, 1}, {"Swirl", Takes::kDoubles, 1},
    {"Threshold", Takes::kDoubles, 1}, {"Solarize", Takes::kDoubles, 1},
    {"Blur", Takes::kDoubles, 2}, {"Charcoal", Takes::kDoubles, 2}, {"Emboss", Takes::kDoubles, 2},
    {"GaussianBlur", Takes::kDoubles, 2}, {"Sharpen", Takes::kDoubles, 2}, {"Wave", Takes::kDoubles, 2},
    {"MotionBlur", Takes::kDoubles, 3}, {"Level", Takes::kDoubles, 3},
    {"UnsharpMask", Takes::kDoubles, 4},
};
// clang-format on

bool takes_at_least(Takes t) { return t == Takes::kRotate || t == Takes::kShear || t == Takes::kScale; }

// Lengths are compared first because std::equal walks b by the length of a and would read past a
// shorter b.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: std::tolower is undefined for a negative value other than EOF,
           // which a plain char above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A number truncated toward zero that fits the routine's integer.
bool whole(double d, int64_t& out) {
  // The bounds are those of a 32-bit integer after truncation: -2147483648.9 passes and becomes
  // -2147483648, while 2147483648.0 is refused. NaN fails both comparisons, so the negated test
  // refuses it too, and out is left untouched.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  out = int64_t(std::trunc(d));
  return true;
}

// A side computed in floating point, rounded up with `slack` pixels more,
// held below what any size check passes.
uint64_t side_of(double d, double slack) {
  const double v = std::ceil(d) + slack;
  // NaN and infinity fail the comparison and come out as 1e15, so the conversion to an integer,
  // undefined for such values, is never reached with them; a negative side becomes 0.
  return v < 1e15 ? uint64_t(std::max(v, 0.0)) : uint64_t(1e15);
}

// A pixel wand of a colour word, released with the holder.
using Colour = ColourWand;

}  // namespace

// Both the name and the count must match. Rotate, Shear and Scale accept more numbers than their
// row lists, the others exactly that many: "rotate" with two finds its row, "Crop" with three
// gives null. The row returned lies in the static table, so the pointer stays valid.
const TransformRow* FindTransform(std::string_view name, int given) {
  for (const TransformRow& r : kTransforms)
    if (same_ignoring_case(name, r.name) && (takes_at_least(r.takes) ? given >= r.numbers : given == r.numbers))
      return &r;
  return nullptr;
}

// Indexes the numbers without checking their count, so the spec must hold at least as many as its
// row lists.
bool TransformNumbersTaken(const TransformSpec& spec) {
  const std::vector<double>& n = spec.numbers;
  int64_t w = 0;
  switch (spec.row->takes) {
    case Takes::kColour: return whole(n[0], w);
    case Takes::kRotate: return std::isfinite(n[0]);
    case Takes::kShear: return std::isfinite(n[0]) && std::isfinite(n[1]);
    case Takes::kRoll: case Takes::kScale: return whole(n[0], w) && whole(n[1], w);
    case Takes::kCrop: return whole(n[0], w) && whole(n[1], w) && whole(n[2], w) && whole(n[3], w);
    // Wave's first number is held to finite values because TransformResultSize computes the rows
    // from it.
    case Takes::kDoubles: return std::string_view(spec.row->name) != "Wave" || std::isfinite(n[0]);
    case Takes::kNothing: return true;
  }
  return true;
}

// Works the size out from the numbers alone, without touching an image. Both outputs start as the
// present size, so a transform with no case of its own keeps it.
void TransformResultSize(const TransformSpec& spec, uint64_t rows, uint64_t columns, uint64_t& out_rows,
                         uint64_t& out_columns) {
  out_rows = rows;
  out_columns = columns;
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  const std::vector<double>& n = spec.numbers;
  const std::string_view name = spec.row->name;
  switch (spec.row->takes) {
    case Takes::kNothing:
      if (name == "Magnify") out_rows = 2 * rows, out_columns = 2 * columns;
      // Integer division drops an odd row or column: 5 becomes 2, and 1 becomes 0.
      if (name == "Minify") out_rows = rows / 2, out_columns = columns / 2;
      return;
    case Takes::kRotate: {
      // fmod keeps the sign, so -450 becomes -90; the tests for zero and the absolute values below
      // make the direction irrelevant.
      const double turn = std::fmod(n[0], 360.0);
      // A quarter turn exactly: the sides change places, or not.
      if (std::fmod(turn, 90.0) == 0) {
        // 90 and 270 leave a remainder of 90 and swap the sides; 0 and 180 leave none and keep
        // them.
        if (std::fmod(turn, 180.0) != 0) out_rows = columns, out_columns = rows;
        return;
      }
      const double c = std::fabs(std::cos(turn * kRadiansPerDegree)), s = std::fabs(std::sin(turn * kRadiansPerDegree));
      // The box around the turned image, with 3 pixels to spare: 100 columns by 50 rows at 30
      // degrees give 86.6 + 25 = 111.6, rounded up to 112, so 115 columns, and 97 rows.
      out_columns = side_of(c * double(columns) + s * double(rows), 3);
      out_rows = side_of(s * double(columns) + c * double(rows), 3);
      return;
    }
    case Takes::kShear: {
      const double x = -std::tan(std::fmod(n[0], 360.0) * kRadiansPerDegree);
      const double y = std::tan(std::fmod(n[1], 360.0) * kRadiansPerDegree);
      if (x == 0 && y == 0) return;
      // With 100 columns, 50 rows and angles of 45 and 0, the columns grow by the 50 rows to 150,
      // and the slack makes it 152; the rows become 52.
      out_columns = side_of(double(columns) + std::fabs(x) * double(rows), 2);
      out_rows = side_of(double(rows) * std::fabs(1 + x * y) + double(columns) * std::fabs(y), 2);
      return;
    }
    case Takes::kScale:
      out_columns = uint64_t(std::max(std::trunc(n[0]), 0.0));
      out_rows = uint64_t(std::max(std::trunc(n[1]), 0.0));
      return;
    case Takes::kCrop:
      // The offsets, n[2] and n[3], don't enter here: the result is the size asked for, capped at
      // the image's own.
      out_columns = std::min(columns, uint64_t(std::max(std::trunc(n[0]), 0.0)));
      out_rows = std::min(rows, uint64_t(std::max(std::trunc(n[1]), 0.0)));
      return;
    case Takes::kDoubles:
      // A wave adds twice its amplitude to the rows.
      if (name == "Wave") out_rows = side_of(double(rows) + 2 * std::fabs(n[0]), 0);
      return;
    default: return;
  }
}

// The name is built from the table's spelling, not the caller's, so a row's name must match the
// library's symbol letter for letter: "Flip" looks up "MagickFlipImage".
void* TransformRoutine(const TransformRow& row) {
  const std::string routine = std::string("Magick") + row.name + "Image";
  return FindRoutine(routine.c_str());
}

// The row's kind alone decides the signature the untyped pointer is cast to, so a row filed under
// the wrong kind would call the library with mismatched arguments.
bool ApplyTransform(const Routines& m, MagickWand* wand, const TransformSpec& spec) {
  void* f = TransformRoutine(*spec.row);
  // Checking the numbers here is what lets the cases below ignore what whole() returns.
  if (!f || !TransformNumbersTaken(spec)) return false;
  using W = MagickWand*;
  using P = const PixelWand*;
  const std::vector<double>& n = spec.numbers;
  int64_t a = 0, b = 0, c = 0, d = 0;
  switch (spec.row->takes) {
    case Takes::kNothing: return reinterpret_cast<int (*)(W)>(f)(wand) != 0;
    case Takes::kColour: {
      whole(n[0], a);
      // A negative number wraps to its 32-bit pattern: -1 becomes 0xFFFFFFFF.
      Colour colour(m, uint32_t(a));
      return colour.wand && reinterpret_cast<int (*)(W, P)>(f)(wand, colour.wand) != 0;
    }
    case Takes::kRotate: case Takes::kShear: {
      // Turning or shearing uncovers corners, which the library fills with this colour; the holder
      // must outlive the call that uses its wand.
      Colour colour(m, spec.background);
      if (!colour.wand) return false;
      if (spec.row->takes == Takes::kRotate) return reinterpret_cast<int (*)(W, P, double)>(f)(wand, colour.wand, n[0]);
      return reinterpret_cast<int (*)(W, P, double, double)>(f)(wand, colour.wand, n[0], n[1]) != 0;
    }
    case Takes::kRoll:
      whole(n[0], a);
      whole(n[1], b);
      return reinterpret_cast<int (*)(W, ssize_t, ssize_t)>(f)(wand, ssize_t(a), ssize_t(b)) != 0;
    case Takes::kScale:
      whole(n[0], a);
      whole(n[1], b);
      return reinterpret_cast<int (*)(W, size_t, size_t)>(f)(wand, size_t(a), size_t(b)) != 0;
    case Takes::kCrop:
      whole(n[0], a);
      whole(n[1], b);
      whole(n[2], c);
      whole(n[3], d);
      return reinterpret_cast<int (*)(W, size_t, size_t, ssize_t, ssize_t)>(f)(wand, size_t(a), size_t(b),
                                                                               ssize_t(c), ssize_t(d)) != 0;
    case Takes::kDoubles:
      // The count of numbers picks the signature, so a list longer than the row's would call the
      // routine with too many arguments; FindTransform's exact count for this kind rules that out
      // when it is given the list's length.
      switch (n.size()) {
        case 1: return reinterpret_cast<int (*)(W, double)>(f)(wand, n[0]) != 0;
        case 2: return reinterpret_cast<int (*)(W, double, double)>(f)(wand, n[0], n[1]) != 0;
        case 3: return reinterpret_cast<int (*)(W, double, double, double)>(f)(wand, n[0], n[1], n[2]) != 0;
        default:
          return reinterpret_cast<int (*)(W, double, double, double, double)>(f)(wand, n[0], n[1], n[2], n[3]) != 0;
      }
  }
  return false;
}

}  // namespace zolt::magick
