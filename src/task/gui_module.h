// The window interface, the hard copy and the host channels of pseudo-file
// 1000 for a program that does not link them: they lie in a module beside
// the program (<root>/lib/zolt/libzolt_gui.so), loaded at the first request
// that needs one of them (a ⎕WI request, ⎕HC, a host channel), so that a
// terminal session that makes none loads no graphics library. Until then a
// task's system object and the printing stand in, answering as a task
// without windows does; the module, once loaded, installs its services as a
// program linking them installs them at its start.
#pragma once

#include <string>

namespace zolt {

// The module's file below the system's root folder.
inline constexpr const char* kGuiModuleFile = "lib/zolt/libzolt_gui.so";
// The module's entry point (extern "C", no arguments): installs its
// services for the tasks made from then on.
inline constexpr const char* kGuiModuleEntry = "zolt_gui_install";

// Installs the stand-ins that load the module at their first use.
void InstallGuiModuleOnDemand();
// Loads the module and installs its services, once; whether they are
// installed. A module that cannot be loaded (no descriptor left for its
// file, say) is tried again at the next request, so that a passing
// shortage does not take the window interface and the hard copy away for
// the rest of the session.
bool LoadGuiModule();
// Why the module could not be loaded at the last try, as a line for the
// session ("cannot load the window interface (PATH): REASON"); empty once
// it is loaded.
std::string GuiModuleProblem();

}  // namespace zolt
