// Header fields of Internet messages (HTTP replies, mail and MIME parts):
// finding a field, writing one, and the small readers of field values (the
// begins-with test, parameters, the tspecials of RFC 2045).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zolt::net {

// A blank, tab, carriage return or line feed.
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The tspecials of RFC 2045.
bool is_tspecial(char c);
// The text from its first character that is not a blank, tab, CR or LF.
std::string_view skip_space(std::string_view s);
// Whether `s` begins with `prefix`, letters compared without regard to case
// (equal_nocase of the host utilities).
bool starts_with_nocase(std::string_view s, std::string_view prefix);

// The empty line that ends a header, looked for from `from` on (CR LF CR LF,
// or LF LF with or without CRs): where the header's text ends (the line end
// before the empty line) and where the body begins.
bool FindHeaderEnd(std::string_view s, size_t from, size_t& end, size_t& body);

// The value of the first field of that name in a header text (lines ending
// with LF or CR LF; the name compared without regard to case, followed by
// ":" and any blanks), its continuation lines joined with one blank each;
// nothing when there is none.
std::optional<std::string> FindField(std::string_view header, std::string_view name);

// "Name: value" and CR LF appended to `out` (mail and MIME headers). A line
// of more than 60 characters is folded at the last blank of the value at or
// before the 60th character, the rest continuing on a line that begins with
// five blanks, as long as such a blank is found.
void AddFieldToBuffer(std::string& out, std::string_view name, std::string_view value);

// The begins-with test of content types and dispositions: the value starts
// with the token (case ignored) and the next character is the end, a tab, a
// line feed, a carriage return, a blank or ";".
bool CheckHeaderString(std::string_view value, std::string_view token);

// A parameter's value read from where it starts: a quoted string up to its
// closing quote (a backslash takes the next character as it is; an
// unterminated one ends with the text), else the run of characters above
// 32 that are neither tspecials nor blanks. At most `max` characters.
std::string ReadParameterValue(std::string_view s, size_t max);

// The value of parameter `name` of a header value: found only at the start
// of a blank-separated word or after a ";", followed (after any white
// space) by "="; at most size - 1 characters of it. Nothing when absent.
std::optional<std::string> ReadParameter(std::string_view value, std::string_view name, size_t size);

}  // namespace zolt::net
