// controls-demo: a form built from a layout that holds one of each control
// of the form layer (label, edit, button, check box, combo box, group box
// with radio buttons, panel, bevels, colour button, speed buttons, resize
// handle, spin edit with its arrows; a progress bar, an up-down and a shape
// added in code). It writes what happens on standard output, one line each.
//   controls-demo [--seconds N]      on the display (GTK): "ready XID" once
//                                    the form is drawn, then a line for
//                                    each control the user changes ("check
//                                    1", "speed 1", "spin 2", "updown 1",
//                                    "edit TEXT" after the user edits the
//                                    name);
//                                    ends after N seconds or on "Close"
//   controls-demo --offscreen FIRST SECOND
//                                    the same on the off-screen host: the
//                                    form's pixels as first drawn to FIRST
//                                    (a PPM), then, after clicks on the check
//                                    box, the first speed button, the spin
//                                    edit's upper arrow and the up-down's
//                                    upper arrow, to SECOND
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/application.h"
#include "forms/bevel.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/form.h"
#include "forms/form_classes.h"
#include "forms/graphic.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/progress.h"
#include "forms/resize_handle.h"
#include "forms/speed_button.h"
#include "forms/spin_edit.h"
#include "platform/gtk_host.h"
#include "platform/offscreen_host.h"
#include "platform/reanimator.h"

using namespace zolt;

namespace {

constexpr int16_t kDemoLayout = 2100;

constexpr const char* kDemoLayoutText = R"(
object wind
window title="ZOLT controls demo" bounds=40,40,500,330
begin
object TLAB
pane id=10 size=50,16 at=12,13
string "Name:"
int16 0
string "NameLabel"
int8 1 0
object TEDT
pane id=11 size=150,22 at=70,10
string "ZOLT"
int16 40
int32 0
string "NameEdit"
object TBUT
pane id=12 size=80,20 at=236,11
control title="Close"
string "CloseButton"
object TCHK
pane id=13 size=110,18 at=12,44
control title="Check me"
string "CheckBox"
object TCOM
pane id=14 size=120,20 at=136,43
control
int16 0
string "Colours"
object TGRP
pane id=15 size=150,86 at=12,74
view
string "Choice"
string "ChoiceBox"
begin
object TRAD
pane id=16 size=120,18 at=12,24
control title="One"
string "One"
object TRAD
pane id=17 size=120,18 at=12,50
control title="Two"
string "Two"
end
object PANL
pane id=18 size=130,86 at=174,74
view
string "Panel"
begin
object TBEV
pane id=19 size=100,30 at=14,12
string "Box"
int16 0 0
object TBEV
pane id=20 size=100,20 at=14,52
string "Line"
int16 2 1
end
object MCOL
pane id=21 size=40,20 at=320,74
string "Swatch"
object TSPD
pane id=22 size=23,22 at=320,104
control
int16 33 0 0 0 0 3 -2 4 0
string "SpeedOne"
object TSPD
pane id=23 size=23,22 at=346,104
control
int16 33 0 0 0 0 3 -2 4 0
string "SpeedTwo"
object RSzH
pane id=24 size=292,4 at=12,170
object TCSP
pane id=25 size=60,22 at=12,186
string "1"
int16 10
int32 0
string "LineBox"
object TCSA
pane id=26 size=13,24 at=74,185
control value=1 min=1 max=99 message=0x4C415252
end
)";

class DemoApp : public TApplication {
 public:
  void SpendTime(const EventRecord&) override {}
};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class DemoForm : public TForm {
 public:
  explicit DemoForm(TComponent* owner) : TForm(owner, kDemoLayout) { FinishFormLayout(); }

  void CloseClick(TObject*) { Application->Terminate(); }
  void CheckClick(TObject*) { say("check " + std::to_string(int(check->Checked))); }
  void EditChange(TObject*) { say("edit " + std::string(AnsiString(edit->Text).view())); }
  void SpeedClick(TObject*) { say("speed " + std::to_string(int(speed->Down))); }
  void SpinChanged(TObject*) { say("spin " + std::string(AnsiString(spin->Text).view())); }
  void UpDownClick(TObject*, int button) { say("updown " + std::to_string(button)); }
  void PaintShape(TObject*) {
    shape->Canvas->Brush->Color = 0x00A0FF;  // orange
    shape->Canvas->Ellipse(0, 0, 60, 40);
  }

  TCheckBox* check = nullptr;
  TEdit* edit = nullptr;
  TSpeedButton* speed = nullptr;
  TCSpinEdit* spin = nullptr;
  TCSpinEditArrows* arrows = nullptr;
  TUpDown* updown = nullptr;
  TShape* shape = nullptr;

 private:
  void FinishFormLayout() {
    BindPane<TButton>(12)->OnClick = NotifyEventHandler(this, &DemoForm::CloseClick);
    BindPane<TButton>(12)->Default = true;
    edit = BindPane<TEdit>(11);
    edit->OnChange = NotifyEventHandler(this, &DemoForm::EditChange);
    check = BindPane<TCheckBox>(13);
    check->OnClick = NotifyEventHandler(this, &DemoForm::CheckClick);
    auto* combo = BindPane<TComboBox>(14);
    for (const char* item : {"Red", "Green", "Blue"}) combo->Items.Add(item);
    combo->ItemIndex = 1;
    auto* swatch = BindPane<MColourButton>(21);
    swatch->Color = 0x3070E0;
    // The speed buttons: one group, each showing a glyph.
    Graphics::TBitmap glyph(32);
    glyph.Width = 14;
    glyph.Height = 14;
    glyph.Canvas->Brush->Color = 0xFFFFFF;
    glyph.Canvas->FillRect(TRect{0, 0, 14, 14});
    glyph.Canvas->Brush->Color = 0x206020;
    glyph.Canvas->Ellipse(1, 1, 13, 13);
    speed = BindPane<TSpeedButton>(22);
    auto* other = BindPane<TSpeedButton>(23);
    for (TSpeedButton* b : {speed, other}) {
      b->GroupIndex = 1;
      b->Glyph = &glyph;
    }
    other->Down = true;
    speed->OnClick = NotifyEventHandler(this, &DemoForm::SpeedClick);
    spin = BindPane<TCSpinEdit>(25);
    arrows = dynamic_cast<TCSpinEditArrows*>(FindPaneByID(26));
    spin->SetLittleArrows(arrows);
    spin->OnExit = NotifyEventHandler(this, &DemoForm::SpinChanged);
    // Those without a class id of their own: made in code.
    auto* progress = new TProgressBar(this);
    progress->Parent = this;
    progress->Left = 100;
    progress->Top = 189;
    progress->Position = 40;
    updown = new TUpDown(this);
    updown->Parent = this;
    updown->Left = 262;
    updown->Top = 185;
    updown->Position = 40;
    updown->OnArrowClick = UDClickEventHandler(this, &DemoForm::UpDownClick);
    shape = new TShape(this);
    shape->Parent = this;
    shape->Left = 330;
    shape->Top = 150;
    shape->Width = 60;
    shape->Height = 40;
    shape->OnPaint = NotifyEventHandler(this, &DemoForm::PaintShape);
    auto* apl = new TLabel(this);
    apl->Parent = this;
    apl->Left = 330;
    apl->Top = 13;
    apl->Font->Name = "ZOLT Mac";
    apl->Caption = "\u2373\u2374\u233D\u2349";
  }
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

Point centre(LPane* p) {
  Rect r;
  p->CalcPortFrameRect(r);
  return MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The points the end-to-end test clicks, in the form's content.
Point upper_arrow(LPane* p) {
  Rect r;
  p->CalcPortFrameRect(r);
  return MakePoint((r.left + r.right) / 2, r.top + 5);
}

// Says when the form is drawn; on the display it also stops the program
// after its time.
class Watcher : public LPeriodical {
 public:
  Watcher(DemoForm* form, bool offscreen, uint32_t limitTicks)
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
  DemoForm* form_;
  bool offscreen_;
  uint32_t limit_;
  bool ready_ = false;
};

void set_up() {
  RegisterFormClasses();
  AddSystemResourceFolder();
  ResourceStore::SetText(ResKind::kLayout, kDemoLayout, kDemoLayoutText);
}

int run_offscreen(const char* first, const char* second) {
  OffscreenHost host;
  SetCurrentHost(&host);
  set_up();
  bool ok = false;
  {
    DemoApp app;
    auto* form = new DemoForm(&app);
    form->Show();
    Watcher watcher(form, true, 0);
    auto settle = [&] {
      for (int i = 0; i < 1000 && (app.EventAvail() || !watcher.ready()); ++i) app.ProcessNextEvent();
    };
    settle();
    ok = watcher.ready() && write_ppm(form->GetMacPort()->pixmap, first);
    HostWindow* w = form->GetMacWindow();
    for (Point at : {centre(form->check), centre(form->speed), upper_arrow(form->arrows), upper_arrow(form->updown)}) {
      host.AdvanceTicks(100);
      host.Click(w, at);
      settle();
    }
    ok = ok && write_ppm(form->GetMacPort()->pixmap, second);
    delete form;
  }
  SetCurrentHost(nullptr);
  if (!ok) std::fprintf(stderr, "controls-demo: the form was not drawn\n");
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
    std::fprintf(stderr, "controls-demo: cannot open the display\n");
    return 2;
  }
  SetCurrentHost(host.get());
  set_up();
  {
    DemoApp app;
    auto* form = new DemoForm(&app);
    form->Show();
    Watcher watcher(form, false, seconds > 0 ? uint32_t(seconds * 60) : 0);
    app.Run();
    delete form;
  }
  host.reset();
  SetCurrentHost(nullptr);
  return 0;
}
