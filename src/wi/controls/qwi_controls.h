// The window-interface classes over the form layer's controls and the
// system's dialogs: registering them makes "new" build them.
#pragma once

namespace zolt {

// Registers the constructor of every control class built so far; the
// unregistering takes them away again (tests).
void RegisterQwiControlClasses();
void UnregisterQwiControlClasses();

}  // namespace zolt
