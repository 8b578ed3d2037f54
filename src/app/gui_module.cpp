// The window-interface module of the terminal session
// (<root>/lib/zolt/libzolt_gui.so): the window interface with its host
// channels and the off-screen host, and the hard copy, installed when the
// program loads it (task/gui_module.h). Its code reaches the interpreter,
// the host services and the tasks in the program that loads it.
#include "ide/printing/hard_copy.h"
#include "wi/core/window_interface.h"

extern "C" [[gnu::visibility("default")]] void zolt_gui_install() {
  zolt::InstallWindowInterface();
  zolt::InstallPrinting();
}
