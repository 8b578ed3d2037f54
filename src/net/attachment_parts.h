// The MIME parts that carry one attached file: a file with data becomes a
// "multipart/appledouble" container of an AppleDouble header part and the
// data part; a file without data a single AppleSingle part. On this system
// a file's data fork is the file itself and it has no resource fork; its
// type and creator come from the extended attributes user.zolt.type and
// user.zolt.creator where it has them.
#pragma once

#include <string>
#include <string_view>

#include "net/apple_double.h"
#include "net/mime_part.h"

namespace zolt::net {

// The parts of the file at `path`; throws NetError with the host's error
// code when the file cannot be found, is not a regular file or cannot be
// opened for reading. Its data part holds no bytes: the file is read and
// encoded in pieces when the part is written, up to the size it has now
// (StreamedBody), so that a file of any size is sent in a memory of a few
// pieces.
MimePart AddAppleDoubleAttachment(const std::string& path);

// The Finder record of a file: its type and creator where its extended
// attributes give them, the rest zeros.
FinderInfo FinderInfoOf(const std::string& path);

// A parameter of a header value for a file name: `attribute="value"` with
// backslashes before quotes and backslashes and control characters left
// out; a value with bytes above 127 (a UTF-8 name) is written as
// `attribute*=UTF-8''` and the percent-encoded bytes (RFC 2231).
std::string FileNameParameter(std::string_view attribute, std::string_view value);

}  // namespace zolt::net
