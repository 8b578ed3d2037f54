// Statements of a defined function's line run without the parser's state
// machine: expressions of one-element numbers assigned to a name or to one
// element of a numeric vector (`V[I]←B`) or taken as a branch, the ends of
// loops, `N←⍎C` of a kept constant text and `N←F B`, `N←A F B` of a call
// without a frame, the control lines of :If, :Select, :While and :Repeat
// alone on their lines; and such calls from anywhere. The statement is only
// taken when its result and every field the parser leaves
// behind are known to be exactly those of the general path; anything else
// (other shapes, other types, an overflow, a traced line, a shared name, no
// room without compaction) is left to the general path untouched.
#pragma once

#include <iterator>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/ws.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

// Runs the statement that ends at `linecur` when it is one of the shapes
// above; returns the parser's next state, or -1 when the statement was not
// taken (and nothing has changed).
int fast_statement(Ws& ws);

// Runs the stored line `line` of the running function in place, statement
// by statement, while each is one of the shapes above and no stop or trace
// is set: each statement and its end as the general path runs them on a
// working copy (which is then not made). A branch to the line itself ends
// the run with the line as the next to run. When a statement after the
// first is not taken, the working copy is made then and the parser goes on
// with that statement on it (OnCopy: the next state is PS_READ). NotTaken
// when the first statement is not taken (and nothing has changed).
enum class LineRun { NotTaken, Done, OnCopy };
LineRun fast_line(wsoff line, Ws& ws);

// The line after which the function goes on, as a control line's skip
// found it (while nothing has moved since: the workspace's base, the line's
// object and number); set by fast_line when it moves the function on to
// another line, and read once by fast_line_resume.
struct LineResume {
  const uint8_t* base = nullptr;
  wsoff line = 0;
  int32_t n = 0;
};
inline thread_local LineResume line_resume;
wsoff fast_line_found(const Ws& ws);

// After fast_line's Done that moved the function on to another line: the
// stored object of line `curlno`, when the line found it; else 0.
inline wsoff fast_line_resume(const Ws& ws) { return line_resume.base == nullptr ? 0 : fast_line_found(ws); }

struct FnHeader;

// Whether a function has the form of a call without a frame (found by
// fast_call the first time it is called), kept by its object: its place,
// its size and its first line's place, which a new definition changes,
// until the heap is compacted. A verdict found for another function that
// came to stand at the same place with the same size and first line could
// only send its calls the general way.
struct FramelessVerdict {
  const uint8_t* base = nullptr;
  wsoff object = 0, first = 0;
  uint32_t size = 0, moves = 0;
  bool shaped = false;
};
inline thread_local FramelessVerdict frameless_verdicts[64];

inline FramelessVerdict& frameless_verdict(wsoff object) {
  return frameless_verdicts[(object >> 2) % std::size(frameless_verdicts)];
}
inline bool verdict_holds(const FramelessVerdict& v, wsoff object, const Ws& ws) {
  return v.base == ws.base && v.object == object && v.moves == heap_moves && v.size == obj_size(ws, object) &&
         v.first == ws.u32(object + fnobj::first);
}
// True when the function `object` is known not to have that form: its
// calls go the general way without fast_call.
inline bool frameless_refused(wsoff object, const Ws& ws) {
  const FramelessVerdict& v = frameless_verdict(object);
  return !v.shaped && verdict_holds(v, object, ws);
}

// Calls the defined function of the call frame (header `h`, its slots set),
// or the defined operator of a derived function whose operands are scalar
// primitives without axis, without a frame of its own when each of its
// lines is one statement of the shapes above that gives its result or a
// local a value, the last its result: the statements planned with the
// arguments' values bound to their names, the operands' names standing for
// their primitives (and the result's and locals' as earlier lines give them), the
// result made straight into the right argument's entry, the names never
// touched, and the parser's fields and the stack left as the general path's
// call and return leave them.
// Returns the parser's next state, or -1 when the call was not taken
// (nothing has changed).
int fast_call(const FnHeader& h, Ws& ws);

// Test probe: called at every end of a statement and end of a line (null in
// the product).
inline void (*statement_probe)(int state, Ws& ws) = nullptr;

}  // namespace zolt
