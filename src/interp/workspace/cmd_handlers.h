// The system-command handlers the dispatcher calls. Each returns 0 or 12 as
// syscmd does; those marked never return on success.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Workspace commands.
[[noreturn]] void cclear_no_args(uint16_t flags, Ws& ws);
int cclear_args(uint32_t size, uint16_t flags, Ws& ws);  // returns only on failure
int csave_no_args(uint16_t flags, Ws& ws);
int csave_args(uint16_t flags, Ws& ws);
int cload_args(uint16_t flags, Ws& ws);                  // returns only on failure
int cdrop_args(uint16_t flags, Ws& ws);
int cwsid_no_args(uint16_t flags, Ws& ws);
int cwsid_args(uint16_t flags, Ws& ws);
int ccont_no_args(uint16_t flags, Ws& ws);               // returns only on failure
[[noreturn]] void coff_no_args(uint16_t flags, Ws& ws);
int clib_no_args(uint16_t flags, Ws& ws);
int clib_args(uint16_t flags, Ws& ws);
int csymb_no_args(uint16_t flags, Ws& ws);
int csymb_args(uint32_t n, uint16_t flags, Ws& ws);
int ccs_no_args(uint16_t flags, Ws& ws);
int ccs_args(uint32_t n, uint16_t flags, Ws& ws);

// Setting and utility commands.
int corig_no_args(uint16_t flags, Ws& ws);
int corig_args(uint32_t n, uint16_t flags, Ws& ws);
int cdigi_no_args(uint16_t flags, Ws& ws);
int cdigi_args(uint32_t n, uint16_t flags, Ws& ws);
int cwidt_no_args(uint16_t flags, Ws& ws);
int cwidt_args(uint32_t n, uint16_t flags, Ws& ws);
int ctab_no_args(uint16_t flags, Ws& ws);
int ctab_args(const uint8_t* text, uint32_t len, bool several, uint32_t first, uint16_t flags, Ws& ws);
int ctime_no_args(uint16_t flags, Ws& ws);
int cedit_no_args(uint16_t flags, Ws& ws);
int cedit_args(uint16_t flags, Ws& ws);
int cdisplay_args(uint32_t namelen, uint16_t flags, Ws& ws);
int chost_any_args(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);

// Name listings, groups, erase, the state indicator, )COPY and the transfer
// files: their handlers take the list text (name-list and workspace-name
// forms) or a number.
int ccopy_args(uint16_t flags, Ws& ws);
int ccopy_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cpcopy_args(uint16_t flags, Ws& ws);
int cpcopy_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cgroup_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cerase_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cfns_no_args(uint16_t flags, Ws& ws);
int cfns_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cvars_no_args(uint16_t flags, Ws& ws);
int cvars_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cgrps_no_args(uint16_t flags, Ws& ws);
int cgrps_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cgrp_args(uint32_t namelen, uint16_t flags, Ws& ws);
int cops_no_args(uint16_t flags, Ws& ws);
int cops_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cnms_no_args(uint16_t flags, Ws& ws);
int cnms_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int csi_no_args(uint16_t flags, Ws& ws);
int csi_args(uint32_t n, uint16_t flags, Ws& ws);
int csiv_no_args(uint16_t flags, Ws& ws);
int csiv_args(uint32_t n, uint16_t flags, Ws& ws);
int csis_no_args(uint16_t flags, Ws& ws);
int csis_args(uint32_t n, uint16_t flags, Ws& ws);
int csicl_no_args(uint16_t flags, Ws& ws);
int csicl_args(uint32_t n, uint16_t flags, Ws& ws);
int cin_args(uint16_t flags, Ws& ws);
int cin_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
int cout_args(uint16_t flags, Ws& ws);
int cout_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);
// )PIN: )IN that leaves every name that has a value as it is.
int cpin_args(uint16_t flags, Ws& ws);
int cpin_list(const uint8_t* text, uint32_t len, uint16_t flags, Ws& ws);

// Shared variables of the workspace retracted (brksh), and those of a
// workspace just loaded turned into names without value (lbsh).
void brksh(Ws& ws);
void lbsh(Ws& ws);
// The active workspace's identity from the parsed name, key and library;
// `copy_wsid_name` the name part alone.
void cmwsid(uint16_t flags, Ws& ws);
void copy_wsid_name(Ws& ws);
// Makes the time now the workspace's time stamp and prints it on a line.
void stamp_now(Ws& ws);
// Keyed lookup of a workspace: the typed key is tried with the mark that
// this system's workspaces carry, then without. `answer` 0 (no workspace),
// 1 (the key opens it) or -1; `key` is left in the form that matched. 0, or
// 12 after the lookup's own message.
int keyed_lookup(int32_t library, const uint8_t* name, uint8_t key[8], uint16_t flags,
                 int32_t& answer, Ws& ws);
// Prints "saved  " and the workspace's time stamp unless quiet.
void cptsvd(uint16_t flags, Ws& ws);

}  // namespace zolt
