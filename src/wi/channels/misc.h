// Sub-file 1 of pseudo-file 1000: host services without a channel of their
// own. Writing runs toolbox-call programs (1), sets the cursor (5, 6),
// switches the APL keyboard (7, 8), changes the safety and account
// preferences (15, 16, 23), runs the print dialogs (25, 26), saves the
// preference file (27), clears the native-file error (31), names a folder
// (33), sets a file's type (34), sets the dialog's bounds or description
// (35) and two option bytes (36). Reading answers typeahead (2), the mouse
// (3), the machine (24), the time (25), the print dialog's answer (26), the
// launch documents (29, 30), the native-file error (31), host error texts
// (32), the named folder's files (33) and runs the dialog (35).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "task/client_vars.h"

namespace zolt {

// The work of the channel's halves for a task of that workspace (null: a
// task whose interpreter runs elsewhere, which runs no toolbox programs
// and no dialog) and channel variables. The value is a value image; a
// toolbox program, and write 35's description (a variable's own value),
// must lie in the workspace. 0 or an error number.
int misc_write(int32_t subcode, int32_t a, int32_t b, const uint8_t* value, Ws* ws, ClientTaskVars& vars);
int misc_read(int32_t subcode, int32_t a, int32_t b, uint8_t* result, int32_t space, Ws* ws, ClientTaskVars& vars);

}  // namespace zolt
