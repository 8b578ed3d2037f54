// Forms on the off-screen host: tab order and alignment, control
// properties, ShowModal and Close, the close box, the key routing of the
// application, mouse routing, drags between controls and cursors.
#include <gtest/gtest.h>

#include "forms/aligner.h"
#include "forms/cursors.h"
#include "forms/edit.h"
#include "forms/formkit.h"
#include "forms/graphic.h"
#include "forms/label.h"
#include "forms/message_box.h"
#include "platform/keys.h"
#include "platform/undo.h"

namespace zolt::test {
namespace {

using Forms = FormFixture;

TEST_F(Forms, TabGroupInsertAndDeleteKeepOrdersWithoutGaps) {
  TForm* f = NewForm();
  auto* a = new TestEdit(f, f, PaneAt(0, 0, 50, 20));
  auto* b = new TestEdit(f, f, PaneAt(0, 30, 50, 20));
  auto* c = new TestEdit(f, f, PaneAt(0, 60, 50, 20));
  EXPECT_EQ(a->TabOrder, 0);
  EXPECT_EQ(b->TabOrder, 1);
  EXPECT_EQ(c->TabOrder, 2);
  auto* d = new TestEdit(f, f, PaneAt(0, 90, 50, 20));
  d->TabOrder = 1;
  EXPECT_EQ(a->TabOrder, 0);
  EXPECT_EQ(d->TabOrder, 1);
  EXPECT_EQ(b->TabOrder, 2);
  EXPECT_EQ(c->TabOrder, 3);
  d->TabOrder = 9;  // past the end: last
  EXPECT_EQ(d->TabOrder, 3);
  EXPECT_EQ(c->TabOrder, 2);
  b->TabOrder = -5;  // as 0
  EXPECT_EQ(b->TabOrder, 0);
  EXPECT_EQ(a->TabOrder, 1);
  delete a;  // leaving closes the gap
  EXPECT_EQ(b->TabOrder, 0);
  EXPECT_EQ(c->TabOrder, 1);
  EXPECT_EQ(d->TabOrder, 2);
  // Into a view that is no tab group: no group.
  auto* plain = new TestPane(f, PaneAt(100, 0, 50, 50));
  auto* view = new LView(PaneAt(0, 0, 60, 60), LView::SViewInfo{});
  view->PutInside(f);
  c->Parent = view;
  EXPECT_EQ(c->TabOrder, -1);
  EXPECT_EQ(d->TabOrder, 1);
  (void)plain;
}

TEST_F(Forms, TabMovesThroughNestedPanelsSkippingHiddenDisabledAndClosedOnes) {
  TForm* f = NewForm();
  auto* a = new TestEdit(f, f, PaneAt(0, 0, 50, 20));
  auto* panel = new TestPanel(f, PaneAt(0, 30, 150, 100));
  panel->TabStop = 1;
  auto* p1 = new TestEdit(f, panel, PaneAt(0, 0, 50, 20));
  auto* p2 = new TestEdit(f, panel, PaneAt(0, 30, 50, 20));
  auto* p3 = new TestEdit(f, panel, PaneAt(0, 60, 50, 20));
  p3->Visible = false;
  auto* disabled = new TestEdit(f, f, PaneAt(0, 140, 50, 20));
  disabled->Enabled = false;
  auto* closed = new TestPanel(f, PaneAt(0, 170, 100, 40));  // TabStop 0: not entered
  new TestEdit(f, closed, PaneAt(0, 0, 50, 20));
  auto* last = new TestEdit(f, f, PaneAt(0, 220, 50, 20));
  last->TabStop = 1;
  ShowAndRun(f);
  LCommander::SwitchTarget(a);

  EXPECT_EQ(Tab(), p1);
  EXPECT_EQ(TComponent::GetActiveControl(), p1);
  EXPECT_EQ(Tab(), p2);
  EXPECT_EQ(Tab(), last);  // p3 hidden, disabled skipped, closed panel not entered
  EXPECT_EQ(Tab(), a);     // wraps inside the form
  EXPECT_EQ(Tab(true), last);
  EXPECT_EQ(Tab(true), p2);
  EXPECT_EQ(Tab(true), p1);
  EXPECT_EQ(Tab(true), a);
  // Tab with a modifier is not the tab key; a control that wants tabs keeps it.
  host.Key(kVK_Tab, U'\t', controlKey);
  Run();
  EXPECT_EQ(LCommander::GetTarget(), a);
  a->WantTabs = 1;
  EXPECT_EQ(Tab(), a);
}

// Past the end of a group nested in groups, Tab goes on in the groups
// around it, outwards, and wraps only at the form (it wrapped inside the
// group one level up, never reaching the form's controls after it).
TEST_F(Forms, TabLeavesGroupsNestedDeeplyAndWrapsOnlyAtTheForm) {
  TForm* f = NewForm();
  auto* a = new TestEdit(f, f, PaneAt(0, 0, 50, 20));
  auto* outer = new TestPanel(f, PaneAt(0, 30, 200, 120));
  outer->TabStop = 1;
  auto* inner = new TestPanel(outer, PaneAt(0, 0, 150, 100));
  inner->TabStop = 1;
  auto* p = new TestEdit(f, inner, PaneAt(0, 0, 50, 20));
  auto* q = new TestEdit(f, inner, PaneAt(0, 30, 50, 20));
  auto* b = new TestEdit(f, f, PaneAt(0, 160, 50, 20));
  ShowAndRun(f);
  LCommander::SwitchTarget(a);
  for (TWinControl* next : std::initializer_list<TWinControl*>{p, q, b, a}) EXPECT_EQ(Tab(), next);
  for (TWinControl* next : std::initializer_list<TWinControl*>{b, q, p, a}) EXPECT_EQ(Tab(true), next);
}

TEST_F(Forms, AnExitHandlerThatMovesTheFocusWins) {
  TForm* f = NewForm();
  auto* a = new TestEdit(f, f, PaneAt(0, 0, 50, 20));
  auto* b = new TestEdit(f, f, PaneAt(0, 30, 50, 20));
  auto* c = new TestEdit(f, f, PaneAt(0, 60, 50, 20));
  struct Handler {
    TestEdit* to;
    void Exit(TObject*) {
      TComponent::SetActiveControl(to);
      LCommander::SwitchTarget(to);
    }
  } h{c};
  a->OnExit = NotifyEventHandler(&h, &Handler::Exit);
  ShowAndRun(f);
  LCommander::SwitchTarget(a);
  host.Key(kVK_Tab, U'\t');
  Run();
  EXPECT_EQ(LCommander::GetTarget(), c);
  (void)b;
}

TEST_F(Forms, AlignmentTopBottomAndClientInAContainer) {
  TForm* f = NewForm();
  // The client pane comes first: the order of the client pane does not matter.
  for (bool clientFirst : {true, false}) {
    auto* panel = new TestPanel(f, PaneAt(0, 0, 200, 100));
    TestPane* client = clientFirst ? new TestPane(panel, PaneAt(5, 5, 10, 10)) : nullptr;
    auto* top = new TestPane(panel, PaneAt(0, 50, 30, 20));
    auto* hidden = new TestPane(panel, PaneAt(0, 0, 30, 40));
    hidden->Visible = false;
    auto* bottom = new TestPane(panel, PaneAt(0, 0, 30, 30));
    if (!client) client = new TestPane(panel, PaneAt(5, 5, 10, 10));
    hidden->Align = alTop;
    top->Align = alTop;
    bottom->Align = alBottom;
    client->Align = alClient;
    Rect r;
    client->CalcLocalFrameRect(r);
    EXPECT_EQ(r, MakeRect(0, 20, 200, 70)) << "client first " << clientFirst;
    top->CalcLocalFrameRect(r);
    EXPECT_EQ(r, MakeRect(0, 0, 200, 20));
    bottom->CalcLocalFrameRect(r);
    EXPECT_EQ(r, MakeRect(0, 70, 200, 100));
    // Showing the hidden top pane makes room for it.
    hidden->Visible = true;
    client->CalcLocalFrameRect(r);
    EXPECT_EQ(r, MakeRect(0, 60, 200, 70));
    // Left and right; a size set on any sub-pane re-aligns.
    auto* left = new TestPane(panel, PaneAt(0, 0, 25, 5));
    left->Align = alLeft;
    client->CalcLocalFrameRect(r);
    EXPECT_EQ(r, MakeRect(25, 60, 200, 70));
    left->Width = 40;
    client->CalcLocalFrameRect(r);
    EXPECT_EQ(r, MakeRect(40, 60, 200, 70));
    // An aligned control stays where alignment put it.
    client->Left = 3;
    EXPECT_EQ(client->Left, 40);
    delete panel;
  }
}

TEST_F(Forms, ControlProperties) {
  TForm* f = NewForm();
  auto* c = new TestPane(f, PaneAt(10, 20, 120, 40));
  EXPECT_EQ(c->Left, 10);
  EXPECT_EQ(c->Top, 20);
  TRect cr = c->ClientRect;
  EXPECT_EQ(cr, (TRect{0, 0, 40, 120}));
  c->Left = 15;
  EXPECT_EQ(c->Left, 15);
  std::string long_caption(300, 'x');
  c->Caption = long_caption.c_str();
  EXPECT_EQ(AnsiString(c->Caption).Length(), 300);
  c->Text = "hello";
  char buf[4];
  EXPECT_EQ(c->GetTextBuf(buf, 3), 3);
  EXPECT_STREQ(buf, "hel");
  c->Tag = 77;
  EXPECT_EQ(c->GetUserCon(), 77);
  c->SetUserCon(5);
  EXPECT_EQ(c->Tag, 5);
  // The colour word; setting the same colour again does not refresh.
  c->Color = 0x00123456ul;
  EXPECT_EQ(c->Color, 0x00123456ul);
  ShowAndRun(f);
  c->Color = 0x00123456ul;
  EXPECT_FALSE(f->GetMacWindow()->NeedsUpdate());
  c->Color = 0x00FF0000ul;
  EXPECT_TRUE(f->GetMacWindow()->NeedsUpdate());
  // Points: a control's own coordinates from the screen's and back.
  TPoint screen = c->ClientToScreen(TPoint{1, 2});
  Rect b;
  f->GetGlobalBounds(b);
  EXPECT_EQ(screen, (TPoint{b.left + 15 + 1, b.top + 20 + 2}));
  EXPECT_EQ(c->ScreenToClient(screen), (TPoint{1, 2}));
}

TEST_F(Forms, FormsFromLayoutsAndInCode) {
  ResourceStore::SetText(ResKind::kLayout, 3001,
                         "object wind\nwindow title=\"Demo\" bounds=100,100,300,200\nbegin\n"
                         "object TBUT\npane id=5001 size=70,20 at=10,10 user=42\ncontrol title=\"OK\"\nstring \"OKButton\"\n"
                         "end\n");
  auto* f = new TForm(nullptr, 3001);
  forms.push_back(f);
  auto* ok = f->BindPane<TButton>(5001);
  EXPECT_EQ(ok->Name, AnsiString("OKButton"));
  EXPECT_EQ(ok->Owner, static_cast<TComponent*>(f));
  EXPECT_EQ(ok->Tag, 42);
  EXPECT_EQ(f->GetDescriptor(), "Demo");
  EXPECT_THROW(f->BindPane<TButton>(5002), LException);
  EXPECT_EQ(f->FindComponent("OKButton"), ok);
  // Frame arithmetic with the off-screen host's title bar and border.
  EXPECT_EQ(f->ClientWidth, 200);
  EXPECT_EQ(f->ClientHeight, 100);
  EXPECT_EQ(f->Width, 202);
  EXPECT_EQ(f->Height, 100 + HostWindow::kTitleBarHeight + 1);
  EXPECT_EQ(f->Left, 99);
  EXPECT_EQ(f->Top, 100 - HostWindow::kTitleBarHeight);
  f->Left = 0;
  Rect b;
  f->GetGlobalBounds(b);
  EXPECT_EQ(b.left, 1);
  // Size limits.
  f->SetProperty_MaxWidth(0);
  Rect limits;
  f->GetMinMaxSize(limits);
  EXPECT_EQ(limits.right, 16000);
  EXPECT_EQ(f->GetProperty_MaxWidth(), 0);
  f->SetProperty_MinHeight(200);
  EXPECT_EQ(f->Height, 200);
  EXPECT_EQ(f->GetProperty_MinHeight(), 200);
  // Border style 7: stored, no attribute change.
  uint32_t before = f->GetAttributes();
  f->BorderStyle = 7;
  EXPECT_EQ(f->BorderStyle, 7);
  EXPECT_EQ(f->GetAttributes(), before);
  f->BorderStyle = 0;
  EXPECT_FALSE(f->GetCloseBox());
  EXPECT_EQ(f->GetAttributes(), 0x28620000u);
  f->BorderStyle = 2;
  EXPECT_TRUE(f->GetCloseBox());
  EXPECT_THROW(f->Print(), LException);
  // The form's image: its pixels as drawn, the window's colour where
  // nothing else is.
  f->Color = 0x000000FFul;
  f->Show();
  std::unique_ptr<Graphics::TBitmap> image(f->GetFormImage());
  Rect ib;
  image->GetBoundsRect(ib);
  EXPECT_EQ(ib, MakeRect(0, 0, f->ClientWidth, f->ClientHeight));
  PixMapHandle px = GetGWorldPixMap(image->GetGWorldPtr());
  EXPECT_EQ(px->at(150, 90) & 0xF8F8F8, 0xF80000u);
  // A form in code comes up at the initial bounds.
  TForm* code = NewForm();
  code->GetGlobalBounds(b);
  EXPECT_EQ(b, MakeRect(80, 50, 400, 290));
  // A layout naming a class nobody registered builds no form.
  ResourceStore::SetText(ResKind::kLayout, 3002, "object wind\nwindow\nbegin\nobject NONE\nend\n");
  EXPECT_THROW(TForm(nullptr, 3002), LException);
  EXPECT_THROW(TForm(nullptr, 3999), LException);
}

// Handlers of a modal form.
struct ModalHandlers {
  Log log;
  TForm* form = nullptr;
  int vetoes = 0;
  int action = caHide;
  void OKClick(TObject*) {
    log.add("click");
    form->ModalResult = 2;
  }
  void CloseQuery(TObject*, bool& canClose) {
    log.add("query " + std::to_string(form->ModalResult));
    if (vetoes > 0) {
      --vetoes;
      canClose = false;
    }
  }
  void Close(TObject*, int& a) {
    log.add("close");
    a = action;
  }
  void Show(TObject*) { log.add("show"); }
  void Hide(TObject*) { log.add("hide"); }
};

TEST_F(Forms, ShowModalEndsOnModalResultUnlessTheCloseQueryVetoes) {
  TForm* f = NewForm();
  auto* ok = new TButton(f);
  ok->Parent = f;
  ModalHandlers h;
  h.form = f;
  h.vetoes = 1;
  ok->OnClick = NotifyEventHandler(&h, &ModalHandlers::OKClick);
  f->OnCloseQuery = CloseQueryEventHandler(&h, &ModalHandlers::CloseQuery);
  f->OnShow = NotifyEventHandler(&h, &ModalHandlers::Show);
  f->OnHide = NotifyEventHandler(&h, &ModalHandlers::Hide);
  Clicker clicker(&host, f, CentreOf(ok), 2);
  EXPECT_EQ(f->ShowModal(), 2);
  EXPECT_EQ(h.log.joined(), "show click query 2 click query 2 hide");
  EXPECT_FALSE(f->IsVisible());
  EXPECT_FALSE(f->IsModal());
}

TEST_F(Forms, HidingAModalFormEndsItWithItsResult) {
  TForm* f = NewForm();
  struct Hider : LPeriodical {
    TForm* form;
    void SpendTime(const EventRecord&) override { form->Hide(); }
  } hider;
  hider.form = f;
  hider.StartRepeating();
  EXPECT_EQ(f->ShowModal(), 0);
}

// Ends a modal run that would otherwise never end (the loop before it took
// an answer of its own), so that such a fault fails the test rather than
// hanging it: after `passes` passes it sets the result 99.
struct Runaway : LPeriodical {
  TForm* form;
  int passes = 0, limit;
  Runaway(TForm* f, int n) : form(f), limit(n) { StartRepeating(); }
  void SpendTime(const EventRecord&) override {
    if (++passes == limit) form->ModalResult = 99;
  }
};

// Off screen nobody answers: a modal form with nothing scripted waits (its
// loop sleeps between passes, so time passes on), then takes only an answer
// that changes nothing: it writes its message and the answer to the
// standard error and presses its cancel button (or a button captioned
// Cancel), or OK where OK is its only button. A form without either (Yes
// and No, its cancel button disabled) is refused: it writes the buttons it
// offers, ends unanswered with 0, and nothing of it is pressed.
TEST_F(Forms, AModalFormNobodyAnswersTakesOnlyAnAnswerThatChangesNothing) {
  struct Case {
    const char *first, *second;  // captions (null: no second button)
    bool cancel, defaultButton, cancelEnabled;
    int result;
    const char* said;
  };
  for (const Case& c : {Case{"Yes", "No", true, true, true, 2, "Asked: A question [No]\n"},
                        Case{"Yes", "No", false, true, true, 0, "Asked: A question [Yes] [No] refused: nobody to answer\n"},
                        Case{"Yes", "No", true, true, false, 0, "Asked: A question [Yes] [No] refused: nobody to answer\n"},
                        Case{"Yes", "No", false, false, true, 0, "Asked: A question [Yes] [No] refused: nobody to answer\n"},
                        Case{"Go", "Cancel", false, true, true, 2, "Asked: A question [Cancel]\n"},
                        Case{"OK", nullptr, false, true, true, 1, "Asked: A question [OK]\n"},
                        Case{"Go", nullptr, false, true, true, 0, "Asked: A question [Go] refused: nobody to answer\n"}}) {
    SCOPED_TRACE(c.said);
    TForm* f = NewForm();
    f->SetDescriptor("Asked");
    auto* label = new TLabel(f);
    label->Parent = f;
    label->Caption = "A question";
    struct H {
      TForm* form;
      int pressed = 0;
      void Yes(TObject*) {
        ++pressed;
        form->ModalResult = 1;
      }
      void No(TObject*) {
        ++pressed;
        form->ModalResult = 2;
      }
    } h{f};
    auto* yes = new TButton(f);
    yes->Parent = f;
    yes->Caption = c.first;
    yes->OnClick = NotifyEventHandler(&h, &H::Yes);
    if (c.second) {
      auto* no = new TButton(f);
      no->Parent = f;
      no->Caption = c.second;
      no->OnClick = NotifyEventHandler(&h, &H::No);
      no->Enabled = c.cancelEnabled;
      if (c.cancel) no->Cancel = true;
    }
    if (c.defaultButton) yes->Default = true;
    // The idle work of an application that left its sleep time at 0.
    app->SetSleepTime(0);
    Runaway runaway(f, 100000);
    const uint32_t start = host.TickCount();
    testing::internal::CaptureStderr();
    const int result = f->ShowModal();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(f->Unanswered(), c.result == 0);
    EXPECT_EQ(h.pressed, c.result == 0 ? 0 : 1);
    // Each idle pass slept: time went on at least as far as the answer's
    // wait, in few passes.
    EXPECT_GE(host.TickCount() - start, LApplication::kUnansweredTicks);
    EXPECT_LE(runaway.passes, int(LApplication::kUnansweredTicks / LApplication::kModalSleepTicks) + 20);
    EXPECT_FALSE(f->IsVisible());
  }
}

// A form that stays up after its own answer (its cancel button's handler
// keeps it open) still ends, as cancelled.
TEST_F(Forms, AModalFormThatRefusesItsOwnAnswerEndsCancelled) {
  TForm* f = NewForm();
  auto* stay = new TButton(f);
  stay->Parent = f;
  stay->Caption = "Stay";
  stay->Cancel = true;
  int pressed = 0;
  struct H {
    int* pressed;
    void Click(TObject*) { ++*pressed; }
  } h{&pressed};
  stay->OnClick = NotifyEventHandler(&h, &H::Click);
  Runaway runaway(f, 100000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(f->ShowModal(), idCancel);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Stay]\n");
  EXPECT_EQ(pressed, 1);
}

// An answer scripted by the test (an event, however late it comes within
// the wait) is the one taken; nothing is written.
TEST_F(Forms, AScriptedAnswerIsTakenEvenWhenItComesLate) {
  TForm* f = NewForm();
  auto* ok = new TButton(f);
  ok->Parent = f;
  ok->Cancel = true;
  struct H {
    TForm* form;
    void Click(TObject*) { form->ModalResult = 7; }
  } h{f};
  ok->OnClick = NotifyEventHandler(&h, &H::Click);
  struct Late : LPeriodical {
    OffscreenHost* host;
    TForm* form;
    TButton* button;
    uint32_t at;
    void SpendTime(const EventRecord&) override {
      if (host->TickCount() < at || host->pending() != 0) return;
      StopRepeating();
      host->Click(form->GetMacWindow(), CentreOf(button));
    }
  } late;
  late.host = &host;
  late.form = f;
  late.button = ok;
  late.at = host.TickCount() + LApplication::kUnansweredTicks - 100;
  late.StartRepeating();
  testing::internal::CaptureStderr();
  EXPECT_EQ(f->ShowModal(), 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// An action posted in a modal form that has no undoer is dropped, not
// swallowed by the form and lost.
TEST_F(Forms, AnActionPostedInAModalFormWithoutAnUndoerIsDeleted) {
  struct Noted : LAction {
    bool* gone;
    explicit Noted(bool* g) : LAction("Typing"), gone(g) {}
    ~Noted() override { *gone = true; }
  };
  TForm* f = NewForm();
  auto* field = new TEdit(f);
  field->Parent = f;
  struct Poster : LPeriodical {
    TForm* form;
    TEdit* field;
    bool gone = false;
    void SpendTime(const EventRecord&) override {
      StopRepeating();
      field->PostAction(new Noted(&gone));
      form->ModalResult = 1;
    }
  } poster;
  poster.form = f;
  poster.field = field;
  poster.StartRepeating();
  EXPECT_EQ(f->ShowModal(), 1);
  EXPECT_TRUE(poster.gone);
}

TEST_F(Forms, CloseActions) {
  for (int action : {caNone, caHide, caFree, caMinimize}) {
    TForm* f = NewForm();
    ModalHandlers h;
    h.form = f;
    h.action = action;
    f->OnClose = CloseEventHandler(&h, &ModalHandlers::Close);
    ShowAndRun(f);
    f->Close();
    if (action == caFree) {
      EXPECT_EQ(TForm::sDeletedForm, f);
      Forget(f);
    } else {
      EXPECT_EQ(f->IsVisible(), action == caNone) << action;
    }
  }
  // A close query that refuses stops everything; so does CloseQuery.
  TForm* f = NewForm();
  ModalHandlers h;
  h.form = f;
  h.vetoes = 1;
  f->OnCloseQuery = CloseQueryEventHandler(&h, &ModalHandlers::CloseQuery);
  f->OnClose = CloseEventHandler(&h, &ModalHandlers::Close);
  ShowAndRun(f);
  f->Close();
  EXPECT_TRUE(f->IsVisible());
  EXPECT_EQ(h.log.joined(), "query 0");
  struct Stubborn : TForm {
    using TForm::TForm;
    bool CloseQuery() override { return false; }
  };
  auto* s = new Stubborn(nullptr);
  forms.push_back(s);
  s->OnCloseQuery = CloseQueryEventHandler(&h, &ModalHandlers::CloseQuery);
  s->Show();
  s->Close();
  EXPECT_TRUE(s->IsVisible());
  EXPECT_EQ(h.log.joined(), "query 0");
  // Release closes the window whatever OnClose says.
  h.action = caNone;
  s->OnClose = CloseEventHandler(&h, &ModalHandlers::Close);
  s->Release();
  EXPECT_EQ(TForm::sDeletedForm, static_cast<TForm*>(s));
  Forget(s);
}

TEST_F(Forms, TheCloseBoxPressesTheCancelButtonWhenAsked) {
  TForm* f = NewForm();
  auto* cancel = new TButton(f);
  cancel->Parent = f;
  Log log;
  struct H {
    Log* log;
    void Click(TObject*) { log->add("cancel"); }
  } h{&log};
  cancel->OnClick = NotifyEventHandler(&h, &H::Click);
  cancel->Cancel = true;
  f->CloseBoxCancels = 1;
  ShowAndRun(f);
  host.CloseBox(f->GetMacWindow());
  Run();
  EXPECT_EQ(log.joined(), "cancel");
  EXPECT_TRUE(f->IsVisible());
  cancel->Enabled = false;
  host.CloseBox(f->GetMacWindow());
  Run();
  EXPECT_EQ(log.joined(), "cancel");
  EXPECT_TRUE(f->IsVisible());
  // Setting Cancel clears CloseBoxCancels; then the close box closes (hides).
  cancel->Cancel = true;
  EXPECT_EQ(f->CloseBoxCancels, 0);
  host.CloseBox(f->GetMacWindow());
  Run();
  EXPECT_FALSE(f->IsVisible());
}

TEST_F(Forms, CancelAndDefaultRegisterWithTheForm) {
  TForm* f = NewForm();
  auto* one = new TButton(f);
  auto* two = new TButton(f);
  one->Parent = f;
  EXPECT_FALSE(one->Cancel);
  EXPECT_FALSE(one->Default);
  one->Cancel = true;
  two->Cancel = true;
  EXPECT_EQ(f->CancelButton, two);
  one->Cancel = false;
  EXPECT_EQ(f->CancelButton, two);
  two->Default = true;
  EXPECT_EQ(f->DefaultButton, two);
  EXPECT_TRUE(two->Default);
  delete two;
  EXPECT_EQ(f->DefaultButton, nullptr);
  EXPECT_EQ(f->CancelButton, nullptr);
}

TEST_F(Forms, ReturnAndEscapePressTheDefaultAndCancelButtons) {
  TForm* f = NewForm();
  auto* edit = new TestEdit(f, f, PaneAt(0, 0, 80, 20));
  auto* ok = new TButton(f);
  ok->Parent = f;
  auto* cancel = new TButton(f);
  cancel->Parent = f;
  Log log;
  struct H {
    Log* log;
    void OK(TObject*) { log->add("ok"); }
    void Cancel(TObject*) { log->add("cancel"); }
    void Exit(TObject*) { log->add("exit"); }
    void Press(TObject*, char& k) { log->add(std::string("press ") + std::to_string(int(k))); }
  } h{&log};
  ok->OnClick = NotifyEventHandler(&h, &H::OK);
  cancel->OnClick = NotifyEventHandler(&h, &H::Cancel);
  edit->OnExit = NotifyEventHandler(&h, &H::Exit);
  edit->OnKeyPress = KeyPressEventHandler(&h, &H::Press);
  ok->Default = true;
  cancel->Cancel = true;
  ShowAndRun(f);
  LCommander::SwitchTarget(edit);
  TComponent::SetActiveControl(edit);
  host.Key(kVK_Return, U'\r');
  Run();
  EXPECT_EQ(log.joined(), "exit ok");
  log.lines.clear();
  host.Key(kVK_Escape, 0);
  host.Key(kVK_ANSI_Period, U'.', cmdKey);
  Run();
  EXPECT_EQ(log.joined(), "cancel cancel");
  log.lines.clear();
  // A control that wants Return gets it.
  TComponent::SetActiveControl(edit);
  edit->WantReturns = 1;
  host.Key(kVK_ANSI_KeypadEnter, 0);
  Run();
  EXPECT_EQ(log.joined(), "press 3");
  log.lines.clear();
  // No default button and an active control: Return is used up.
  edit->WantReturns = 0;
  ok->Default = false;
  host.Key(kVK_Return, U'\r');
  Run();
  EXPECT_EQ(log.joined(), "");
  // A disabled cancel button: nothing, but it became the active control.
  cancel->Enabled = false;
  TComponent::SetActiveControl(nullptr);
  host.Key(kVK_Escape, 0);
  Run();
  EXPECT_EQ(log.joined(), "");
  EXPECT_EQ(TComponent::GetActiveControl(), cancel);
}

// A key whose handler closes and frees its form (a window that closes at
// the first key) goes no further: the control it was typed into is gone.
TEST_F(Forms, AKeyWhoseHandlerFreesItsFormEndsThere) {
  TForm* f = NewForm();
  auto* edit = new TestEdit(f, f, PaneAt(0, 0, 80, 20));
  struct H {
    TForm* form;
    void Press(TObject*, char&) { form->Close(); }
    void Close(TObject*, int& action) { action = caFree; }
  } h{f};
  edit->OnKeyPress = KeyPressEventHandler(&h, &H::Press);
  f->OnClose = CloseEventHandler(&h, &H::Close);
  ShowAndRun(f);
  LCommander::SwitchTarget(edit);
  TComponent::SetActiveControl(edit);
  host.Key(kVK_ANSI_A, U'a');
  Run();
  EXPECT_EQ(TForm::sDeletedForm, f);
  Forget(f);
}

// Return typed into a window that another has since displaced goes to the
// control with that window's keys, not to the new window's active control
// (which would use it up: no default button there).
TEST_F(Forms, ReturnTypedIntoADisplacedWindowGoesToItsControl) {
  host.set_follows_typing(true);
  TForm* typed = NewForm();
  auto* line = new TestEdit(typed, typed, PaneAt(0, 0, 80, 20));
  line->WantReturns = 1;
  Log log;
  struct H {
    Log* log;
    void Press(TObject*, char& k) { log->add("press " + std::to_string(int(k))); }
  } h{&log};
  line->OnKeyPress = KeyPressEventHandler(&h, &H::Press);
  ShowAndRun(typed);
  LCommander::SwitchTarget(line);
  TComponent::SetActiveControl(line);
  TForm* other = NewForm();
  auto* field = new TestEdit(other, other, PaneAt(0, 0, 80, 20));
  ShowAndRun(other);
  other->Select();
  Run();
  LCommander::SwitchTarget(field);
  TComponent::SetActiveControl(field);
  ASSERT_TRUE(other->IsActive());
  for (char32_t c : {U'a', U'\r'}) {
    EventRecord e;
    e.what = keyDown;
    e.window = typed->GetMacWindow();
    e.character = c;
    e.message = uint8_t(c) | uint32_t(c == U'\r' ? kVK_Return : kVK_ANSI_A) << 8;
    host.PostEvent(e);
  }
  Run();
  EXPECT_EQ(log.joined(), "press 97 press 13");
}

TEST_F(Forms, FunctionKeysGoToHandleFunctionKey) {
  TForm* f = NewForm();
  ShowAndRun(f);
  host.Key(kVK_F5, 0, shiftKey);
  host.Key(kVK_F1, 0);
  host.Key(kVK_F15, 0);
  Run();
  EXPECT_EQ(app->functionKeys, (std::vector<int>{4, 0, 14}));
  EXPECT_EQ(app->lastModifiers & shiftKey, 0);
  AnsiString s("keep");
  app->GetFunctionKeyText(15, 0, s);
  EXPECT_EQ(s, AnsiString("keep"));
  app->SetFunctionKeyText(3, 1, "shifted F4");
  app->GetFunctionKeyText(3, 1, s);
  EXPECT_EQ(s, AnsiString("shifted F4"));
  app->GetFunctionKeyText(3, 0, s);
  EXPECT_EQ(s, AnsiString(""));
}

TEST_F(Forms, TheApplicationObject) {
  // ProcessMessages: one pass when nothing waits, at most 100 with a flood.
  struct Counter : LPeriodical {
    int passes = 0;
    void SpendTime(const EventRecord&) override { ++passes; }
  } counter;
  counter.StartRepeating();
  app->ProcessMessages();
  EXPECT_EQ(counter.passes, 1);
  for (int i = 0; i < 150; ++i) host.Key(kVK_ANSI_A, U'a');
  counter.passes = 0;
  app->ProcessMessages();
  EXPECT_EQ(counter.passes, 100);
  counter.StopRepeating();
  Run();
  // Command keys with a menu bar: Q and I mean quit and context help when no
  // item has them.
  ResourceStore::SetText(ResKind::kMenu, 129, "menu 129 \"File\"\nitem \"Go\" cmd=1001 key=G\n");
  ResourceStore::SetText(ResKind::kMenuBar, 128, "menubar 128\nmenu 129\n");
  app->MakeMenuBar();
  EXPECT_EQ(app->GetCurrentMenuBarHandle(), app->GetMenuBar());
  TForm* f = NewForm();
  ShowAndRun(f);
  EXPECT_EQ(app->GetFrontForm(), f);
  host.Key(kVK_ANSI_I, U'i', cmdKey);
  host.Key(kVK_ANSI_Q, U'Q', cmdKey);
  Run();
  EXPECT_EQ(app->commands, (std::vector<CommandT>{13202, cmd_Quit}));
  EXPECT_EQ(app->GetState(), programState_Quitting);
  // The screen and the mouse.
  EXPECT_EQ(Screen->ScreenWidth, 1024);
  EXPECT_EQ(Screen->ScreenHeight, 768);
  host.MouseMoved(f->GetMacWindow(), MakePoint(5, 6));
  Run();
  Rect b;
  f->GetGlobalBounds(b);
  EXPECT_EQ(Mouse->CursorPos, (TPoint{b.left + 5, b.top + 6}));
}

struct MouseHandlers {
  Log log;
  void Down(TObject*, TMouseButton, TShiftState, int x, int y) {
    log.add("down " + std::to_string(x) + "," + std::to_string(y));
  }
  void Up(TObject*, TMouseButton, TShiftState, int x, int y) {
    log.add("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click(TObject*) { log.add("click"); }
  void DblClick(TObject*) { log.add("dblclick"); }
  void Move(TObject* sender, TShiftState, int x, int y) {
    log.add(std::string(dynamic_cast<TComponent*>(sender)->Name.view()) + " move " + std::to_string(x) + "," +
            std::to_string(y));
  }
  void Enter(TObject* sender) { log.add(std::string(dynamic_cast<TComponent*>(sender)->Name.view()) + " enter"); }
  void Exit(TObject* sender) { log.add(std::string(dynamic_cast<TComponent*>(sender)->Name.view()) + " exit"); }
  void CloseOnDown(TObject*, TMouseButton, TShiftState, int, int) {
    log.add("closing");
    closing->Release();
    log.add(TForm::sDeletedForm == closing ? "closed early" : "not yet");
  }
  TForm* closing = nullptr;
};

TEST_F(Forms, AButtonClickRaisesDownThenTheMadeUpClickAndUp) {
  TForm* f = NewForm();
  auto* b = new TButton(f);
  b->Parent = f;
  b->Left = 20;
  b->Top = 10;
  MouseHandlers h;
  b->OnMouseDown = MouseEventHandler(&h, &MouseHandlers::Down);
  b->OnMouseUp = MouseEventHandler(&h, &MouseHandlers::Up);
  b->OnClick = NotifyEventHandler(&h, &MouseHandlers::Click);
  ShowAndRun(f);
  host.Click(f->GetMacWindow(), MakePoint(25, 15));
  Run();
  EXPECT_EQ(h.log.joined(), "down 5,5 click up 5,5");
  h.log.lines.clear();
  // Released outside: the tracking ends outside, so no click.
  host.AdvanceTicks(100);
  host.MouseDown(f->GetMacWindow(), MakePoint(25, 15));
  host.MouseMoved(f->GetMacWindow(), MakePoint(200, 150));
  host.MouseUp(f->GetMacWindow(), MakePoint(200, 150));
  Run();
  EXPECT_EQ(h.log.joined(), "down 5,5 up 180,140");
}

TEST_F(Forms, ADoubleClickRaisesOnDblClickAtTheSecondPress) {
  TForm* f = NewForm();
  auto* list = new TestPane(f, PaneAt(10, 10, 100, 100));
  MouseHandlers h;
  list->OnClick = NotifyEventHandler(&h, &MouseHandlers::Click);
  list->OnDblClick = NotifyEventHandler(&h, &MouseHandlers::DblClick);
  ShowAndRun(f);
  host.Click(f->GetMacWindow(), MakePoint(50, 50));
  host.Click(f->GetMacWindow(), MakePoint(51, 50));
  Run();
  EXPECT_EQ(h.log.joined(), "click dblclick");
  // Pressing on it and releasing elsewhere raises no click.
  h.log.lines.clear();
  host.AdvanceTicks(100);
  list->OnMouseUp = MouseEventHandler(&h, &MouseHandlers::Up);
  host.MouseDown(f->GetMacWindow(), MakePoint(50, 50));
  host.MouseUp(f->GetMacWindow(), MakePoint(150, 150));
  Run();
  EXPECT_EQ(h.log.joined(), "up 140,140");
}

TEST_F(Forms, ClickingAnotherEditMovesTheFocusThenRaisesMouseDown) {
  TForm* f = NewForm();
  auto* one = new TestEdit(f, f, PaneAt(0, 0, 80, 20));
  auto* two = new TestEdit(f, f, PaneAt(0, 40, 80, 20));
  one->Name = "one";
  two->Name = "two";
  MouseHandlers h;
  for (TestEdit* e : {one, two}) {
    e->OnEnter = NotifyEventHandler(&h, &MouseHandlers::Enter);
    e->OnExit = NotifyEventHandler(&h, &MouseHandlers::Exit);
  }
  two->OnMouseDown = MouseEventHandler(&h, &MouseHandlers::Down);
  ShowAndRun(f);
  host.Click(f->GetMacWindow(), MakePoint(10, 10));
  Run();
  h.log.lines.clear();
  host.AdvanceTicks(100);
  host.Click(f->GetMacWindow(), MakePoint(10, 50));
  Run();
  EXPECT_EQ(h.log.joined(), "one exit two enter down 10,10");
  EXPECT_EQ(LCommander::GetTarget(), two);
}

TEST_F(Forms, ACloseAskedForDuringTheClickHappensWhenTheClickEnds) {
  TForm* f = NewForm();
  auto* pane = new TestPane(f, PaneAt(0, 0, 50, 50));
  MouseHandlers h;
  h.closing = f;
  pane->OnMouseDown = MouseEventHandler(&h, &MouseHandlers::CloseOnDown);
  ShowAndRun(f);
  host.Click(f->GetMacWindow(), MakePoint(10, 10));
  Run();
  EXPECT_EQ(h.log.joined(), "closing not yet");
  EXPECT_EQ(TForm::sDeletedForm, f);
  Forget(f);
}

TEST_F(Forms, MouseMovesGoToThePressedComponentAndCursorsFollowTheTable) {
  TForm* f = NewForm();
  auto* a = new TestPane(f, PaneAt(0, 0, 50, 50));
  auto* b = new TestPane(f, PaneAt(100, 0, 50, 50));
  a->Name = "a";
  b->Name = "b";
  MouseHandlers h;
  a->OnMouseMove = MouseMoveEventHandler(&h, &MouseHandlers::Move);
  b->OnMouseMove = MouseMoveEventHandler(&h, &MouseHandlers::Move);
  a->OnMouseDown = MouseEventHandler(&h, &MouseHandlers::Down);
  b->Cursor = 14;
  ShowAndRun(f);
  host.MouseDown(f->GetMacWindow(), MakePoint(10, 10));
  Run();
  host.MouseMoved(f->GetMacWindow(), MakePoint(120, 20));
  Run();
  host.MouseUp(f->GetMacWindow(), MakePoint(120, 20));
  host.MouseMoved(f->GetMacWindow(), MakePoint(121, 20));
  Run();
  EXPECT_EQ(h.log.joined(), "down 10,10 a move 120,20 b move 21,20");
  EXPECT_EQ(host.cursor(), kCursorDrag);
  Screen->Cursor = 10;
  EXPECT_EQ(host.cursor(), kCursorWatch);
  Screen->Cursor = 0;
  EXPECT_EQ(host.cursor(), kCursorDrag);
  // The table: its size and a few rows.
  EXPECT_EQ(kCursorTable.size(), 20u);
  EXPECT_EQ(kCursorTable[14].resourceID, 141);
  EXPECT_EQ(kCursorTable[19].hostShape, kCursorHand);
  EXPECT_EQ(HostCursorOf(12), kCursorWatch);
  EXPECT_EQ(HostCursorOf(42), kCursorArrow);
}

struct DragHandlers {
  Log log;
  TDragObject* given = nullptr;
  TObject* source = nullptr;
  bool accept = true;
  void Start(TObject*, TDragObject*& object) {
    log.add("start");
    object = given;
  }
  void Over(TObject*, TObject* src, int, int, TDragState state, bool& acc) {
    log.add("over " + std::to_string(int(state)));
    source = src;
    acc = accept;
  }
  void Drop(TObject*, TObject* src, int x, int y) {
    log.add("drop " + std::to_string(x) + "," + std::to_string(y));
    source = src;
  }
  void End(TObject*, TObject* target, int, int) { log.add(target ? "end on target" : "end nowhere"); }
};

TEST_F(Forms, ADragBetweenControls) {
  TForm* f = NewForm();
  auto* from = new TestPane(f, PaneAt(0, 0, 50, 50));
  auto* to = new TestPane(f, PaneAt(100, 0, 50, 50));
  DragHandlers h;
  from->DragMode = 1;
  from->OnStartDrag = StartDragEventHandler(&h, &DragHandlers::Start);
  from->OnEndDrag = EndDragEventHandler(&h, &DragHandlers::End);
  to->OnDragOver = DragOverEventHandler(&h, &DragHandlers::Over);
  to->OnDragDrop = DragDropEventHandler(&h, &DragHandlers::Drop);
  ShowAndRun(f);
  Screen->Cursor = 3;
  HostWindow* w = f->GetMacWindow();
  host.MouseDown(w, MakePoint(10, 10));
  host.MouseMoved(w, MakePoint(30, 10));
  host.MouseMoved(w, MakePoint(110, 10));
  host.MouseMoved(w, MakePoint(120, 10));
  host.MouseUp(w, MakePoint(120, 12));
  Run();
  EXPECT_EQ(h.log.joined(), "start over 0 over 2 over 2 drop 20,12 end on target");
  EXPECT_EQ(h.source, from);
  EXPECT_EQ(TControl::sDropTarget, to);
  EXPECT_EQ(int(Screen->Cursor), 3);
  // A drag object given by the handler arrives as the source, and is
  // deleted after the drag; leaving a control says so.
  h.log.lines.clear();
  h.given = new TDragObject;
  TDragObject* given = h.given;
  host.AdvanceTicks(100);
  host.MouseDown(w, MakePoint(10, 10));
  host.MouseMoved(w, MakePoint(110, 10));
  host.MouseMoved(w, MakePoint(200, 150));
  host.MouseUp(w, MakePoint(200, 150));
  Run();
  EXPECT_EQ(h.log.joined(), "start over 0 over 1 end nowhere");
  EXPECT_EQ(h.source, given);
  EXPECT_EQ(int(Screen->Cursor), 3);
  // A control that refuses shows the no-drop cursor and gets no drop.
  h.log.lines.clear();
  h.given = nullptr;
  h.accept = false;
  struct Probe : LPeriodical {
    std::vector<int> cursors;
    void SpendTime(const EventRecord&) override { cursors.push_back(Screen->Cursor); }
  };
  host.AdvanceTicks(100);
  host.MouseDown(w, MakePoint(10, 10));
  host.MouseMoved(w, MakePoint(110, 10));
  host.MouseUp(w, MakePoint(110, 10));
  Run();
  EXPECT_EQ(h.log.joined(), "start over 0 over 1 end nowhere");
  EXPECT_EQ(int(Screen->Cursor), 3);
  // Without OnStartDrag, DragMode 1 does not drag.
  h.log.lines.clear();
  from->OnStartDrag = StartDragEventHandler();
  host.AdvanceTicks(100);
  host.MouseDown(w, MakePoint(10, 10));
  host.MouseMoved(w, MakePoint(110, 10));
  host.MouseUp(w, MakePoint(110, 10));
  Run();
  EXPECT_EQ(h.log.joined(), "");
}

TEST_F(Forms, LabelsSizeThemselvesAndWrap) {
  TForm* f = NewForm();
  auto* label = new TLabel(f);
  label->Parent = f;
  EXPECT_EQ(AnsiString(label->Caption), AnsiString("Label"));
  TextStyle style{systemFont, 12, 0};
  FontInfo fi = MeasureFont(style);
  int line = fi.ascent + fi.descent + fi.leading;
  EXPECT_EQ(label->Width, MeasureText(style, "Label") + 10);
  EXPECT_EQ(label->Height, line);
  label->Caption = "a\r\nb";
  EXPECT_EQ(label->Height, 3 * line);
  EXPECT_EQ(label->GetDescriptor(), "a\rb");
  label->Caption = "";
  EXPECT_EQ(label->Width, 0);
  EXPECT_EQ(label->Height, line);
  // With word wrap the width only grows, to the widest word.
  label->WordWrap = true;
  label->Width = 20;
  label->Caption = "WWWW WWWW";
  int word = MeasureText(style, "WWWW");
  EXPECT_EQ(label->Width, word + 10);
  EXPECT_EQ(label->Height, 2 * line);
  auto lines = label->CaptionLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "WWWW");
  label->Width = 400;
  label->Caption = "WWWW WWWW";
  EXPECT_EQ(label->Width, 400);
  EXPECT_EQ(label->Height, line);
  label->AutoSize = false;
  label->Caption = "a\rb\rc";
  EXPECT_EQ(label->Height, line);
}

}  // namespace
}  // namespace zolt::test
