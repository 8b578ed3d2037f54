// TAboutBox: the about box. It shows the product's version line, made from
// the build's version and the interpreter's accounting information, and
// closes at a click anywhere in it.
#pragma once

#include <string>

#include "forms/form.h"
#include "ide/shell/session_bars.h"

namespace zolt {

class TAboutBox : public TForm, public OpensOffSessionBars {
 public:
  static constexpr int16_t kLayoutID = 1007;
  // The box on layout 1007 with the version line in pane 5103 (not shown
  // when the layout has no such pane).
  explicit TAboutBox(TComponent* owner);

  // "Version %d.%d.%d / %d.%2d %s": the application's version, the fifth
  // word of ⎕AI as two numbers, an empty text.
  static std::string VersionLine();

  // A mouse down anywhere closes the box.
  void Click(SMouseDownEvent& e) override;
  void FormClick(TObject* sender);
};

}  // namespace zolt
