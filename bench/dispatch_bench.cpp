// Scalar primitives through the dispatcher (xdyop_common on arrays held in a
// workspace: argument set-up, conformability, result allocation, the typed
// loop) beside the plain C++ loop over std::vector that computes the same
// values without the interpreter's checks. Each case runs on 10*6 and 10*7
// elements; compare the Dispatch and Plain times of one case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_ws.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"

namespace zolt {
namespace {

using namespace wsf;

// Times primitives run by do_xdyop on workspace arrays against plain loops over vectors. Each BM_
// function only picks a primitive, an element type and whether the right argument is a single
// element; dispatch or plain does the work. dispatch pushes the right argument, the function and
// the left argument, then evaluates them again and again, discarding each result. The dispatch
// cases share the workspace from bench(), so each must put the stack and heap tops back as it
// found them.
constexpr uint32_t kWsSize = 1024u * 1024 * 1024;  // room for three 10*7 double arrays and more

enum : uint8_t { kEq = 37, kPlus = 45, kTimes = 61, kCeil = 83 };

using Bench = bench::BenchWs<kWsSize>;
// The workspace is built on the first call and kept until exit, so the 1 GiB block is set up once.
Bench& bench() {
  static Bench b;
  return b;
}

// An argument entry owning an array of n random values (integers or doubles).
void push_array(Ws& ws, bool flt, uint32_t n, uint32_t seed) {
  std::mt19937 g(seed);
  // A single element is stored with no dimensions and its data starts at once; a longer array has
  // one 4-byte dimension ahead of the data, hence the 4 here and in d.
  const wsoff dims = oprslt(n, n == 1 ? 0 : 4, flt ? T_FLT : T_INT, 0, ws);
  const wsoff d = n == 1 ? dims : dims + 4;
  if (n != 1) ws.w32(dims, n);
  for (uint32_t i = 0; i < n; ++i) {
    // Values run from -1000 to 1000, or -250 to 250 in steps of 0.25 for doubles, so an integer
    // product is at most 1,000,000 and cannot overflow 32 bits.
    const int32_t v = int32_t(g() % 2001) - 1000;
    if (flt)
      ws.at<double>(d + 8 * i) = v * 0.25;
    else
      ws.at<int32_t>(d + 4 * i) = v;
  }
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_VALUE);
}

// X f Y through the dispatcher; Y a single 1 when `scalar_right`.
void dispatch(benchmark::State& s, uint8_t k, bool flt, bool scalar_right) {
  Ws& ws = bench().ws();
  const uint32_t n = uint32_t(s.range(0));
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  push_array(ws, flt, scalar_right ? 1 : n, 2);
  const wsoff fn = push_entry(SC_PRIM, 0, 0, ws);
  // The function is held as 2k + 1, so kPlus, 45, is written as 91; k must stay below 128 to fit
  // the byte.
  ws.w8(fn + ent::value + 1, uint8_t(2 * k + 1));
  push_array(ws, flt, n, 1);
  const wsoff top = ws[stktop];
  for (auto _ : s) {
    benchmark::DoNotOptimize(do_xdyop(ws));
    mgarb(ent_value(ws, ws[stktop]), ws);  // the result, at the heap top
    // Makes the arguments and function the current entries again. With mgarb called on the result
    // just before, every pass starts from the same stack top; both steps are part of the measured
    // time.
    ws[stktop] = top;
  }
  ws[stktop] = stack0;
  ws[heaptop] = heap0;
  s.SetItemsProcessed(int64_t(s.iterations()) * n);
}

// T is the element type and Z the result type, apart because equality yields a byte whatever it
// compares.
template <class T, class Z, class F>
void plain(benchmark::State& s, F f, bool scalar_right) {
  const size_t n = size_t(s.range(0));
  std::mt19937 g(1);
  std::vector<T> x(n), y(n);
  std::vector<Z> z(n);
  for (size_t i = 0; i < n; ++i) x[i] = T(int32_t(g() % 2001) - 1000), y[i] = T(int32_t(g() % 2001) - 1000);
  if (scalar_right) std::fill(y.begin(), y.end(), T(1));
  for (auto _ : s) {
    // The choice is made outside the element loops so that no element pays for it.
    if (scalar_right) {
      for (size_t i = 0; i < n; ++i) z[i] = f(x[i], T(1));
    } else {
      for (size_t i = 0; i < n; ++i) z[i] = f(x[i], y[i]);
    }
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * int64_t(n));
}

const auto add = [](auto a, auto b) { return a + b; };
const auto mul = [](auto a, auto b) { return a * b; };
const auto eq = [](auto a, auto b) { return uint8_t(a == b); };
const auto mx = [](auto a, auto b) { return std::max(a, b); };

void BM_PlusInt_Dispatch(benchmark::State& s) { dispatch(s, kPlus, false, false); }
void BM_PlusInt_Plain(benchmark::State& s) { plain<int32_t, int32_t>(s, add, false); }
void BM_TimesInt_Dispatch(benchmark::State& s) { dispatch(s, kTimes, false, false); }
void BM_TimesInt_Plain(benchmark::State& s) { plain<int32_t, int32_t>(s, mul, false); }
void BM_EqualInt_Dispatch(benchmark::State& s) { dispatch(s, kEq, false, false); }
void BM_EqualInt_Plain(benchmark::State& s) { plain<int32_t, uint8_t>(s, eq, false); }
void BM_MaxInt_Dispatch(benchmark::State& s) { dispatch(s, kCeil, false, false); }
void BM_MaxInt_Plain(benchmark::State& s) { plain<int32_t, int32_t>(s, mx, false); }
void BM_PlusOneInt_Dispatch(benchmark::State& s) { dispatch(s, kPlus, false, true); }
void BM_PlusOneInt_Plain(benchmark::State& s) { plain<int32_t, int32_t>(s, add, true); }

void BM_PlusFlt_Dispatch(benchmark::State& s) { dispatch(s, kPlus, true, false); }
void BM_PlusFlt_Plain(benchmark::State& s) { plain<double, double>(s, add, false); }
void BM_TimesFlt_Dispatch(benchmark::State& s) { dispatch(s, kTimes, true, false); }
void BM_TimesFlt_Plain(benchmark::State& s) { plain<double, double>(s, mul, false); }
void BM_EqualFlt_Dispatch(benchmark::State& s) { dispatch(s, kEq, true, false); }
void BM_EqualFlt_Plain(benchmark::State& s) { plain<double, uint8_t>(s, eq, false); }
void BM_MaxFlt_Dispatch(benchmark::State& s) { dispatch(s, kCeil, true, false); }
void BM_MaxFlt_Plain(benchmark::State& s) { plain<double, double>(s, mx, false); }
void BM_PlusOneFlt_Dispatch(benchmark::State& s) { dispatch(s, kPlus, true, true); }
void BM_PlusOneFlt_Plain(benchmark::State& s) { plain<double, double>(s, add, true); }

// Registers a case for both sizes; the Arg value is what s.range(0) returns.
#define CASE(name) BENCHMARK(name)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)
CASE(BM_PlusInt_Dispatch);
CASE(BM_PlusInt_Plain);
CASE(BM_TimesInt_Dispatch);
CASE(BM_TimesInt_Plain);
CASE(BM_EqualInt_Dispatch);
CASE(BM_EqualInt_Plain);
CASE(BM_MaxInt_Dispatch);
CASE(BM_MaxInt_Plain);
CASE(BM_PlusOneInt_Dispatch);
CASE(BM_PlusOneInt_Plain);
CASE(BM_PlusFlt_Dispatch);
CASE(BM_PlusFlt_Plain);
CASE(BM_TimesFlt_Dispatch);
CASE(BM_TimesFlt_Plain);
CASE(BM_EqualFlt_Dispatch);
CASE(BM_EqualFlt_Plain);
CASE(BM_MaxFlt_Dispatch);
CASE(BM_MaxFlt_Plain);
CASE(BM_PlusOneFlt_Dispatch);
CASE(BM_PlusOneFlt_Plain);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
