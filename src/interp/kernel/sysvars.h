// System variables: the parser's reference and assignment of class-14 names
// (system variables, ⎕, ⍞ and shared variables), the checks each system
// variable makes on assignment, the values built when one is referenced, and
// the near-integer rule by which single numbers are read.
#pragma once

#include <array>
#include <cstdint>

#include "interp/kernel/symtab.h"
#include "interp/kernel/ws.h"

namespace zolt {

// The symbol entries of the system variables (entry number = token / 2).
enum SysVar : uint16_t { SV_LX = 0, SV_IO, SV_PP, SV_PW, SV_RL, SV_CT, SV_HT, SV_FC, SV_PR, SV_CS };
inline constexpr uint16_t kSysVars = 10;

// Token bytes of the one-byte class-14 tokens.
inline constexpr uint8_t TOK_QUAD = 153;    // ⎕
inline constexpr uint8_t TOK_QQUAD = 59;    // ⍞

// ⎕PR's inline value when it is empty.
inline constexpr uint16_t kQprEmpty = 65535;

// The format-control characters used while ⎕FC has no value: .,*0_¯
inline constexpr std::array<uint8_t, 6> _qfc_default = {0x2E, 0x2C, 0x50, 0x30, 0x46, 0x40};

// The host tab table (36 bytes at sup_tabs): byte 0 set when any tab is set,
// from byte 4 five words mapping positions 1 to 160, position p being bit
// (p-1) mod 32 from the least significant of word (p-1) div 32.
namespace tabs {
inline constexpr uint32_t SIZE = 36;
inline constexpr wsoff flag = 0;
inline constexpr wsoff map = 4;
inline constexpr int32_t kPositions = 160;
}  // namespace tabs

inline wsoff sysvar_entry(SysVar v) { return wsf::symtab + 16u * v; }

// The 16-bit inline value of a system variable's entry.
inline int32_t sysvar_value(const Ws& ws, SysVar v) {
  return int16_t(ws.u32(sysvar_entry(v) + se::value) & 0xffff);
}
inline int32_t get_qio(const Ws& ws) { return sysvar_value(ws, SV_IO); }
inline int32_t get_qpp(const Ws& ws) { return sysvar_value(ws, SV_PP); }
inline int32_t get_qcs(const Ws& ws) { return sysvar_value(ws, SV_CS); }

// Adopts the object written at the heap top (`size` bytes, header included)
// and hands it to the entry-shaped place dest.
void adopt_at_heaptop(uint32_t size, wsoff dest, Ws& ws);

// True when the class-14 token in the entry (the register or a stack entry)
// is the one-byte ⎕ or ⍞ token rather than a symbol.
bool is_quad_token(wsoff entry, const Ws& ws);

// --- Parser actions ----------------------------------------------------------

// Reference to the class-14 token in the register; the parser's state (10,
// or the state of quad input).
int xsvref(Ws& ws);
// Assignment of the value entry `value` to the class-14 target in the
// register; the parser's state (9). The arrow is the entry above `value`.
int xsvspc(wsoff value, Ws& ws);
// ⎕FC without a value takes its default before an indexed assignment.
void qfc_default(Ws& ws);

// --- Values built on reference ------------------------------------------------
// Each builds a new object and hands it to the 6-byte entry `dest` (the token
// register or a stack entry): class 0x81, flags 0. WS FULL when there is no
// room.
void xqlx(wsoff dest, Ws& ws);
void xqio(wsoff dest, Ws& ws);
void xqpp(wsoff dest, Ws& ws);
void xqpw(wsoff dest, Ws& ws);
void xqrl(wsoff dest, Ws& ws);
void xqct(wsoff dest, Ws& ws);
void xqht(wsoff dest, Ws& ws);
void xqfc(wsoff dest, Ws& ws);
void xqpr(wsoff dest, Ws& ws);
void xqcs(wsoff dest, Ws& ws);
// The builder of system variable v.
void sysvar_read(SysVar v, wsoff dest, Ws& ws);

// --- Specification ---------------------------------------------------------------
// Each checks the value whose offset the word `slot` holds and stores it, or
// raises the error without changing the live value. Also used by ⎕TF and
// )IN fixing.
void xqlx_specified(wsoff slot, Ws& ws);
void xqio_specified(wsoff slot, Ws& ws);
void xqpp_specified(wsoff slot, Ws& ws);
void xqpw_specified(wsoff slot, Ws& ws);
void xqrl_specified(wsoff slot, Ws& ws);
void xqct_specified(wsoff slot, Ws& ws);
void xqht_specified(wsoff slot, Ws& ws);
void qfc_spec(wsoff slot, Ws& ws);
void xqpr_specified(wsoff slot, Ws& ws);
void xqcs_specified(wsoff slot, Ws& ws);
// The specification routine of system variable v.
void sysvar_specify(SysVar v, wsoff slot, Ws& ws);

// --- Numbers ------------------------------------------------------------------------

// The first element of a boolean, integer or floating-point array at `data`
// as a 32-bit integer (floating values by the near-integer rule); DOMAIN
// ERROR for other storage types or a value not near an integer in range.
int32_t getint(uint8_t type, wsoff data, Ws& ws);
// The near-integer rule for one double.
int32_t getin3(double d, Ws& ws);
// The same rule without the error: false when d is not near an integer in
// the 32-bit range.
bool near_int32(double d, int32_t& out);
// The single element of the object o (a scalar, or every dimension 1, else
// LENGTH ERROR) read by getint; DOMAIN ERROR when negative. Returns 1 when
// it is 0, else 0.
int xqintf(int32_t& out, wsoff o, Ws& ws);
// Sets position `pos` of the tab table at `table`: 1 to 160 set, 0 and
// above 160 are ignored, a negative position is DOMAIN ERROR.
void xqhtts(int32_t pos, wsoff table, Ws& ws);

}  // namespace zolt
