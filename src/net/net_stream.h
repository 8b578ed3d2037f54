// A TCP connection for the protocol engines: a non-blocking socket whose
// connects, sends and receives wait with poll, in slices through the wait
// hook, for at most the time-out at a time. Every failure throws NetError.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/wait_hook.h"

namespace zolt::net {

// The longest an engine being deleted waits for the reply to its QUIT:
// deletion runs on the window thread, which must not hang on a server
// that no longer answers.
inline constexpr int kQuitOnDeleteSeconds = 2;

// An engine's "timeout" is set in milliseconds, kept as whole seconds
// (rounded up) and read back as those seconds × 1000: the largest setting
// whose reading fits 32 bits. A larger one is refused.
inline constexpr int64_t kMaxTimeOutMilliseconds = int64_t(INT32_MAX / 1000) * 1000;

class NetStream {
 public:
  NetStream() = default;
  NetStream(const NetStream&) = delete;
  NetStream& operator=(const NetStream&) = delete;
  ~NetStream() { Close(); }

  // Each wait for the peer (connecting, room to send, data to receive)
  // lasts at most this many seconds; 0 or less waits without limit.
  void SetTimeoutSeconds(int seconds) { timeout_s_ = seconds; }
  // The hook of the thread that waits; null waits plainly.
  void SetWaitHook(WaitHook* hook) { hook_ = hook; }
  WaitHook* GetWaitHook() const { return hook_; }

  // Resolves `host` and connects to the first of its addresses that answers.
  void Connect(const std::string& host, int port);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  void Send(std::string_view bytes);
  // Up to `max` bytes (those buffered by ReadLine first); 0 when the peer
  // has closed the connection.
  size_t Receive(char* buffer, size_t max);
  // The next line without its line end (LF, or CR LF). Throws kNetClosed
  // when the connection ends first, kNetAssert when the line holds more
  // than `max` bytes.
  std::string ReadLine(size_t max);

 private:
  enum class Wait { kRead, kWrite };
  // Waits until the socket is ready for `what`, through the hook.
  void WaitFor(Wait what);
  // While bytes keep coming (or going) without a wait, visits the hook once
  // a slice all the same: the others run and an interrupt is seen in a long
  // transfer too.
  void Breathe();
  // Receives into the read buffer; false when the peer has closed.
  bool Fill();

  int fd_ = -1;
  int timeout_s_ = 0;
  WaitHook* hook_ = nullptr;
  std::chrono::steady_clock::time_point last_visit_{};  // the hook's last slice
  std::string in_;      // bytes received and not yet taken
  size_t in_pos_ = 0;   // the first of them
};

// The host's error number for an errno value of a file's failure (the
// number kept as a latest error number); a connection's failures keep
// their errno value.
int32_t net_error_number(int err);

}  // namespace zolt::net
