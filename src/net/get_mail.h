// MGetMail: the engine of one Getmail object. It keeps the settings, the
// POP3 connection and the current message (the one last read by
// GetSummary or GetMessage) with its digest: text body, HTML body and the
// files saved from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/mime_part.h"
#include "net/pop3_connection.h"
#include "net/wait_hook.h"

namespace zolt::net {

// One row of "messages".
struct MessageSummary {
  std::string from, to, date, subject;
  int64_t size = -1;
  bool has_attachment = false;
  std::string id;  // without CR and LF
};

class MGetMail {
 public:
  // APL error numbers of the operations that raise one.
  enum Answer { kOk = 0, kFailed = 3, kDomain = 12, kFileIO = 68 };

  MGetMail();
  MGetMail(const MGetMail&) = delete;
  MGetMail& operator=(const MGetMail&) = delete;
  ~MGetMail();

  // --- Settings (texts in UTF-8) ---
  void SetMailHost(std::string_view s) { host_ = s; }
  const std::string& GetMailHost() const { return host_; }
  void SetUser(std::string_view s) { user_ = s; }
  const std::string& GetUser() const { return user_; }
  void SetPassword(std::string_view s) { password_ = s; }
  const std::string& GetPassword() const { return password_; }
  // The folder that receives saved attachments. Unless set, library 0 of
  // the task that asks (its first library row, else the documents folder),
  // looked up at each use on the asking thread.
  void SetAttachPath(std::string_view s);
  std::string GetAttachPath() const;
  void SetDeleteOnRead(bool on) { delete_on_read_ = on; }
  bool GetDeleteOnRead() const { return delete_on_read_; }
  // Milliseconds, kept as whole seconds rounded up; 0 waits without limit.
  // Beyond kMaxTimeOutMilliseconds: false, nothing changed.
  bool SetTimeOut(int64_t milliseconds);
  int64_t GetTimeOut() const { return int64_t(timeout_s_) * 1000; }
  // The server's port: 110 unless set.
  void SetPort(int port) { port_ = port; }
  int GetPort() const { return port_; }
  void SetKeepAlive(std::chrono::milliseconds idle) { connection_.SetKeepAlive(idle); }
  void SetWaitHook(WaitHook* hook) { connection_.SetWaitHook(hook); }

  bool IsConnected() const { return connection_.IsConnected(); }
  int32_t GetLatestErrorNum() const { return latest_error_; }
  // The last reply's code (1 or 0), a blank and its text.
  std::string GetLatestReply() const;

  // --- The current message (its texts in UTF-8) ---
  int GetCurrent() const { return current_; }
  std::string GetSubject() const;
  std::string GetFrom() const;
  std::string GetTo() const;      // the addresses joined with ", "
  std::string GetCC() const;      // likewise
  std::string GetReplyTo() const; // the field "ReplyTo"
  std::string GetDate() const;
  const std::string& GetHeader() const { return header_; }
  const std::string& GetBodyAsText() const { return body_text_; }
  const std::string& GetBodyAsHTML() const { return body_html_; }
  const std::vector<std::string>& GetAttachments() const { return attachments_; }
  // Whether its content type is multipart/mixed.
  bool HasAttachment() const;
  // Its size from the server; -1 without a current message or on failure.
  int64_t GetSize();
  // Its unique id: "-1" without a current message, empty on failure.
  std::string GetID();

  // --- Operations ---
  int DoConnect();     // 0, or 3 with the reason kept
  int DoDisconnect();  // 0, or 68
  void Reset();        // "RSET"; a failure is only kept
  int GetCount();      // -1 on failure
  // 0, 12 for a number below 1, 68 on failure (the reason kept).
  int GetSummary(int n);
  int GetMessage(int n);
  int DeleteMessage(int n);
  // One row per message ("count" of them, each read with GetSummary, so
  // the last becomes current): 0, or 68 when the count or a summary fails.
  int GetMessages(std::vector<MessageSummary>& rows);

 private:
  void ResetMessageInfo();
  // Takes a message text (header, or whole) as the current message.
  void TakeMessage(std::string text);
  template <class F>
  int Run(F&& operation, int failure);

  POP3Connection connection_;
  std::string host_, user_, password_;
  std::string path_;  // empty: library 0
  bool delete_on_read_ = false;
  int32_t latest_error_ = 0;
  int current_ = 0;
  int timeout_s_ = 120;
  int port_ = 110;
  MimePart message_;
  std::string header_, body_text_, body_html_;
  std::vector<std::string> attachments_;
};

// A list of addresses as the message gives it, joined with ", ": split at
// commas outside quotes and angle brackets, each entry without its
// surrounding blanks.
std::string AddressListText(std::string_view field);

}  // namespace zolt::net
