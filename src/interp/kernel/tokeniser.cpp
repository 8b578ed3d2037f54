// The tokeniser: one pass over the text, appending tokens in place at the
// heap top. Long names made on the way lie below `lnametop` until the line is
// closed; the only room check is a 50-byte margin below them.
#include "interp/kernel/tokeniser.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/lexerr.h"
#include "interp/kernel/numscan.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/sctab.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/sftab.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

namespace {

// Characters with a meaning of their own to the tokeniser (internal code).
enum Ch : uint8_t {
  CH_LOCKDEL = 23,   // ⍫
  CH_LAMP = 28,      // ⍝
  CH_PREFIX = 34,    // ) opening a system command
  CH_LBRACKET = 59,  // [
  CH_COLON = 62,
  CH_DEL = 71,       // ∇
  CH_QUOTE = 75,
  CH_QUAD = 76,      // ⎕
  CH_DIAMOND = 96,   // ⋄
  CH_SUBST = 126,    // the token of a character without a token of its own
  CH_DQUOTE = 160,
  CH_QUADNAME = 251,  // ⍙, standing for ⎕ in names of a transfer form
};

constexpr uint8_t kStartCode = 1;
constexpr uint32_t kOpenSize16 = 23;  // header 18, length field 2, start code 1, terminator 2
constexpr uint32_t kOpenSize32 = 27;  // the same with a 6-byte length field
constexpr uint32_t kEmptyStmt16 = 3;
constexpr uint32_t kEmptyStmt32 = 7;

bool is_blank(uint8_t c) { return c == 32 || c == 137; }
bool is_namechar(uint8_t c) { return cmpalp(c) || cmpdig(c) || c == 64 || c == 70; }
bool is_letter(uint8_t c) {
  const uint8_t l = c & 0x7f;
  return l >= 97 && l <= 122;
}

// Keeps the task's source-text address (for the error caret) while a text
// is being tokenised.
class LexsrcScope {
 public:
  LexsrcScope(Ws& ws, const uint8_t* text, uint32_t len) : task_(ws.task) {
    if (task_) {
      saved_ = task_->lexsrc;
      saved_len_ = task_->lexlen;
      task_->lexsrc = text;
      task_->lexlen = len;
    }
  }
  ~LexsrcScope() {
    if (task_) {
      task_->lexsrc = saved_;
      task_->lexlen = saved_len_;
    }
  }
  LexsrcScope(const LexsrcScope&) = delete;
  LexsrcScope& operator=(const LexsrcScope&) = delete;

 private:
  TaskState* task_;
  const uint8_t* saved_ = nullptr;
  uint32_t saved_len_ = 0;
};

}  // namespace

// A symbol token of a line as the line was made: the entry it refers to,
// the name that entry held, and whether the token counted a use.
struct SymbolUse {
  wsoff entry;
  bool counted;
  uint8_t len;
  uint8_t name[kMaxNameLen];
};

namespace {

// The name an entry holds now, compared with the one it held.
bool holds(const SymbolUse& u, const Ws& ws) {
  if (u.entry >= 256 + 16 * wsoff(ws[nsyms])) return false;  // the table has shrunk
  const wsoff e = symabs(u.entry);
  if (ws.u8(e + se::namelen) != u.len) return false;
  if (u.len <= 3) return ws.u32(e + se::name) == get_sname_as_integer(u.len, u.name);
  const wsoff o = ws.u32(e + se::name);
  return o != 0 && std::memcmp(ws.p(o + 8), u.name, u.len) == 0;
}

SymbolUse symbol_use(wsoff entry, bool counted, const Ws& ws) {
  SymbolUse u{entry, counted, 0, {}};
  const wsoff e = symabs(entry);
  u.len = ws.u8(e + se::namelen);
  const uint32_t w = ws.u32(e + se::name);
  if (u.len <= 3) {
    u.name[0] = uint8_t(w >> 16);
    u.name[1] = uint8_t(w >> 8);
    u.name[2] = uint8_t(w);
  } else {
    std::memcpy(u.name, ws.p(w + 8), u.len);
  }
  return u;
}

class Lexer {
 public:
  Lexer(const uint8_t* text, uint32_t len, Ws& ws, std::vector<SymbolUse>* uses = nullptr)
      : ws_(ws), src_(text), cur_(text), left_(len), uses_(uses) {}
  int run();

 private:
  // step() results besides lexcal's own.
  static constexpr int kGoOn = -1;
  static constexpr int kEndLine = -2;

  int32_t pos(const uint8_t* p) const { return int32_t(p - src_); }
  int32_t here() const { return pos(cur_); }
  bool fixing() const { return ws_[istate] & IS_NADECL; }
  bool transfer_fix() const {
    return (ws_[eflags] & 0x20) && (ws_[istate] & IS_NADECL) && !(ws_[istate] & IS_DEFN);
  }
  bool stmt_empty() const {
    uint32_t field;
    return stmt_length(lenfield_, field, ws_) == (field == 2 ? kEmptyStmt16 : kEmptyStmt32);
  }
  void take(uint32_t k) {
    cur_ += k;
    left_ -= k;
  }
  void new_line() {
    setup_new_token_line(tok_, lenfield_, ws_);
    line_ = ws_[lastline];
    bytes_ = 0;
  }

  int step();
  int classify(uint8_t c, const uint8_t* at);
  void room();
  void emit(uint8_t code);
  void need(uint32_t n);
  void put_symbol(uint16_t ref);
  void symbol(uint32_t n, int32_t textpos);
  void name(uint8_t first);
  void quad();
  void colon();
  void string(uint8_t quote);
  void comment(const uint8_t* at);
  bool diamond();
  int del(uint8_t c, const uint8_t* at);
  int bracket(const uint8_t* at);
  int finish();

  Ws& ws_;
  const uint8_t* src_;
  const uint8_t* cur_;
  uint32_t left_;
  wsoff line_ = 0;
  wsoff tok_ = 0;       // token cursor
  wsoff lenfield_ = 0;  // length field of the current statement
  uint32_t bytes_ = 0;  // running byte count beyond the initial size
  std::vector<SymbolUse>* uses_;  // the symbol tokens, when they are recorded
};

int Lexer::run() {
  ws_[tfword] = 0;
  if (skipsp(left_, cur_)) return LEX_NOTHING;
  clrkil(ws_);
  gcol(ws_);
  ws_[dfnstate] &= uint16_t(~(0x0080 | DS_HEADER | DS_CLOSING));
  if (!fixing() && *cur_ == CH_PREFIX) return syscmd(cur_, left_, ws_);
  new_line();
  for (;;) {
    const int r = step();
    if (r == kEndLine) return finish();
    if (r != kGoOn) return r;
  }
}

int Lexer::step() {
  if (skipsp(left_, cur_)) return kEndLine;
  room();
  const uint8_t* at = cur_;
  uint8_t c = *cur_;
  take(1);
  while (cmpnum(c)) {
    int status = 0;
    c = uint8_t(do_numeric_scan(c, status, bytes_, left_, tok_, cur_, lenfield_, ws_));
    if (status == 0) return kEndLine;
    if (status == 2 && c < 128) {
      emit(c);
      return kGoOn;
    }
    room();
    at = cur_ - 1;
  }
  return classify(c, at);
}

int Lexer::classify(uint8_t c, const uint8_t* at) {
  if (c <= 6 || c == 8 || c == 10 || c == 13) return kGoOn;
  if (cmpalp(c)) {
    name(c);
    return kGoOn;
  }
  if (c == CH_QUOTE || c == CH_DQUOTE) {
    string(c);
    return kGoOn;
  }
  if (c >= 128) {
    emit(c >= 167 && c <= 175 ? uint8_t(c - 64) : uint8_t(CH_SUBST));
    return kGoOn;
  }
  switch (c) {
    case CH_QUAD:
      quad();
      return kGoOn;
    case CH_COLON:
      colon();
      return kGoOn;
    case CH_LAMP:
      comment(at);
      return kEndLine;
    case CH_DIAMOND:
      return diamond() ? kEndLine : kGoOn;
    case CH_DEL:
    case CH_LOCKDEL:
      return del(c, at);
    case CH_LBRACKET:
      return bracket(at);
    default:
      emit(c);
      return kGoOn;
  }
}

void Lexer::room() {
  if (!ckwsf2(tok_, ws_)) wsfull(here(), tok_, ws_);
}

void Lexer::emit(uint8_t code) {
  room();
  ws_.w8(tok_++, uint8_t(2 * code + 1));
  bytes_ = lenbmp(lenfield_, 1, bytes_, tok_, ws_);
}

// A 16-bit statement that cannot take n more bytes is closed here and
// reported before a symbol is entered or used, so that no use is counted
// for a token the line does not hold.
void Lexer::need(uint32_t n) {
  if (stmt_is32(lenfield_, ws_)) return;
  if (uint32_t(be16(ws_.p(lenfield_))) + n >= 65535) {
    ws_.w16(tok_, 0);
    limit(-1, tok_, ws_);
  }
}

void Lexer::put_symbol(uint16_t ref) {
  put_be16(ws_.p(tok_), ref);
  tok_ += 2;
  bytes_ = lenbmp(lenfield_, 2, bytes_, tok_, ws_);
}

// The name of length n in fmtbuf: found or entered, one more use, its token.
void Lexer::symbol(uint32_t n, int32_t textpos) {
  need(2);
  wsoff freeslot = 0, entry = 0;
  if (symfnd(freeslot, entry, n, ws_) != 0) {
    if (freeslot == 0) symtfl(textpos, tok_, ws_);
    entry = syment(freeslot, n, ws_);
  }
  symuse(entry, textpos, tok_, ws_);
  if (uses_) uses_->push_back(symbol_use(entry, true, ws_));
  put_symbol(uint16_t(entry / 8));
}

void Lexer::name(uint8_t first) {
  uint8_t* buf = ws_.p(fmtbuf);
  buf[0] = first;
  uint32_t n = 1;
  while (left_ > 0 && is_namechar(*cur_)) {
    if (n < uint32_t(kMaxNameLen)) buf[n] = *cur_;
    ++n;
    take(1);
  }
  symbol(n < uint32_t(kMaxNameLen) ? n : uint32_t(kMaxNameLen), here());
}

void Lexer::quad() {
  if (left_ == 0) {
    emit(CH_QUAD);
    return;
  }
  uint32_t k = 0;
  while (k < left_ && (cmpalp(cur_[k]) || cmpdig(cur_[k]))) ++k;
  const uint32_t len = k + 1;
  NameRow typed{};
  if (len <= typed.size()) {
    typed[0] = CH_QUAD;
    std::memcpy(typed.data() + 1, cur_, k);
    std::memcpy(ws_.p(fmtbuf), typed.data(), typed.size());
    // The system variables, in either case: their tokens count no use.
    if (const int dvar = find_dvar(len, typed.data(), ws_.p(symtab)); dvar >= 0) {
      take(k);
      need(2);
      if (uses_) uses_->push_back(symbol_use(wsoff(dvar), false, ws_));
      put_symbol(uint16_t(dvar / 8));
      return;
    }
  }
  if (k > 0 && transfer_fix()) {
    name(CH_QUADNAME);
    return;
  }
  if (len <= typed.size()) {
    const int row = sftab_find(typed);
    if (row >= 0) {
      ws_[sfnval] = uint32_t(row) * 4;
      ws_[sfnkind] = (_sfflags[row] & SF_ARGS) ? K_SYSFN : K_SYSNILADIC;
      take(k);
      symbol(len, here());
      return;
    }
  }
  emit(CH_QUAD);
}

void Lexer::colon() {
  // A name alone before the colon at the start of the line is its label.
  if (bytes_ == 2 && (ws_.u8(tok_ - 1) & 1) == 0) {
    const uint16_t ref = be16(ws_.p(tok_ - 2));
    const uint8_t kind = ws_.u8(symentry(ref) + se::kind) & 0x7f;
    if (kind == K_SYSVAR || kind == K_SYSNILADIC || kind == K_SYSFN ||
        ws_.u16(line_ + tl::label) != 0)
      return;
    ws_.w16(line_ + tl::label, ref);
    tok_ -= 2;
    uint8_t* f = ws_.p(lenfield_);
    if (stmt_is32(lenfield_, ws_))
      put_be32(f + 2, be32(f + 2) - 2);
    else
      put_be16(f, uint16_t(be16(f) - 2));
    bytes_ = 0;
    return;
  }
  if (left_ > 0 && is_letter(*cur_)) {
    uint32_t k = 0;
    while (k < left_ && is_letter(cur_[k])) ++k;
    if (k < NameRow{}.size()) {
      NameRow key{};
      key[0] = CH_COLON;
      for (uint32_t i = 0; i < k; i++) key[i + 1] = cur_[i] & 0x7f;
      for (int row = 0; row < kScRows; row++) {
        bool same = true;
        for (size_t i = 0; i < key.size() && same; i++) same = key[i] == (_sctab[row][i] & 0x7f);
        if (same) {
          take(k);
          emit(sc_code(row));
          return;
        }
      }
    }
  }
  emit(CH_COLON);
}

void Lexer::string(uint8_t quote) {
  const wsoff start = tok_;
  uint32_t n = 0;
  while (left_ > 0) {
    const uint8_t c = *cur_;
    take(1);
    if (c == quote) {
      if (left_ == 0 || *cur_ != quote) break;
      take(1);
    }
    // On WS FULL the line is closed where the string began.
    if (!ckwsf2(tok_, ws_)) wsfull(here(), start, ws_);
    ws_.w8(tok_++, c);
    ++n;
  }
  bytes_ = quote == CH_QUOTE ? qtfix(n, bytes_, tok_, lenfield_, ws_)
                             : dqtfix(n, bytes_, tok_, lenfield_, ws_);
}

void Lexer::comment(const uint8_t* at) {
  const wsoff start = tok_;
  uint32_t blanks = 0;
  if (!stmt_empty() || fixing())
    for (const uint8_t* p = at; p > src_ && p[-1] == 32; --p) ++blanks;
  if (blanks > 65535) blanks = 65535;
  uint32_t n = left_;
  while (n > 0 && is_blank(cur_[n - 1])) --n;
  ws_.w8(tok_++, 0);
  ws_.w8(tok_++, uint8_t(blanks >> 8));
  ws_.w8(tok_++, uint8_t(blanks));
  for (uint32_t i = 0; i < n; i++) {
    if (!ckwsf2(tok_, ws_)) wsfull(pos(cur_ + i), start, ws_);
    ws_.w8(tok_++, cur_[i]);
  }
  take(left_);
  const uint32_t k = put_count(tok_, n + 3, ws_);
  ws_.w8(tok_++, K_COMMENT);
  bytes_ = lenbmp(lenfield_, n + 3 + k + 1, bytes_, tok_, ws_);
}

// ⋄: a new statement, unless nothing or another ⋄ or a comment follows, or
// the current statement is still empty. True when the text has ended.
bool Lexer::diamond() {
  if (skipsp(left_, cur_)) return true;
  if (*cur_ == CH_DIAMOND || *cur_ == CH_LAMP || stmt_empty()) return false;
  const bool wide = stmt_is32(lenfield_, ws_);
  lenfield_ = tok_;
  if (wide) {
    ws_.w16(tok_, 0xffff);
    put_be32(ws_.p(tok_ + 2), kEmptyStmt32);
    tok_ += 6;
  } else {
    put_be16(ws_.p(tok_), kEmptyStmt16);
    tok_ += 2;
  }
  ws_.w8(tok_++, kStartCode);
  bytes_ += wide ? kEmptyStmt32 : kEmptyStmt16;
  return false;
}

// ∇ or ⍫: opens a definition, or closes the one that is open.
int Lexer::del(uint8_t c, const uint8_t* at) {
  if (fixing()) dfn1er(pos(at), tok_, ws_);
  if (c == CH_LOCKDEL) ws_[dfnstate] |= DS_LOCK;
  if (ws_[dfnstate] & DS_OPEN) {
    if (!skipsp(left_, cur_)) dfn1er(here(), tok_, ws_);
    ws_[dfnstate] |= DS_CLOSING;
    lexfup(bytes_, tok_, ws_);
    dfnent(ws_);
    return LEX_NOTHING;
  }
  ws_[dfnstate] |= DS_OPEN;
  if (ws_.u16(line_ + tl::label) != 0 || bytes_ != 0) dfn1er(pos(at), tok_, ws_);
  return kGoOn;
}

// [: the end of a ∇ header typed with a bracket command, an editor bracket
// command, or the token.
int Lexer::bracket(const uint8_t* at) {
  const uint16_t is = ws_[istate];
  if (!(is & IS_DEFN) && (ws_[dfnstate] & DS_OPEN)) {
    if (fixing()) dfn1er(pos(at), tok_, ws_);
    ws_[dfnstate] |= DS_HEADER;
    lexfup(bytes_, tok_, ws_);
    cur_ = at;
    ++left_;
    if (dfnhfx(cur_, left_, ws_) == 7) return LEX_BRACKET;
    if (left_ > 0 && *cur_ == CH_PREFIX && !fixing()) return syscmd(cur_, left_, ws_);
    new_line();
    return kGoOn;
  }
  if ((is & IS_DEFN) && ws_.u16(line_ + tl::label) == 0 && bytes_ == 0) {
    if (fixing()) dfn1er(pos(at), tok_, ws_);
    cur_ = at;
    ++left_;
    switch (lbrksv(cur_, left_, tok_, bytes_, lenfield_, ws_)) {
      case 5:
        line_ = ws_[lastline];  // the line was begun afresh
        return kGoOn;
      case 6:
        return LEX_NOTHING;
      case 7:
        return LEX_BRACKET;
      case 8:
        return syscmd(cur_, left_, ws_);
      default:
        syserr(ws_);
    }
  }
  emit(CH_LBRACKET);
  return kGoOn;
}

int Lexer::finish() {
  lexfup(bytes_, tok_, ws_);
  if ((ws_[istate] & IS_DEFN) || ws_[dfnstate] != 0) {
    dfnent(ws_);
    return LEX_NOTHING;
  }
  return LEX_LINE;
}

uint32_t close_string(uint8_t type, uint32_t n, uint32_t bytecount, wsoff& cursor, wsoff lenfield,
                      Ws& ws) {
  const uint32_t k = put_count(cursor, n, ws);
  ws.w8(cursor++, type);
  return lenbmp(lenfield, n + k + 1, bytecount, cursor, ws);
}

}  // namespace

int lexcal(const uint8_t* text, uint32_t len, Ws& ws) {
  LexsrcScope scope(ws, text, len);
  Lexer lexer(text, len, ws);
  return lexer.run();
}

// The token lines of executed texts, keyed by the text. A line is the
// tokeniser's function of the text and of the entry each of its names has,
// so a kept line serves again while every entry it refers to holds the same
// name; it then adds the same uses the tokeniser would. The table belongs to
// the thread (a task runs on a thread of its own) and is never part of a
// workspace; a text takes the slot of its hash, replacing what was there.
//
// A line of constants and the scalar functions + - × ÷ * (no names, one
// statement) has a value that depends on nothing but its text and ⎕CT: the
// value of its last run is kept too, with the registers that running the
// line leaves behind, and serves without the line being run again. So does
// the value of a line that is one name, while the name is a variable with a
// value: the line's value is then the name's entry.
//
// A text is kept the second time it is met at its slot: the first time only
// its hash is noted, so that a text met once (a line built afresh each time)
// costs no copies, and a kept line gives way only to a text met twice.
struct KeptLine {
  struct Value {
    bool set = false;
    std::vector<uint8_t> object;  // the value object, header included
    uint8_t cls = 0, flags = 0;   // the class and flags bytes of its entry
    uint32_t ref = 0;             // the value word of a name's entry
    uint8_t ct[10] = {};          // ⎕CT when it was made
    uint8_t scstate = 0;
    uint16_t atncnt = 0, atnint = 0;
    uint32_t primno = 0, opflags = 0, rsltcnt = 0;
  };
  std::string text;
  uint64_t hash = 0;
  uint64_t seen = 0;  // the hash of the last text met once at this slot
  std::vector<uint8_t> object;  // the token line object, header included
  std::vector<SymbolUse> uses;
  uint32_t tokens = 0;    // tokens of a line of constants
  bool constant = false;  // a line of constants and scalar functions
  bool calls = false;     // with a function called
  bool name = false;      // a line of one name
  Value value;
};

namespace {

constexpr size_t kKeptLines = 64;
constexpr uint32_t kKeptTextMax = 512;
constexpr uint32_t kKeptValueMax = 4096;
thread_local std::array<KeptLine, kKeptLines> t_kept;

// The kept line of a constant text that lexcal_execute has just served, its
// token line and level, until the line ends or the next text is tokenised.
struct Pending {
  KeptLine* k = nullptr;
  wsoff line = 0, level = 0;
};
thread_local Pending t_pending;

uint64_t text_hash(const uint8_t* text, uint32_t len) {
  uint64_t h = 0xcbf29ce484222325u;
  for (uint32_t i = 0; i < len; ++i) h = (h ^ text[i]) * 0x100000001b3u;
  return h;
}

KeptLine& slot_of(uint64_t hash) { return t_kept[(hash ^ (hash >> 29)) % kKeptLines]; }

void forget(KeptLine& k) {
  if (t_pending.k == &k) t_pending = {};
  const uint64_t seen = k.seen;
  k = KeptLine{};
  k.seen = seen;
}

// The primitives of lines of constants: + - × ÷ * and parentheses. Their
// results depend on their arguments alone (⎕CT aside), and no intermediate
// result is larger than twice the largest constant.
bool constant_code(uint8_t c) {
  switch (c) {
    case 45: case 95: case 61: case 43: case 80:  // + - × ÷ *
    case 58: case 34:                             // ( )
      return true;
    default:
      return false;
  }
}

// True when the token line is one statement of numeric or character
// constants and the primitives of constant_code; `tokens` counts them,
// `calls` tells whether a function is among them.
bool constant_line(wsoff line, uint32_t& tokens, bool& calls, const Ws& ws) {
  if (ws.u16(line + tl::label) != 0) return false;
  const wsoff pos = line + tl::body;
  uint32_t field, next_field;
  const uint32_t len = stmt_length(pos, field, ws);
  if (len == 0 || stmt_length(pos + len, next_field, ws) != 0) return false;
  const wsoff first = pos + field + 1;  // past the start code
  wsoff cur = pos + len;
  tokens = 0;
  calls = false;
  while (cur > first) {
    const uint8_t b = ws.u8(cur - 1);
    if (!(b & 1)) return false;  // a name
    const uint8_t c = b >> 1;
    // A constant ends in its type byte; comments are constants too.
    const bool value = b == K_BOOL || b == K_INT || b == K_FLT || b == K_STR || b == K_DQSTR;
    if (!value && (_optran[c] == SC_CONST || !constant_code(c))) return false;
    if (!value && c != 58 && c != 34) calls = true;
    cur = skpsl2(b, cur - 1, ws);
    tokens++;
  }
  return cur == first && tokens != 0;
}

// True when the token line is one statement of one name.
bool name_line(wsoff line, const Ws& ws) {
  if (ws.u16(line + tl::label) != 0) return false;
  const wsoff pos = line + tl::body;
  uint32_t field, next_field;
  const uint32_t len = stmt_length(pos, field, ws);
  if (len == 0 || stmt_length(pos + len, next_field, ws) != 0) return false;
  return len == field + 3 && !(ws.u8(pos + len - 1) & 1);
}

// The kept line of the text put at the heap top as the tokeniser would leave
// it; false (nothing changed) when it cannot serve.
bool reuse_line(const KeptLine& k, uint32_t textlen, Ws& ws) {
  for (const SymbolUse& u : k.uses)
    if (!holds(u, ws) || (u.counted && ws.u16(symabs(u.entry) + se::uses) >= 65535 - k.uses.size())) return false;
  const wsoff o = ws[heaptop];
  // Room for the line as the tokeniser builds it, numbers scanned as doubles
  // (eight bytes a number at most every second character) and its margin:
  // where the tokeniser could run short, it runs and reports.
  const uint64_t need = k.object.size() + 8 * uint64_t(textlen) + 4 + 50 + kOpenSize32;
  if (uint64_t(o) + need >= (ws[stktop] & ~3u)) return false;
  std::memcpy(ws.p(o), k.object.data(), k.object.size());
  ws.w32(o - 4, lastline.off);
  ws[lastline] = o;
  ws[lnametop] = ws[stktop] & ~3u;
  ws[eflags] &= uint8_t(~0x10);
  ws[heaptop] = o + uint32_t(k.object.size()) + 4;
  for (const SymbolUse& u : k.uses)
    if (u.counted) ws.w16(symabs(u.entry) + se::uses, uint16_t(ws.u16(symabs(u.entry) + se::uses) + 1));
  fxnms(ws);
  return true;
}

// The line served or made for a text: a line of constants or of one name
// awaits its value.
int served(KeptLine& k, Ws& ws) {
  if (k.constant || k.name) t_pending = Pending{&k, ws[lastline], ws[sitop]};
  return LEX_LINE;
}

}  // namespace

KeptLine* kept_line(const uint8_t* text, uint32_t len, std::optional<uint64_t>* hash) {
  if (len > kKeptTextMax) return nullptr;
  const uint64_t h = text_hash(text, len);
  if (hash) *hash = h;
  KeptLine& k = slot_of(h);
  if (k.hash != h || k.text.size() != len || std::memcmp(k.text.data(), text, len) != 0 || k.object.empty())
    return nullptr;
  return &k;
}

const uint8_t* kept_text(const KeptLine& k) { return reinterpret_cast<const uint8_t*>(k.text.data()); }

int lexcal_execute(const uint8_t* text, uint32_t len, KeptLine* kept, Ws& ws, const std::optional<uint64_t>& hash) {
  t_pending = {};
  // The plain case of an executed line: the 32-bit form, no definition open
  // or being fixed.
  const uint16_t is = ws[istate];
  const bool plain = fast_paths.execute && len <= kKeptTextMax && (is & IS_XEQ) && !(is & (IS_NADECL | IS_DEFN)) &&
                     (ws[dfnstate] & uint16_t(~(0x0080 | DS_HEADER | DS_CLOSING))) == 0;
  if (!plain) return lexcal(text, len, ws);
  // A text met in its own kept slot is read from there (it may be the text
  // given), so the slot is rewritten only once the text has been read.
  std::string own;
  if (kept) {
    // What the tokeniser does before it reads the text.
    ws[tfword] = 0;
    clrkil(ws);
    gcol(ws);
    ws[dfnstate] &= uint16_t(~(0x0080 | DS_HEADER | DS_CLOSING));
    if (reuse_line(*kept, len, ws)) return served(*kept, ws);
    own = kept->text;
    text = reinterpret_cast<const uint8_t*>(own.data());
    forget(*kept);
  } else {
    // A text met for the first time here is only noted.
    const uint64_t h = hash ? *hash : text_hash(text, len);
    KeptLine& k = slot_of(h);
    if (k.seen != h) {
      k.seen = h;
      return lexcal(text, len, ws);
    }
  }
  std::vector<SymbolUse> uses;
  int r;
  {
    LexsrcScope scope(ws, text, len);
    Lexer lexer(text, len, ws, &uses);
    r = lexer.run();
  }
  const wsoff line = ws[lastline];
  if (r == LEX_LINE && line != 0 && ws.u16(line + tl::label) == 0) {
    const uint64_t h = text_hash(text, len);
    KeptLine& k = slot_of(h);
    forget(k);
    k.text.assign(reinterpret_cast<const char*>(text), len);
    k.hash = h;
    const uint8_t* p = ws.p(line);
    k.object.assign(p, p + ws.u32(line + obj::size));
    k.uses = std::move(uses);
    k.constant = constant_line(line, k.tokens, k.calls, ws);
    k.name = !k.constant && k.uses.size() == 1 && k.uses[0].counted && name_line(line, ws);
    return served(k, ws);
  }
  return r;
}

bool kept_value(KeptLine& k, wsoff entry, Ws& ws) {
  if (!kept_value_ready(k, ws[stktop], ws)) return false;
  kept_value_put(k, entry, ws);
  return true;
}

bool kept_constant(const KeptLine& k) { return k.value.set && !k.name; }

bool kept_value_ready(const KeptLine& k, wsoff top, const Ws& ws) {
  const KeptLine::Value& v = k.value;
  if (!v.set) return false;
  if (k.name) {
    // The name as the kept line has it, a variable with a value, and room
    // for the use the line would count.
    const SymbolUse& u = k.uses[0];
    const wsoff e = symabs(u.entry);
    if (!holds(u, ws) || (ws.u8(e + se::kind) & 0x7f) != K_VAR || ws.u32(e + se::value) == 0 ||
        ws.u16(e + se::uses) >= 65534)
      return false;
  } else if (std::memcmp(ws.p(qct), v.ct, sizeof v.ct) != 0) {
    return false;
  }
  const uint16_t is = ws[istate];
  if ((is & (IS_NADECL | IS_DEFN)) || (ws[dfnstate] & uint16_t(~(0x0080 | DS_HEADER | DS_CLOSING))) != 0) return false;
  // Ample room for everything the line would need: its frame, the line, the
  // constants and every intermediate value (none larger than twice the
  // line), with no compaction; else the line runs and meets any shortage
  // itself.
  const uint64_t line = k.object.size() + 64;
  const uint64_t need = 4096 + 8 * uint64_t(k.text.size()) + 2 * (uint64_t(k.tokens) + 2) * 2 * line + v.object.size();
  return int64_t(top) - int64_t(ws[heaptop]) - int64_t(ws_reserve(ws)) >= int64_t(need);
}

void kept_value_put(const KeptLine& k, wsoff entry, Ws& ws) {
  const KeptLine::Value& v = k.value;
  // The value, as the end of the line hands it to the placeholder.
  ws.w8(entry + ent::cls, v.cls);
  ws.w8(entry + ent::flags, v.flags);
  if (k.name) {
    ws.w32(entry + ent::value, v.ref);
  } else {
    const uint32_t size = uint32_t(v.object.size());
    const wsoff o = getspc(size - 8, ws);
    std::memcpy(ws.p(o), v.object.data(), size);
    ws.w32(entry + ent::value, o);
    set_owner(ws, o, entry, OWN_STACK);
  }
  // What the tokeniser leaves: the line it frees, the definition state and
  // the name margin under the level's frame and marker.
  ws[tfword] = 0;
  clrkil(ws);
  ws[dfnstate] &= uint16_t(~(0x0080 | DS_HEADER | DS_CLOSING));
  ws[lnametop] = (entry - 4 - sif::link - kLocalRecord) & ~3u;
  // What running the line leaves.
  ws[scstate] = v.scstate;
  ws[atncnt] = v.atncnt;
  ws[atnint] = v.atnint;
  if (k.calls) {
    ws[primno] = v.primno;
    ws[opflags] = v.opflags;
    ws[rsltcnt] = v.rsltcnt;
  }
  ws[eflags] &= uint8_t(~0x11);
}

void keep_executed_value(wsoff line, wsoff level, wsoff entry, const Ws& ws) {
  const Pending p = t_pending;
  t_pending = {};
  if (p.k == nullptr || p.line != line || p.level != level) return;
  const uint8_t cls = ws.u8(entry + ent::cls);
  const wsoff o = ws.u32(entry + ent::value);
  KeptLine::Value& v = p.k->value;
  if (p.k->name) {
    // The name's entry, referring to the variable.
    if (cls != SC_VALUE) return;
    v.ref = o;
  } else {
    if (!(cls & ent::OWNS) || o == 0) return;
    const uint32_t size = obj_size(ws, o);
    if (size > kKeptValueMax || objsize_for(size - 8) != size) return;
    v.object.assign(ws.p(o), ws.p(o) + size);
  }

  v.cls = cls;
  v.flags = ws.u8(entry + ent::flags);
  std::memcpy(v.ct, ws.p(qct), sizeof v.ct);
  v.scstate = ws[scstate];
  v.atncnt = ws[atncnt];
  v.atnint = ws[atnint];
  v.primno = ws[primno];
  v.opflags = ws[opflags];
  v.rsltcnt = ws[rsltcnt];
  v.set = true;
}

void setup_new_token_line(wsoff& cursor, wsoff& lenfield, Ws& ws) {
  const wsoff o = ws[heaptop];
  // The header must not reach the execution stack.
  if (uint64_t(o) + kOpenSize32 + 50 >= ws[stktop]) wsfull(-1, 0, ws);
  ws.w32(o - 4, lastline.off);  // owner kind 0: the word at 372 holds the line
  ws.w8(o + obj::state, 0);
  ws.w8(o + obj::flags, obj::F_SYMLINE | obj::F_SELFCONT);
  ws.w16(o + tl::level, 0);
  ws.w32(o + tl::next, 0);
  ws.w32(o + 12, 0);
  ws.w16(o + tl::label, 0);
  ws[lastline] = o;
  ws[lnametop] = ws[stktop] & ~3u;
  ws[eflags] &= uint8_t(~0x10);
  lenfield = o + tl::body;
  if ((ws[istate] & IS_XEQ) && !(ws[istate] & IS_NADECL)) {
    ws.w16(lenfield, 0xffff);
    put_be32(ws.p(lenfield + 2), kEmptyStmt32);
    ws.w32(o + obj::size, kOpenSize32);
    cursor = lenfield + 6;
  } else {
    put_be16(ws.p(lenfield), kEmptyStmt16);
    ws.w32(o + obj::size, kOpenSize16);
    cursor = lenfield + 2;
  }
  ws.w8(cursor++, kStartCode);
}

void lexfup(uint32_t bytecount, wsoff& cursor, Ws& ws) {
  const wsoff line = ws[lastline];
  ws.w16(cursor, 0);
  cursor += 2;
  const uint32_t size = (ws.u32(line + obj::size) + bytecount + 3) & ~3u;
  for (wsoff p = cursor; p < line + size; p++) ws.w8(p, 0);
  ws.w32(line + obj::size, size);
  ws[heaptop] = line + size + 4;
  fxnms(ws);
}

uint32_t qtfix(uint32_t n, uint32_t bytecount, wsoff& cursor, wsoff lenfield, Ws& ws) {
  return close_string(K_STR, n, bytecount, cursor, lenfield, ws);
}

uint32_t dqtfix(uint32_t n, uint32_t bytecount, wsoff& cursor, wsoff lenfield, Ws& ws) {
  return close_string(K_DQSTR, n, bytecount, cursor, lenfield, ws);
}

int skipsp(uint32_t& count, const uint8_t*& cursor) {
  while (count > 0 && is_blank(*cursor)) {
    ++cursor;
    --count;
  }
  return count == 0 ? 1 : 0;
}

int getchr(uint8_t& c, uint32_t& count, const uint8_t*& cursor) {
  if (count == 0) return 0;
  c = *cursor++;
  --count;
  return 4;
}

}  // namespace zolt
