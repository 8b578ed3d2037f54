// The clipboard as APL values, one flavour at a time: text ('TEXT') as
// characters, Unicode text ('utxt') as integers of 16-bit units, and any
// other flavour (pictures, 'PICT') as integers whose bytes are the
// flavour's bytes in order. The system object's text, unicode and picture
// properties use them.
#pragma once

#include <cstdint>

#include "platform/scrap.h"

namespace zolt {

// The clipboard's data of the flavour as a value; an empty vector when it
// holds none; 4 when the value does not fit the space.
int mac_read_clipboard(FlavorType flavour, uint8_t* result, int32_t space);
// Empties the clipboard and puts the value there as the one flavour: 12 for
// a value of the wrong type, 16 for a character matrix of more than one row.
int mac_write_clipboard(FlavorType flavour, const uint8_t* value);

}  // namespace zolt
