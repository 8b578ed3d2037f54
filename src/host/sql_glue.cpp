// The ⎕SQL glue: connections, statements, driver loading and dispatch.
#include "host/sql_glue.h"

#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "host/arg_helpers.h"
#include "host/host_utils.h"
#include "host/image_words.h"
#include "host/task_vars.h"
#include "host/translate.h"
#include "host/utf8.h"

namespace zolt {

namespace {

// APL error numbers the glue answers.
enum : int {
  // Zero also covers refusals that the glue reports through the status vector, such as a missing
  // connection. Only the other values make the whole call fail.
  kOk = 0,
  kWsFull = 4,
  kLength = 20,
  kHostMemory = 68,
  kEntryMissing = 80,
  kNotLoaded = 88,
};

// The default result: a nested vector of 3 items (the container, 28 bytes),
// the status vector (32), the message and the data (16 each, empty).
constexpr int32_t kContainer = 28;
constexpr int32_t kStatusItem = 32;
constexpr int32_t kEmptyText = 16;
// The three items lie back to back: the status at 28, the message at 28 + 32 = 60 and the data at
// 60 + 16 = 76.
constexpr int32_t kMessageAt = kContainer + kStatusItem;
constexpr int32_t kDataAt = kMessageAt + kEmptyText;
constexpr int32_t kResultMinimum = 284;  // the capacity the result needs at least
constexpr int32_t kKeywordMax = 1023;
constexpr int32_t kDatabaseMax = 1023;
constexpr int32_t kUserMax = 99;
constexpr int32_t kIsolationMax = 511;
constexpr int32_t kDriverNameMax = 255;

// load_driver copies the addresses found for these names over SqlEntryPoints as one block, so the
// order here must be the order of its members. The assertion below checks the number only; two
// swapped names would still compile and call the wrong routine.
constexpr std::array<const char*, 18> kEntryNames = {
    "ZOLT_SQLConnect",  "ZOLT_SQLDisconnect", "ZOLT_SQLCommit",     "ZOLT_SQLRollback",  "ZOLT_SQLHandle",
    "ZOLT_SQLDo",       "ZOLT_SQLPrepare",    "ZOLT_SQLExecute",    "ZOLT_SQLDescribe",  "ZOLT_SQLFetch",
    "ZOLT_SQLClose",    "ZOLT_SQLIsolation",  "ZOLT_SQLAutocommit", "ZOLT_SQLTables",    "ZOLT_SQLColumns",
    "ZOLT_SQLDataSources", "ZOLT_SQLVersion", "ZOLT_SQLUnknown"};
// The index of ZOLT_SQLVersion above, the one entry a driver may lack. It has to move with the
// name when the table changes.
constexpr size_t kVersionEntry = 16;
static_assert(sizeof(SqlEntryPoints) == kEntryNames.size() * sizeof(void*));

// Indexed by code minus 1001, so the texts follow the order of SqlGlueCode. Each must fit the
// message buffer with its zero, since glue_status copies without a check.
constexpr std::string_view kGlueMessages[] = {
    "No database connection found for this tie number",
    "Database interface library not loaded",
    "Already have a database connection for this tie number",
    "Statement name already in use",
    "Statement name not found",
};

// The calling task's connections.
SqlConnectionList& task_connections() {
  // The slot is a shared_ptr because the task block only forward-declares the list type;
  // make_shared here records the destructor that runs when the task's block goes.
  std::shared_ptr<SqlConnectionList>& slot = get_server_side_task_vars().sql_connections;
  if (!slot) slot = std::make_shared<SqlConnectionList>();
  return *slot;
}

using img::rd32;
using img::wr32;

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16. The sum is made in 64 bits, but a
// result of 2^31 or more turns negative or 0 in the cast, which the size check in quadsql then
// refuses.
constexpr int32_t round4(int64_t n) { return int32_t((n + 3) & ~int64_t(3)); }

// Writes a header of a vector (or a scalar when `count` < 0).
void vector_header(uint8_t* p, int32_t size, uint8_t type, int32_t count) {
  wr32(p, 0);
  wr32(p + 4, uint32_t(size));
  p[8] = type;
  p[9] = 0;
  // The header holds the rank times 4, so 4 for a vector and 0 for a scalar, which has no
  // dimension word and whose data would start at byte 12.
  const uint16_t r4 = count < 0 ? 0 : 4;
  std::memcpy(p + 10, &r4, 2);
  if (count >= 0) wr32(p + 12, uint32_t(count));
}

void empty_text(uint8_t* p) { vector_header(p, kEmptyText, 11, 0); }

bool same_keyword(const char* a, std::string_view b) { return equal_nocase(a, b); }

// The glue's status and message.
void glue_status(SqlGlueCode code, char* message, int32_t* status) {
  status[0] = 1;
  status[1] = code;
  // Code 1004, for example, takes text 3, "Statement name already in use".
  const std::string_view text = kGlueMessages[code - kSqlNoConnection];
  std::memcpy(message, text.data(), text.size());
  message[text.size()] = 0;
}

// The argument's item count (0 when there is none) and item n (from 1).
uint32_t item_count(const uint8_t* arg) { return arg == nullptr ? 0 : rd32(arg + 12); }
// Item 2's offset, for example, is at byte 20 of the argument. Nothing is checked here: callers
// compare n with item_count first.
const uint8_t* item(const uint8_t* arg, uint32_t n) { return arg + rd32(arg + 16 + 4 * (n - 1)); }

// A font-coded text as a host path (UTF-8).
std::string host_path(const char* font_text) {
  std::string out;
  for (const char* p = font_text; *p != 0; p++) append_utf8(out, font_to_unicode(uint8_t(*p)));
  return out;
}

// An optional text item: absent (null) when the argument has fewer items.
struct TextItem {
  // An empty vector means absent. An item that was read has its buffer of max + 1 bytes even when
  // its text has no characters, so a driver can tell an empty text from none.
  std::vector<char> text;
  const char* get() const { return text.empty() ? nullptr : text.data(); }
};

// A missing item is no error: the text stays absent and the driver receives null.
int read_text_item(const uint8_t* arg, uint32_t n, int32_t max, TextItem& out) {
  if (item_count(arg) < n) return kOk;
  try {
    out.text.assign(size_t(max) + 1, 0);
  } catch (const std::bad_alloc&) {
    return kHostMemory;
  }
  return get_translated_text(item(arg, n), out.text.data(), max);
}

// The statement text of "do" and "prepare" (item 2 or 3): read into a
// buffer of the item's size.
int read_statement_text(const uint8_t* text_item, std::vector<char>& out) {
  // Characters take one byte each and the image also has a header, so the image size is always
  // more than the text needs. Statements thus need no fixed length limit.
  const int32_t size = image_size(text_item);
  try {
    out.assign(size_t(size > 0 ? size : 0) + 1, 0);
  } catch (const std::bad_alloc&) {
    return kHostMemory;
  }
  return get_translated_text(text_item, out.data(), size > 0 ? size : 0);
}

// Hands the record over to `kept` instead of freeing it, because the caller still has to
// disconnect it through its driver.
void unlink_connection(SqlConnection* conn, std::unique_ptr<SqlConnection>& kept) {
  // `link` points at the pointer that owns the current record, so the head and later records are
  // unlinked alike. With A, B, C and B sought, it ends at A's `next`, which then takes over C.
  std::unique_ptr<SqlConnection>* link = &task_connections().head;
  while (*link && link->get() != conn) link = &(*link)->next;
  if (!*link) return;
  kept = std::move(*link);
  *link = std::move(kept->next);
}

void unlink_statement(SqlConnection& conn, SqlStatement* st) {
  std::unique_ptr<SqlStatement>* link = &conn.statements;
  while (*link && link->get() != st) link = &(*link)->next;
  if (!*link) return;
  // The rest of the list is moved out of `gone` before it is destroyed; otherwise the statements
  // behind it would be freed too.
  std::unique_ptr<SqlStatement> gone = std::move(*link);
  *link = std::move(gone->next);
}

// "disconnect": every statement closed and freed, then the connection.
int disconnect(SqlConnection& conn, uint8_t* result, int32_t capacity, char* message, int32_t* status) {
  const zolt_apl_exports* ex = apl_exports();
  while (conn.statements) {
    // The return value is not looked at, so a statement that fails to close holds up neither the
    // others nor the disconnect. The area must still exist during the call, hence the freeing
    // after it.
    conn.entry.close(conn.area, ex, result, capacity, message, status, conn.statements->area);
    conn.statements = std::move(conn.statements->next);
  }
  return conn.entry.disconnect(conn.area, ex, result, capacity, message, status);
}

// "datasources" and "version": a driver loaded for the call alone.
int driver_call(bool version, const uint8_t* arg, uint8_t* result, int32_t capacity, char* message,
                int32_t* status) {
  if (item_count(arg) != 2) return kLength;
  char name[kDriverNameMax + 1];
  if (int rc = get_translated_text(item(arg, 2), name, kDriverNameMax)) return rc;
  std::unique_ptr<SqlConnection> temp(new (std::nothrow) SqlConnection);
  if (!temp) return kHostMemory;
  // Tie 0 is only a filler: this record is never linked into the task's list, so find_connection
  // cannot meet it.
  if (int rc = load_driver(name, *temp, 0)) return rc;
  const zolt_apl_exports* ex = apl_exports();
  if (!version) return temp->entry.datasources(ex, result, capacity, message, status);
  // A driver without the version entry is answered for with the integer 0.
  if (temp->entry.version == nullptr) return return_integer_scalar(result, 0);
  return temp->entry.version(ex, result, capacity, message, status);
}

// "connect".
int connect(int32_t tie, const uint8_t* arg, uint8_t* result, int32_t capacity, char* message,
            int32_t* status) {
  // Item 2 is the driver's name; items 3 to 5 (database, user, password) may be left off from the
  // end.
  if (item_count(arg) < 2) return kLength;
  char name[kDriverNameMax + 1];
  if (int rc = get_translated_text(item(arg, 2), name, kDriverNameMax)) return rc;
  TextItem database, user, password;
  if (int rc = read_text_item(arg, 3, kDatabaseMax, database)) return rc;
  if (int rc = read_text_item(arg, 4, kUserMax, user)) return rc;
  if (int rc = read_text_item(arg, 5, kUserMax, password)) return rc;
  // Checked before the driver is loaded, so a tie number in use costs no loading and leaves the
  // existing connection as it was.
  if (find_connection(tie) != nullptr) {
    glue_status(kSqlAlreadyConnected, message, status);
    return kOk;
  }
  std::unique_ptr<SqlConnection> conn(new (std::nothrow) SqlConnection);
  if (!conn) return kHostMemory;
  if (int rc = load_driver(name, *conn, tie)) return rc;
  const int rc = conn->entry.connect(conn->area, apl_exports(), result, capacity, message, status,
                                     database.get(), user.get(), password.get());
  // The password goes no further than the driver.
  if (!password.text.empty()) std::memset(password.text.data(), 0, password.text.size());
  // Both tests are needed, as a database failure comes back as 0 with the flag set. In that case
  // the record is freed on return and the tie number stays free.
  if (rc == kOk && status[0] == 0) {
    SqlConnectionList& list = task_connections();
    // The old head must move into the new record first; assigning `head` straight away would
    // destroy the older connections.
    conn->next = std::move(list.head);
    list.head = std::move(conn);
  }
  return rc;
}

// "connections": the tie numbers over the whole buffer, newest first.
int connections(uint8_t* buf, int32_t remaining) {
  std::vector<int32_t> ties;
  for (SqlConnection* c = task_connections().head.get(); c != nullptr; c = c->next.get())
    ties.push_back(c->tie);
  const int64_t size = 16 + 4 * int64_t(ties.size());
  // Three tie numbers take 16 + 12 = 28 bytes, and 256 more must stay unused, so `remaining` has
  // to be at least 284.
  if (remaining - size < 256) return kWsFull;
  vector_header(buf, int32_t(size), 7, int32_t(ties.size()));
  if (!ties.empty()) std::memcpy(buf + 16, ties.data(), 4 * ties.size());
  return kOk;
}

}  // namespace

SqlConnectionList::~SqlConnectionList() {
  // Connections left open when the task ends are closed through their
  // drivers, so that nothing of a database is left half done.
  std::vector<uint8_t> scratch(1024);
  // Stand in for the buffers of a ⎕SQL call; what the drivers answer here is dropped.
  char message[ZOLT_SQL_MESSAGE_SIZE];
  int32_t status[ZOLT_SQL_STATUS_SIZE];
  while (head) {
    std::unique_ptr<SqlConnection> conn = std::move(head);
    // The record is taken off the list before its driver is called, so each pass shortens the list
    // whatever the driver answers, and freeing the record leaves the others alone.
    head = std::move(conn->next);
    if (conn->bundle == nullptr) continue;
    message[0] = 0;
    disconnect(*conn, scratch.data(), int32_t(scratch.size()), message, status);
  }
}

SqlConnection* find_connection(int32_t tie) {
  for (SqlConnection* c = task_connections().head.get(); c != nullptr; c = c->next.get())
    if (c->tie == tie) return c;
  return nullptr;
}

// Case counts in statement names, unlike in keywords. The pointer is borrowed from the connection
// and ends with "close" or "disconnect".
SqlStatement* find_statement(SqlConnection& conn, const char* name) {
  for (SqlStatement* s = conn.statements.get(); s != nullptr; s = s->next.get())
    if (s->name == name) return s;
  return nullptr;
}

int find_statement_from_apl(SqlConnection& conn, const uint8_t* name, char* message, int32_t* status,
                            SqlStatement*& found) {
  found = nullptr;
  char text[kSqlNameMax + 1];
  // "prepare" reads names with the same routine, so both sides of the comparison have the same
  // form.
  if (int rc = get_raw_text(name, text, kSqlNameMax)) return rc;
  found = find_statement(conn, text);
  if (found == nullptr) glue_status(kSqlNameNotFound, message, status);
  return kOk;
}

int load_driver(const char* name, SqlConnection& conn, int32_t tie) {
  const std::string_view n(name);
  LibHandle bundle = nullptr;
  // Both conditions must hold. A plain name of 24 characters or more is taken as a path, and a
  // path is loaded as given, with no suffix added.
  if (n.find(':') == std::string_view::npos && n.find('/') == std::string_view::npos &&
      n.size() <= kSqlShortNameMax) {
    // A short name: the driver beside the program, whatever its folder is
    // called, else in the bin folder under the system's root (a package's
    // program keeps its plug-ins there).
    const std::string file = host_path(name) + ".bundle";
    const std::string beside = get_executable_directory() + file;
    bundle = load_bundle(beside.c_str());
    // The second place is tried only when the first gave nothing and the two paths differ, so the
    // same file is not attempted twice.
    if (const std::string in_bin = get_apl_path("bin", "") + file; bundle == nullptr && in_bin != beside)
      bundle = load_bundle(in_bin.c_str());
  } else {
    bundle = load_bundle(host_path(name).c_str());
  }
  if (bundle == nullptr) return kNotLoaded;
  std::array<void*, kEntryNames.size()> found{};
  for (size_t i = 0; i < kEntryNames.size(); i++) {
    found[i] = bundle_find_routine(bundle, kEntryNames[i]);
    if (found[i] == nullptr && i != kVersionEntry) {
      unload_bundle(bundle);
      return kEntryMissing;
    }
  }
  // The record is filled in only once every required entry is found, so a failed load leaves it
  // untouched.
  conn.bundle = bundle;
  conn.tie = tie;
  std::memcpy(&conn.entry, found.data(), sizeof conn.entry);
  return kOk;
}

int despatch_call(SqlConnection* conn, const char* keyword, const uint8_t* arg, uint8_t* result,
                  int32_t capacity, char* message, int32_t* status) {
  if (conn == nullptr) {
    glue_status(kSqlNoConnection, message, status);
    return kOk;
  }
  if (conn->bundle == nullptr) {
    glue_status(kSqlNoDriver, message, status);
    return kOk;
  }
  const zolt_apl_exports* ex = apl_exports();
  const SqlEntryPoints& e = conn->entry;
  void* area = conn->area;
  const uint32_t n = item_count(arg);
  const auto is = [keyword](std::string_view k) { return same_keyword(keyword, k); };

  // The statement named by item 2; false (status 1005) when there is none.
  SqlStatement* st = nullptr;
  int rc = kOk;
  // False has two meanings: a reading error in `rc`, or an unknown name with `rc` 0 and status
  // 1005 set. Callers return `rc` for both, and the 0 lets quadsql deliver that status.
  const auto named = [&]() {
    rc = find_statement_from_apl(*conn, item(arg, 2), message, status, st);
    return rc == kOk && st != nullptr;
  };

  if (is("do")) {
    if (n != 2) return kLength;
    std::vector<char> text;
    if (int r = read_statement_text(item(arg, 2), text)) return r;
    return e.do_(area, ex, result, capacity, message, status, text.data());
  }
  if (is("prepare")) {
    if (n != 3) return kLength;
    char name[kSqlNameMax + 1];
    if (int r = get_raw_text(item(arg, 2), name, kSqlNameMax)) return r;
    if (find_statement(*conn, name) != nullptr) {
      glue_status(kSqlNameInUse, message, status);
      return kOk;
    }
    std::vector<char> text;
    if (int r = read_statement_text(item(arg, 3), text)) return r;
    // Made before the driver is called, since the driver fills the area during "prepare". The area
    // belongs to a heap record that is later linked, not copied, so its address stays the same
    // until the statement is closed.
    std::unique_ptr<SqlStatement> made(new (std::nothrow) SqlStatement);
    if (!made) return kHostMemory;
    try {
      made->name = name;
    } catch (const std::bad_alloc&) {
      return kHostMemory;
    }
    const int r = e.prepare(area, ex, result, capacity, message, status, made->area, text.data());
    if (r == kOk && status[0] == 0) {
      made->next = std::move(conn->statements);
      conn->statements = std::move(made);
    }
    return r;
  }
  if (is("execute")) {
    if (n < 2) return kLength;
    if (!named()) return rc;
    return e.execute(area, ex, result, capacity, message, status, st->area, arg);
  }
  if (is("describe")) {
    if (n != 0 && n != 2) return kLength;
    if (n == 2 && !named()) return rc;
    // With no items `st` is still null, and the driver gets a null statement.
    return e.describe(area, ex, result, capacity, message, status, st ? st->area : nullptr);
  }
  if (is("fetch")) {
    if (n != 2 && n != 3) return kLength;
    int32_t rows = 0;
    if (n == 3)
      if (int r = get_one_integer(item(arg, 3), rows)) return r;
    if (!named()) return rc;
    return e.fetch(area, ex, result, capacity, message, status, st->area, rows);
  }
  if (is("close")) {
    if (n != 2) return kLength;
    if (!named()) return rc;
    // The driver goes first because unlink_statement frees the area it works on. `st` dangles
    // after that.
    const int r = e.close(area, ex, result, capacity, message, status, st->area);
    unlink_statement(*conn, st);
    return r;
  }
  if (is("commit") || is("rollback")) {
    if (n != 0) return kLength;
    return (is("commit") ? e.commit : e.rollback)(area, ex, result, capacity, message, status);
  }
  if (is("isolation")) {
    if (n != 0 && n != 2) return kLength;
    char level[kIsolationMax + 1];
    if (n == 2)
      if (int r = get_translated_text(item(arg, 2), level, kIsolationMax)) return r;
    // `level` is left unset when no item was given, so null must be passed then.
    return e.isolation(area, ex, result, capacity, message, status, n == 2 ? level : nullptr);
  }
  if (is("autocommit")) {
    if (n != 0 && n != 2) return kLength;
    int32_t flag = -1;
    if (n == 2)
      if (int r = get_one_boolean(item(arg, 2), flag)) return r;
    return e.autocommit(area, ex, result, capacity, message, status, flag);
  }
  // From here on item counts are left to the driver, and `arg` may be null.
  if (is("tables")) return e.tables(area, ex, result, capacity, message, status, arg);
  if (is("columns")) return e.columns(area, ex, result, capacity, message, status, arg);
  if (is("handle")) {
    if (n >= 2 && !named()) return rc;
    return e.handle(area, ex, result, capacity, message, status, st ? st->area : nullptr);
  }
  // The keyword is not passed on by itself: the driver can read it only as item 1 of the request.
  return e.unknown(area, ex, result, capacity, message, status, arg);
}

int quadsql(int32_t tie, const uint8_t* keyword, const uint8_t* arg, uint8_t* buf, int32_t capacity) {
  // 1. The keyword.
  char kw[kKeywordMax + 1];
  if (int rc = get_translated_text(keyword, kw, kKeywordMax)) return rc;

  // 2. The default result: status 0 0 0 0 and two empty texts.
  if (capacity < kResultMinimum) return kWsFull;
  // The two checks together require 284 + 32 + 16 + 16 = 348 bytes. A capacity of 1000 leaves
  // drivers 652, which from byte 76 end at 728, well inside the buffer.
  int64_t left = int64_t(capacity) - kResultMinimum;
  for (int32_t part : {kStatusItem, kEmptyText, kEmptyText})
    if ((left -= part) < 0) return kWsFull;
  const int32_t remaining = int32_t(left);  // the capacity handed to drivers
  vector_header(buf, kContainer, 15, 3);
  wr32(buf + 16, kContainer);
  wr32(buf + 20, kMessageAt);
  wr32(buf + 24, kDataAt);
  vector_header(buf + kContainer, kStatusItem, 7, 4);
  empty_text(buf + kMessageAt);
  uint8_t* result = buf + kDataAt;
  empty_text(result);
  char message[ZOLT_SQL_MESSAGE_SIZE] = {};
  int32_t status[ZOLT_SQL_STATUS_SIZE] = {};

  // 3. and 4.
  SqlConnection* conn = find_connection(tie);
  int rc;
  if (same_keyword(kw, "connect")) {
    rc = connect(tie, arg, result, remaining, message, status);
  } else if (same_keyword(kw, "disconnect")) {
    // "disconnect" takes no nested argument. Without a connection it does nothing and answers the
    // default result with status 0.
    if (arg != nullptr) return kLength;
    rc = kOk;
    if (conn != nullptr) {
      std::unique_ptr<SqlConnection> gone;
      // Unlinked before the driver runs, so the tie number is free again even when the driver
      // reports a failure.
      unlink_connection(conn, gone);
      rc = disconnect(*gone, result, remaining, message, status);
    }
  } else if (same_keyword(kw, "datasources") || same_keyword(kw, "version")) {
    rc = driver_call(same_keyword(kw, "version"), arg, result, remaining, message, status);
  } else if (same_keyword(kw, "connections")) {
    // Returns at once because the integer vector has replaced the nested default result from the
    // start of `buf`; the steps below would write over it.
    return connections(buf, remaining);
  } else {
    rc = despatch_call(conn, kw, arg, result, remaining, message, status);
  }

  // 5. The answer.
  if (rc != kOk) return rc;
  // The four integers start after the status item's 16-byte header, at byte 44.
  std::memcpy(buf + kContainer + 16, status, sizeof status);
  message[ZOLT_SQL_MESSAGE_SIZE - 1] = 0;
  int32_t message_size = kEmptyText, data_size;
  if (message[0] != 0) {
    // The message grows over the place of the data at byte 76, so a call with a message answers
    // with empty data, whatever the driver wrote. The 16 bytes held back are for that empty text.
    if (return_translated_text(buf + kMessageAt, message, capacity - kMessageAt - kEmptyText) != 0)
      return kWsFull;
    message_size = image_size(buf + kMessageAt);
    // For a message image of 28 bytes the data moves to 60 + 28 = 88, and the total becomes 28 +
    // 32 + 28 + 16 = 104.
    wr32(buf + 24, uint32_t(kMessageAt + message_size));
    empty_text(buf + kMessageAt + message_size);
    data_size = kEmptyText;
  } else {
    // The driver's data must lie within what it was given.
    const int64_t size = round4(int64_t(rd32(result + 4)));
    // The smallest image accepted has 16 bytes, as an empty vector does. The upper bound never
    // falls below 16, so the default empty text passes even when `remaining` is 0.
    if (size < 16 || size > (remaining > kEmptyText ? remaining : kEmptyText)) return kEntryMissing;
    // Stores the rounded size, so that the item's own size agrees with the total below: a driver's
    // 21 becomes 24.
    wr32(result + 4, uint32_t(size));
    data_size = int32_t(size);
  }
  wr32(buf + 4, uint32_t(kContainer + kStatusItem + message_size + data_size));
  return kOk;
}

}  // namespace zolt
