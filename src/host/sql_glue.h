// The ⎕SQL glue: each task's table of database connections (one per tie
// number) and their named prepared statements, the loading of driver shared
// objects, and the dispatch of a ⎕SQL keyword to a driver's entry point,
// whose answer becomes the three-item result of ⎕SQL: the status vector,
// the message and the data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/library_loading.h"
#include "host/sql_driver_api.h"

namespace zolt {

// The glue's own status codes.
enum SqlGlueCode : int32_t {
  kSqlNoConnection = 1001,
  kSqlNoDriver = 1002,
  kSqlAlreadyConnected = 1003,
  kSqlNameInUse = 1004,
  kSqlNameNotFound = 1005,
};

inline constexpr int32_t kSqlNameMax = 127;  // a statement name's characters
inline constexpr size_t kSqlShortNameMax = 23;  // a driver name looked for in the bin folder

// A driver's entry points, in the order the drivers export them.
struct SqlEntryPoints {
  zolt_sql_connect_fn connect;
  zolt_sql_connection_fn disconnect, commit, rollback;
  zolt_sql_statement_fn handle;
  zolt_sql_do_fn do_;
  zolt_sql_prepare_fn prepare;
  zolt_sql_execute_fn execute;
  zolt_sql_statement_fn describe;
  zolt_sql_fetch_fn fetch;
  zolt_sql_close_fn close;
  zolt_sql_isolation_fn isolation;
  zolt_sql_autocommit_fn autocommit;
  zolt_sql_request_fn tables, columns;
  zolt_sql_driver_fn datasources, version;  // version may be missing
  zolt_sql_request_fn unknown;
};

// A prepared statement of a connection.
struct SqlStatement {
  std::unique_ptr<SqlStatement> next;
  alignas(16) uint8_t area[ZOLT_SQL_AREA_SIZE] = {};
  std::string name;  // compared exactly
  SqlStatement() = default;
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;
  ~SqlStatement() {  // a long list is freed without recursion
    while (next) next = std::move(next->next);
  }
};

// A connection: the loaded driver, the tie number, the next connection of
// the task, the statements, the entry points, the driver's area.
struct SqlConnection {
  LibHandle bundle = nullptr;
  int32_t tie = 0;
  std::unique_ptr<SqlConnection> next;
  std::unique_ptr<SqlStatement> statements;
  SqlEntryPoints entry = {};
  alignas(16) uint8_t area[ZOLT_SQL_AREA_SIZE] = {};
  SqlConnection() = default;
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;
  ~SqlConnection() {
    while (next) next = std::move(next->next);
  }
};

// A task's connections, newest first. When the task ends, every connection
// still open is closed through its driver.
struct SqlConnectionList {
  std::unique_ptr<SqlConnection> head;
  SqlConnectionList() = default;
  SqlConnectionList(const SqlConnectionList&) = delete;
  SqlConnectionList& operator=(const SqlConnectionList&) = delete;
  ~SqlConnectionList();
};

// ⎕SQL: the tie number (0 for the monadic form), the keyword (a value
// image), the whole right argument when it is a nested vector (else null),
// and the result buffer of `capacity` bytes. 0 with the result written, or
// an APL error number: 4 when it does not fit, 20 for a wrong item count,
// 12, 16 or 20 from reading an item, 68 when host memory runs out, 88 when
// no driver can be loaded, 80 when a driver lacks an entry point (or
// answers a value that does not fit what it was given), or a driver's own.
int quadsql(int32_t tie, const uint8_t* keyword, const uint8_t* argument, uint8_t* buf, int32_t capacity);

// The keywords that work on a connection (all but connect, disconnect,
// datasources, version and connections): status 1001 without a
// connection; the driver's or the glue's error number.
int despatch_call(SqlConnection* conn, const char* keyword, const uint8_t* argument, uint8_t* result,
                  int32_t capacity, char* message, int32_t* status);

// Loads the driver `name` (font code: a short name is "<name>.so" in the
// system's bin folder, any other a path) into the record: 0, 88 when it
// cannot be loaded, 80 when it lacks an entry point (it is unloaded again).
int load_driver(const char* name, SqlConnection& conn, int32_t tie);

// The calling task's connection of a tie number, or null.
SqlConnection* find_connection(int32_t tie);
// A connection's statement of a name, or null.
SqlStatement* find_statement(SqlConnection& conn, const char* name);
// Reads a statement name (raw text, at most 127 characters) and finds it:
// its reading error, or 0 with the statement, or 0 with null and status
// 1005 with its message.
int find_statement_from_apl(SqlConnection& conn, const uint8_t* name, char* message, int32_t* status,
                            SqlStatement*& found);

}  // namespace zolt
