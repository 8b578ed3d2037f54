// The window-interface classes over the form layer's controls and the
// system's dialogs: registering them makes "new" build them.
#pragma once

#include <cstdint>
#include <span>

namespace zolt {

// Registers the constructor of every control class built so far; the
// unregistering takes them away again (tests).
void RegisterQwiControlClasses();
void UnregisterQwiControlClasses();
// The class numbers registered.
std::span<const int32_t> qwi_control_class_numbers();

}  // namespace zolt
