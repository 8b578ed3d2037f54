// Error tables, the recording of an error and the error stubs.
#include "interp/kernel/errors.h"

#include "interp/kernel/heap.h"
#include "interp/structural/framework.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

const std::string_view _ertab[kErrCount] = {
    "",
    "ws full",
    "syntax error",
    "domain error",
    "rank error",
    "length error",
    "nonce error",
    "value error",
    "index error",
    "unauthorized file access",
    "file not in system",
    "component not in file",
    "file allocation exceeded",
    "file or component held",
    "file maintenance in progress",
    "user allocation exceeded",
    "file in existence",
    "file i/o error",
    "disk full",
    "user not in system",
    "data damaged",
    "file locked",
    "logical unit not found",
    "valence error",
    "axis error",
    "system error",
    "system limit",
    "symbol table full",
    "defn error",
    "unknown error type",
    "interrupt",
    "incorrect command",
    "structured control error",
};

const int16_t _ertabn[kErrCount] = {0,  1,  2,  11, 4,  5,  16, 6,  3,  19, 18,
                                    20, 21, 24, 23, 28, 29, 17, 40, 27, 26, 41,
                                    42, 7,  8,  9,  10, 12, 14, 15, 13, 25, 43};

const EtRow _et_tab[44] = {
    {0, 0, 0},   {0, 1, 15},  {0, 2, 14},  {1, 1, 13},  {1, 2, 9},   {1, 3, 1},
    {1, 4, 12},  {1, 8, 10},  {1, 5, 10},  {1, 6, 10},  {1, 7, 10},  {1, 9, 10},
    {1, 10, 10}, {1, 11, 10}, {1, 12, 10}, {1, 13, 10}, {2, 2, 2},   {2, 1, 2},
    {2, 3, 2},   {2, 4, 2},   {2, 5, 2},   {2, 10, 43}, {3, 1, 6},   {3, 2, 6},
    {5, 1, 7},   {5, 2, 4},   {5, 3, 5},   {5, 4, 11},  {5, 5, 3},   {5, 6, 8},
    {6, 1, 19},  {6, 2, 18},  {6, 3, 20},  {6, 4, 21},  {6, 5, 24},  {6, 6, 23},
    {6, 7, 28},  {6, 8, 29},  {6, 9, 17},  {6, 10, 40}, {6, 11, 27}, {6, 12, 26},
    {6, 13, 41}, {6, 14, 42},
};

void error(int n, Ws& ws) {
  using namespace wsf;
  n &= ~3;
  // Also leaves a nesting area or nested display (0x01): no later allocation
  // may land in an area that the error abandoned, and a result built there
  // keeps only the size it was allocated with.
  abandon_nest_areas(ws);
  ws[eflags] &= uint8_t(~0x0d);
  // The output column of an abandoned capture counted captured characters,
  // not the session's: the report starts at the line's beginning, as after
  // a capture that overflowed.
  if (ws[istate] & IS_CAPTURE) ws[outcol] = 0;
  ws[istate] &= uint16_t(~IS_CAPTURE);
  ws[xflags] &= uint8_t(~0x80);
  ws[sflags] &= uint8_t(~0x02);
  ws[errnum] = uint16_t(n);
  ws[errlno] = uint16_t(ws[curlno] & 0xffff);
  kill_dead_man(ws);
  kill_syscmd_output(ws);
  // Host codes can be negative: those, like numbers past the table, are ⎕EN 15.
  ws[qen] = (n >= 0 && n < 4 * kErrCount) ? uint32_t(_ertabn[n / 4]) : 15u;
  errorl(n, 0, n, 0, ws);
}

void error_et(int n, uint16_t major, uint16_t minor, Ws& ws) {
  set_qet(ws, major, minor);
  error(n, ws);
}

void sv_error(int n, Ws& ws) { error_et(n, 0, 1, ws); }

void syserr(Ws& ws) { sup_syser(ws); }

void xwsfll(Ws& ws) { error_et(E_WSFULL, 1, 3, ws); }
void synter(Ws& ws) { error_et(E_SYNTAX, 2, 4, ws); }
void synter_noarray(Ws& ws) { error_et(E_SYNTAX, 2, 1, ws); }
void synter_badline(Ws& ws) { error_et(E_SYNTAX, 2, 2, ws); }
void synter_class(Ws& ws) { error_et(E_SYNTAX, 2, 3, ws); }
void domner(Ws& ws) { error_et(E_DOMAIN, 5, 4, ws); }
void ranker(Ws& ws) { error_et(E_RANK, 5, 2, ws); }
void lener(Ws& ws) { error_et(E_LENGTH, 5, 3, ws); }
void noncer_1(Ws& ws) { error_et(E_NONCE, 2, 4, ws); }
void valer(Ws& ws) { error_et(E_VALUE, 3, 2, ws); }
void indxer(Ws& ws) { error_et(E_INDEX, 5, 5, ws); }
void valence_error(Ws& ws) { error_et(E_VALENCE, 5, 1, ws); }
void axis_error(Ws& ws) { error_et(E_AXIS, 5, 6, ws); }
void symtab_full(Ws& ws) { error_et(E_SYMFULL, 1, 4, ws); }
void depth_error(Ws& ws) { error_et(E_LIMIT, 1, 10, ws); }
void limit_error(Ws& ws) { error_et(E_LIMIT, 1, 8, ws); }
void sc_error(Ws& ws) { error_et(E_STRUCT, 2, 10, ws); }

}  // namespace zolt
