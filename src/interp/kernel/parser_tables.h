// The grammar of the parser as data: the syntax class of every one-byte token
// code and of every symbol kind, the binding strength between neighbouring
// classes, and the reduction to perform for each pair of classes on the top
// of the execution stack. Also the parser's states and its action labels.
#pragma once

#include <array>
#include <cstdint>

namespace zolt {

// The states of `syntax`: every action returns the state in which the parser
// goes on, and a resumption after an error names one.
enum ParserState : int {
  PS_DYCALL = 0,      // dyadic call of the entry below the top
  PS_MNCALL = 1,      // monadic call of the top entry
  PS_CALLDONE = 2,    // a call has left its result on the stack
  PS_DYPRIM = 3,      // dyadic primitive call on the entry below the top
  PS_BIND = 9,        // compare bindings, reduce or shift
  PS_PUSH = 10,       // resolve the token in the register and push it
  PS_FNLINE = 12,     // next line of the running defined function
  PS_BEGIN = 13,      // begin the line held in `lastline`
  PS_READ = 14,       // read the first token of a statement
  PS_EOL = 15,        // end of line
  PS_NEXTSTMT = 16,   // next statement
  PS_RESULT = 17,     // end of a statement that left something on the stack
  PS_LEAVE = 18,      // leave the parser
  PS_EMPTY = 19,      // first token read: test for an empty statement
};

// Reduction labels of `_syntab` (module x 256 + entry).
enum ActionLabel : uint32_t {
  A_XMNFN = 0x0d06,      // monadic call of a defined or system function
  A_XDYFN = 0x0d07,      // dyadic call of a defined or system function
  A_EMPTYIDX = 0x0e01,   // empty index position
  A_AXIS = 0x0e02,       // axis
  A_INDEX = 0x0e03,      // indexing
  A_UMNOP = 0x0f0d,      // defined monadic operator
  A_UDYOP = 0x0f0e,      // defined dyadic operator
  A_EACH = 0x0f0f,       // each
  A_PROD = 0x0f10,       // product set-up
  A_PRODRES = 0x0f11,    // product completion
  A_RDCE = 0x0f12,       // reduction-type operator
  A_NONCE = 0x1200,      // NONCE ERROR, ⎕ET 2 4
  A_SYNTAX24 = 0x1202,   // SYNTAX ERROR, ⎕ET 2 4
  A_SYNTAX22 = 0x1203,   // SYNTAX ERROR, ⎕ET 2 2
  A_SYNTAX21 = 0x1206,   // SYNTAX ERROR, ⎕ET 2 1
  A_SYNTAX23 = 0x1207,   // SYNTAX ERROR, ⎕ET 2 3
  A_LARG = 0x1229,       // bind a left argument
  A_NEST = 0x122a,       // strand
  A_MNDERFN = 0x122b,    // monadic call of a derived function
  A_DYDERFN = 0x122c,    // dyadic call of a derived function
  A_ASGN = 0x122d,       // assignment
  A_SHIFT = 0x122e,      // no reduction: shift
  A_MNPRIM = 0x122f,     // monadic primitive call
  A_DYPRIM = 0x1230,     // dyadic primitive call
  A_BRNCH = 0x123b,      // branch or control keyword
};

inline constexpr int kClasses = 23;       // syntax classes 0 to 22
inline constexpr int kBindingCols = 32;   // columns of a `_binding` row
inline constexpr int kSyntabCols = 24;    // columns of a `_syntab` row
inline constexpr uint8_t kNoClass = 128;  // a code or kind without class

// Syntax class of each one-byte token code (token byte >> 1).
extern const std::array<uint8_t, 128> _optran;
// Syntax class of a symbol token by the kind of its symbol.
extern const std::array<uint8_t, 16> _stran;
// Binding strength of class l standing immediately left of class r.
extern const std::array<std::array<uint8_t, kBindingCols>, kClasses> _binding;
// The same padded with rows of zeros to kBindingCols rows, so that two
// classes below 32 index it directly.
extern const std::array<std::array<uint8_t, kBindingCols>, kBindingCols> _binding_square;
// Reduction for the class of the stack top (row) and the entry below (column).
extern const std::array<std::array<uint32_t, kSyntabCols>, kClasses> _syntab;

// The flag word of each primitive code, `_opflg`, is in primtab.h.

// Table look-ups with classes outside the tables (the control entry of an
// operator frame has class 32) answering 0 and NONCE ERROR.
inline uint8_t binding(uint8_t l, uint8_t r) {
  return (l | r) < kBindingCols ? _binding_square[l][r] : 0;
}
inline uint32_t syntab(uint8_t t, uint8_t s) {
  return t < kClasses && s < kSyntabCols ? _syntab[t][s] : uint32_t(A_NONCE);
}
// The reduction of a pair whose binding is not 0 (both classes then lie
// inside the tables: every column of `_binding` past the last of `_syntab`
// is 0).
inline uint32_t syntab_bound(uint8_t t, uint8_t s) { return _syntab[t][s]; }

}  // namespace zolt
