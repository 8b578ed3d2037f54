// Catenate, take, grade, compress, reverse, rotate and transpose through the
// dispatcher, on arrays held in a workspace, beside plain C++ that computes
// the same values (std::stable_sort of the positions for grade). Compare the
// Zolt and Plain times of one case.
//   X,Y: 10*6 integers each; 1000↑X: X of 10*6 integers; ⍋X: 10*6 random
//   integers, and doubles; B/X: a random boolean B and 10*6 integers;
//   ⌽X and 12345⌽X: 10*6 integers; ⍉M: a 1000-by-1000 integer matrix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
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

// Room for the operands and one result at a time. The largest case here, catenate, holds two
// arrays of 4,000,000 data bytes and makes a result of 8,000,000.
constexpr uint32_t kWsSize = 512u * 1024 * 1024;
constexpr uint32_t kN = 1'000'000;

// Codes of the primitives, which push_function turns into the byte the dispatcher reads. kReverse
// serves two cases: without a left argument it reverses, with one it rotates.
enum : uint8_t { kGradeUp = 17, kReverse = 18, kTranspose = 19, kComma = 44, kSlash = 47, kTake = 89 };

using Bench = bench::BenchWs<kWsSize>;
// Built on the first call and then shared by every Zolt case, which is why call() has to put the
// stack and heap tops back.
Bench& bench() {
  static Bench b;
  return b;
}

// An array to push: its type, shape and data bytes.
struct Arr {
  uint8_t type;
  std::vector<uint32_t> shape;
  std::vector<uint8_t> bytes;
  // An empty shape gives 1, so a scalar counts as one element; a zero on any axis gives 0.
  uint32_t count() const {
    uint32_t n = 1;
    for (uint32_t d : shape) n *= d;
    return n;
  }
};

// Copies the raw bytes of v, so `type` must agree with T. The shape counts elements, not items of
// v: for packed booleans, 31,250 words of v carry a shape of 1,000,000.
template <class T>
Arr arr(uint8_t type, const std::vector<T>& v, std::vector<uint32_t> shape) {
  Arr a{type, std::move(shape), std::vector<uint8_t>(v.size() * sizeof(T))};
  std::memcpy(a.bytes.data(), v.data(), a.bytes.size());
  return a;
}

// Values lie in 0 to 2^30-1, so the cast never goes negative. The same n and seed give the same
// values, which lets a Zolt case and its Plain twin work on equal data.
std::vector<int32_t> ints(uint32_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<int32_t> v(n);
  for (auto& x : v) x = int32_t(g() % (1u << 30));
  return v;
}
std::vector<double> dbls(uint32_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1e6, 1e6);
  std::vector<double> v(n);
  for (auto& x : v) x = u(g);
  return v;
}
// Packed booleans, the first in the top bit, and the same as bytes.
std::vector<uint32_t> bits(uint32_t n, uint32_t seed, std::vector<uint8_t>& plain) {
  std::mt19937 g(seed);
  // Rounded up to whole words; bits past n in the last word stay zero.
  std::vector<uint32_t> w((n + 31) / 32, 0);
  plain.assign(n, 0);
  for (uint32_t i = 0; i < n; i++)
    if (g() & 1) {
      plain[i] = 1;
      // For i = 33 this sets 0x40000000 in word 1, the second bit from the top.
      w[i / 32] |= 0x80000000u >> (i % 32);
    }
  return w;
}

void push(Ws& ws, const Arr& a) {
  // Four bytes for each axis. A scalar has none, so its data starts right at dims.
  const uint32_t r4 = uint32_t(4 * a.shape.size());
  const wsoff dims = oprslt(a.count(), r4, a.type, 0, ws);
  for (size_t i = 0; i < a.shape.size(); i++) ws.w32(dims + 4 * uint32_t(i), a.shape[i]);
  std::memcpy(ws.p(dims + r4), a.bytes.data(), a.bytes.size());
  // Marks the entry that oprslt pushed, so it must run before anything else is pushed.
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_VALUE);
}

void push_function(Ws& ws, uint8_t k) {
  const wsoff fn = push_entry(SC_PRIM, 0, 0, ws);
  // The code goes in the second byte of the value as 2k+1: kTake, 89, becomes 179. A k above 127
  // would not fit the byte.
  ws.w8(fn + ent::value + 1, uint8_t(2 * k + 1));
}

// L f R (or f R when L is absent) through the dispatcher, the result freed
// after each call.
void call(benchmark::State& s, const Arr* l, uint8_t k, const Arr& r) {
  Ws& ws = bench().ws();
  // Taken before the first push, so that restoring both drops the operands too.
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  // The order matters: right argument, function, then left argument, which ends on top.
  push(ws, r);
  push_function(ws, k);
  if (l) push(ws, *l);
  // The operands are pushed once, outside the timing. Each pass returns to this mark and relies on
  // the entries and their arrays still being as they were pushed.
  const wsoff top = ws[stktop];
  for (auto _ : s) {
    benchmark::DoNotOptimize(l ? do_xdyop(ws) : do_xmnop(ws));
    // Frees the result while the top entry still refers to it; resetting the stack top first would
    // lose it. This freeing is part of the measured time.
    mgarb(ent_value(ws, ws[stktop]), ws);
    ws[stktop] = top;
  }
  ws[stktop] = stack0;
  ws[heaptop] = heap0;
}

void BM_Catenate_Zolt(benchmark::State& s) {
  const Arr x = arr(T_INT, ints(kN, 1), {kN}), y = arr(T_INT, ints(kN, 2), {kN});
  call(s, &x, kComma, y);
}
void BM_Catenate_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = ints(kN, 1), y = ints(kN, 2);
  for (auto _ : s) {
    // Allocation and zero filling are inside the timed loop, as they are for the other plain cases
    // that size z first.
    std::vector<int32_t> z(x.size() + y.size());
    std::copy(x.begin(), x.end(), z.begin());
    std::copy(y.begin(), y.end(), z.begin() + x.size());
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Take_Zolt(benchmark::State& s) {
  // The empty shape makes the left argument a scalar.
  const Arr l = arr(T_INT, std::vector<int32_t>{1000}, {}), x = arr(T_INT, ints(kN, 1), {kN});
  call(s, &l, kTake, x);
}
void BM_Take_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = ints(kN, 1);
  for (auto _ : s) {
    std::vector<int32_t> z(x.begin(), x.begin() + 1000);
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_GradeInt_Zolt(benchmark::State& s) { call(s, nullptr, kGradeUp, arr(T_INT, ints(kN, 3), {kN})); }
void BM_GradeInt_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = ints(kN, 3);
  for (auto _ : s) {
    std::vector<int32_t> z(kN);
    // Positions count from 0. Stable sorting keeps equal values in position order: 5 3 5 gives 1 0
    // 2.
    std::iota(z.begin(), z.end(), 0);
    std::stable_sort(z.begin(), z.end(), [&](int32_t a, int32_t b) { return x[a] < x[b]; });
    benchmark::DoNotOptimize(z.data());
  }
}
void BM_GradeFlt_Zolt(benchmark::State& s) { call(s, nullptr, kGradeUp, arr(T_FLT, dbls(kN, 4), {kN})); }
void BM_GradeFlt_Plain(benchmark::State& s) {
  const std::vector<double> x = dbls(kN, 4);
  for (auto _ : s) {
    std::vector<int32_t> z(kN);
    std::iota(z.begin(), z.end(), 0);
    // The comparison needs an ordering without NaN, which dbls meets by drawing from a finite
    // range.
    std::stable_sort(z.begin(), z.end(), [&](int32_t a, int32_t b) { return x[a] < x[b]; });
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Compress_Zolt(benchmark::State& s) {
  std::vector<uint8_t> plain;
  const Arr b = arr(T_BOOL, bits(kN, 5, plain), {kN}), x = arr(T_INT, ints(kN, 6), {kN});
  call(s, &b, kSlash, x);
}
void BM_Compress_Plain(benchmark::State& s) {
  std::vector<uint8_t> b;
  // Only the byte form is wanted here; the packed words returned are dropped. Seed 5 matches the
  // Zolt case.
  bits(kN, 5, b);
  const std::vector<int32_t> x = ints(kN, 6);
  for (auto _ : s) {
    std::vector<int32_t> z;
    // Reserves for the worst case, every bit set, so push_back never reallocates in the loop.
    z.reserve(kN);
    for (uint32_t i = 0; i < kN; i++)
      if (b[i]) z.push_back(x[i]);
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Reverse_Zolt(benchmark::State& s) { call(s, nullptr, kReverse, arr(T_INT, ints(kN, 7), {kN})); }
void BM_Reverse_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = ints(kN, 7);
  for (auto _ : s) {
    std::vector<int32_t> z(kN);
    std::reverse_copy(x.begin(), x.end(), z.begin());
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Rotate_Zolt(benchmark::State& s) {
  const Arr l = arr(T_INT, std::vector<int32_t>{12345}, {}), x = arr(T_INT, ints(kN, 7), {kN});
  call(s, &l, kReverse, x);
}
void BM_Rotate_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = ints(kN, 7);
  for (auto _ : s) {
    std::vector<int32_t> z(kN);
    // Element 12345 comes first, and x[0] lands at z[987655].
    std::rotate_copy(x.begin(), x.begin() + 12345, x.end(), z.begin());
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Transpose_Zolt(benchmark::State& s) {
  // The two axes must multiply to kN, the number of integers supplied.
  call(s, nullptr, kTranspose, arr(T_INT, ints(kN, 8), {1000, 1000}));
}
void BM_Transpose_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = ints(kN, 8);
  for (auto _ : s) {
    std::vector<int32_t> z(kN);
    for (uint32_t i = 0; i < 1000; i++)
      for (uint32_t j = 0; j < 1000; j++) z[j * 1000 + i] = x[i * 1000 + j];
    // For i = 2 and j = 3, x[2003] goes to z[3002]. Reads run along a row while writes step 1000
    // elements.
    benchmark::DoNotOptimize(z.data());
  }
}

BENCHMARK(BM_Catenate_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catenate_Plain)->Unit(benchmark::kMillisecond);
// Take yields only 1000 elements, so both of its cases report in microseconds; keep one unit
// within a pair.
BENCHMARK(BM_Take_Zolt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Take_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradeInt_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradeInt_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradeFlt_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradeFlt_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transpose_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transpose_Plain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
