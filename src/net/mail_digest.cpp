// Digesting received messages: bodies, attachments and AppleDouble files.
#include "net/mail_digest.h"

#include <unistd.h>

#include <new>

#include "host/host_utils.h"
#include "net/apple_double.h"
#include "net/attachment_files.h"
#include "net/base64.h"
#include "net/charset.h"
#include "net/header_fields.h"
#include "net/net_error.h"
#include "net/net_stream.h"

namespace zolt::net {

namespace {

// The longest file name read from a parameter.
constexpr size_t kMaxParameter = 1000;

std::string disposition_of(const MimePart& part) {
  return FindField(part.header, "Content-Disposition").value_or(std::string());
}

// A percent-encoded extended value (RFC 2231): charset'language'text.
std::string decode_extended(std::string_view v) {
  // In "utf-8''a%20b.txt" the quotes are at 5 and 6, so "a%20b.txt" is left and decodes to "a
  // b.txt". Without two quotes the whole value is taken as text.
  const size_t q1 = v.find('\'');
  const size_t q2 = q1 == std::string_view::npos ? q1 : v.find('\'', q1 + 1);
  if (q2 != std::string_view::npos) v.remove_prefix(q2 + 1);
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // A percent sign without two hex digits after it, such as "%zz" or a final "%4", is copied as
    // it stands.
    if (v[i] == '%' && i + 2 < v.size() && hex(v[i + 1]) >= 0 && hex(v[i + 2]) >= 0) {
      out.push_back(char(hex(v[i + 1]) * 16 + hex(v[i + 2])));
      i += 2;
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// The file name a part's disposition gives, "Attachment" when none.
std::string file_name_of(const MimePart& part) {
  const auto disposition = FindField(part.header, "Content-Disposition");
  if (!disposition) return std::string(kDefaultAttachmentName);
  // The plain "filename" wins when both forms are present; the extended one is read only without
  // it.
  if (auto name = ReadParameter(*disposition, "filename", kMaxParameter)) return *name;
  if (auto name = ReadParameter(*disposition, "filename*", kMaxParameter)) return decode_extended(*name);
  return std::string(kDefaultAttachmentName);
}

// A four-character code from the Finder record at `at`; `fallback` for zeros.
std::string finder_code(std::string_view finder, size_t at, std::string_view fallback) {
  // A record too short to hold the code gets the fallback too, so the substr below stays in range.
  if (finder.size() < at + 4) return std::string(fallback);
  const std::string_view code = finder.substr(at, 4);
  // The length 4 must be given: a view made from the literal alone would end at its first NUL and
  // be empty.
  return code == std::string_view("\0\0\0\0", 4) ? std::string(fallback) : std::string(code);
}

}  // namespace

MailDigest::MailDigest(std::string_view folder) : folder_(folder) {}
MailDigest::~MailDigest() = default;

AttachmentFolder& MailDigest::folder() {
  if (!open_folder_) open_folder_ = std::make_unique<AttachmentFolder>(folder_);
  return *open_folder_;
}

bool MailDigest::room_for_one() {
  // Counts a file as skipped as a side effect, so it must be called once for each file, and only
  // when there is something to save.
  if (attachments_.size() < kMaxAttachments) return true;
  ++skipped_;
  return false;
}

std::optional<std::string> DecodeData(const MimePart& part) {
  // No value tells "no body" from a body that decodes to nothing: the attachment savers refuse the
  // first, while the text bodies take it as an empty string.
  if (part.body.empty()) return std::nullopt;
  const auto encoding = FindField(part.header, "Content-Transfer-Encoding");
  if (encoding && CheckHeaderString(*encoding, "base64")) return Base64Decode(part.body);
  return part.body;
}

// Each level of the recursion has its own handlers, so a part that fails is dropped and its
// siblings are still digested.
void MailDigest::DigestMessage(const MimePart& part) {
  try {
    if (!part.Parts().empty()) {
      bool saved = false;
      if (CheckHeaderString(part.GetContentType(), "multipart/appledouble")) {
        // A failure here must not reach the outer handler, which would skip the children. With
        // `saved` still false they are digested one by one, so the data part may still be kept as
        // an ordinary attachment.
        try {
          saved = SaveAppleDoubleAttachment(part);
        } catch (const NetError&) {
        }
      }
      if (!saved)
        for (const MimePart& p : part.Parts()) DigestMessage(p);
      return;
    }
    const std::string disposition = disposition_of(part);
    const std::string& type = part.GetContentType();
    // A part without a content type counts as plain text. Each further text part replaces the body
    // text of the one before.
    if (type.empty() || CheckHeaderString(type, "text/plain")) {
      if (CheckHeaderString(disposition, "attachment")) SaveNormalAttachment(part);
      else body_text_ = TextToUTF8(DecodeData(part).value_or(std::string()), ContentCharset(type));
    } else if (CheckHeaderString(type, "text/html")) {
      body_html_ = TextToUTF8(DecodeData(part).value_or(std::string()), ContentCharset(type));
    } else if (CheckHeaderString(type, "application/applefile")) {
      // A record standing alone has no data part beside it, so the file is made from the record's
      // own data entry.
      if (const auto record = DecodeData(part)) SaveAppleSingleAttachment(*record, std::nullopt);
    } else if (CheckHeaderString(disposition, "attachment") || CheckHeaderString(disposition, "inline")) {
      // Other types are saved only when their disposition asks for it; without one the part is
      // left out.
      SaveNormalAttachment(part);
    }
  } catch (const NetError&) {
  } catch (const std::bad_alloc&) {
  }
}

bool MailDigest::SaveNormalAttachment(const MimePart& part) {
  if (!part.Parts().empty()) return false;
  const auto data = DecodeData(part);
  // The room check comes second, so a part without data is not counted as skipped.
  if (!data || !room_for_one()) return false;
  const std::string full = folder().Save(MakeLegalFileName(file_name_of(part)), *data);
  if (full.empty()) return false;
  SetFileCreatorAndType(full, "????", "BINA");
  attachments_.push_back(full);
  return true;
}

bool MailDigest::SaveAppleDoubleAttachment(const MimePart& part) {
  if (part.Parts().size() != 2) return false;
  std::optional<std::string> record, data;
  for (const MimePart& p : part.Parts()) {
    // The content type tells the two apart, so their order does not matter. Without a record
    // nothing is saved; without data the record's own entry is used.
    if (CheckHeaderString(p.GetContentType(), "application/applefile")) record = DecodeData(p);
    else data = DecodeData(p);
  }
  return record && SaveAppleSingleAttachment(*record, data);
}

bool MailDigest::SaveAppleSingleAttachment(std::string_view record, const std::optional<std::string>& data) {
  AppleRecord r;
  if (!ReadHeaderRecord(record, r) || !r.has_name) return false;
  // This system keeps no resource forks: a received one is not written.
  const std::string_view bytes = data ? std::string_view(*data) : r.data;
  if (!room_for_one()) return false;
  const std::string full = folder().Save(MakeLegalFileName(r.name), bytes);
  // errno must be read right after Save, before another call can change it. The throw passes
  // through SaveAppleDoubleAttachment to DigestMessage.
  if (full.empty()) fail(net_error_number(errno));
  // The Finder record holds the type at 0 and the creator at 4, while the call takes the creator
  // first.
  SetFileCreatorAndType(full, finder_code(r.finder, 4, "????"), finder_code(r.finder, 0, "BINA"));
  attachments_.push_back(full);
  return true;
}

}  // namespace zolt::net
