/* A test auxiliary processor, written against the plug-in header alone: it
 * keeps the last value assigned (or written through the channel) for each
 * coupling in its private buffer's slot and gives it back when referenced;
 * with nothing kept it gives the value the channel hands over, else VALUE
 * ERROR. Offered under a name beginning with "F" its start fails (DOMAIN
 * ERROR). A kept character vector 'BAD' is given back with a type no value
 * has. */
#include <stdlib.h>
#include <string.h>

#include "host/zolt_processor.h"

typedef struct {
  uint8_t* image;
  uint32_t size;
} kept_value;

static uint32_t size_of(const uint8_t* image) {
  uint32_t size;
  memcpy(&size, image + 4, 4);
  return size;
}

int32_t processor(int32_t operation, void* data, int32_t length, uint8_t* private_buffer,
                  const uint8_t* workspace, const uint8_t* channel_value, int32_t number,
                  const zolt_apl_exports* exports) {
  kept_value* kept = (kept_value*)private_buffer;
  (void)workspace;
  (void)number;
  switch (operation) {
    case ZOLT_AP_START: {
      const uint8_t* name = (const uint8_t*)data;
      /* A name in the internal code: capitals are 97 to 122. */
      if (name != NULL && name[0] == 'F' - 'A' + 97) return 12;
      kept->image = NULL;
      kept->size = 0;
      return 0;
    }
    case ZOLT_AP_END:
      free(kept->image);
      kept->image = NULL;
      return 0;
    case ZOLT_AP_ASSIGNED: {
      const uint32_t size = size_of((const uint8_t*)data);
      uint8_t* copy = (uint8_t*)malloc(size);
      if (copy == NULL) return 4;
      memcpy(copy, data, size);
      free(kept->image);
      kept->image = copy;
      kept->size = size;
      return 0;
    }
    case ZOLT_AP_REFERENCED: {
      const uint8_t* from = kept->image != NULL ? kept->image : channel_value;
      if (from == NULL) return 28;
      const uint32_t size = size_of(from);
      if (size > (uint32_t)length) return 4;
      memcpy(data, from, size);
      if (size == 20 && from[8] == 11 && memcmp(from + 16, "\x62\x61\x64", 3) == 0) ((uint8_t*)data)[8] = 99;
      (void)exports;
      return 0;
    }
    default:
      return 24;
  }
}
