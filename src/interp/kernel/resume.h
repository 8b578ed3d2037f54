// The exceptions that carry control back to the recovery points of the
// immediate-execution loop: the parser's (`synjmp`), which resumes the parser
// in the state it names, and the line entry's (`lexjmp`), which drops the
// line being tokenised and prompts again. They are the two long jumps of the
// kernel; every frame they unwind is abandoned without cleanup, so whatever
// an error could leave behind is reachable from the workspace.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

struct ParserResume {
  int state;  // parser state to resume in (18: prompt for the next line)
};

// The exception that carries control back to the line-entry recovery point
// (`lexjmp`) after a tokeniser error: the line is dropped and a fresh prompt
// follows.
struct LexResume {
  int value;  // 1
};

// Long jump to the parser's recovery point: the parser resumes in state s.
[[noreturn]] inline void resume_apl(int s, Ws&) { throw ParserResume{s}; }

}  // namespace zolt
