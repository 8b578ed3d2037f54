// Niladic system values: the constant characters and alphabets, the atomic
// vector, the day and month names, and the values read from the workspace
// or the host (time stamp, accounting, space, state-indicator lines, error
// state). Each builds its result with oprslt, as the pending result.
#pragma once

#include <array>
#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The day names (Sunday first) and month names, 9 characters a row in the
// internal code, padded with blanks.
extern const std::array<std::array<uint8_t, 9>, 7> _quadw;
extern const std::array<std::array<uint8_t, 9>, 12> _quadm;

// The seven ⎕TS fields of a host time (milliseconds since midnight), date
// word (month x 10000 + day x 100 + two-digit year) and the full year.
void sfts_common(uint32_t ms, uint32_t date, int32_t year, int32_t out[7]);

// The value of a constant-character label (⎕A, ⎕AV, ⎕TC, ⎕TCNL ...); false
// when the label is none of them.
bool quad_constant(uint32_t label, Ws& ws);

void quad_lc(Ws& ws);
void quad_ts(Ws& ws);
// ⎕TIME: the time and date as the session prints time stamps.
void quad_time(Ws& ws);
void quad_ai(Ws& ws);
void quad_ul(Ws& ws);
void quad_id(Ws& ws);
void quad_wa(Ws& ws);
void quad_tt(Ws& ws);
void quad_ler(Ws& ws);
void quad_cl(Ws& ws);
void quad_w(Ws& ws);
void quad_m(Ws& ws);
void quad_erm(Ws& ws);
void quad_et(Ws& ws);
void quad_wssize(Ws& ws);
void quad_symb(Ws& ws);

}  // namespace zolt
