// The digest of a received message: its parts walked once, plain text
// becoming the text body, HTML the HTML body, and attached files written
// into the attachment folder (AppleSingle and AppleDouble attachments as
// one file with their type and creator). Nothing here fails the message: a
// part that cannot be decoded or saved is skipped, and so is every file
// after the first kMaxAttachments of one message (they are counted).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/attachment_files.h"
#include "net/mime_part.h"

namespace zolt::net {

// The most files saved from one message.
inline constexpr size_t kMaxAttachments = 1000;

// The part's body, base64-decoded when its "Content-Transfer-Encoding"
// begins with "base64"; nothing when it has no body.
std::optional<std::string> DecodeData(const MimePart& part);

class MailDigest {
 public:
  // `folder`: where attachments are saved.
  explicit MailDigest(std::string_view folder);
  ~MailDigest();

  // Digests a message or part, recursively; never throws.
  void DigestMessage(const MimePart& part);
  // Writes a part's decoded body as a file named by its disposition's
  // "filename" ("Attachment" without one); true when written. A file that
  // cannot be finished is removed.
  bool SaveNormalAttachment(const MimePart& part);
  // Writes a "multipart/appledouble" part (a header record part and a data
  // part) as one file; true when written.
  bool SaveAppleDoubleAttachment(const MimePart& part);
  // Writes a file from a header record and the data beside it (when not
  // given, the record's own data entry). Throws NetError when the file
  // cannot be written; nothing of it stays.
  bool SaveAppleSingleAttachment(std::string_view record, const std::optional<std::string>& data);

  // The bodies in UTF-8, from the charset their part's content type names.
  const std::string& BodyText() const { return body_text_; }
  const std::string& BodyHTML() const { return body_html_; }
  // The full names of the files saved, in order.
  const std::vector<std::string>& Attachments() const { return attachments_; }
  // The files not saved because the message had more than kMaxAttachments.
  size_t Skipped() const { return skipped_; }

 private:
  // Whether one more file may be saved (else it is counted as skipped).
  bool room_for_one();
  // The folder, opened at the first file saved; one for the whole message,
  // so that the search for a free name goes on where it stopped.
  AttachmentFolder& folder();
  std::string folder_;
  std::unique_ptr<AttachmentFolder> open_folder_;
  size_t skipped_ = 0;
  std::string body_text_, body_html_;
  std::vector<std::string> attachments_;
};

}  // namespace zolt::net
