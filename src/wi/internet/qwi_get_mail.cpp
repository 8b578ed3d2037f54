// The Getmail object: its settings and the current message over the mail
// engine, the mailbox's table of summaries, and the operations on one
// message.
#include "wi/internet/qwi_get_mail.h"

#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"
#include "wi/internet/net_values.h"

namespace zolt {

namespace {

// Serves an object's properties over a POP3 engine, with the "open", "close" and "reset" methods
// arriving as property reads. Reads go through GetProperty and turn the engine's answers into APL
// values; writes go through SetProperty, which reads the value first and then hands it to the
// engine. Requests that take a message number are writes as well and run through WithNumber. A
// request that waited on the server looks at the engine's latest error number afterwards, so that
// a wait ended by the user comes back as an interrupt and not as an ordinary value or failure.
enum : _QwiProperty {
  kSize = 3, kCount = 42, kStatus = 169, kHost = 229, kUser = 230, kPassword = 231, kTimeout = 232,
  kDeleteOnRead = 233, kPath = 234, kAttachments = 235, kBody = 236, kHTML = 237, kFrom = 238, kTo = 239,
  kCC = 240, kBCC = 241, kReplyTo = 242, kDate = 243, kHeader = 244, kID = 245, kSubject = 246, kMessages = 247,
  kServerReply = 248, kClose = 265, kOpen = 271, kReset = 295, kGetMessage = 340, kGetSummary = 341,
  kDeleteMessage = 343,
};

// The longest text a setting takes, passed to read_utf8_text by the store helper in SetProperty.
constexpr int32_t kFieldMax = 999;
constexpr uint32_t kColumns = 7;

// A size as APL holds it: the server's count when it fits, else -1.
int32_t size_value(int64_t size) { return size >= 0 && size <= INT32_MAX ? int32_t(size) : -1; }

}  // namespace

// Cells are laid out row after row, so the order of the pushes is the order of the columns: two
// messages give 14 cells shaped 2 by 7. A column added here needs kColumns changed with it, or the
// cells no longer fill the shape.
Image message_rows_image(const std::vector<net::MessageSummary>& rows) {
  if (rows.empty()) return empty_text_matrix_image(kColumns);
  std::vector<Image> cells;
  cells.reserve(rows.size() * kColumns);
  for (const net::MessageSummary& r : rows) {
    cells.push_back(utf8_text_image(r.from));
    cells.push_back(utf8_text_image(r.to));
    cells.push_back(utf8_text_image(r.date));
    cells.push_back(utf8_text_image(r.subject));
    // A size past INT32_MAX, such as 3000000000, appears as -1.
    cells.push_back(integer_image({size_value(r.size)}, true));
    cells.push_back(boolean_scalar_image(r.has_attachment));
    cells.push_back(utf8_text_image(r.id));
  }
  return nested_image(cells, {uint32_t(rows.size()), kColumns});
}

// The engine keeps a pointer to hook_. The header declares hook_ before mail_, so the hook is
// destroyed after the engine that points to it; keep that order.
QwiGetMail::QwiGetMail(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 56;
  mail_.SetWaitHook(&hook_);
}

void QwiGetMail::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::GetMail, props, events); }

// The whole table is fetched before the result is touched, so a failure part way through writes no
// partial value.
int QwiGetMail::Messages(uint8_t* result, int32_t space) {
  std::vector<net::MessageSummary> rows;
  if (int rc = mail_.GetMessages(rows)) return interrupted_or(mail_.GetLatestErrorNum(), rc);
  return put_image(message_rows_image(rows), result, space);
}

int QwiGetMail::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  net::MGetMail& m = mail_;
  // A value that asked the server: INTERRUPT when the user ended its wait.
  auto asked = [&](int rc) { return rc == kQwiOk && was_interrupted(m.GetLatestErrorNum()) ? kQwiInterrupt : rc; };
  switch (number) {
    case kSize: {
      // A -1 here can be a failed request or a count too large for APL, so the error number
      // decides whether it is an interrupt; otherwise -1 itself is the value.
      const int32_t size = size_value(m.GetSize());
      if (size < 0 && was_interrupted(m.GetLatestErrorNum())) return kQwiInterrupt;
      return put_integer(result, space, size);
    }
    case kCount: {
      const int count = m.GetCount();
      if (count < 0 && was_interrupted(m.GetLatestErrorNum())) return kQwiInterrupt;
      return put_integer(result, space, count);
    }
    case kStatus: return put_net_status(result, space, m.IsConnected(), m.GetLatestErrorNum());
    // Answered from the object's own copy, since the engine holds only the split name and port.
    case kHost: return put_utf8_text(result, space, host_);
    case kUser: return put_utf8_text(result, space, m.GetUser());
    case kPassword: return put_utf8_text(result, space, m.GetPassword());
    case kTimeout: return put_timeout(result, space, m.GetTimeOut());
    case kDeleteOnRead: return put_boolean(result, space, m.GetDeleteOnRead());
    case kPath: return put_utf8_text(result, space, m.GetAttachPath());
    case kAttachments: return put_image(utf8_list_image(m.GetAttachments()), result, space);
    case kBody: return put_utf8_text(result, space, m.GetBodyAsText(), true);
    case kHTML: return put_utf8_text(result, space, m.GetBodyAsHTML(), true);
    case kFrom: return put_utf8_text(result, space, m.GetFrom());
    case kTo: return put_utf8_text(result, space, m.GetTo());
    case kCC: return put_utf8_text(result, space, m.GetCC());
    case kReplyTo: return put_utf8_text(result, space, m.GetReplyTo());
    case kDate: return put_utf8_text(result, space, m.GetDate());
    case kHeader: return put_utf8_text(result, space, m.GetHeader(), true);
    case kID: {
      const std::string id = m.GetID();
      // An empty text is the only sign of failure GetID gives here, so the error number is looked
      // at just in that case.
      if (id.empty() && was_interrupted(m.GetLatestErrorNum())) return kQwiInterrupt;
      return put_utf8_text(result, space, id);
    }
    case kSubject: return put_utf8_text(result, space, m.GetSubject());
    case kMessages: return Messages(result, space);
    case kServerReply: return put_utf8_text(result, space, m.GetLatestReply(), true);
    case kClose: {
      if (int rc = m.DoDisconnect()) return interrupted_or(m.GetLatestErrorNum(), rc);
      return return_empty_matrix(result);
    }
    case kOpen: {
      // The outcome of connecting is the value of "open": a failure is returned as a number for
      // the program to test, and only an interrupt becomes an error.
      const int answer = m.DoConnect();
      if (answer != net::MGetMail::kOk && was_interrupted(m.GetLatestErrorNum())) return kQwiInterrupt;
      return put_integer(result, space, answer);
    }
    case kReset:
      m.Reset();
      return asked(return_empty_matrix(result));
    // These act on a message number and so must be set; reading them is refused.
    case kGetMessage: case kGetSummary: case kDeleteMessage: return kQwiDomain;
    default: return QwiObj::GetProperty(number, result, space);
  }
}

// Reads the number, runs the operation and sorts its outcome. The engine's kDomain goes back
// unchanged, as it speaks of the argument; any other failure may have been a wait the user ended,
// so interrupted_or decides between that and the code itself.
template <class Operation>
int QwiGetMail::WithNumber(const uint8_t* value, Operation operation) {
  int32_t n;
  if (int rc = get_one_integer(value, n)) return rc;
  if (int rc = operation(n)) return rc == net::MGetMail::kDomain ? rc : interrupted_or(mail_.GetLatestErrorNum(), rc);
  return kQwiOk;
}

int QwiGetMail::SetProperty(_QwiProperty number, const uint8_t* value) {
  net::MGetMail& m = mail_;
  // Runs the setter only once the text has been read, so a value that is refused leaves the old
  // setting in place.
  auto store = [value](auto setter) {
    std::string s;
    if (int rc = read_utf8_text(value, s, kFieldMax)) return rc;
    setter(s);
    return int(kQwiOk);
  };
  switch (number) {
    case kHost:
      return store([&](const std::string& s) {
        std::string name;
        int port;
        // 110 is the standard POP3 port. The text is kept whole in host_ while the engine gets its
        // two parts, so name and port are replaced together on each set.
        split_host_port(s, name, port, 110);
        host_ = s;
        m.SetMailHost(name);
        m.SetPort(port);
      });
    case kUser: return store([&](const std::string& s) { m.SetUser(s); });
    case kPassword: return store([&](const std::string& s) { m.SetPassword(s); });
    case kPath: return store([&](const std::string& s) { m.SetAttachPath(s); });
    case kTimeout: return set_timeout(value, [&](int64_t ms) { return m.SetTimeOut(ms); });
    case kDeleteOnRead: {
      int32_t flag;
      if (int rc = get_one_boolean(value, flag)) return rc;
      m.SetDeleteOnRead(flag > 0);
      return kQwiOk;
    }
    case kGetMessage: return WithNumber(value, [&](int32_t n) { return m.GetMessage(n); });
    case kGetSummary: return WithNumber(value, [&](int32_t n) { return m.GetSummary(n); });
    case kDeleteMessage: return WithNumber(value, [&](int32_t n) { return m.DeleteMessage(n); });
    case kSize: return kQwiDomain;
    // The range test covers 235 to 246, so "messages" (247) and "serverreply" (248) are left to
    // the base class, as is 241.
    default:
      // The current message's texts are read only ("bcc" is not the class's).
      if (number >= kAttachments && number <= kSubject && number != kBCC) return kQwiDomain;
      return QwiObj::SetProperty(number, value);
  }
}

}  // namespace zolt
