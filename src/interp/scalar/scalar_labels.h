// Labels of the scalar layer: the internal codes of the scalar primitives,
// the type-table labels that name the typed kernels, the operation labels of
// the typed primitive tables, and the kernels' result codes and signatures.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Internal character codes of the scalar primitives. The primitive offset,
// the index of a primitive's entries in the 128-entry tables, is 4 × code.
enum PrimCode : uint8_t {
  P_NOR = 14,
  P_NAND = 15,
  P_LOG = 21,
  P_FACT = 30,
  P_FILL = 32,  // the fill function: no glyph, result always 0
  P_LT = 35,
  P_LE = 36,
  P_EQ = 37,
  P_GT = 38,
  P_OR = 40,
  P_AND = 41,
  P_NE = 42,
  P_DIV = 43,
  P_PLUS = 45,
  P_TIMES = 61,
  P_FLOOR = 68,
  P_MAG = 77,
  P_CIRCLE = 79,
  P_STAR = 80,
  P_ROLL = 81,
  P_CEIL = 83,
  P_NOT = 84,
  P_GE = 94,
  P_MINUS = 95,
};
constexpr uint32_t primoff(PrimCode c) { return 4u * c; }

// Type-table labels (module 8) of the typed kernels, as `_xmnoptab`,
// `_xdyoptab` and `_xrdoptab` hold them.
enum KernelLabel : uint16_t {
  L_xdybbb = 0x0802,
  L_xdybbi = 0x0803,
  L_xdyibi = 0x0804,
  L_xdyiii = 0x0805,
  L_xdyfalse = 0x0806,
  L_xdyccb = 0x0807,
  L_xdybii = 0x0808,
  L_xdyiib = 0x0809,
  L_xmnbb = 0x080a,
  L_xmnbi = 0x080b,
  L_xmnxb = 0x080c,
  L_xmnii = 0x080d,
  L_xmnbf = 0x0829,
  L_xmnif = 0x082a,
  L_xmnfi = 0x082b,
  L_xmnff = 0x082c,
  L_xdybib = 0x082e,  // or xdyiib for a single right boolean
  L_xdyxxb = 0x0830,
  L_xdyibb = 0x0832,  // or xdyiib for a single left boolean
  L_xdyiif = 0x0834,
  L_xdyiff = 0x0835,
  L_xdyfif = 0x0837,
  L_xdyfff = 0x0838,
  L_xdybbf = 0x0839,
  L_xdybif = 0x083a,
  L_xdybff = 0x083b,
  L_xdyibf = 0x083c,
  L_xdyfbf = 0x083d,
  L_xrdbi = 0x0840,
  L_xrdii = 0x0841,
  L_xrdif = 0x0842,
  L_xrdff = 0x0843,
  L_xrdbb = 0x0844,
};

// Operations of `_prims_scalar_monadic_i_i`.
enum MonIntOp : uint32_t {
  MI_ROLL = 0x1000,
  MI_FILL = 0x1101,
  MI_SIGNUM = 0x1102,
  MI_IDENT = 0x1103,
  MI_NEG = 0x1104,
  MI_CEIL = 0x1105,
  MI_FLOOR = 0x1106,
  MI_MAG = 0x1107,
  MI_FACT = 0x1199,  // factfm
};

// Operations of `_prims_scalar_monadic_f_f`.
enum MonFltOp : uint32_t {
  MF_FILL = 0x1174,
  MF_SIGNUM = 0x1176,
  MF_IDENT = 0x1178,
  MF_NEG = 0x117a,
  MF_FLOOR = 0x1182,  // minffm
  MF_CEIL = 0x1184,   // maxffm
  MF_LOG = 0x1186,    // logffm
  MF_EXP = 0x1188,    // starffm
  MF_MAG = 0x118a,
  MF_PITIMES = 0x118c,  // circlffm
  MF_ROLL = 0x118f,
  MF_RECIP = 0x1196,
};

// Element routines of `_prims_scalar_dyadic_i_ii`.
enum DyIntOp : uint32_t {
  DI_FILL = 0x1108,   // sfillfi
  DI_TIMES = 0x1109,  // multfd
  DI_PLUS = 0x110a,   // plusdf
  DI_MINUS = 0x110b,  // minusf
  DI_MAX = 0x110c,    // maxfd
  DI_MIN = 0x110d,    // minfd
  DI_RES = 0x110e,    // resfd
  DI_POW = 0x1198,    // starfd
  DI_BINOM = 0x119a,  // factfd
};

// Element operations of `_prims_scalar_dyadic_f_ff`.
enum DyFltOp : uint32_t {
  DF_FILL = 0x1173,
  DF_TIMES = 0x1175,
  DF_PLUS = 0x1177,
  DF_MINUS = 0x1179,
  DF_MIN = 0x1181,
  DF_MAX = 0x1183,
  DF_LOG = 0x1185,     // logffd
  DF_POW = 0x1187,     // starffd
  DF_RES = 0x1189,     // resffd
  DF_CIRCLE = 0x118b,  // circlffd
  DF_DIV = 0x1195,
};

// Tolerant comparisons of `_prims_scalar_dyadic_i_ff`.
enum TolCmpOp : uint32_t {
  TC_EQ = 0x117b,  // equalff
  TC_NE = 0x117c,  // nequalff
  TC_GT = 0x117d,  // gtff
  TC_LT = 0x117e,  // ltff
  TC_GE = 0x117f,  // gteff
  TC_LE = 0x1180,  // lteff
};

// Word operations of `_prims_scalar_dyadic_b_bb`.
enum BoolOp : uint32_t {
  BB_OR = 0x110f,
  BB_NAND = 0x1110,
  BB_AND = 0x1111,
  BB_NOR = 0x1112,
  BB_EQ = 0x1113,
  BB_NE = 0x1114,
  BB_GE = 0x1115,
  BB_LT = 0x1116,
  BB_GT = 0x1117,
  BB_LE = 0x1118,
};

// Integer relations of `_prims_scalar_relational_integer`.
enum RelIntOp : uint32_t {
  RI_EQ = 0x1119,
  RI_NE = 0x111a,
  RI_GE = 0x111b,
  RI_LT = 0x111c,
  RI_GT = 0x111d,
  RI_LE = 0x111e,
};

// Whole-vector integer routines of `_prims_superopt_i_ii`.
enum SuperIntOp : uint32_t {
  SI_TIMES = 0x111f,  // mult_i_ii
  SI_PLUS = 0x1120,   // plus_i_ii
  SI_MINUS = 0x1121,  // minus_i_ii
  SI_MAX = 0x1122,    // max_i_ii
  SI_MIN = 0x1123,    // min_i_ii
};

// Whole-vector integer comparisons of `_prims_superopt_b_ii`.
enum SuperCmpOp : uint32_t {
  SB_EQ = 0x1124,  // equal_b_ii
  SB_NE = 0x1125,  // nequal_b_ii
  SB_GE = 0x1126,  // gte_b_ii
  SB_LT = 0x1127,  // lt_b_ii
  SB_GT = 0x1128,  // gt_b_ii
  SB_LE = 0x1129,  // lte_b_ii
};

// Whole-vector double routines of `_prims_superopt_f_ff`.
enum SuperFltOp : uint32_t {
  SF_TIMES = 0x1190,  // mult_f_ff
  SF_PLUS = 0x1191,   // plus_f_ff
  SF_MINUS = 0x1192,  // minus_f_ff
  SF_MAX = 0x1193,    // max_f_ff
  SF_MIN = 0x1194,    // min_f_ff
  SF_DIV = 0x1197,    // divd_f_ff
};

// What a typed kernel answers.
enum KernelCode : int {
  K_DONE = 0,            // every element stored
  K_REDO_FLOAT = 4,      // an integer result does not fit: redo with a float result
  K_VEC_OVERFLOW = 8,    // the same, from the whole-vector integer routines
  K_ELEMENT_PATH = -1,   // no loop for this primitive: nothing stored
};

// Kernel flag word bits (right flags in bits 0-7, left flags or the top byte
// of the primitive flag word in 8-15, the low half of the primitive flag
// word in 16-31).
inline constexpr uint32_t KF_RIGHT_SINGLE = 0x80;
inline constexpr uint32_t KF_LEFT_SINGLE = 0x8000;
inline constexpr uint32_t KF_LOGICAL = 0x20000;

// Signatures. Cursors are the caller's data pointers (into the workspace,
// valid while nothing allocates), read and written through and left
// advanced; steps are bytes between elements, 0 for a single element.
using MonadicKernel = int (*)(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r,
                              uint32_t rstep, uint32_t count, Ws& ws);
using DyadicKernel = int (*)(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l,
                             uint8_t*& r, uint32_t lstep, uint32_t rstep, uint32_t count,
                             Ws& ws);
using ReduceKernel = int (*)(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride,
                             uint32_t primoff, uint8_t* z, const uint8_t* a, Ws& ws);

}  // namespace zolt
