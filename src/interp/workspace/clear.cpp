// Clearing the workspace: the clear image and the clear call.
#include <cstring>

#include "interp/kernel/heap.h"
#include "interp/kernel/intent.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/unsaved_work.h"
#include "interp/workspace/whole_command.h"

namespace zolt {

using namespace wsf;

namespace {

// Builds an empty workspace image in place and runs the clear call around it. The call first ends
// what the old workspace had under way and resets the attention state, then has the image rebuilt,
// then reports. The rebuild zeroes the header, symbol table and heap start before it fills in
// defaults, so a field not set afterwards stays zero.
constexpr uint8_t kQuadCode = 76;

// The ten system-variable entries of a clear workspace: ⎕ and two letters
// (internal code), value word, kind 5, name length 3.
struct ClrSym {
  uint8_t c1, c2;
  uint32_t value;
};
constexpr ClrSym _clrsym[10] = {
    {'l', 'x', 0},  {'i', 'o', 1}, {'p', 'p', 10}, {'p', 'w', 80}, {'r', 'l', 0},
    {'c', 't', 0},  {'h', 't', 0}, {'f', 'c', 0},  {'p', 'r', 0},  {'c', 's', 0},
};

}  // namespace

// Each slot gets its offset before the step down, so slot 0 holds scratch0 and slot 2 holds
// scratch0 less the first two sizes.
void setup_wstmp_rhos(Ws& ws) {
  uint32_t below = th::scratch0;
  for (int i = 0; i < 8; i++) {
    ws.w32(scratchptrs + 4 * i, th::hostoff(below));
    below -= th::kScratchSizes[i];
  }
}

void clear_ws_image(Ws& ws) {
  const uint32_t size = ws.size();
  // What is kept about objects by their place belongs to the image gone.
  ++heap_moves;
  std::memset(ws.p(0), 0, 17692);
  static const char kName[12] = {8, 'c', 'l', 'e', 'a', 'r', ' ', 'w', 's', ' ', ' ', ' '};
  std::memcpy(ws.p(wsidlen.off), kName, sizeof kName);
  ws[atncnt] = 50;
  ws[atnint] = 50;
  ws[istate] = IS_IMMED;
  ws.w16(qct, 0x3FD3);
  ws.w32(qct + 2, 0xE12E1342);
  ws.w32(qct + 6, 0x4BB40E10);
  ws[qrl] = 16807;
  ws[atnset] = 1;
  ws[nsyms] = 1026;
  // The load check wants 26 times this spacing below the symbol count: 26 × 38 = 988, under 1026.
  ws[symgrp] = 38;
  for (int i = 0; i < 10; i++) {
    const wsoff e = symtab + 16 * i;
    const uint8_t name[3] = {kQuadCode, uint8_t(_clrsym[i].c1), uint8_t(_clrsym[i].c2)};
    ws.w32(e + se::name, get_sname_as_integer(3, name));
    ws.w32(e + se::value, _clrsym[i].value);
    ws.w8(e + se::kind, K_SYSVAR);
    ws.w8(e + se::namelen, 3);
  }
  std::memcpy(ws.host_p(th::fileext), ".aws", 4);
  ws[synjmp] = th::hostoff(th::synbuf);
  ws[lexjmp] = th::hostoff(th::lexbuf);
  // An empty stack is one zero word at size - 4. The state-indicator chain ends at that word, and
  // loading takes sitop equal to stkbase - 4 as no frames.
  ws[stkbase] = size;
  ws[sitop] = size - 4;
  ws[stktop] = size - 4;
  ws.w32(size - 4, 0);
  ws[heaptop] = 17692;
  ws[lnflags] = 0;
  set_uncollected_garbage_limit(ws);
  setup_wstmp_rhos(ws);
  // Nine bytes are the length byte 8 and the eight characters after it.
  std::memcpy(ws.p(savename), ws.p(wsidlen.off), 9);
  std::memcpy(ws.host_p(th::activename), ws.p(wsidlen.off), 9);
  // Entries 3 and 8, ⎕PW and ⎕PR, take the task's settings over the table's 80 and 0. The
  // half-words are sign-extended, so -1 would become 0xFFFFFFFF.
  ws.w32(symtab + 16 * 3 + se::value, uint32_t(ws.host<int16_t>(th::printwidth).get()));
  ws.w32(symtab + 16 * 8 + se::value, uint32_t(ws.host<int16_t>(th::promptrepl).get()));
  ws[tfmt] = ws.host<uint16_t>(th::timefmt);
}

void sup_clear(Ws& ws) {
  // 1. and 2.
  end_whole_commands(ws);
  tidy_on_clear(ws);
  ws.host<int16_t>(th::attncount) = 0;
  ws.host<int16_t>(th::attnswitch) = 0;
  ws[istate] &= uint16_t(~IS_ATTN);
  set_attention(0, ws);
  // 3. to 6.
  clear_ws_image(ws);
  note_workspace_saved(ws);
  // 7. A task that is to load a workspace starts without a message.
  if (ws.host<uint8_t>(th::startflags) & th::START_LOADWS) {
    // Dropped once used, so that a later clear reports normally unless the flag is set again.
    ws.host<uint8_t>(th::startflags) &= uint8_t(~th::START_LOADWS);
    sup_attn(1, ws);
    inten_runtime(ws);
  }
  // 8.
  atntrp(ws);
  sysmsgout("clear ws", ws);
  new_wsid(ws);
  sup_attn(1, ws);
  intptr(ws);
}

void my_clear(Ws& ws) { sup_clear(ws); }

}  // namespace zolt
