// forms-demo: a form built from a layout (an edit, a list, two buttons) whose
// "Message" button shows a message box; it writes what happens on standard
// output, one line each.
//   forms-demo [--seconds N] [--menu]
//                                   on the display (GTK): "ready XID" once the
//                                   form is drawn, "box XID" once the message
//                                   box is, "answer N" when it is answered;
//                                   ends on "Close" or after N seconds. With
//                                   --menu the form has a menu bar "Demo"
//                                   ("Say Hello", "Close"): "ready XID" waits
//                                   for the bar, "bar H" gives its height,
//                                   "menu opening" comes as a menu opens and
//                                   "menu Say Hello" when that item is chosen
//   forms-demo --offscreen FILE     the same on the off-screen host: clicks
//                                   "Message", writes the message box's
//                                   pixels to FILE (a PPM) and presses Return
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "forms/form_classes.h"
#include "forms/main_menu.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "platform/drawing.h"
#include "platform/gtk_host.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "platform/text.h"

using namespace zolt;

namespace {

constexpr int16_t kDemoLayout = 2000;
constexpr PaneIDT kMessageButton = 2001;
constexpr PaneIDT kCloseButton = 2002;

constexpr const char* kDemoLayoutText = R"(
object wind
window title="ZOLT forms demo" bounds=40,40,360,250
begin
object TLAB
pane id=2010 size=60,16 at=12,18
string "Name:"
int16 0
string "NameLabel"
int8 1 0
object DEDT
pane id=2011 size=200,20 at=80,16
string "ZOLT"
int16 40
int32 0
string "NameEdit"
object TLAB
pane id=2012 size=60,16 at=12,50
string "Items:"
int16 0
string "ItemsLabel"
int8 1 0
object DLIS
pane id=2013 size=200,80 at=80,48
string "ItemList"
int16 4
string "apple"
string "banana"
string "cherry"
string "damson"
object TBUT
pane id=2001 size=90,20 at=80,150
control title="Message"
string "MessageButton"
object TBUT
pane id=2002 size=90,20 at=190,150
control title="Close"
string "CloseButton"
end
)";

// An edit field of the form layer: the platform's edit text with a place in
// the tab order.
class DemoEdit : public LEditText, public TWinControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("DEDT");
  explicit DemoEdit(LStream* s) : LEditText(s), TWinControl(s, this) { TabStop = 1; }
};

// A list of texts, one of them selected (by a click or the arrow keys).
class DemoList : public LPane, public LCommander, public TWinControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("DLIS");
  static constexpr int kRow = 18;
  // The pane's data, the Name, then a count and that many texts.
  explicit DemoList(LStream* s) : LPane(s), LCommander(LCommander::GetDefaultCommander()), TWinControl(s, this) {
    int16_t n = s->ReadInt16();
    for (int16_t i = 0; i < n; ++i) items_.push_back(s->ReadPString());
    TabStop = 1;
  }
  void DrawSelf() override {
    Rect r;
    CalcLocalFrameRect(r);
    EraseRect(r);
    UseControlFont();
    FontInfo fi;
    GetFontInfo(&fi);
    for (int i = 0; i < int(items_.size()); ++i) {
      int top = r.top + 1 + i * kRow;
      if (top + kRow > r.bottom) break;
      if (i == selected_) {
        RGBForeColor(look::kSelection);
        PaintRect(MakeRect(r.left + 1, top, r.right - 1, top + kRow));
      }
      RGBForeColor(i == selected_ ? kWhiteColor : kBlackColor);
      MoveTo(r.left + 4, top + (kRow + fi.ascent - fi.descent) / 2);
      DrawText(items_[std::size_t(i)]);
    }
    RGBForeColor(IsTarget() ? look::kSelection : kBlackColor);
    FrameRect(r);
    RGBForeColor(kBlackColor);
  }
  void ClickSelf(const SMouseDownEvent& e) override {
    Rect r;
    CalcLocalFrameRect(r);
    select((e.whereLocal.v - r.top - 1) / kRow);
    if (!IsTarget()) SwitchTarget(this);
  }
  bool HandleKeyPress(const EventRecord& e) override {
    switch (e.message & charCodeMask) {
      case kUpArrowCharCode: select(selected_ - 1); return true;
      case kDownArrowCharCode: select(selected_ + 1); return true;
      default: return LCommander::HandleKeyPress(e);
    }
  }
  void BeTarget() override { Refresh(); }
  void DontBeTarget() override { Refresh(); }

 private:
  void select(int i) {
    if (i < 0 || i >= int(items_.size()) || i == selected_) return;
    selected_ = i;
    Refresh();
  }
  std::vector<std::string> items_;
  int selected_ = 0;
};

class DemoApp : public TApplication {
 public:
  void SpendTime(const EventRecord&) override {}
};

// The demonstration form: its buttons' handlers.
class DemoForm : public TForm {
 public:
  explicit DemoForm(TComponent* owner) : TForm(owner, kDemoLayout) { FinishFormLayout(); }
  ~DemoForm() override {
    for (TMenuItem* i : items_) delete i;
    delete mainMenu_;
  }
  // The menu bar "Demo": "Say Hello" and "Close".
  void AddMenuBar() {
    mainMenu_ = new TMainMenu(this);
    auto item = [this](const char* caption, void (DemoForm::*handler)(TObject*)) {
      auto* i = new TMenuItem(this, 0);
      i->Caption = caption;
      if (handler) i->OnClick = NotifyEventHandler(this, handler);
      items_.insert(items_.begin(), i);
      return i;
    };
    TMenuItem* demo = item("&Demo", nullptr);
    mainMenu_->AddMenu(demo);
    demo->Add(item("Say &Hello", &DemoForm::MenuClick));
    demo->Add(item("&Close", &DemoForm::CloseClick));
    Menu = mainMenu_;
  }
  void MenuClick(TObject* sender) {
    std::printf("menu %s\n", static_cast<TMenuItem*>(sender)->Caption.c_str());
    std::fflush(stdout);
  }
  void MessageClick(TObject*) {
    int answer = Application->MessageBox("Hello from the form layer.\rThe button was clicked.", "ZOLT Demo", 0x101);
    std::printf("answer %d\n", answer);
    std::fflush(stdout);
  }
  void CloseClick(TObject*) { Application->Terminate(); }

 private:
  TMainMenu* mainMenu_ = nullptr;
  std::vector<TMenuItem*> items_;  // children before their titles
  void FinishFormLayout() {
    auto* message = BindPane<TButton>(kMessageButton);
    auto* close = BindPane<TButton>(kCloseButton);
    message->OnClick = NotifyEventHandler(this, &DemoForm::MessageClick);
    close->OnClick = NotifyEventHandler(this, &DemoForm::CloseClick);
    message->Default = true;
    SetInitialTabOrder();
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

// Watches the windows: says when the form and the message box are drawn;
// on the off-screen host it also takes the box's picture and answers it.
class Watcher : public LPeriodical {
 public:
  Watcher(DemoForm* form, OffscreenHost* offscreen, const char* picture, uint32_t limitTicks, bool menu = false)
      : form_(form), offscreen_(offscreen), picture_(picture), limit_(limitTicks), menu_(menu) {
    StartRepeating();
  }
  void SpendTime(const EventRecord&) override {
    if (limit_ && TickCount() > limit_) {
      std::printf("timeout\n");
      std::fflush(stdout);
      std::_Exit(3);
    }
    HostWindow* w = form_->GetMacWindow();
    Host* host = CurrentHost();
    // With the menu bar: once it is shown above the content.
    bool barShown = !menu_ || (!w->menu_bar().empty() && w->ContentBounds().top > w->StructureBounds().top);
    if (!ready_ && drawn(w) && barShown) {
      ready_ = true;
      std::printf("ready %llu\n", static_cast<unsigned long long>(w->native_id()));
      if (menu_) {
        std::printf("bar %d\n", w->ContentBounds().top - w->StructureBounds().top);
        // Say when a menu opens, then bring its states up to date as before.
        host->menu_opening = [before = host->menu_opening](HostWindow* opening) {
          std::printf("menu opening\n");
          std::fflush(stdout);
          if (before) before(opening);
        };
      }
      std::fflush(stdout);
      if (offscreen_) {
        Point at = centre(form_->FindPaneByID(kMessageButton));
        offscreen_->Click(w, at);
      }
    }
    auto* box = dynamic_cast<TMessageBox*>(Application->GetFrontForm());
    if (box && box != box_ && box->IsActive() && drawn(box->GetMacWindow())) {
      box_ = box;
      std::printf("box %llu\n", static_cast<unsigned long long>(box->GetMacWindow()->native_id()));
      std::fflush(stdout);
      if (offscreen_) {
        ok_ = write_ppm(box->GetMacWindow()->port().pixmap, picture_);
        offscreen_->Key(kVK_Return, U'\r');
      }
    }
  }
  bool ok() const { return ok_; }

 private:
  bool drawn(HostWindow* w) const {
    return w && w->IsVisible() && !w->NeedsUpdate() && (offscreen_ || w->native_id() != 0);
  }
  static Point centre(LPane* p) {
    Rect r;
    p->CalcPortFrameRect(r);
    return MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  DemoForm* form_;
  OffscreenHost* offscreen_;
  const char* picture_;
  uint32_t limit_;
  bool menu_;
  bool ready_ = false;
  bool ok_ = false;
  TMessageBox* box_ = nullptr;
};

void set_up() {
  RegisterFormClasses();
  TRegistrar<DemoEdit>::Register();
  TRegistrar<DemoList>::Register();
  AddSystemResourceFolder();
  ResourceStore::SetText(ResKind::kLayout, kDemoLayout, kDemoLayoutText);
}

int run_offscreen(const char* picture) {
  OffscreenHost host;
  SetCurrentHost(&host);
  set_up();
  int status = 1;
  {
    DemoApp app;
    auto* form = new DemoForm(&app);
    form->Show();
    Watcher watcher(form, &host, picture, 0);
    // Everything happens inside these passes: the click, the modal box, the
    // key that answers it.
    for (int i = 0; i < 2000 && !watcher.ok(); ++i) app.ProcessNextEvent();
    for (int i = 0; i < 100 && app.EventAvail(); ++i) app.ProcessNextEvent();
    status = watcher.ok() ? 0 : 1;
    delete form;
  }
  SetCurrentHost(nullptr);
  if (status) std::fprintf(stderr, "forms-demo: the message box was not shown\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  bool menu = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--offscreen") && i + 1 < argc) return run_offscreen(argv[i + 1]);
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    if (!std::strcmp(argv[i], "--menu")) menu = true;
  }
  auto host = MakeGtkHost();
  if (!host) {
    std::fprintf(stderr, "forms-demo: cannot open the display\n");
    return 2;
  }
  SetCurrentHost(host.get());
  set_up();
  {
    DemoApp app;
    auto* form = new DemoForm(&app);
    if (menu) form->AddMenuBar();
    form->Show();
    Watcher watcher(form, nullptr, nullptr, seconds > 0 ? uint32_t(seconds * 60) : 0, menu);
    app.Run();
    delete form;
  }
  host.reset();
  SetCurrentHost(nullptr);
  return 0;
}
