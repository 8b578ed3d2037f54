// The text of a host error code in the internal character code (declared in
// host_utils.h with the error table): apart from the other host utilities,
// which need nothing of the internal code.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/remote_host.h"

namespace zolt {

std::basic_string<uint8_t> error_text(int code) {
  std::string text;
  if (code == 0) {
    text = "No error message available";
  } else if (code == kRemoteError && remote_host()) {
    // A failure at a server task's client: its text is the client's.
    text = remote_host()->ErrorText();
  } else if (code == kInterruptedTransfer) {
    text = "Interrupted";
  } else if (code == kNotRegularFile) {
    text = "Not a regular file";
  } else {
    if (code < 0) text = mac_error_text(code);
    if (text.empty()) {
      char buf[256];
      // The GNU strerror_r gives its text's address, which may not be buf.
      const char* s = ::strerror_r(code, buf, sizeof buf);
      text.assign(s, std::min<size_t>(std::strlen(s), 255));
    }
  }
  for (int i = 0; i < 2 && !text.empty() && (text.back() == '\r' || text.back() == '\n'); i++) text.pop_back();
  // Host texts are UTF-8: they meet the internal code through the Unicode table.
  return internal_from_utf8(text);
}

}  // namespace zolt
