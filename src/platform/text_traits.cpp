// Text-traits records from the resource store, and applying them to a port.
//
// A record is a text file texttraits/<id>.txt of lines, each a keyword and
// its value; lines not given keep the defaults:
//   size 12
//   style 1            (face bits: 1 bold, 2 italic, 4 underline ...)
//   justification 0
//   mode 1             (text transfer mode)
//   color 0 0 65535    (16-bit red, green, blue)
//   font "DejaVu Sans Mono"
#include "platform/text_traits.h"

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "platform/reanimator.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Succeeds only if the whole word is a number in lo..hi: from_chars stops at the first character
// it can't use, so "12px" leaves r.ptr short of the end and fails.
bool to_int(std::string_view w, int& out, int lo, int hi) {
  auto r = std::from_chars(w.data(), w.data() + w.size(), out);
  return r.ec == std::errc() && r.ptr == w.data() + w.size() && !w.empty() && out >= lo && out <= hi;
}

// Carriage returns count as blanks because getline splits at LF alone; a CR LF file would
// otherwise leave a CR on each value.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Fills rec line by line, a repeated keyword overwriting the earlier value. An unknown keyword or
// a bad value fails the whole record, leaving rec partly filled, so callers must drop it on false.
bool parse(const std::string& text, TextTraitsRecord& rec) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::string_view l = trim(line);
    if (l.empty()) continue;
    std::size_t gap = l.find_first_of(" \t");
    std::string_view key = l.substr(0, gap);
    // A keyword standing alone gets an empty value, which yields no numbers and so fails for the
    // numeric keywords.
    std::string_view rest = gap == std::string_view::npos ? std::string_view() : trim(l.substr(gap));
    if (key == "texttraits") continue;
    if (key == "font") {
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      rec.fontName = MakePString(rest);
      continue;
    }
    std::vector<int> nums;
    std::istringstream words{std::string(rest)};
    for (std::string w; words >> w;) {
      int v = 0;
      // Wide enough for both signed 16-bit fields and unsigned colour parts; the narrower range of
      // each keyword is checked below.
      if (!to_int(w, v, -32768, 65535)) return false;
      nums.push_back(v);
    }
    // Takes exactly one number and checks its range before narrowing, so 40000 is refused rather
    // than wrapping to a negative int16_t.
    auto one = [&](int16_t& field, int lo, int hi) {
      if (nums.size() != 1 || nums[0] < lo || nums[0] > hi) return false;
      field = int16_t(nums[0]);
      return true;
    };
    bool ok = false;
    if (key == "size") ok = one(rec.size, 0, 32767);
    else if (key == "style") ok = one(rec.style, 0, 127);
    else if (key == "justification") ok = one(rec.justification, -32768, 32767);
    else if (key == "mode") ok = one(rec.mode, 0, 32767);
    else if (key == "color" && nums.size() == 3) {
      ok = true;
      for (int v : nums) ok = ok && v >= 0 && v <= 65535;
      rec.color = RGBColor{uint16_t(nums[0]), uint16_t(nums[1]), uint16_t(nums[2])};
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

namespace UTextTraits {

// On failure out holds the defaults, since parsing goes into a separate record that is copied over
// only once complete.
bool LoadTextTraits(TextTraitsRecord& out, int16_t id) {
  out = TextTraitsRecord{};
  auto text = ResourceStore::GetText(ResKind::kTextTraits, id);
  if (!text) return false;
  TextTraitsRecord rec;
  if (!parse(*text, rec)) return false;
  if (rec.fontName[0] != 0) {
    int16_t num = 0;
    GetFNum(PStringView(rec.fontName.data()), &num);
    // GetFNum gives 0 for a family that isn't installed; the record's fontNumber then stays as it
    // was.
    if (num != 0) rec.fontNumber = num;
  }
  out = rec;
  return true;
}

// Changes the current port and doesn't restore it. The name is looked up again here, so it takes
// precedence over fontNumber whenever its family is installed, even in a record not filled by
// LoadTextTraits.
void SetPortTextTraits(const TextTraitsRecord& rec) {
  int16_t font = rec.fontNumber;
  if (rec.fontName[0] != 0) {
    int16_t num = 0;
    GetFNum(PStringView(rec.fontName.data()), &num);
    if (num != 0) font = num;
  }
  TextFont(font);
  TextSize(rec.size);
  TextFace(rec.style);
  TextMode(rec.mode);
  RGBForeColor(rec.color);
}

}  // namespace UTextTraits

}  // namespace zolt
