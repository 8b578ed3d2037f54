// TMainForm: the start-up form (layout 1000). Its FormCreate reads the
// preferences and builds the first APL task with its window registry, the
// help object and the session window, prints the banner, tells the windows
// the settings (messages 103, 104, 102, 105, 101), shows itself as the
// splash window for 1500 ms and starts the task. It stays, hidden, for the
// whole run: the owner of the first session window and the holder of the
// APL fonts, which its labels carry and which it lends to the windows
// (apl_font.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"

namespace zolt {

class APLTask;
class TLabel;
class TTimer;
class UrlLauncher;
class HelpPresenter;
class FindDialogState;

class TMainForm : public TForm {
 public:
  static constexpr int16_t kLayoutID = 1000;
  // The text traits of the four APL fonts (texttraits/128 to 131).
  static constexpr int16_t kDialogFontTraits = 128, kTextFontTraits = 129, kStatusFontTraits = 130,
                           kWinTitleFontTraits = 131;
  explicit TMainForm(TComponent* owner);
  ~TMainForm() override;

  void FinishFormLayout();
  void FormCreate(TObject* sender);
  // Hides the splash and shows the first session window once the first
  // shell has its task.
  void TimerTimer(TObject* sender);

  TLabel* mDialogFontControl = nullptr;
  TLabel* mTextFontControl = nullptr;
  TTimer* Timer = nullptr;
  TLabel* mStatusFontControl = nullptr;
  TLabel* mWinTitleFontControl = nullptr;

  // The options the program was started with (given to the preference
  // layer as the command line), and the first task once made.
  static std::vector<std::string> sArguments;
  APLTask* FirstTask() const { return first_task_; }

 private:
  APLTask* first_task_ = nullptr;
  std::unique_ptr<UrlLauncher> launcher_;
  std::unique_ptr<HelpPresenter> presenter_;
  std::unique_ptr<FindDialogState> find_dialog_;
};

}  // namespace zolt
