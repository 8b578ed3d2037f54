// Session character output: everything the interpreter prints passes one
// character at a time through `cdisp`, which keeps the output column, folds
// lines at ⎕PW with a six-blank indent, counts output lines, and sends each
// character to the session, or stores it in the workspace while output is
// captured (istate 0x0800) or buffered (dflags 0x04).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

struct TaskState;

// dflags bits.
enum DFlags : uint8_t {
  DF_QUOTE2 = 0x01,    // a quote (75) is stored twice into the buffer
  DF_OVERFLOW = 0x02,  // the buffer overflowed
  DF_BUFFER = 0x04,    // output goes to the buffer at capptr instead of the session
  DF_TRACE = 0x08,
  DF_BRANCH = 0x10,
  DF_NOFOLD = 0x20,    // no folding at ⎕PW
  DF_ONELINE = 0x40,   // only the line `outsel` is written, the others counted
  DF_COUNT = 0x80,     // nothing is written, characters are only counted
};

// The counted string of six blanks: the input prompt and the fold indent.
extern const uint8_t _sixspt[7];

// The current print width: the 16-bit value ⎕PW reports.
int32_t qpw(const Ws& ws);
// The width at which output folds, 0 for none: a width of six or less would
// fold again inside the six-blank indent itself, so it means no folding.
int32_t fold_width(const Ws& ws);

void cdisp(uint8_t c, Ws& ws);
// The last step of cdisp: sends or stores the character without folding.
void cdispt(uint8_t c, Ws& ws);
// The fold on its own: one more line, code 13, then the six blanks.
void cdispo(Ws& ws);
// Stores one character at capptr (a quote twice under dflags 0x01); code 13
// ends the buffered line. Returns false, storing nothing, when the store
// would come within 100 bytes of the execution stack.
bool cdisp_store(uint8_t c, Ws& ws);

// n characters through cdisp.
void ldprt(const uint8_t* text, uint32_t n, Ws& ws);
// Lines the host laid out itself (a library's listing), each ended by code
// 13: through cdisp as ldprt sends them, the attention polls included (an
// interrupt stops them as it stops any output), but not folded at ⎕PW.
void ldprt_laid_out(const uint8_t* text, uint32_t n, Ws& ws);

// While an output run lives, the characters cdisp sends to the session poll
// attention once for every kRunPoll of them instead of once each: the first
// character sent in the run polls, so does the first after each kRunPoll,
// and so does each one while an interrupt is pending. The characters still
// go out in order as they come, and ldprt hands plain stretches of a text
// (codes 32 to 127 before the next fold) to the task's output in one piece.
// Runs nest; the outermost one starts the count. The display opens one for
// each row, ldprt one for its text. Without a task, or with the fast path
// off, a run changes nothing.
class OutputRun {
 public:
  static constexpr uint32_t kRunPoll = 512;
  explicit OutputRun(Ws& ws);
  ~OutputRun();
  OutputRun(const OutputRun&) = delete;
  OutputRun& operator=(const OutputRun&) = delete;

 private:
  TaskState* task_;
};

// A counted string (first byte its length) through cdisp; returns the address
// after its length byte.
const uint8_t* erprt(const uint8_t* counted, Ws& ws);
void sixsp(Ws& ws);
void pspace(Ws& ws);
uint8_t ptcr(Ws& ws);
// Ends the current line only when it is not empty; 13 when it did, else value.
int crlm(int value, Ws& ws);

}  // namespace zolt
