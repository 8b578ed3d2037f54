// A ⎕WI RichEdit of 400 by 600 pixels without word wrap ('style' 80) holding
// one line of 4 million characters (in the form's proportional font), beside
// a plain C++ loop doing the least the same work needs through the font:
// loading the line ("load": the file read, taken into the font code, the
// line measured once, piece by piece), placing the caret near its end
// ('selection' ((N-10) 0): the characters from the piece before the caret
// measured), typing there ('seltext' 'XY', taken back after: the line's
// last pieces measured), and the pane drawn with its view in the line's
// middle (the piece that holds the view laid out and what shows of it
// rendered). Compare Wi* with Plain* of the same work.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/scrap.h"
#include "platform/text.h"
#include "platform/window.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"
#include "plain_pango.h"
#include "wi_scene.h"

namespace zolt {
namespace {

using bench::Typed;

constexpr int32_t kLength = 4'000'000;
// The RichEdit's property and method numbers.
constexpr int32_t kSelection = 7, kSelText = 63, kLoad = 325;
// The characters a measure takes through the font at once.
constexpr int32_t kPiece = 16384;

struct Scene : bench::WiScene {
  QwiObj* wi = nullptr;
  std::string folder, line;

  Scene() : WiScene("rich_edit_long_line_bench") {
    wi = MakeRichEditForm(80);
    folder = MakeFolder();
    std::mt19937 rng(4);
    std::string text(std::size_t(kLength), ' ');
    for (char& c : text) c = char('a' + rng() % 26);
    line = folder + "/line.txt";
    std::ofstream(line, std::ios::binary) << text;
    Load();
  }
  ~Scene() {
    std::remove(line.c_str());
    std::remove(folder.c_str());
  }
  MRichEdit* pane() const { return static_cast<MRichEdit*>(wi->control); }
  void Set(int32_t property, const Image& value) {
    if (wi->SetProperty(property, value.data()) != 0) Fail("a property");
  }
  void Load() {
    Set(kLoad, raw_text_image(Typed(line)));
    if (pane()->TextLength() != kLength) Fail("the line loaded");
  }
  // The least a loop through the font does: each piece of the text from
  // `from` to `to` measured once.
  int64_t Plain(const std::string& utf8Text, int32_t from, int32_t to) const {
    const StyleInfo& s = pane()->Style(0);
    const TextStyle style{int16_t(s.fontNumber), int16_t(s.pointSize), int16_t(s.face)};
    int64_t total = 0;
    for (int32_t at = from; at < to; at += kPiece)
      total += MeasureText(style, std::string_view(utf8Text).substr(std::size_t(at), std::size_t(std::min(kPiece, to - at))));
    return total;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void WiLoadOneLine(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) s.Load();
  state.SetItemsProcessed(int64_t(state.iterations()) * kLength);
}
BENCHMARK(WiLoadOneLine)->Unit(benchmark::kMillisecond);

void PlainLoadOneLine(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    std::ifstream in(s.line, std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> text = UTF8ToFontText(utf8);
    benchmark::DoNotOptimize(s.Plain(utf8, 0, int32_t(text.size())));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLength);
}
BENCHMARK(PlainLoadOneLine)->Unit(benchmark::kMillisecond);

// Places in turn among the last thousand characters, so that each placing
// moves the caret somewhere new.
void WiSelectionNearTheEnd(benchmark::State& state) {
  Scene& s = TheScene();
  int k = 0;
  for (auto _ : state) s.Set(kSelection, integer_image({kLength - 10 - 7 * (k++ % 128), 0}));
}
BENCHMARK(WiSelectionNearTheEnd)->Unit(benchmark::kMicrosecond);

void PlainSelectionNearTheEnd(benchmark::State& state) {
  Scene& s = TheScene();
  const std::string utf8 = std::string(s.pane()->MTextEdit::Text());
  const int32_t caret = kLength - 10;
  for (auto _ : state) benchmark::DoNotOptimize(s.Plain(utf8, caret / kPiece * kPiece, caret));
}
BENCHMARK(PlainSelectionNearTheEnd)->Unit(benchmark::kMicrosecond);

// 'XY' typed near the end, then taken back (both edits timed).
void WiSeltextNearTheEnd(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    s.Set(kSelection, integer_image({kLength - 10, 0}));
    s.Set(kSelText, raw_text_image(Typed("XY")));
    s.Set(kSelection, integer_image({kLength - 10, 2}));
    s.Set(kSelText, raw_text_image(Typed("")));
  }
}
BENCHMARK(WiSeltextNearTheEnd)->Unit(benchmark::kMicrosecond);

void PlainSeltextNearTheEnd(benchmark::State& state) {
  Scene& s = TheScene();
  const std::string utf8 = std::string(s.pane()->MTextEdit::Text());
  const int32_t at = kLength - 10, piece = at / kPiece * kPiece;
  for (auto _ : state) benchmark::DoNotOptimize(2 * s.Plain(utf8, piece, kLength));
}
BENCHMARK(PlainSeltextNearTheEnd)->Unit(benchmark::kMicrosecond);

// The view put in the line's middle and the pane drawn.
void WiDrawTheMiddle(benchmark::State& state) {
  Scene& s = TheScene();
  MRichEdit* p = s.pane();
  SDimension32 image;
  p->GetImageSize(image);
  p->ScrollImageTo(image.width / 2, 0, false);
  LWindow* window = p->GetWindow();
  for (auto _ : state) {
    window->Refresh();
    window->UpdatePort();
  }
}
BENCHMARK(WiDrawTheMiddle)->Unit(benchmark::kMillisecond);

// The least a loop through Pango and Cairo does: the piece that holds the
// middle of the line laid out once and shown from where it starts on a
// surface the pane's size, after the pieces before it (measured apart, as
// the pane has them).
void PlainDrawTheMiddle(benchmark::State& state) {
  Scene& s = TheScene();
  const std::string utf8 = std::string(s.pane()->MTextEdit::Text());
  const StyleInfo& st = s.pane()->Style(0);
  const TextStyle style{int16_t(st.fontNumber), int16_t(st.pointSize), int16_t(st.face)};
  const int32_t middle = s.Plain(utf8, 0, kLength) / 2, piece = kLength / 2 / kPiece * kPiece;
  const int64_t before = s.Plain(utf8, 0, piece);
  std::string family;
  GetFontName(style.font, &family);
  PlainPango pango(600, 400, family, double(style.size));
  for (auto _ : state) {
    pango.Clear();
    pango.Show(utf8.data() + piece, kPiece, double(before - middle), 2);
    cairo_surface_flush(pango.surface);
  }
}
BENCHMARK(PlainDrawTheMiddle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
