// The GTK host's dialogs and print jobs: GtkFileChooserDialog,
// GtkColorChooserDialog, GtkPageSetupUnixDialog and GtkPrintUnixDialog, and
// jobs sent as PDF to the chosen printer (or GTK's file printer) or written
// into the file named where no printer is to be had. Used by the
// GTK host alone; `parent` is the GtkWindow a dialog belongs to, or null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_dialogs.h"

namespace zolt::gtk_dialogs {

FileDialogReply RunFileDialog(void* parent, const FileDialogRequest& request);
bool RunColourDialog(void* parent, RGBColor& colour, Point topLeft, std::string_view prompt);
bool RunPageSetupDialog(void* parent, PMPageFormat& format);
bool RunPrintDialog(void* parent, PMPageFormat& format, PrintDestination& destination);
PMPageFormat DefaultPageFormat();
// Whether the job can go to the printer or file the destination names, or
// else to the desktop's printer.
bool CanPrint(const PrintDestination& destination);
// Writes the job into the file the destination names (the one GTK's file
// printer was given, or library 0's); else sends it to the printer the
// dialog chose, else to the desktop's printer. False with what went wrong
// in `problem`. A file written is left named in the destination.
bool SendPrintJob(std::vector<uint8_t> pdf, PrintDestination& destination, const std::string& title,
                  std::string& problem);

}  // namespace zolt::gtk_dialogs
