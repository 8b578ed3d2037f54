// Composing a mail message for SMTP.
#include "net/mail_message.h"

#include <cstdio>

#include "net/header_fields.h"

namespace zolt::net {

namespace {

// Longer addresses are cut to this many bytes by SplitAddressList, not refused.
constexpr size_t kMaxAddress = 255;

// A line break inside a header value would end the field and let the rest pass as further header
// lines.
bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Bytes below 128 and lines (ending at CR, LF or CR LF) of at most 1000.
bool smtp_safe(std::string_view s) {
  // CR and LF each reset the count and are not counted themselves, so CR LF needs no case of its
  // own.
  size_t line = 0;
  for (const char ch : s) {
    if (static_cast<unsigned char>(ch) >= 128) return false;
    if (ch == '\r' || ch == '\n') {
      line = 0;
    } else if (++line > kMaxBodyLine) {
      return false;
    }
  }
  return true;
}

// A streamed body (an attached file's base64) is safe as it is written.
bool parts_safe(const MimePart& part) {
  // A ready header is text such as BodyTextPart copies from its caller, so it has to pass the same
  // test as a body.
  if (part.header_form == MimePart::HeaderForm::kReady && !smtp_safe(part.header)) return false;
  if (!smtp_safe(part.body)) return false;
  for (const MimePart& p : part.Parts())
    if (!parts_safe(p)) return false;
  return true;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) {
    if (!out.empty()) out += ", ";
    out += s;
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitAddressList(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    // "a@x,,b@y" gives two addresses, as empty or blank pieces are dropped. Blanks around an
    // address are kept: "a@x, b@y" gives " b@y" as the second.
    if (piece.find_first_not_of(" \t") != std::string_view::npos) out.emplace_back(piece.substr(0, kMaxAddress));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

MimePart BodyTextPart(std::string_view body) {
  MimePart part;
  part.header_form = MimePart::HeaderForm::kReady;
  // A leading empty line means an empty header: only that line end is removed, and the rest is the
  // body.
  if (body.starts_with("\r\n") || body.starts_with("\n")) {
    part.body = std::string(body.substr(body[0] == '\r' ? 2 : 1));
    return part;
  }
  size_t at = body.find("\r\n\r\n");
  // For "A: b\r\n\r\ntext" the mark is at 4, the header ends at 6, keeping its own CR LF, and the
  // body starts at 8. When nothing is found the sums wrap, but they are not used then.
  size_t header_end = at + 2, rest = at + 4;
  if (at == std::string_view::npos) {
    at = body.find("\n\n");
    header_end = at + 1;
    rest = at + 2;
  }
  // Without an empty line there is no header to split off: the whole text is the body, under the
  // default type.
  if (at == std::string_view::npos) {
    part.header_form = MimePart::HeaderForm::kFieldsWithVersion;
    part.SetContentType(kDefaultTextType);
    part.body = std::string(body);
    return part;
  }
  part.header = std::string(body.substr(0, header_end));
  if (const auto type = FindField(part.header, "Content-Type")) part.SetContentType(*type);
  while (rest < body.size() && (body[rest] == '\r' || body[rest] == '\n')) ++rest;
  // Further line ends after the header were skipped above, so the body starts at its first other
  // character, or is empty.
  part.body = std::string(body.substr(rest));
  return part;
}

std::string MailDate(std::time_t t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm u{};
  // The time is broken down as UTC, which makes the fixed "+0000" true. A time that cannot be
  // converted gives an empty text, and WriteText then writes no "Date".
  if (gmtime_r(&t, &u) == nullptr) return {};
  char text[64];
  // The names come from the tables because those of strftime follow the locale. Time 0 gives "Thu,
  // 1 Jan 1970 00:00:00 +0000".
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d +0000", kDays[u.tm_wday % 7], u.tm_mday,
                kMonths[u.tm_mon % 12], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec);
  return text;
}

// Must be asked before sending, since WriteText checks nothing itself. Recipients of all three
// lists count together, so a message with only bcc addresses passes.
bool MailMessage::ReadyToSend() const {
  if (from.empty()) return false;
  const size_t recipients = to.size() + cc.size() + bcc.size();
  if (recipients == 0 || recipients > kMaxRecipients) return false;
  if (has_line_break(from) || has_line_break(subject) || has_line_break(reply_to)) return false;
  for (const auto* list : {&to, &cc, &bcc})
    for (const std::string& address : *list)
      if (has_line_break(address)) return false;
  if (content.Parts().empty() && content.body.empty()) return false;
  return parts_safe(content);
}

// The bcc addresses are left out on purpose of the header: written there, they would be shown to
// every recipient.
void MailMessage::WriteText(TextSink& out) const {
  std::string header;
  AddFieldToBuffer(header, "MIME-Version", "1.0");
  content.WriteTypeField(header, 0);
  if (!date.empty()) AddFieldToBuffer(header, "Date", date);
  if (!to.empty()) AddFieldToBuffer(header, "To", joined(to));
  if (!cc.empty()) AddFieldToBuffer(header, "CC", joined(cc));
  if (!from.empty()) AddFieldToBuffer(header, "From", from);
  if (!subject.empty()) AddFieldToBuffer(header, "Subject", subject);
  if (!reply_to.empty()) AddFieldToBuffer(header, "ReplyTo", reply_to);
  // The empty line that ends the header; without it the body would be read as more fields.
  header += "\r\n";
  out.Put(header);
  content.WriteBody(out, 0);
}

std::string MailMessage::Text() const {
  std::string out;
  StringSink sink(out);
  WriteText(sink);
  return out;
}

}  // namespace zolt::net
