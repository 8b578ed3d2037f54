// Dyadic typed loops with packed boolean results.
#include "interp/scalar/kernels_dyadic_bool.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/bool_word.h"
#include "interp/scalar/fastpath_vec.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/scalar/tolerant_dbl.h"

namespace zolt {

using namespace kern;

namespace {

// The word operations of `_prims_scalar_dyadic_b_bb` (l the left word, r the
// right word).
uint32_t word_op(uint32_t label, uint32_t l, uint32_t r) {
  switch (label) {
    case BB_OR: return bool_word<BB_OR>(l, r);
    case BB_NAND: return bool_word<BB_NAND>(l, r);
    case BB_AND: return bool_word<BB_AND>(l, r);
    case BB_NOR: return bool_word<BB_NOR>(l, r);
    case BB_EQ: return bool_word<BB_EQ>(l, r);
    case BB_NE: return bool_word<BB_NE>(l, r);
    case BB_GE: return bool_word<BB_GE>(l, r);
    case BB_LT: return bool_word<BB_LT>(l, r);
    case BB_GT: return bool_word<BB_GT>(l, r);
    case BB_LE: return bool_word<BB_LE>(l, r);
    default: _qnd_flow_error_trap();
  }
}

// Turns a label into a type, so that word_run is compiled with the operation built in and has no
// switch inside its loop.
template <uint32_t Label>
struct WordOp {
  static uint32_t apply(uint32_t l, uint32_t r) { return bool_word<Label>(l, r); }
};

// One of the four word loops: a single argument is its top bit spread over
// the whole word.
template <class Op, bool LAdv, bool RAdv>
void word_run(uint8_t* __restrict zp, const uint8_t* __restrict lp, const uint8_t* __restrict rp,
              size_t words) {
  // Both first words are read before the loop, whether or not the argument is single, so lp and rp
  // must each point to a readable word even when words is 0.
  const uint32_t l0 = spread_top(ldw(lp)), r0 = spread_top(ldw(rp));
  size_t i = 0;
  // Whole blocks come first, because a constant trip count is easy for the compiler to unroll or
  // vectorise; __restrict promises it that the result does not overlap the arguments.
  for (; i + kBlock <= words; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) {
      const size_t k = i + j;
      stw(zp + 4 * k, Op::apply(LAdv ? ldw(lp + 4 * k) : l0, RAdv ? ldw(rp + 4 * k) : r0));
    }
  for (; i < words; ++i)
    stw(zp + 4 * i, Op::apply(LAdv ? ldw(lp + 4 * i) : l0, RAdv ? ldw(rp + 4 * i) : r0));
}

template <class Op>
void word_loop(bool lsingle, bool rsingle, uint8_t* zp, const uint8_t* lp, const uint8_t* rp,
               size_t words) {
  if (lsingle && rsingle)
    word_run<Op, false, false>(zp, lp, rp, words);
  else if (lsingle)
    word_run<Op, false, true>(zp, lp, rp, words);
  else if (rsingle)
    word_run<Op, true, false>(zp, lp, rp, words);
  else
    word_run<Op, true, true>(zp, lp, rp, words);
}

// Exact comparison of integers (booleans taken as 0 and 1), left op right,
// by the label of `_prims_superopt_b_ii`.
bool exact_cmp(uint32_t label, int32_t a, int32_t b) {
  switch (label) {
    case SB_EQ: return a == b;
    case SB_NE: return a != b;
    case SB_GE: return a >= b;
    case SB_LT: return a < b;
    case SB_GT: return a > b;
    case SB_LE: return a <= b;
    default: _qnd_flow_error_trap();
  }
}

// The bits of a boolean word combined with a single integer: where the bit
// is 1 the result is `one`, where 0 it is `zero`.
uint32_t select_word(uint32_t w, bool one, bool zero) {
  // With one true and zero false the word comes back unchanged, with the two swapped it is
  // complemented, and with equal answers it is all ones or all zeros whatever w holds.
  return (w & (one ? ~0u : 0u)) | (~w & (zero ? ~0u : 0u));
}

// A boolean argument (advancing) compared with an integer argument (single
// when its step is 0), bit by bit; `bit_left` tells on which side the
// boolean stands. Right-hand words are taken only while elements remain.
int bit_vs_int(uint32_t label, bool bit_left, uint8_t*& z, uint8_t*& bits, uint8_t*& ints,
               uint32_t istep, uint32_t count) {
  auto cmp = [&](uint32_t bit, int32_t v) {
    return bit_left ? exact_cmp(label, int32_t(bit), v) : exact_cmp(label, v, int32_t(bit));
  };
  uint8_t* zp = z;
  uint8_t* bp = bits;
  uint8_t* ip = ints;
  if (istep == 0) {  // a single integer: whole words at a time
    const int32_t v = ldi(ip);
    // Against one integer a bit can give just two answers, so they are worked out once. For SB_LT
    // with the boolean on the left and v = 1, one is 1 < 1, false, and zero is 0 < 1, true, so
    // each result word is the complement of its boolean word.
    const bool one = cmp(1, v), zero = cmp(0, v);
    for (uint32_t done = 0; done < count; done += 32) {
      uint32_t w = select_word(ldw(bp), one, zero);
      bp += 4;
      // The first element is the top bit, so the mask keeps the high end: with count 40 the second
      // turn has 8 elements left and ~0u << 24 leaves the top 8 bits. The shift stays between 1
      // and 31, and zp is not advanced, which leaves the result cursor on the partial word.
      if (count - done < 32) {
        w &= ~0u << (32 - (count - done));  // unused bits 0, the word kept
        stw(zp, w);
      } else {
        stw(zp, w);
        zp += 4;
      }
    }
  } else {
    BitWriter out(zp);
    uint32_t word = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (i % 32 == 0) {
        word = ldw(bp);
        bp += 4;
      }
      out.put(cmp(bit_of(word, i % 32), ldi(ip)));
      ip += istep;
    }
    out.finish();
    zp = out.p;
  }
  z = zp;
  bits = bp;
  ints = ip;
  return 0;
}

using TolCmp = int (*)(double, double, double);
// A null result means that the label is no comparison; xdyxxb tests for it and declines before it
// has moved a cursor.
TolCmp tolerant_cmp(uint32_t label) {
  switch (label) {
    case TC_EQ: return equalff;
    case TC_NE: return nequalff;
    case TC_GT: return gtff;
    case TC_LT: return ltff;
    case TC_GE: return gteff;
    case TC_LE: return lteff;
    default: return nullptr;
  }
}

// The tolerant comparisons of two non-boolean numeric arguments (integers
// or doubles), 32 elements to a result word.
template <uint32_t Label, bool LFlt, bool RFlt>
void tolerant_run(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep, uint32_t rstep,
                  uint32_t count, double t, Ws& ws) {
  auto load = [](const uint8_t* p, bool flt) { return flt ? ldd(p) : double(ldi(p)); };
  uint8_t* zp = z;
  const uint8_t* lp = l;
  const uint8_t* rp = r;
  uint64_t done = 0;
  while (done < count) {
    const uint32_t k = count - done < 32 ? uint32_t(count - done) : 32;
    // Cleared on each turn, so the places past k in a short last run stay 0 and give 0 pad bits.
    alignas(8) uint8_t bits[32] = {};
    for (uint32_t j = 0; j < k; ++j) {
      const double a = load(lp + size_t(lstep) * j, LFlt), b = load(rp + size_t(rstep) * j, RFlt);
      if constexpr (Label == TC_EQ) bits[j] = uint8_t(equalff(a, b, t));
      if constexpr (Label == TC_NE) bits[j] = uint8_t(nequalff(a, b, t));
      if constexpr (Label == TC_GT) bits[j] = uint8_t(gtff(a, b, t));
      if constexpr (Label == TC_LT) bits[j] = uint8_t(ltff(a, b, t));
      if constexpr (Label == TC_GE) bits[j] = uint8_t(gteff(a, b, t));
      if constexpr (Label == TC_LE) bits[j] = uint8_t(lteff(a, b, t));
    }
    stw(zp, pack32(bits));
    lp += size_t(lstep) * k;
    rp += size_t(rstep) * k;
    poll_run(count, done, done + k, ws);
    done += k;
    // A short run leaves zp on its own word: count 70 gives runs of 32, 32 and 6, and zp ends 8
    // bytes on, at the third word.
    if (k == 32) zp += 4;
  }
  z = zp;
  l = const_cast<uint8_t*>(lp);
  r = const_cast<uint8_t*>(rp);
}

// Turns the run-time label into a template argument. False means that no loop ran and the cursors
// are as they were; xdyxxb calls it after tolerant_cmp has accepted the label, so the two switches
// must list the same labels.
template <bool LFlt, bool RFlt>
bool tolerant_typed(uint32_t label, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
                    uint32_t rstep, uint32_t count, double t, Ws& ws) {
  switch (label) {
    case TC_EQ: tolerant_run<TC_EQ, LFlt, RFlt>(z, l, r, lstep, rstep, count, t, ws); return true;
    case TC_NE: tolerant_run<TC_NE, LFlt, RFlt>(z, l, r, lstep, rstep, count, t, ws); return true;
    case TC_GT: tolerant_run<TC_GT, LFlt, RFlt>(z, l, r, lstep, rstep, count, t, ws); return true;
    case TC_LT: tolerant_run<TC_LT, LFlt, RFlt>(z, l, r, lstep, rstep, count, t, ws); return true;
    case TC_GE: tolerant_run<TC_GE, LFlt, RFlt>(z, l, r, lstep, rstep, count, t, ws); return true;
    case TC_LE: tolerant_run<TC_LE, LFlt, RFlt>(z, l, r, lstep, rstep, count, t, ws); return true;
    default: return false;
  }
}

}  // namespace

int xdybbb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t,
           uint32_t, uint32_t count, Ws&) {
  const uint32_t label = prim_label(_prims_scalar_dyadic_b_bb, primoff);
  const bool ls = kflags & KF_LEFT_SINGLE, rs = kflags & KF_RIGHT_SINGLE;
  const size_t words = bool_words(count);
  switch (label) {
    case BB_OR: word_loop<WordOp<BB_OR>>(ls, rs, z, l, r, words); break;
    case BB_NAND: word_loop<WordOp<BB_NAND>>(ls, rs, z, l, r, words); break;
    case BB_AND: word_loop<WordOp<BB_AND>>(ls, rs, z, l, r, words); break;
    case BB_NOR: word_loop<WordOp<BB_NOR>>(ls, rs, z, l, r, words); break;
    case BB_EQ: word_loop<WordOp<BB_EQ>>(ls, rs, z, l, r, words); break;
    case BB_NE: word_loop<WordOp<BB_NE>>(ls, rs, z, l, r, words); break;
    case BB_GE: word_loop<WordOp<BB_GE>>(ls, rs, z, l, r, words); break;
    case BB_LT: word_loop<WordOp<BB_LT>>(ls, rs, z, l, r, words); break;
    case BB_GT: word_loop<WordOp<BB_GT>>(ls, rs, z, l, r, words); break;
    case BB_LE: word_loop<WordOp<BB_LE>>(ls, rs, z, l, r, words); break;
    default: _qnd_flow_error_trap();
  }
  if (words == 0) return 0;
  z += 4 * words;
  // A single argument's cursor stays on its word, while an advancing one passes every word read,
  // the partial one included. With count 40 there are two words: an advancing l or r moves 8
  // bytes, and z moves 8 and then goes back 4 to rest on the partial word.
  if (!ls) l += 4 * words;
  if (!rs) r += 4 * words;
  if (count % 32) z -= 4;
  return 0;
}

int xdyiib(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
           uint32_t rstep, uint32_t count, Ws& ws) {
  // Label 0 marks a primitive without an integer comparison routine, and it is declined before a
  // cursor moves. Otherwise the routine's own return code is passed on.
  switch (prim_label(_prims_superopt_b_ii, primoff)) {
    case 0: return K_ELEMENT_PATH;
    case SB_EQ: return equal_b_ii(z, l, r, lstep, rstep, count, ws);
    case SB_NE: return nequal_b_ii(z, l, r, lstep, rstep, count, ws);
    case SB_GE: return gte_b_ii(z, l, r, lstep, rstep, count, ws);
    case SB_LT: return lt_b_ii(z, l, r, lstep, rstep, count, ws);
    case SB_GT: return gt_b_ii(z, l, r, lstep, rstep, count, ws);
    case SB_LE: return lte_b_ii(z, l, r, lstep, rstep, count, ws);
    default: _qnd_flow_error_trap();
  }
}

int xdybib(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws) {
  const uint32_t label = prim_label(_prims_superopt_b_ii, primoff);
  // The range test needs the labels from SB_EQ to SB_LE to be consecutive numbers; label 0 lies
  // below them and so takes the xdyxxb route as well.
  if (label < SB_EQ || label > SB_LE) return xdyxxb(kflags, primoff, z, l, r, lstep, rstep, count, ws);
  // The boolean is the right argument, so r goes in as the bits and l as the integers with its
  // step. The false keeps the integer as left operand, so 2 > bit is not turned into bit > 2.
  return bit_vs_int(label, false, z, r, l, lstep, count);
}

int xdyibb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws) {
  const uint32_t label = prim_label(_prims_superopt_b_ii, primoff);
  if (label < SB_EQ || label > SB_LE) return xdyxxb(kflags, primoff, z, l, r, lstep, rstep, count, ws);
  return bit_vs_int(label, true, z, l, r, rstep, count);
}

int xdyxxb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws) {
  // The storage types come from the workspace and not from the parameters, so its argument records
  // must describe the same arguments that l and r point into.
  const bool lbool = ws.u8(wsf::argl + ac::atype) == T_BOOL;
  const bool rbool = ws.u8(wsf::argr + ac::atype) == T_BOOL;
  const bool ls = kflags & KF_LEFT_SINGLE, rs = kflags & KF_RIGHT_SINGLE;
  uint8_t* zp = z;
  uint8_t* lp = l;
  uint8_t* rp = r;
  if (!(kflags & KF_LOGICAL)) {
    // Tolerant mode: each pair fetched as doubles and compared under ⎕CT.
    const double t = get_qct(ws);
    const uint32_t label = prim_label(_prims_scalar_dyadic_i_ff, primoff);
    const TolCmp cmp = tolerant_cmp(label);
    if (cmp == nullptr) return K_ELEMENT_PATH;
    if (!lbool && !rbool) {  // integers and doubles: a direct loop
      // An argument that is neither boolean nor T_FLT is read as an integer. tolerant_run moves
      // the caller's cursors itself, so the local copies are not written back on this route.
      const bool lf = ws.u8(wsf::argl + ac::atype) == T_FLT, rf = ws.u8(wsf::argr + ac::atype) == T_FLT;
      if (lf && rf) tolerant_typed<true, true>(label, z, l, r, lstep, rstep, count, t, ws);
      else if (lf) tolerant_typed<true, false>(label, z, l, r, lstep, rstep, count, t, ws);
      else if (rf) tolerant_typed<false, true>(label, z, l, r, lstep, rstep, count, t, ws);
      else tolerant_typed<false, false>(label, z, l, r, lstep, rstep, count, t, ws);
      return 0;
    }
    // A boolean steps by one bit here, an integer or double by its byte step; in the Boolean mode
    // below a boolean steps by 4, a whole word.
    const uint32_t lst = lbool ? (ls ? 0 : 1) : lstep;
    const uint32_t rst = rbool ? (rs ? 0 : 1) : rstep;
    int lpos = 31, rpos = 31;
    BitWriter out(zp);
    Countdown poll(count);
    for (uint32_t i = 0; i < count; ++i) {
      const double a = fetchl(lpos, int32_t(lst), lp, ws);
      const double b = fetchr(rpos, int32_t(rst), rp, ws);
      out.put(uint32_t(cmp(a, b, t)));
      poll.step(ws);
    }
    out.finish();
    zp = out.p;
  } else {
    // Boolean mode: runs of 32 elements fetched as packed words.
    const uint32_t lst = lbool ? (ls ? 0 : 4) : lstep;
    const uint32_t rst = rbool ? (rs ? 0 : 4) : rstep;
    // Signed and wider than count, so the last subtraction can go below zero and end the loop: a
    // count of 40 runs as 40, 8, -24.
    int64_t left = count;
    do {
      if (left % 65536 == 0) kernel_poll(uint64_t(count), ws);
      const int32_t n = int32_t(left < 32 ? left : 32);
      const uint32_t wl = fetchbl(int32_t(lst), n, lp, ws);
      const uint32_t wr = fetchbr(int32_t(rst), n, rp, ws);
      const uint32_t label = prim_label(_prims_scalar_dyadic_b_bb, primoff);
      // The test stands after the two fetches because they check the values first. As the label is
      // the same on each turn, a refusal comes on the first one, before a word is stored, and the
      // caller's cursors still hold their starting values.
      if (label < BB_EQ || label > BB_LE) return K_ELEMENT_PATH;
      stw(zp, word_op(label, wl, wr));
      zp += 4;
      left -= 32;
    } while (left > 0);
    if (count % 32) zp -= 4;
  }
  z = zp;
  l = lp;
  r = rp;
  return 0;
}

int xdyccb(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
           uint32_t rstep, uint32_t count, Ws& ws) {
  // Equality is computed in either case, and for ≠ the whole word is flipped afterwards. The flip
  // reaches the pad bits too: three equal pairs give three 0 bits followed by 29 ones.
  const uint32_t invert =
      prim_label(_prims_scalar_relational_integer, primoff) == RI_NE ? ~0u : 0u;
  uint8_t* zp = z;
  const uint8_t* lp = l;
  const uint8_t* rp = r;
  uint64_t done = 0;
  while (done < count) {
    const uint32_t k = count - done < 32 ? uint32_t(count - done) : 32;
    alignas(8) uint8_t t[32] = {};
    for (uint32_t j = 0; j < k; ++j) t[j] = lp[lstep * j] == rp[rstep * j];
    const uint32_t w = pack32(t) ^ invert;
    stw(zp, w);
    lp += lstep * k;
    rp += rstep * k;
    poll_run(count, done, done + k, ws);
    done += k;
    if (k == 32) zp += 4;
  }
  z = zp;
  l = const_cast<uint8_t*>(lp);
  r = const_cast<uint8_t*>(rp);
  return 0;
}

int xdyfalse(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*&, uint8_t*&, uint32_t,
             uint32_t, uint32_t count, Ws& ws) {
  if (kflags & KF_LOGICAL) domner(ws);
  // The qualified name is needed because the parameter primoff hides the function of the same
  // name. The fill covers whole words, so for ≠ the pad bits are 1 as well.
  const uint32_t fill = primoff == zolt::primoff(P_NE) ? ~0u : 0u;
  const size_t words = bool_words(count);
  for (size_t i = 0; i < words; ++i) stw(z + 4 * i, fill);
  z += 4 * words;
  if (count % 32) z -= 4;
  return 0;
}

}  // namespace zolt
