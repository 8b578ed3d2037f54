// Parsing a received message (or part) into a MimePart tree: the header as
// it came, the content type (boundary taken out), and for a multipart with
// a boundary its parts, each parsed the same way.
#pragma once

#include <string_view>

#include "net/mime_part.h"

namespace zolt::net {

// The deepest nesting of multiparts taken apart; deeper ones stay bodies.
inline constexpr int kMaxMimeDepth = 32;

// The header is the text up to the first empty line (none when the text
// begins with a line end, the whole text when it has no empty line and
// begins with a field); the body is the rest. Parts lie between the
// delimiter lines ("--" and the boundary, then only blanks), up to the
// closing one ("--" and the boundary and "--") or the end of the text; the
// line end before a delimiter belongs to it.
MimePart ParseMimeMessage(std::string_view text);

}  // namespace zolt::net
