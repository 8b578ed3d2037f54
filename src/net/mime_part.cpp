// MIME parts: the content type and its boundary, and writing parts as text.
#include "net/mime_part.h"

#include "net/header_fields.h"

namespace zolt::net {

namespace {

// The longest boundary taken from a content type.
constexpr size_t kMaxBoundary = 998;

std::string lower_copy(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

}  // namespace

void MimePart::SetContentType(std::string_view type) {
  content_type_.clear();
  if (type.empty()) {
    // Both types passed here are non-empty, so the recursion goes one level deep.
    SetContentType(parts_.empty() ? kDefaultTextType : std::string_view("multipart/mixed"));
    return;
  }
  content_type_ = type;
  const std::string lower = lower_copy(type);
  // Lowering changes ASCII letters one byte for one, so an offset in the copy holds in type too,
  // and the boundary is read from type with its case kept. In "multipart/mixed; boundary=aB" at is
  // 17 and the value starts at 26.
  const size_t at = lower.find("boundary=");
  if (lower.find("multipart") != std::string::npos && at != std::string::npos) {
    boundary_ = ReadParameterValue(type.substr(at + 9), kMaxBoundary);
    content_type_.resize(at);
  }
  is_mime_ = true;
}

void MimePart::AddPart(MimePart part) {
  // Added before the type is set, so that SetContentType finds a part and picks "multipart/mixed".
  parts_.push_back(std::move(part));
  is_mime_ = true;
  if (content_type_.empty()) SetContentType({});
}

// The depth keeps the default boundaries of nested containers apart: "==_Boundary-0_==" for the
// message, "==_Boundary-1_==" for a container inside it. With one name for both, an inner
// delimiter would end the outer part.
std::string MimePart::BoundaryAt(int depth) const {
  return boundary_.empty() ? "==_Boundary-" + std::to_string(depth) + "_==" : boundary_;
}

void MimePart::WriteHeader(std::string& out, int depth) const {
  if (header_form == HeaderForm::kReady) {
    out += header;
    if (!header.empty() && header.back() != '\n') out += "\r\n";
    return;
  }
  if (header_form == HeaderForm::kFieldsWithVersion) AddFieldToBuffer(out, "MIME-Version", "1.0");
  WriteTypeField(out, depth);
  if (!encoding.empty()) AddFieldToBuffer(out, "Content-Transfer-Encoding", encoding);
  if (!disposition.empty()) AddFieldToBuffer(out, "Content-Disposition", disposition);
}

void MimePart::WriteTypeField(std::string& out, int depth) const {
  if (content_type_.empty()) return;
  if (lower_copy(content_type_).find("multipart") != std::string::npos)
    AddFieldToBuffer(out, "Content-Type", content_type_ + "; boundary=\"" + BoundaryAt(depth) + "\"");
  else
    AddFieldToBuffer(out, "Content-Type", content_type_);
}

void MimePart::WriteBody(TextSink& out, int depth) const {
  if (parts_.empty()) {
    if (streamed) streamed->WriteTo(out);
    else out.Put(body);
    return;
  }
  const std::string boundary = BoundaryAt(depth);
  for (const MimePart& p : parts_) {
    // The CR LF in front belongs to the delimiter, so a body needs no line end of its own and
    // gains none when it is parsed again.
    out.Put("\r\n--" + boundary + "\r\n");
    p.Write(out, depth + 1);
  }
  out.Put("\r\n--" + boundary + "--\r\n");
}

void MimePart::WriteBody(std::string& out, int depth) const {
  StringSink sink(out);
  WriteBody(sink, depth);
}

void MimePart::Write(TextSink& out, int depth) const {
  std::string header;
  WriteHeader(header, depth);
  // The empty line that ends the header. With an empty ready header the text begins with this CR
  // LF, which the parser takes as "no header".
  header += "\r\n";
  out.Put(header);
  WriteBody(out, depth);
}

void MimePart::Write(std::string& out, int depth) const {
  StringSink sink(out);
  Write(sink, depth);
}

}  // namespace zolt::net
