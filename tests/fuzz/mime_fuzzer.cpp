// libFuzzer target for received MIME texts: parsed into a part tree whose
// headers are then searched for fields and parameters, and POP3 message
// texts read line by line with their dot rules.
#include <cstdint>
#include <string_view>

#include "net/header_fields.h"
#include "net/mail_text_reader.h"
#include "net/mime_parse.h"
#include "net/net_error.h"

namespace {

void walk(const zolt::net::MimePart& part) {
  using namespace zolt::net;
  if (const auto d = FindField(part.header, "Content-Disposition")) (void)ReadParameter(*d, "filename", 1000);
  (void)CheckHeaderString(part.GetContentType(), "multipart/appledouble");
  for (const MimePart& p : part.Parts()) walk(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt::net;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  walk(ParseMimeMessage(text));
  MailTextReader reader(1 << 20);
  try {
    reader.Feed(text);
  } catch (const NetError&) {
  }
  return 0;
}
