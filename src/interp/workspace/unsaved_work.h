// Work that ending the task would lose: what was entered since the
// workspace was last saved, loaded or cleared, and the functions suspended
// on the state indicator. The terminal session asks before it lets Ctrl-D
// end the session.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// An input line was entered: any line but a system command may change the
// workspace (system commands mark it themselves, unless they only report).
void note_line_entered(const uint8_t* text, uint32_t len, Ws& ws);
// A system command that changes the workspace (or may) is about to run.
void note_workspace_changing(Ws& ws);
// The workspace was saved, loaded or cleared: nothing in it is unsaved.
void note_workspace_saved(Ws& ws);

// Whether ending the task now would lose work: a function suspended or
// pending on the state indicator, or a workspace changed since it was last
// saved, loaded or cleared, unless it is a clear workspace that holds no
// names (nothing to lose).
bool work_would_be_lost(Ws& ws);

}  // namespace zolt
