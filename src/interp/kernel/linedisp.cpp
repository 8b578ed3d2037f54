// Line display: token lines back to text.
#include "interp/kernel/linedisp.h"

#include <cstring>
#include <vector>

#include "interp/kernel/numfmt.h"
#include "interp/kernel/sctab.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

// Prints a token line as text, statement by statement from the left. Tokens carry their type in
// their last byte and can only be stepped over from the right, so ldis first collects the token
// starts of a statement backwards and then prints them forwards. Numbers and names are formatted
// into fmtbuf and go out from there, after a check whether they still fit the line. A blank flag
// travels from token to token: each printer returns whether a following name or constant needs a
// blank before it.
constexpr uint8_t kBlank = 32;
constexpr uint8_t kLamp = 28;
constexpr uint8_t kColon = 62;
constexpr uint8_t kDiamond = 96;
constexpr uint8_t kQuote = 75;
constexpr uint8_t kDQuote = 160;

void mark(Ws& ws) {
  ws[markcol] = ws[outcol];
  ws[outsel] = int16_t(ws[outlines].get());
}

// The text in fmtbuf, with the blank stored after it when `with_blank`.
void print_fmtbuf(bool with_blank, Ws& ws) {
  // The separating blank counts in the fold: a number of 3 characters with a blank after it is
  // measured as 4.
  const uint32_t n = ws.u16(fmtbuf) + (with_blank ? 1 : 0);
  ldis_fold(n, ws);
  ldprt(ws.p(fmtbuf + 2), n, ws);
}

// A string constant: the quotes around it, its own quotes doubled.
void print_string(uint8_t quote, int flag, wsoff at, Ws& ws) {
  wsoff cur = at;
  const uint32_t n = ldislg(cur, ws);
  // ldislg has moved cur back to the end of the data, so the data starts its own length before
  // that. The other constant printers find theirs in the same way.
  const wsoff data = cur - n;
  ldiscs(flag, ws);
  cdisp(quote, ws);
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t c = ws.u8(data + i);
    cdisp(c, ws);
    if (c == quote) cdisp(c, ws);
  }
  cdisp(quote, ws);
}

}  // namespace

void ldis_fold(uint32_t n, Ws& ws) {
  if (ws[istate] & (IS_ATTN | IS_OVERFLOW | IS_CAPTURE)) return;
  if (ws[dflags] & 0x20) return;
  const int32_t pw = fold_width(ws);
  if (pw == 0) return;
  // A text that would just reach the width moves too: with width 80 and column 70, a length of 10
  // folds and one of 9 does not.
  if (int64_t(ws[outcol]) + n >= pw) {
    cdisp(13, ws);
    sixsp(ws);
  }
}

void ldism(uint32_t& count, wsoff& cursor, Ws& ws) {
  count = ws.u16(fmtbuf);
  cursor = fmtbuf + 2;
  print_fmtbuf(false, ws);
}

void ldismx(Ws& ws) { print_fmtbuf(false, ws); }

void ldisn(uint16_t symref, Ws& ws) {
  fmtnam(symref, ws);
  ldismx(ws);
}

void ldiscq(Ws& ws) { cdisp(kQuote, ws); }
void ldiscq_dq(Ws& ws) { cdisp(kDQuote, ws); }

int ldiscs(int flag, Ws& ws) {
  if (flag) pspace(ws);
  return 1;
}

void ldislb(int flag, wsoff at, Ws& ws) {
  wsoff cur = at;
  const uint32_t n = ldislg(cur, ws);
  // The bits are packed in 32-bit words: 33 elements take (33 + 31) / 32 = 2 words, so the data
  // starts 8 bytes back. The sum is made in 64 bits so that it cannot wrap.
  const wsoff data = cur - 4 * ((uint64_t(n) + 31) / 32);
  ldiscs(flag, ws);
  uint32_t word = 0;
  for (uint32_t i = 0; i < n; i++) {
    if (i % 32 == 0) word = ws.u32(data + 4 * (i / 32));
    // fmtbin hands back the word to use for the next element, so a new one is loaded only at every
    // 32nd.
    word = fmtbin(word, ws);
    print_fmtbuf(i + 1 < n, ws);
  }
}

void ldisli(int flag, wsoff at, Ws& ws) {
  wsoff cur = at;
  const uint32_t n = ldislg(cur, ws);
  const wsoff data = cur - 4 * n;
  ldiscs(flag, ws);
  for (uint32_t i = 0; i < n; i++) {
    fmtint(ws.i32(data + 4 * i), ws);
    print_fmtbuf(i + 1 < n, ws);
  }
}

void ldislf(int flag, wsoff at, Ws& ws) {
  wsoff cur = at;
  const uint32_t n = ldislg(cur, ws);
  const wsoff data = cur - 8 * n;
  ldiscs(flag, ws);
  for (uint32_t i = 0; i < n; i++) {
    fmtflt(ws.at<double>(data + 8 * i), 0, ws);
    print_fmtbuf(i + 1 < n, ws);
  }
}

void ldislc(int flag, wsoff at, Ws& ws) { print_string(kQuote, flag, at, ws); }
void ldislc_dq(int flag, wsoff at, Ws& ws) { print_string(kDQuote, flag, at, ws); }

void ldislp(wsoff at, bool first, Ws& ws) {
  wsoff cur = at;
  const uint32_t n = ldislg(cur, ws);
  wsoff text = cur - n;
  uint32_t len = n;
  // A zero first byte marks a three-byte prefix with a 16-bit blank count, high byte first: 0, 0,
  // 4 stands for four blanks. Without the prefix, a comment that does not start its statement gets
  // one blank.
  if (n >= 3 && ws.u8(text) == 0) {
    const uint32_t blanks = be16(ws.p(text + 1));
    if (!first || (ws[istate] & IS_CAPTURE))
      for (uint32_t i = 0; i < blanks; i++) pspace(ws);
    text += 3;
    len -= 3;
  } else if (!first) {
    pspace(ws);
  }
  cdisp(kLamp, ws);
  ldprt(ws.p(text), len, ws);
}

int ldis_sc_common(int row, const TokenPlace& place, int flag, Ws& ws) {
  if (!place.first) pspace(ws);
  const NameRow& kw = _sctab[row];
  uint32_t n = 0;
  while (n < kw.size() && kw[n] != 0) ++n;
  ldis_fold(n, ws);
  ldprt(kw.data(), n, ws);
  // The keyword prints the blank after itself and returns 0, so that the next token does not add a
  // second one. Before a comment it leaves this to ldislp, which prints its own blanks.
  if (!place.last && !place.next_comment) {
    pspace(ws);
    return 0;
  }
  return flag;
}

int ldis_short_token(wsoff at, const TokenPlace& place, int flag, Ws& ws) {
  const uint8_t b = ws.u8(at);
  switch (b) {
    case K_COMMENT:
      ldislp(at, place.first, ws);
      return 1;
    case K_BOOL:
      ldislb(flag, at, ws);
      return 1;
    case K_INT:
      ldisli(flag, at, ws);
      return 1;
    case K_FLT:
      ldislf(flag, at, ws);
      return 1;
    case K_STR:
      ldislc(flag, at, ws);
      return 1;
    case K_DQSTR:
      ldislc_dq(flag, at, ws);
      return 1;
    default:
      break;
  }
  uint8_t c = b >> 1;
  const int row = sc_row(c);
  if (row >= 0) return ldis_sc_common(row, place, flag, ws);
  // The shifted byte holds at most 127, so codes 167 to 175 are stored as 103 to 111 and moved
  // back here.
  if (c >= 103 && c <= 111) c = uint8_t(c + 64);
  ldis_fold(1, ws);
  cdisp(c, ws);
  return c == kQuad ? 1 : 0;  // a name after ⎕ is kept apart from it
}

uint32_t ldisct(uint32_t& running, wsoff begin, wsoff end, Ws& ws) {
  uint32_t n = 1;  // the start code
  for (wsoff cur = end; cur > begin; cur = skipsl(cur, ws)) ++n;
  running += n;
  // The start code has the highest number of its statement, so its mark is set here, before any
  // token of the statement is printed.
  if (running == ws[tokcnt]) mark(ws);
  return n;
}

wsoff ldisgs(uint32_t n, wsoff end, const Ws& ws) {
  wsoff cur = end;
  // The end itself is the answer for n = 1; each further token takes one step to the left.
  for (uint32_t i = 1; i < n; i++) cur = skipsl(cur, ws);
  return cur;
}

void ldis(wsoff line, Ws& ws) {
  ws[istate] |= IS_NUMFMT;
  const uint16_t label = ws.u16(line + tl::label);
  const int16_t level = ws.i16(line + tl::level);
  if (!(ws.u8(line + obj::flags) & 0x04) && level > 0) {
    // A line without label whose first statement is a comment alone is not
    // indented.
    bool comment_only = false;
    if (label == 0) {
      uint32_t field;
      const uint32_t len = stmt_length(line + tl::body, field, ws);
      const wsoff end = line + tl::body + len;
      if (len > 0 && ws.u8(end - 1) == K_COMMENT) {
        wsoff cur = end - 1;
        comment_only = ldislg(cur, ws) == len - 6;
      }
    }
    if (!comment_only)
      for (int i = 0; i < 2 * level; i++) cdisp(kBlank, ws);
  }
  if (label != 0) {
    ldisn(label, ws);
    cdisp(kColon, ws);
  }

  uint32_t running = 0;
  std::vector<wsoff> starts;
  wsoff pos = line + tl::body;
  for (bool first = true;; first = false) {
    uint32_t field;
    const uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) break;
    if (!first) {
      pspace(ws);
      cdisp(kDiamond, ws);
      pspace(ws);
    }
    // The tokens begin after the length field and the one-byte start code.
    const wsoff begin = pos + field + 1;
    const wsoff end = pos + len;
    const uint32_t base = running;
    const uint32_t n = ldisct(running, begin, end, ws) - 1;
    starts.clear();
    for (wsoff cur = end; cur > begin;) {
      cur = skipsl(cur, ws);
      starts.push_back(cur);
    }
    int flag = 0;
    for (uint32_t i = 0; i < n; i++) {
      // starts runs from right to left: of three tokens the leftmost begins at starts[2] and ends
      // at starts[1], where the next one begins.
      const wsoff start = starts[n - 1 - i];
      const wsoff tokend = i + 1 < n ? starts[n - 2 - i] : end;
      // With three tokens and base 0 the leftmost is number 3, the rightmost 1 and the start code
      // 4; the rightmost token of the next statement is then 5.
      if (base + (n - i) == ws[tokcnt]) mark(ws);
      const uint8_t b = ws.u8(tokend - 1);
      // An even last byte means a name: its symbol reference is stored high byte first, and the
      // low byte is even. One-byte tokens and type bytes are odd.
      if ((b & 1) == 0) {
        if (flag) pspace(ws);
        ldisn(be16(ws.p(start)), ws);
        flag = 1;
        continue;
      }
      TokenPlace place{i == 0, i + 1 == n, false};
      if (i + 1 < n) {
        const wsoff nextend = i + 2 < n ? starts[n - 3 - i] : end;
        place.next_comment = ws.u8(nextend - 1) == K_COMMENT;
      }
      flag = ldis_short_token(tokend - 1, place, flag, ws);
    }
    pos = end;
  }
  ptcr(ws);
  ws[istate] &= uint16_t(~IS_NUMFMT);
}

}  // namespace zolt
