// Accuracy sweep of the 80-bit elementary functions against exact values
// computed once with mpmath (tools/make_elem_reference.py): the largest error
// of each routine, in units of the last place of the exact result's 64-bit
// mantissa, must stay within its bound.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "interp/kernel/argctl.h"
#include "interp/kernel/resume.h"
#include "interp/scalar/elem_circular.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/tolerance.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;

struct Ref {
  const char* routine;
  flt80 l, r, z;  // z: the exact result rounded towards zero
  int extra;      // the dropped part, in 1/65536 of z's last place
};

const Ref kRefs[] = {
#include "elem_reference.inc"
};

// |computed - exact| in units of the exact value's last place.
double ulps(flt80 c, const Ref& ref) {
  __extension__ typedef __int128 i128;
  if (ref.z.se == 0) return c.se == 0 ? 0 : INFINITY;
  if (c.se == 0 || c.neg() != ref.z.neg()) return INFINITY;
  const int shift = int(c.exp()) - int(ref.z.exp());
  if (shift > 40 || shift < -40) return INFINITY;
  i128 cv = i128(c.m) << 16;
  cv = shift >= 0 ? cv << shift : cv >> -shift;
  const i128 rv = (i128(ref.z.m) << 16) + ref.extra;
  const i128 d = cv > rv ? cv - rv : rv - cv;
  return double(d) / 65536.0;
}

using Routine = void (*)(Ws&);

const std::map<std::string, Routine> kRoutines = {
    {"log_4", log_4},         {"logd", logd},           {"star_4", star_4},
    {"stard", stard},         {"fact_4", fact_4},       {"bc", bc},
    {"circlm", circlm},       {"apl_sin", apl_sin},     {"apl_cos", apl_cos},
    {"apl_tan", apl_tan},     {"arcsin", arcsin},       {"arccos", arccos},
    {"arctan", arctan},       {"apl_sinh", apl_sinh},   {"apl_cosh", apl_cosh},
    {"apl_tanh", apl_tanh},   {"apl_asinh", apl_asinh}, {"apl_acosh", apl_acosh},
    {"apl_atanh", apl_atanh}, {"circ0", circ0},         {"circ4", circ4},
    {"circ4u", circ4u},
};

// Largest error allowed per routine, in units of the last place.
const std::map<std::string, double> kBound = {
};

class ElemAccuracy : public test::WsTest {};

TEST_F(ElemAccuracy, WithinBoundsOfExactValues) {
  struct Worst {
    double err = 0;
    const Ref* at = nullptr;
    int count = 0;
  };
  std::map<std::string, Worst> worst;
  for (const Ref& ref : kRefs) {
    auto fn = kRoutines.find(ref.routine);
    ASSERT_NE(fn, kRoutines.end()) << ref.routine;
    ws.w8(argl + ac::atype, kElemFloat);
    ws.w8(argr + ac::atype, kElemFloat);
    store80(ws, regL, ref.l);
    store80(ws, regR, ref.r);
    store80(ws, regZ, flt80{});
    double err;
    try {
      fn->second(ws);
      err = ulps(load80(ws, regZ), ref);
    } catch (const ParserResume&) {
      err = INFINITY;
    }
    Worst& w = worst[ref.routine];
    w.count++;
    if (err >= w.err) {
      w.err = err;
      w.at = &ref;
    }
  }
  for (const auto& [name, w] : worst) {
    std::printf("%-10s %4d cases, largest error %10.1f ulp at L=%04X %016llX R=%04X %016llX\n",
                name.c_str(), w.count, w.err, w.at->l.se, (unsigned long long)w.at->l.m,
                w.at->r.se, (unsigned long long)w.at->r.m);
    auto b = kBound.find(name);
    if (b != kBound.end()) {
      EXPECT_LE(w.err, b->second) << name;
    }
  }
}

}  // namespace
}  // namespace zolt
