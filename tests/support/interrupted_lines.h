// What a session shows of output that an interrupt may have met, against
// what it shows without one: the same lines, whole, up to the line the
// interrupt cut, which INTERRUPT then follows on a line of its own; never a
// line of the output joined to what came after it (INTERRUPT, the prompt
// and the line typed at it).
#pragma once

#include <string>
#include <vector>

namespace zolt::test {

// The lines of a text (ended by "\n"), each without its trailing blanks,
// lines of blanks left out (a prompt that an interrupt ended shows one).
inline std::vector<std::string> lines_shown(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t last = line.find_last_not_of(' ');
    if (last != std::string::npos) out.push_back(line.substr(0, last + 1));
    at = end + 1;
  }
  return out;
}

// Why `got` (lines_shown of an interrupted run's output) is not `whole`
// (the plain run's), or cut where an interrupt stopped it and then said
// so: empty when it is. `said` tells whether INTERRUPT ended it.
inline std::string cut_output_fault(const std::vector<std::string>& whole, std::vector<std::string> got, bool& said) {
  said = !got.empty() && got.back() == "INTERRUPT";
  if (said) got.pop_back();
  if (got.size() > whole.size()) return "more lines than the output has";
  for (size_t k = 0; k < got.size(); ++k) {
    const bool cut_here = said && k + 1 == got.size();
    if (cut_here ? whole[k].compare(0, got[k].size(), got[k]) != 0 : got[k] != whole[k])
      return "line " + std::to_string(k + 1) + " is \"" + got[k] + "\", not \"" + whole[k] + "\"" +
             (cut_here ? " or its start" : "");
  }
  if (!said && got.size() != whole.size()) return "lines missing, and no INTERRUPT said";
  return "";
}

}  // namespace zolt::test
