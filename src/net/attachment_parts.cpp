// Turning an attached file into its MIME parts.
#include "net/attachment_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/regular_file.h"
#include "net/base64.h"
#include "net/net_error.h"
#include "net/net_stream.h"

namespace zolt::net {

namespace {

[[noreturn]] void fail_file(int err) { fail(net_error_number(err)); }

// The file's bytes, read whole.
std::string read_file(const std::string& path) {
  const int fd = open_regular_file(path);
  if (fd < 0) fail_file(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) fail_file(errno);
  std::string data;
  data.reserve(size_t(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_file(errno);
    }
    data.append(buffer, size_t(n));
  }
  return data;
}

// An attribute-char of RFC 2231: sent as it is in an extended value.
bool attribute_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kMarks = "!#$&+-.^_`|~";
  return kMarks.find(char(c)) != std::string_view::npos;
}

MimePart file_part(std::string_view type, std::string_view name, std::string body) {
  MimePart part;
  part.SetContentType(std::string(type) + "; " + FileNameParameter("name", name));
  part.disposition = "attachment; " + FileNameParameter("filename", name);
  part.encoding = "base64";
  part.body = Base64Encode(body, true);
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
  std::string data = read_file(converted);
  const size_t slash = converted.rfind('/');
  const std::string leaf = slash == std::string::npos ? converted : converted.substr(slash + 1);
  const bool has_data = !data.empty();
  const std::string record = BuildHeaderRecord(leaf, finder, {}, has_data);
  if (!has_data) return file_part("application/applefile", leaf, record);
  MimePart container;
  container.SetContentType("multipart/appledouble");
  container.AddPart(file_part("application/applefile", "%" + leaf, record));
  container.AddPart(file_part("application/octet-stream", leaf, std::move(data)));
  return container;
}

}  // namespace zolt::net
