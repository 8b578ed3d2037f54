// The workspace context: one contiguous block per task, addressed by 32-bit
// offsets from its base. Fields are read and written through typed,
// memcpy-based accessors in the host's byte order; no raw pointer into the
// block may be kept across anything that can allocate (compaction moves
// objects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zolt {

using wsoff = uint32_t;  // byte offset from the workspace base

// A reference to a field of type T at some address inside the block.
template <class T>
class Ref {
  static_assert(std::is_trivially_copyable_v<T>);
  uint8_t* p_;

 public:
  explicit Ref(uint8_t* p) : p_(p) {}
  T get() const {
    T v;
    std::memcpy(&v, p_, sizeof v);
    return v;
  }
  operator T() const { return get(); }
  Ref& operator=(T v) {
    std::memcpy(p_, &v, sizeof v);
    return *this;
  }
  Ref& operator=(const Ref& o) { return *this = o.get(); }
  Ref& operator+=(T v) { return *this = T(get() + v); }
  Ref& operator-=(T v) { return *this = T(get() - v); }
  Ref& operator|=(T v) { return *this = T(get() | v); }
  Ref& operator&=(T v) { return *this = T(get() & v); }
  Ref& operator^=(T v) { return *this = T(get() ^ v); }
};

// A named field at a fixed offset of the block.
template <class T, wsoff Off>
struct Field {
  using type = T;
  static constexpr wsoff off = Off;
};

struct TaskState;  // per-task C++ state beside the block (task_state.h)

// Size of the task header that lies immediately below the workspace base.
inline constexpr uint32_t kHostAreaSize = 11384;

class Ws {
 public:
  uint8_t* base = nullptr;      // the workspace base; the host area lies below it
  TaskState* task = nullptr;    // the owning task's C++ state

  // Offsets are taken as signed 32-bit values, so that a place in the task
  // header below the base can be held in a 32-bit field too.
  uint8_t* p(wsoff off) const { return base + int32_t(off); }

  template <class T>
  Ref<T> at(wsoff off) const {
    return Ref<T>(p(off));
  }
  template <class T, wsoff O>
  Ref<T> operator[](Field<T, O>) const {
    return Ref<T>(base + O);
  }

  uint8_t u8(wsoff o) const { return *p(o); }
  int8_t i8(wsoff o) const { return int8_t(*p(o)); }
  uint16_t u16(wsoff o) const { return at<uint16_t>(o); }
  int16_t i16(wsoff o) const { return at<int16_t>(o); }
  uint32_t u32(wsoff o) const { return at<uint32_t>(o); }
  int32_t i32(wsoff o) const { return at<int32_t>(o); }
  void w8(wsoff o, uint8_t v) const { *p(o) = v; }
  void w16(wsoff o, uint16_t v) const { at<uint16_t>(o) = v; }
  void w32(wsoff o, uint32_t v) const { at<uint32_t>(o) = v; }

  // Fields of the task header, addressed by their (negative) distance from
  // the base, e.g. host<uint32_t>(11368) is the word at ws-11368.
  template <class T>
  Ref<T> host(uint32_t below) const {
    return Ref<T>(base - below);
  }
  uint8_t* host_p(uint32_t below) const { return base - below; }

  // Size of the workspace in bytes: the offset of the end of the block.
  uint32_t size() const { return host<uint32_t>(11368); }
};

// Kernel fields of the workspace. Where a word is also seen as bytes (the
// flags byte of `trapst`, the kind byte of `fnstate`), the view is defined on
// the word's value, never on the byte at its offset.
namespace wsf {
// image identification
inline constexpr Field<uint16_t, 0> wsversion{};
inline constexpr Field<uint8_t, 6> wsidlen{};
inline constexpr wsoff wsidtext = 7;
inline constexpr wsoff wskey = 18;

// scratch areas
inline constexpr wsoff fltwork = 56;  // to +175
inline constexpr Field<uint16_t, 56> hdrres{};
inline constexpr Field<uint16_t, 58> hdrlarg{};
inline constexpr Field<uint16_t, 60> hdrfn{};
inline constexpr Field<uint16_t, 62> hdrrarg{};
inline constexpr Field<uint16_t, 64> hdrmon{};
inline constexpr Field<uint16_t, 66> hdrlop{};
inline constexpr Field<uint16_t, 68> hdrrop{};
inline constexpr Field<uint16_t, 70> hdrkind{};
inline constexpr wsoff fmtbuf = 56;
inline constexpr Field<uint32_t, 96> sfnval{};
inline constexpr Field<uint8_t, 100> sfnkind{};
inline constexpr wsoff msgbuf = 156;  // to +254
// encode's loop state (in the message buffer, free while a primitive runs)
inline constexpr Field<uint32_t, 156> encnum{};    // radices per left column
inline constexpr Field<uint32_t, 160> encrlast{};  // offset of a column's last radix
inline constexpr Field<uint32_t, 164> enczlast{};  // offset of the result's last digit plane
inline constexpr Field<uint32_t, 168> enccol{};    // the current left column
inline constexpr Field<uint32_t, 172> encbase{};   // result offset of the column's block
inline constexpr Field<uint32_t, 176> encrel{};    // the current right element
inline constexpr Field<uint32_t, 180> enccols{};   // left columns
inline constexpr Field<uint32_t, 184> encplane{};  // elements per digit plane

// kernel fields
inline constexpr Field<int32_t, 256> libnum{};
inline constexpr Field<uint32_t, 260> synjmp{};
inline constexpr Field<uint32_t, 264> lexjmp{};
inline constexpr Field<uint16_t, 268> qet_major{};
inline constexpr Field<uint16_t, 270> qet_minor{};
inline constexpr Field<uint32_t, 272> rsltcnt{};
inline constexpr Field<uint32_t, 276> qen{};
inline constexpr Field<uint32_t, 280> opflags{};
inline constexpr Field<int16_t, 284> nestlim{};
inline constexpr Field<uint16_t, 286> errtok{};
inline constexpr Field<uint8_t, 296> sflags{};
inline constexpr Field<uint8_t, 297> lnflags{};
inline constexpr Field<uint8_t, 298> scstate{};
inline constexpr Field<uint32_t, 300> pkgwssize{};
inline constexpr Field<uint32_t, 304> loadwssize{};
inline constexpr Field<uint32_t, 308> stkbase{};
inline constexpr Field<uint32_t, 312> savetime{};
inline constexpr Field<uint32_t, 316> savedate{};
inline constexpr Field<uint32_t, 320> tfword{};  // cleared by the tokeniser for every line; the transfer-file code's
inline constexpr Field<uint32_t, 324> sitop{};
inline constexpr Field<uint32_t, 328> lclchain{};
inline constexpr Field<uint16_t, 332> curfn{};
inline constexpr Field<uint16_t, 334> istate{};
inline constexpr Field<uint32_t, 336> curline{};
inline constexpr Field<uint8_t, 340> lnkind{};
inline constexpr Field<int8_t, 342> tokcls{};
inline constexpr Field<uint8_t, 343> tokflg{};
inline constexpr Field<uint32_t, 344> tokval{};
inline constexpr Field<uint32_t, 348> stktop{};
inline constexpr Field<int32_t, 352> curlno{};
inline constexpr Field<uint32_t, 356> tokcnt{};
inline constexpr Field<uint32_t, 360> linecur{};
inline constexpr Field<uint32_t, 364> fnstate{};
inline constexpr Field<uint32_t, 368> trapst{};
inline constexpr Field<uint32_t, 372> lastline{};
inline constexpr wsoff qct = 378;  // flt80: +378 sign/exponent, +380 and +384 mantissa
inline constexpr Field<uint16_t, 388> errnum{};
inline constexpr Field<uint16_t, 390> errlno{};
inline constexpr Field<int16_t, 392> outcol{};
inline constexpr Field<int16_t, 394> markcol{};
inline constexpr Field<uint32_t, 396> outlines{};
inline constexpr Field<int16_t, 400> outsel{};
inline constexpr Field<uint8_t, 402> dflags{};
inline constexpr Field<uint8_t, 403> xflags{};
inline constexpr Field<uint32_t, 404> qrl{};
inline constexpr Field<uint32_t, 408> heaptop{};
inline constexpr Field<uint32_t, 412> lowfree{};
inline constexpr Field<uint32_t, 416> garbage{};
inline constexpr Field<uint16_t, 422> dfnstate{};  // definition-mode state (bits below)
inline constexpr Field<uint32_t, 432> kptr432{};
inline constexpr Field<uint16_t, 438> atnset{};
inline constexpr Field<uint32_t, 440> lnametop{};
inline constexpr Field<uint32_t, 444> lexsrc{};
inline constexpr Field<uint16_t, 448> atncnt{};
inline constexpr Field<uint16_t, 450> atnint{};
inline constexpr Field<uint32_t, 452> deadman{};
inline constexpr Field<uint32_t, 456> nestlo{};
inline constexpr Field<uint32_t, 460> nesthi{};
inline constexpr Field<uint32_t, 464> lwork{};
inline constexpr Field<uint32_t, 468> rwork{};
inline constexpr Field<uint8_t, 472> eflags{};
inline constexpr Field<uint8_t, 473> eflags2{};
inline constexpr Field<uint16_t, 474> tfmt{};
inline constexpr Field<int32_t, 476> confword{};  // the spare word of ⎕CONF item 7
inline constexpr Field<uint32_t, 508> capptr{};
inline constexpr wsoff argl = 512;  // left argctl; register L at +514
inline constexpr wsoff argr = 556;  // right argctl; register R at +558
inline constexpr wsoff argz = 600;  // result argctl; register Z at +602
inline constexpr wsoff regL = 514;
inline constexpr wsoff regR = 558;
inline constexpr wsoff regZ = 602;
inline constexpr Field<uint16_t, 644> xeqlevel{};
inline constexpr wsoff immlcl = 646;  // 12 bytes
inline constexpr wsoff redfields = 660;  // 20 bytes of reduce and scan:
inline constexpr Field<uint8_t, 660> redcode{};   // code byte of a primitive operand, 0 for another
inline constexpr Field<int8_t, 661> nwmode{};     // n-wise mode 0, 1, -1; a scan's forcing value
inline constexpr Field<uint16_t, 662> redaxis{};  // axis index x 4
inline constexpr Field<uint32_t, 664> redlen{};   // length along the axis
inline constexpr Field<uint32_t, 668> nwsize{};   // n-wise window size
inline constexpr Field<uint32_t, 672> redblk{};   // result elements per block
inline constexpr Field<uint32_t, 676> redskip{};  // index skip at the end of a block
inline constexpr wsoff savename = 680;   // 9 bytes: length and 8 characters
// definition of a function (the ∇ editor and fixing from text)
inline constexpr Field<uint32_t, 880> dfnlno{};    // current line number, packed decimal 4.4
inline constexpr Field<uint32_t, 884> dfninc{};    // its increment, packed decimal
inline constexpr Field<uint32_t, 888> dfnplace{};  // where the function's global value lies:
                                                   // its symbol entry or a saved-local record
inline constexpr Field<uint16_t, 892> dfnsym{};    // the function's symbol reference
inline constexpr Field<uint8_t, 894> fxcaller{};   // fixing from text: 0 ⎕FX, 1 editor, 2 transfer form
inline constexpr Field<uint8_t, 895> fxlock{};     // the fixed function is to be locked
inline constexpr Field<uint32_t, 896> fxplace{};   // a replaced name's place, 0 when none
inline constexpr Field<uint32_t, 900> fxvalue{};   // its previous value, owned by this word
inline constexpr Field<uint8_t, 904> fxkind{};     // its previous kind byte
// a transfer-form text being executed: the object its name held, kept aside
// until the text has run (put back when it fails)
inline constexpr Field<uint32_t, 908> tfplace{};   // the name's symbol entry, 0 when none
inline constexpr Field<uint32_t, 912> tfvalue{};   // its previous value, owned by this word
inline constexpr Field<uint8_t, 916> tfkind{};     // its previous kind byte
// What a save run from executed text said (its time stamp, and name, as the
// session was shown them): a character vector owned by this word while the
// image is written, so that a load gives the text the same; 0 otherwise
inline constexpr Field<uint32_t, 920> savesaid{};
inline constexpr Field<uint32_t, 936> primno{};
inline constexpr Field<uint32_t, 940> pendlen{};
inline constexpr Field<uint32_t, 944> pendline{};
inline constexpr Field<uint32_t, 948> shapebuf{};
inline constexpr Field<uint32_t, 952> axisbuf{};
inline constexpr Field<uint32_t, 956> protobuf{};
inline constexpr Field<uint32_t, 960> mulbuf{};    // the multiplier buffer of axis walks and indexing
inline constexpr Field<uint32_t, 964> ndxshape{};  // the result shape of bracket indexing
inline constexpr wsoff scratchptrs = 948;  // eight buffer fields, 948 ... 976
inline constexpr Field<int32_t, 980> garblim{};
// execute, ⎕EA and ⎕EC
inline constexpr Field<uint8_t, 984> xeqreq{};       // execute kind asked for by the entry (2, 3, 4)
inline constexpr Field<uint8_t, 985> xeqcall{};      // 1: the call was ⎕EC's
inline constexpr Field<uint16_t, 986> ecet_major{};  // ⎕ET pair of the ⎕EC result
inline constexpr Field<uint16_t, 988> ecet_minor{};
inline constexpr wsoff ecvalue = 990;                 // 6 bytes: the value slot of the ⎕EC result, a stack-shaped entry
inline constexpr Field<uint32_t, 996> echeap{};      // the heap top when the ⎕EC result was begun
// selective specification
inline constexpr Field<uint8_t, 1000> ssflags{};     // SelSpecFlag bits
inline constexpr Field<int32_t, 1004> pickitem{};    // the sub-array of a nested model last picked, -1 an element
inline constexpr Field<uint16_t, 1012> nsyms{};
inline constexpr Field<int16_t, 1014> symgrp{};
inline constexpr wsoff symtab = 1016;       // system-variable entries
inline constexpr wsoff usersyms = 1272;     // user entries
}  // namespace wsf

// trapst: its top byte holds the trap flags, its low 24 bits a line number
// plus 1.
enum TrapFlag : uint32_t {
  TRAP_EA = 0x01000000,    // an ⎕EA is active
  TRAP_EC = 0x02000000,    // an ⎕EC is active
  TRAP_ATTN = 0x04000000,  // attention was switched off for an ⎕EC: on again when it completes
  TRAP_TF = 0x08000000,    // resume ⎕TF after the trapped expression
  TRAP_LINE = 0x00ffffff,  // the trap line plus 1
};

// eflags bits of execute.
enum ExecFlag : uint8_t {
  EF_XEQLINE = 0x04,   // a line of executed text has been tokenised
  EF_XEQSETUP = 0x08,  // an execute level is being opened: the frame keeps the error state
};

// eflags2 bits of selective specification.
enum SelSpecState : uint8_t {
  ES_SELSPEC = 0x01,    // a selective-specification target is being evaluated
  ES_PICKSHORT = 0x02,  // `I⊃name` with a constant path: pick performs the assignment
  ES_PICKED = 0x04,     // the last primitive applied to the model was pick or first
};

// ssflags bits.
enum SelSpecFlag : uint8_t {
  SS_NESTED = 0x01,    // the model is nested: completion goes through enlist
  SS_ENCLOSED = 0x04,  // the assigned value was enclosed for a picked element
};

// sflags bit: an execute or ⎕EA has tokenised its line; the call's
// completion begins that line instead of collapsing the call.
inline constexpr uint8_t SESS_XEQLINE = 0x40;

// istate bits
enum IState : uint16_t {
  IS_NUMFMT = 0x0001,
  IS_EXEC = 0x0002,
  IS_DEFN = 0x0004,
  IS_NOSTOP = 0x0008,
  IS_REPORTED = 0x0010,
  IS_PARSING = 0x0020,
  IS_IMMED = 0x0040,
  IS_ATTN = 0x0080,
  IS_COPY = 0x0100,
  IS_OVERFLOW = 0x0200,
  IS_NADECL = 0x0400,
  IS_CAPTURE = 0x0800,
  IS_XEQ = 0x1000,
  IS_QQIN = 0x2000,
  IS_EVAL = 0x4000,
};

// dfnstate bits
enum DfnState : uint16_t {
  DS_OPEN = 0x0001,     // a definition is open
  DS_CLOSING = 0x0002,  // it is closed on this line
  DS_LOCK = 0x0004,     // opened or closed with ⍫
  DS_HEADER = 0x0008,   // a header was fixed on this line
  DS_TOPSUSP = 0x0100,  // the function is the one suspended at the top of the SI
  DS_ONSI = 0x0200,     // the function has frames on the SI
  DS_NEWHDR = 0x0400,   // the header of the suspended function was replaced
};

// The thread's current workspace, if the thread runs a task. Internal faults
// use it to take the task's system-error path instead of ending the process.
Ws* current_ws();
void set_current_ws(Ws* ws);

}  // namespace zolt
