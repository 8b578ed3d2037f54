// Words and numbers of text resources.
#include "platform/resource_text.h"

#include <charconv>
#include <sstream>

namespace zolt {

// Splits a resource text into lines of words, then turns single words into range-checked numbers;
// lines left blank once their '#' comment is cut are dropped, so an index in the result is not a
// line number.
std::vector<std::vector<std::string>> ResourceWords(std::string_view text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (!w.empty()) lines.push_back(std::move(w));
  }
  return lines;
}

bool ResourceNumber(std::string_view w, int lo, int hi, int& out) {
  int base = 10;
  std::size_t skip = 0;
  // A bare "0x" is too short for this branch and fails as decimal, stopping at the x.
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    skip = 2;
  }
  if (w.size() <= skip) return false;
  int v = 0;
  auto r = std::from_chars(w.data() + skip, w.data() + w.size(), v, base);
  // The whole word must be used up: "12a" fails, "0x1F" gives 31.
  if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace zolt
