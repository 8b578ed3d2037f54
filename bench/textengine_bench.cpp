// The text engine on a 10,000-line listing in the APL font: laying it out
// (with and without word wrap) and drawing every page of it, beside Pango
// laying out the same text alone and Pango drawing the same pages onto a
// Cairo image surface. Compare Engine* with Pango* of the same work.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/offscreen_host.h"
#include "platform/window.h"
#include "textengine/font_text.h"
#include "textengine/text_edit.h"

namespace zolt {
namespace {

constexpr int kLines = 10'000;
constexpr int kPageWidth = 640, kPageHeight = 480;

// A listing of a defined function: line numbers, names, APL symbols (font
// codes of the upper half) and comments, in the font code.
std::string Listing() {
  static const std::string text = [] {
    std::string out;
    const char* names[] = {"RESULT", "X", "COUNT", "TABLE", "I", "ACC"};
    for (int i = 0; i < kLines; ++i) {
      out += "[" + std::to_string(i) + "]  " + names[i % 6] + " ";
      for (int k = 0; k < 3 + i % 7; ++k) {
        out += char(0xA0 + (i * 7 + k * 13) % 96);
        out += names[(i + k) % 6];
      }
      if (i % 3 == 0) out += "  \tcomment on this line";
      out += '\r';
    }
    return out;
  }();
  return text;
}

// The engine with a way in for the listing, as an edit would leave it.
class ListingEdit : public MTextEdit {
 public:
  using MTextEdit::MTextEdit;
  void Load(const std::string& text) {
    const auto n = int32_t(text.size());
    mText = std::make_unique<char[]>(std::size_t(n) + 1);
    mCharStyles = std::make_unique<uint16_t[]>(std::size_t(n) + 1);
    std::copy(text.begin(), text.end(), mText.get());
    mTextLength = mTextCapacity = n;
    mLastParagraph = int32_t(std::count(text.begin(), text.end(), '\r'));
    mParaIndex = std::make_unique<uint16_t[]>(std::size_t(mLastParagraph) + 1);
    mParaIndexCapacity = mLastParagraph + 1;
  }
  void Layout() { RecalculateText(false, 0); }
};

// The APL font, or the proportional system font.
TextTraitsRecord Traits(bool proportional) {
  TextTraitsRecord t;
  t.size = 12;
  GetFNum(proportional ? kSystemFontName : kMonoFontName, &t.fontNumber);
  return t;
}

struct Scene {
  OffscreenHost host;
  LWindow* window = nullptr;
  ListingEdit* edit = nullptr;
  explicit Scene(uint16_t attributes, bool proportional = false) {
    SetCurrentHost(&host);
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, kPageWidth, kPageHeight);
    window = new LWindow(info, nullptr);
    window->Show();
    edit = new ListingEdit(static_cast<TComponent*>(nullptr));
    edit->PutInside(window, false);
    edit->ResizeFrameTo(kPageWidth, kPageHeight, false);
    edit->Show();
    edit->SetAttribute(0xFFFF, false);
    edit->SetAttribute(attributes, true);
    edit->SetAllTextToFont(Traits(proportional));
    edit->Load(Listing());
  }
  ~Scene() {
    delete window;
    SetCurrentHost(nullptr);
  }
};

void EngineLayout(benchmark::State& state) {
  Scene scene(uint16_t(state.range(0) ? kTextWordWrap : 0), state.range(1) != 0);
  for (auto _ : state) {
    scene.edit->Layout();
    benchmark::DoNotOptimize(scene.edit->LineCount());
  }
  state.counters["lines"] = scene.edit->LineCount();
}
BENCHMARK(EngineLayout)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"wrap", "proportional"})
    ->Unit(benchmark::kMillisecond);

void EngineDrawPages(benchmark::State& state) {
  Scene scene(0);
  scene.edit->Layout();
  SDimension32 image;
  scene.edit->GetImageSize(image);
  int pages = 0;
  for (auto _ : state) {
    pages = 0;
    for (int32_t top = 0; top < image.height; top += kPageHeight, ++pages) {
      scene.edit->ScrollImageTo(0, top, false);
      scene.edit->FocusDraw();
      scene.edit->DrawSelf();
    }
  }
  state.counters["pages"] = pages;
}
BENCHMARK(EngineDrawPages)->Unit(benchmark::kMillisecond);

// Pango alone: the listing in UTF-8, a layout per line (as an editor that
// keeps one per line would), and the whole listing as one layout to draw.
std::vector<std::string> ListingLines() {
  std::vector<std::string> lines;
  std::string text = FontCodeUTF8(Listing());
  std::size_t at = 0;
  for (std::size_t cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1) lines.push_back(text.substr(at, cr - at));
  return lines;
}

struct PangoScene {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageWidth, kPageHeight);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  explicit PangoScene(bool wrap, bool proportional = false) {
    PangoFontDescription* d = pango_font_description_from_string(proportional ? "DejaVu Sans" : "DejaVu Sans Mono");
    pango_font_description_set_absolute_size(d, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    if (wrap) {
      pango_layout_set_width(layout, (kPageWidth - 20) * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
  }
  ~PangoScene() {
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void PangoLayoutLines(benchmark::State& state) {
  PangoScene scene(state.range(0) != 0, state.range(1) != 0);
  const std::vector<std::string> lines = ListingLines();
  int count = 0;
  for (auto _ : state) {
    count = 0;
    for (const std::string& line : lines) {
      pango_layout_set_text(scene.layout, line.data(), int(line.size()));
      PangoRectangle logical;
      pango_layout_get_extents(scene.layout, nullptr, &logical);
      count += pango_layout_get_line_count(scene.layout);
      benchmark::DoNotOptimize(logical.width);
    }
  }
  state.counters["lines"] = count;
}
BENCHMARK(PangoLayoutLines)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"wrap", "proportional"})
    ->Unit(benchmark::kMillisecond);

void PangoDrawPages(benchmark::State& state) {
  PangoScene scene(false);
  std::string text = FontCodeUTF8(Listing());
  std::replace(text.begin(), text.end(), '\r', '\n');
  pango_layout_set_text(scene.layout, text.data(), int(text.size()));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(scene.layout, nullptr, &logical);
  int pages = 0;
  for (auto _ : state) {
    pages = 0;
    for (int top = 0; top < logical.height; top += kPageHeight, ++pages) {
      cairo_set_source_rgb(scene.cr, 1, 1, 1);
      cairo_paint(scene.cr);
      cairo_set_source_rgb(scene.cr, 0, 0, 0);
      cairo_move_to(scene.cr, 10, -top);
      pango_cairo_show_layout(scene.cr, scene.layout);
    }
    cairo_surface_flush(scene.surface);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(PangoDrawPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
