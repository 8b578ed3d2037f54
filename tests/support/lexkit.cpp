// Tokeniser fixture.
#include "support/lexkit.h"

#include <cstring>

#include "interp/kernel/linedisp.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"

namespace zolt::test {

using namespace wsf;

int LexTest::lex(std::string_view utf8) { return lex_internal(apl(utf8)); }

// The tokeniser gets a pointer into the member copy, not into the caller's text, so the characters
// stay valid until the next call assigns another.
int LexTest::lex_internal(const itext& text) {
  text_ = text;
  return lexcal(text_.data(), uint32_t(text_.size()), ws);
}

std::string LexTest::run(std::string_view utf8) {
  w_.output.clear();
  ws[outcol] = 0;
  try {
    // Only a result of 4 goes on to the parser; any other result, or a LexResume, ends the run
    // with what was printed so far.
    if (lex(utf8) != 4) return uni(w_.output);
  } catch (const LexResume&) {
    return uni(w_.output);
  }
  int state = PS_BEGIN;
  for (;;) {
    try {
      syntax(state, ws);
      break;
    } catch (const ParserResume& r) {
      // The exception carries the state in which syntax is entered again; the loop ends when
      // syntax returns normally.
      state = r.state;
    }
  }
  return uni(w_.output);
}

std::string LexTest::listing() {
  w_.output.clear();
  ldis(ws[lastline], ws);
  return uni(w_.output);
}

std::vector<uint8_t> LexTest::body() {
  const wsoff line = ws[lastline];
  wsoff pos = line + 18;
  for (;;) {
    uint32_t field;
    uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) break;
    pos += len;
  }
  const uint8_t* p = ws.p(line + 18);
  // The walk stops with pos on the terminator, whose two bytes are included: one statement of 9
  // bytes gives 9 + 2 = 11.
  return std::vector<uint8_t>(p, p + (pos + 2 - (line + 18)));
}

std::vector<std::vector<uint8_t>> LexTest::statements() {
  std::vector<std::vector<uint8_t>> r;
  wsoff pos = ws[lastline] + 18;
  for (;;) {
    uint32_t field;
    uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) break;
    const uint8_t* p = ws.p(pos + field + 1);
    // Drops the length field and the one-byte start code: with len 9 and field 1, 7 bytes are
    // kept.
    r.emplace_back(p, p + (len - field - 1));
    pos += len;
  }
  return r;
}

uint16_t LexTest::ref_of(std::string_view utf8) {
  const itext name = apl(utf8);
  // symfnd is passed only the length, so the name must already be in fmtbuf.
  std::memcpy(ws.p(fmtbuf), name.data(), name.size());
  wsoff freeslot, entry;
  if (symfnd(freeslot, entry, uint32_t(name.size()), ws) != 0) return 0;
  return uint16_t(entry / 8);
}

std::vector<uint8_t> bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> r;
  for (int v : b) r.push_back(uint8_t(v));
  return r;
}

}  // namespace zolt::test
