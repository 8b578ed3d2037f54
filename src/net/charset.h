// Text that comes from the network in a character set of its own, turned
// into UTF-8 (the host's text code) before it meets the internal code:
// bodies by the charset their Content-Type names, header values with their
// RFC 2047 encoded words.
#pragma once

#include <string>
#include <string_view>

namespace zolt::net {

// The "charset" parameter of a Content-Type value, lower-cased and without
// quotes; empty when there is none.
std::string ContentCharset(std::string_view content_type);

// Bytes in a character set as UTF-8. ISO-8859-1 (also named latin1, l1,
// iso_8859-1, iso8859-1) and US-ASCII (ascii) by their names; any other
// name, or none, is UTF-8. A byte that is not valid there (above 127 in
// US-ASCII, a malformed sequence in UTF-8) becomes U+FFFD, which the
// internal code shows as a character it does not have.
std::string TextToUTF8(std::string_view bytes, std::string_view charset);

// A header value as UTF-8: its encoded words (=?charset?B?...?= and
// =?charset?Q?...?=) decoded, the blanks between two of them dropped, the
// rest taken as UTF-8.
std::string DecodeHeaderWords(std::string_view value);

}  // namespace zolt::net
