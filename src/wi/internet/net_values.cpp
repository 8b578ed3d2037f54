// Server names, status pairs and interrupts of the mail and HTTP objects.
#include "wi/internet/net_values.h"

#include <algorithm>
#include <new>
#include <vector>

#include "host/arg_helpers.h"
#include "net/net_error.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_obj.h"

namespace zolt {

// Starts from the answer for a text without a port and changes it only when every check passes, so
// a doubtful text stays whole as the host. "mail:2525" gives "mail" and 2525, while "mail:0" and
// "::1" are kept whole with the standard port.
void split_host_port(std::string_view text, std::string& host, int& port, int standard) {
  host.assign(text);
  port = standard;
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || text.find(':') != colon) return;
  const std::string_view digits = text.substr(colon + 1);
  // At most five digits keeps the sum at 99999 or less, so it cannot overflow before the range
  // check.
  if (digits.empty() || digits.size() > 5) return;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 65535) return;
  host.assign(text.substr(0, colon));
  port = n;
}

int set_timeout(const uint8_t* value, const std::function<bool(int64_t)>& engine_set) {
  int32_t ms;
  // A value that is not one integer is refused before the engine sees it.
  if (int rc = get_one_integer(value, ms)) return rc;
  return engine_set(ms) ? kQwiOk : kQwiDomain;
}

int put_timeout(uint8_t* result, int32_t space, int64_t milliseconds) {
  // Clamping makes a value beyond 32 bits read as the nearest limit instead of wrapping.
  return put_integer(result, space, int32_t(std::clamp<int64_t>(milliseconds, INT32_MIN, INT32_MAX)));
}

int put_net_status(uint8_t* result, int32_t space, bool connected, int32_t error) {
  return put_integers(result, space, {connected ? 1 : 0, error});
}

bool was_interrupted(int32_t latest_error) { return latest_error == net::kNetInterrupted; }

int interrupted_or(int32_t latest_error, int failure) {
  return was_interrupted(latest_error) ? kQwiInterrupt : failure;
}

}  // namespace zolt
