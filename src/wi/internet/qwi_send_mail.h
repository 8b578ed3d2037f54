// The Sendmail object (class 57): one mail message (sender, recipients,
// subject, body and files to attach) composed by the program and handed to
// an SMTP server by "sendmessage", over a connection that "open" may keep.
// It has no control; its requests are served on the task's own thread.
#pragma once

#include <string>
#include <vector>

#include "net/send_mail.h"
#include "wi/core/qwi_obj.h"
#include "wi/internet/task_wait_hook.h"

namespace zolt {

class QwiSendMail : public QwiObj {
 public:
  QwiSendMail(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  net::MSendMail& engine() { return mail_; }

 private:
  // "host" as the program set it (the engine has the name and the port).
  std::string host_;
  TaskWaitHook hook_;
  net::MSendMail mail_;
};

// The list of files an "attachments" value names (font code): 0, or the
// APL error of a value of none of the accepted forms.
int read_attachment_list(const uint8_t* value, std::vector<std::string>& files);

}  // namespace zolt
