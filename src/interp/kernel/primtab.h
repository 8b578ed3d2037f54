// The primitive table: for each primitive number k (0 to 127) its flag word
// `_opflg`, the labels of its monadic and dyadic handlers when it is not a
// scalar function (`_prims_mixed_monadic`, `_prims_mixed_dyadic`) and the
// labels of its 80-bit element routines when it is
// (`_prims_scalar_monadic_slow`, `_prims_scalar_dyadic_slow`). All five are
// built from one list of rows.
#pragma once

#include <array>
#include <cstdint>

namespace zolt {

// Bits of the primitive flag word.
enum OpFlag : uint32_t {
  OF_SCALAR = 0x1,         // a scalar function (the monadic form when 0x20 is set)
  OF_LOGICAL = 0x2,        // arguments must be boolean
  OF_BOOLRES = 0x4,        // boolean result
  OF_FLOATRES = 0x10,      // float result; also the redo-in-float request
  OF_MONADIC = 0x20,       // a monadic form exists
  OF_DYADIC = 0x40,        // a dyadic form exists
  OF_MON_INT = 0x80,       // monadic form tries an integer result on a float argument
  OF_NOCHAR = 0x100,       // character arguments refused
  OF_NOCHAR_LEFT = 0x200,  // a character left argument refused
  OF_FIRSTAXIS = 0x8000,   // ⊖ ⌿ ⍀ ⍪
  OF_DY_SCALAR = 0x10000,  // the dyadic form is a scalar function
  OF_SIMPLIFY = 0x20000,   // = ≠: make an all-simple-scalar nested result simple
  OF_MODEL = 0x80000,      // may take a selective-specification model
};

// Labels of the handlers and of the executor's error actions.
enum PrimLabel : uint32_t {
  PL_NONE = 0x0300,     // not a function of this kind
  PL_NONCE = 0x1200,    // NONCE ERROR
  PL_SYNTAX = 0x1202,   // SYNTAX ERROR
  PL_VALENCE = 0x1204,  // VALENCE ERROR

  // mixed handlers
  PL_fwrit = 0x0b00,
  PL_fread_monadic = 0x0b1a,
  PL_fhold_monadic = 0x0b1b,
  PL_fdrop_monadic = 0x0b1c,
  PL_frdd = 0x0b1d,
  PL_fhld = 0x0b1e,
  PL_fdrd = 0x0b1f,
  PL_alpha = 0x0c01,
  PL_fmt_monadic = 0x0c04,
  PL_fmt_dyadic = 0x0c05,
  PL_domino_monadic = 0x0a01,
  PL_domdy = 0x0a02,
  PL_squid_dyadic = 0x0e04,
  PL_decode = 0x0f00,
  PL_encode = 0x0f01,
  PL_revm = 0x0f13,
  PL_cmprs = 0x1004,
  PL_expnd = 0x1005,
  PL_xeq_monadic = 0x1011,
  PL_enlist = 0x1012,
  PL_without = 0x1013,
  PL_iota_monadic = 0x1015,
  PL_rho_monadic = 0x1016,
  PL_ravel = 0x1017,
  PL_enclose_monadic = 0x1018,
  PL_depth_monadic = 0x1019,
  PL_iotad = 0x101a,
  PL_rhod = 0x101b,
  PL_catd = 0x101c,
  PL_deal = 0x101d,
  PL_membership = 0x101e,
  PL_partition = 0x101f,
  PL_match = 0x1020,
  PL_findd = 0x1021,
  PL_drop = 0x1300,
  PL_disclose_monadic = 0x1305,
  PL_first = 0x1306,
  PL_trans_monadic = 0x1307,
  PL_gradeu_monadic = 0x1308,
  PL_graded_monadic = 0x1309,
  PL_pick = 0x130a,
  PL_taked = 0x130b,
  PL_rotd = 0x130c,
  PL_trans_dyadic = 0x130d,
  PL_graded_dyadic = 0x130e,
  PL_gradeu_dyadic = 0x130f,

  // 80-bit element routines, dyadic
  PL_nequalo = 0x112a,
  PL_stard = 0x1141,
  PL_minusd = 0x1142,
  PL_plusd = 0x1143,
  PL_divdd = 0x1145,
  PL_equalo = 0x1146,
  PL_resd = 0x1147,
  PL_sfillo = 0x1148,
  PL_multd = 0x1149,
  PL_oro = 0x114a,
  PL_nando = 0x114b,
  PL_ando = 0x114c,
  PL_noro = 0x114d,
  PL_gteo = 0x114e,
  PL_lto = 0x114f,
  PL_gto = 0x1150,
  PL_lteo = 0x1151,
  PL_maxd = 0x1152,
  PL_mind = 0x1153,
  PL_logd = 0x1154,
  PL_bc = 0x1155,
  PL_circld = 0x1156,

  // 80-bit element routines, monadic
  PL_rtoz = 0x100c,
  PL_slow_roll = 0x1014,
  PL_divd_4 = 0x1144,
  PL_sfillo_monadic = 0x1157,
  PL_multm = 0x1158,
  PL_minusm = 0x1159,
  PL_noto = 0x115a,
  PL_maxm = 0x115b,
  PL_minm = 0x115c,
  PL_log_4 = 0x115d,
  PL_star_4 = 0x115e,
  PL_resm = 0x115f,
  PL_fact_4 = 0x1160,
  PL_circlm = 0x1161,
};

using PrimWordTable = std::array<uint32_t, 128>;

// The primitive number k of a function entry's token byte 2k+1.
constexpr uint8_t prim_number(uint8_t token) { return uint8_t(token >> 1); }

extern const PrimWordTable _opflg;
extern const PrimWordTable _prims_mixed_dyadic;
extern const PrimWordTable _prims_mixed_monadic;
extern const PrimWordTable _prims_scalar_dyadic_slow;
extern const PrimWordTable _prims_scalar_monadic_slow;

}  // namespace zolt
