// The typed scalar loops on 10*7 elements, each beside the plain C++ loop
// over std::vector that computes the same thing without the interpreter's
// checks (overflow, packed results, right-to-left reduction).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/task_state.h"
#include "interp/scalar/kernels_dyadic_bool.h"
#include "interp/scalar/kernels_dyadic_flt.h"
#include "interp/scalar/kernels_dyadic_int.h"
#include "interp/scalar/kernels_reduce.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/workspace/supervisor.h"

namespace zolt {
namespace {

// Times the interpreter's typed scalar loops against plain C++ loops over the same arrays, in
// pairs registered next to each other. One lazily built data set holds the operands, the result
// buffers and the workspace that the kernels take. Each case fetches it before its timed loop, so
// filling the arrays is not measured. Two small adapters turn vectors and a primitive code into
// the kernels' byte-pointer calls. The result buffers are shared and overwritten from case to
// case, while the operands stay as first filled.
constexpr uint32_t N = 10'000'000;
// The division must be exact, or the packed arrays would lack bits for the last elements:
// 10,000,000 / 32 is 312,500 words.
constexpr uint32_t W = N / 32;  // boolean words

// The fixed seed gives every run the same operands. The vectors are never resized after
// construction, so raw pointers into them stay valid.
struct Data {
  std::vector<int32_t> x, y, zi;
  std::vector<double> fx, fy, zf;
  std::vector<uint32_t> bx, by, bz, bzero;
  std::vector<uint8_t> zb;
  WsBlock block{256 * 1024};
  Data() : x(N), y(N), zi(N), fx(N), fy(N), zf(N), bx(W), by(W), bz(W), bzero(W), zb(N) {
    std::mt19937 g(12345);
    for (uint32_t i = 0; i < N; ++i) {
      // Values run from -1000 to 1000, so a sum is at most 2000 in size and a product at most
      // 1,000,000. The plain loops therefore can't overflow int32_t.
      x[i] = int32_t(g() % 2001) - 1000;
      y[i] = int32_t(g() % 2001) - 1000;
      // Random pairs would match only about once in 2001, so every third pair is made equal and
      // the comparison yields a real mix of ones and zeros.
      if (i % 3 == 0) y[i] = x[i];
      fx[i] = x[i] * 0.25;
      fy[i] = y[i] * 0.5;
    }
    // Each draw supplies 32 random bits, one whole packed word.
    for (uint32_t i = 0; i < W; ++i) bx[i] = g(), by[i] = g();
    set_current_ws(&block.ws());
    clear_ws_image(block.ws());
  }
  Ws& ws() { return block.ws(); }
};

Data& data() {
  static Data d;
  return d;
}

template <class T>
uint8_t* b(std::vector<T>& v) {
  // The kernels take untyped bytes; this is a view of the vector's own storage, not a copy.
  return reinterpret_cast<uint8_t*>(v.data());
}

int dyadic(DyadicKernel k, PrimCode p, uint8_t* z, uint8_t* l, uint8_t* r, uint32_t step,
           uint32_t count) {
  // Both operands advance by the same step: 4 for the integer and packed boolean cases, 8 for
  // doubles.
  return k(0, primoff(p), z, l, r, step, step, count, data().ws());
}

// X+Y on integers.
void BM_PlusInt_Kernel(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) benchmark::DoNotOptimize(dyadic(xdyiii, P_PLUS, b(d.zi), b(d.x), b(d.y), 4, N));
}
void BM_PlusInt_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    for (uint32_t i = 0; i < N; ++i) d.zi[i] = d.x[i] + d.y[i];
    benchmark::ClobberMemory();
  }
}

// X×Y on integers.
void BM_TimesInt_Kernel(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) benchmark::DoNotOptimize(dyadic(xdyiii, P_TIMES, b(d.zi), b(d.x), b(d.y), 4, N));
}
void BM_TimesInt_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    for (uint32_t i = 0; i < N; ++i) d.zi[i] = d.x[i] * d.y[i];
    benchmark::ClobberMemory();
  }
}

// X=Y on integers: packed booleans against one byte per result.
void BM_EqualInt_Kernel(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) benchmark::DoNotOptimize(dyadic(xdyiib, P_EQ, b(d.bz), b(d.x), b(d.y), 4, N));
}
void BM_EqualInt_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    for (uint32_t i = 0; i < N; ++i) d.zb[i] = d.x[i] == d.y[i];
    benchmark::ClobberMemory();
  }
}

// X∧Y on booleans, packed 32 to a word in both.
void BM_AndBool_Kernel(benchmark::State& s) {
  auto& d = data();
  // The kernel's count is in elements, N bits, where the plain loop counts W words.
  for (auto _ : s) benchmark::DoNotOptimize(dyadic(xdybbb, P_AND, b(d.bz), b(d.bx), b(d.by), 4, N));
}
void BM_AndBool_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    for (uint32_t i = 0; i < W; ++i) d.bz[i] = d.bx[i] & d.by[i];
    benchmark::ClobberMemory();
  }
}

// X+Y on doubles (for comparison; the check of every result included).
void BM_PlusFlt_Kernel(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) benchmark::DoNotOptimize(dyadic(xdyfff, P_PLUS, b(d.zf), b(d.fx), b(d.fy), 8, N));
}
void BM_PlusFlt_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    for (uint32_t i = 0; i < N; ++i) d.zf[i] = d.fx[i] + d.fy[i];
    benchmark::ClobberMemory();
  }
}

int reduce(ReduceKernel k, PrimCode p, uint8_t* z, uint8_t* a, uint32_t n) {
  Ws& ws = data().ws();
  // The workspace field is set before the call because the kernel receives its workspace along
  // with the direct arguments.
  ws.w32(wsf::argz + ac::acount, 1);
  return k(n - 1, 1, n, 1, primoff(p), z, a, ws);
}

// +/X on integers (with overflow detection of every partial sum).
void BM_SumInt_Kernel(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) benchmark::DoNotOptimize(reduce(xrdii, P_PLUS, b(d.zi), b(d.x), N));
}
void BM_SumInt_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    int64_t sum = 0;
    // The total is 64-bit since ten million values of up to 1000 could reach 10,000,000,000,
    // beyond int32_t.
    for (uint32_t i = 0; i < N; ++i) sum += d.x[i];
    benchmark::DoNotOptimize(sum);
  }
}

// ⌈/X on integers.
void BM_MaxInt_Kernel(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) benchmark::DoNotOptimize(reduce(xrdii, P_CEIL, b(d.zi), b(d.x), N));
}
void BM_MaxInt_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    // Starting from the first element needs N to be at least 1 and lets the loop begin at 1.
    int32_t m = d.x[0];
    for (uint32_t i = 1; i < N; ++i) m = std::max(m, d.x[i]);
    benchmark::DoNotOptimize(m);
  }
}

// ∨/B on booleans, all zero (the walk cannot stop early).
void BM_OrReduceBool_Kernel(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) benchmark::DoNotOptimize(reduce(xrdbb, P_OR, b(d.bz), b(d.bzero), N));
}
void BM_OrReduceBool_Plain(benchmark::State& s) {
  auto& d = data();
  for (auto _ : s) {
    uint32_t any = 0;
    for (uint32_t i = 0; i < W; ++i) any |= d.bzero[i];
    benchmark::DoNotOptimize(any != 0);
  }
}

BENCHMARK(BM_PlusInt_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlusInt_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimesInt_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimesInt_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualInt_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualInt_Plain)->Unit(benchmark::kMillisecond);
// Packed cases are reported in microseconds, as they cover 312,500 words rather than ten million
// separate elements.
BENCHMARK(BM_AndBool_Kernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AndBool_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlusFlt_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlusFlt_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumInt_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumInt_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxInt_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxInt_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrReduceBool_Kernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrReduceBool_Plain)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
