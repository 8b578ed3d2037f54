// State-indicator frames: the registers of an interrupted line saved on the
// execution stack while a defined function, an executed expression or
// evaluated input runs; their chain through `sitop` is the state indicator.
// Also the start of a line and the trace prefix.
#pragma once

#include <cstdint>
#include <utility>

#include "interp/kernel/ws.h"

namespace zolt {

// Layout of a 92-byte frame F (offsets from F; the link word is at F+88).
namespace sif {
inline constexpr wsoff type = 0;       // 16: localisation records less one, 1 for execute/input
inline constexpr wsoff deadman = 4;    // 32: saved pending temporary, owned by this slot
inline constexpr wsoff qet_major = 8;  // 16: saved ⎕ET (low 15 bits), 65535 when not saved
inline constexpr wsoff qet_minor = 10;
inline constexpr wsoff qht = 12;       // 22 bytes: saved tab table when ⎕HT is localised
inline constexpr wsoff qct = 34;       // 10 bytes: saved ⎕CT when localised
inline constexpr wsoff lclchain = 44;
inline constexpr wsoff curfn = 48;
inline constexpr wsoff istate = 50;
inline constexpr wsoff curline = 52;   // the line object, owned by this slot
inline constexpr wsoff lnkind = 56;    // 8: the execute kind of the level
inline constexpr wsoff tokcls = 58;    // token register; an object owned by F+58 (kind 2)
inline constexpr wsoff tokflg = 59;
inline constexpr wsoff tokval = 60;
inline constexpr wsoff stktop = 64;
inline constexpr wsoff curlno = 68;
inline constexpr wsoff tokcnt = 72;    // 16: low half
inline constexpr wsoff errtok = 74;
inline constexpr wsoff linecur = 76;   // top bit carries dflags 0x08
inline constexpr wsoff fnstate = 80;
inline constexpr wsoff trapst = 84;
inline constexpr wsoff link = 88;
inline constexpr uint32_t SIZE = 92;
inline constexpr uint16_t NOT_SAVED = 65535;
}  // namespace sif

// The fields of the frame, record, entry or object at `at`, read and
// written at constant offsets from one pointer (no address sum per field).
inline Ws view_at(const Ws w, wsoff at) { return Ws{w.p(at), w.task}; }

// Size of a localisation record below a frame.
inline constexpr uint32_t kLocalRecord = 12;
// fnstate top byte of an execute or input frame.
inline constexpr uint8_t kEvalFrameKind = 131;

// Whether a frame made now keeps the error state (⎕ET, the pending
// temporary) to give it back when it ends, and the error flags it leaves.
inline bool frame_keeps_error_state(const Ws& ws) {
  const uint8_t ef = ws[wsf::eflags];
  return (ef & 0x08) || (!(ef & 0x04) && (ws[wsf::istate] & IS_IMMED));
}
inline uint8_t eflags_after_frame(uint8_t ef) { return uint8_t((ef & 0x08) ? (ef & ~0x08) : (ef & ~0x0c)); }

// Makes a frame at the stack top and returns its offset; WS FULL when there
// is no room. (Compaction may run first: the caller finds again what it
// holds in the heap.)
wsoff build_si_entry(uint32_t reserve, uint32_t need, uint16_t type, Ws& ws);
// Pops the newest frame, restoring the registers saved in it; returns
// `curline` and gives the frame's type and offset.
wsoff quadus(uint16_t& type, wsoff& frame, Ws& ws);
// Pops the newest frame, but the error's ⎕ET and message (the pending
// temporary) stay as they are, in place of those the frame kept: an error
// leaving an execute level, or handed to a ⎕EA alternate. Gives the ⎕ET the
// frame would have put back.
std::pair<uint16_t, uint16_t> quadus_keeping_error(Ws& ws);
// The newest level (a ⎕EA alternate's, just opened) sees the error it
// replaces: the ⎕ET and message its frame kept from the level below become
// its own, and the frame keeps instead `below`, the ⎕ET the line that called
// ⎕EA had (with no message), for when the level ends.
void hand_error_to_level(std::pair<uint16_t, uint16_t> below, Ws& ws);
// Opens an execute frame (executed and trapped expressions).
void quadsu(Ws& ws);
// Clears `levels` levels of the state indicator (-1: all).
void siclr_n(int32_t levels, Ws& ws);
void siclr(Ws& ws);
// Starts executing a token line: `linsu` also makes it the current line.
void linsu(wsoff line, Ws& ws);
void linsusm(wsoff line, Ws& ws);
// Prints the trace prefix before traced output.
void tchdck(Ws& ws);

// Printed before trace output that continues a traced line: ⋄ and five
// blanks.
inline constexpr uint8_t _dimsp[6] = {96, 32, 32, 32, 32, 32};

}  // namespace zolt
