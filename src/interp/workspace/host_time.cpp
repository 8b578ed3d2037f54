// Supervisor calls for time and accounting, on the host's clock.
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

uint32_t ftime(uint32_t& date) {
  const SystemTime t = workspace_services().get_system_time();
  date = uint32_t(t.date);
  return uint32_t(t.ms);
}

uint32_t gtime() { return uint32_t(workspace_services().get_system_time().ms); }

uint32_t sup_tds(uint32_t& date, Ws& ws) {
  // The task's own clock takes precedence over the host's; sup_year tests the same hook, so date
  // and year agree on their source.
  if (ws.task && ws.task->hooks.time_of_day) return ws.task->hooks.time_of_day(date);
  return ftime(date);
}

int32_t sup_year(Ws& ws) {
  // A task clock gives a date word only: its year is 20yy.
  if (ws.task && ws.task->hooks.time_of_day) {
    uint32_t date;
    ws.task->hooks.time_of_day(date);
    return int32_t(2000 + date % 100);
  }
  return workspace_services().get_system_time().year;
}

int32_t date_year(uint32_t date, Ws& ws) {
  const int32_t now = sup_year(ws);
  const int32_t yy = int32_t(date % 100);
  // Puts the two-digit year in the hundred years ending now: in 2024, 24 stays 2024, while 25
  // gives 2025, which is later, and so becomes 1925.
  const int32_t year = now - now % 100 + yy;
  return year > now ? year - 100 : year;
}

uint32_t fgtdt(uint32_t& hhmmss) {
  const SystemTime t = workspace_services().get_system_time();
  const int32_t s = t.ms / 1000;
  // Packs the time as decimal digits: 3725 seconds gives 10000 + 200 + 5 = 10205, for 01:02:05.
  hhmmss = uint32_t(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
  return uint32_t(t.date);
}

void sup_qai(int32_t words[7], Ws& ws) {
  int32_t connect = int32_t(gtime() - ws.host<uint32_t>(th::starttime));
  // Times of day restart at midnight: a start at 86399000 read at 1000 gives -86398000, and adding
  // a day's milliseconds makes it 2000. Whole days are not counted.
  if (connect < 0) connect += 86400000;
  const int32_t compute = int32_t(workspace_services().get_cpu_time());
  words[0] = ws.host<int32_t>(th::usernum);
  words[1] = compute;
  words[2] = connect;
  words[3] = int32_t(ws.host<uint32_t>(th::keytime).get());
  words[4] = 603;
  words[5] = compute;
  words[6] = connect;
}

void get_quadai(int32_t words[7]) {
  for (int i = 0; i < 7; i++) words[i] = 0;
  words[4] = 603;
}

}  // namespace zolt
