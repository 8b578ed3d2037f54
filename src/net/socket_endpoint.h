// One endpoint of a stream connection, as the window interface's Socket
// object holds it: the object's fields, and open, listen, accept, adopt,
// send, receive and close on a non-blocking descriptor. The waits (for a
// connection, for data, for room to send) go in slices through the wait
// hook, so that other tasks and the windows run and an interrupt ends them;
// a poll without waiting finds what happened since the program last looked
// (a connection waiting, data, the peer gone), once per arrival.
//
// System failures are results, not exceptions: the error field keeps the
// system's error number (errno, untranslated) of the step that failed.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string_view>

#include "net/wait_hook.h"

namespace zolt::net {

enum class SocketState : int32_t { kClosed = 0, kConnected = 1, kListening = 2 };

// What the poll finds; the numbers are the window interface's events.
enum class SocketEvent : int32_t { kNone = 0, kConnectRequest = 49, kReceive = 50, kDisconnect = 52 };

// How a wait ended. An interrupted wait records EINTR as the error; a
// failed one the error of the poll.
enum class WaitEnd { kReady, kTimedOut, kInterrupted, kFailed };

// Results of "open", "listen" and "send".
inline constexpr int32_t kSocketDone = 0;
inline constexpr int32_t kSocketNoHost = 1;  // the name has no address
inline constexpr int32_t kSocketFailed = 3;  // the socket, the connection or the transfer failed

// The descriptors that accept handed out in one task and that no Socket
// has adopted yet. Only these may be adopted (never a descriptor of a file,
// the link or the display); those left are closed with the set, at the end
// of the task.
class AcceptedSockets {
 public:
  AcceptedSockets() = default;
  AcceptedSockets(const AcceptedSockets&) = delete;
  AcceptedSockets& operator=(const AcceptedSockets&) = delete;
  ~AcceptedSockets() { CloseAll(); }
  void Add(int fd) { fds_.insert(fd); }
  bool Holds(int fd) const { return fds_.count(fd) != 0; }
  // Takes fd out of the set for an adopter; false when it is not there.
  bool Take(int fd) { return fds_.erase(fd) != 0; }
  size_t size() const { return fds_.size(); }
  void CloseAll();

 private:
  std::set<int> fds_;
};

class SocketEndpoint {
 public:
  SocketEndpoint() = default;
  SocketEndpoint(const SocketEndpoint&) = delete;
  SocketEndpoint& operator=(const SocketEndpoint&) = delete;
  // Shuts down and closes a held descriptor.
  ~SocketEndpoint() { Close(); }

  // The hook of the task that waits; null waits plainly.
  void SetWaitHook(WaitHook* hook) { hook_ = hook; }

  // The descriptor, -1 when none is held.
  int32_t handle() const { return fd_; }
  SocketState state() const { return state_; }
  int32_t error() const { return error_; }
  bool connect_pending() const { return connect_pending_; }
  bool receive_pending() const { return receive_pending_; }

  // Stored without a check, for the next socket made ("family", "type",
  // "protocol"), the next listen ("port", which then reads the port bound)
  // and the waits of accept and receive ("timeout" in milliseconds, negative
  // for none).
  int32_t family = AF_INET;
  int32_t type = SOCK_STREAM;
  int32_t protocol = 0;
  int32_t port = 0;
  int32_t timeout = -1;

  // Connects to host at port (its low 16 bits) over the first address that
  // answers: kSocketDone (connected), kSocketNoHost or kSocketFailed. The
  // connection's wait has no limit but an interrupt (kInterrupted, the
  // result kSocketFailed). The caller refuses it while a descriptor is held.
  struct Outcome {
    int32_t result = kSocketDone;
    WaitEnd end = WaitEnd::kReady;
  };
  Outcome Open(const char* host, int32_t port);

  // Sends every byte, waiting for room as long as it takes (an interrupt
  // ends the wait): kSocketDone, or kSocketFailed with the error (EBADF
  // without a descriptor).
  Outcome Send(std::span<const uint8_t> bytes);

  // Whether listen may start: no descriptor held and closed.
  bool CanListen() const { return fd_ < 0 && state_ == SocketState::kClosed; }
  // Listens on every local interface at "port" (0: the system chooses, and
  // "port" then reads the port bound), backlog 128, with SO_REUSEADDR and
  // never SO_REUSEPORT (another process could take the port): kSocketDone
  // or kSocketFailed.
  int32_t Listen();

  // Waits (up to "timeout") for a connection and accepts it: the new
  // descriptor (non-blocking, close-on-exec, added to `handed_out`); 0 when
  // the wait ended without one; -1 when not listening or accept failed.
  struct Accepted {
    int32_t fd = -1;
    WaitEnd end = WaitEnd::kReady;
  };
  Accepted Accept(AcceptedSockets& handed_out);

  // Takes over a descriptor that accept handed out and no object holds;
  // false (nothing changed) while one is held, for fd < 1, and for every
  // other descriptor.
  bool Adopt(int32_t fd, AcceptedSockets& handed_out);

  // Whether receive may run: a descriptor held and connected.
  bool CanReceive() const { return fd_ >= 0 && state_ == SocketState::kConnected; }
  // Waits (up to "timeout") for data and receives once into `into`: the
  // count of bytes (0 when the wait ended without data, the peer has closed
  // (the error is then 0), or recv failed (its error kept)).
  struct Received {
    size_t count = 0;
    WaitEnd end = WaitEnd::kReady;
  };
  Received Receive(std::span<uint8_t> into);
  // Bytes waiting to be received now (at least 1 while the socket is
  // readable), for sizing a result; 0 when none.
  size_t Waiting() const;

  // Shuts down and closes the descriptor: closed, handle -1. Pending flags
  // stay.
  void Close();

  // What has happened since the last look, without waiting: on a listening
  // socket a connection waiting (kConnectRequest), on a connected one data
  // (kReceive) or the peer's close (kDisconnect: the descriptor is then
  // already closed). An event whose pending flag is set is not found again
  // until accept or receive has taken what it announced.
  SocketEvent Poll();
  // The caller queued the event: it stays pending until taken.
  void EventQueued(SocketEvent e);

 private:
  // Waits until the descriptor is ready for `events` (POLLIN, POLLOUT),
  // limit_ms milliseconds at most (negative: no limit; 0 looks once).
  WaitEnd WaitFor(short events, int32_t limit_ms);
  void set_closed();

  int fd_ = -1;
  SocketState state_ = SocketState::kClosed;
  bool connect_pending_ = false;
  bool receive_pending_ = false;
  int32_t error_ = 0;
  WaitHook* hook_ = nullptr;
};

}  // namespace zolt::net
