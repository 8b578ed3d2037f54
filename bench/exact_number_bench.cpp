// Micro-benchmark of the writer of numbers for exact reading (⎕TF, )OUT):
// the text both this system's scanner and a correctly rounding reader read
// back, beside the earlier writer (the scanner alone checking it) and a
// plain C++ loop of std::to_chars' shortest text, on the same doubles.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <vector>

#include "interp/kernel/task_state.h"
#include "interp/sysfn/numeric_text.h"

namespace {

using namespace zolt;

// Doubles of any bits that are finite and not whole (integers take another
// path), a fifth of them subnormal; and doubles of a quotient as a program
// makes them.
struct Numbers {
  std::vector<double> any, quotients;
  Numbers() {
    std::mt19937_64 g(42);
    while (any.size() < 4096) {
      uint64_t b = g();
      if (g() % 5 == 0) b &= ~(uint64_t(0x7FF) << 52);
      const double v = std::bit_cast<double>(b);
      if (std::isfinite(v) && v != std::trunc(v)) any.push_back(v);
    }
    std::uniform_int_distribution<int> n(1, 1000000);
    while (quotients.size() < 4096) {
      const double v = double(n(g)) / double(n(g));
      if (v != std::trunc(v)) quotients.push_back(v);
    }
  }
};

const Numbers& numbers() {
  static const Numbers n;
  return n;
}

template <void (*Writer)(double, itext&, Ws&)>
void writer(benchmark::State& state, const std::vector<double>& values) {
  WsBlock block(64 * 1024);
  Ws& ws = block.ws();
  itext out;
  size_t i = 0;
  for (auto _ : state) {
    out.clear();
    Writer(values[i], out, ws);
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void plain_to_chars(benchmark::State& state, const std::vector<double>& values) {
  char buf[32];
  size_t i = 0;
  for (auto _ : state) {
    const auto r = std::to_chars(buf, buf + sizeof buf, values[i]);
    benchmark::DoNotOptimize(r.ptr);
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ExactAny(benchmark::State& s) { writer<exact_number_text>(s, numbers().any); }
void BM_EarlierAny(benchmark::State& s) { writer<scanner_exact_number_text>(s, numbers().any); }
void BM_ToCharsAny(benchmark::State& s) { plain_to_chars(s, numbers().any); }
void BM_ExactQuotients(benchmark::State& s) { writer<exact_number_text>(s, numbers().quotients); }
void BM_EarlierQuotients(benchmark::State& s) { writer<scanner_exact_number_text>(s, numbers().quotients); }
void BM_ToCharsQuotients(benchmark::State& s) { plain_to_chars(s, numbers().quotients); }

BENCHMARK(BM_ExactAny);
BENCHMARK(BM_EarlierAny);
BENCHMARK(BM_ToCharsAny);
BENCHMARK(BM_ExactQuotients);
BENCHMARK(BM_EarlierQuotients);
BENCHMARK(BM_ToCharsQuotients);

}  // namespace

BENCHMARK_MAIN();
