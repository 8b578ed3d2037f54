// The Sendmail object's engine: composing the message and sending it.
#include "net/send_mail.h"

#include <time.h>

#include <new>

#include "net/attachment_parts.h"
#include "net/net_error.h"
#include "net/net_stream.h"

namespace zolt::net {

// Hands the default of 120 seconds to the connection, so that it and GetTimeOut agree before
// SetTimeOut is ever called.
MSendMail::MSendMail() { connection_.SetTimeoutSeconds(timeout_s_); }

MSendMail::~MSendMail() {
  // Deleted on the window thread: plain waits, briefly.
  connection_.SetWaitHook(nullptr);
  // 0 means no limit, so it is capped like a value that is too long; a shorter time-out stays as
  // it is.
  if (timeout_s_ <= 0 || timeout_s_ > kQuitOnDeleteSeconds) connection_.SetTimeoutSeconds(kQuitOnDeleteSeconds);
  // An exception leaving a destructor would end the program, so a failed QUIT is swallowed.
  try {
    connection_.Disconnect();
  } catch (...) {
  }
}

bool MSendMail::SetTimeOut(int64_t milliseconds) {
  if (milliseconds > kMaxTimeOutMilliseconds) return false;
  // Rounded up, so that a short limit never becomes 0, which waits forever: 1 gives 1 second, 1500
  // gives 2.
  timeout_s_ = milliseconds <= 0 ? 0 : int((milliseconds + 999) / 1000);
  connection_.SetTimeoutSeconds(timeout_s_);
  return true;
}

std::string MSendMail::GetLatestReply() const {
  return std::to_string(connection_.GetLastResponseCode()) + " " + connection_.GetLastResponse();
}

std::string MSendMail::HostName() const { return host_.substr(0, 255); }

int MSendMail::DoConnect() {
  try {
    connection_.Connect(HostName(), port_);
  } catch (const NetError& e) {
    Record(e.code);
    return kFailed;
  } catch (const std::bad_alloc&) {
    Record(kNetNoMemory);
    return kFailed;
  }
  Record(0);
  return kSent;
}

int MSendMail::DoDisconnect() {
  // Read first, because the connection counts as closed afterwards. A "close" with nothing open
  // leaves the earlier error number in place.
  const bool was_connected = IsConnected();
  try {
    connection_.Disconnect();
  } catch (const NetError& e) {
    Record(e.code);
    return 68;
  }
  if (was_connected) Record(0);
  return 0;
}

void MSendMail::ClearMessage() {
  attachments_.clear();
  subject_.clear();
  from_.clear();
  to_.clear();
  cc_.clear();
  bcc_.clear();
  reply_to_.clear();
  body_.clear();
}

MailMessage MSendMail::BuildMessage() const {
  MailMessage m;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  m.date = MailDate(now.tv_sec);
  m.subject = subject_;
  m.from = from_;
  m.to = SplitAddressList(to_);
  m.cc = SplitAddressList(cc_);
  m.bcc = SplitAddressList(bcc_);
  m.reply_to = reply_to_;
  if (attachments_.empty()) {
    m.content.SetContentType(kDefaultTextType);
    m.content.body = body_;
    return m;
  }
  if (!body_.empty()) m.content.AddPart(BodyTextPart(body_));
  // Parts follow the body text in list order. A file that cannot be opened throws here, before
  // anything is sent.
  for (const std::string& file : attachments_) m.content.AddPart(AddAppleDoubleAttachment(file));
  return m;
}

int MSendMail::SendMessage() {
  try {
    const MailMessage m = BuildMessage();
    // Returns without Record, so the latest error number is still that of an earlier operation.
    if (!m.ReadyToSend()) return kNotReady;
    std::vector<std::string> recipients = m.to;
    recipients.insert(recipients.end(), m.cc.begin(), m.cc.end());
    recipients.insert(recipients.end(), m.bcc.begin(), m.bcc.end());
    // The writer runs inside this call, once the server has accepted DATA, so capturing the local
    // message by reference is enough.
    connection_.SendOneMessage(HostName(), port_, m.from, recipients, [&](TextSink& out) { m.WriteText(out); });
  } catch (const NetError& e) {
    Record(e.code);
    return kFailed;
  } catch (const std::bad_alloc&) {
    Record(kNetNoMemory);
    return kFailed;
  }
  Record(0);
  return kSent;
}

}  // namespace zolt::net
