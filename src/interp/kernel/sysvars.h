// System variables: the parser's reference and assignment of class-14 names
// (system variables, ⎕, ⍞ and shared variables), and the inline values of
// the fixed entries.
#pragma once

#include <cstdint>

#include "interp/kernel/symtab.h"
#include "interp/kernel/ws.h"

namespace zolt {

// The symbol entries of the system variables (entry number = token / 2).
enum SysVar : uint16_t { SV_LX = 0, SV_IO, SV_PP, SV_PW, SV_RL, SV_CT, SV_HT, SV_FC, SV_PR, SV_CS };

// The 16-bit inline value of a system variable's entry.
inline int32_t sysvar_value(const Ws& ws, SysVar v) {
  return int16_t(ws.u32(wsf::symtab + 16u * v + se::value) & 0xffff);
}
inline int32_t get_qio(const Ws& ws) { return sysvar_value(ws, SV_IO); }
inline int32_t get_qpp(const Ws& ws) { return sysvar_value(ws, SV_PP); }
inline int32_t get_qcs(const Ws& ws) { return sysvar_value(ws, SV_CS); }

// Reference to the class-14 token in the register; the parser's state.
int xsvref(Ws& ws);
// Assignment to the class-14 token in the register; the parser's state.
int xsvspc(Ws& ws);
// ⎕FC without a value takes its default before an indexed assignment.
void qfc_default(Ws& ws);

}  // namespace zolt
