// A fixture for the environment's tools: the application on the off-screen
// host, its first session typing lines from a script of steps, the
// preferences put back afterwards (safety questions off meanwhile), and a
// temporary folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/preferences.h"
#include "ide/asking_app.h"
#include "ide/keyboard/script.h"
#include "ide/shell/environment.h"
#include "platform/offscreen_host.h"
#include "support/tempdir.h"

namespace zolt::test {

struct ScriptedSession : ::testing::Test {
  ScriptedSession() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    saved = prefs;
    prefs.safety = 0;
  }
  ~ScriptedSession() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    is_packaged_ws = false;
    SetCurrentHost(nullptr);
  }
  void Run(std::vector<Step> steps) { RunSteps(app, std::move(steps)); }
  // A step that types the line.
  static Step Type(std::string line) {
    return [line](TAPLSessionWin&) { return std::optional<std::string>(line); };
  }

  OffscreenHost host;
  AskingApp app;
  Prefs saved;
  TempDir dir;
};

}  // namespace zolt::test
