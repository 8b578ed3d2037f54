// The environment tests' application: the questions it is asked are noted
// and answered from a queue (OK once the queue is empty).
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "forms/message_box.h"
#include "ide/zolt_app.h"

namespace zolt::test {

class AskingApp : public CZOLT {
 public:
  int AskUser(const char* text, const char*, int) override {
    asked.push_back(text);
    if (answers.empty()) return idOK;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<std::string> asked;
  std::deque<int> answers;
};

}  // namespace zolt::test
