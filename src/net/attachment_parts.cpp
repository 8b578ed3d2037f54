// Turning an attached file into its MIME parts.
#include "net/attachment_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/regular_file.h"
#include "net/base64.h"
#include "net/net_error.h"
#include "net/net_stream.h"

namespace zolt::net {

namespace {

[[noreturn]] void fail_file(int err) { fail(net_error_number(err)); }

// Bytes of an attached file read at a time.
constexpr size_t kReadPiece = 64 * 1024;

struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

// The size of the file, which must be a regular file that can be opened for
// reading.
uint64_t file_size(const std::string& path) {
  const int fd = open_regular_file(path);
  if (fd < 0) fail_file(errno);
  Closer closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) fail_file(errno);
  return uint64_t(st.st_size);
}

// A file's data as base64 with line breaks, read and encoded in pieces when
// the part is written: exactly the size the file had when the message was
// built (one that has grown since is read no further; one that has shrunk
// fails with the end-of-file code, for its data can no longer be sent).
class FileData final : public StreamedBody {
 public:
  FileData(std::string path, uint64_t size) : path_(std::move(path)), size_(size) {}

  void WriteTo(TextSink& out) const override {
    const int fd = open_regular_file(path_);
    if (fd < 0) fail_file(errno);
    Closer closer{fd};
    Base64Writer base64(true);
    std::string bytes(kReadPiece, '\0'), text;
    for (uint64_t left = size_; left > 0;) {
      const ssize_t n = ::read(fd, bytes.data(), size_t(std::min<uint64_t>(left, kReadPiece)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail_file(errno);  // EAGAIN too: a read that would wait fails at once
      if (n == 0) fail(kErrEof);
      left -= uint64_t(n);
      text.clear();
      base64.Add(std::string_view(bytes.data(), size_t(n)), text);
      out.Put(text);
    }
    text.clear();
    base64.Finish(text);
    out.Put(text);
  }

 private:
  std::string path_;
  uint64_t size_;
};

// An attribute-char of RFC 2231: sent as it is in an extended value.
bool attribute_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kMarks = "!#$&+-.^_`|~";
  return kMarks.find(char(c)) != std::string_view::npos;
}

// A part for a file: its type and disposition named after the file, base64.
MimePart file_part(std::string_view type, std::string_view name) {
  MimePart part;
  part.SetContentType(std::string(type) + "; " + FileNameParameter("name", name));
  part.disposition = "attachment; " + FileNameParameter("filename", name);
  part.encoding = "base64";
  return part;
}

}  // namespace

std::string FileNameParameter(std::string_view attribute, std::string_view value) {
  bool wide = false;
  std::string clean;
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) continue;
    wide |= c > 127;
    clean.push_back(ch);
  }
  std::string out(attribute);
  if (wide) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += "*=UTF-8''";
    for (const char ch : clean) {
      const auto c = static_cast<unsigned char>(ch);
      if (attribute_char(c)) {
        out.push_back(ch);
      } else {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
    }
    return out;
  }
  out += "=\"";
  for (const char ch : clean) {
    if (ch == '"' || ch == '\\') out.push_back('\\');
    out.push_back(ch);
  }
  out += "\"";
  return out;
}

FinderInfo FinderInfoOf(const std::string& path) {
  FinderInfo info{};
  for (const bool creator : {false, true}) {
    std::string code;
    if (GetFileFinderCode(path, creator, code) != 0 || code.size() != 4) continue;
    for (size_t i = 0; i < 4; ++i) info[(creator ? 4 : 0) + i] = uint8_t(code[i]);
  }
  return info;
}

MimePart AddAppleDoubleAttachment(const std::string& path) {
  const std::string converted = host_process_filename(path, 0);
  const FinderInfo finder = FinderInfoOf(converted);
  const uint64_t size = file_size(converted);
  const size_t slash = converted.rfind('/');
  const std::string leaf = slash == std::string::npos ? converted : converted.substr(slash + 1);
  const bool has_data = size > 0;
  MimePart record = file_part("application/applefile", has_data ? "%" + leaf : leaf);
  record.body = Base64Encode(BuildHeaderRecord(leaf, finder, {}, has_data), true);
  if (!has_data) return record;
  MimePart data = file_part("application/octet-stream", leaf);
  data.streamed = std::make_shared<FileData>(converted, size);
  MimePart container;
  container.SetContentType("multipart/appledouble");
  container.AddPart(std::move(record));
  container.AddPart(std::move(data));
  return container;
}

}  // namespace zolt::net
