// Base64 (RFC 2045 alphabet, "=" padding) as the mail objects and the HTTP
// engine use it: the encoder writes lines of 128 characters and always ends
// with CR LF; the decoder skips every byte outside the alphabet and stops at
// the first "=".
#pragma once

#include <string>
#include <string_view>

namespace zolt::net {

// With `break_lines`, CR LF after every 128 characters of output; the
// output always ends with CR LF (an empty input gives CR LF alone).
std::string Base64Encode(std::string_view in, bool break_lines);
// Every 4 characters of the alphabet give 3 bytes; a final group of 2 or 3
// gives 1 or 2 bytes, a lone one none.
std::string Base64Decode(std::string_view in);

}  // namespace zolt::net
