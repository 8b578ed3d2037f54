// The alert sound.
#include "forms/beep.h"

#include "platform/host.h"

namespace zolt {

void MessageBeep(int) { Beep(); }

void Beep() {
  if (Host* host = CurrentHost()) host->SysBeep();
}

}  // namespace zolt
