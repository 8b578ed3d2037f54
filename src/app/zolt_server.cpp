// zolt-server: serves remote tasks over the link. Listens on 127.0.0.1 (or
// the address of -bind) at the port preference (1134) or -port, prints one
// line "listening on ADDR:PORT" once it listens, and serves each client
// with a server task of its own: the first client only, or with
// -stay_alive one after another, each in a fresh task.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/file_size_signal.h"
#include "host/host_files.h"
#include "host/preferences.h"
#include "task/apl_task_server.h"

namespace {

// Runs one client's task until it ends: its status, or -1 for a
// connection left unserved (no workspace, or not a client of this system).
int serve(int socket) {
  auto task = std::make_unique<zolt::APLTaskServer>();
  task->AllocateTaskMemory(double(int64_t(zolt::prefs.wssize) * 1024));
  zolt::APLLink& link = task->Link();
  link.Adopt(socket);
  if (!task->block()) return -1;
  // The task's thread before the greeting: a client that no thread can
  // serve (a limit on processes) is refused, its connection closed unused;
  // the server goes on with the next.
  if (const int e = task->Start(); e != 0) {
    std::fprintf(stderr, "zolt-server: client refused: no thread for its task (%s)\n",
                 zolt::host_error_text(e).c_str());
    return -1;
  }
  if (!link.Greet()) return -1;
  task->Resume();
  while (task->GetState() != zolt::LThread::kFinished) {
    if (!zolt::APLTask::SpendTime()) zolt::LThread::WaitForReady(50);
  }
  return task->exit_status;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  zolt::ignore_file_size_signal();
  // -bind ADDR is this program's own; the other options are the preferences'.
  std::string address = "127.0.0.1";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "-bind") == 0 && i + 1 < argc) {
      address = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  zolt::start_preferences(int(args.size()), args.data());
  // Each client's workspace has the wssize preference's size: one that no
  // workspace can have is refused at once.
  if (const std::string refused = zolt::wssize_refusal(); !refused.empty()) {
    std::fprintf(stderr, "%s\n", refused.c_str());
    return 1;
  }
  zolt::APLTask::MessageBox = [](const std::string& text, const std::string&, int) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  };
  const int port = zolt::prefs.port;
  if (port < 0 || port > 65535 || zolt::open_listener(port, address.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot listen on %s:%d: %s\n", argv[0], address.c_str(), port, std::strerror(errno));
    return 1;
  }
  std::printf("listening on %s\n", zolt::listener_name().c_str());
  std::fflush(stdout);
  int status = 0;
  for (;;) {
    const int socket = zolt::wait_for_client_connection(1000);
    if (socket < 0) continue;
    const int served = serve(socket);
    if (served < 0) continue;
    status = served;
    if (!zolt::prefs.stay_alive) break;
  }
  zolt::close_listener();
  return status;
}
