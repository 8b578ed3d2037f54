// Session history files: clearing the session, saving it with its colours
// (the pane's styled text file, type SESS, creator ZOLT) after a marker
// line with the time stamp, and loading such a file back into the window.
#include <cstdio>
#include <ctime>

#include "forms/application.h"
#include "forms/file_dialogs.h"
#include "forms/message_box.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "ide/session/window.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task.h"

namespace zolt {

// Builds the stamp from the first three characters of the format: date style, time style, order. A
// missing character counts as '4', '0' or '1', and an unknown style takes the default branch of
// its switch. So an empty format turns 5 March 2024, 14:07:09 into "2024-03-05 14.07.09", and
// "110" gives "14:07:09 03/05/2024".
std::string TAPLSessionWin::TimeString(const std::string& format, int year, int month, int day, int hour, int minute,
                                       int second) {
  const char dateStyle = format.size() > 0 ? format[0] : '4';
  const char timeStyle = format.size() > 1 ? format[1] : '0';
  const char order = format.size() > 2 ? format[2] : '1';
  const unsigned y = unsigned(year), yy = unsigned(year % 100), m = unsigned(month), d = unsigned(day);
  const unsigned h = unsigned(hour), min = unsigned(minute), s = unsigned(second);
  // The 12-hour clock has no hour 0: 0 becomes 12 (AM), 12 stays 12 (PM) and 13 becomes 1 (PM).
  const unsigned h12 = hour > 12 ? h - 12 : hour == 0 ? 12 : h;
  const char* half = hour < 12 ? "AM" : "PM";
  char date[32], time[32];
  switch (dateStyle) {
    case '0': std::snprintf(date, sizeof date, "%02u/%02u/%02u", m, d, yy); break;
    case '1': std::snprintf(date, sizeof date, "%02u/%02u/%04u", m, d, y); break;
    case '2': std::snprintf(date, sizeof date, "%02u/%02u/%02u", d, m, yy); break;
    case '3': std::snprintf(date, sizeof date, "%02u/%02u/%04u", d, m, y); break;
    default: std::snprintf(date, sizeof date, "%04u-%02u-%02u", y, m, d); break;
  }
  switch (timeStyle) {
    case '0': std::snprintf(time, sizeof time, "%02u.%02u.%02u", h, min, s); break;
    case '1': std::snprintf(time, sizeof time, "%02u:%02u:%02u", h, min, s); break;
    case '2': std::snprintf(time, sizeof time, "%2u.%02u.%02u %s", h12, min, s, half); break;
    default: std::snprintf(time, sizeof time, "%2u:%02u:%02u %s", h12, min, s, half); break;
  }
  // Only '0' puts the time first; any other order character leaves the date in front.
  return order == '0' ? std::string(time) + " " + date : std::string(date) + " " + time;
}

// Stamps the current local time in the task's own format, or in the preference's when the window
// has no task.
AnsiString TAPLSessionWin::TimeString() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  APLTask* task = Task();
  const std::string format = task ? task->GetTimeFormat() : prefs.time_fmt;
  return TimeString(format, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec)
      .c_str();
}

void TAPLSessionWin::SessionNewItemClick(TObject*) {
  if (prefs.safety) {
    CZOLT* app = CZOLT::Get();
    if (app && app->AskUser("Clear the whole of your current session window?", "ZOLT Warning",
                            mbOKCancel | mbIconCaution) != idOK)
      return;
  }
  ForgetSavedLine();
  // A task ready for input gets its six-space prompt back, with the caret after it and the input
  // colour set, so that typing can go on at once; otherwise the window is left empty.
  if (TaskReady()) {
    Contents->SetTextBuf("      ");
    Contents->SetSelectionRange(Contents->TextLength(), Contents->TextLength());
    Contents->SetNewColour(InputColour());
  } else {
    Contents->SetTextBuf("");
  }
}

void TAPLSessionWin::SessionOpenItemClick(TObject*) {
  OpenDialog->Filter = "APL Session Files|SESS;*.sess|All Documents|****";
  OpenDialog->Title = "Load APL session";
  OpenDialog->FileName = "";
  OpenDialog->DefaultExt = "sess";
  if (!OpenDialog->Execute()) return;
  ForgetSavedLine();
  Contents->Clear();
  Contents->SetNewColour(OutputColour);
  Contents->InsertTextFromFile(OpenDialog->FileName.c_str());
  // Set back after the insertion, so that what is typed next has the input colour and not the
  // output colour.
  Contents->SetNewColour(InputColour());
}

void TAPLSessionWin::SessionSaveItemClick(TObject*) {
  SaveDialog->Filter = "";
  SaveDialog->FileName = "";
  SaveDialog->Title = is_packaged_ws ? "Save" : "Save APL session";
  SaveDialog->DefaultExt = is_packaged_ws ? "txt" : "sess";
  if (!SaveDialog->Execute()) return;
  const std::string path = SaveDialog->FileName.c_str();
  try {
    // A packaged workspace saves plain text and returns here, so its window and file get no marker
    // line.
    if (is_packaged_ws) {
      if (Contents->SaveTextToFile(path, MRichEdit::kPlainText)) SetFileCreatorAndType(path, "ttxt", "TEXT");
      return;
    }
    // The marker goes into the window before the save, so that the file holds it too.
    AppendSystemMessage("\r\n ========= Session saved: ");
    AppendSystemMessage(path.c_str());
    AppendSystemMessage("  ");
    AppendSystemMessage(TimeString().c_str());
    // Remembers the place between the time stamp and the closing rule. If the length is 500 here,
    // a failed save inserts its note at 500, and the line ends "(not saved) =========".
    const int closing = Contents->TextLength();
    AppendSystemMessage(" =========\r\n      ");
    if (Contents->SaveTextToFile(path, MRichEdit::kStyledText)) {
      SetFileCreatorAndType(path, "ZOLT", "SESS");
    } else {
      // The marker says that this save failed (the file error was shown).
      Contents->SetSelectionRange(closing, closing);
      Contents->SetNewColour(uint32_t(prefs.session_system_message_color));
      Contents->InsertString(" (not saved)", -1);
      // The caret goes back behind the new prompt and the colour follows the output mode again;
      // otherwise the next text would land inside the marker line in the system message colour.
      Contents->SetSelectionRange(Contents->TextLength(), Contents->TextLength());
      Contents->SetNewColour(OutputMode == 0 ? InputColour() : OutputColour);
    }
  } catch (...) {
    if (CZOLT* app = CZOLT::Get()) app->AskUser("File I/O error saving session", "ZOLT Error", mbOK | mbIconStop);
  }
}

}  // namespace zolt
