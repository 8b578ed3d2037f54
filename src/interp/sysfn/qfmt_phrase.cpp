// The ⎕FMT phrase reader.
#include "interp/sysfn/qfmt_phrase.h"

#include <algorithm>

#include "interp/kernel/errors.h"

namespace zolt {

namespace {

bool is_digit(uint8_t c) { return c >= 0x30 && c <= 0x39; }

class Reader {
 public:
  Reader(QfmtCtl& q, Ws& ws) : q_(q), ws_(ws) {}

  bool at_end() const { return q_.cur >= q_.fmt.size(); }
  // Gives 0 at the end, which is neither a digit nor any mark of the language, so callers can
  // compare without testing for the end first.
  uint8_t peek() const { return at_end() ? 0 : q_.fmt[q_.cur]; }
  // Does not test for the end; the caller must know that a character is left.
  uint8_t take() { return q_.fmt[q_.cur++]; }

  // qfmtsp: blanks.
  void blanks() {
    while (!at_end() && peek() == QF_BLANK) q_.cur++;
  }
  [[noreturn]] void bad() { domner(ws_); }

  // qfmtbn / qfmtgn: an unsigned decimal number, digits required.
  int64_t number() {
    if (!is_digit(peek())) bad();
    int64_t v = 0;
    for (;;) {
      v = v * 10 + (take() - 0x30);
      if (!is_digit(peek())) return v;
      // Another digit follows here, so v is refused before it grows. 214748364 may still take a 9,
      // which makes 2147483649 the largest number read; it fits both int64_t and the uint32_t
      // repeat count.
      if (v >= 214748365) bad();
    }
  }
  // An optional sign (¯ or -) and a number.
  int64_t signed_number() {
    bool neg = false;
    if (peek() == QF_HIGHMINUS || peek() == QF_MINUS) {
      take();
      neg = true;
    }
    const int64_t v = number();
    return neg ? -v : v;
  }
  // qfmtcd / qfmtfd: a text between a pair of delimiters.
  QText delimited() {
    // At the end of the text the 0 matches no opening delimiter and is refused below.
    const uint8_t open = at_end() ? 0 : take();
    int pair = -1;
    for (int k = 0; k < 5; k++)
      if (q_.delims[size_t(2 * k)] == open) pair = k;
    if (pair < 0) bad();
    const uint8_t close = q_.delims[size_t(2 * pair + 1)];
    const uint32_t from = q_.cur;
    while (!at_end() && peek() != close) q_.cur++;
    if (at_end()) bad();
    // The text points into q_.fmt and is not copied, so fmt must not be resized while the phrase
    // is in use. The first closing delimiter ends it; there is no nesting or doubling.
    QText t{q_.fmt.data() + from, q_.cur - from};
    q_.cur++;
    if (t.n == 0) t.p = nullptr;
    return t;
  }

  // S<...>: pairs of a standard symbol and its replacement.
  void substitutions() {
    const QText t = delimited();
    if (t.n % 2 != 0 || t.n > 16) bad();
    for (uint32_t k = 0; k < t.n; k += 2) {
      // The search runs over the standard symbols, not the replaced ones, so an earlier pair never
      // changes what a later pair names.
      const auto at = std::find(_qfmt_symbols.begin(), _qfmt_symbols.end(), t.p[k]);
      if (at == _qfmt_symbols.end()) bad();
      q_.symbols[size_t(at - _qfmt_symbols.begin())] = t.p[k + 1];
    }
    // The two digit selectors must stay distinct, or a pattern could not tell them apart. The test
    // waits for the last pair, so one S text may exchange them.
    if (q_.symbols[QS_NINE] == q_.symbols[QS_ZED]) bad();
  }

  void phrase(int64_t edge);

 private:
  QfmtCtl& q_;
  Ws& ws_;
};

// Restores what belongs to one phrase. The cursor, the text, the column counters, edge and
// dataseen run through the whole call and are left alone.
void reset(QfmtCtl& q) {
  q.letter = 0;
  q.group = 0;
  q.decimals = 0;
  q.text = {};
  q.width = 0;
  q.repeat = 0;
  q.qB = q.qZ = q.qC = q.qL = false;
  q.R = q.N = q.P = q.Q = {};
  q.M = {_negsgn, 1};
  q.delims = _qfmt_delims;
  q.symbols = _qfmt_symbols;
  q.scale = 0;
}

void Reader::phrase(int64_t edge) {
  bool counted = false;
  // 1. and 2. The repeat count and the qualifiers.
  for (;;) {
    blanks();
    const uint8_t c = peek();
    if (is_digit(c)) {
      // M has a default text, so its presence shows in the pointer: even an empty M text, whose
      // pointer is null, differs from _negsgn.
      const bool qualified = q_.qB || q_.qC || q_.qL || q_.qZ || q_.R.n || q_.N.n || q_.P.n || q_.Q.n ||
                             q_.M.p != _negsgn;
      if (counted || (q_.group & QG_OPEN) || qualified) bad();
      q_.repeat = uint32_t(number());
      if (q_.repeat == 0) bad();
      counted = true;
      continue;
    }
    bool* flag = c == QF_B ? &q_.qB : c == QF_C ? &q_.qC : c == QF_L ? &q_.qL : c == QF_Z ? &q_.qZ : nullptr;
    if (flag != nullptr) {
      if (*flag) bad();
      *flag = true;
      take();
      continue;
    }
    switch (c) {
      case QF_K: {
        take();
        const int64_t k = signed_number();
        if (k < -308 || k > 308) bad();
        q_.scale = int16_t(k);
        continue;
      }
      case QF_R: take(); q_.R = delimited(); continue;
      case QF_M: take(); q_.M = delimited(); continue;
      case QF_N: take(); q_.N = delimited(); continue;
      case QF_P: take(); q_.P = delimited(); continue;
      case QF_Q: take(); q_.Q = delimited(); continue;
      case QF_S: take(); substitutions(); continue;
      case QF_OPEN:
        if (q_.group & QG_OPEN) bad();
        take();
        q_.group |= QG_OPEN;
        continue;
      default: break;
    }
    // Reached only through the default case; the other cases continue the loop. The character at
    // the cursor then begins the phrase proper.
    break;
  }
  // 3. The phrase proper.
  if (at_end()) bad();
  const uint8_t letter = take();
  q_.letter = letter;
  switch (letter) {
    case QF_A:
    case QF_I: q_.width = number(); break;
    case QF_F:
    case QF_E:
      q_.width = number();
      if (peek() != QF_POINT) bad();
      take();
      q_.decimals = number();
      break;
    case QF_G:
      q_.text = delimited();
      q_.width = q_.text.n;
      break;
    case QF_T:
      if (is_digit(peek())) {
        const int64_t n = number();
        if (n < 1) bad();
        // Positions are kept from 0: T1 gives 0 and T5 gives 4.
        q_.width = n - 1;
      } else {
        q_.width = edge;
      }
      break;
    case QF_X: q_.width = signed_number(); break;
    default:
      // Steps back so that delimited() sees the opening delimiter again. The search also finds
      // closing ones, which delimited() then refuses.
      q_.cur--;
      if (std::find(_qfmt_delims.begin(), _qfmt_delims.end(), letter) == _qfmt_delims.end()) bad();
      // QF_TEXT has the same code as QF_Z, but no clash arises: the loop above takes that letter
      // as a qualifier, so it never arrives here as a phrase.
      q_.letter = QF_TEXT;
      q_.text = delimited();
      q_.width = q_.text.n;
      break;
  }
  if (q_.is_data()) q_.dataseen = true;
  // 4. The group's parenthesis and the comma.
  blanks();
  if (peek() == QF_CLOSE) {
    if (!(q_.group & QG_OPEN) || (q_.group & QG_CLOSED)) bad();
    take();
    q_.group |= QG_CLOSED;
    blanks();
  }
  if (!at_end()) {
    // reset() clears the group flags for each phrase, so an open group must close before the comma
    // and holds exactly one phrase.
    if (peek() != QF_COMMA || (q_.group & (QG_OPEN | QG_CLOSED)) == QG_OPEN) bad();
    take();
    blanks();
  }
  // 5. The end of the text ends the phrase as a comma does.
  if (at_end()) {
    // The text is reused from its start, so without a data phrase no pass would ever take a
    // column.
    if (!q_.dataseen || (q_.group & (QG_OPEN | QG_CLOSED)) == QG_OPEN) bad();
    q_.cur = q_.start;
  }
}

}  // namespace

void qfmtfp(QfmtCtl& q, int64_t edge, Ws& ws) {
  // A count of 3 serves three calls: the first reads the phrase, the next two lower repeat to 2
  // and then 1, and the fourth reads on. The record is otherwise unchanged meanwhile, so a
  // repeated bare T keeps the edge of its first use.
  if (q.repeat > 1) {
    q.repeat--;
    return;
  }
  reset(q);
  Reader(q, ws).phrase(edge);
}

}  // namespace zolt
