// ⎕NA calls: an external function's declaration read, its APL argument
// turned into native arguments, the library loaded and the routine called
// through libffi with the host's C calling convention, and the routine's
// result and output arguments laid out as one APL value.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

// Calls the routine that `declaration` (internal code, zero-terminated)
// describes, its arguments taken from the value image `right` (null when the
// call has none), and lays the result out as a value image at `area`, within
// `room` bytes less 100. `left` is not used. Returns 0 or an APL error
// number; nothing is loaded or called before the arguments have been read
// without error.
//
// The routine sees buffers of the host's own memory, sized from the
// declaration and the argument, never the workspace: what it writes there
// becomes the result after the call.
int execute_external(const uint8_t* left, const uint8_t* right, const uint8_t* declaration, uint8_t* area,
                     int32_t room);
// Reads the declaration (internal code, zero-terminated) of an external
// function being defined, so that its calls find it read (na_plan.h).
void na_prepare(const uint8_t* declaration);
// Why the last call on this thread could not load its library or find its
// routine, in the host's words (the library or symbol not found); empty
// after any other outcome.
const std::string& external_failure_text();

}  // namespace zolt
