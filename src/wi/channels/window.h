// The window channel (sub-file 5 of pseudo-file 1000): numbered windows
// made, moved, shown, written and read from APL without the
// window-interface syntax. A numbered window 10 to 99 is an ordinary window
// object named "{wn" and its number, whose tie number and event handle are
// that number. Window numbers 0 and 1 name the task's session window, 2 the
// printer (never a window here).
#pragma once

#include <cstdint>

namespace zolt {

class APLTask;
class GrafPort;
class TForm;
class TRichEdit;

// The form of window number n of the task: the session window for n below
// 2, none for 2, else the first window object (class 0) in tree order whose
// tie number is n and whose control is a form. Null when there is none.
TForm* FindWindowFromTieNum(APLTask* task, int32_t n);
// The text pane of a form: the rich edit a document window carries; null
// for a plain window and the session window.
TRichEdit* WindowTextPane(TForm* form);

// The drawing port of a form as APL sees it (a number of this process that
// maps back to the port), and back; null for a number that names no port.
int32_t PortNumber(GrafPort* port);
GrafPort* PortFromNumber(int32_t number);

// The halves for a given task (null: the main thread's variables, no
// windows); the mac_ halves call them for the calling thread's task.
int window_channel_read(APLTask* task, int32_t subcode, int32_t a, uint8_t* result, int32_t space);
int window_channel_write(APLTask* task, int32_t subcode, int32_t a, const uint8_t* text, int32_t textlength,
                         const uint8_t* value);

}  // namespace zolt
