// The Sendmail object: its fields over the mail engine, the list of files
// to attach in each form APL gives it, and "open", "close", "clear" and
// "sendmessage".
#include "wi/internet/qwi_send_mail.h"

#include <algorithm>
#include <new>

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"
#include "wi/internet/net_values.h"

namespace zolt {

using namespace img;

namespace {

// The numbers fall into two groups. The fields are read and written as values, while kClear,
// kClose, kOpen and kSendMessage do their work inside GetProperty, so reading one of them has an
// effect. SetProperty has no case for those four, nor for kStatus and kServerReply, and passes
// them to the base class.
enum : _QwiProperty {
  kStatus = 169, kHost = 229, kUser = 230, kPassword = 231, kTimeout = 232, kAttachments = 235, kBody = 236,
  kFrom = 238, kTo = 239, kCC = 240, kBCC = 241, kReplyTo = 242, kSubject = 246, kServerReply = 248,
  kClear = 263, kClose = 265, kOpen = 271, kSendMessage = 342,
};

// The longest text a short field takes, and one entry of the attachment
// list from a vector or from a matrix row.
constexpr int32_t kFieldMax = 999;
constexpr size_t kEntryMax = 999, kRowMax = 1023;
constexpr uint8_t kReturn = 13;

// `n` internal-code characters as a host path, UTF-8.
std::string path_text(const uint8_t* chars, size_t n) {
  return utf8_of_internal(std::basic_string_view<uint8_t>(chars, n));
}

}  // namespace

// Empties `files` first, then fills it according to the value's type word. The recursion goes at
// most one level deep, because it is entered only when the enclosed value is itself a simple
// character vector. Offsets to enclosed values count from the start of the value that holds them.
int read_attachment_list(const uint8_t* value, std::vector<std::string>& files) {
  files.clear();
  const uint32_t type = image_type_word(value);
  // An enclosed character vector counts as the vector.
  if (type == (uint32_t(kNested) << 24) && image_type_word(value + rd32(value + 12)) == kCharVector)
    return read_attachment_list(value + rd32(value + 12), files);
  // The half word at 10 holds four bytes per dimension, so 8 there means rank 2. The dimensions
  // start at 12 and the data follows them, at 16 for a vector and at 20 for a matrix.
  const uint32_t rank = rd16(value + 10) / 4;
  // Tested before the type, so an empty vector of another type also means no files. An empty
  // character vector must not reach the loop below, which would add one empty name for it.
  if (rank == 1 && rd32(value + 12) == 0) return kQwiOk;  // an empty vector: no files
  if (type == kCharVector) {
    const uint8_t* d = value + 16;
    const uint32_t n = rd32(value + 12);
    uint32_t start = 0;
    // The loop runs one step past the text, so the end closes the last entry just as a return
    // does. With "a", return, "b" (n = 3), i = 1 stores "a" and moves start to 2, then i = 3
    // stores "b". Two returns in a row give an empty entry.
    for (uint32_t i = 0; i <= n; ++i) {
      if (i < n && d[i] != kReturn) continue;
      files.push_back(path_text(d + start, std::min<size_t>(i - start, kEntryMax)));
      start = i + 1;
    }
    return kQwiOk;
  }
  if (type == kCharMatrix) {
    const uint32_t rows = rd32(value + 12), columns = rd32(value + 16);
    const uint8_t* d = value + 20;
    // Rows lie one after another without separators. The row number is widened to size_t before it
    // is multiplied, so the product is not held to 32 bits.
    for (uint32_t r = 0; r < rows; ++r)
      files.push_back(path_text(d + size_t(r) * columns, std::min<size_t>(columns, kRowMax)));
    return kQwiOk;
  }
  if (type == kNestedVector) {
    const uint32_t n = rd32(value + 12);
    for (uint32_t i = 0; i < n; ++i) {
      std::string entry;
      // One entry that does not read empties the whole list, so the caller gets either every file
      // or none.
      if (int rc = read_utf8_text(value + rd32(value + 16 + 4 * i), entry, kFieldMax)) {
        files.clear();
        return rc;
      }
      files.push_back(std::move(entry));
    }
    return kQwiOk;
  }
  return kQwiDomain;
}

// The engine keeps the address of hook_, so hook_ must live as long as mail_ does. The class
// declares hook_ before mail_, which makes it the later of the two to be destroyed; keep that
// order.
QwiSendMail::QwiSendMail(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 57;
  mail_.SetWaitHook(&hook_);
}

void QwiSendMail::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::SendMail, props, events); }

int QwiSendMail::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  net::MSendMail& m = mail_;
  switch (number) {
    case kStatus: return put_net_status(result, space, m.IsConnected(), m.GetLatestErrorNum());
    // Answered from host_, the text as the program gave it, because the engine holds only the name
    // and the port split out of it.
    case kHost: return put_utf8_text(result, space, host_);
    case kUser: return put_utf8_text(result, space, m.GetUser());
    case kPassword: return put_utf8_text(result, space, m.GetPassword());
    case kTimeout: return put_timeout(result, space, m.GetTimeOut());
    case kAttachments: return put_image(utf8_list_image(m.GetAttachments()), result, space);
    case kBody: return put_utf8_text(result, space, m.GetBody(), true);
    case kFrom: return put_utf8_text(result, space, m.GetFrom());
    case kTo: return put_utf8_text(result, space, m.GetTo());
    case kCC: return put_utf8_text(result, space, m.GetCC());
    case kBCC: return put_utf8_text(result, space, m.GetBCC());
    case kReplyTo: return put_utf8_text(result, space, m.GetReplyTo());
    case kSubject: return put_utf8_text(result, space, m.GetSubject());
    case kServerReply: return put_utf8_text(result, space, m.GetLatestReply(), true);
    case kClear:
      m.ClearMessage();
      return return_empty_matrix(result);
    case kClose:
      // A failed disconnection is FILE I/O ERROR (68).
      if (int rc = m.DoDisconnect()) return interrupted_or(m.GetLatestErrorNum(), rc);
      return return_empty_matrix(result);
    case kOpen: {
      // The engine's answer goes back to the program as an integer, failures included. Only an
      // interrupted wait becomes an APL error, and the latest error number is looked at only when
      // the answer is not kSent.
      const int answer = m.DoConnect();
      if (answer != net::MSendMail::kSent && was_interrupted(m.GetLatestErrorNum())) return kQwiInterrupt;
      return put_integer(result, space, answer);
    }
    case kSendMessage: {
      const int answer = m.SendMessage();
      if (answer == net::MSendMail::kFailed && was_interrupted(m.GetLatestErrorNum())) return kQwiInterrupt;
      return put_integer(result, space, answer);
    }
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiSendMail::SetProperty(_QwiProperty number, const uint8_t* value) {
  net::MSendMail& m = mail_;
  // A text field: a short one (at most 999 characters) or one of any
  // length; the field stays as it was when the value does not read.
  auto store = [value](bool any_length, auto setter) {
    std::string s;
    if (int rc = any_length ? read_long_utf8_text(value, s) : read_utf8_text(value, s, kFieldMax)) return rc;
    setter(s);
    // The cast gives both returns the type int, which the lambda's deduced return type requires.
    return int(kQwiOk);
  };
  switch (number) {
    case kHost:
      return store(false, [&](const std::string& s) {
        // This local hides the object's own `name`, which must not change when the host is set.
        std::string name;
        int port;
        // 25, the standard SMTP port, is handed in for a host text that names no port of its own.
        split_host_port(s, name, port, 25);
        host_ = s;
        m.SetMailHost(name);
        m.SetPort(port);
      });
    case kUser: return store(false, [&](const std::string& s) { m.SetUser(s); });
    case kPassword: return store(false, [&](const std::string& s) { m.SetPassword(s); });
    case kFrom: return store(false, [&](const std::string& s) { m.SetFrom(s); });
    case kReplyTo: return store(false, [&](const std::string& s) { m.SetReplyTo(s); });
    case kSubject: return store(false, [&](const std::string& s) { m.SetSubject(s); });
    case kBody: return store(true, [&](const std::string& s) { m.SetBody(s); });
    case kTo: return store(true, [&](const std::string& s) { m.SetTo(s); });
    case kCC: return store(true, [&](const std::string& s) { m.SetCC(s); });
    case kBCC: return store(true, [&](const std::string& s) { m.SetBCC(s); });
    case kTimeout: return set_timeout(value, [&](int64_t ms) { return m.SetTimeOut(ms); });
    case kAttachments: {
      std::vector<std::string> files;
      // Read into a local list first, so a value that fails leaves the engine's attachments as
      // they were. An empty vector succeeds with no files and so removes the earlier ones.
      if (int rc = read_attachment_list(value, files)) return rc;
      m.SetAttachments(std::move(files));
      return kQwiOk;
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

}  // namespace zolt
