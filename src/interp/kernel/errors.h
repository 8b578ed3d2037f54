// Error numbers, their tables and the signalling entry points. Signalling
// never returns: it records the error and leaves through the central exit.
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

// Sets ⎕ET.
inline void set_qet(Ws& ws, uint16_t major, uint16_t minor) {
  ws[wsf::qet_major] = major;
  ws[wsf::qet_minor] = minor;
}

// Records error n (⎕ET already set by the caller) and leaves through errorl.
[[noreturn]] void error(int n, Ws& ws);
// The central exit.
[[noreturn]] void errorl(int n, int mlen, int nl, wsoff mtext, Ws& ws);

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
// `error` with ⎕ET set first; for any pair.
[[noreturn]] void error_et(int n, uint16_t major, uint16_t minor, Ws& ws);

}  // namespace zolt
