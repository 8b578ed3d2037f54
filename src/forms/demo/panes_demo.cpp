// panes-demo: a form with a paint box and a splitter aligned left, a scroll
// bar, a track bar and a scroll box holding a larger image. It writes what
// happens on standard output, one line each.
//   panes-demo [--seconds N]       on the display (GTK): "ready XID" once the
//                                  form is drawn, then "scroll N", "track N"
//                                  and "split WIDTH" as the user works the
//                                  scroll bar, the track bar and the
//                                  splitter; ends after N seconds
//   panes-demo --offscreen FIRST SECOND
//                                  the same on the off-screen host: the
//                                  form's pixels as first drawn to FIRST (a
//                                  PPM), then, after a click on the scroll
//                                  bar's right arrow, one in the track bar
//                                  right of its thumb and a drag of the
//                                  splitter 40 pixels right, to SECOND
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/form_classes.h"
#include "forms/graphic.h"
#include "forms/image.h"
#include "forms/scroll_bar.h"
#include "forms/scroll_box.h"
#include "forms/splitter.h"
#include "platform/gtk_host.h"
#include "platform/offscreen_host.h"

using namespace zolt;

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class DemoApp : public TApplication {
 public:
  void SpendTime(const EventRecord&) override {}
};

// The points the clicks and the drag use, in the form's content.
constexpr Point kScrollArrow = {18, 242};    // v, h
constexpr Point kTrackPage = {50, 240};
constexpr Point kSplitFrom = {100, 82};
constexpr Point kSplitTo = {100, 122};

class PanesForm : public TForm {
 public:
  explicit PanesForm(TComponent* owner) : TForm(owner) {
    Caption = AnsiString("ZOLT panes demo");
    Width = 420;
    Height = 260;
    paint = new TPaintBox(this);
    paint->Parent = this;
    paint->Width = 80;
    paint->Align = 3;
    paint->OnPaint = NotifyEventHandler(this, &PanesForm::Paint);
    splitter = new TSplitter(this);
    splitter->Parent = this;
    splitter->Align = 3;
    splitter->OnChange = NotifyEventHandler(this, &PanesForm::Split);
    scroll = new TScrollBar(this);
    scroll->Parent = this;
    scroll->Left = 100;
    scroll->Top = 10;
    scroll->OnChange = NotifyEventHandler(this, &PanesForm::Scrolled);
    track = new TTrackBar(this);
    track->Parent = this;
    track->Left = 100;
    track->Top = 40;
    track->OnChange = NotifyEventHandler(this, &PanesForm::Tracked);
    box = new TScrollBox(this);
    box->Parent = this;
    box->Left = 270;
    box->Top = 10;
    box->Width = 120;
    box->Height = 120;
    // A 200 by 150 picture of stripes: larger than the box, so its bars show.
    Graphics::TBitmap stripes(32);
    stripes.Width = 200;
    stripes.Height = 150;
    for (int i = 0; i < 10; ++i) {
      stripes.Canvas->Brush->Color = i % 2 ? 0x30A030 : 0xE0E0FF;
      stripes.Canvas->FillRect(TRect{0, i * 20, 150, i * 20 + 20});
    }
    image = new TImage(this);
    image->Parent = box;
    image->AssignBitmap(&stripes);
    box->ResizeImageTo(200, 150, true);
  }
  void Paint(TObject*) {
    paint->Canvas->Brush->Color = 0xC08040;
    paint->Canvas->FillRect(TRect{0, 0, int(paint->Height), int(paint->Width)});
  }
  void Split(TObject*) { say("split " + std::to_string(int(paint->Width))); }
  void Scrolled(TObject*) { say("scroll " + std::to_string(int(scroll->Position))); }
  void Tracked(TObject*) { say("track " + std::to_string(int(track->Position))); }

  TPaintBox* paint = nullptr;
  TSplitter* splitter = nullptr;
  TScrollBar* scroll = nullptr;
  TTrackBar* track = nullptr;
  TScrollBox* box = nullptr;
  TImage* image = nullptr;
};

// Says when the form is drawn; on the display it also stops the program
// after its time.
class Watcher : public LPeriodical {
 public:
  Watcher(PanesForm* form, bool offscreen, uint32_t limitTicks)
      : form_(form), offscreen_(offscreen), limit_(limitTicks) {
    StartRepeating();
  }
  void SpendTime(const EventRecord&) override {
    if (limit_ && TickCount() > limit_) {
      say("timeout");
      std::_Exit(3);
    }
    HostWindow* w = form_->GetMacWindow();
    if (!ready_ && w && w->IsVisible() && !w->NeedsUpdate() && (offscreen_ || w->native_id() != 0)) {
      ready_ = true;
      say("ready " + std::to_string(w->native_id()));
    }
  }
  bool ready() const { return ready_; }

 private:
  PanesForm* form_;
  bool offscreen_;
  uint32_t limit_;
  bool ready_ = false;
};

bool write_ppm(const PixMap& pm, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", pm.width, pm.height);
  for (uint32_t p : pm.pixels) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                            static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

void set_up() {
  RegisterFormClasses();
  AddSystemResourceFolder();
}

int run_offscreen(const char* first, const char* second) {
  OffscreenHost host;
  SetCurrentHost(&host);
  set_up();
  bool ok = false;
  {
    DemoApp app;
    auto* form = new PanesForm(&app);
    form->Show();
    Watcher watcher(form, true, 0);
    auto settle = [&] {
      for (int i = 0; i < 1000 && (app.EventAvail() || !watcher.ready()); ++i) app.ProcessNextEvent();
    };
    settle();
    ok = watcher.ready() && write_ppm(form->GetMacPort()->pixmap, first);
    HostWindow* w = form->GetMacWindow();
    for (Point at : {kScrollArrow, kTrackPage}) {
      host.AdvanceTicks(100);
      host.Click(w, at);
      settle();
    }
    host.AdvanceTicks(100);
    host.MouseDown(w, kSplitFrom);
    host.MouseMoved(w, kSplitTo);
    host.MouseUp(w, kSplitTo);
    settle();
    ok = ok && write_ppm(form->GetMacPort()->pixmap, second);
    delete form;
  }
  SetCurrentHost(nullptr);
  if (!ok) std::fprintf(stderr, "panes-demo: the form was not drawn\n");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--offscreen") && i + 2 < argc) return run_offscreen(argv[i + 1], argv[i + 2]);
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  auto host = MakeGtkHost();
  if (!host) {
    std::fprintf(stderr, "panes-demo: cannot open the display\n");
    return 2;
  }
  SetCurrentHost(host.get());
  set_up();
  {
    DemoApp app;
    auto* form = new PanesForm(&app);
    form->Show();
    Watcher watcher(form, false, seconds > 0 ? uint32_t(seconds * 60) : 0);
    app.Run();
    delete form;
  }
  host.reset();
  SetCurrentHost(nullptr);
  return 0;
}
