// zolt: the application. It starts the GTK host (or, with -offscreen, the
// off-screen host), the application object, its first task and that task's
// session window, and runs until the last task has ended. It takes
// zolt-term's options (-wssize, -loadws, -xrm ...). A file named last is a
// workspace to load when it is one (handed to a zolt already running for
// the user, when there is one), else an input file: its lines are typed
// into the first session one after another as the task asks for input; on
// the desktop the session then stays open for the user (a line of the file
// may end it: )OFF, ⎕OFF), while with -offscreen, without a display, the
// file's end ends the session.
// ZOLT_TEST_DUMP=FILE writes the windows' text to FILE at the end.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/ini_file.h"
#include "host/file_size_signal.h"
#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/input_lines.h"
#include "host/ws_files.h"
#include "host/preferences.h"
#include "ide/session/window.h"
#include "ide/shell/document_handoff.h"
#include "ide/shell/environment.h"
#include "ide/shell/main_form.h"
#include "ide/shell/test_dump.h"
#include "ide/shell/zolt_app.h"
#include "platform/gst_media.h"
#include "platform/gtk_host.h"
#include "platform/media.h"
#include "platform/offscreen_host.h"
#include "task/apl_task.h"
#include "wi/core/window_interface.h"

namespace {

constexpr const char* kOwnUsage[] = {
    "    -offscreen               Run without a display (with an input file: headless)",
};

// A workspace file, known by its header (read from the start of `fd`,
// without moving its offset).
bool is_workspace(int fd) {
  uint8_t head[64] = {};
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  return n > 0 && zolt::workspace_header_ok(head, size_t(n));
}

}  // namespace

int main(int argc, char** argv) {
  zolt::ignore_file_size_signal();
  bool offscreen = false;
  std::vector<std::string> args;
  std::vector<const char*> argv2{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-offscreen") == 0) {
      offscreen = true;
      continue;
    }
    args.emplace_back(argv[i]);
    argv2.push_back(argv[i]);
  }
  // The options are checked (and --help answered) before anything starts.
  std::string file;
  zolt::start_preferences(int(argv2.size()), argv2.data(), &file, kOwnUsage);
  // A local first task's workspace: a size no workspace can have stops the
  // program at once, as zolt-term does (a server judges its own).
  if (zolt::prefs.host.empty()) {
    if (const std::string refused = zolt::wssize_refusal(); !refused.empty()) {
      std::fprintf(stderr, "%s\n", refused.c_str());
      return 1;
    }
  }

  std::string workspace;
  int script = -1;  // the input file; it stays open while the program runs
  if (!file.empty()) {
    // Only a regular file, opened without waiting: a FIFO would hold the
    // start, a device such as /dev/zero never end a line, a socket give no
    // line at all.
    const int fd = zolt::open_input_file(file);
    if (fd < 0) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", argv[0], file.c_str(), zolt::host_error_text(errno).c_str());
      return 2;
    }
    if (is_workspace(fd)) {
      // That file, wherever the name would lead as a workspace name (a
      // relative path is the current folder's, not library 0's), and the
      // same file for a zolt already running elsewhere.
      workspace = zolt::full_path(file);
      args.pop_back();
      ::close(fd);
    } else {
      script = fd;
    }
  }
  const std::string socket = zolt::DocumentHandoff::DefaultSocketPath();
  if (!offscreen && !workspace.empty() && zolt::DocumentHandoff::SendToRunning(socket, {workspace})) return 0;

  std::unique_ptr<zolt::Host> host;
  if (offscreen) {
    host = std::make_unique<zolt::OffscreenHost>();
    // Movies play off screen too (sound to a silent sink without a device).
    zolt::SetMediaSystem(zolt::GStreamerMediaSystem());
    // Windows nobody sees have no places on the user's desktop.
    zolt::gKeepWindowPlaces = false;
  } else {
    host = zolt::MakeGtkHost();
    if (!host) {
      std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
      return 2;
    }
  }
  zolt::SetCurrentHost(host.get());
  zolt::InstallWindowInterface();
  zolt::TMainForm::sArguments = args;
  std::unique_ptr<zolt::InputLines> lines;
  if (script >= 0) {
    // The input file's lines as the session's typed lines, each kept up to
    // more than the session takes in a line, so that a longer one is still
    // named as too long, while the rest of it is read past without being
    // kept.
    lines = std::make_unique<zolt::InputLines>(script, zolt::kept_line_bytes(zolt::TAPLSessionWin::kMaxLine));
    zolt::TAPLSessionWin::sScript = [in = lines.get()](std::string& line) {
      for (;;) {
        switch (in->next(line)) {
          case zolt::InputLines::Read::Line: return true;
          case zolt::InputLines::Read::Interrupted: continue;
          case zolt::InputLines::Read::End: return false;
        }
      }
    };
    zolt::TAPLSessionWin::sScriptEndsSession = offscreen;
  }
  if (!workspace.empty()) zolt::NameInitialWorkspace(workspace);
  zolt::InstallTestDump();
  // The last task to end writes the preference file and the settings files.
  zolt::APLTask::WriteOutPrefsBeforeQuit = [] {
    // The program is ending: a save that failed is said on the standard
    // error, the old file kept.
    if (!zolt::save_resources() && errno != 0)
      std::fprintf(stderr, "%s\n", zolt::preferences_not_saved(errno).c_str());
    if (zolt::gDesktopFile) zolt::gDesktopFile->UpdateFile();
    if (zolt::gAppDataFile) zolt::gAppDataFile->UpdateFile();
  };

  int status = 0;
  {
    zolt::CZOLT app;
    std::unique_ptr<zolt::DocumentHandoff> handoff;
    if (!offscreen) {
      handoff = std::make_unique<zolt::DocumentHandoff>(socket, [&app](const std::vector<std::string>& paths) {
        app.HandleAppleEvent(zolt::CZOLT::ae_OpenDocuments, paths);
      });
      handoff->Listen();
    }
    app.Run();
    status = app.ExitStatus();
  }
  zolt::TAPLSessionWin::sScript = nullptr;
  lines.reset();
  if (script >= 0) ::close(script);
  zolt::APLTask::WriteOutPrefsBeforeQuit = nullptr;
  if (!zolt::WriteTestDump()) status = status ? status : 1;
  zolt::SetCurrentHost(nullptr);
  host.reset();
  return status;
}
