// A ⎕SQL driver for the glue's tests, reaching no database. Built twice: as
// "sqlfixture", which lacks only the optional ZOLT_SQLVersion, and as
// "sqlbroken", which lacks ZOLT_SQLColumns as well and so cannot be loaded.
//
// Every entry point counts its calls; "handle" answers the count (its own
// call included), so a test can see whether the glue called the driver.
// "do" answers the text it was given; given the text "both" it also sets a
// message, which the glue must show in place of the data.
#include <cstring>

#include "host/sql_driver_api.h"

namespace {

int32_t calls = 0;

// An integer scalar: state word, size 16, type 7, rank 0, the value.
void write_int(uint8_t* p, int32_t value) {
  const uint32_t state = 0, size = 16;
  std::memcpy(p, &state, 4);
  std::memcpy(p + 4, &size, 4);
  p[8] = 7;
  p[9] = p[10] = p[11] = 0;
  std::memcpy(p + 12, &value, 4);
}

int32_t write_text(const zolt_apl_exports* ex, uint8_t* p, int32_t capacity, const char* text) {
  const uint32_t n = uint32_t(std::strlen(text));
  const uint32_t size = (16 + n + 3) & ~3u;
  if (int64_t(size) > capacity) return 4;
  const uint32_t state = 0, rank4 = 4;
  std::memcpy(p, &state, 4);
  std::memcpy(p + 4, &size, 4);
  p[8] = 11;
  p[9] = 0;
  std::memcpy(p + 10, &rank4, 2);
  std::memcpy(p + 12, &n, 4);
  for (uint32_t i = 0; i < n; i++) p[16 + i] = ex->fontin(uint8_t(text[i]));
  return 0;
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))
#define COUNTED \
  (void)connection; \
  (void)exports, (void)result, (void)capacity, (void)message, (void)status; \
  calls++

EXPORT int32_t ZOLT_SQLConnect(ZOLT_SQL_CONNECTION_ARGS, const char*, const char*, const char*) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLDisconnect(ZOLT_SQL_CONNECTION_ARGS) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLCommit(ZOLT_SQL_CONNECTION_ARGS) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLRollback(ZOLT_SQL_CONNECTION_ARGS) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLHandle(ZOLT_SQL_CONNECTION_ARGS, void*) {
  COUNTED;
  if (capacity < 16) return 4;
  write_int(result, calls);
  return 0;
}
EXPORT int32_t ZOLT_SQLDo(ZOLT_SQL_CONNECTION_ARGS, const char* text) {
  COUNTED;
  if (std::strcmp(text, "both") == 0) std::strcpy(message, "a message and data");
  return write_text(exports, result, capacity, text);
}
EXPORT int32_t ZOLT_SQLPrepare(ZOLT_SQL_CONNECTION_ARGS, void*, const char*) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLExecute(ZOLT_SQL_CONNECTION_ARGS, void*, const uint8_t*) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLDescribe(ZOLT_SQL_CONNECTION_ARGS, void*) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLFetch(ZOLT_SQL_CONNECTION_ARGS, void*, int32_t) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLClose(ZOLT_SQL_CONNECTION_ARGS, void*) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLIsolation(ZOLT_SQL_CONNECTION_ARGS, const char*) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLAutocommit(ZOLT_SQL_CONNECTION_ARGS, int32_t) {
  COUNTED;
  return 0;
}
EXPORT int32_t ZOLT_SQLTables(ZOLT_SQL_CONNECTION_ARGS, const uint8_t*) {
  COUNTED;
  return 0;
}
#ifndef WITHOUT_COLUMNS
EXPORT int32_t ZOLT_SQLColumns(ZOLT_SQL_CONNECTION_ARGS, const uint8_t*) {
  COUNTED;
  return 0;
}
#endif
EXPORT int32_t ZOLT_SQLDataSources(const zolt_apl_exports* exports, uint8_t* result, int32_t capacity,
                                   char* message, int32_t* status) {
  (void)message, (void)status;
  calls++;
  return write_text(exports, result, capacity, "fixture");
}
EXPORT int32_t ZOLT_SQLUnknown(ZOLT_SQL_CONNECTION_ARGS, const uint8_t*) {
  COUNTED;
  std::strcpy(message, "unknown keyword");
  status[0] = 1;
  status[1] = 99;
  return 0;
}
