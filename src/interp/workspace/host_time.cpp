// Supervisor calls for time and accounting.
#include <chrono>
#include <ctime>

#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"

namespace zolt {

namespace {

struct HostTime {
  uint32_t ms;    // since midnight
  uint32_t date;  // month x 10000 + day x 100 + two-digit year
  int32_t year;
  int hour, min, sec;
};

HostTime host_time() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const uint32_t millis = uint32_t(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  HostTime h;
  h.hour = tm.tm_hour;
  h.min = tm.tm_min;
  h.sec = tm.tm_sec;
  h.ms = uint32_t((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000) + millis;
  h.year = tm.tm_year + 1900;
  // The year keeps two digits, so that it never runs into the day.
  h.date = uint32_t((tm.tm_mon + 1) * 10000 + tm.tm_mday * 100 + h.year % 100);
  return h;
}

// Milliseconds of processor time the process has used.
int32_t compute_ms() { return int32_t(std::clock() / (CLOCKS_PER_SEC / 1000)); }

}  // namespace

uint32_t ftime(uint32_t& date) {
  const HostTime h = host_time();
  date = h.date;
  return h.ms;
}

uint32_t gtime() { return host_time().ms; }

uint32_t sup_tds(uint32_t& date, Ws& ws) {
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
  return host_time().year;
}

int32_t date_year(uint32_t date, Ws& ws) {
  const int32_t now = sup_year(ws);
  const int32_t yy = int32_t(date % 100);
  const int32_t year = now - now % 100 + yy;
  return year > now ? year - 100 : year;
}

uint32_t fgtdt(uint32_t& hhmmss) {
  const HostTime h = host_time();
  hhmmss = uint32_t(h.hour * 10000 + h.min * 100 + h.sec);
  return h.date;
}

void sup_qai(int32_t words[7], Ws& ws) {
  int32_t connect = int32_t(gtime() - ws.host<uint32_t>(th::starttime));
  if (connect < 0) connect += 86400000;
  const int32_t compute = compute_ms();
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
