// The window interface, the hard copy and the host channels of pseudo-file
// 1000 for a program that does not link them: they lie in a module beside
// the program (<root>/lib/zolt/libzolt_gui.so), loaded at the first request
// that needs one of them (a ⎕WI request, ⎕HC, a host channel), so that a
// terminal session that makes none loads no graphics library. Until then a
// task's system object and the printing stand in, answering as a task
// without windows does; the module, once loaded, installs its services as a
// program linking them installs them at its start.
#pragma once

namespace zolt {

// The module's file below the system's root folder.
inline constexpr const char* kGuiModuleFile = "lib/zolt/libzolt_gui.so";
// The module's entry point (extern "C", no arguments): installs its
// services for the tasks made from then on.
inline constexpr const char* kGuiModuleEntry = "zolt_gui_install";

// Installs the stand-ins that load the module at their first use.
void InstallGuiModuleOnDemand();
// Loads the module and installs its services, once; whether they are
// installed. A module that cannot be loaded is reported once on the
// standard error.
bool LoadGuiModule();

}  // namespace zolt
