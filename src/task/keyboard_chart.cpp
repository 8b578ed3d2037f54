// The APL keyboard as a chart.
#include "task/keyboard_chart.h"

#include <span>

#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

namespace {

// The rows of character keys of a US keyboard (virtual key codes, left to
// right) and how far each row is set in.
struct ChartRow {
  int indent;
  std::span<const uint8_t> keys;
};
constexpr uint8_t kNumbers[] = {50, 18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 27, 24};
constexpr uint8_t kUpper[] = {12, 13, 14, 15, 17, 16, 32, 34, 31, 35, 33, 30, 42};
constexpr uint8_t kHome[] = {0, 1, 2, 3, 5, 4, 38, 40, 37, 41, 39};
constexpr uint8_t kLower[] = {6, 7, 8, 9, 11, 45, 46, 43, 47, 44};
constexpr ChartRow kChart[] = {{0, kNumbers}, {2, kUpper}, {3, kHome}, {5, kLower}};

// A position's character, or a blank when the key gives none.
std::string shown(uint8_t code) {
  std::string s;
  append_utf8(s, code == 0 ? U' ' : char32_t(convert_to_unicode(code)));
  return s;
}

// One border line of a row of n keys: left, joints and right corners.
std::string border(size_t n, const char* left, const char* joint, const char* right) {
  std::string s = left;
  for (size_t i = 0; i < n; i++) {
    s += "───";
    s += i + 1 < n ? joint : right;
  }
  return s;
}

}  // namespace

std::string keyboard_chart(const KeyboardTable& table) {
  std::string out =
      "The APL keyboard: on each key, Shift and Alt+Shift above, the key alone and Alt below.\n\n";
  for (const ChartRow& row : kChart) {
    const std::string indent(size_t(row.indent), ' ');
    std::string top = indent + "│", bottom = indent + "│";
    for (uint8_t k : row.keys) {
      const KeyRecord& r = table[k];
      top += shown(r[kKeyShift]) + " " + shown(r[kKeyOptionShift]) + "│";
      bottom += shown(r[kKeyPlain]) + " " + shown(r[kKeyOption]) + "│";
    }
    out += indent + border(row.keys.size(), "┌", "┬", "┐") + "\n";
    out += top + "\n" + bottom + "\n";
    out += indent + border(row.keys.size(), "└", "┴", "┘") + "\n";
  }
  return out;
}

}  // namespace zolt
