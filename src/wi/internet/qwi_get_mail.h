// The Getmail object (class 56): a mailbox on a POP3 server — the number of
// messages, a summary of each ("messages"), the header or the whole of one
// message with its text and HTML bodies and its attachments saved in a
// folder ("path", library 0 unless set), and the deletion of messages. It
// has no control; its requests are served on the task's own thread.
#pragma once

#include <string>
#include <vector>

#include "net/get_mail.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_values.h"
#include "wi/internet/task_wait_hook.h"

namespace zolt {

class QwiGetMail : public QwiObj {
 public:
  QwiGetMail(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  net::MGetMail& engine() { return mail_; }

 private:
  int Messages(uint8_t* result, int32_t space);
  // "getmessage", "getsummary", "deletemessage": one message number.
  template <class Operation>
  int WithNumber(const uint8_t* value, Operation operation);

  // "host" as the program set it (the engine has the name and the port).
  std::string host_;
  TaskWaitHook hook_;
  net::MGetMail mail_;
};

// "messages": one row of 7 per message, or a 0 by 7 character matrix.
Image message_rows_image(const std::vector<net::MessageSummary>& rows);

}  // namespace zolt
