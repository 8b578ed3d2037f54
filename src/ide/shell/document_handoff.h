// The desktop's documents on this platform: a second start of zolt that is
// given files hands them to the application already running for the same
// user, which opens them as documents opened from the desktop. They travel
// through a Unix socket in a folder only the user can reach; the running
// application takes connections only from processes of its own user.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/periodical.h"

namespace zolt {

class DocumentHandoff : public LPeriodical {
 public:
  // The paths received, as an open-documents request.
  using Receiver = std::function<void(const std::vector<std::string>& paths)>;
  // The socket: $XDG_RUNTIME_DIR/zolt/documents, else zolt-<uid>/documents
  // in the temporary folder.
  static std::string DefaultSocketPath();

  DocumentHandoff(std::string socketPath, Receiver receiver);
  ~DocumentHandoff() override;
  // Starts listening (taking the place of a socket nobody answers on);
  // false when it cannot, or when another application listens there.
  bool Listen();
  // Hands the paths (made absolute) to the application listening on the
  // socket; true when it took them.
  static bool SendToRunning(const std::string& socketPath, const std::vector<std::string>& paths);
  // Takes the connections waiting, each a list of paths, one a line.
  void SpendTime(const EventRecord& e) override;

 private:
  std::string path_;
  Receiver receiver_;
  int fd_ = -1;
};

}  // namespace zolt
