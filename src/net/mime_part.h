// A MIME message or part: its header, content type and boundary, its body or
// its parts. Mail sent is built from these (the body text, the attachment
// parts, the appledouble containers) and written as text, in pieces to a
// sink; mail received is parsed into them (mime_parse.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/text_sink.h"

namespace zolt::net {

// A body that is not held but written when the part is: an attached file's
// data, read and encoded in pieces as the message goes out. Writing throws
// NetError when it cannot be had.
class StreamedBody {
 public:
  virtual ~StreamedBody() = default;
  virtual void WriteTo(TextSink& out) const = 0;
};

// The content type of a part that names none and has no parts.
inline constexpr std::string_view kDefaultTextType = "text/plain; charset=\"us-ascii\"";

class MimePart {
 public:
  // How the part's header is written.
  enum class HeaderForm {
    kFields,             // Content-Type, Content-Transfer-Encoding, Content-Disposition
    kFieldsWithVersion,  // "MIME-Version: 1.0" before them
    kReady,              // the text in `header`, as it stands
  };

  // Sets the content type. A multipart type's "boundary=" parameter becomes
  // the boundary and is cut from the type (what precedes it stays); an
  // unterminated quoted boundary runs to the end of the text. An empty type
  // sets "multipart/mixed" for a part with parts, else kDefaultTextType.
  // The part is marked MIME 1.0.
  void SetContentType(std::string_view type);
  const std::string& GetContentType() const { return content_type_; }
  const std::string& GetBoundary() const { return boundary_; }
  void SetBoundary(std::string_view b) { boundary_ = b; }
  bool IsMIME() const { return is_mime_; }

  // Adds a part; the part becomes MIME, and "multipart/mixed" when it had
  // no content type.
  void AddPart(MimePart part);
  const std::vector<MimePart>& Parts() const { return parts_; }
  std::vector<MimePart>& Parts() { return parts_; }

  // The part's own text: header and body (or parts), lines ending with CR
  // LF; `depth` is its nesting depth (0 for a message), which names the
  // default boundary.
  void Write(TextSink& out, int depth) const;
  void Write(std::string& out, int depth) const;
  // The header fields alone.
  void WriteHeader(std::string& out, int depth) const;
  // The "Content-Type" field alone (none for an empty type), a multipart
  // type with its boundary parameter.
  void WriteTypeField(std::string& out, int depth) const;
  // The body (the streamed one when there is one) or the parts alone, after
  // the header's empty line.
  void WriteBody(TextSink& out, int depth) const;
  void WriteBody(std::string& out, int depth) const;
  // The boundary written at a depth: the part's own, else "==_Boundary-N_==".
  std::string BoundaryAt(int depth) const;

  HeaderForm header_form = HeaderForm::kFields;
  std::string header;       // kReady: the header text; received: as it came
  std::string encoding;     // "Content-Transfer-Encoding"
  std::string disposition;  // "Content-Disposition"
  std::string body;
  // Written in place of `body` when set (a part sent, never one received).
  std::shared_ptr<const StreamedBody> streamed;

 private:
  std::string content_type_;
  std::string boundary_;
  bool is_mime_ = false;
  std::vector<MimePart> parts_;
};

}  // namespace zolt::net
