// The environment tests' application: the questions it is asked are noted
// and answered from a queue (OK once the queue is empty), or, when it shows
// its boxes, put to the user in a message box; and a session run from a
// script of steps.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/message_box.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/zolt_app.h"

namespace zolt::test {

class AskingApp : public CZOLT {
 public:
  int AskUser(const char* text, const char* caption, int flags) override {
    asked.push_back(text);
    asked_flags.push_back(flags);
    if (shows_boxes) return CZOLT::AskUser(text, caption, flags);
    if (answers.empty()) return idOK;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<std::string> asked;
  std::vector<int> asked_flags;
  std::deque<int> answers;
  bool shows_boxes = false;
};

// A step of a scripted session: the line to type when the session next waits
// for one (none: an empty line).
using Step = std::function<std::optional<std::string>(TAPLSessionWin&)>;

// Runs the application with the first session typing the steps' lines in
// turn; the session ends when they are done.
inline void RunSteps(CZOLT& app, std::vector<Step> steps) {
  size_t next = 0;
  TAPLSessionWin::sScript = [&](std::string& line) {
    APLShellRegistry* first = APLShellRegistry::First();
    if (next >= steps.size() || !first || !first->SessionWin) return false;
    std::optional<std::string> typed = steps[next++](*first->SessionWin);
    line = typed.value_or("");
    return true;
  };
  app.Run();
  EXPECT_EQ(next, steps.size()) << "the session ended early";
}

}  // namespace zolt::test
