// Finding, writing and reading the fields of Internet message headers.
#include "net/header_fields.h"

#include "host/host_utils.h"

namespace zolt::net {

namespace {

// The longest header line written unfolded, and the continuation's indent.
constexpr size_t kFoldColumn = 60;
// Its leading blank marks a continuation line, which FindField joins again with one blank in place
// of the one removed by the fold.
constexpr std::string_view kFoldIndent = "     ";

}  // namespace

bool is_tspecial(char c) {
  constexpr std::string_view kTspecials = "()<>@,;:\\\"/[]?=";
  return kTspecials.find(c) != std::string_view::npos;
}

std::string_view skip_space(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  return s.substr(i);
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  // The length test comes first, so a text shorter than the prefix is never compared.
  return s.size() >= prefix.size() && equal_nocase(s.substr(0, prefix.size()), prefix);
}

// In "A: b\r\n\r\nxyz" the first LF is at 5 and the next line is empty, so end is 4 and body is 8.
// Both are left untouched when the answer is false. The LF before the empty line must lie at or
// after `from`, so a resumed search has to step back far enough to include it.
bool FindHeaderEnd(std::string_view s, size_t from, size_t& end, size_t& body) {
  for (size_t i = s.find('\n', from); i != std::string_view::npos; i = s.find('\n', i + 1)) {
    size_t j = i + 1;
    if (j < s.size() && s[j] == '\r') ++j;
    if (j < s.size() && s[j] == '\n') {
      end = i > 0 && s[i - 1] == '\r' ? i - 1 : i;
      body = j + 1;
      return true;
    }
  }
  return false;
}

std::optional<std::string> FindField(std::string_view header, std::string_view name) {
  // Stays without a value until the field is found, which tells a missing field from an empty one.
  std::optional<std::string> value;
  while (!header.empty()) {
    const size_t lf = header.find('\n');
    std::string_view line = header.substr(0, lf);
    header = lf == std::string_view::npos ? std::string_view() : header.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (value) {
      // The first line that is not a continuation ends the value, so later fields of the same name
      // are not looked at.
      if (!continuation) break;
      const size_t text = line.find_first_not_of(" \t");
      if (text != std::string_view::npos) *value += ' ' + std::string(line.substr(text));
      continue;
    }
    // Continuations of other fields are passed over, so text in them that looks like a field is
    // not matched. The size test guards the index after the name.
    if (continuation || !starts_with_nocase(line, name) || line.size() == name.size() || line[name.size()] != ':')
      continue;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
    value = std::string(line);
  }
  return value;
}

void AddFieldToBuffer(std::string& out, std::string_view name, std::string_view value) {
  std::string line;
  line.reserve(name.size() + 2 + value.size());
  line.append(name).append(": ").append(value);
  std::string_view rest = line;
  std::string_view indent;
  // The first line folds only inside the value, not at the blank after ":".
  size_t first = name.size() + 2;
  while (indent.size() + rest.size() > kFoldColumn) {
    // Position 59 is the 60th character. On a continuation line the five blanks of the indent
    // count too, so the search starts at 54.
    const size_t at = rest.rfind(' ', kFoldColumn - 1 - indent.size());
    // With no usable blank the rest goes out as one long line, even if a blank follows further on.
    if (at == std::string_view::npos || at <= first) break;
    first = 0;
    out.append(indent).append(rest.substr(0, at)).append("\r\n");
    // The blank at the fold is dropped, as the line end and indent stand in for it.
    rest.remove_prefix(at + 1);
    indent = kFoldIndent;
  }
  out.append(indent).append(rest).append("\r\n");
}

// "multipart/mixed; x" matches "multipart/mixed", but "multipart/mixedx" does not.
bool CheckHeaderString(std::string_view value, std::string_view token) {
  if (!starts_with_nocase(value, token)) return false;
  if (value.size() == token.size()) return true;
  const char next = value[token.size()];
  return next == '\t' || next == '\n' || next == '\r' || next == ' ' || next == ';';
}

std::string ReadParameterValue(std::string_view s, size_t max) {
  std::string out;
  if (!s.empty() && s[0] == '"') {
    for (size_t i = 1; i < s.size() && s[i] != '"' && out.size() < max; ++i) {
      // A backslash that is the very last character has nothing to escape and is kept itself.
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      out.push_back(s[i]);
    }
    return out;
  }
  for (size_t i = 0; i < s.size() && out.size() < max; ++i) {
    // Unsigned, because a byte above 127 could be negative as a char and would then end the value
    // at the test for 32.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= 32 || c == 127 || is_tspecial(char(c))) break;
    out.push_back(char(c));
  }
  return out;
}

std::optional<std::string> ReadParameter(std::string_view value, std::string_view name, size_t size) {
  // With a size of 0, size - 1 would wrap round to a huge limit.
  if (size == 0) return std::nullopt;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && is_space(value[i])) ++i;
    if (i >= value.size()) break;
    // Tested only at the start of a word: looking for "name" in "x; filename=a; name=b" passes
    // over "filename" and gives "b".
    if (!name.empty() && starts_with_nocase(value.substr(i), name)) {
      size_t j = i + name.size();
      while (j < value.size() && is_space(value[j])) ++j;
      // A longer name such as "name*" fails here, because "*" and not "=" follows the match, and
      // the scan goes on.
      if (j < value.size() && value[j] == '=')
        return ReadParameterValue(skip_space(value.substr(j + 1)), size - 1);
    }
    // On to the next word: past one character, then to the next blank or
    // tab, past the next ";", or to the next line end.
    ++i;
    while (i < value.size()) {
      const char c = value[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
      ++i;
      // Stops just past the ";", so a parameter that follows without a blank is still found.
      if (c == ';') break;
    }
  }
  return std::nullopt;
}

}  // namespace zolt::net
