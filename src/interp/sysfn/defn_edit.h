// The parts of the ∇ editor that its entry points share: reading a header,
// opening a definition, storing a line, the bracket directives and the
// listing of a function.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

// A header read from its token line.
struct HeaderForm {
  uint16_t name = 0;     // the function's or operator's symbol reference
  uint8_t kind = 0;      // its symbol kind: 0 to 2, or 11 to 14
  uint16_t word = 0;     // header word: 0x8000 a result, low byte arguments + 1
  uint16_t nlocals = 0;
  bool name_alone = false;  // nothing but the name
};

// Reads the header in the token line; false when it is not a well-formed
// header (a label, more than one statement, a token where a name belongs, a
// system name, a system variable outside the locals).
bool parse_header(wsoff line, HeaderForm& h, const Ws& ws);

// A token of a header's statement: a symbol reference, or a one-byte token's
// byte (0xffff for a constant).
struct HeaderToken {
  bool sym;
  uint16_t v;
  bool is(uint8_t code) const { return !sym && v == code; }
};
// The same reading of a header's tokens, in order, with the symbol kind of
// each reference given by `kind_of`.
bool parse_header_tokens(const std::vector<HeaderToken>& t, const std::function<uint8_t(uint16_t)>& kind_of,
                         HeaderForm& h);

// The function being defined (its header line), 0 when none.
wsoff defined_function(const Ws& ws);

// Opens a definition from the header line in `lastline` (typed after ∇, the
// first line of a text being fixed); `bracket` tells that a bracket
// directive follows on the same line. DEFN ERROR for a refused header.
void open_definition(bool bracket, Ws& ws);

// Replaces the header of the open definition by the header line in
// `lastline` (a line typed as line 0). A new name must have no value; it
// takes the function over and the old name is left without a value.
void replace_header(Ws& ws);
// Stores the line in `lastline` as the current line of the open definition,
// in line-number order: it replaces a line of the same number, keeping that
// line's stop and trace settings.
void store_line(Ws& ws);

// The bracket directives of a line, the cursor on the first [. Returns 5
// (the text from the cursor is the current line's, or the cursor is on a
// closing ∇ or ⍫), 6 (nothing follows), 7 (a line was opened for editing),
// 8 (the cursor is on the ) of a system command).
int run_directives(const uint8_t*& cur, uint32_t& left, Ws& ws);

// Lists the function: the header unless `from` is above 0, the lines
// numbered `from` or more, and the closing line.
void list_function(wsoff fn, uint32_t from, bool header, Ws& ws);

// The caret position of a DEFN ERROR in a header: after its ∇.
int32_t header_error_pos(const Ws& ws);
// DEFN ERROR with the caret at a position of the text being tokenised.
[[noreturn]] void defn_error(int32_t textpos, Ws& ws);

}  // namespace zolt
