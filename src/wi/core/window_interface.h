// The window interface's place in a program: installing it gives every task
// made afterwards its system object (the root of its ⎕WI objects), through
// which the task's window-interface requests and events are served.
#pragma once

namespace zolt {

// Installs the window interface for the tasks the program makes from now on.
void InstallWindowInterface();

}  // namespace zolt
