/* The plug-in interface of auxiliary processors: a shared object that exports
 * one routine named "processor" (ZOLT_PROCESSOR_ENTRY), which the system calls
 * on the thread of the APL task that uses it. A plain C header for 64-bit
 * hosts: addresses are full pointers, and every handle the system gives a
 * processor (a tie number or a shared variable) is a 32-bit id, never an
 * address.
 *
 * Values cross the interface as value images (a value laid out as a
 * workspace object, in the host's byte order):
 *   bytes 0-3   state word, 0
 *   bytes 4-7   total size in bytes (header, dimensions and data), a
 *               multiple of 4 for images the system hands over
 *   byte  8     type: 5 boolean (32 to a word, first element in the top
 *               bit), 7 32-bit integer, 9 double, 11 character (internal
 *               code, one byte each), 15 nested (each item an offset from
 *               the start of the containing image)
 *   byte  9     0
 *   bytes 10-11 rank times 4
 *   then one 32-bit word per dimension, then the data.
 * A character vector of n characters is therefore the 16-byte header
 * {0, (16 + n + 3) & ~3, 0x0B 0x00 0x04 0x00, n} followed by its bytes. */
#ifndef ZOLT_PROCESSOR_H
#define ZOLT_PROCESSOR_H

#include <stdint.h>

#include "apl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZOLT_PROCESSOR_ENTRY "processor"

/* Bytes of the private buffer each loaded processor is given: the same
 * buffer in every call for the same tie number or shared variable, for the
 * processor's own use. */
#define ZOLT_AP_PRIVATE_SIZE 256

/* The operations. `data` is, by operation:
 *   ZOLT_AP_START      a shared variable's name (zero-terminated, internal
 *                      code, at most 30 characters); none (null) for a
 *                      processor-3 variable; the value image of the
 *                      library's name for a channel load;
 *   ZOLT_AP_END        none;
 *   ZOLT_AP_ASSIGNED   the value image assigned or written (read only);
 *   ZOLT_AP_REFERENCED a buffer of `length` bytes into which the processor
 *                      writes one complete value image, its total size
 *                      word included. */
enum {
  ZOLT_AP_START = 1,
  ZOLT_AP_END = 2,
  ZOLT_AP_ASSIGNED = 3,
  ZOLT_AP_REFERENCED = 4
};

/* The routine. Answers 0, or an APL error number (4 WS FULL, 12 DOMAIN
 * ERROR, 20 LENGTH ERROR, 24 NONCE ERROR, 28 VALUE ERROR, 68 FILE I/O
 * ERROR and so on), which the system raises or returns.
 *   operation  one of the four above
 *   data       as above
 *   length     for ZOLT_AP_REFERENCED the room in bytes, else 0
 *   private_buffer  ZOLT_AP_PRIVATE_SIZE bytes of the processor's own
 *   workspace  the base of the calling task's workspace (read it only)
 *   channel_value   for ZOLT_AP_REFERENCED through the channel, the current
 *                   value of the shared variable last written to it, or
 *                   null; null otherwise
 *   number     the id of the coupling: the tie number (1 to 99) of a
 *              channel load, the handle (100 and above) of a shared
 *              variable
 *   exports    the system's callbacks (apl_exports.h) */
typedef int32_t (*zolt_processor_fn)(int32_t operation, void* data, int32_t length, uint8_t* private_buffer,
                                     const uint8_t* workspace, const uint8_t* channel_value, int32_t number,
                                     const zolt_apl_exports* exports);

#ifdef __cplusplus
}
#endif

#endif
