// The test dump: the windows' titles and text taken as the last task ends.
#include "ide/shell/test_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "ide/shell/apl_shell.h"
#include "ide/shell/window.h"
#include "platform/host.h"
#include "platform/port.h"
#include "task/apl_task.h"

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

std::string& snapshot_prefix() {
  static std::string p;
  return p;
}

// The command of ZOLT_TEST_SNAPSHOT_COMMAND (0 none; kFrontWindow for
// "front"), and whether the session has obeyed it.
constexpr int kFrontWindow = -1;
int& snapshot_command() {
  static int c = 0;
  return c;
}
bool& snapshot_command_obeyed() {
  static bool b = false;
  return b;
}

bool write_ppm(const PixMap& pm, const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "P6\n" << pm.width << " " << pm.height << "\n255\n";
  for (uint32_t p : pm.pixels) {
    const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
    f.write(rgb, 3);
  }
  f.close();
  return bool(f);
}

}  // namespace

bool TestSnapshotPending() { return !snapshot_prefix().empty(); }

TAPLShellWindow* TestSnapshotWindow(TAPLShellWindow& session) {
  if (snapshot_command() == 0) return &session;
  // "front": the window in front as the session first waits, without a
  // command (one opened by the workspace's latent expression).
  if (snapshot_command() == kFrontWindow) snapshot_command_obeyed() = true;
  if (!snapshot_command_obeyed()) {
    snapshot_command_obeyed() = true;
    session.ObeyCommand(CommandT(snapshot_command()), nullptr);
    return nullptr;
  }
  // The environment window in front, other than the session.
  Host* host = CurrentHost();
  if (!host || !session.Shell) return nullptr;
  for (HostWindow* hw : host->Windows())
    for (TAPLShellWindow* w = session.Shell->GetFirstShellWindow(kAllWindows); w;
         w = session.Shell->GetNextShellWindow(kAllWindows))
      if (w != &session && w->GetMacWindow() == hw)
        return hw->IsVisible() && !hw->NeedsUpdate() ? w : nullptr;
  return nullptr;
}

void TakeTestSnapshot(TAPLShellWindow& window) {
  const std::string prefix = snapshot_prefix();
  snapshot_prefix().clear();
  HostWindow* w = window.GetMacWindow();
  if (!w) return;
  write_ppm(w->port().pixmap, prefix + ".ppm");
  if (w->native_id() != 0) {
    std::ofstream f(prefix + ".xid.part");
    f << w->native_id() << " " << (w->ContentBounds().top - w->StructureBounds().top) << "\n";
    f.close();
    std::rename((prefix + ".xid.part").c_str(), (prefix + ".xid").c_str());
  } else {
    // Off screen the session ends here, without questions.
    for (APLTask* t = APLTask::sFirstTask; t; t = t->next_task) {
      t->end_requested = 1;
      t->ResumeAPL();
    }
  }
}

void InstallTestDump() {
  if (const char* prefix = std::getenv("ZOLT_TEST_SNAPSHOT"); prefix && *prefix) snapshot_prefix() = prefix;
  if (const char* command = std::getenv("ZOLT_TEST_SNAPSHOT_COMMAND"); command && *command)
    snapshot_command() = std::string_view(command) == "front" ? kFrontWindow : std::atoi(command);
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
