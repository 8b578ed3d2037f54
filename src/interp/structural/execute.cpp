// Execute and ⎕EA: the entries, the common routine that opens an execute
// level and tokenises its text, the results of text that leaves no value or
// nothing to run, the alternate of ⎕EA, and the error exit of execute levels.
#include "interp/structural/execute.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/kernel/argument.h"
#include "interp/kernel/branch.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/intent.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kCmdPrefix = 34;  // )
constexpr uint8_t kLineEnd = 13;
// The ⎕EN of an error given as a message (⎕ES with characters).
constexpr uint32_t kMessageEn = 15;

bool blank(uint8_t c) { return c == 32 || c == 137; }

// The entries of the call, from the placeholder on top.
wsoff placeholder(const Ws& ws) { return ws[stktop]; }
wsoff left_entry(const Ws& ws) { return ws[stktop] + ent::SIZE; }
wsoff right_entry(const Ws& ws) { return ws[stktop] + 3 * ent::SIZE; }

void end_definition(Ws& ws) {
  if (ws[istate] & IS_DEFN) dfnend(ws);
}

// The characters of a text argument, in the heap: they stay in place only
// until something allocates.
struct Text {
  const uint8_t* p;
  uint32_t n;
};
Text text_of(wsoff o, const Ws& ws) {
  return {ws.p(obj_data(ws, o)), obj_rank(ws, o) == 0 ? 1 : obj_dim(ws, o, 0)};
}

using EtPair = std::pair<uint16_t, uint16_t>;
EtPair leave_to_alternate_level(EtPair caller, Ws& ws);
void run_alternate(EtPair caller, Ws& ws);

// Step 10: the text could not be tokenised (a lexical error, or a system
// command that was refused). `kind` is the kind of the level that failed;
// `n` the error to raise at the calling level: -4 keeps the number and
// message the tokeniser has shown, else the refused command's error, which
// its report shows. `message` is a refused command's own message (internal
// code; empty for none), which stands where ⎕ES puts a user's: ⎕EM and the
// report show it, and an ⎕EC's result holds it.
int tokenising_failed(uint8_t kind, int n, Ws& ws, std::basic_string_view<uint8_t> message = {}) {
  kill_syscmd_output(ws);
  end_definition(ws);
  ws[istate] &= uint16_t(~(IS_CAPTURE | IS_NUMFMT));
  ws[eflags] &= uint8_t(~EF_XEQSETUP);
  ws[xeqcall] = 0;
  ws[eflags2] &= uint8_t(~ES_SELSPEC);
  ws[errlno] = uint16_t(ws[curlno] & 0xffff);
  const uint32_t trap = ws[trapst];
  const uint16_t et1 = ws[qet_major], et2 = ws[qet_minor];
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  // The ⎕ET of the line that ran the text, which it has again once a trap
  // has taken the error.
  const EtPair below{ws[qet_major], ws[qet_minor]};
  set_qet(ws, et1, et2);
  kill_dead_man(ws);
  int mlen = 0;
  wsoff mtext = 0;
  if (!message.empty()) {
    mlen = int(message.size());
    if (mlen <= kMsgBufLen || !ws.task) {
      mlen = std::min(mlen, kMsgBufLen);
      std::memcpy(ws.p(msgbuf), message.data(), size_t(mlen));
      mtext = msgbuf;
    } else {
      ws.task->long_message.assign(message.begin(), message.end());
    }
    ws[qen] = kMessageEn;
    ws[errnum] = uint16_t(n);
    ws[sflags] |= 0x02;
  }
  // ⎕EM for a trap (make_em): a refused command's message (its own, or the
  // text of the error it set), then the line that called the text and its
  // caret. The tokeniser's errors leave none.
  const bool em_made = (trap & (TRAP_EA | TRAP_EC)) && (!message.empty() || n > 0);
  if (em_made) make_em(n, mlen, mtext, ws);
  if (trap & TRAP_EA) {
    // The level that failed is closed; when it was a ⍎ inside the ⎕EA's
    // text, the levels up to the ⎕EA's go too, and the alternate runs there.
    run_alternate(kind == XK_EA ? below : leave_to_alternate_level(below, ws), ws);
    return PS_CALLDONE;
  }
  if (trap & TRAP_EC) {
    ws[ecet_major] = ws[qet_major];
    ws[ecet_minor] = ws[qet_minor];
    set_qet(ws, below.first, below.second);
    // The tokeniser leaves no message: item 3 is an empty 3-by-0 matrix. A
    // refused command's message is item 3.
    set_entry(ws, ecvalue, 0, 0, 0);
    if (const wsoff em = ws[deadman]; em != 0 && em_made) {
      set_entry(ws, ecvalue, ent::OWNS | SC_VALUE, 0, em);
      set_owner(ws, em, ecvalue, OWN_STACK);
      ws[deadman] = 0;
    }
    if (kind != XK_EC) quadec_unstack(ws);
    const int code = quadec_common(EC_ERROR, 0, 0, ws);
    if (ws[trapst] & TRAP_TF) {
      ws[trapst] &= ~uint32_t(TRAP_TF);
      return sftf2_resume(code, ws);
    }
    return PS_CALLDONE;
  }
  errorl(n, mlen, n, mtext, ws);
}

// Step 10 for a system command that was refused. What it said goes to the
// session (also where it was captured for the result), but for its last
// line, which is the error's message, with ⎕ET 0 1 and ⎕EN 15 as ⎕ES gives
// a message: "WS NOT FOUND", "IO ERROR> Is a directory". A refusal that
// said nothing (INCORRECT COMMAND, which executed text does not print) is
// the error the command set.
int command_refused(uint8_t kind, Ws& ws) {
  std::basic_string<uint8_t> said = take_syscmd_output(ws);
  if (!said.empty() && said.back() == kLineEnd) said.pop_back();
  const size_t cut = said.rfind(kLineEnd);
  const size_t last = cut == said.npos ? 0 : cut + 1;
  send_captured(std::basic_string_view<uint8_t>(said).substr(0, last), ws);
  if (last == said.size()) return tokenising_failed(kind, ws[errnum], ws);
  set_qet(ws, 0, 1);
  return tokenising_failed(kind, E_UNKNOWN, ws, std::basic_string_view<uint8_t>(said).substr(last));
}

// The kept entry of a text, or null; its hash is left in `hash` when it
// was found.
KeptLine* kept_entry(Text t, std::optional<uint64_t>& hash) {
  return fast_paths.execute ? kept_line(t.p, t.n, &hash) : nullptr;
}

// Steps 6 to 10: opens the execute level of the kind asked for in `xeqreq`
// and tokenises the text there. `kept` is the text's kept entry, or null.
int run_text(Text heap_text, KeptLine* kept, const std::optional<uint64_t>& hash, Ws& ws) {
  const uint8_t kind = ws[xeqreq];
  const bool ec_call = ws[xeqcall] != 0;
  ws[xeqcall] = 0;
  // The tokeniser compacts the heap while it reads the text: a text met
  // before is read from its kept entry, any other from a copy.
  // (A short text is copied to the processor stack, without a heap block.)
  const uint32_t len = heap_text.n;
  uint8_t small[256];
  std::vector<uint8_t> large;
  uint8_t* copy = small;
  if (!kept && len > sizeof small) {
    large.resize(len);
    copy = large.data();
  }
  if (!kept && len != 0) std::memcpy(copy, heap_text.p, len);
  const uint8_t* text = kept ? kept_text(*kept) : copy;
  // 7. A system command executed as part of an expression gives its output
  // as the result instead of showing it. Any other's output is held until
  // it ends, so that a refusal's last line can be the error's message; the
  // error a command sets is its own.
  uint32_t first = 0;
  while (first < len && blank(text[first])) first++;
  const bool command = first < len && text[first] == kCmdPrefix;
  if (command) {
    if (kind == XK_XEQ && xeq_captures_output(ws.u8(tokcls.off)))
      record_syscmd_output(ws);
    else
      hold_syscmd_output(ws);
    ws[errnum] = 0;
  }
  // 8. The level, with the trap word of the caller in force inside it.
  const uint32_t trap = ws[trapst];
  ws[xeqlevel] = ws[curline] != 0 ? ws.u16(ws[curline] + obj::cstruct) : 0;
  ws[eflags] |= EF_XEQSETUP;
  quadsu(ws);
  // 6. ⎕EC switches attention off until it completes; the mark that it did
  // goes to the calling level too, where the completion finds it. (Done once
  // the level is open, so that a level that cannot be opened leaves none.)
  uint32_t t = trap;
  if (ec_call && ws[atnset] != 0) {
    ws[atnset] = 0;
    t |= TRAP_ATTN;
    const wsoff frame = ws[sitop] - sif::link;
    ws.w32(frame + sif::trapst, ws.u32(frame + sif::trapst) | TRAP_ATTN);
  }
  if (kind == XK_EA) t = (t | TRAP_EA) & ~uint32_t(TRAP_EC);
  if (kind == XK_EC) t = (t | TRAP_EC) & ~uint32_t(TRAP_EA);
  // ⎕TF's mark belongs to the level that called it: an ⎕EC inside its text
  // completes as any ⎕EC does.
  t &= ~uint32_t(TRAP_TF);
  ws[trapst] = t;
  ws[lnkind] = kind;
  ws[istate] |= IS_XEQ;
  // 9. Tokenising; a lexical error comes back here.
  int r;
  try {
    r = lexcal_execute(text, len, kept, ws, hash);
  } catch (const LexResume&) {
    return tokenising_failed(kind, -4, ws);
  }
  switch (r) {
    case LEX_LINE:
      ws.w16(ws[lastline] + obj::cstruct, ws[xeqlevel]);
      ws[eflags] |= EF_XEQLINE;
      ws[sflags] |= SESS_XEQLINE;
      return PS_CALLDONE;
    case LEX_BRACKET:
      // A held command's output goes to the session as the level ends.
      if (syscmd_output_held(ws)) kill_syscmd_output(ws);
      return xeqv(ws);
    case LEX_NOTHING:
      if (syscmd_output_held(ws)) kill_syscmd_output(ws);
      end_definition(ws);
      clrkil(ws);
      if (!(ws[istate] & IS_XEQ)) sinten(ws);
      return xeqv(ws);
    default:
      return command ? command_refused(kind, ws) : tokenising_failed(kind, ws[errnum], ws);
  }
}

}  // namespace

void xeq_monadic(wsoff /*right*/, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  if (ws.u8(argr + ac::atype) == T_NEST) domner(ws);
  ws[xeqreq] = XK_XEQ;
  push_fake(ws);
  gcol(ws);
  const int st = do_execute(ws);
  if (st != PS_CALLDONE) resume_apl(st, ws);
}

int quadec_monadic(Ws& ws) {
  if (ws.u8(argr + ac::atype) != T_CHR) domner(ws);
  ws[xeqcall] = 1;
  ws[xeqreq] = XK_EC;
  push_fake(ws);
  gcol(ws);
  return do_execute(ws);
}

int quadea_dyadic(Ws& ws) {
  ws[xeqreq] = XK_EA;
  push_fake(ws);
  gcol(ws);
  return do_execute(ws);
}

int do_execute(Ws& ws) {
  // 1. and 2.
  kill_syscmd_output(ws);
  if (ws[eflags2] & ES_SELSPEC) domner(ws);
  // 3. Anything but text is the result as it stands.
  const wsoff r = right_entry(ws);
  const wsoff text = find_ws_entry(r, ws);
  if (obj_type(ws, text) != T_CHR) {
    const wsoff ph = placeholder(ws);
    std::memcpy(ws.p(ph), ws.p(r), ent::SIZE);
    ws.w8(r + ent::cls, 0);
    ws.w8(r + ent::flags, 0);
    if (ws.u8(ph) & ent::OWNS) set_owner(ws, ent_value(ws, ph), ph, OWN_STACK);
    ws[xeqcall] = 0;
    return PS_CALLDONE;
  }
  // 4. and 5.
  if (obj_rank(ws, text) > 1) ranker(ws);
  if (obj_rank(ws, text) == 1 && obj_dim(ws, text, 0) == 0) {
    ws[xeqcall] = 0;
    return xeqe(ws);
  }
  const Text t = text_of(text, ws);
  std::optional<uint64_t> hash;
  KeptLine* const kept = kept_entry(t, hash);
  if (kept && ws[xeqreq] == XK_XEQ && ws[xeqcall] == 0 && kept_value(*kept, placeholder(ws), ws)) {
    // What opening the level and closing it leave: the level's mark on the
    // calling line, the error state as its frame restores it, and the flags
    // of a tokenised executed line.
    ws[xeqlevel] = ws[curline] != 0 ? ws.u16(ws[curline] + obj::cstruct) : 0;
    ws[qet_major] &= 0x7fff;
    ws[qet_minor] &= 0x7fff;
    ws[eflags] = uint8_t((ws[eflags] & ~EF_XEQSETUP) | EF_XEQLINE);
    return PS_CALLDONE;
  }
  return run_text(t, kept, hash, ws);
}

int xeqe(Ws& ws) {
  // Under ⎕EC too: an empty ⍎ text or ⎕EA alternate inside ⎕EC text gives
  // its own empty vector; the ⎕EC completes when its own level ends.
  ws[trapst] &= ~uint32_t(TRAP_EA);
  ws[stktop] += ent::SIZE;  // the placeholder
  const int32_t n = get_syscmd_output_len(ws);
  if (n >= 0) {
    const wsoff dims = oprslt(n, 4, T_CHR, 0, ws);
    ws.w32(dims, uint32_t(n));
    copy_syscmd_output(ws.p(dims + 4), ws);
    if (n > 0 && ws.u8(dims + 4 + uint32_t(n) - 1) == kLineEnd) ws.w32(dims, uint32_t(n - 1));
  } else {
    const wsoff dims = oprslt(0, 4, T_INT, 0, ws);
    ws.w32(dims, 0);
    ws.w8(ws[stktop] + ent::flags, 1);
  }
  kill_syscmd_output(ws);
  return PS_CALLDONE;
}

int xeqv(Ws& ws) {
  if (ws[lastline] != 0) clrkil(ws);
  const uint8_t kind = ws[lnkind];
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  if (!(ws[istate] & IS_IMMED) && ws[curlno] < 0) return xbrn3(ws);
  if (kind == XK_EC) {
    ws[ecet_major] = 0;
    ws[ecet_minor] = 0;
    return quadec_3(ws);
  }
  return xeqe(ws);
}

bool xeq_captures_output(uint8_t caller_token) { return (caller_token & 0x7f) != SC_LINESTART; }

bool xeq_level_captures_output(const Ws& ws) {
  if (!(ws[istate] & IS_XEQ) || ws[lnkind] != XK_XEQ) return false;
  return xeq_captures_output(ws.u8(ws[sitop] - sif::link + sif::tokcls));
}

int xeqload(Ws& ws) {
  end_definition(ws);
  if (ws[lastline] != 0) clrkil(ws);
  if (!(ws[istate] & IS_XEQ)) sinten(ws);
  return xeqv(ws);
}

namespace {

// Step 1 of qea_left: back to the level that called ⎕EA. The error's ⎕ET
// and ⎕EM go with it, for the alternate to see; the ⎕ET of the line that
// called ⎕EA (returned; `caller` when no level is left) comes back when the
// alternate ends.
EtPair leave_to_alternate_level(EtPair caller, Ws& ws) {
  while (ws[istate] & IS_XEQ) {
    const uint8_t kind = ws[lnkind];
    free_curline(ws);
    clrstk(0, ws);
    end_definition(ws);
    caller = quadus_keeping_error(ws);
    if (kind == XK_EA || kind == XK_EC) break;
  }
  return caller;
}

// Steps 2 to 5: the alternate runs at the level that called ⎕EA.
void run_alternate(EtPair caller, Ws& ws) {
  // 2. The alternate runs as a plain execute.
  ws[istate] &= uint16_t(~IS_REPORTED);
  ws[trapst] &= ~uint32_t(TRAP_EA);
  ws[xeqreq] = XK_XEQ;
  // 3. and 4. The alternate is examined only now.
  xopafx(AM_NOTEST, argl, left_entry(ws), ws);
  gcol(ws);
  const wsoff alt = find_ws_entry(left_entry(ws), ws);
  if (obj_type(ws, alt) != T_CHR) domner(ws);
  if (obj_rank(ws, alt) > 1) ranker(ws);
  // 5.
  int st;
  if (obj_rank(ws, alt) == 1 && obj_dim(ws, alt, 0) == 0) {
    st = xeqe(ws);
  } else {
    const Text t = text_of(alt, ws);
    const wsoff outer = ws[sitop];
    std::optional<uint64_t> hash;
    KeptLine* const kept = kept_entry(t, hash);
    st = run_text(t, kept, hash, ws);
    if (ws[sitop] != outer && (ws[istate] & IS_XEQ)) hand_error_to_level(caller, ws);
  }
  if (st != PS_CALLDONE) resume_apl(st, ws);
}

}  // namespace

void qea_left(Ws& ws) { run_alternate(leave_to_alternate_level({ws[qet_major], ws[qet_minor]}, ws), ws); }

void xeqer(Ws& ws) {
  // Level by level, innermost first, as long as the line that called it is
  // itself executed text.
  do {
    kill_syscmd_output(ws);
    end_definition(ws);
    // The error's ⎕ET and message outlive the level, whose frame would put
    // back those of the line that called it.
    quadus_keeping_error(ws);
    clrstk(0, ws);
    free_curline(ws);
    ws[istate] &= uint16_t(~(IS_PARSING | IS_REPORTED));
  } while (ws[istate] & IS_XEQ);
  error5(ws);
}

}  // namespace zolt
