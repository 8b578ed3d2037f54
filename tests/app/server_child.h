// zolt-server run as a child on a free port of the loopback address, with
// documents of its own, serving clients one after another: for tests of
// remote tasks.
#pragma once

#include <signal.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "app/term_child.h"
#include "support/tempdir.h"

namespace zolt::test {

class ServerChild {
 public:
  // `in_child` runs in the server's process before the program starts (a
  // limit it is to meet).
  explicit ServerChild(const std::string& wssize = "2048", std::function<void()> in_child = {}) {
    Term::Options o;
    o.program = ZOLT_SERVER;
    o.args = {"-port", "0", "-stay_alive", "-wssize", wssize};
    o.with_stderr = true;
    o.env = {{"XDG_DOCUMENTS_DIR", docs_.path()}};
    o.in_child = std::move(in_child);
    term_ = std::make_unique<Term>(o);
    if (!term_->wait_for("\n", 60)) return;
    std::smatch m;
    const std::string& out = term_->output;
    if (std::regex_search(out, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)\n"))) port_ = m[1];
  }
  // Empty when the server did not start.
  const std::string& port() const { return port_; }
  const TempDir& docs() const { return docs_; }
  // The server's process, which runs its clients' interpreters.
  pid_t pid() const { return term_->pid(); }
  bool alive() { return ::kill(term_->pid(), 0) == 0 && term_->read_some(0) >= 0; }
  // What the server has written (its standard output and error), once
  // `text` is among it (false when it is not within the bound).
  bool wait_for(const std::string& text, double seconds = 60) { return term_->wait_for(text, seconds); }
  const std::string& output() const { return term_->output; }

 private:
  TempDir docs_;
  std::unique_ptr<Term> term_;
  std::string port_;
};

}  // namespace zolt::test
