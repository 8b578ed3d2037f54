// The Socket object (class 55): one endpoint of a stream connection for an
// APL program — open, send, listen, accept, receive, close, and "handle" to
// take over a connection that accept handed out. It has no control; made
// only at the top level, its requests are served on the task's own thread,
// and its events (a connection waiting, data, the peer gone) are found by
// the poll the events channel makes before it takes the next event, once
// per arrival.
#pragma once

#include "net/socket_endpoint.h"
#include "wi/core/qwi_obj.h"
#include "wi/internet/task_wait_hook.h"

namespace zolt {

class QwiSocket : public QwiObj {
 public:
  QwiSocket(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiSocket() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  // Queues what has arrived since the last look.
  void PollEvents() override;

  net::SocketEndpoint& endpoint() { return endpoint_; }

 private:
  int Open(const uint8_t* value);
  int Send(const uint8_t* value);
  int Receive(uint8_t* result, int32_t space);
  // The result of "open" and "send", fetched by the interpreter.
  void LeaveResult(int32_t value);
  net::AcceptedSockets& handed_out();

  TaskWaitHook hook_;
  net::SocketEndpoint endpoint_;
};

}  // namespace zolt
