// The Image object's transforms and filters: their names and numbers, the
// size of the image each makes, and the library's routine run on a wand's
// current image. The session checks a transform and the size it makes; the
// decoding process runs it (magick_decoding.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/image_magick.h"

namespace zolt::magick {

// What a transform's numbers are.
enum class Takes { kNothing, kColour, kRotate, kShear, kRoll, kScale, kCrop, kDoubles };

struct TransformRow {
  const char* name;  // as the library's routine spells it (Magick<name>Image)
  Takes takes;
  int numbers;  // exactly, or at least for Rotate, Shear and Scale
};

// The transform of that name (any case) that takes `given` numbers; null
// when there is none.
const TransformRow* FindTransform(std::string_view name, int given);

// A transform to run: its row, its numbers and the background colour word
// (Rotate and Shear fill with it).
struct TransformSpec {
  const TransformRow* row = nullptr;
  std::vector<double> numbers;
  uint32_t background = 0xFFFFFF;
};

// Whether the numbers are ones the routine takes: a colour, sizes and
// offsets as whole numbers within its integers, angles and amplitudes
// finite where they make a size.
bool TransformNumbersTaken(const TransformSpec& spec);
// The size of the image the transform makes of one of rows by columns: at
// least as large as the library's (its rotations and shears add a pixel or
// three to the bounding box of the turned image).
void TransformResultSize(const TransformSpec& spec, uint64_t rows, uint64_t columns, uint64_t& out_rows,
                         uint64_t& out_columns);

// The library's routine of the transform (null when it lacks it).
void* TransformRoutine(const TransformRow& row);

// Runs the transform on the wand's current image, which it replaces; false
// when the library refuses it or has no room (its words on the wand).
bool ApplyTransform(const Routines& m, MagickWand* wand, const TransformSpec& spec);

}  // namespace zolt::magick
