// libFuzzer target for the digest of received messages: each input is
// parsed as a message and digested into a scratch folder; every file the
// digest saves must lie in that folder, and the folder is emptied again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "net/apple_double.h"
#include "net/mail_digest.h"
#include "net/mime_parse.h"

namespace {

const std::string& scratch() {
  static const std::string folder = [] {
    std::string t = (std::filesystem::temp_directory_path() / "zolt-digest-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    std::filesystem::create_directory(t + "/inbox");
    return t;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt::net;
  namespace fs = std::filesystem;
  const std::string inbox = scratch() + "/inbox";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MailDigest digest(inbox);
  digest.DigestMessage(ParseMimeMessage(text));
  // The bytes as a header record too.
  AppleRecord record;
  (void)ReadHeaderRecord(text, record);
  for (const std::string& full : digest.Attachments())
    if (!full.starts_with(inbox + "/") || full.find('/', inbox.size() + 1) != std::string::npos) std::abort();
  for (const auto& e : fs::directory_iterator(scratch()))
    if (e.path().filename() != "inbox") std::abort();
  for (const auto& e : fs::directory_iterator(inbox)) fs::remove(e.path());
  return 0;
}
