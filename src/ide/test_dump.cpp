// The test dump: the windows' titles and text taken as the last task ends.
#include "ide/test_dump.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "ide/apl_shell.h"
#include "ide/shell_window.h"
#include "platform/host.h"

namespace zolt {

namespace {

std::string& dump_file() {
  static std::string f;
  return f;
}

std::string& dump_text() {
  static std::string t;
  return t;
}

// The environment windows front to back: the shown ones in the host's
// order, then the hidden ones in registry order.
std::string take_windows() {
  std::vector<TAPLShellWindow*> windows;
  for (APLShellRegistry* s = APLShellRegistry::First(); s; s = s->NextShell)
    for (TAPLShellWindow* w = s->GetFirstShellWindow(kAllWindows); w; w = s->GetNextShellWindow(kAllWindows))
      windows.push_back(w);
  std::vector<HostWindow*> order;
  if (Host* host = CurrentHost()) order = host->Windows();
  auto rank = [&](TAPLShellWindow* w) {
    auto it = std::find(order.begin(), order.end(), w->GetMacWindow());
    return it == order.end() ? order.size() : size_t(it - order.begin());
  };
  std::stable_sort(windows.begin(), windows.end(),
                   [&](TAPLShellWindow* a, TAPLShellWindow* b) { return rank(a) < rank(b); });
  std::string text;
  for (TAPLShellWindow* w : windows) {
    text += "=== " + std::string(w->GetWindowTitle()) + "\n";
    for (const std::string& line : w->TextLines()) text += line + "\n";
  }
  return text;
}

}  // namespace

void InstallTestDump() {
  const char* file = std::getenv("ZOLT_TEST_DUMP");
  if (!file || !*file) return;
  dump_file() = file;
  APLShellRegistry::BeforeLastWindowsClose = [] { dump_text() = take_windows(); };
}

const std::string& TestDumpText() { return dump_text(); }

bool WriteTestDump() {
  if (dump_file().empty()) return true;
  std::ofstream f(dump_file(), std::ios::binary | std::ios::trunc);
  f << dump_text();
  f.close();
  return bool(f);
}

}  // namespace zolt
