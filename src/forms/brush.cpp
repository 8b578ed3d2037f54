// Brushes and the hatch patterns of their styles.
#include "forms/brush.h"

#include "platform/exception.h"
#include "platform/patterns.h"

namespace zolt {

// Holds a fill colour and style, and finds the 8 by 8 pattern that a canvas paints the style with.
// The hatch patterns are loaded once and shared by all brushes.
TBrush::TBrush() = default;

TBrush::TBrush(TBrush* src) : Color(src->Color), mStyle(src->mStyle) {}

const Pattern* TBrush::GetStylePattern() {
  static const Pattern qdBlackPattern = kBlackPattern;
  // Loaded on first use and kept for the life of the process.
  static const Pattern* sFDiagonal = nullptr;
  static const Pattern* sBDiagonal = nullptr;
  static const Pattern* sHorizontal = nullptr;
  static const Pattern* sVertical = nullptr;
  static const Pattern* sCross = nullptr;
  static const Pattern* sDiagCross = nullptr;
  auto load = [](const Pattern*& cache, int16_t id) {
    // A failed load leaves the cache null, so the exception is thrown again at the next call,
    // after another try. The caller gets a pointer into the shared cache and must not free it.
    if (!cache) cache = GetPattern(id);
    if (!cache) throw LException(err_NilPointer);
    return cache;
  };
  switch (mStyle) {
    case bsSolid: return &qdBlackPattern;
    case bsHorizontal: return load(sHorizontal, kPatHorizontal);
    case bsVertical: return load(sVertical, kPatVertical);
    case bsFDiagonal: return load(sFDiagonal, kPatForwardDiagonal);
    case bsBDiagonal: return load(sBDiagonal, kPatBackwardDiagonal);
    case bsCross: return load(sCross, kPatCross);
    case bsDiagCross: return load(sDiagCross, kPatDiagonalCross);
    default: return nullptr;
  }
}

}  // namespace zolt
