// richedit-demo: a form holding the environment's rich edit (in the APL
// font) with an Edit menu, on the display (GTK). It writes what happens on
// standard output, one line each: "ready XID" once the form is drawn with
// the rich edit as the keyboard target, "text T" after every change of the
// text (T in UTF-8, each CR written as "\r"), "copied" after Copy, Cut or
// Copy as Unicode. It ends on Quit (Ctrl-Q) or after the seconds given.
//   richedit-demo [--seconds N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/form_classes.h"
#include "platform/gtk_host.h"
#include "platform/menus.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"

using namespace zolt;

namespace {

constexpr int16_t kDemoLayout = 2100;

constexpr const char* kDemoLayoutText = R"(
object wind
window title="ZOLT rich edit demo" bounds=40,40,440,300
)";

constexpr const char* kEditMenuText = R"(
menu 129 "Edit"
item "Undo" cmd=11 key=Z
separator
item "Cut" cmd=12 key=X
item "Copy" cmd=13 key=C
item "Paste" cmd=14 key=V
item "Clear" cmd=15
item "Select All" cmd=16 key=A
separator
item "Copy as Unicode" cmd=13350 key=U
item "Paste from Unicode" cmd=13351 key=Y
item "Quit" cmd=10 key=Q
)";

constexpr const char* kMenuBarText = R"(
menubar 128
menu 129
)";

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The rich edit, saying when it put something on the clipboard.
class DemoRichEdit : public MRichEdit {
 public:
  using MRichEdit::MRichEdit;
  void CopyToClipboard() override {
    MRichEdit::CopyToClipboard();
    say("copied");
  }
  void CutToClipboard() override {
    MRichEdit::CutToClipboard();
    say("copied");
  }
  void CopyUnicodeToClipBoard(unsigned char clearFirst) override {
    MRichEdit::CopyUnicodeToClipBoard(clearFirst);
    say("copied");
  }
};

class DemoApp : public TApplication {
 public:
  void SpendTime(const EventRecord&) override {}
};

// The form: one of the environment's text windows, so that its pane offers
// the Unicode clipboard, which it carries out for its menu.
class DemoForm : public TForm, public MTextWindowMark {
 public:
  explicit DemoForm(TComponent* owner) : TForm(owner, kDemoLayout) {
    edit_ = new DemoRichEdit(static_cast<TComponent*>(this));
    edit_->PutInside(this, false);
    edit_->PlaceInSuperImageAt(10, 10, false);
    edit_->ResizeFrameTo(380, 240, false);
    TextTraitsRecord traits;
    int16_t font = 0;
    GetFNum(kMonoFontName, &font);
    traits.fontNumber = font;
    traits.size = 14;
    traits.color = kBlackColor;
    edit_->SetAllTextToFont(traits);
    edit_->Show();
    edit_->OnChange = NotifyEventHandler(this, &DemoForm::TextChanged);
    SetLatentSub(edit_);
  }
  DemoRichEdit* Edit() const { return edit_; }

  void TextChanged(TObject*) {
    std::string utf8;
    for (char c : FontCodeUTF8(edit_->Text.c_str())) utf8 += c == '\r' ? std::string("\\r") : std::string(1, c);
    say("text " + utf8);
  }
  bool ObeyCommand(CommandT command, void* param) override {
    switch (command) {
      case kCommandCopyUnicode: edit_->CopyUnicodeToClipBoard(true); return true;
      case kCommandPasteUnicode: {
        int start = 0, count = 0;
        if (edit_->PasteUnicodeFromClipboardPossible()) edit_->PasteUnicodeTextFromClipboard(&start, &count);
        return true;
      }
      default: return TForm::ObeyCommand(command, param);
    }
  }
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override {
    if (command == kCommandCopyUnicode || command == kCommandPasteUnicode) {
      enabled = true;
      return;
    }
    TForm::FindCommandStatus(command, enabled, usesMark, mark, name);
  }

 private:
  DemoRichEdit* edit_;
};

// Says "ready" once the form is drawn and its pane has the keyboard; ends
// the program after the time given.
class Watcher : public LPeriodical {
 public:
  Watcher(DemoForm* form, uint32_t limitTicks) : form_(form), limit_(limitTicks) { StartRepeating(); }
  void SpendTime(const EventRecord&) override {
    if (limit_ && TickCount() > limit_) {
      say("timeout");
      std::_Exit(3);
    }
    HostWindow* w = form_->GetMacWindow();
    if (!ready_ && w && w->IsVisible() && !w->NeedsUpdate() && w->native_id() != 0 && form_->Edit()->IsTarget()) {
      ready_ = true;
      say("ready " + std::to_string(w->native_id()));
    }
  }

 private:
  DemoForm* form_;
  uint32_t limit_;
  bool ready_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
  auto host = MakeGtkHost();
  if (!host) {
    std::fprintf(stderr, "richedit-demo: cannot open the display\n");
    return 2;
  }
  SetCurrentHost(host.get());
  RegisterFormClasses();
  RegisterTextEngineClasses();
  AddSystemResourceFolder();
  ResourceStore::SetText(ResKind::kLayout, kDemoLayout, kDemoLayoutText);
  ResourceStore::SetText(ResKind::kMenu, 129, kEditMenuText);
  ResourceStore::SetText(ResKind::kMenuBar, 128, kMenuBarText);
  {
    DemoApp app;
    auto* form = new DemoForm(&app);
    form->Show();
    form->Select();
    Watcher watcher(form, seconds > 0 ? uint32_t(seconds * 60) : 0);
    app.Run();
    delete form;
  }
  host.reset();
  SetCurrentHost(nullptr);
  return 0;
}
