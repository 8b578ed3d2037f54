// A ⎕WI RichEdit holding 1 MB of text: setting "text", reading it back, and
// bringing the end into view ("selection" at the end, then "seltext" of
// nothing there, which shows the caret), each beside the text engine's own
// calls doing the same work on a twin pane (Text, GetTextBuf,
// SetSelectionRange with ShowCharPosition). Compare Wi* with Engine* of the
// same work; both panes end holding the same text, scrolled alike.
// Reading back is also compared with the engine's copy followed by the
// translation into APL's characters that any reader of "text" must do
// (EngineGetTextInAplCode): the engine's bare copy does not give APL text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/form_classes.h"
#include "host/image_words.h"
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/commander.h"
#include "platform/offscreen_host.h"
#include "textengine/apl_rich_edit.h"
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


// 1 MB of program-like lines with APL symbols, in the internal code.
const Text& Megabyte() {
  static const Text text = [] {
    const Text cr = Typed("\r");
    const Text lines[] = {Typed("[1]   R←(⍳⍴X)∘.=⍳⍴Y ⍝ an outer product of the two lengths"),
                          Typed("[2]   TOTAL←+/,X×Y ⋄ COUNT←⍴,X"), Typed("plain words run on for a while here"),
                          Typed("")};
    Text out;
    for (int i = 0; out.size() < kTextBytes; ++i) {
      const Text& line = lines[i % 4];
      out.insert(out.end(), line.begin(), line.end());
      out.insert(out.end(), cr.begin(), cr.end());
    }
    out.resize(kTextBytes);
    return out;
  }();
  return text;
}

// A form holding two RichEdits: W driven through ⎕WI, E through its pane.
struct Scene : bench::WiScene {
  QwiObj* wi = nullptr;
  MRichEdit* engine = nullptr;
  std::vector<uint8_t> result = std::vector<uint8_t>(3 * kTextBytes, 0);
  Image value = raw_text_image(Megabyte());
  std::string fontText;

  Scene() : WiScene("rich_edit_bench") {
    make("F", "", {raw_text_image(Typed("Form")), raw_text_image(Typed("size")), integer_image({600, 800})});
    const Image where = integer_image({0, 0, 600, 400}), there = integer_image({0, 400, 600, 400});
    make("F", "W", {raw_text_image(Typed("RichEdit")), raw_text_image(Typed("where")), where});
    make("F", "E", {raw_text_image(Typed("RichEdit")), raw_text_image(Typed("where")), there});
    sys->GUIOpenPendingWindow();
    Run();
    QwiObj* form = sys->FindChild(Typed("F"));
    wi = form->FindChild(Typed("W"));
    engine = static_cast<MRichEdit*>(form->FindChild(Typed("E"))->control);
    for (uint8_t c : Megabyte()) fontText.push_back(char(fontout(c)));
  }
  // Both panes hold the same text, with the same lines, scrolled alike.
  void Check() {
    MRichEdit* w = static_cast<MRichEdit*>(wi->control);
    int wf = 0, wl = 0, ef = 0, el = 0;
    w->GetVisibleRange(wf, wl);
    engine->GetVisibleRange(ef, el);
    if (w->MTextEdit::Text() != engine->MTextEdit::Text() || w->LineCount() != engine->LineCount() || wf != ef || wl != el)
      Fail("the comparison of the two panes");
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void WiSetText(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state)
    if (s.wi->SetProperty(0, s.value.data()) != 0) s.Fail("text");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(WiSetText)->Unit(benchmark::kMillisecond);

void EngineSetText(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) s.engine->Text = AnsiString(s.fontText.data(), int(s.fontText.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
  s.wi->SetProperty(0, s.value.data());
  s.Check();
}
BENCHMARK(EngineSetText)->Unit(benchmark::kMillisecond);

void WiGetText(benchmark::State& state) {
  Scene& s = TheScene();
  s.wi->SetProperty(0, s.value.data());
  for (auto _ : state)
    if (s.wi->GetProperty(0, s.result.data(), int32_t(s.result.size())) != 0) s.Fail("reading text");
  if (Text(s.result.begin() + 16, s.result.begin() + 16 + int64_t(kTextBytes)) != Megabyte())
    s.Fail("reading text back");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(WiGetText)->Unit(benchmark::kMillisecond);

void EngineGetText(benchmark::State& state) {
  Scene& s = TheScene();
  s.engine->Text = AnsiString(s.fontText.data(), int(s.fontText.size()));
  std::vector<char> buffer(kTextBytes + 1);
  for (auto _ : state) benchmark::DoNotOptimize(s.engine->GetTextBuf(buffer.data(), int(buffer.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(EngineGetText)->Unit(benchmark::kMillisecond);

// The same text as APL holds it, by hand: the engine's copy, then each
// byte through the font-to-internal table, line feeds left out (what the
// "text" property must do beyond the copy).
void EngineGetTextInAplCode(benchmark::State& state) {
  Scene& s = TheScene();
  s.engine->Text = AnsiString(s.fontText.data(), int(s.fontText.size()));
  std::vector<char> buffer(kTextBytes + 1);
  std::vector<uint8_t> apl(kTextBytes);
  for (auto _ : state) {
    const int n = s.engine->GetTextBuf(buffer.data(), int(buffer.size()));
    size_t k = 0;
    for (int i = 0; i < n; ++i)
      if (buffer[size_t(i)] != '\n') apl[k++] = font_to_internal[uint8_t(buffer[size_t(i)])];
    benchmark::DoNotOptimize(apl.data());
    benchmark::DoNotOptimize(k);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(EngineGetTextInAplCode)->Unit(benchmark::kMillisecond);

void WiScrollToEnd(benchmark::State& state) {
  Scene& s = TheScene();
  s.wi->SetProperty(0, s.value.data());
  auto* pane = static_cast<MRichEdit*>(s.wi->control);
  const Image end = integer_image({int32_t(kTextBytes), 0}), nothing = raw_text_image(Text());
  for (auto _ : state) {
    state.PauseTiming();
    pane->SetSelectionRange(0, 0);
    pane->ScrollImageTo(0, 0, false);
    state.ResumeTiming();
    if (s.wi->SetProperty(7, end.data()) != 0 || s.wi->SetProperty(63, nothing.data()) != 0) s.Fail("scroll");
  }
}
BENCHMARK(WiScrollToEnd)->Unit(benchmark::kMillisecond);

void EngineScrollToEnd(benchmark::State& state) {
  Scene& s = TheScene();
  s.engine->Text = AnsiString(s.fontText.data(), int(s.fontText.size()));
  for (auto _ : state) {
    state.PauseTiming();
    s.engine->SetSelectionRange(0, 0);
    s.engine->ScrollImageTo(0, 0, false);
    state.ResumeTiming();
    s.engine->SetSelectionRange(int(kTextBytes), int(kTextBytes));
    s.engine->ShowCharPosition(int(kTextBytes));
  }
  s.wi->SetProperty(0, s.value.data());
  auto* pane = static_cast<MRichEdit*>(s.wi->control);
  pane->SetSelectionRange(0, 0);
  pane->ScrollImageTo(0, 0, false);
  const Image end = integer_image({int32_t(kTextBytes), 0}), nothing = raw_text_image(Text());
  s.wi->SetProperty(7, end.data());
  s.wi->SetProperty(63, nothing.data());
  s.Check();
}
BENCHMARK(EngineScrollToEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
