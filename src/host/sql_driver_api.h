/* The interface between ⎕SQL and its drivers. A driver is a shared object
 * that exports the entry points below under these names (all but
 * ZOLT_SQLVersion are required); ⎕SQL finds a driver given by a short name
 * as "<name>.so" in the system's bin folder. A plain C header, so that a
 * driver can be written in C.
 *
 * Every entry point returns 0 or an APL error number, which ⎕SQL raises.
 * Database failures are not APL errors: the driver reports them in the
 * status vector (element 0 the failure flag, 1 failed; element 1 the error
 * code; elements 2 and 3 the driver's own) and the message buffer (a
 * zero-terminated text in the font code, at most ZOLT_SQL_MESSAGE_SIZE
 * bytes with its zero), and returns 0.
 *
 * Data the driver answers with is one value image written at `result`
 * within `capacity` bytes: state word 0, total size (a multiple of 4), type
 * byte (5 boolean, 7 integer, 9 float, 11 character, 15 nested), a zero
 * byte, rank x 4 in 16 bits, the dimensions, then the data: booleans 32 to
 * a word from the top bit, 32-bit integers, doubles, characters as bytes of
 * the internal code, nested items as offsets from the start of the nested
 * image, whose own images follow inside it. Fields are in the host's byte
 * order. A nested array whose items are all simple scalars is written as
 * the simple array instead. Where a driver writes nothing, the data is an
 * empty character vector.
 *
 * Texts the driver receives (`const char*`, zero-terminated) are in the
 * font code; absent ones are null. `request` is the whole right argument of
 * ⎕SQL as a value image (item 1 the keyword), or null. Each connection and
 * each prepared statement has an area of ZOLT_SQL_AREA_SIZE bytes, zeroed
 * when made, that belongs to the driver. */
#ifndef ZOLT_SQL_DRIVER_API_H
#define ZOLT_SQL_DRIVER_API_H

#include <stdint.h>

#include "host/apl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZOLT_SQL_AREA_SIZE 256
#define ZOLT_SQL_MESSAGE_SIZE 512
#define ZOLT_SQL_STATUS_SIZE 4

/* The arguments every connection-level entry point starts with. */
#define ZOLT_SQL_CONNECTION_ARGS                                                               \
  void *connection, const zolt_apl_exports *exports, uint8_t *result, int32_t capacity, \
      char *message, int32_t *status

/* "connect": database (up to 1023 characters), user and password (up to
 * 99 each), each null when not given. The connection is kept only when
 * this returns 0 with the failure flag clear. */
typedef int32_t (*zolt_sql_connect_fn)(ZOLT_SQL_CONNECTION_ARGS, const char* database, const char* user,
                                        const char* password);
/* "disconnect" (after ZOLT_SQLClose for each statement), "commit",
 * "rollback". */
typedef int32_t (*zolt_sql_connection_fn)(ZOLT_SQL_CONNECTION_ARGS);
/* "handle", "describe": a statement's area, or null without a name. */
typedef int32_t (*zolt_sql_statement_fn)(ZOLT_SQL_CONNECTION_ARGS, void* statement);
/* "do": the statement text. */
typedef int32_t (*zolt_sql_do_fn)(ZOLT_SQL_CONNECTION_ARGS, const char* text);
/* "prepare": the new statement's area and its text; the statement is kept
 * only when this returns 0 with the failure flag clear. */
typedef int32_t (*zolt_sql_prepare_fn)(ZOLT_SQL_CONNECTION_ARGS, void* statement, const char* text);
/* "execute": the statement's area and the request (items 3 on the
 * statement's parameters). */
typedef int32_t (*zolt_sql_execute_fn)(ZOLT_SQL_CONNECTION_ARGS, void* statement, const uint8_t* request);
/* "fetch": the statement's area and the number of rows (0 when not given). */
typedef int32_t (*zolt_sql_fetch_fn)(ZOLT_SQL_CONNECTION_ARGS, void* statement, int32_t rows);
/* "close": the statement's area; the statement is forgotten afterwards
 * whatever the answer. */
typedef int32_t (*zolt_sql_close_fn)(ZOLT_SQL_CONNECTION_ARGS, void* statement);
/* "isolation": the level (up to 511 characters), or null to ask. */
typedef int32_t (*zolt_sql_isolation_fn)(ZOLT_SQL_CONNECTION_ARGS, const char* level);
/* "autocommit": 0 or 1 to set, -1 to ask. */
typedef int32_t (*zolt_sql_autocommit_fn)(ZOLT_SQL_CONNECTION_ARGS, int32_t flag);
/* "tables", "columns" and any other keyword: the request, or null. */
typedef int32_t (*zolt_sql_request_fn)(ZOLT_SQL_CONNECTION_ARGS, const uint8_t* request);
/* "datasources", "version": no connection. */
typedef int32_t (*zolt_sql_driver_fn)(const zolt_apl_exports* exports, uint8_t* result, int32_t capacity,
                                       char* message, int32_t* status);

#ifdef __cplusplus
}
#endif

#endif
