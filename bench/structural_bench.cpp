// Structural primitives through the dispatcher and the indexing action, on
// arrays held in a workspace, beside plain C++ that computes the same values
// (std::unordered_map and std::unordered_set for the searches). Compare the
// Zolt and Plain times of one case.
//   X⍳Y and Y∊X: 10*6 integers each, random over a wide range and a
//   permutation of 1…10*6 (dense); ⍳10000000; 1000 1000⍴X (X of 7
//   integers); X[I] with 10*6 indices into 10*6 integers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench_ws.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/indexing.h"
#include "interp/workspace/supervisor.h"

namespace zolt {
namespace {

using namespace wsf;

constexpr uint32_t kWsSize = 512u * 1024 * 1024;
constexpr uint32_t kN = 1'000'000;

enum : uint8_t { kEpsilon = 69, kIota = 73, kRho = 82 };

using Bench = bench::BenchWs<kWsSize>;
Bench& bench() {
  static Bench b;
  return b;
}

// Integer data: random over [0, 2*30), or a permutation of 1…n.
std::vector<int32_t> data(uint32_t n, bool dense, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<int32_t> v(n);
  if (dense) {
    std::iota(v.begin(), v.end(), 1);
    std::shuffle(v.begin(), v.end(), g);
  } else {
    for (auto& x : v) x = int32_t(g() % (1u << 30));
  }
  return v;
}

// An argument entry owning an integer vector (a scalar for one element).
void push_ints(Ws& ws, const std::vector<int32_t>& v, bool scalar = false) {
  const uint32_t r4 = scalar ? 0 : 4;
  const wsoff dims = oprslt(v.size(), r4, T_INT, 0, ws);
  if (!scalar) ws.w32(dims, uint32_t(v.size()));
  std::memcpy(ws.p(dims + r4), v.data(), 4 * v.size());
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_VALUE);
}

void push_function(Ws& ws, uint8_t k) {
  const wsoff fn = push_entry(SC_PRIM, 0, 0, ws);
  ws.w8(fn + ent::value + 1, uint8_t(2 * k + 1));
}

// L f R through the dispatcher, the result freed after each call.
void dyadic(benchmark::State& s, const std::vector<int32_t>& l, uint8_t k, const std::vector<int32_t>& r) {
  Ws& ws = bench().ws();
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  push_ints(ws, r);
  push_function(ws, k);
  push_ints(ws, l, l.size() == 1);
  const wsoff top = ws[stktop];
  for (auto _ : s) {
    benchmark::DoNotOptimize(do_xdyop(ws));
    mgarb(ent_value(ws, ws[stktop]), ws);
    ws[stktop] = top;
  }
  ws[stktop] = stack0;
  ws[heaptop] = heap0;
}

void monadic(benchmark::State& s, uint8_t k, const std::vector<int32_t>& r) {
  Ws& ws = bench().ws();
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  push_ints(ws, r, r.size() == 1);
  push_function(ws, k);
  const wsoff top = ws[stktop];
  for (auto _ : s) {
    benchmark::DoNotOptimize(do_xmnop(ws));
    mgarb(ent_value(ws, ws[stktop]), ws);
    ws[stktop] = top;
  }
  ws[stktop] = stack0;
  ws[heaptop] = heap0;
}

void BM_IndexOf_Zolt(benchmark::State& s) {
  const bool dense = s.range(0);
  dyadic(s, data(kN, dense, 1), kIota, data(kN, dense, 2));
}
void BM_IndexOf_Plain(benchmark::State& s) {
  const bool dense = s.range(0);
  const std::vector<int32_t> x = data(kN, dense, 1), y = data(kN, dense, 2);
  std::vector<int32_t> z(kN);
  for (auto _ : s) {
    std::unordered_map<int32_t, int32_t> first;
    first.reserve(kN);
    for (uint32_t i = 0; i < kN; i++) first.emplace(x[i], int32_t(i));
    for (uint32_t j = 0; j < kN; j++) {
      const auto it = first.find(y[j]);
      z[j] = 1 + (it == first.end() ? int32_t(kN) : it->second);
    }
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Member_Zolt(benchmark::State& s) {
  const bool dense = s.range(0);
  dyadic(s, data(kN, dense, 2), kEpsilon, data(kN, dense, 1));
}
void BM_Member_Plain(benchmark::State& s) {
  const bool dense = s.range(0);
  const std::vector<int32_t> x = data(kN, dense, 1), y = data(kN, dense, 2);
  std::vector<uint32_t> z((kN + 31) / 32);
  for (auto _ : s) {
    std::unordered_set<int32_t> in(x.begin(), x.end());
    std::fill(z.begin(), z.end(), 0);
    for (uint32_t i = 0; i < kN; i++)
      if (in.count(y[i])) z[i / 32] |= 0x80000000u >> (i % 32);
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Iota_Zolt(benchmark::State& s) { monadic(s, kIota, {10'000'000}); }
void BM_Iota_Plain(benchmark::State& s) {
  std::vector<int32_t> z(10'000'000);
  for (auto _ : s) {
    std::iota(z.begin(), z.end(), 1);
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_Reshape_Zolt(benchmark::State& s) { dyadic(s, {1000, 1000}, kRho, {3, 1, 4, 1, 5, 9, 2}); }
void BM_Reshape_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = {3, 1, 4, 1, 5, 9, 2};
  std::vector<int32_t> z(kN);
  for (auto _ : s) {
    // Cyclically, with a running position rather than a remainder per element.
    for (uint32_t i = 0, k = 0; i < kN; i++) {
      z[i] = x[k];
      if (++k == x.size()) k = 0;
    }
    benchmark::DoNotOptimize(z.data());
  }
}

// X[I] through the indexing action; A and the index list are consumed by
// each call, so fresh copies are pushed outside the timing.
void BM_Index_Zolt(benchmark::State& s) {
  Ws& ws = bench().ws();
  const std::vector<int32_t> x = data(kN, false, 1), idx = data(kN, true, 3);
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  for (auto _ : s) {
    s.PauseTiming();
    ws[stktop] = stack0;
    ws[heaptop] = heap0;
    ws[garbage] = 0;
    ws[lowfree] = 0;
    push_entry(SC_RPAREN, 0, 0, ws);  // a line start beneath
    const wsoff ld = oprslt(1, 4, T_NEST, 16 + 4 * uint64_t(kN), ws);
    ws.w32(ld, 1);
    ws.w32(ld + 4, 20);
    const wsoff item = ld + 8;
    ws.w32(item, 0);
    ws.w32(item + obj::size, 16 + 4 * kN);
    ws.w8(item + obj::type, T_INT);
    ws.w8(item + obj::type + 1, 0);
    ws.w16(item + obj::rank4, 4);
    ws.w32(item + obj::dims, kN);
    std::memcpy(ws.p(item + 16), idx.data(), 4 * size_t(kN));
    ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_INDEXLIST);
    push_ints(ws, x);
    s.ResumeTiming();
    benchmark::DoNotOptimize(do_xindex(ws));
  }
  ws[stktop] = stack0;
  ws[heaptop] = heap0;
  ws[garbage] = 0;
  ws[lowfree] = 0;
}
void BM_Index_Plain(benchmark::State& s) {
  const std::vector<int32_t> x = data(kN, false, 1), idx = data(kN, true, 3);
  std::vector<int32_t> z(kN);
  for (auto _ : s) {
    for (uint32_t i = 0; i < kN; i++) {
      const uint32_t v = uint32_t(idx[i]) - 1;
      if (v >= kN) throw std::out_of_range("index");
      z[i] = x[v];
    }
    benchmark::DoNotOptimize(z.data());
  }
}

BENCHMARK(BM_IndexOf_Zolt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOf_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Member_Zolt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Member_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iota_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iota_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reshape_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reshape_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Index_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Index_Plain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
