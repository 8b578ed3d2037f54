// Error numbers, their tables and the signalling entry points. Signalling
// never returns: it records the error and leaves through the central exit,
// which builds ⎕EM, hands the error to a trap or reports it, and resumes the
// parser at its recovery point.
#pragma once

#include <cstdint>
#include <string_view>

#include "interp/kernel/ws.h"

namespace zolt {

// Internal error numbers (multiples of 4 below 132).
enum ErrNum : int {
  E_WSFULL = 4,
  E_SYNTAX = 8,
  E_DOMAIN = 12,
  E_RANK = 16,
  E_LENGTH = 20,
  E_NONCE = 24,
  E_VALUE = 28,
  E_INDEX = 32,
  E_VALENCE = 92,
  E_AXIS = 96,
  E_SYSERR = 100,
  E_LIMIT = 104,
  E_SYMFULL = 108,
  E_DEFN = 112,
  E_UNKNOWN = 116,
  E_INTERRUPT = 120,
  E_INCORRECT = 124,
  E_STRUCT = 128,
};

inline constexpr int kErrCount = 33;
// Message of error 4 x i, in ASCII (the internal code shares the lower-case letters).
extern const std::string_view _ertab[kErrCount];
// ⎕EN of error 4 x i.
extern const int16_t _ertabn[kErrCount];
// ⎕ET pairs and their ⎕EN: 44 rows of (major, minor, ⎕EN).
struct EtRow {
  int32_t major, minor, en;
};
extern const EtRow _et_tab[44];

// The longest user message kept in the workspace's message buffer (+156).
inline constexpr int kMsgBufLen = 99;

// Sets ⎕ET.
inline void set_qet(Ws& ws, uint16_t major, uint16_t minor) {
  ws[wsf::qet_major] = major;
  ws[wsf::qet_minor] = minor;
}

// Records error n (⎕ET already set by the caller) and leaves through errorl.
[[noreturn]] void error(int n, Ws& ws);
// The central exit: n the error, nl the number used when a locked function is
// left, mlen and mtext a user message, shown when `sflags` 0x02 is set (a
// message of up to 99 characters lies at the workspace offset mtext, a longer
// one in the task's `long_message`).
[[noreturn]] void errorl(int n, int mlen, int nl, wsoff mtext, Ws& ws);
// The last step: back to the prompt, or to the enclosing execute or input.
[[noreturn]] void error5(Ws& ws);
// Builds ⎕EM, owned by `deadman`; returns it, or 0 when there was no room
// (the report has then gone to the session).
wsoff make_em(int n, int mlen, wsoff mtext, Ws& ws);
// The function-and-line prefix: name[line] and a blank.
void fnsub(Ws& ws);
// The steps of make_em: the indent or prefix before the line, the listed
// line with its marker column, and the execute prefix.
int err_linenum(int y, Ws& ws);
void print_clin(Ws& ws);
int errpex(int x, Ws& ws);

// `error` with ⎕ET set first; for any pair.
[[noreturn]] void error_et(int n, uint16_t major, uint16_t minor, Ws& ws);
// A host code raised with ⎕ET 0 1.
[[noreturn]] void sv_error(int n, Ws& ws);

// The error stubs: each sets its ⎕ET and signals its number.
[[noreturn]] void xwsfll(Ws& ws);
[[noreturn]] void synter(Ws& ws);
[[noreturn]] void synter_noarray(Ws& ws);
[[noreturn]] void synter_badline(Ws& ws);
[[noreturn]] void synter_class(Ws& ws);
[[noreturn]] void domner(Ws& ws);
[[noreturn]] void ranker(Ws& ws);
[[noreturn]] void lener(Ws& ws);
[[noreturn]] void noncer_1(Ws& ws);
[[noreturn]] void valer(Ws& ws);
[[noreturn]] void indxer(Ws& ws);
[[noreturn]] void valence_error(Ws& ws);
[[noreturn]] void axis_error(Ws& ws);
[[noreturn]] void symtab_full(Ws& ws);
[[noreturn]] void depth_error(Ws& ws);
[[noreturn]] void limit_error(Ws& ws);
[[noreturn]] void sc_error(Ws& ws);
// An internal inconsistency of the workspace: dump, message, clear.
[[noreturn]] void syserr(Ws& ws);

// The empty, undisplayed result of a handler: an empty integer vector whose
// stack entry has flags byte 1; returns parser state 2.
int shy_result(Ws& ws);

// ⎕ES and ⎕ERS: the handlers read `argl` and `argr` and return parser state
// 2 after pushing their (empty, undisplayed) result, or signal.
int quades_monadic(Ws& ws);
int quades_dyadic(Ws& ws);
int qers_monadic(Ws& ws);
int qers_dyadic(Ws& ws);
int qersd2(bool left, Ws& ws);
// Signals ⎕EN en with the message at `msg` (a character object's data) of
// mlen characters, or none when mlen is negative.
[[noreturn]] void qers_common(int32_t en, int32_t mlen, wsoff msg, Ws& ws);
// The two integers of a ⎕ES code pair in `blk` (rank 1, two elements).
void get_qes_codes(wsoff blk, int32_t& major, int32_t& minor, Ws& ws);

}  // namespace zolt
