// Reductions of a 10*7-element variable X as a line runs them: the parser's
// action builds the derived function f/ over the primitive, the derived
// call hands it to the reduce driver, the typed reduction kernel works the
// vector, and the completion collapses the call (`+/X`, `⌈/X` on integers,
// `∨/B` on booleans), beside the plain C++ loop over std::vector that
// computes the same value without the interpreter. Compare the Session and
// Plain times of one case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "host/host_services.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/operators.h"
#include "interp/workspace/supervisor.h"

namespace zolt {
namespace {

using namespace wsf;

constexpr uint32_t kWsSize = 256u * 1024 * 1024;
constexpr uint32_t kN = 10'000'000;

enum : uint8_t { kSlash = 47, kPlus = 45, kCeil = 83, kOr = 40 };

struct Bench {
  WsBlock block{kWsSize};
  uint16_t x = 0, b = 0;  // symbol references of X and B
  Bench() {
    install_host_services();
    set_current_ws(&block.ws());
    clear_ws_image(block.ws());
    Ws& ws = block.ws();
    std::mt19937 g(1);
    x = variable('x', T_INT, kN, [&](wsoff d) {
      for (uint32_t i = 0; i < kN; ++i) ws.at<int32_t>(d + 4 * i) = int32_t(g() % 2001) - 1000;
    });
    b = variable('b', T_BOOL, kN, [&](wsoff d) {
      // All zero: ∨/ reads the whole vector.
      for (uint32_t w = 0; w < (kN + 31) / 32; ++w) ws.w32(d + 4 * w, 0);
    });
  }
  // A variable of n elements named by one letter (internal code).
  template <class Fill>
  uint16_t variable(uint8_t letter, uint8_t type, uint32_t n, Fill fill) {
    Ws& ws = block.ws();
    const uint8_t name[1] = {letter};
    const wsoff entry = symbol_for(std::basic_string_view<uint8_t>(name, 1), ws);
    const wsoff dims = oprslt(n, 4, type, 0, ws);
    ws.w32(dims, n);
    fill(dims + 4);
    const wsoff o = dims - obj::dims;
    const wsoff se = symabs(entry);
    ws.w32(se + se::value, o);
    ws.w8(se + se::kind, K_VAR);
    set_owner(ws, o, se, OWN_SYM);
    ws[stktop] += ent::SIZE;  // the entry oprslt pushed
    return uint16_t(entry / 8);
  }
};
Bench& bench() {
  static Bench b;
  return b;
}

// f/V as the parser performs it: V, then the slash, then f are pushed; the
// action folds f/ into a derived function; the monadic call runs it and the
// completion leaves the result in V's place.
void session(benchmark::State& s, uint8_t k, bool boolean) {
  Bench& bn = bench();
  Ws& ws = bn.block.ws();
  const wsoff stack0 = ws[stktop];
  push_primer(ws);
  const wsoff top = ws[stktop];
  for (auto _ : s) {
    const wsoff v = push_entry(0, 0, 0, ws);
    set_entry_symref(ws, v, SC_VALUE, 0, boolean ? bn.b : bn.x);
    const wsoff op = push_entry(SC_REDOP, 0, uint32_t(2 * kSlash + 1) << 8, ws);
    (void)op;
    push_entry(SC_PRIM, 0, uint32_t(2 * k + 1) << 8, ws);
    do_xrdce(ws);
    int st = do_xmn_derfn(ws);
    while (st == 2) st = do_xmnopd(ws);
    benchmark::DoNotOptimize(ws.u32(ent_value(ws, ws[stktop]) + obj::dims));
    mgarb(ent_value(ws, ws[stktop]), ws);
    ws[stktop] = top;
  }
  ws[stktop] = stack0;
  s.SetItemsProcessed(int64_t(s.iterations()) * kN);
}

std::vector<int32_t> plain_ints() {
  std::mt19937 g(1);
  std::vector<int32_t> x(kN);
  for (auto& e : x) e = int32_t(g() % 2001) - 1000;
  return x;
}

void BM_PlusReduce_Session(benchmark::State& s) { session(s, kPlus, false); }
void BM_PlusReduce_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = plain_ints();
  for (auto _ : s) {
    int32_t acc = 0;
    for (int32_t e : x) acc += e;
    benchmark::DoNotOptimize(acc);
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kN);
}

void BM_MaxReduce_Session(benchmark::State& s) { session(s, kCeil, false); }
void BM_MaxReduce_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = plain_ints();
  for (auto _ : s) {
    int32_t acc = x[0];
    for (int32_t e : x) acc = std::max(acc, e);
    benchmark::DoNotOptimize(acc);
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kN);
}

void BM_OrReduce_Session(benchmark::State& s) { session(s, kOr, true); }
void BM_OrReduce_Plain(benchmark::State& s) {
  std::vector<uint32_t> w((kN + 31) / 32, 0);
  for (auto _ : s) {
    uint32_t acc = 0;
    for (uint32_t e : w) acc |= e;
    benchmark::DoNotOptimize(acc != 0);
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kN);
}

#define CASE(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)
CASE(BM_PlusReduce_Session);
CASE(BM_PlusReduce_Plain);
CASE(BM_MaxReduce_Session);
CASE(BM_MaxReduce_Plain);
CASE(BM_OrReduce_Session);
CASE(BM_OrReduce_Plain);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
