// The interpreter's speed case by case, each beside a plain C++ loop that does
// the same work without the interpreter. A case runs its set-up lines in a
// fresh terminal session, then its timed line several times; the time of a
// line is the processor time of the thread from the moment the session takes
// it to the moment it asks for the next one (execution and output). Prints
// one line per case:
//   name <TAB> best seconds of the line <TAB> best seconds of the plain loop
// bench/speed.py runs this program of two builds side by side and prints the
// ratios. Usage: bench_speed [--list] [case...]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "task/terminal_session.h"

namespace {

// The processor time of this thread: on a machine shared with other work it
// counts what the interpreter does, not the time it waits for a processor.
// Page faults on new memory are part of it (system time of the thread).
struct Clock {
  using time_point = double;
  // Folds seconds and nanoseconds into one double, so that two readings subtract directly: 2 s and
  // 500000000 ns give 2.5. The value counts processor time of the calling thread alone.
  static time_point now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  }
};

// Both readings must come from one thread, since each thread has its own processor clock; a start
// time taken on another thread would give a meaningless difference.
double seconds_since(Clock::time_point t0) { return Clock::now() - t0; }

// Elapsed time, for what spans threads: a session starts on the calling
// thread and runs its first line on the task's own.
double wall_now() {
  // The monotonic clock is not moved when the system time is set. Its zero point is arbitrary, so
  // only the difference of two readings means anything.
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Makes the compiler treat a result as used. The empty assembler statement receives the address of
// v and declares that it touches memory, so the stores into v must be finished before it and the
// loop that made them can't be dropped. It adds no work of its own beyond having that address at
// hand.
template <class T>
void keep(const T& v) {
  asm volatile("" : : "g"(&v) : "memory");
}

// One benchmark: run_apl takes setup, line, reps and ws_mb, while run_plain takes plain and reps.
// The table in cases() fills the fields by position, so their order here must match the order
// there, and a new field belongs at the end with a default.
struct Case {
  const char* name;
  std::vector<std::string> setup;  // lines run once, untimed
  std::string line;                // the timed line
  // How often the timed line runs in its session; run_plain uses the same count but never fewer
  // than 3.
  int reps;
  std::function<void()> plain;     // the same work in plain C++
  // Workspace size in MB. Cases that leave it out get 64; the scans over 10,000,000 numbers ask
  // for 384, as that many eight-byte numbers alone take 80 MB.
  uint32_t ws_mb = 64;
};

// Runs a session over the case's lines; returns the best time of the timed
// line, or a negative value when its output shows an error.
double run_apl(const Case& c, std::string& shown) {
  std::vector<std::string> lines = c.setup;
  const size_t first = lines.size();
  // ZOLT_BENCH_REPS repeats the timed line that many times instead, so that
  // a profile of one case is mostly that line; ZOLT_BENCH_EVERY prints the
  // time of every repetition on stderr.
  const char* reps = std::getenv("ZOLT_BENCH_REPS");
  for (int i = 0; i < (reps ? std::atoi(reps) : c.reps); ++i) lines.push_back(c.line);
  size_t next = 0;
  // Larger than any real time, so the first measurement always replaces it.
  double best = 1e30;
  Clock::time_point t0{};
  bool timing = false;
  zolt::TerminalSession::Options o;
  // The product is formed in 32 bits, so ws_mb has to stay below 4096; 384 gives 402653184 bytes.
  o.ws_size = c.ws_mb * 1024u * 1024u;
  zolt::TerminalSession s(
      [&](std::string& line) {
        // The session asks for a line only when it is done with the one before, so the call that
        // fetches a line also closes the timing of its predecessor. This comes first in the
        // callback, before the bookkeeping below can add to the time.
        if (timing) best = std::min(best, seconds_since(t0));
        if (timing && std::getenv("ZOLT_BENCH_EVERY")) std::fprintf(stderr, "%.3f ms\n", 1e3 * seconds_since(t0));
        // The end is reported only after the last line's time has been taken above: four lines
        // mean five calls, and the fifth one measures the fourth line.
        if (next == lines.size()) return zolt::TerminalSession::Read::End;
        line = lines[next];
        // Says whether the line now handed out is a timed one; the next call reads it to decide if
        // the elapsed time counts.
        timing = next >= first;
        ++next;
        // Taken as late as possible, so that copying the line and reading the environment stay
        // outside the measured span.
        t0 = Clock::now();
        return zolt::TerminalSession::Read::Line;
      },
      [&](std::string_view text) {
        // Display cases write their whole matrix on each repetition, so the kept text is bounded:
        // pieces are added only while it is shorter than 4096 bytes, and at most 4096 bytes each
        // time, which leaves it below 8192.
        if (shown.size() < 4096) shown.append(text.substr(0, 4096));
      },
      o);
  // Returns once the reading callback has answered End; best and shown are filled by the callbacks
  // during this call.
  s.run();
  return shown.find("ERROR") != std::string::npos ? -1 : best;
}

// Takes the minimum as run_apl does, for a like comparison. At least three runs are made because
// the first one may also pay for building Lazy data and the static result vectors; the later ones
// find them ready, so the best time leaves that cost out.
double run_plain(const Case& c) {
  double best = 1e30;
  for (int i = 0; i < std::max(c.reps, 3); ++i) {
    const auto t0 = Clock::now();
    c.plain();
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// Deterministic data for the plain partners.
std::vector<int32_t> ints(size_t n, int32_t lo, int32_t hi, unsigned seed = 1) {
  // A fixed seed gives the same numbers on every run of one build. Both bounds are inclusive, so
  // lo 1 and hi 1000 match the range of ?1000 in the APL set-up; the values themselves are not
  // those the interpreter draws.
  std::mt19937 g(seed);
  std::uniform_int_distribution<int32_t> d(lo, hi);
  std::vector<int32_t> v(n);
  for (auto& e : v) e = d(g);
  return v;
}
std::vector<double> sevenths(size_t n, unsigned seed = 2) {
  std::vector<double> v(n);
  // The loop header declares the index and the integers together, so ints runs once and its vector
  // lives just as long as the loop. Dividing by 7 gives mostly endless fractions, which make
  // formatting produce a full set of digits: 10 becomes 1.428571429 at ten digits.
  for (auto [i, x] = std::pair{size_t(0), ints(n, 1, 1000000, seed)}; i < n; ++i) v[i] = x[i] / 7.0;
  return v;
}

// Formats doubles the way a plain program would: shortest digits, blank
// separated, into one buffer.
size_t plain_format(const std::vector<double>& v, std::string& out, size_t row) {
  // Room for 26 characters per number, separator included, plus one per row and one spare. Later
  // calls with the same data find the size unchanged, so the buffer isn't allocated again.
  out.resize(v.size() * 26 + v.size() / row + 1);
  char* p = out.data();
  char* end = out.data() + out.size();
  for (size_t i = 0; i < v.size(); ++i) {
    // Writes at most ten significant digits, so 1000000÷7 comes out as 142857.1429. The returned
    // pointer is just past the last digit, where the separator goes.
    p = std::to_chars(p, end, v[i], std::chars_format::general, 10).ptr;
    *p++ = (i + 1) % row ? ' ' : '\n';
  }
  // The length of the text written. The string keeps its larger size, so its tail past this length
  // isn't part of the result. The row argument is a divisor above and must not be zero.
  return size_t(p - out.data());
}

// Data of the plain partners, made on first use so that a run of one case
// makes only its own.
template <class T>
class Lazy {
 public:
  // Only stores the function; nothing is computed until get() is first called.
  explicit Lazy(std::function<T()> make) : make_(std::move(make)) {}
  const T& get() const {
    // The first call builds the value and later calls return the same object, so references handed
    // out stay valid for as long as this object lives. There is no lock, so the first call must
    // not race with another.
    if (!v_) v_.emplace(make_());
    return *v_;
  }
  decltype(auto) operator[](size_t i) const { return get()[i]; }
  size_t size() const { return get().size(); }
  operator const T&() const { return get(); }

 private:
  std::function<T()> make_;
  // Mutable so that get() can fill it through the const objects that cases() declares.
  mutable std::optional<T> v_;
};

// Must agree with the 1000000 written out in the text of the loop cases, as nothing links the two.
// It also sizes the vector of loop_index_assign.
constexpr int kLoop = 1000000;

// The partner of the loops: the running sum of 1 to kLoop.
void plain_sum() {
  // Volatile makes each test of the loop read n again, so the compiler can't know the number of
  // passes and replace the loop by a formula.
  volatile int64_t n = kLoop;
  // Needs 64 bits: the sum of 1 to 1000000 is 500000500000.
  int64_t s = 0;
  for (int64_t i = 1; i <= n; ++i) s += i;
  keep(s);
}

// Builds the table that main walks in order. In the APL text a quote inside a quoted line is
// doubled and a backslash is escaped for C++. Set-up lines define functions with ⎕FX, header
// first, and make the data, so that only the last text of each entry is timed. Data and helpers
// used by the partners are static, because the stored functions run after this one has returned.
std::vector<Case> cases() {
  std::vector<Case> cs;
  // Interpreter overhead: three statements per iteration.
  cs.push_back({"loop_branch",
                {"⎕FX 'S←LB N;I' 'S←I←0' 'L:I←I+1' 'S←S+I' '→(I<N)/L'"},
                "S←LB 1000000",
                3,
                plain_sum});
  cs.push_back({"loop_for",
                {"⎕FX 'S←LF N;I' 'S←0' ':For I :In ⍳N' 'S←S+I' ':EndFor'"},
                "S←LF 1000000",
                3,
                plain_sum});
  cs.push_back({"loop_while",
                {"⎕FX 'S←LW N;I' 'S←I←0' ':While I<N' 'I←I+1' 'S←S+I' ':EndWhile'"},
                "S←LW 1000000",
                3,
                plain_sum});
  // The loop body is one call of INC and one branch, so this shows the cost of a million calls of
  // a one-line function; the partner has the addition without any call.
  cs.push_back({"loop_call",
                {"⎕FX 'R←INC X' 'R←X+1'", "⎕FX 'I←LC N' 'I←0' 'L:I←INC I' '→(I<N)/L'"},
                "S←LC 1000000",
                3,
                [] {
                  volatile int64_t n = kLoop;
                  int64_t i = 0;
                  while (i < n) i = i + 1;
                  keep(i);
                }});
  // Loops of other shapes: the same running count written in the ways a
  // program may write it (one, two and three statements a line, a line that
  // branches to itself, ⍴ and ×⍳ branches, indexing, two functions in one
  // statement, an indexed assignment).
  static const auto plain_count = [] {
    volatile int64_t n = kLoop;
    int64_t i = 0;
    while (i < n) i = i + 1;
    keep(i);
  };
  // The branch shared by most of these loops: (I<N)/L yields L while the test is 1 and an empty
  // vector when it is 0, and a branch to an empty vector simply goes on, here to the end of the
  // function.
  cs.push_back({"loop_self",
                {"⎕FX 'I←LS N' 'I←0' 'L:I←I+1 ⋄ →(I<N)/L'"},
                "S←LS 1000000",
                3,
                plain_count});
  cs.push_back({"loop_two_lines",
                {"⎕FX 'I←L2 N' 'I←0' 'L:I←I+1' '→(I<N)/L'"},
                "S←L2 1000000",
                3,
                plain_count});
  // The same choice by reshape: 1⍴L holds the label, 0⍴L is empty.
  cs.push_back({"loop_rho",
                {"⎕FX 'I←LR N' 'I←0' 'L:I←I+1' '→(I<N)⍴L'"},
                "S←LR 1000000",
                3,
                plain_count});
  // ⍳1 is 1, so L×⍳1 is the label; ⍳0 is empty and so is the product, which ends the loop.
  cs.push_back({"loop_times_iota",
                {"⎕FX 'I←LT N' 'I←0' 'L:I←I+1' '→L×⍳I<N'"},
                "S←LT 1000000",
                3,
                plain_count});
  cs.push_back({"loop_diamond3",
                {"⎕FX 'S←L3 N;I' 'S←I←0' 'L:I←I+1 ⋄ S←S+I ⋄ →(I<N)/L'"},
                "S←L3 1000000",
                3,
                plain_sum});
  cs.push_back({"loop_two_fns",
                {"⎕FX 'S←LF2 N;I' 'S←I←0' 'L:I←I+1' 'S←S+I×2' '→(I<N)/L'"},
                "S←LF2 1000000",
                3,
                [] {
                  volatile int64_t n = kLoop;
                  int64_t s = 0;
                  // APL evaluates S+I×2 from the right, so it means S+(I×2), as written here.
                  for (int64_t i = 1; i <= n; ++i) s += i * 2;
                  keep(s);
                }});
  cs.push_back({"loop_index",
                {"V←⍳10", "⎕FX 'S←LX N;I' 'S←I←0' 'L:I←I+1' 'S←S+V[1+10|I]' '→(I<N)/L'"},
                "S←LX 1000000",
                3,
                [] {
                  volatile int64_t n = kLoop;
                  int64_t s = 0;
                  // V holds 1 to 10, so V[1+10|I] equals 1 plus the remainder and the partner
                  // needs no table: I=9 gives 10 and I=10 gives 1.
                  for (int64_t i = 1; i <= n; ++i) s += 1 + (i % 10) + 0;
                  keep(s);
                }});
  cs.push_back({"loop_index_assign",
                {"⎕FX 'V←LA N;I' 'V←N⍴0 ⋄ I←0' 'L:I←I+1' 'V[I]←I' '→(I<N)/L'"},
                "S←LA 1000000",
                3,
                [] {
                  // Static, so it is allocated in the first repetition only and the best time
                  // shows just the stores.
                  static std::vector<int32_t> v(kLoop);
                  volatile int64_t n = kLoop;
                  // APL counts positions from 1, hence i - 1 for the same element.
                  for (int64_t i = 1; i <= n; ++i) v[size_t(i - 1)] = int32_t(i);
                  keep(v);
                }});
  // Calls of functions of two and three lines.
  static const auto plain_calls = [] {
    volatile int64_t n = 100000;
    int64_t s = 0;
    // Each step depends on the previous s, which keeps the passes in sequence. The remainder
    // bounds the value: with s at most 999 the product is at most 2000.
    for (int64_t i = 1; i <= n; ++i) s = (s + 1) * 2 % 1000;
    keep(s);
  };
  cs.push_back({"call_two_lines",
                {"⎕FX 'R←F2 X' 'R←X+1' 'R←R×2'", "⎕FX 'S←C2 N;I' 'S←I←0' 'L:S←F2 I' 'I←I+1' '→(I<N)/L'"},
                "S←C2 100000",
                5,
                plain_calls});
  cs.push_back({"call_three_lines",
                {"⎕FX 'R←F3 X;T' 'T←X+1' 'R←T×2' 'R←R-1'", "⎕FX 'S←C3 N;I' 'S←I←0' 'L:S←F3 I' 'I←I+1' '→(I<N)/L'"},
                "S←C3 100000",
                5,
                plain_calls});
  cs.push_back({"each_two_lines",
                {"⎕FX 'R←F2 X' 'R←X+1' 'R←R×2'", "V←⍳100000"},
                "R←F2¨V",
                5,
                [] {
                  static std::vector<int32_t> r(100000);
                  // Position i holds the value i + 1 in V, and F2 adds 1 and doubles: the first
                  // element is (1+1)×2, which is 4.
                  for (size_t i = 0; i < r.size(); ++i) r[i] = (int32_t(i) + 2) * 2;
                  keep(r);
                }});
  // Ten loops of ordinary code, written without the shapes above in mind.
  cs.push_back({"fib",
                {"⎕FX 'R←FIB N' '→(N>1)/L' 'R←N ⋄ →0' 'L:R←(FIB N-1)+FIB N-2'"},
                "R←FIB 20",
                5,
                [] {
                  // A lambda can't call itself by name, so the recursion sits in a local struct.
                  // FIB 20 is 6765 and takes 21891 calls, so call overhead dominates this case.
                  struct F {
                    static int64_t fib(int64_t n) { return n > 1 ? fib(n - 1) + fib(n - 2) : n; }
                  };
                  volatile int64_t n = 20;
                  keep(F::fib(n));
                }});
  cs.push_back({"operator_loop",
                {"⎕FX 'R←A(F OP G)B' 'R←(A F B)G B'",
                 "⎕FX 'S←LOP N;I' 'S←0' ':For I :In ⍳N' 'S←1000|S(×OP+)I' ':EndFor'"},
                "S←LOP 20000",
                5,
                [] {
                  volatile int64_t n = 20000;
                  int64_t s = 0;
                  // The operator OP with × and + gives (S×I)+I. From S=0 the first steps are 1,
                  // then 1×2+2=4, then 4×3+3=15; the remainder by 1000 keeps the numbers small on
                  // both sides.
                  for (int64_t i = 1; i <= n; ++i) s = (s * i + i) % 1000;
                  keep(s);
                }});
  cs.push_back({"select_while",
                {"⎕FX 'S←SEL N;I' 'S←I←0' ':While I<N' 'I←I+1' ':Select 3|I' ':Case 0' 'S←S+1' ':Case 1' "
                 "'S←S+2' ':Else' 'S←S-1' ':EndSelect' ':EndWhile'"},
                "S←SEL 100000",
                5,
                [] {
                  volatile int64_t n = 100000;
                  int64_t s = 0;
                  // Three successive values of i add 2, -1 and 1, a net 2. For 100000 passes that
                  // is 33333×2 plus 2 for the last one, 66668.
                  for (int64_t i = 1; i <= n; ++i) switch (i % 3) {
                      case 0: s += 1; break;
                      case 1: s += 2; break;
                      default: s -= 1;
                    }
                  keep(s);
                }});
  cs.push_back({"format_loop",
                {"⎕FX 'S←FMT N;I' 'S←0' ':For I :In ⍳N' 'S←S+⍴⍕I' ':EndFor'"},
                "S←FMT 100000",
                5,
                [] {
                  volatile int64_t n = 100000;
                  int64_t s = 0;
                  char b[24];
                  for (int64_t i = 1; i <= n; ++i) s += std::to_chars(b, b + sizeof b, i).ptr - b;
                  keep(s);
                }});
  cs.push_back({"execute_built",
                {"⎕FX 'S←EXT N;I' 'S←0' ':For I :In ⍳N' 'S←S+⍎''2×'',⍕I' ':EndFor'"},
                "S←EXT 20000",
                5,
                [] {
                  // The text built, then read back as a number and doubled.
                  volatile int64_t n = 20000;
                  int64_t s = 0;
                  // The sign × takes two bytes in UTF-8, so the prefix is three bytes long and the
                  // digits start at b + 3 in both calls below.
                  char b[32] = "2×";
                  for (int64_t i = 1; i <= n; ++i) {
                    char* e = std::to_chars(b + 3, b + sizeof b, i).ptr;
                    int64_t v = 0;
                    std::from_chars(b + 3, e, v);
                    s += 2 * v;
                  }
                  keep(s);
                }});
  cs.push_back({"each_small",
                {"V←(1 2 3)(4 5)(6 7 8 9)", "⎕FX 'S←EAC N;I' 'S←0' ':For I :In ⍳N' 'S←S++/+/¨I+V' ':EndFor'"},
                "S←EAC 20000",
                5,
                [] {
                  static const std::vector<std::vector<int32_t>> v{{1, 2, 3}, {4, 5}, {6, 7, 8, 9}};
                  volatile int64_t n = 20000;
                  int64_t s = 0;
                  for (int64_t i = 1; i <= n; ++i) {
                    // New vectors in each pass, as I+V makes a new nested value each time; reusing
                    // them would hide the allocation that the case is meant to include.
                    std::vector<std::vector<int64_t>> t(v.size());
                    for (size_t k = 0; k < v.size(); ++k)
                      for (int32_t x : v[k]) t[k].push_back(i + x);
                    int64_t sum = 0;
                    for (const auto& e : t)
                      for (int64_t x : e) sum += x;
                    // For i=1 the three item sums are 9, 11 and 34, which add 54 to s.
                    s += sum;
                  }
                  keep(s);
                }});
  cs.push_back({"matrix_update",
                {"⎕FX 'M←UPD N;I' 'M←100 100⍴0' ':For I :In ⍳N' 'M[1+100|I;]←I' 'M[;1+100|I]←I' ':EndFor'"},
                "M←UPD 20000",
                5,
                [] {
                  static std::vector<int32_t> m(100 * 100);
                  // The function makes a zero matrix on each call, so the static one is cleared on
                  // each repetition too.
                  std::fill(m.begin(), m.end(), 0);
                  volatile int64_t n = 20000;
                  for (int64_t i = 1; i <= n; ++i) {
                    const size_t k = size_t(i % 100);
                    for (size_t j = 0; j < 100; ++j) m[k * 100 + j] = int32_t(i);
                    for (size_t j = 0; j < 100; ++j) m[j * 100 + k] = int32_t(i);
                  }
                  keep(m);
                }});
  cs.push_back({"for_catenate",
                {"W←3000⍴'abc' 'de' 'fghi'", "⎕FX 'R←CAT V;X' 'R←''''' ':For X :In V' 'R←R,X' ':EndFor'"},
                "R←CAT W",
                5,
                [] {
                  static const std::vector<std::string> w{"abc", "de", "fghi"};
                  std::string r;
                  for (int i = 0; i < 3000; ++i) r = r + w[size_t(i % 3)];  // a new value each time, as R←R,X
                  keep(r);
                }});
  cs.push_back({"string_search",
                {"T←'the quick brown fox jumps over the lazy dog'",
                 "⎕FX 'S←STR N;I' 'S←0' ':For I :In ⍳N' 'S←S+(+/T∊''aeiou'')+T⍳'' ''' ':EndFor'"},
                "S←STR 20000",
                5,
                [] {
                  static const std::string t = "the quick brown fox jumps over the lazy dog";
                  volatile int64_t n = 20000;
                  int64_t s = 0;
                  for (int64_t i = 1; i <= n; ++i) {
                    int64_t v = 0;
                    // strchr also finds the terminating zero of its text, so a zero character has
                    // to be ruled out separately. The sentence has 11 vowels.
                    for (char c : t) v += std::strchr("aeiou", c) != nullptr && c != 0;
                    // find counts from 0 and T⍳' ' from 1, hence the 1 added: the first blank is
                    // at 3 here and at 4 in APL. Each pass adds 11+4=15.
                    s += v + int64_t(t.find(' ')) + 1;
                  }
                  keep(s);
                }});
  // The set-up list is empty, so the first line the session gets is already a timed one.
  cs.push_back({"outer_reduce",
                {},
                "R←+/+/(⍳1000)∘.×⍳1000",
                5,
                [] {
                  static std::vector<int32_t> m(1000 * 1000);
                  for (int32_t i = 1; i <= 1000; ++i)
                    for (int32_t j = 1; j <= 1000; ++j) m[size_t(i - 1) * 1000 + size_t(j - 1)] = i * j;
                  std::vector<int64_t> rows(1000);
                  for (size_t i = 0; i < 1000; ++i) {
                    int64_t a = 0;
                    // Runs from the right, the order of an APL reduction; j-- > 0 tests before
                    // decrementing, so the unsigned index stops after 0 without wrapping.
                    for (size_t j = 1000; j-- > 0;) a += m[i * 1000 + j];
                    rows[i] = a;
                  }
                  // The products are at most 1000000 and fit 32 bits, but the grand total is
                  // 500500 squared, 250500250000, which doesn't; the sum is therefore kept as a
                  // double.
                  double r = 0;
                  for (size_t i = 1000; i-- > 0;) r += double(rows[i]);
                  keep(r);
                }});
  // Reductions, in the order APL gives (from the right).
  static const Lazy<std::vector<int32_t>> rx([] { return ints(1000000, -500, 499, 13); });
  // Static objects can be used by the partner lambdas below without a capture, and they outlive
  // this function, which those lambdas do as well.
  static const Lazy<std::vector<double>> rf([] { return sevenths(1000000, 14); });
  cs.push_back({"reduce_plus_int",
                {"X←¯501+?1000000⍴1000"},
                "R←+/X",
                8,
                [] {
                  const auto& x = rx.get();
                  // 32 bits are enough: a million values of at most 500 in size can't pass
                  // 500000000.
                  int32_t acc = 0;
                  for (size_t i = x.size(); i-- > 0;) acc += x[i];
                  keep(acc);
                },
                64});
  // Integers whose sum passes the 32-bit range, beside a 64-bit C loop.
  static const Lazy<std::vector<int32_t>> rb([] { return ints(1000000, 1, 1000000, 15); });
  cs.push_back({"reduce_plus_int_big",
                {"X←?1000000⍴1000000"},
                "R←+/X",
                8,
                [] {
                  const auto& x = rb.get();
                  // The values average about 500000, so the sum is near 500000000000 and passes
                  // 2147483647 after only some thousands of elements.
                  int64_t acc = 0;
                  for (size_t i = x.size(); i-- > 0;) acc += x[i];
                  keep(acc);
                },
                64});
  // A sum that passes the 32-bit range only near its end.
  static const Lazy<std::vector<int32_t>> rl([] { return ints(1000000, 1, 4400, 16); });
  cs.push_back({"reduce_plus_int_late",
                {"X←?1000000⍴4400"},
                "R←+/X",
                8,
                [] {
                  const auto& x = rl.get();
                  // With an average of 2200.5 the total is about 2200500000, and the 32-bit limit
                  // is passed after roughly 976000 of the 1000000 elements.
                  int64_t acc = 0;
                  for (size_t i = x.size(); i-- > 0;) acc += x[i];
                  keep(acc);
                },
                64});
  cs.push_back({"reduce_plus_float",
                {"X←(?1000000⍴1000000)÷7"},
                "R←+/X",
                8,
                [] {
                  const auto& x = rf.get();
                  double acc = 0;
                  // The new element stands on the left, as in x[i]+(rest). The order from the
                  // right matters for floats because each addition rounds.
                  for (size_t i = x.size(); i-- > 0;) acc = x[i] + acc;
                  keep(acc);
                },
                64});
  // Each.
  static const Lazy<std::vector<std::vector<int32_t>>> items([] {
    std::vector<std::vector<int32_t>> v(100000);
    // Lengths run from 1 to 5 and item i holds 1 up to its length, the form that ⍴¨⊂⍳5 gives in
    // the set-up. No item is empty, which the first-element case relies on.
    auto len = ints(v.size(), 1, 5, 3);
    for (size_t i = 0; i < v.size(); ++i)
      for (int32_t k = 1; k <= len[i]; ++k) v[i].push_back(k);
    return v;
  });
  cs.push_back({"each_defined",
                {"⎕FX 'R←INC X' 'R←X+1'", "V←⍳100000"},
                "R←INC¨V",
                5,
                [] {
                  static std::vector<int32_t> r(100000);
                  for (size_t i = 0; i < r.size(); ++i) r[i] = int32_t(i) + 2;
                  keep(r);
                }});
  cs.push_back({"each_shape",
                {"V←(?100000⍴5)⍴¨⊂⍳5"},
                "R←⍴¨V",
                5,
                [] {
                  const auto& items_ = items.get();
                  static std::vector<int32_t> r(items_.size());
                  for (size_t i = 0; i < r.size(); ++i) r[i] = int32_t(items_[i].size());
                  keep(r);
                }});
  cs.push_back({"each_first",
                {"V←(?100000⍴5)⍴¨⊂⍳5"},
                "R←⊃¨V",
                5,
                [] {
                  const auto& items_ = items.get();
                  static std::vector<int32_t> r(items_.size());
                  // Valid without a test because each item has at least one element.
                  for (size_t i = 0; i < r.size(); ++i) r[i] = items_[i][0];
                  keep(r);
                }});
  // Execute in a loop, and the same loop without it: the difference is ⍎.
  cs.push_back({"execute_loop",
                {"⎕FX 'S←EX N;I' ':For I :In ⍳N' 'S←⍎''1+2''' ':EndFor'"},
                "S←EX 100000",
                5,
                [] {}});
  // The partner is empty here and in the other execute_ cases of this group, so its time is close
  // to zero. Read each pair by subtracting the base case's seconds from those of its counterpart.
  cs.push_back({"execute_base",
                {"⎕FX 'S←EB N;I' ':For I :In ⍳N' 'S←1+2' ':EndFor'"},
                "S←EB 100000",
                5,
                [] {}});
  // Execute of a text with a name, which runs its line each time, and the
  // same loop without it.
  cs.push_back({"execute_name",
                {"⎕FX 'S←EN N;I' ':For I :In ⍳N' 'S←⍎''I+2''' ':EndFor'"},
                "S←EN 100000",
                5,
                [] {}});
  cs.push_back({"execute_name_base",
                {"⎕FX 'S←EM N;I' ':For I :In ⍳N' 'S←I+2' ':EndFor'"},
                "S←EM 100000",
                5,
                [] {}});
  // Scans.
  static const Lazy<std::vector<int32_t>> small([] { return ints(10000000, -500, 499, 4); });
  static const Lazy<std::vector<int32_t>> big([] { return ints(10000000, 1, 1000, 5); });
  static const Lazy<std::vector<double>> flts([] {
    std::vector<double> v(10000000);
    // Reads big, so the first use of flts builds big as well. Multiples of a half add up exactly
    // in a double, without rounding.
    for (size_t i = 0; i < v.size(); ++i) v[i] = big[i] * 0.5;
    return v;
  });
  cs.push_back({"scan_plus_int",
                {"X←¯501+?10000000⍴1000"},
                "R←+\\X",
                8,
                [] {
                  const auto& small_ = small.get();
                  static std::vector<int32_t> r(small_.size());
                  int32_t acc = 0;
                  // The values average -0.5, so the running sum ends near -5000000 and stays far
                  // within 32 bits.
                  for (size_t i = 0; i < r.size(); ++i) r[i] = acc += small_[i];
                  keep(r);
                },
                384});
  cs.push_back({"scan_plus_int_ovf",
                {"X←?10000000⍴1000"},
                "R←+\\X",
                8,
                [] {
                  const auto& big_ = big.get();
                  static std::vector<double> r(big_.size());
                  int64_t acc = 0;
                  // The sum is kept in 64-bit integers and each result stored as a double. It
                  // grows by about 500.5 per element, so it passes the 32-bit range after some 4.3
                  // million of the 10 million.
                  for (size_t i = 0; i < r.size(); ++i) r[i] = double(acc += big_[i]);
                  keep(r);
                },
                384});
  cs.push_back({"scan_plus_float",
                {"X←0.5×?10000000⍴1000"},
                "R←+\\X",
                8,
                [] {
                  const auto& flts_ = flts.get();
                  static std::vector<double> r(flts_.size());
                  double acc = 0;
                  for (size_t i = 0; i < r.size(); ++i) r[i] = acc += flts_[i];
                  keep(r);
                },
                384});
  cs.push_back({"scan_minus_int",
                {"X←¯501+?10000⍴1000"},
                "R←-\\X",
                3,
                [] {
                  const auto& small_ = small.get();
                  static std::vector<int32_t> r(10000);
                  int32_t acc = 0;
                  // A minus scan reduces each prefix from the right, x0-(x1-x2), which equals
                  // x0-x1+x2, so the signs alternate and one pass is enough: 5 3 2 gives 5 2 4.
                  for (size_t i = 0; i < r.size(); ++i) r[i] = acc += (i % 2 ? -small_[i] : small_[i]);
                  keep(r);
                }});
  // Reduction with a structural operand.
  cs.push_back({"reduce_catenate",
                {"V←10000⍴⊂⍳10"},
                "R←,/V",
                5,
                [] {
                  static const std::vector<std::vector<int32_t>> v(10000, std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
                  static std::vector<int32_t> r;
                  // Clearing keeps the capacity, so the reserve allocates in the first repetition
                  // only; 10000 items of 10 make the 100000 elements.
                  r.clear();
                  r.reserve(100000);
                  for (const auto& e : v) r.insert(r.end(), e.begin(), e.end());
                  keep(r);
                }});
  // Formatting.
  static const Lazy<std::vector<double>> fmt([] { return sevenths(100000); });
  cs.push_back({"format_floats",
                {"X←(?100000⍴1000000)÷7"},
                "R←⍕X",
                5,
                [] {
                  const auto& fmt_ = fmt.get();
                  static std::string out;
                  // The row length is the whole vector, so the text is one line with a single line
                  // end after the last number.
                  keep(plain_format(fmt_, out, fmt_.size()));
                }});
  static const Lazy<std::vector<double>> mat([] { return sevenths(10000, 6); });
  // The matrix's numbers as rows of text.
  static const auto format_rows = [] {
    static std::string out;
    keep(plain_format(mat.get(), out, 10));
  };
  cs.push_back({"format_matrix",
                {"M←1000 10⍴(?10000⍴1000000)÷7"},
                "R←⍕M",
                5,
                format_rows});
  // The line is just the name, so the time includes writing the text through the session's output
  // callback as well as formatting it. The partner is the same as for format_matrix.
  cs.push_back({"display_matrix",
                {"M←1000 10⍴(?10000⍴1000000)÷7"},
                "M",
                5,
                format_rows});
  // Matrices wider than 2048 columns: every column's widths are still found
  // once, before the rows.
  static const Lazy<std::vector<double>> wide([] { return sevenths(50000, 11); });
  static const auto format_wide_rows = [] {
    static std::string out;
    // 50000 numbers at 5000 to a row give ten lines.
    keep(plain_format(wide.get(), out, 5000));
  };
  cs.push_back({"format_wide",
                {"M←10 5000⍴(?50000⍴1000000)÷7"},
                "R←⍕M",
                5,
                format_wide_rows});
  cs.push_back({"display_wide",
                {"M←10 5000⍴(?50000⍴1000000)÷7"},
                "M",
                5,
                format_wide_rows});
  // Indexing and products.
  static const Lazy<std::vector<int32_t>> m([] { return ints(1000000, 1, 1000, 7); });
  // Positions from 0 to 999 for direct use in C++, where the APL vectors hold 1 to 1000.
  static const Lazy<std::vector<int32_t>> ix([] { return ints(1000, 0, 999, 8); });
  static const Lazy<std::vector<int32_t>> jx([] { return ints(1000, 0, 999, 9); });
  // M[I;J] in plain C++.
  static const auto gather = [] {
    const auto& m_ = m.get();
    const auto& ix_ = ix.get();
    const auto& jx_ = jx.get();
    static std::vector<int32_t> r(1000000);
    for (size_t i = 0; i < 1000; ++i)
      for (size_t j = 0; j < 1000; ++j) r[i * 1000 + j] = m_[size_t(ix_[i]) * 1000 + size_t(jx_[j])];
    keep(r);
  };
  cs.push_back({"index_matrix",
                {"M←1000 1000⍴?1000000⍴1000", "I←?1000⍴1000", "J←?1000⍴1000"},
                "R←M[I;J]",
                5,
                gather});
  cs.push_back({"index_squad",
                {"M←1000 1000⍴?1000000⍴1000", "I←?1000⍴1000", "J←?1000⍴1000"},
                "R←I J⌷M",
                5,
                gather});
  static const Lazy<std::vector<double>> a([] { return sevenths(40000, 10); });
  cs.push_back({"inner_product",
                {"A←200 200⍴(?40000⍴1000000)÷7"},
                "R←A+.×A",
                5,
                [] {
                  const auto& a_ = a.get();
                  constexpr size_t n = 200;
                  static std::vector<double> r(n * n, 0.0);
                  for (size_t i = 0; i < n; ++i)
                    for (size_t k = 0; k < n; ++k) {
                      // Fixed during the innermost loop, which then walks along a row of both
                      // matrices in memory order instead of jumping down a column.
                      const double x = a_[i * n + k];
                      for (size_t j = 0; j < n; ++j) r[i * n + j] += x * a_[k * n + j];
                    }
                  keep(r);
                }});
  static const Lazy<std::vector<int32_t>> px([] { return ints(1000000, 1, 100000, 11); });
  static const Lazy<std::vector<int32_t>> py([] { return ints(1000000, 1, 100000, 12); });
  cs.push_back({"times_overflow",
                {"X←?1000000⍴100000", "Y←?1000000⍴100000"},
                "R←X×Y",
                5,
                [] {
                  const auto& px_ = px.get();
                  const auto& py_ = py.get();
                  static std::vector<double> r(px_.size());
                  // Converted before multiplying: a product can reach 10000000000, beyond 32 bits
                  // but exact in a double.
                  for (size_t i = 0; i < r.size(); ++i) r[i] = double(px_[i]) * double(py_[i]);
                  keep(r);
                }});
  cs.push_back({"plus_overflow",
                {"X←1000000⍴2147483000", "Y←?1000000⍴1000"},
                "R←X+Y",
                5,
                [] {
                  const auto& px_ = px.get();
                  static std::vector<double> r(px_.size());
                  // Only 647 is left between 2147483000 and the largest 32-bit integer, so added
                  // values above 647 pass it and smaller ones don't: results of both kinds are
                  // mixed through the vector.
                  for (size_t i = 0; i < r.size(); ++i) r[i] = 2147483000.0 + double(px_[i] % 1000);
                  keep(r);
                }});
  return cs;
}

long resident_kb() {
  long pages = 0, res = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    // The first two numbers are the total and the resident size, both in pages; only the second is
    // used. If the file can't be opened or read, the result is 0.
    if (std::fscanf(f, "%ld %ld", &pages, &res) != 2) res = 0;
    std::fclose(f);
  }
  // Pages to kB: with pages of 4096 bytes, 2500 pages are 10000 kB.
  return res * (sysconf(_SC_PAGESIZE) / 1024);
}

// Start-up of a session with a 512 MB workspace, and the memory it holds
// once its first line has run; the partner zero-allocates the same size.
void workspace_start() {
  double best = 1e30;
  long grown = 0;
  for (int i = 0; i < 3; ++i) {
    // Taken anew for each round, before the session exists, so that the growth is that of one
    // session only.
    const long before = resident_kb();
    const double t0 = wall_now();
    bool given = false;
    zolt::TerminalSession::Options o;
    o.ws_size = 512u * 1024u * 1024u;
    zolt::TerminalSession s(
        [&](std::string& line) {
          // The second request for a line means that 1+1 has been run. Time and memory are read at
          // that point, while the session still holds its workspace. The time reported is the best
          // of three, the memory that of the last round.
          if (given) {
            best = std::min(best, wall_now() - t0);
            grown = resident_kb() - before;
            return zolt::TerminalSession::Read::End;
          }
          given = true;
          line = "1+1";
          return zolt::TerminalSession::Read::Line;
        },
        [](std::string_view) {}, o);
    s.run();
  }
  double plain = 1e30;
  for (int i = 0; i < 3; ++i) {
    const double t0 = wall_now();
    void* p = std::calloc(512u * 1024u * 1024u, 1);
    // Lets the pointer escape, so that the compiler can't remove the unused pair of calloc and
    // free.
    keep(p);
    std::free(p);
    plain = std::min(plain, wall_now() - t0);
  }
  // Has a fourth field after the usual three, the resident growth, which a reader of this output
  // has to allow for.
  std::printf("ws_start_512mb\t%.6g\t%.6g\tresident %ld kB\n", best, plain, grown);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Case> cs = cases();
  std::vector<std::string> want(argv + 1, argv + argc);
  // Recognised only as the first argument. The start-up case isn't in the table, so its name is
  // printed separately.
  if (!want.empty() && want[0] == "--list") {
    for (const Case& c : cs) std::printf("%s\n", c.name);
    std::printf("ws_start_512mb\n");
    return 0;
  }
  // No names means every case. The names only select: cases run in the order of the table,
  // whatever the order of the arguments.
  auto wanted = [&](const char* n) { return want.empty() || std::find(want.begin(), want.end(), n) != want.end(); };
  int bad = 0;
  for (const Case& c : cs) {
    if (!wanted(c.name)) continue;
    std::string shown;
    const double t = run_apl(c, shown);
    // A negative time marks a session that showed an error. Its output goes to stderr, the plain
    // partner is skipped and no result line is printed, while the remaining cases still run.
    if (t < 0) {
      std::fprintf(stderr, "%s: %s\n", c.name, shown.c_str());
      ++bad;
      continue;
    }
    std::printf("%s\t%.6g\t%.6g\n", c.name, t, run_plain(c));
    // Shows each result as soon as its case is done, even when stdout is a pipe and would
    // otherwise be buffered in blocks.
    std::fflush(stdout);
  }
  if (wanted("ws_start_512mb")) workspace_start();
  // One failed case is enough for a nonzero exit, although the lines of the others have been
  // printed.
  return bad ? 1 : 0;
}
