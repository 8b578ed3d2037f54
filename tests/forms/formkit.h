// Helpers of the form tests: the off-screen host with an application and the
// registered classes, a log of handler calls, and small controls made in
// code (an edit that takes the focus, a plain pane, a panel that is a tab
// group and an aligner).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "forms/form_classes.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/reanimator.h"

namespace zolt::test {

inline SPaneInfo PaneAt(int h, int v, int w, int height) {
  SPaneInfo p;
  p.left = h;
  p.top = v;
  p.width = int16_t(w);
  p.height = int16_t(height);
  return p;
}

class TestApp : public TApplication {
 public:
  void SpendTime(const EventRecord&) override {}
  int HandleFunctionKey(int n, uint16_t modifiers) override {
    functionKeys.push_back(n);
    lastModifiers = modifiers;
    return 1;
  }
  bool ObeyCommand(CommandT command, void* param) override {
    commands.push_back(command);
    return TApplication::ObeyCommand(command, param);
  }
  std::vector<int> functionKeys;
  std::vector<CommandT> commands;
  uint16_t lastModifiers = 0;
};

// An edit field: a commander, so it can hold the focus.
class TestEdit : public LEditText, public TWinControl {
 public:
  TestEdit(TForm* form, LView* parent, const SPaneInfo& p, TComponent* owner = nullptr)
      : LEditText(p, form, "", 50, 0), TWinControl(this, owner) {
    TabStop = 1;
    Parent = parent;
  }
};

// A plain pane control (a list, a drawing area).
class TestPane : public TCustomControl {
 public:
  TestPane(LView* parent, const SPaneInfo& p) : TCustomControl(p, nullptr) { Parent = parent; }
};

// A panel: a view that is a windowed control, a tab group and an aligner.
class TestPanel : public LView, public TWinControl, public CAligner, public CTabGroup {
 public:
  TestPanel(LView* parent, const SPaneInfo& p)
      : LView(p, SViewInfo{}), TWinControl(this, nullptr), CAligner(this), CTabGroup(this) {
    Parent = parent;
  }
};

// Records handler calls by name.
class Log {
 public:
  std::vector<std::string> lines;
  void add(std::string s) { lines.push_back(std::move(s)); }
  std::string joined() const {
    std::string out;
    for (auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

// Clicks a point of a form, a number of times, each once the form is active
// nothing else is waiting and no modal result is pending (as a person
// would, inside a modal loop).
class Clicker : public LPeriodical {
 public:
  Clicker(OffscreenHost* host, TForm* form, Point at, int times) : host_(host), form_(form), at_(at), left_(times) {
    StartRepeating();
  }
  void SpendTime(const EventRecord&) override {
    if (left_ > 0 && host_->pending() == 0 && form_->IsActive() && form_->ModalResult == 0) {
      --left_;
      host_->Click(form_->GetMacWindow(), at_);
    }
  }

 private:
  OffscreenHost* host_;
  TForm* form_;
  Point at_;
  int left_;
};

class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentHost(&host);
    RegisterFormClasses();
    AddSystemResourceFolder();
    app = std::make_unique<TestApp>();
    LCommander::ForceTargetSwitch(app.get());
  }
  void TearDown() override {
    for (TForm* f : forms)
      if (TForm::sDeletedForm != f) delete f;
    TComponent::SetActiveControl(nullptr);
    app.reset();
    SetCurrentHost(nullptr);
  }
  // A form deleted by the code under test.
  void Forget(TForm* f) { std::erase(forms, f); }
  // A form built in code.
  TForm* NewForm() {
    auto* f = new TForm(nullptr);
    forms.push_back(f);
    return f;
  }
  void ShowAndRun(TForm* f) {
    f->Show();
    Run();
  }
  // Handles every event waiting (a bounded number).
  void Run() {
    EventRecord e;
    for (int i = 0; i < 1000 && host.WaitNextEvent(e, 0); ++i) app->DispatchEvent(e);
  }
  // A key typed (its place and character) and handled: the commander that
  // has the keyboard then.
  LCommander* KeyTo(uint8_t vk, char32_t character, uint16_t modifiers = 0) {
    host.Key(vk, character, modifiers);
    Run();
    return LCommander::GetTarget();
  }
  // Tab, or Shift-Tab: the windowed control that has the keyboard then.
  TWinControl* Tab(bool backwards = false) {
    return dynamic_cast<TWinControl*>(KeyTo(kVK_Tab, U'\t', backwards ? shiftKey : 0));
  }
  // The centre of a pane, in its window's content coordinates.
  static Point CentreOf(LPane* p) {
    Rect r;
    p->CalcPortFrameRect(r);
    return MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  OffscreenHost host;
  std::unique_ptr<TestApp> app;
  std::vector<TForm*> forms;
};

}  // namespace zolt::test
