// The printing operations of the environment's tools: the printer lock's
// state for the menus, window and editor printing, the workspace listing and
// the page setup.
#include "ide/editor/tools.h"
#include "ide/printing/listing.h"
#include "ide/printing/printer_lock.h"

namespace zolt {

bool EditorTools::IsPrinterBusy() { return is_printer_busy() != 0; }

void EditorTools::PrintWindow(TAPLShellText& window) { TAPLPrinter::PrintWindow(window); }

void EditorTools::PrintWorkspace(TAPLSessionWin& session) { TAPLPrinter::PrintWorkspace(session); }

void EditorTools::DoPageSetup() { TAPLPrinter::DoPageSetup(); }

}  // namespace zolt
