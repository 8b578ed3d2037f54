// The help index builder: HTML pages to titles and counted words.
#include "ide/help/index_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "host/utf8.h"

namespace zolt {

namespace {

// A word of a page's title counts as this many words of its text, so that a
// search for the name a page is about lists that page before the pages that
// only use the name.
constexpr uint32_t kTitleWeight = 50;

// Bytes outside A to Z are left alone, so UTF-8 sequences survive and the length stays the same.
// read_help_page relies on this when it uses offsets found in the lowered copy on the original
// text.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Decodes the character references of a text.
std::string decode_entities(std::string_view s) {
  static const std::map<std::string_view, uint32_t> kNamed = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
  };
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    const size_t semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
    // A reference's name may have at most 9 characters; a semicolon farther away is taken to
    // belong to the text, and the "&" is copied as it is.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    // Zero means that the reference was not understood. The "&" is then copied and the scan goes
    // on with the character after it, so the unknown reference stays in the text unchanged.
    uint32_t cp = 0;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      try {
        // "&#x2206;" has the name "#x2206", of which "2206" is read in base 16; "&#65;" has "65"
        // read in base 10. stoul throws when there are no digits or the number is too large.
        cp = uint32_t(std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10));
      } catch (const std::exception&) {
        cp = 0;
      }
    } else if (auto it = kNamed.find(name); it != kNamed.end()) {
      cp = it->second;
    }
    if (cp == 0) {
      out += s[i];
      continue;
    }
    append_utf8(out, cp);
    // The loop's own step then passes the semicolon. Decoded text is not scanned again, so
    // "&amp;lt;" gives "&lt;" and not "<".
    i = semi;
  }
  return out;
}

// The text of an HTML page outside tags, without the head, scripts and
// styles; a tag separates words.
std::string body_text(std::string_view html) {
  std::string out;
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      out += html[i++];
      continue;
    }
    const size_t close = html.find('>', i);
    // A "<" that is never closed ends the text; what follows it is dropped.
    if (close == std::string_view::npos) break;
    std::string tag = lower_ascii(std::string(html.substr(i + 1, close - i - 1)));
    // The name ends at a blank or a slash, so "br/" gives "br", while a closing tag such as "/p"
    // gives an empty name and cannot start a skipped element.
    const std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    i = close + 1;
    // The head, scripts, styles and the navigation line hold no words of
    // the page.
    const bool nav = tag.find("class=\"nav\"") != std::string::npos;
    if (name == "head" || name == "script" || name == "style" || nav) {
      // The search is for the first closing tag of the same name and does not count nesting. If
      // there is none, the rest of the page is dropped.
      const size_t end = lower_ascii(std::string(html.substr(i))).find("</" + name);
      if (end == std::string::npos) break;
      i = html.find('>', i + end);
      if (i == std::string_view::npos) break;
      i++;
    }
    out += ' ';
  }
  // References are decoded only after the tags are gone; done earlier, "&lt;" would turn into a
  // "<" and be read as the start of a tag.
  return decode_entities(out);
}

enum CharKind { kBlank, kNameChar, kSymbol };

CharKind kind_of(char32_t c) {
  if (c < 128) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return kNameChar;
    return kBlank;  // blanks, controls and ASCII punctuation
  }
  if (c == U'⎕' || c == U'∆' || c == U'⍙') return kNameChar;
  // × (D7) and ÷ (F7) lie within the range of accented letters but are APL symbols, so they are
  // left to fall through to kSymbol.
  if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return kNameChar;
  if (c == 0xA0 || c == 0x2028 || c == 0x2029 || (c >= 0x2000 && c <= 0x200B)) return kBlank;
  return kSymbol;
}

// Each turn of the loop takes a symbol, skips a blank or collects a word. For example ")load x-1
// ⍳" gives ")load", "x-1" and "⍳", and "a:b" gives "a" and ":b".
std::vector<std::string> split_words(std::string_view text) {
  const std::u32string t = decode_utf8(text);
  std::vector<std::string> words;
  size_t i = 0;
  auto utf8 = [&](size_t from, size_t to) {
    std::string s;
    for (size_t k = from; k < to; k++) append_utf8(s, t[k]);
    return lower_ascii(std::move(s));
  };
  while (i < t.size()) {
    const CharKind k = kind_of(t[i]);
    if (k == kSymbol) {
      words.push_back(utf8(i, i + 1));
      i++;
      continue;
    }
    // kind_of calls ")" and ":" blank, so they are tested here before blanks are skipped. They
    // lead a word only when a name character follows at once.
    const bool lead = (t[i] == U')' || t[i] == U':') && i + 1 < t.size() && kind_of(t[i + 1]) == kNameChar;
    if (k == kBlank && !lead) {
      i++;
      continue;
    }
    // The first character is already accepted, as a name character or a lead. A hyphen is taken
    // together with the name character after it, hence the step of 2; "a--b" therefore splits into
    // "a" and "b".
    size_t end = i + 1;
    while (end < t.size()) {
      if (kind_of(t[end]) == kNameChar)
        end++;
      else if (t[end] == U'-' && end + 1 < t.size() && kind_of(t[end + 1]) == kNameChar)
        end += 2;
      else
        break;
    }
    words.push_back(utf8(i, end));
    i = end;
  }
  return words;
}

std::string trimmed_spaces(std::string s) {
  std::string out;
  for (char c : s) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    // A space is dropped at the start or after another one, so line breaks within a title shrink
    // to one space: " A \n B " becomes "A B" once the last space is removed below.
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

HelpPageText read_help_page(std::string_view html) {
  HelpPageText page;
  const std::string lower = lower_ascii(std::string(html));
  const size_t open = lower.find("<title>");
  const size_t close = open == std::string::npos ? std::string::npos : lower.find("</title>", open);
  // The offsets come from the lowered copy, and the 7 is the length of "<title>". Without both
  // tags the title stays empty.
  if (close != std::string::npos) page.title = trimmed_spaces(decode_entities(html.substr(open + 7, close - open - 7)));
  page.words = split_words(body_text(html));
  return page;
}

HelpIndexContent build_help_index(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && e.path().extension() == ".htm" && name != "ch.htm" && name != "help_index.htm")
      names.push_back(name);
  }
  // The directory is listed in no fixed order, and a page's number is its place in this list.
  // Sorting gives the same files the same numbers on each run.
  std::sort(names.begin(), names.end());
  // Page numbers are stored in 16 bits, so the last possible one is 65535.
  if (names.size() > 65536) throw std::runtime_error("too many help pages");

  HelpIndexContent index;
  // Pages are visited in rising order, so each word's entries are in page order; the map delivers
  // the words sorted by their bytes.
  std::map<std::string, std::vector<HelpIndexContent::Occurrence>> words;
  for (size_t p = 0; p < names.size(); p++) {
    std::ifstream in(fs::path(folder) / names[p], std::ios::binary);
    if (!in.is_open()) throw std::runtime_error("cannot read " + names[p]);
    std::stringstream text;
    text << in.rdbuf();
    const HelpPageText page = read_help_page(text.str());
    index.pages.push_back({names[p], page.title});
    std::map<std::string, uint32_t> counts;
    for (const std::string& w : page.words) counts[w]++;
    // body_text skips the head, so a title's words are not yet counted from there. A word found 3
    // times in the text and once in the title gets 53. The sum is held to 65535 below, the most a
    // 16-bit count can hold.
    for (const std::string& w : split_words(page.title)) counts[w] += kTitleWeight;
    for (const auto& [w, n] : counts)
      words[w].push_back({uint16_t(p), uint16_t(std::min<uint32_t>(n, 65535))});
  }
  for (auto& [w, entries] : words) index.words.push_back({w, std::move(entries)});
  return index;
}

}  // namespace zolt
