// The exception that carries control back to the recovery point of the
// immediate-execution loop, which resumes the parser in the state it names.
#pragma once

namespace zolt {

struct ParserResume {
  int state;  // parser state to resume in (18: prompt for the next line)
};

}  // namespace zolt
