// The dialog of miscellaneous read 35: a modal dialog described row by row
// by an APL character matrix (the variable named by miscellaneous write
// 35), whose item states the user changes; the chosen item ends it.
//
// Description row: bytes 0-7 the item's rectangle (top, left, bottom,
// right, 16 bits each, most significant byte first); 8 the item type (4 push
// button, 5 check box, 6 radio button, 16 editable text, 8 static text; the
// bit 128 disables it) or-ed with byte 9; 10 a radio button's group; 11 a
// check box's or radio button's state; 12 the exit flag; 13 set to 1 in the
// item that ended the dialog; 14 on the text, ended by a zero byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/kernel/ws.h"
#include "task/client_vars.h"

namespace zolt {

// Columns of a result row.
inline constexpr uint32_t kDialogResultColumns = 270;

// Runs the dialog: the states the user left go into the description
// variable, and the result is a character matrix of a row of 270 bytes for
// each description row (its bytes 0-13, then the item's text: an editable
// text's contents, else the description's). 0, or 4 no room, 12 no
// description or a bad one.
int mac_display_dialog(Ws& ws, ClientTaskVars& vars, uint8_t* result, int32_t space);

// The dialog's window while it runs (tests answer it), or null, and the
// control of its row (origin 0), or null.
class TForm;
class TControl;
TForm* running_channel_dialog();
TControl* running_channel_dialog_item(size_t row);

}  // namespace zolt
