// The SQLite driver for ⎕SQL ("sqlite"): a connection is an SQLite database
// (a file, created when missing, or ":memory:"; a name without a folder is a
// file of library 0, as for the file functions); statements are prepared
// once and executed with their parameters bound, never spliced into the SQL
// text; rows come back in pieces of any size.
//
// Answers (item 3 of ⎕SQL's result):
//   do, execute         the number of rows inserted, changed or deleted
//   fetch               a matrix of the rows (numbers, texts as character
//                       vectors, blobs as integer vectors of the bytes, null
//                       as an empty numeric vector); status element 3 is 1
//                       once the rows are exhausted. Rows stepped to wait
//                       packed for a later fetch when the answer does not
//                       fit; a fetch the process has no memory for is WS
//                       FULL, one the user interrupts (Ctrl-C, also while
//                       SQLite steps without a row) INTERRUPT, its rows given
//                       up either way: the statement is then to be executed
//                       again
//   describe            name and declared type of each result column; for
//                       the connection, name and file of each database
//   tables              name and kind ("table" or "view") of each table,
//                       those whose names are LIKE item 2 when it is given
//   columns             name, declared type, not-null flag and primary-key
//                       position of each column of the table named by item 2
//   autocommit, isolation  the setting, when asked
//   handle              a number that identifies the statement or connection
//   version, datasources   the driver's and SQLite's version; ":memory:"
// A failure of SQLite sets the status to 1, SQLite's primary result code, 0
// and its extended result code, with SQLite's message.
#include <sqlite3.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "drivers/sqlite/value_image.h"
#include "host/sql_driver_api.h"

namespace zolt::sqlite_driver {

namespace {

using Row = std::vector<Value>;

struct Connection {
  sqlite3* db = nullptr;
  bool autocommit = true;  // off: a transaction is kept open
  int32_t id = 0;
};

struct Statement {
  Connection* conn = nullptr;
  sqlite3_stmt* stmt = nullptr;
  int32_t id = 0;
  bool executed = false;
  bool done = false;         // no rows left to step to
  const char* given_up = nullptr;  // why its rows were given up (nothing: they were not)
  PackedRows pending;        // rows stepped to but not yet fetched
  Row row;                   // the row read last, whose room the next one takes
};

int32_t next_id = 1;

template <class T>
T* from_area(void* area) {
  T* p;
  std::memcpy(&p, area, sizeof p);
  return p;
}
template <class T>
void to_area(void* area, T* p) {
  std::memcpy(area, &p, sizeof p);
}

// SQLite's message for a failure; for a write refused because a database
// was opened read-only by the system's rule for files it writes (its VFS
// below), which database and why, as the system names a file it refuses.
std::string failure_text(sqlite3* db, int rc, const zolt_apl_exports* ex) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (db == nullptr || (rc & 0xFF) != SQLITE_READONLY || ex->count < 15 || ex->file_write_refused == nullptr)
    return text;
  for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
    const char* file = sqlite3_db_filename(db, name);
    if (file == nullptr || *file == 0 || sqlite3_db_readonly(db, name) != 1) continue;
    if (const int32_t e = ex->file_write_refused(file); e != 0)
      return text + " (" + file + ": " + std::strerror(e) + ")";
  }
  return text;
}

// Where an answer is written: the arguments every entry point receives.
struct Call {
  const zolt_apl_exports* ex;
  uint8_t* result;
  int32_t capacity;
  char* message;
  int32_t* status;

  // A failure of SQLite: the status and message, and 0.
  int32_t failed(sqlite3* db, int rc) const {
    status[0] = 1;
    status[1] = rc & 0xFF;
    status[2] = 0;
    status[3] = rc;
    set_message(message, failure_text(db, rc, ex), ex);
    return kOk;
  }
  // A failure found by the driver, reported as SQLite's misuse.
  int32_t refused(std::string_view text) const {
    status[0] = 1;
    status[1] = SQLITE_MISUSE;
    status[2] = 0;
    status[3] = SQLITE_MISUSE;
    set_message(message, text, ex);
    return kOk;
  }
  int32_t answer(const Value& v) const { return write_value(v, result, capacity); }
};

// Runs an entry point's body; no exception leaves the driver. No memory
// for what it does is WS FULL, as for any work of the session's.
template <class F>
int32_t guarded(F body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kWsFull;
  } catch (...) {
    return kHostMemory;
  }
}

Value text_value(const char* utf8, const zolt_apl_exports* ex) {
  return Value::of_text(internal_from_utf8(utf8 != nullptr ? utf8 : "", ex));
}

// Column i of the current row into `v`, in the room it has: a row read
// over the last one allocates nothing (its texts are as long or shorter).
void read_column(sqlite3_stmt* st, int i, const zolt_apl_exports* ex, Value& v) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      v.kind = Value::Integer;
      v.integer = sqlite3_column_int64(st, i);
      break;
    case SQLITE_FLOAT: {
      const Value real = Value::of_real(sqlite3_column_double(st, i));
      v.kind = real.kind;
      v.real = real.real;
      break;
    }
    case SQLITE_TEXT: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      v.kind = Value::Text;
      internal_from_utf8(std::string_view(t, size_t(sqlite3_column_bytes(st, i))), ex, v.chars);
      break;
    }
    case SQLITE_BLOB: {
      const char* b = static_cast<const char*>(sqlite3_column_blob(st, i));
      v.kind = Value::Bytes;
      v.chars.assign(b, size_t(sqlite3_column_bytes(st, i)));
      break;
    }
    default: v.kind = Value::Null;
  }
}

// The current row over `row`.
void read_row(sqlite3_stmt* st, const zolt_apl_exports* ex, Row& row) {
  row.resize(size_t(sqlite3_column_count(st)));
  for (size_t i = 0; i < row.size(); i++) read_column(st, int(i), ex, row[i]);
}

Row read_row(sqlite3_stmt* st, const zolt_apl_exports* ex) {
  Row row;
  read_row(st, ex, row);
  return row;
}

// Ctrl-C while SQLite steps: the progress handler asks the session every
// kProgressSteps steps of SQLite's machine, and stops the step (it answers
// SQLITE_INTERRUPT) once it has taken an interrupt.
constexpr int kProgressSteps = 1000;
struct Attention {
  const zolt_apl_exports* ex;
  bool taken = false;
};
int attention_taken(void* p) {
  Attention& a = *static_cast<Attention*>(p);
  if (!a.taken && a.ex->count >= 3 && a.ex->check_event_attention != nullptr)
    a.taken = a.ex->check_event_attention() != 0;
  return a.taken ? 1 : 0;
}
// The handler for as long as it lives.
class AttentionWhileStepping {
 public:
  AttentionWhileStepping(sqlite3* db, const zolt_apl_exports* ex) : db_(db), attention_{ex} {
    sqlite3_progress_handler(db_, kProgressSteps, attention_taken, &attention_);
  }
  ~AttentionWhileStepping() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
  AttentionWhileStepping(const AttentionWhileStepping&) = delete;
  AttentionWhileStepping& operator=(const AttentionWhileStepping&) = delete;
  bool taken() const { return attention_.taken; }

 private:
  sqlite3* db_;
  Attention attention_;
};

// Every row of a query with its parameters bound (texts, UTF-8), as a table;
// false with the failure reported.
bool query(Connection& c, const Call& call, const char* sql, const std::vector<std::string>& params,
           Value& table) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c.db, sql, -1, &st, nullptr);
  for (size_t i = 0; rc == SQLITE_OK && i < params.size(); i++)
    rc = sqlite3_bind_text(st, int(i + 1), params[i].data(), int(params[i].size()), SQLITE_TRANSIENT);
  std::vector<Value> cells;
  const uint32_t columns = st != nullptr ? uint32_t(sqlite3_column_count(st)) : 0;
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
      for (Value& v : read_row(st, call.ex)) cells.push_back(std::move(v));
  }
  if (rc != SQLITE_DONE) {
    call.failed(c.db, rc);
    sqlite3_finalize(st);
    return false;
  }
  sqlite3_finalize(st);
  table = Value::table(std::move(cells), columns);
  return true;
}

int exec(Connection& c, const char* sql) { return sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr); }

// With autocommit off a transaction is always open: one is begun again
// after a commit or a rollback, by the driver or in the SQL.
int keep_transaction(Connection& c) {
  if (c.autocommit || !sqlite3_get_autocommit(c.db)) return SQLITE_OK;
  return exec(c, "BEGIN");
}

// Ends the open transaction with COMMIT or ROLLBACK.
int32_t end_transaction(Connection& c, const Call& call, const char* how) {
  if (!sqlite3_get_autocommit(c.db)) {
    if (int rc = exec(c, how)) return call.failed(c.db, rc);
  }
  if (int rc = keep_transaction(c)) return call.failed(c.db, rc);
  return kOk;
}

bool same_words(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int32_t request_items(const uint8_t* request) { return request == nullptr ? 0 : int32_t(ImageView{request}.count()); }

}  // namespace

}  // namespace zolt::sqlite_driver

using namespace zolt::sqlite_driver;

namespace {

// SQLite's files are opened through a VFS of the driver's own over the
// default one: a database (the main one, or one attached) that the
// system's rule for every file it writes does not let be written (one made
// read-only, even for root; another user's) opens read-only, as SQLite
// opens one it may not open for writing, so that no statement changes it.
// Everything else, journals and databases it may write included, goes to
// the default VFS as it was asked for.
constexpr const char* kVfsName = "zolt-rule";
sqlite3_vfs* base_vfs = nullptr;
const zolt_apl_exports* vfs_exports = nullptr;

// Whether the system refuses to let the file be written (false where the
// system is too old to say).
bool write_refused(const char* path) {
  const zolt_apl_exports* ex = vfs_exports;
  return path != nullptr && ex != nullptr && ex->count >= 15 && ex->file_write_refused != nullptr &&
         ex->file_write_refused(path) != 0;
}

int rule_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0 && (flags & SQLITE_OPEN_READWRITE) != 0 && write_refused(name))
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  return base_vfs->xOpen(base_vfs, name, file, flags, out_flags);
}

// The driver's VFS, registered once (not as the default); null when SQLite
// has none to build on.
const char* rule_vfs(const zolt_apl_exports* exports) {
  static sqlite3_vfs vfs;
  static const bool made = [] {
    base_vfs = sqlite3_vfs_find(nullptr);
    if (base_vfs == nullptr) return false;
    vfs = *base_vfs;
    vfs.zName = kVfsName;
    vfs.pNext = nullptr;
    vfs.xOpen = rule_open;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  vfs_exports = exports;
  return made ? kVfsName : nullptr;
}

// The file of a database name: ":memory:", an empty name and a "file:" URI
// are SQLite's own; any other name is a file name as the system's file
// functions take it (library 0 when it has no folder).
std::string database_path(const std::string& name, const zolt_apl_exports* exports) {
  if (name.empty() || name == ":memory:" || name.starts_with("file:")) return name;
  if (exports->count < 14 || exports->file_path == nullptr) return name;
  char path[4096];
  if (exports->file_path(name.c_str(), path, sizeof path) < 0) return name;
  return path;
}

}  // namespace

#define ZOLT_EXPORT extern "C" __attribute__((visibility("default")))
#define CALL Call call{exports, result, capacity, message, status}

ZOLT_EXPORT int32_t ZOLT_SQLConnect(ZOLT_SQL_CONNECTION_ARGS, const char* database, const char*, const char*) {
  // SQLite has no users: the user and password are not used.
  CALL;
  return guarded([&] {
    const std::string path = database_path(database != nullptr ? utf8_from_font(database, exports) : ":memory:", exports);
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rule_vfs(exports));
    if (rc != SQLITE_OK) {
      call.failed(db, rc);
      sqlite3_close(db);
      return kOk;
    }
    sqlite3_extended_result_codes(db, 1);
    auto* c = new Connection{db, true, next_id++};
    to_area(connection, c);
    return kOk;
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLDisconnect(ZOLT_SQL_CONNECTION_ARGS) {
  CALL;
  (void)call;
  Connection* c = from_area<Connection>(connection);
  if (c == nullptr) return kOk;
  // An open transaction is rolled back by the close.
  sqlite3_close_v2(c->db);
  delete c;
  to_area<Connection>(connection, nullptr);
  return kOk;
}

ZOLT_EXPORT int32_t ZOLT_SQLCommit(ZOLT_SQL_CONNECTION_ARGS) {
  CALL;
  return guarded([&] { return end_transaction(*from_area<Connection>(connection), call, "COMMIT"); });
}

ZOLT_EXPORT int32_t ZOLT_SQLRollback(ZOLT_SQL_CONNECTION_ARGS) {
  CALL;
  return guarded([&] { return end_transaction(*from_area<Connection>(connection), call, "ROLLBACK"); });
}

ZOLT_EXPORT int32_t ZOLT_SQLHandle(ZOLT_SQL_CONNECTION_ARGS, void* statement) {
  CALL;
  return guarded([&] {
    const int32_t id = statement != nullptr ? from_area<Statement>(statement)->id
                                            : from_area<Connection>(connection)->id;
    return call.answer(Value::of_integer(id));
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLDo(ZOLT_SQL_CONNECTION_ARGS, const char* text) {
  CALL;
  return guarded([&] {
    Connection& c = *from_area<Connection>(connection);
    const std::string sql = utf8_from_font(text, exports);
    const sqlite3_int64 before = sqlite3_total_changes64(c.db);
    const char* at = sql.c_str();
    while (*at != 0) {
      sqlite3_stmt* st = nullptr;
      const char* next = nullptr;
      int rc = sqlite3_prepare_v2(c.db, at, -1, &st, &next);
      if (rc != SQLITE_OK) return call.failed(c.db, rc);
      if (st != nullptr) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
          call.failed(c.db, rc);
          sqlite3_finalize(st);
          keep_transaction(c);
          return kOk;
        }
        sqlite3_finalize(st);
      }
      at = next;
    }
    if (int rc = keep_transaction(c)) return call.failed(c.db, rc);
    return call.answer(Value::of_integer(sqlite3_total_changes64(c.db) - before));
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLPrepare(ZOLT_SQL_CONNECTION_ARGS, void* statement, const char* text) {
  CALL;
  return guarded([&] {
    Connection& c = *from_area<Connection>(connection);
    const std::string sql = utf8_from_font(text, exports);
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, &tail);
    if (rc != SQLITE_OK) return call.failed(c.db, rc);
    if (st == nullptr) return call.refused("No SQL statement in the text");
    while (tail != nullptr && (*tail == ' ' || *tail == ';' || *tail == '\n' || *tail == '\r' || *tail == '\t'))
      tail++;
    if (tail != nullptr && *tail != 0) {
      sqlite3_finalize(st);
      return call.refused("A prepared statement holds one SQL statement");
    }
    auto* s = new Statement;
    s->conn = &c;
    s->stmt = st;
    s->id = next_id++;
    to_area(statement, s);
    return kOk;
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLExecute(ZOLT_SQL_CONNECTION_ARGS, void* statement, const uint8_t* request) {
  CALL;
  (void)connection;  // the statement knows its connection
  return guarded([&] {
    Statement& s = *from_area<Statement>(statement);
    Connection& c = *s.conn;
    const ImageView req{request};
    const int32_t given = request_items(request) - 2;
    if (given != sqlite3_bind_parameter_count(s.stmt)) return kLength;
    std::vector<Param> params(static_cast<size_t>(given));
    for (int32_t i = 0; i < given; i++)
      if (int32_t rc = read_param(req.item(uint32_t(i + 2)), exports, params[size_t(i)])) return rc;
    sqlite3_reset(s.stmt);
    sqlite3_clear_bindings(s.stmt);
    s.pending = PackedRows(uint32_t(sqlite3_column_count(s.stmt)));
    s.executed = true;
    s.given_up = nullptr;
    s.done = true;
    for (int32_t i = 0; i < given; i++) {
      const Param& p = params[size_t(i)];
      int rc;
      switch (p.kind) {
        case Param::Integer: rc = sqlite3_bind_int64(s.stmt, i + 1, p.integer); break;
        case Param::Real: rc = sqlite3_bind_double(s.stmt, i + 1, p.real); break;
        case Param::Text:
          rc = sqlite3_bind_text(s.stmt, i + 1, p.text.data(), int(p.text.size()), SQLITE_TRANSIENT);
          break;
        default: rc = sqlite3_bind_null(s.stmt, i + 1);
      }
      if (rc != SQLITE_OK) return call.failed(c.db, rc);
    }
    const sqlite3_int64 before = sqlite3_total_changes64(c.db);
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
      s.done = false;
      read_row(s.stmt, exports, s.row);
      s.pending.add_row(s.row);
    } else if (rc != SQLITE_DONE) {
      call.failed(c.db, rc);
      sqlite3_reset(s.stmt);
      keep_transaction(c);
      return kOk;
    } else {
      sqlite3_reset(s.stmt);
    }
    if (int r = keep_transaction(c)) return call.failed(c.db, r);
    return call.answer(Value::of_integer(sqlite3_total_changes64(c.db) - before));
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLDescribe(ZOLT_SQL_CONNECTION_ARGS, void* statement) {
  CALL;
  return guarded([&] {
    if (statement == nullptr) {
      Value table;
      if (!query(*from_area<Connection>(connection), call, "SELECT name, file FROM pragma_database_list", {},
                 table))
        return kOk;
      return call.answer(table);
    }
    sqlite3_stmt* st = from_area<Statement>(statement)->stmt;
    const int n = sqlite3_column_count(st);
    std::vector<Value> cells;
    for (int i = 0; i < n; i++) {
      cells.push_back(text_value(sqlite3_column_name(st, i), exports));
      cells.push_back(text_value(sqlite3_column_decltype(st, i), exports));
    }
    return call.answer(Value::table(std::move(cells), 2));
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLFetch(ZOLT_SQL_CONNECTION_ARGS, void* statement, int32_t rows) {
  CALL;
  (void)connection;
  Statement& s = *from_area<Statement>(statement);
  if (rows < 0) return kDomain;
  if (s.given_up != nullptr) return call.refused(s.given_up);
  if (!s.executed) return call.refused("The statement has not been executed");
  // No memory for the rows (the process's, or SQLite's), or an interrupt:
  // the rows stepped to are given up, so that the memory they took is had
  // again, and the statement waits to be executed again (a later fetch
  // would otherwise miss them). WS FULL, or INTERRUPT.
  const auto give_up = [&](int32_t error) {
    s.pending.clear();
    s.row = Row();
    sqlite3_reset(s.stmt);
    s.executed = false;
    s.done = true;
    s.given_up = error == kInterrupt ? "Rows given up at an interrupt; execute the statement again"
                                     : "Rows given up when memory ran out; execute the statement again";
    return error;
  };
  // The rows are packed as they come, read over the room of the row before
  // (no allocation of a row's own): near the limit of the process's memory,
  // where each allocation would become a mapping of its own, the fetch
  // goes on as fast, and gives up at the first allocation that fails.
  AttentionWhileStepping attention(s.conn->db, exports);
  try {
    const size_t wanted = rows == 0 ? SIZE_MAX : size_t(rows);
    // Rows are stepped to until there are enough; beyond the capacity the
    // answer cannot fit, and the rows wait for a later fetch.
    while (s.pending.rows() < wanted && !s.done && s.pending.image_bytes() <= uint64_t(capacity)) {
      const int rc = sqlite3_step(s.stmt);
      if (attention.taken()) return give_up(kInterrupt);
      if (rc == SQLITE_ROW) {
        read_row(s.stmt, exports, s.row);
        s.pending.add_row(s.row);
      } else if ((rc & 0xFF) == SQLITE_NOMEM) {
        return give_up(kWsFull);
      } else {
        s.done = true;
        sqlite3_reset(s.stmt);
        if (rc != SQLITE_DONE) return call.failed(s.conn->db, rc);
      }
    }
    const size_t k = std::min(wanted, s.pending.rows());
    if (int32_t rc = s.pending.write_table(k, result, capacity)) return rc;
    s.pending.drop_front(k);
  } catch (const std::bad_alloc&) {
    return give_up(kWsFull);
  } catch (...) {
    return kHostMemory;
  }
  if (s.done && s.pending.rows() == 0) status[2] = 1;
  return kOk;
}

ZOLT_EXPORT int32_t ZOLT_SQLClose(ZOLT_SQL_CONNECTION_ARGS, void* statement) {
  CALL;
  (void)call;
  (void)connection;
  Statement* s = from_area<Statement>(statement);
  if (s == nullptr) return kOk;
  sqlite3_finalize(s->stmt);
  delete s;
  to_area<Statement>(statement, nullptr);
  return kOk;
}

ZOLT_EXPORT int32_t ZOLT_SQLIsolation(ZOLT_SQL_CONNECTION_ARGS, const char* level) {
  CALL;
  return guarded([&] {
    Connection& c = *from_area<Connection>(connection);
    if (level == nullptr) {
      sqlite3_stmt* st = nullptr;
      int uncommitted = 0;
      if (sqlite3_prepare_v2(c.db, "PRAGMA read_uncommitted", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        uncommitted = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
      return call.answer(text_value(uncommitted ? "READ UNCOMMITTED" : "SERIALIZABLE", exports));
    }
    // SQLite's transactions are serializable; reading uncommitted data is
    // the one other level it has (between connections sharing a cache).
    const std::string name = utf8_from_font(level, exports);
    const char* pragma = same_words(name, "serializable")       ? "PRAGMA read_uncommitted = 0"
                         : same_words(name, "read uncommitted") ? "PRAGMA read_uncommitted = 1"
                                                                : nullptr;
    if (pragma == nullptr) return call.refused("Isolation level not supported by SQLite: " + name);
    if (int rc = exec(c, pragma)) return call.failed(c.db, rc);
    return kOk;
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLAutocommit(ZOLT_SQL_CONNECTION_ARGS, int32_t flag) {
  CALL;
  return guarded([&] {
    Connection& c = *from_area<Connection>(connection);
    if (flag < 0) return write_flag(c.autocommit, result, capacity);
    // Turning autocommit on commits the open transaction.
    if (flag == 1 && !sqlite3_get_autocommit(c.db))
      if (int rc = exec(c, "COMMIT")) return call.failed(c.db, rc);
    c.autocommit = flag == 1;
    if (int rc = keep_transaction(c)) return call.failed(c.db, rc);
    return kOk;
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLTables(ZOLT_SQL_CONNECTION_ARGS, const uint8_t* request) {
  CALL;
  return guarded([&] {
    const int32_t n = request_items(request);
    if (n > 2) return kLength;
    std::vector<std::string> params;
    std::string sql =
        "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view')"
        " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    if (n == 2) {
      params.emplace_back();
      if (int32_t rc = read_text(ImageView{request}.item(1), exports, params.back())) return rc;
      sql += " AND name LIKE ?1";
    }
    sql += " ORDER BY name";
    Value table;
    if (!query(*from_area<Connection>(connection), call, sql.c_str(), params, table)) return kOk;
    return call.answer(table);
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLColumns(ZOLT_SQL_CONNECTION_ARGS, const uint8_t* request) {
  CALL;
  return guarded([&] {
    if (request_items(request) != 2) return kLength;
    std::vector<std::string> params(1);
    if (int32_t rc = read_text(ImageView{request}.item(1), exports, params[0])) return rc;
    Value table;
    if (!query(*from_area<Connection>(connection), call,
               "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid", params, table))
      return kOk;
    if (table.items.empty()) return call.refused("no such table: " + params[0]);
    return call.answer(table);
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLDataSources(const zolt_apl_exports* exports, uint8_t* result, int32_t capacity,
                                        char* message, int32_t* status) {
  CALL;
  return guarded([&] {
    std::vector<Value> names;
    names.push_back(text_value(":memory:", exports));
    return call.answer(Value::table(std::move(names), 0));
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLVersion(const zolt_apl_exports* exports, uint8_t* result, int32_t capacity,
                                    char* message, int32_t* status) {
  CALL;
  return guarded([&] {
    const std::string text = std::string("ZOLT SQLite driver 1.0, SQLite ") + sqlite3_libversion();
    return call.answer(text_value(text.c_str(), exports));
  });
}

ZOLT_EXPORT int32_t ZOLT_SQLUnknown(ZOLT_SQL_CONNECTION_ARGS, const uint8_t*) {
  // A keyword the driver does not know.
  (void)connection, (void)exports, (void)result, (void)capacity, (void)message, (void)status;
  return kDomain;
}
