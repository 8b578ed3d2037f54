// The Image object's transforms as it runs them (in the decoding process,
// under the time bound and the interrupt: RunTransform) beside the same
// transform done by the library in this process (the floor), a plain C++
// loop turning the same samples (the least any quarter turn costs), and
// the Load of a 100 by 100 PNG (the file read and decoded as "load" does)
// as the measure of their cost: quarter turns (Rotate 90) of images of 100
// by 100 and 1000 by 1000, each of the same image, the one it makes taken
// as the object takes it. One rotation of 100 by 100 should cost less than
// a twenty-fifth of a Load, one of 1000 by 1000 less than a Load.
//   build/bin/bench_image_transform [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "host/image_magick.h"
#include "host/magick_decoding.h"
#include "host/magick_transforms.h"

namespace zolt::magick {
namespace {

const Routines* routines() {
  static const Routines* m = [] {
    std::string message;
    return Load(message);
  }();
  return m;
}

// A private folder for the PNG, removed at exit.
const std::string& folder() {
  static const bench::Folder f;
  return f.path;
}

// An image of rows by columns in a pattern of colours.
void make_image(const Routines& m, MagickWand* wand, size_t rows, size_t columns) {
  std::vector<uint32_t> words(rows * columns);
  for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  ConstitutePixelWords(m, wand, rows, columns, words);
}

TransformSpec rotation() {
  TransformSpec spec;
  spec.row = FindTransform("Rotate", 1);
  spec.numbers = {90};
  return spec;
}

// A rotation as the object runs it: in the decoding process, the image it
// makes taken into a wand of its own. One that fails stops the case,
// saying how it ended.
void rotate_by_process(benchmark::State& s, size_t side) {
  const Routines* m = routines();
  if (!m) return s.SkipWithError("no image library");
  OwnedWand image(*m);
  make_image(*m, image.wand, side, side);
  const TransformSpec spec = rotation();
  for (auto _ : s) {
    OwnedWand made(*m);
    std::string why;
    const TransformEnded ended = RunTransform(*m, image.wand, spec, made.wand, {}, &why);
    if (ended != TransformEnded::kDone) {
      // How it ended, in the order of TransformEnded, and why.
      static const char* const kEnded[] = {"done", "refused", "no room", "timed out", "interrupted", "no process"};
      const std::string said = std::string("transform: ") + kEnded[int(ended)] + (why.empty() ? "" : ": " + why);
      s.SkipWithError(said.c_str());
      break;
    }
    benchmark::DoNotOptimize(made.wand);
  }
}

// Floor: the library's rotation of the same image here, on a copy (its
// pixels shared until written), as the object did it in the session.
void rotate_here(benchmark::State& s, size_t side) {
  const Routines* m = routines();
  if (!m) return s.SkipWithError("no image library");
  OwnedWand image(*m);
  make_image(*m, image.wand, side, side);
  const TransformSpec spec = rotation();
  for (auto _ : s) {
    MagickWand* copy = m->MagickGetImage(image.wand);
    if (!copy || !ApplyTransform(*m, copy, spec)) s.SkipWithError("transform");
    if (copy) m->DestroyMagickWand(copy);
  }
}

// The plain loop: 16-bit red, green and blue samples turned a quarter to
// the right into a buffer kept from one turn to the next.
void rotate_plain(benchmark::State& s, size_t side) {
  std::vector<uint16_t> from(side * side * 3), to(from.size());
  for (size_t i = 0; i < from.size(); ++i) from[i] = uint16_t(i * 2654435761u);
  for (auto _ : s) {
    for (size_t y = 0; y < side; ++y)
      for (size_t x = 0; x < side; ++x) {
        const uint16_t* p = &from[(y * side + x) * 3];
        uint16_t* q = &to[(x * side + (side - 1 - y)) * 3];
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
      }
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void BM_Rotate100_Object(benchmark::State& s) { rotate_by_process(s, 100); }
void BM_Rotate100_Here(benchmark::State& s) { rotate_here(s, 100); }
void BM_Rotate1000_Object(benchmark::State& s) { rotate_by_process(s, 1000); }
void BM_Rotate1000_Here(benchmark::State& s) { rotate_here(s, 1000); }
void BM_Rotate100_Plain(benchmark::State& s) { rotate_plain(s, 100); }
void BM_Rotate1000_Plain(benchmark::State& s) { rotate_plain(s, 1000); }

// The measure: "load" of a 100 by 100 PNG.
void BM_Load100(benchmark::State& s) {
  const Routines* m = routines();
  if (!m) return s.SkipWithError("no image library");
  const std::string png = folder() + "/image.png";
  {
    OwnedWand image(*m);
    make_image(*m, image.wand, 100, 100);
    if (!WriteImageFile(*m, image.wand, png)) return s.SkipWithError("write");
  }
  for (auto _ : s) {
    OwnedWand into(*m);
    if (!ReadImageFile(*m, into.wand, png)) s.SkipWithError("load");
  }
}

BENCHMARK(BM_Rotate100_Object)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate100_Here)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate1000_Object)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate1000_Here)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate100_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate1000_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zolt::magick

BENCHMARK_MAIN();
