// libFuzzer target for the digest of received messages: each input is
// parsed as a message and digested into a scratch folder, by unnamed files
// or hidden ones as its first byte says; every file the digest saves must
// lie in that folder, the folder must hold exactly the files it reports
// (no part of a file left, no hidden one), and it is emptied again. The
// scratch folder is made under TMPDIR and removed at the end.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "net/apple_double.h"
#include "net/attachment_files.h"
#include "net/mail_digest.h"
#include "net/mime_parse.h"

namespace {

void remove_scratch();

const std::string& scratch() {
  // On the heap, so that it outlives the exit handler that removes it.
  static const std::string& folder = *new std::string([] {
    std::string t = (std::filesystem::temp_directory_path() / "zolt-digest-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    std::filesystem::create_directory(t + "/inbox");
    std::atexit(remove_scratch);
    return t;
  }());
  return folder;
}

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt::net;
  namespace fs = std::filesystem;
  const std::string inbox = scratch() + "/inbox";
  AttachmentFolder::UseUnnamedFiles(size == 0 || (data[0] & 1) == 0);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MailDigest digest(inbox);
  digest.DigestMessage(ParseMimeMessage(text));
  // The bytes as a header record too.
  AppleRecord record;
  (void)ReadHeaderRecord(text, record);
  std::vector<std::string> reported = digest.Attachments();
  for (const std::string& full : reported)
    if (!full.starts_with(inbox + "/") || full.find('/', inbox.size() + 1) != std::string::npos) std::abort();
  if (reported.size() > kMaxAttachments) std::abort();
  std::vector<std::string> there;
  for (const auto& e : fs::directory_iterator(inbox)) there.push_back(e.path().string());
  std::sort(reported.begin(), reported.end());
  std::sort(there.begin(), there.end());
  if (there != reported) std::abort();
  for (const auto& e : fs::directory_iterator(scratch()))
    if (e.path().filename() != "inbox") std::abort();
  for (const std::string& path : there) fs::remove(path);
  return 0;
}
