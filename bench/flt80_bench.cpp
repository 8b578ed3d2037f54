// Micro-benchmark of the 80-bit software arithmetic: the cost of one element
// routine (add, multiply, divide) on the registers L, R and Z, and of the
// core operations on values.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "interp/kernel/task_state.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/flt80.h"

namespace {

using namespace zolt;

// Times 80-bit arithmetic at two levels over one shared table of 1024 operand pairs, made from
// doubles with a fixed seed. element_routine goes through a workspace, storing each pair in regL
// and regR before the call, so those stores count in its time. core_operation passes the values
// directly, so the gap between a plusd and an add80 time includes the cost of the registers.
struct Operands {
  std::vector<flt80> l, r;
  Operands() {
    std::mt19937_64 g(42);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (int i = 0; i < 1024; i++) {
      l.push_back(fltdbl(d(g)));
      r.push_back(fltdbl(d(g)));
    }
  }
};

const Operands& operands() {
  static const Operands ops;
  return ops;
}

template <void (*Routine)(Ws&)>
void element_routine(benchmark::State& state) {
  WsBlock block(64 * 1024);
  Ws& ws = block.ws();
  const Operands& ops = operands();
  size_t i = 0;
  for (auto _ : state) {
    store80(ws, wsf::regL, ops.l[i]);
    store80(ws, wsf::regR, ops.r[i]);
    Routine(ws);
    benchmark::DoNotOptimize(ws.u16(wsf::regZ));
    // The mask wraps 1023 to 0 and must change with the operand count, which has to stay a power
    // of two.
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}

template <int (*Core)(flt80, flt80, flt80&)>
void core_operation(benchmark::State& state) {
  const Operands& ops = operands();
  size_t i = 0;
  flt80 z;
  for (auto _ : state) {
    // Both the returned int and z are kept alive, so the compiler cannot drop the work.
    benchmark::DoNotOptimize(Core(ops.l[i], ops.r[i], z));
    benchmark::DoNotOptimize(z);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_plusd(benchmark::State& s) { element_routine<plusd>(s); }
void BM_multd(benchmark::State& s) { element_routine<multd>(s); }
void BM_divdd(benchmark::State& s) { element_routine<divdd>(s); }
void BM_add80(benchmark::State& s) { core_operation<add80>(s); }
void BM_mul80(benchmark::State& s) { core_operation<mul80>(s); }
void BM_div80(benchmark::State& s) { core_operation<div80>(s); }

BENCHMARK(BM_plusd);
BENCHMARK(BM_multd);
BENCHMARK(BM_divdd);
BENCHMARK(BM_add80);
BENCHMARK(BM_mul80);
BENCHMARK(BM_div80);

}  // namespace

BENCHMARK_MAIN();
