// A ⎕WI RichEdit (word-wrapped, in the form's proportional font) loading a
// 1 MB UTF-8 text file through "load", beside a plain C++ loop doing the
// least such a load must do: reading the file, taking its UTF-8 into the
// font code, and measuring each of its lines once through the font (all a
// line that fits needs). Three texts: short lines that mostly fit, long
// paragraphs that wrap many times, and one word of 1 MB without a blank or
// a line end (its lines broken where they are full: the plain loop
// measures it a line's worth of characters at a time). Compare WiLoad*
// with PlainLoad* of the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/form_classes.h"
#include "host/image_words.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/commander.h"
#include "platform/offscreen_host.h"
#include "platform/scrap.h"
#include "platform/text.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"
#include "wi/controls/qwi_controls.h"
#include "wi/core/qwi_classes.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_values.h"
#include "wi/core/qwi_window.h"
#include "wi_scene.h"

namespace zolt {
namespace {

using bench::Typed;

constexpr size_t kTextBytes = 1 << 20;

// Text typed in APL (ASCII here), in the internal code.

// 1 MB of words and APL symbols in lines of 0 to `most` words.
std::string MakeText(int most, unsigned seed) {
  const char* words[] = {"alpha", "beta", "gamma", "delta", "⍳⍴", "R←X+Y", "the", "of", "a", "longer_word_here",
                         "x",     "⎕WI",  "+/",    "AVATAR", "Tj"};
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < kTextBytes) {
    const int n = int(rng() % unsigned(most + 1));
    for (int k = 0; k < n; ++k) out += std::string(k ? " " : "") + words[rng() % std::size(words)];
    out += '\n';
  }
  return out;
}

// 1 MB of one word: letters and digits at random.
std::string MakeWord(unsigned seed) {
  const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 rng(seed);
  std::string out(kTextBytes, ' ');
  for (char& c : out) c = letters[rng() % (sizeof letters - 1)];
  return out;
}

// A form holding a RichEdit, and the three texts in files.
struct Scene : bench::WiScene {
  QwiObj* wi = nullptr;
  std::string folder;
  std::string shortLines, longParagraphs, oneWord;
  // The characters of a line of the word as the pane breaks it.
  size_t wordLine = 0;

  Scene() : WiScene("rich_edit_load_bench") {
    wi = MakeRichEditForm();
    folder = MakeFolder();
    shortLines = write("short.txt", MakeText(20, 1));
    longParagraphs = write("long.txt", MakeText(400, 2));
    oneWord = write("word.txt", MakeWord(3));
    Load(oneWord);
    const auto* pane = static_cast<MRichEdit*>(wi->control);
    wordLine = size_t(pane->TextLength() / std::max(pane->LineCount(), 1));
  }
  ~Scene() {
    std::remove(shortLines.c_str());
    std::remove(longParagraphs.c_str());
    std::remove(oneWord.c_str());
    std::remove(folder.c_str());
  }
  std::string write(const char* leaf, const std::string& text) {
    const std::string path = folder + "/" + leaf;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void Load(const std::string& path) {
    const Image name = raw_text_image(Typed(path));
    if (wi->SetProperty(325, name.data()) != 0) Fail("load");
    if (static_cast<MRichEdit*>(wi->control)->TextLength() < int32_t(kTextBytes / 2)) Fail("the text loaded");
  }
  // The plain loop: the file read, its text in the font code, each line
  // measured once in the pane's font (a line at most `most` characters).
  int64_t Plain(const std::string& path, size_t most = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> text = UTF8ToFontText(utf8);
    const auto* pane = static_cast<MRichEdit*>(wi->control);
    const StyleInfo& s = pane->Style(0);
    const TextStyle style{int16_t(s.fontNumber), int16_t(s.pointSize), int16_t(s.face)};
    int64_t total = 0;
    std::string line;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r') {
        line += FontCharUTF8(text[i]);
        if (++characters < most) continue;
      }
      total += MeasureText(style, line);
      line.clear();
      characters = 0;
    }
    return total + MeasureText(style, line);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void WiLoadShortLines(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) s.Load(s.shortLines);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(WiLoadShortLines)->Unit(benchmark::kMillisecond);

void PlainLoadShortLines(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(s.Plain(s.shortLines));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(PlainLoadShortLines)->Unit(benchmark::kMillisecond);

void WiLoadLongParagraphs(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) s.Load(s.longParagraphs);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(WiLoadLongParagraphs)->Unit(benchmark::kMillisecond);

void PlainLoadLongParagraphs(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(s.Plain(s.longParagraphs));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(PlainLoadLongParagraphs)->Unit(benchmark::kMillisecond);

void WiLoadOneWord(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) s.Load(s.oneWord);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(WiLoadOneWord)->Unit(benchmark::kMillisecond);

void PlainLoadOneWord(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(s.Plain(s.oneWord, s.wordLine));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(PlainLoadOneWord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
