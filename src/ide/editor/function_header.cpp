// The editor's function header and labels: the header line parsed into
// result, arguments, operands, name and locals; the labels of the lines;
// and the role that header and labels give a name, which takes precedence
// over what the workspace says of it when the text is coloured.
#include <cstring>

#include "host/translate.h"
#include "ide/editor/window.h"

namespace zolt {

namespace {

// Splits the header line into its parts, collects the labels of the lines, and answers which role
// a name has among them. ParseFunctionHeader reads words from left to right and lets the
// punctuation after each decide what it was; on failure it returns 112 and leaves Header with the
// labels alone. ParseLabels replaces just the labels, so the two can run in either order. Locals
// and labels share one list form, which ReClassifyFromHeader searches. Tests for letters, the
// arrow and the comment sign work on the internal code, so characters pass through in() first.
constexpr uint8_t kArrow = 91, kComment = 28, kHighMinus = 64, kUnderbar = 70;

bool letter(uint8_t internal) {
  return (internal >= 97 && internal <= 123) || (internal >= 225 && internal <= 251);
}
bool name_char(uint8_t internal) {
  return letter(internal) || (internal >= 0x30 && internal <= 0x39) || internal == kHighMinus ||
         internal == kUnderbar;
}
uint8_t in(char c) { return fontin(uint8_t(c)); }
bool blank(char c) { return c == ' ' || c == '\t'; }
bool comment(char c) { return in(c) == kComment; }

// A list: CR, then each name followed by CR.
bool list_has(const std::string& list, const std::string& name) {
  // The CR on both sides makes whole names match: a search for A does not hit AB.
  return list.find("\r" + name + "\r") != std::string::npos;
}

}  // namespace

int TAPLEditWin::ParseFunctionHeader() {
  HeaderFields labels;
  labels.labels = Header.labels;
  labels.hasLabels = Header.hasLabels;
  Header = labels;
  const std::string line = ReadLine(HeaderLine);
  const size_t n = line.size();
  size_t p = 0;
  std::vector<std::string> words;
  bool result = false, error = false, ended = false;
  int groupOpen = -1;   // words read before the group opened; -1 none
  int groupClose = -1;  // words inside it when it closed
  auto skip_blanks = [&] {
    while (p < n && blank(line[p])) ++p;
  };
  auto at_end = [&] { return p >= n || comment(line[p]); };
  std::string resultName, left, leftOp, name, rightOp, right;
  auto assign_plain = [&] {
    // Without brackets the number of words settles their roles. "R←A F B" gives R, A, F, B: with
    // the result first, four words mean left A, name F, right B.
    const size_t w = words.size();
    if (!result) {
      if (w == 1) name = words[0];
      else if (w == 2) name = words[0], right = words[1];
      else if (w == 3) left = words[0], name = words[1], right = words[2];
      else error = true;
    } else {
      // words[0] is the result.
      if (w == 2) name = words[1];
      else if (w == 3) name = words[1], right = words[2];
      else if (w == 4) left = words[1], name = words[2], right = words[3];
      else error = true;
    }
  };
  while (!error && !ended && words.size() < 6) {
    skip_blanks();
    // A bracket met here, at the start or just after the result, opens an operator's group with no
    // left argument; one that follows a left argument is caught further down.
    if ((words.size() == 0 || words.size() == 1) && p < n && line[p] == '(' && groupOpen < 0) {
      ++p;
      skip_blanks();
      groupOpen = int(words.size());
      if (at_end()) {
        ended = true;
        break;
      }
    }
    std::string word;
    if (p < n && letter(in(line[p]))) {
      while (p < n && name_char(in(line[p]))) {
        if (word.size() == size_t(kMaxName)) {
          error = true;  // a name of more than 30 characters
          break;
        }
        word.push_back(line[p++]);
      }
    }
    if (error) break;
    // The word is empty when no letter stands here. An empty name is refused at the end, while an
    // empty right argument is how "(F OP)" is read.
    words.push_back(word);
    // Blanks before a symbol are passed, so "R ←" reads like "R←". Before a letter p stays on the
    // blank, and the continue near the loop's end goes on to the next word.
    if (p < n && blank(line[p])) {
      size_t q = p;
      while (q < n && blank(line[q])) ++q;
      if (q < n && !letter(in(line[q]))) p = q;
    }
    const char c = p < n ? line[p] : 0;
    if (p < n && in(c) == kArrow) {
      if (words.size() != 1 || result) error = true;
      result = true;
      resultName = word;
      ++p;
      continue;
    }
    if (c == '(') {
      const size_t want = result ? 2 : 1;
      if (groupOpen >= 0 || words.size() != want) {
        error = true;
        break;
      }
      left = word;
      groupOpen = int(words.size());
      ++p;
      continue;
    }
    if (c == ')') {
      if (groupOpen < 0 || groupClose >= 0) {
        error = true;
        break;
      }
      // For "R←L (F OP G) X" the group opens after two words, R and L, and closes after five, so
      // it holds 5 - 2 = 3: left operand F, name OP, right operand G.
      groupClose = int(words.size()) - groupOpen;
      if (groupClose == 2) leftOp = words[size_t(groupOpen)], name = words[size_t(groupOpen) + 1];
      else if (groupClose == 3)
        leftOp = words[size_t(groupOpen)], name = words[size_t(groupOpen) + 1],
        rightOp = words[size_t(groupOpen) + 2];
      else error = true;
      ++p;
      continue;
    }
    if (p >= n || c == ';' || comment(c)) {
      if (c == ';') ++p;
      if (groupOpen >= 0 && groupClose < 0) error = true;
      else if (groupClose >= 0) right = word;
      else assign_plain();
      break;
    }
    if (blank(c)) continue;
    error = true;
  }
  if (!error && ended && groupOpen >= 0 && groupClose < 0) {
    // "R←(" or "(" at the end: what was found stays; no name.
  }
  if (error || name.empty()) {
    Header = labels;
    return 112;
  }
  Header.result = resultName;
  Header.left = left;
  Header.leftOperand = leftOp;
  Header.name = name;
  Header.rightOperand = rightOp;
  Header.right = right;
  Header.valid = true;
  skip_blanks();
  if (!at_end()) {
    // "F;A;B" arrives here just past the first semicolon and becomes CR A CR B CR.
    std::string locals = "\r";
    for (; p < n && !comment(line[p]); ++p) {
      if (blank(line[p])) continue;
      locals.push_back(line[p] == ';' ? '\r' : line[p]);
    }
    if (locals.back() != '\r') locals.push_back('\r');
    Header.locals = locals;
    Header.hasLocals = true;
  }
  return 0;
}

void TAPLEditWin::ParseLabels() {
  Header.labels.clear();
  Header.hasLabels = false;
  std::string list;
  const int lines = LineCount();
  for (int l = HeaderLine; l < lines; ++l) {
    const std::string line = ReadLine(l, LineCacheValid ? kMaxLine : 33);
    size_t p = 0;
    while (p < line.size() && blank(line[p])) ++p;
    if (p >= line.size() || !letter(in(line[p]))) continue;
    const size_t start = p;
    while (p < line.size() && name_char(in(line[p]))) ++p;
    // The colon must follow directly: "L1:" is a label, "L1 :" is not.
    if (p >= line.size() || line[p] != ':') continue;
    list += line.substr(start, p - start) + "\r";
  }
  if (!list.empty()) {
    Header.labels = "\r" + list;
    Header.hasLabels = true;
  }
}

int TAPLEditWin::ReClassifyFromHeader(const char* name, int tokenClass) {
  const std::string n(name);
  if (n.size() > size_t(kMaxName) || n.empty()) return tokenClass;
  // The order of the tests is the precedence: a name that is both a local and a label gets 6, not
  // 7.
  if (!Header.result.empty() && n == Header.result) return 9;
  for (const std::string* a : {&Header.left, &Header.right, &Header.leftOperand, &Header.rightOperand})
    if (!a->empty() && n == *a) return 8;
  if (!Header.name.empty() && n == Header.name) return 4;
  if (Header.hasLocals && list_has(Header.locals, n)) return 6;
  if (Header.hasLabels && list_has(Header.labels, n)) return 7;
  return tokenClass;
}

}  // namespace zolt
