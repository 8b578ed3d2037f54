// Making a workspace file's image usable: the older layout rebuilt, the
// other byte order converted, the later system variables supplied, the
// execution-stack region put at the top of the workspace and every frame
// and owner in it relocated, and the whole image checked.
//
// The image is worked on in a block of its own, never in the task's
// workspace: a file that cannot be converted or fails a check is refused
// with the task's workspace as it was. Every size and offset read from the
// file is checked against the image before it is followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interp/kernel/ws.h"

namespace zolt {

// Why an image was refused.
enum class ConvertError {
  None,
  Invalid,        // "ws invalid"
  SavedWithSi,    // an older image, or one lacking ⎕FC, with a state indicator
  ForeignWithSi,  // an image of the other byte order with a state indicator
  TooLarge,       // its stack region does not fit the workspace
};

// The message of a refusal (internal code, without its carriage return).
std::basic_string_view<uint8_t> convert_message(ConvertError e);

// Converts and checks the image in `img`, a block of the loading task's
// workspace size whose first `file_size` bytes are the file. On success the
// image is in the current layout and the host's order, its stack region at
// the top of the workspace with every frame link, saved stack top and owner
// word inside it moved with it, and the word at 304 holds the size. A
// refusal as invalid sets `why` to what was found wrong (ASCII).
ConvertError convert_ws(uint32_t file_size, Ws& img, std::string* why = nullptr);
// The steps of the conversion, for the tests.
ConvertError convert_ws_byte_order(Ws& img);
ConvertError convert_older_byte_order(Ws& img);
// Rebuilds an older image (in the host's order) in the current layout: 0,
// 1 when its heap cannot be surveyed, 2 when there is no room to move it.
int convert_24(Ws& img);
// 0 for a sound image in its final place, else the first rule broken:
// 1 to 12 and 14 the name, value and heap rules; 15 the header's offsets
// (heap, stack and workspace tops, symbol table); 16 a value's structure;
// 17 the state-indicator chain; 18 a function's line chain or token lines;
// 19 a header word holding an object it does not own, or an open
// definition whose name or function is not sound; 20 a system variable's
// entry or value; 21 a name with a value (or localised) that counts no use.
int check_integrity(const Ws& img);
// The check a load makes (and a save, of the workspace as it lies): the
// same, but for the token register, which the load empties unless it owns
// an object, and which is not read then.
int check_loadable(const Ws& img);
// What a rule of check_integrity found wrong, in words (ASCII).
const char* integrity_reason(int rule);
// What a rule of check_integrity found wrong, in words (ASCII).
const char* integrity_reason(int rule);

// The object of line `line` of the function that symbol reference `sym`
// named at the state-indicator frame whose link word is at `frame`; 0 when
// there is none. With the state flag 0x4000 (character input) bit 1 of
// `flags` is set and 0 returned.
wsoff csi_find_line(uint16_t sym, int32_t line, uint16_t state, uint8_t& flags, wsoff frame, const Ws& ws);

}  // namespace zolt
