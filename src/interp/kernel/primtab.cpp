// The primitive table, transcribed once as rows and spread into the five
// 128-entry tables indexed by the primitive number.
#include "interp/kernel/primtab.h"

namespace zolt {

namespace {

// Short names that keep the rows narrow. VAL fills the mixed-form label of a valence the primitive
// lacks, such as monadic ⍱ or dyadic ⍎; NONE fills a label that does not apply, such as the slow
// routines of a non-scalar form.
constexpr uint32_t NONE = PL_NONE, VAL = PL_VALENCE;

// One primitive with everything the five tables hold about it, so that a change to a primitive is
// made in one place. The two valences are independent: row 81 (?) is scalar when monadic and mixed
// when dyadic.
struct PrimRow {
  // The index into all the tables, which is the token byte shifted right by one: ⍎ has token 0x31,
  // that is 49 = 2 x 24 + 1, hence row 24. It must stay below 128, and a repeated k would silently
  // let the later row win.
  uint8_t k;
  // Must not be 0 for a function, since the dispatchers raise SYNTAX ERROR on a zero word before
  // they look at a label.
  uint32_t flags;
  // A label becomes a function pointer in mixed_monadic_handler or mixed_dyadic_handler of
  // primdisp.cpp, so a new one needs a case there too; without it the look-up yields a null
  // handler.
  uint32_t mixed_monadic, mixed_dyadic;  // handler labels of non-scalar forms
  uint32_t slow_monadic, slow_dyadic;    // 80-bit element routines of scalar forms
};

// The functions (every other k has the flag word 0).
constexpr PrimRow kPrims[] = {
    {7, 0x360, PL_fhold_monadic, PL_fhld, NONE, NONE},             // ⍐
    {9, 0x360, PL_fdrop_monadic, PL_fdrd, NONE, NONE},             // ⍗
    {11, 0x360, PL_fread_monadic, PL_frdd, NONE, NONE},            // ⍇
    {12, 0x40, VAL, PL_fwrit, NONE, NONE},                         // ⍈
    {14, 0x90347, VAL, NONE, NONE, PL_noro},                       // ⍱
    {15, 0x90347, VAL, NONE, NONE, PL_nando},                      // ⍲
    {16, 0x68, PL_graded_monadic, PL_graded_dyadic, NONE, NONE},   // ⍒
    {17, 0x68, PL_gradeu_monadic, PL_gradeu_dyadic, NONE, NONE},   // ⍋
    {18, 0x80260, PL_revm, PL_rotd, NONE, NONE},                   // ⌽
    {19, 0x80260, PL_trans_monadic, PL_trans_dyadic, NONE, NONE},  // ⍉
    {20, 0x88260, PL_revm, PL_rotd, NONE, NONE},                   // ⊖
    {21, 0x10371, NONE, NONE, PL_log_4, PL_logd},                  // ⍟
    {22, 0x368, PL_NONCE, PL_NONCE, PL_NONCE, PL_NONCE},           // ⌶
    {24, 0x20, PL_xeq_monadic, VAL, NONE, NONE},                   // ⍎
    {25, 0x60, PL_fmt_monadic, PL_fmt_dyadic, NONE, NONE},         // ⍕
    {26, 0x88240, VAL, PL_expnd, NONE, NONE},                      // ⍀
    {27, 0x88240, VAL, PL_cmprs, NONE, NONE},                      // ⌿
    {30, 0x10369, NONE, NONE, PL_fact_4, PL_bc},                   // !
    {31, 0x370, PL_domino_monadic, PL_domdy, NONE, NONE},          // ⌹
    {32, 0x100e9, NONE, NONE, PL_sfillo_monadic, PL_sfillo},       // zero fill
    {35, 0x90345, VAL, NONE, NONE, PL_lto},                        // <
    {36, 0x90345, VAL, NONE, NONE, PL_lteo},                       // ≤
    {37, 0xb0045, VAL, NONE, NONE, PL_equalo},                     // =
    {38, 0x90345, VAL, NONE, NONE, PL_gto},                        // >
    {40, 0x92347, VAL, NONE, NONE, PL_oro},                        // ∨
    {41, 0x92347, VAL, NONE, NONE, PL_ando},                       // ∧
    {42, 0xb0045, VAL, NONE, NONE, PL_nequalo},                    // ≠
    {43, 0x10371, NONE, NONE, PL_divd_4, PL_divdd},                // ÷
    {44, 0x80060, PL_ravel, PL_catd, NONE, NONE},                  // ,
    {45, 0x12369, NONE, NONE, PL_rtoz, PL_plusd},                  // +
    {47, 0x80240, VAL, PL_cmprs, NONE, NONE},                      // /
    {61, 0x123e9, NONE, NONE, PL_multm, PL_multd},                 // ×
    {63, 0x80240, VAL, PL_expnd, NONE, NONE},                      // backslash
    {65, 0x40, VAL, PL_alpha, NONE, NONE},                         // ⍺
    {66, 0x348, VAL, PL_decode, NONE, NONE},                       // ⊥
    {68, 0x123e9, NONE, NONE, PL_minm, PL_mind},                   // ⌊
    {69, 0x80064, PL_enlist, PL_membership, NONE, NONE},           // ∊
    {73, 0x80068, PL_iota_monadic, PL_iotad, NONE, NONE},          // ⍳
    {77, 0x10369, NONE, NONE, PL_resm, PL_resd},                   // |
    {78, 0x348, VAL, PL_encode, NONE, NONE},                       // ⊤
    {79, 0x10371, NONE, NONE, PL_circlm, PL_circld},               // ○
    {80, 0x10369, NONE, NONE, PL_star_4, PL_stard},                // *
    {81, 0x3e9, NONE, PL_deal, PL_slow_roll, NONE},                // ?
    {82, 0x80260, PL_rho_monadic, PL_rhod, NONE, NONE},            // ⍴
    {83, 0x123e9, NONE, NONE, PL_maxm, PL_maxd},                   // ⌈
    {84, 0x80067, NONE, PL_without, PL_noto, NONE},                // ~
    {85, 0x80240, VAL, PL_drop, NONE, NONE},                       // ↓
    {88, 0x80260, PL_disclose_monadic, PL_pick, NONE, NONE},       // ⊃
    {89, 0x80260, PL_first, PL_taked, NONE, NONE},                 // ↑
    {90, 0x802e0, PL_enclose_monadic, PL_partition, NONE, NONE},   // ⊂
    {94, 0x90345, VAL, NONE, NONE, PL_gteo},                       // ≥
    {95, 0x10369, NONE, NONE, PL_minusm, PL_minusd},               // -
    {103, 0xe0, PL_depth_monadic, PL_match, NONE, NONE},           // ≡
    {105, 0x800c4, VAL, PL_findd, PL_NONCE, PL_NONCE},                     // ⍷
    {111, 0x80040, VAL, PL_squid_dyadic, NONE, NONE},              // ⌷
    {125, 0x88060, PL_ravel, PL_catd, NONE, NONE},                 // ⍪
};

// Codes that are no function but hold an error label in the label tables:
// ¨ ∩ _ ∘ ∪ ⍵ ⊢ ⊣ ≢ ⍸ ⌻ ⍂ ⍤ ⍥ and 126 (NONCE ERROR), : and ¯ (SYNTAX ERROR).
constexpr uint8_t kNonceCodes[] = {33, 67, 70, 74, 86, 87, 92, 104, 106, 107, 108, 109, 110, 124, 126};
// These codes get no flag word, so a call through the primitive dispatchers stops at the zero flag
// test before these labels are read.
constexpr uint8_t kSyntaxCodes[] = {62, 64};

// Names the PrimRow field that one call of build copies out.
enum class Col { Flags, MixedMonadic, MixedDyadic, SlowMonadic, SlowDyadic };

// Fills one table in three layers, each overwriting the one before: the default, the error codes,
// then the rows. Being consteval, it leaves constant data that is ready before any run-time
// initialisation.
consteval PrimWordTable build(Col col) {
  PrimWordTable t{};
  const bool labels = col != Col::Flags;
  for (auto& e : t) e = labels ? uint32_t(PL_NONE) : 0u;
  // The flag table skips this step, because a label stored there would be read as flag bits and
  // the code would no longer count as a non-function.
  if (labels) {
    for (uint8_t k : kNonceCodes) t[k] = PL_NONCE;
    for (uint8_t k : kSyntaxCodes) t[k] = PL_SYNTAX;
  }
  // For k = 81 the five calls store 0x3e9, PL_NONE, PL_deal, PL_slow_roll and PL_NONE at index 81
  // of their tables.
  for (const PrimRow& p : kPrims) {
    switch (col) {
      case Col::Flags: t[p.k] = p.flags; break;
      case Col::MixedMonadic: t[p.k] = p.mixed_monadic; break;
      case Col::MixedDyadic: t[p.k] = p.mixed_dyadic; break;
      case Col::SlowMonadic: t[p.k] = p.slow_monadic; break;
      case Col::SlowDyadic: t[p.k] = p.slow_dyadic; break;
    }
  }
  return t;
}

}  // namespace

const PrimWordTable _opflg = build(Col::Flags);
// This table and the next are turned into handler pointers once, at the first mixed call of their
// valence.
const PrimWordTable _prims_mixed_monadic = build(Col::MixedMonadic);
const PrimWordTable _prims_mixed_dyadic = build(Col::MixedDyadic);
const PrimWordTable _prims_scalar_monadic_slow = build(Col::SlowMonadic);
const PrimWordTable _prims_scalar_dyadic_slow = build(Col::SlowDyadic);

}  // namespace zolt
