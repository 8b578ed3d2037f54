// The alert sound: the host's beep, once.
#pragma once

namespace zolt {

// The kind makes no difference.
void MessageBeep(int kind);
void Beep();

}  // namespace zolt
