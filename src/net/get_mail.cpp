// The Getmail object's engine: the mailbox, the current message and its
// digest.
#include "net/get_mail.h"

#include <cerrno>
#include <new>

#include "host/host_files.h"
#include "host/ws_files.h"
#include "net/charset.h"
#include "net/header_fields.h"
#include "net/mail_digest.h"
#include "net/mime_parse.h"
#include "net/net_error.h"
#include "net/net_stream.h"

namespace zolt::net {

namespace {

// Runs the mailbox operations of one object over its POP3 connection and keeps the message last
// read. Calls to the server go through Run, which turns exceptions into an answer number and keeps
// the reason in latest_error_. GetSummary and GetMessage both clear the old message, fetch text,
// parse it and only then set current_; GetMessage also digests the bodies and attachments. The
// field getters read the stored header, while GetSize and GetID ask the server again.
constexpr size_t kMaxLogin = 255;

// A missing field and an empty one both give an empty text.
std::string field(const std::string& header, std::string_view name) {
  return FindField(header, name).value_or(std::string());
}

}  // namespace

// Commas count only outside quotes and angle brackets, so `"B, A" <a>,, c` gives `"B, A" <a>, c`;
// the empty entry between the two commas is dropped by take.
std::string AddressListText(std::string_view field) {
  std::string out;
  auto take = [&](std::string_view entry) {
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    if (entry.empty()) return;
    if (!out.empty()) out += ", ";
    out += entry;
  };
  bool quoted = false;
  int angle = 0;
  size_t start = 0;
  for (size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '<') ++angle;
    else if (!quoted && c == '>' && angle > 0) --angle;
    else if (!quoted && angle == 0 && c == ',') {
      take(field.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last entry has no comma after it and is taken here; an unclosed quote or bracket leaves
  // all the rest in it.
  take(field.substr(start));
  return out;
}

MGetMail::MGetMail() { connection_.SetTimeoutSeconds(timeout_s_); }

MGetMail::~MGetMail() = default;

void MGetMail::SetAttachPath(std::string_view s) { path_ = host_process_filename(s, 0); }

std::string MGetMail::GetAttachPath() const {
  if (!path_.empty()) return path_;
  // Only this default folder loses its trailing slashes, and a lone "/" is kept; a path that was
  // set is returned as stored.
  std::string folder = library_to_path(0);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool MGetMail::SetTimeOut(int64_t milliseconds) {
  if (milliseconds > kMaxTimeOutMilliseconds) return false;
  // 1500 becomes (1500 + 999) / 1000 = 2 seconds, and a negative value counts as 0.
  timeout_s_ = milliseconds <= 0 ? 0 : int((milliseconds + 999) / 1000);
  connection_.SetTimeoutSeconds(timeout_s_);
  return true;
}

std::string MGetMail::GetLatestReply() const {
  return std::to_string(connection_.GetLastResponseCode()) + " " + connection_.GetLastResponse();
}

// Calls the operation and answers kOk, or the caller's failure number after a NetError or a lack
// of memory. Other exceptions pass through. Success clears latest_error_, so a caller that wants
// to keep an older reason must save it first.
template <class F>
int MGetMail::Run(F&& operation, int failure) {
  try {
    operation();
  } catch (const NetError& e) {
    latest_error_ = e.code;
    return failure;
  } catch (const std::bad_alloc&) {
    latest_error_ = kNetNoMemory;
    return failure;
  }
  latest_error_ = 0;
  return kOk;
}

// Called before a fetch, so that after a failure the getters show no message instead of the
// previous one.
void MGetMail::ResetMessageInfo() {
  current_ = 0;
  message_ = MimePart();
  attachments_.clear();
  header_.clear();
  body_text_.clear();
  body_html_.clear();
}

// Leaves current_ alone; the caller sets it once the text has been parsed.
void MGetMail::TakeMessage(std::string text) {
  message_ = ParseMimeMessage(text);
  header_ = message_.header;
}

// The fields' texts in UTF-8, their encoded words decoded.
std::string MGetMail::GetSubject() const { return DecodeHeaderWords(field(header_, "Subject")); }
std::string MGetMail::GetFrom() const { return DecodeHeaderWords(field(header_, "From")); }
// The list is split before decoding, so a comma that appears only in a decoded name cannot split
// an entry.
std::string MGetMail::GetTo() const { return DecodeHeaderWords(AddressListText(field(header_, "To"))); }
std::string MGetMail::GetCC() const { return DecodeHeaderWords(AddressListText(field(header_, "CC"))); }
std::string MGetMail::GetReplyTo() const { return DecodeHeaderWords(field(header_, "ReplyTo")); }
std::string MGetMail::GetDate() const { return field(header_, "Date"); }

// Needs only the header, so it also answers after GetSummary.
bool MGetMail::HasAttachment() const { return CheckHeaderString(message_.GetContentType(), "multipart/mixed"); }

int64_t MGetMail::GetSize() {
  if (current_ == 0) return -1;
  int64_t size = -1;
  if (Run([&] { size = connection_.Size(current_); }, kFailed) != kOk) return -1;
  return size;
}

std::string MGetMail::GetID() {
  if (current_ == 0) return "-1";
  std::string id;
  if (Run([&] { id = connection_.UniqueId(current_); }, kFailed) != kOk) return {};
  return id;
}

int MGetMail::DoConnect() {
  return Run([&] { connection_.Connect(host_.substr(0, kMaxLogin), port_, user_.substr(0, kMaxLogin),
                                       password_.substr(0, kMaxLogin)); },
             kFailed);
}

int MGetMail::DoDisconnect() {
  // Read before the call, since Disconnect may change it. Without a connection to end, a success
  // must not wipe the reason of an earlier failure, so that is put back.
  const bool was_connected = IsConnected();
  const int32_t before = latest_error_;
  const int r = Run([&] { connection_.Disconnect(); }, kFileIO);
  if (r == kOk && !was_connected) latest_error_ = before;
  return r;
}

void MGetMail::Reset() { Run([&] { connection_.Reset(); }, kFailed); }

int MGetMail::GetCount() {
  int count = -1;
  if (Run([&] { count = connection_.Count(); }, kFailed) != kOk) return -1;
  return count;
}

int MGetMail::GetSummary(int n) {
  // A bad number is refused before the reset, so the current message stays.
  if (n < 1) return kDomain;
  ResetMessageInfo();
  std::string text;
  if (const int r = Run([&] { text = connection_.Header(n); }, kFileIO); r != kOk) return r;
  TakeMessage(std::move(text));
  current_ = n;
  return kOk;
}

int MGetMail::GetMessage(int n) {
  if (n < 1) return kDomain;
  ResetMessageInfo();
  std::string text;
  // Taken before Connect: only a connection opened by this call is closed again, and one the
  // caller had already stays open.
  const bool connect_here = !IsConnected();
  const int r = Run(
      [&] {
        try {
          connection_.Connect(host_.substr(0, kMaxLogin), port_, user_.substr(0, kMaxLogin),
                              password_.substr(0, kMaxLogin));
          // The size is not used; if the call throws, nothing is fetched or deleted.
          connection_.Size(n);
          text = connection_.Message(n);
          // Comes after the fetch, so a message whose text could not be read is not deleted.
          if (delete_on_read_) connection_.Delete(n);
        } catch (...) {
          if (connect_here) {
            try {
              connection_.Disconnect();
            } catch (...) {
            }
          }
          // Passes the first error on to Run; one from the Disconnect above is swallowed so that
          // it cannot replace the real reason.
          throw;
        }
        // An error here fails the whole call: the answer is 68 and the fetched text is not taken.
        if (connect_here) connection_.Disconnect();
      },
      kFileIO);
  if (r != kOk) return r;
  TakeMessage(std::move(text));
  current_ = n;
  MailDigest digest(GetAttachPath());
  digest.DigestMessage(message_);
  body_text_ = digest.BodyText();
  body_html_ = digest.BodyHTML();
  attachments_ = digest.Attachments();
  // Files past the most saved from one message: the message is still
  // retrieved, and "status" tells that some were left out.
  if (digest.Skipped() > 0) latest_error_ = EDQUOT;
  return kOk;
}

int MGetMail::DeleteMessage(int n) {
  if (n < 1) return kDomain;
  return Run([&] { connection_.Delete(n); }, kFileIO);
}

int MGetMail::GetMessages(std::vector<MessageSummary>& rows) {
  rows.clear();
  const int count = GetCount();
  if (count < 0) return kFileIO;
  for (int i = 1; i <= count; ++i) {
    // A failure part way leaves the rows read so far in place.
    if (const int r = GetSummary(i); r != kOk) return kFileIO;
    // GetSize and GetID work on the message GetSummary has just made current. Their failures do
    // not end the loop but show in the row as -1 or an empty id.
    MessageSummary row{GetFrom(), GetTo(), GetDate(), GetSubject(), GetSize(), HasAttachment(), GetID()};
    std::erase_if(row.id, [](char c) { return c == '\r' || c == '\n'; });
    rows.push_back(std::move(row));
  }
  return kOk;
}

}  // namespace zolt::net
