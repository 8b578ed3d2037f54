// ⎕OV overlays: named variables, functions and operators packed into one
// integer vector of length 0 whose content lies behind its elements, and
// defined again from it in this or another workspace; ⎕1421, the same
// function under a second name, and its monadic hexadecimal dump.
//
// The content, words most significant byte first whatever the host (offsets
// from the object's start): 16 the packer's user number, 20 the object
// count, 24 the end of the name table, 28 its entry count, 32 and 36 the
// time and date of packing, 40 a 40-byte notice, 80 and 84 zero, then the
// blocks (each a link word and a size word whose low 24 bits give its length
// and whose top byte holds flags): one object block per variable, the lines
// of each function, a name block per name longer than 3 characters, and the
// name table (link 0xFFFFFFFF, then 8-byte entries, the first appended
// last). A reference to a name is the negative offset of its entry from the
// table's end.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// ⎕OV and dyadic ⎕1421: left 0 packs the named objects of the right
// argument, 1 and 2 define the objects of an overlay (1 locks its
// functions), 3 lists their names. An overlay is checked whole before
// anything is defined: DOMAIN ERROR when any part of it is not sound.
int sfov_dyadic(Ws& ws);
// Monadic ⎕1421: the bytes of the argument's workspace object, as they lie,
// in groups of 8 hexadecimal digits, each followed by a blank or, after
// every eighth, a carriage return.
int q1421_monadic(Ws& ws);

// The overlay's object image (from its header word) of the named objects,
// as packing makes it; the names as ⎕OV takes them.
std::vector<uint8_t> pack_overlay(const std::vector<itext>& names, Ws& ws);
// The names an overlay image holds, in block order; DOMAIN ERROR when it is
// not a sound overlay.
std::vector<itext> overlay_names(const std::vector<uint8_t>& image, Ws& ws);
// Defines the objects of an overlay image (locking its functions when
// `lock`); returns the names defined. DOMAIN ERROR for an image that is not
// a sound overlay, before anything is defined.
std::vector<itext> unpack_overlay(const std::vector<uint8_t>& image, bool lock, Ws& ws);

}  // namespace zolt
