/* The callback table that every plug-in call receives (SQL drivers, and
 * auxiliary processors): the plug-in reaches the calling task's session and
 * the system's character codes through it, never by linking against the
 * program. A plain C header, so that a plug-in can be written in C.
 *
 * Entries follow `count` in this order; a plug-in may rely on the first
 * `count` of them. Every callback acts on the task of the calling thread
 * (plug-ins run on it); outside a task each does nothing, or answers as
 * noted. */
#ifndef ZOLT_APL_EXPORTS_H
#define ZOLT_APL_EXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zolt_apl_exports {
  int32_t count; /* entries that follow: 15 */
  /* One character between the font code and the internal code. */
  uint8_t (*fontin)(uint8_t font_code);
  uint8_t (*fontout)(uint8_t internal_code);
  /* 1 when the user has asked for an interrupt (the request is taken). */
  int32_t (*check_event_attention)(void);
  /* One keyboard character; 3 outside a task. */
  int32_t (*cget)(void);
  /* One character (internal code) to the session. */
  void (*csend)(uint8_t internal_code);
  /* A zero-terminated line in the internal code, ended with a line end. */
  void (*apl_line_send)(const uint8_t* text);
  /* A zero-terminated font-coded text, sent unchanged. */
  void (*ascii_line_send)(const uint8_t* text);
  /* Session cursor control: the result code, the control sequence through
   * `sequence`; 88 where the session has no cursor control. */
  int32_t (*quadcc)(int32_t code, const uint8_t** sequence);
  /* Moves the session cursor: the result code; 88 as for quadcc. */
  int32_t (*cursor_add)(int32_t column, int32_t row);
  /* The "mac" pair of 256-byte tables, whatever pair is in use. */
  const uint8_t* mac_internal_to_font;
  const uint8_t* mac_font_to_internal;
  /* An internal code's Unicode character, and the internal code of a
   * Unicode character (81, the question mark, for one it lacks): the
   * system's one table, for plug-ins that speak Unicode. */
  uint32_t (*internal_to_unicode)(uint8_t internal_code);
  uint8_t (*unicode_to_internal)(uint32_t code_point);
  /* The full host path that the system's file functions give a file name
   * (both zero-terminated UTF-8): a name without a folder lies in library 0
   * (the documents folder, made when missing), "N NAME" in library N, and a
   * name with a folder is taken from the working folder. The length
   * written (without the zero), or -1 when the name is too long or the path
   * does not fit `size` bytes. */
  int32_t (*file_path)(const char* name, char* path, int32_t size);
  /* Whether a file (a zero-terminated UTF-8 path) may be opened to be
   * written, by the rule of every file the system writes: 0 when it may,
   * or nothing is there; else the error number: EACCES for a file whose
   * mode gives its owner no write permission (one made read-only: even
   * root is refused) or that the process may not write. */
  int32_t (*file_write_refused)(const char* path);
} zolt_apl_exports;

#ifdef __cplusplus
}

namespace zolt {
/* The table handed to plug-ins. */
const zolt_apl_exports* apl_exports();
}  // namespace zolt
#endif

#endif
