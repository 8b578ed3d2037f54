// MSendMail: the engine of one Sendmail object. It keeps the message's
// fields (texts in UTF-8), the list of
// files to attach and the SMTP connection, and answers "open", "close",
// "clear" and "sendmessage".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/mail_message.h"
#include "net/smtp_connection.h"
#include "net/wait_hook.h"

namespace zolt::net {

class MSendMail {
 public:
  // Answers of SendMessage and DoConnect.
  enum Answer { kSent = 0, kFailed = 3, kNotReady = 5 };

  MSendMail();
  MSendMail(const MSendMail&) = delete;
  MSendMail& operator=(const MSendMail&) = delete;
  ~MSendMail();

  // --- Fields ---
  void SetMailHost(std::string_view s) { host_ = s; }
  const std::string& GetMailHost() const { return host_; }
  void SetUser(std::string_view s) { user_ = s; }  // kept, never sent
  const std::string& GetUser() const { return user_; }
  void SetPassword(std::string_view s) { password_ = s; }  // kept, never sent
  const std::string& GetPassword() const { return password_; }
  void SetSubject(std::string_view s) { subject_ = s; }
  const std::string& GetSubject() const { return subject_; }
  void SetFrom(std::string_view s) { from_ = s; }
  const std::string& GetFrom() const { return from_; }
  void SetTo(std::string_view s) { to_ = s; }
  const std::string& GetTo() const { return to_; }
  void SetCC(std::string_view s) { cc_ = s; }
  const std::string& GetCC() const { return cc_; }
  void SetBCC(std::string_view s) { bcc_ = s; }
  const std::string& GetBCC() const { return bcc_; }
  void SetReplyTo(std::string_view s) { reply_to_ = s; }
  const std::string& GetReplyTo() const { return reply_to_; }
  // Lines separated by CR, as APL gives them.
  void SetBody(std::string_view s) { body_ = s; }
  const std::string& GetBody() const { return body_; }
  // Host paths of the files to attach, in order.
  void SetAttachments(std::vector<std::string> files) { attachments_ = std::move(files); }
  const std::vector<std::string>& GetAttachments() const { return attachments_; }
  // Milliseconds, kept as whole seconds rounded up; 0 waits without limit.
  // Beyond kMaxTimeOutMilliseconds: false, nothing changed.
  bool SetTimeOut(int64_t milliseconds);
  int64_t GetTimeOut() const { return int64_t(timeout_s_) * 1000; }
  // The server's port: 25 unless set.
  void SetPort(int port) { port_ = port; }
  int GetPort() const { return port_; }
  void SetWaitHook(WaitHook* hook) { connection_.SetWaitHook(hook); }

  bool IsConnected() const { return connection_.IsConnected(); }
  int32_t GetLatestErrorNum() const { return latest_error_; }
  // The last reply's code, a blank and its text ("0 " before any).
  std::string GetLatestReply() const;

  // "open": 0, or 3 with the reason kept.
  int DoConnect();
  // "close": 0, or 68 with the reason kept.
  int DoDisconnect();
  // "clear": empties the message and the attachment list; host, user,
  // password, time-out and the connection stay.
  void ClearMessage();
  // "sendmessage": 0 sent; 5 not ready (no sender, no or too many
  // recipients, no body, text SMTP cannot carry, a line break in a field);
  // 3 failed, the reason kept (an attachment that cannot be read, or that
  // ends before the size it had when the message was built, a network
  // failure, an unexpected reply). The message goes out as it is written:
  // an attachment is read and encoded in pieces, whatever its size.
  int SendMessage();
  // The message as SendMessage builds it from the fields; throws NetError
  // when an attachment cannot be opened. The attachments' data are read
  // when the message's text is written.
  MailMessage BuildMessage() const;

 private:
  // The host name as the connection takes it (at most 255 characters).
  std::string HostName() const;
  void Record(int32_t code) { latest_error_ = code; }

  SMTPConnection connection_;
  std::string subject_, from_, to_, cc_, bcc_, reply_to_, body_, host_, user_, password_;
  std::vector<std::string> attachments_;
  int32_t latest_error_ = 0;
  int timeout_s_ = 120;
  int port_ = 25;
};

}  // namespace zolt::net
