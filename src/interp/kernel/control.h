// Control structures: the level records that keep the state of :If, :For,
// :While, :Repeat and :Select, the checks of a keyword's statement and
// operand, the skipping of blocks within a line or across the lines of a
// function, the forms in which execution continues, and the handlers of the
// conditional and selection keywords, the end keywords, :GoTo and :Return.
// The loops and their exits are in loops.h.
//
// Every handler is called by the branch action (branch.h) with the offset of
// the keyword's stack entry on top of the execution stack; it clears the
// stack of its line and returns the parser's next state.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// A level record: a 12-byte slot of a function's local area whose first
// byte is 254, one per control-structure level, or the immediate-execution
// level's own record at `immlcl`.
namespace lcl {
inline constexpr wsoff marker = 0;   // 8: 254
inline constexpr wsoff kind = 1;     // 8: the opening keyword's code, 0 none (ScKind)
inline constexpr wsoff line = 2;     // 16: line number of the opening line
inline constexpr wsoff object = 4;   // 32: an object owned by the record (owner kind 0), or 0
inline constexpr wsoff counter = 8;  // 32: branch taken / passes left / next item
inline constexpr uint32_t SIZE = 12;
inline constexpr uint8_t MARKER = 254;
}  // namespace lcl

// The kinds of structure a record can hold: the opener's code.
enum ScKind : uint8_t {
  SK_NONE = 0,
  SK_IF = 48,
  SK_FOR = 49,
  SK_WHILE = 50,
  SK_REPEAT = 51,
  SK_SELECT = 52,
};

// The one-byte tokens of the control keywords (2 x code + 1) and of the
// branch arrow.
enum ScToken : uint8_t {
  ST_IF = 97,
  ST_FOR = 99,
  ST_WHILE = 101,
  ST_REPEAT = 103,
  ST_SELECT = 105,
  ST_ELSE = 195,
  ST_ELSEIF = 197,
  ST_ANDIF = 199,
  ST_ORIF = 201,
  ST_CASE = 203,
  ST_CASELIST = 205,
  ST_END = 225,
  ST_ENDIF = 227,
  ST_ENDFOR = 229,
  ST_ENDWHILE = 231,
  ST_ENDREPEAT = 233,
  ST_ENDSELECT = 235,
  ST_UNTIL = 237,
  ST_LEAVE = 239,
  ST_CONTINUE = 241,
  ST_GOTO = 243,
  ST_RETURN = 245,
  ST_IN = 247,
  ST_ARROW = 187,
};

// --- Level records --------------------------------------------------------------

// The record of level `level` for the line being run: `immlcl` (its marker
// set) at the immediate-execution level, else the record in the frame of the
// running function (through any evaluation frames). 0 when the level lies
// outside that frame's records.
wsoff sc_find_local_data(int32_t level, Ws& ws);
// Sets up the record of the current line's level for a new structure of the
// given kind: STRUCTURED CONTROL ERROR for a negative level or a slot that is
// no level record; the object it held is freed.
wsoff sc_setup_local_data(uint8_t kind, Ws& ws);
// Sets up the level record `record` for a new structure of the given kind
// opened on the current line: the object it held freed, its counter 0.
void sc_start_record(wsoff record, uint8_t kind, Ws& ws);
// Clears a level record (its object freed, counter and kind 0); a slot
// without the marker is left alone.
void sc_clear_local_data(wsoff record, Ws& ws);

// The level of the current line.
int32_t sc_line_level(const Ws& ws);
// Whether the current line is self-contained (its structure opens and closes
// within it).
bool sc_self_contained(const Ws& ws);
// The record of the current line's level; STRUCTURED CONTROL ERROR when the
// level is negative or the slot is no level record.
wsoff sc_level_record(Ws& ws);

// --- Statement and operand checks ------------------------------------------------

// The keyword stands alone in its statement; SYNTAX ERROR otherwise.
void sc_check_alone(Ws& ws);
// The statement is the keyword and one value; returns that value's object.
// SYNTAX ERROR for another shape or a non-value, VALUE ERROR without object.
wsoff sc_check_exp(wsoff top, Ws& ws);
// The object of a value entry (its own, or its name's value).
wsoff sc_operand_object(wsoff entry, Ws& ws);
// The single number of an operand: RANK ERROR above rank 1, LENGTH ERROR for
// a vector whose length is not 1, DOMAIN ERROR for a value that is not a
// whole number.
int32_t sc_single_number(wsoff object, Ws& ws);
// A condition: a single number that is 0 or 1 (DOMAIN ERROR otherwise).
bool sc_condition(wsoff object, Ws& ws);

// --- Skipping ----------------------------------------------------------------------

// Skips one block from the current statement: within a self-contained line
// to the next statement that begins with a middle or end keyword (`linecur`
// then stands at its end), else along the function's lines to the next line
// of the current structure's level (k, the line number, follows). Returns
// the token that begins the statement or line found.
uint8_t sc_skip_block(int32_t& k, Ws& ws);
// The next line after the stored line `l` (number k) of the running
// function at l's level: k follows, `before` is the line before it. 0 when
// none follows.
wsoff sc_next_at_level(wsoff l, int32_t& k, wsoff& before, const Ws& ws);
// An :ElseIf after a branch that has run: skips to the end of the :If.
int sc_elseif_redundant(Ws& ws);
// An :OrIf after a condition that held: the block is entered.
int sc_orif_redundant(Ws& ws);

// --- Continuation forms -------------------------------------------------------------

// Execution continues after line k / runs line k of the function.
int sc_continue_after_line(int32_t k, Ws& ws);
int sc_run_line(int32_t k, Ws& ws);
// After a skip within the line: runs the statement found / continues after
// it.
int sc_run_found(Ws& ws);
int sc_continue_after_found(Ws& ws);
// Ends the current line's structure after a skip: its record is cleared and
// execution continues after what the skip found.
int sc_clear_and_continue_after(int32_t k, Ws& ws);
// The false condition of :If, :ElseIf, :AndIf and :OrIf.
int sc_false_condition(Ws& ws);
// The next pass of a :For or :Repeat loop: back to the first statement or
// line of its body.
int sc_loop_back(wsoff record, Ws& ws);
// The next pass of a :While loop: its condition is tested again.
int sc_retest_while(wsoff record, Ws& ws);
// The record takes the value of the operand entry: an owned object is taken
// from the entry, a variable's value is copied (WS FULL when there is no
// room). Returns the object.
wsoff sc_record_takes(wsoff record, wsoff entry, Ws& ws);

// --- Handlers ------------------------------------------------------------------------

int sc_if(wsoff top, Ws& ws);
int sc_elseif(wsoff top, Ws& ws);
int sc_andif(wsoff top, Ws& ws);
int sc_orif(wsoff top, Ws& ws);
int sc_else(wsoff top, Ws& ws);
// :End, :EndIf, :EndFor, :EndWhile, :EndRepeat and :EndSelect.
int sc_end(wsoff top, Ws& ws);
int sc_select(wsoff top, Ws& ws);
int sc_case(wsoff top, Ws& ws);
// Whether the case value V selects the value S: V matches S, or for a
// :CaseList (`list`) of rank 1 an item of V equals S.
bool sc_case_matches(wsoff V, wsoff S, bool list, Ws& ws);
int sc_caselist(wsoff top, Ws& ws);
int sc_goto(wsoff top, Ws& ws);
int sc_return(wsoff top, Ws& ws);

}  // namespace zolt
