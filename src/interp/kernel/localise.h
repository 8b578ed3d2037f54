// Localisation records: saving a name's global meaning below a function's
// frame, binding arguments and operands to local names, and restoring a
// record when the frame ends.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Pushes one record at `rec` for the name `token` with record kind `rkind`
// and leaves the name local without a value (a system variable keeps its
// value). `frame` is the function's frame (F, for ⎕CT and ⎕HT). SYSTEM LIMIT
// when the name's use count is full.
void local(uint16_t token, uint8_t rkind, wsoff rec, wsoff frame, Ws& ws);
// local for a header slot: token 0 gives an empty record.
void locala(uint16_t token, wsoff rec, wsoff frame, Ws& ws);
// local of the label of line `lineno` into the record `rec`, and its value:
// the line number.
void local_label(uint16_t label, int32_t lineno, wsoff rec, wsoff frame, Ws& ws);
// Restores one record (frame: the ended function's frame, for ⎕CT and ⎕HT).
void unlcl(wsoff rec, wsoff frame, Ws& ws);
// Restores the records of `frame` from the newest, record `newest` (the
// frame's type), down to the first, skipping the empty ones: unlcl of each
// in one pass.
void unlcl_frame(wsoff frame, int32_t newest, Ws& ws);
// local of n names of one record kind, into the records from `rec` down.
void locals_at(const uint16_t* tokens, uint32_t n, uint8_t rkind, wsoff rec, wsoff frame, Ws& ws);
// Binds the object owned by the execution-stack entry (if any) to the local
// name: the name becomes a local variable and the entry owns nothing more.
void actarg(uint16_t token, wsoff entry, Ws& ws);
// The first three records of a frame `frame` whose records are empty: the
// result's name, the left argument's (localised, then bound to the object
// owned by the entry at `top`) and the right argument's (bound to the
// object of the entry two below); an argument without a name is dropped.
// (locala and actarg of each in turn.)
void local_arguments(uint16_t res, uint16_t larg, uint16_t rarg, wsoff top, wsoff frame, Ws& ws);
// Binds operand slot `slot` (18: A, 24: B) of the derived-function record
// owned by the function entry `fnentry` to the local name `token`.
void actop(uint16_t token, uint32_t slot, wsoff fnentry, Ws& ws);
// Frees a function object and every line chained from it.
void free_chain(wsoff fn, Ws& ws);
// Fills n records from `rec` downwards with empty records.
void empty_records(wsoff lowest, uint32_t n, Ws& ws);

}  // namespace zolt
