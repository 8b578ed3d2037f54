// The exception that carries control back to the recovery point of the
// immediate-execution loop, which resumes the parser in the state it names.
#pragma once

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

}  // namespace zolt
