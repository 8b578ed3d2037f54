// Time stamps as the system prints them (the workspace's, a function's): the
// time and the date in the formats chosen by the time-format word `tfmt`
// (low byte the date format 0 to 4, high byte bits 0 to 6 the time format 0
// to 3, bit 15 the date first).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Prints the workspace's stored time stamp (`savetime`, `savedate`).
void fmttd(Ws& ws);
// Prints a time stamp: the time of day in milliseconds and the date word
// (month x 10000 + day x 100 + two-digit year).
void fmttd(uint32_t ms, uint32_t date, Ws& ws);
void print_time(uint32_t ms, Ws& ws);
void print_date(uint32_t date, Ws& ws);

}  // namespace zolt
