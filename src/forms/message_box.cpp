// Message boxes: the button set, default and cancel buttons and icon of a
// flag word, the text made to fit the label, and the modal run with the
// keys given back after it; and the OK/Cancel dialog base.
#include "forms/message_box.h"

#include <algorithm>
#include <array>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/form_classes.h"
#include "forms/image.h"
#include "forms/label.h"
#include "host/utf8.h"
#include "platform/host.h"
#include "platform/reanimator.h"

namespace zolt {

namespace {

constexpr PaneIDT kTextPane = 1001;
constexpr PaneIDT kFirstButton = 1002;
constexpr PaneIDT kIconPane = 1005;
constexpr std::size_t kMaxText = 254;
constexpr int kWindowExtra = 76;

// One button of a set: its pane (0 none), caption (null: the layout's) and
// result.
struct ButtonSpec {
  PaneIDT pane;
  const char* caption;
  int result;
};

// The button sets, tested in this order; the first whose bit is in the
// flags decides. Default and cancel are panes (0 none).
struct ButtonSet {
  int bit;
  std::array<ButtonSpec, 3> buttons;
  PaneIDT defaultPane, cancelPane;
};
constexpr std::array<ButtonSet, 6> kButtonSets = {{
    {mbYesNoCancel, {{{1002, nullptr, idYes}, {1003, nullptr, idNo}, {1004, nullptr, idCancel}}}, 1002, 1004},
    {mbAbortRetryIgnore, {{{1002, "Abort", idAbort}, {1003, "Retry", idRetry}, {1004, "Ignore", idIgnore}}}, 1002, 0},
    {mbYesNo, {{{1003, "Yes", idYes}, {1004, "No", idNo}, {0, nullptr, 0}}}, 1003, 0},
    {mbRetryCancel, {{{1003, "Retry", idRetry}, {1004, "Cancel", idCancel}, {0, nullptr, 0}}}, 1003, 1004},
    {mbOKCancel, {{{1003, "Cancel", idCancel}, {1004, "OK", idOK}, {0, nullptr, 0}}}, 1004, 1003},
    {mbOK, {{{1004, "OK", idOK}, {0, nullptr, 0}, {0, nullptr, 0}}}, 1004, 0},
}};

// The default button the default-button bits choose; -1 when they choose
// none of their own (the set's default stands).
PaneIDT chosen_default(int flags) {
  bool three = flags & 0x28, two = flags & 0x16;
  if (flags & mbDefButton1) return three ? 1002 : two ? 1003 : 1004;
  if (flags & mbDefButton2) return three ? 1003 : two ? 1004 : 0;
  if (flags & mbDefButton3) return three ? 1004 : 0;
  if (flags & mbNoDefButton) return 0;
  return -1;
}

// Whether `c` is the pane `p` or a pane inside it. `c` is only compared,
// never used: it may have gone while the box was up.
bool holds(LPane& p, const TComponent* c) {
  if (dynamic_cast<TComponent*>(&p) == c) return true;
  if (auto* view = dynamic_cast<LView*>(&p))
    for (LPane* sub : view->GetSubPanes())
      if (sub && holds(*sub, c)) return true;
  return false;
}

int16_t icon_of(int flags) {
  if (flags & mbIconStop) return 0;
  if (flags & mbIconCaution) return 2;
  if (flags & mbIconNote) return 1;
  if (flags & mbIconQuestion) return 3;
  return -1;
}

}  // namespace

TMessageBox::TMessageBox(TComponent* owner) : TForm(owner, kLayoutID) {}

int TMessageBox::Show(TComponent* owner, const char* text, const char* caption, int flags) {
  auto* box = new TMessageBox(owner);
  int result = 0;
  try {
    result = box->ShowMessage(text, caption, flags);
  } catch (...) {
    if (TForm::sDeletedForm != box) delete box;
    throw;
  }
  // A box closed for good by its own window is gone already.
  if (TForm::sDeletedForm != box) delete box;
  return result;
}

int ShowMessageBox(const char* text, const char* caption, int flags) {
  if (Application) return Application->MessageBox(text, caption, flags);
  // The box's layout and the classes of its panes, which a program without
  // the environment has not registered.
  if (!URegistrar::IsRegistered(TLabel::class_ID)) RegisterFormClasses();
  AddSystemResourceFolder();
  return TMessageBox::Show(nullptr, text, caption, flags);
}

std::string TMessageBox::LabelText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < kMaxText) {
    char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (c == '\r' && j < text.size() && text[j] == '\n') ++j;
    if (j < text.size() && text[j] == '\r') {
      out += "\r\r";
      ++j;
      if (j < text.size() && text[j] == '\n') ++j;
    } else {
      out += ' ';
    }
    i = j;
  }
  if (out.size() > kMaxText) out.resize(kMaxText);
  return out;
}

int TMessageBox::ShowMessage(const char* text, const char* caption, int flags) {
  TComponent* savedActive = TComponent::GetActiveControl();
  TComponent::SetActiveControl(nullptr);
  mFlags = flags;
  mResult = 0;
  for (int i = 0; i < 3; ++i) {
    mButtons[i] = dynamic_cast<TButton*>(FindPaneByID(kFirstButton + i));
    if (!mButtons[i]) throw LException(err_NilPointer);
  }
  auto button = [this](PaneIDT pane) { return pane >= kFirstButton ? mButtons[pane - kFirstButton] : nullptr; };

  DefaultButton = nullptr;
  CancelButton = nullptr;
  for (const ButtonSet& set : kButtonSets) {
    if (!(flags & set.bit)) continue;
    for (const ButtonSpec& spec : set.buttons) {
      TButton* b = button(spec.pane);
      if (!b) continue;
      b->AddListener(this);
      if (spec.caption) b->Caption = spec.caption;
      b->Show();
      b->SetValueMessage(spec.result);
    }
    DefaultButton = button(set.defaultPane);
    CancelButton = button(set.cancelPane);
    break;
  }
  // A cancel button chosen as the default stays the cancel button: Escape
  // presses it as Return does, so that the quit question (Cancel its
  // default) closes on Escape as every dialog with a Cancel does.
  if (PaneIDT chosen = chosen_default(flags); chosen >= 0) DefaultButton = button(chosen);
  if (DefaultButton) DefaultButton->SetDefaultButton(true);

  if (auto* icon = dynamic_cast<TImage*>(FindPaneByID(kIconPane))) icon->SetIconID(icon_of(flags));

  auto* label = dynamic_cast<TLabel*>(FindPaneByID(kTextPane));
  if (!label) throw LException(err_NilPointer);
  const int rightMargin = GetProperty_ClientWidth() - (label->GetProperty_Left() + label->GetProperty_Width());
  label->WordWrap = true;
  label->Text = AnsiString(std::string_view(LabelText(text ? text : "")));
  fit_to_text(*label, rightMargin);

  std::string_view title = caption ? caption : "";
  SetDescriptor(utf8_prefix(title, 255));

  TForm* self = this;
  ShowModal();
  // The keys go back to the control that had them, unless the box's end
  // has given them to another window: the window in front, active again,
  // has put its own control in place. (A control of a window behind it, as
  // zolt's opening window is when a script's box comes before the desktop
  // has given the session window the keys, would use up Return there.)
  auto* now = dynamic_cast<LPane*>(TComponent::GetActiveControl());
  LWindow* keys = now ? now->GetWindow() : nullptr;
  if (!keys || holds(*keys, savedActive)) TComponent::SetActiveControl(savedActive);
  if (sDeletedForm == self) return 0;
  return Unanswered() ? idNoAnswer : mResult;
}

// The label has grown to its widest word: the box widens to hold it, as far
// as the screen allows, and moves left to stay on the screen. Where even
// that is too narrow the label takes the room there is and its text wraps
// inside it, a word wider than the label (a long path) across lines. The
// height follows the label's.
void TMessageBox::fit_to_text(TLabel& label, int rightMargin) {
  const int width = GetProperty_ClientWidth();
  const int frame = GetProperty_Width() - width;
  Host* host = CurrentHost();
  const Rect area = host ? host->ScreenWorkArea() : MakeRect(0, 0, 1024, 768);
  const int most = std::max(width, RectWidth(area) - frame);
  int wanted = std::max(width, label.GetProperty_Left() + label.GetProperty_Width() + rightMargin);
  if (wanted > most) {
    label.SetProperty_Width(most - label.GetProperty_Left() - rightMargin);
    label.FitHeightToWidth();
    wanted = most;
  }
  ResizeWindowTo(int16_t(wanted), int16_t(label.GetProperty_Height() + kWindowExtra));
  const int left = GetProperty_Left();
  if (left + GetProperty_Width() > area.right) SetProperty_Left(std::max(int(area.left), area.right - GetProperty_Width()));
}

void TMessageBox::ListenToMessage(MessageT message, void*) {
  if (message < idOK || message > idNo) return;
  mResult = message;
  ModalResult = -1;
}

TOKBottomDlg::TOKBottomDlg(TComponent* owner, int16_t layoutID) : TForm(owner, layoutID) { FinishFormLayout(); }

void TOKBottomDlg::FinishFormLayout() {
  OKBtn = BindPane<TButton>(5001);
  CancelBtn = BindPane<TButton>(5002);
  OKBtn->OnClick = NotifyEventHandler(this, &TOKBottomDlg::OKBtnClick);
  CancelBtn->OnClick = NotifyEventHandler(this, &TOKBottomDlg::CancelBtnClick);
  DefaultButton = OKBtn;
  CancelButton = CancelBtn;
  OKBtn->SetDefaultButton(true);
  CloseBoxCancels = 1;
}

void TOKBottomDlg::OKBtnClick(TObject*) {}
void TOKBottomDlg::CancelBtnClick(TObject*) {}

}  // namespace zolt
