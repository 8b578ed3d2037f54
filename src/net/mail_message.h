// A mail message to send: its header fields, recipients and content (the
// body text alone, or a multipart/mixed of the body and the attachments),
// the test whether it can go over SMTP, and its text.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "net/mime_part.h"
#include "net/text_sink.h"

namespace zolt::net {

// The most recipients of one message (to, cc and bcc together).
inline constexpr size_t kMaxRecipients = 100;
// The longest line of a body that SMTP carries.
inline constexpr size_t kMaxBodyLine = 1000;

// A comma-separated list of addresses as entries: empty or blank pieces
// dropped, the blanks of the others kept, each cut to 255 characters.
std::vector<std::string> SplitAddressList(std::string_view text);

// The body text as a part of a message with attachments: a header before its
// first empty line (CR LF CR LF, else LF LF) is the part's header as it
// stands, the text after that line and any further line ends its body; a
// body without an empty line gets "MIME-Version" and the default
// "Content-Type"; one that begins with a line end loses it and has no
// header at all.
MimePart BodyTextPart(std::string_view body);

// A "Date" field's body for the moment `t`, in UTC, as mail dates are
// written: "Fri, 18 Dec 2026 11:55:36 +0000" (English names whatever the
// locale).
std::string MailDate(std::time_t t);

struct MailMessage {
  std::string subject, from, reply_to;
  // The "Date" field's body (MailDate); every message sent carries one.
  std::string date;
  std::vector<std::string> to, cc, bcc;
  // The body text alone (no parts), or the parts.
  MimePart content;

  // Whether the message may be sent: a sender, 1 to 100 recipients, no CR
  // or LF in sender, recipients, subject or reply-to (they would add header
  // fields or commands), a body when there are no parts, and text that
  // SMTP carries as it stands (bytes below 128, lines of at most 1000).
  bool ReadyToSend() const;
  // The text: "MIME-Version", "Content-Type", "Date", "To", "CC", "From",
  // "Subject" and "ReplyTo" (each only when not empty; bcc never), an empty
  // line, and
  // the body or the parts, written in pieces (the streamed bodies of
  // attached files read as they are written: NetError when one cannot be).
  void WriteText(TextSink& out) const;
  // The text whole.
  std::string Text() const;
};

}  // namespace zolt::net
