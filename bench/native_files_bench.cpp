// Native files: 100 MB written with ⎕NAPPEND and read with ⎕NREAD in pieces
// of 1 MB, as raw bytes (characters, code 0) and as 32-bit integers (high
// byte first: code 0 writes an integer array so, code 2 reads it), through
// the handlers on a workspace, beside plain C++ read and write calls that
// move the same bytes (with the same byte reversal for the integers). And
// writes inside a file of 100 MB: ⎕NREPLACE and ⎕NWRITE (code 0, at a
// position) of 8 bytes, 10,000 times at places all over it, also on a tie
// for writing only, and ⎕NREPLACE of its 100 pieces of 1 MB, beside plain
// pwrite calls of the same bytes at the same places.
// Compare the Zolt and Plain times of one case: build/bin/bench_native_files
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_ws.h"
#include "host/host_text.h"
#include "host/native_files.h"
#include "interp/files/native_fns.h"
#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"

namespace zolt {
namespace {

using namespace wsf;

constexpr uint32_t kWsSize = 64u * 1024 * 1024;
constexpr uint32_t kPiece = 1024 * 1024;
constexpr int kPieces = 100;
constexpr uint32_t kInts = kPiece / 4;

using Bench = bench::BenchWs<kWsSize>;
Bench& bench() {
  static Bench b;
  return b;
}

// A private folder for the files, removed at exit.
const std::string& folder() {
  static const bench::Folder f;
  return f.path;
}

// An argument entry owning a vector of `type` with n items from `data`.
void push_vector(Ws& ws, uint8_t type, uint32_t n, const void* data, size_t bytes) {
  const wsoff dims = oprslt(n, 4, type, 0, ws);
  ws.w32(dims, n);
  std::memcpy(ws.p(dims + 4), data, bytes);
  ws.w8(ws[stktop] + ent::cls, ent::OWNS | SC_VALUE);
}
void push_ints(Ws& ws, const std::vector<int32_t>& v) { push_vector(ws, T_INT, uint32_t(v.size()), v.data(), 4 * v.size()); }

// Ties a file of the folder, made empty, as tie 1.
void tie_empty(const std::string& name) {
  nuntie_all();
  const IText path = internal_from_utf8(folder() + "/" + name);
  ncreate(path.data(), uint32_t(path.size()), 1, 0600);
}

// Calls a handler on the arguments pushed (the right one on top of the left
// one, as the parser leaves them), frees its result and the arguments.
template <class Handler>
void call(Ws& ws, bool dyadic, Handler handler) {
  const wsoff args = ws[stktop];
  xopafx(AM_NOTEST, argr, args, ws);
  if (dyadic)
    xopafx(AM_NOTEST, argl, args + ent::SIZE, ws);
  else
    ws.w8(argl + ac::atype, 0);
  handler(ws);
  mgarb(ent_value(ws, ws[stktop]), ws);
  mgarb(ent_value(ws, args), ws);
  if (dyadic) mgarb(ent_value(ws, args + ent::SIZE), ws);
  ws[stktop] = args + (dyadic ? 2 : 1) * ent::SIZE;
}

// The bytes moved, the files untied, the workspace as it was.
void finish(benchmark::State& s, Ws& ws, wsoff stack0, wsoff heap0) {
  s.SetBytesProcessed(int64_t(s.iterations()) * kPieces * kPiece);
  nuntie_all();
  ws[stktop] = stack0;
  ws[heaptop] = heap0;
  ws[garbage] = 0;
  ws[lowfree] = 0;
}

void append(benchmark::State& s, uint8_t type, const void* data, uint32_t n) {
  Ws& ws = bench().ws();
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  tie_empty("append");
  for (auto _ : s) {
    s.PauseTiming();
    nresize(1, 0);
    s.ResumeTiming();
    for (int i = 0; i < kPieces; i++) {
      // Making the argument is not part of the append.
      s.PauseTiming();
      push_vector(ws, type, n, data, kPiece);
      push_ints(ws, {1});
      s.ResumeTiming();
      call(ws, true, sfnappend_dyadic);
    }
  }
  finish(s, ws, stack0, heap0);
}

// A 100 MB file to read.
const std::string& source() {
  static const std::string path = [] {
    const std::string p = folder() + "/source";
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<uint8_t> piece(kPiece);
    for (uint32_t i = 0; i < kPiece; i++) piece[i] = uint8_t(i * 7);
    for (int i = 0; i < kPieces; i++)
      if (::write(fd, piece.data(), kPiece) != kPiece) break;
    ::close(fd);
    return p;
  }();
  return path;
}

void read(benchmark::State& s, int32_t code, int32_t count) {
  Ws& ws = bench().ws();
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  nuntie_all();
  const IText path = internal_from_utf8(source());
  ntie(path.data(), uint32_t(path.size()), 1, 0, 0);
  for (auto _ : s) {
    push_ints(ws, {1, code, count, 0});
    call(ws, false, sfnread_monadic);
    for (int i = 1; i < kPieces; i++) {
      push_ints(ws, {1, code, count});
      call(ws, false, sfnread_monadic);
    }
  }
  finish(s, ws, stack0, heap0);
}

std::vector<uint8_t> bytes_piece() {
  std::vector<uint8_t> v(kPiece);
  for (uint32_t i = 0; i < kPiece; i++) v[i] = uint8_t(i * 13);
  return v;
}
std::vector<int32_t> ints_piece() {
  std::vector<int32_t> v(kInts);
  for (uint32_t i = 0; i < kInts; i++) v[i] = int32_t(i * 2654435761u);
  return v;
}

void BM_NAppend_Bytes_Zolt(benchmark::State& s) {
  const std::vector<uint8_t> v = bytes_piece();
  append(s, T_CHR, v.data(), kPiece);
}
void BM_NAppend_Ints_Zolt(benchmark::State& s) {
  const std::vector<int32_t> v = ints_piece();
  append(s, T_INT, v.data(), kInts);
}

// Plain: the same pieces appended with write(), integers high byte first.
void plain_append(benchmark::State& s, bool ints) {
  const std::vector<uint8_t> bytes = bytes_piece();
  const std::vector<int32_t> values = ints_piece();
  std::vector<uint32_t> swapped(kInts);
  const std::string p = folder() + "/plain";
  const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  for (auto _ : s) {
    s.PauseTiming();
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) s.SkipWithError("truncate");
    s.ResumeTiming();
    for (int i = 0; i < kPieces; i++) {
      const void* out = bytes.data();
      if (ints) {
        for (uint32_t k = 0; k < kInts; k++) swapped[k] = __builtin_bswap32(uint32_t(values[k]));
        out = swapped.data();
      }
      if (::write(fd, out, kPiece) != kPiece) s.SkipWithError("write");
    }
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kPieces * kPiece);
  ::close(fd);
}
void BM_NAppend_Bytes_Plain(benchmark::State& s) { plain_append(s, false); }
void BM_NAppend_Ints_Plain(benchmark::State& s) { plain_append(s, true); }

void BM_NRead_Bytes_Zolt(benchmark::State& s) { read(s, 0, kPiece); }
void BM_NRead_Ints_Zolt(benchmark::State& s) { read(s, 2, kInts); }

// Plain: read() of each piece, integers then taken high byte first.
void plain_read(benchmark::State& s, bool ints) {
  const int fd = ::open(source().c_str(), O_RDONLY);
  std::vector<uint8_t> buf(kPiece);
  std::vector<int32_t> values(kInts);
  for (auto _ : s) {
    ::lseek(fd, 0, SEEK_SET);
    for (int i = 0; i < kPieces; i++) {
      if (::read(fd, buf.data(), kPiece) != kPiece) s.SkipWithError("read");
      if (ints) {
        for (uint32_t k = 0; k < kInts; k++) {
          uint32_t w;
          std::memcpy(&w, buf.data() + 4 * k, 4);
          values[k] = int32_t(__builtin_bswap32(w));
        }
        benchmark::DoNotOptimize(values.data());
      }
      benchmark::DoNotOptimize(buf.data());
    }
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kPieces * kPiece);
  ::close(fd);
}
void BM_NRead_Bytes_Plain(benchmark::State& s) { plain_read(s, false); }
void BM_NRead_Ints_Plain(benchmark::State& s) { plain_read(s, true); }

// Writes inside the file of 100 MB (source()'s copy, tied as tie 1 in
// `mode`): `times` writes of `bytes` bytes, the k-th at a place that goes
// over the whole file, by ⎕NREPLACE (tie position) or ⎕NWRITE (tie 0
// position).
constexpr int kSmallWrites = 10000;
int64_t place(int k, uint32_t bytes) {
  return int64_t(uint64_t(k) * 7919 * bytes % (uint64_t(kPieces) * kPiece - bytes));
}
const std::string& inside() {
  static const std::string path = [] {
    const std::string p = folder() + "/inside";
    std::filesystem::copy_file(source(), p, std::filesystem::copy_options::overwrite_existing);
    return p;
  }();
  return path;
}
void write_inside(benchmark::State& s, bool replace, int32_t mode, uint32_t bytes, int times) {
  Ws& ws = bench().ws();
  const wsoff stack0 = ws[stktop], heap0 = ws[heaptop];
  nuntie_all();
  const IText path = internal_from_utf8(inside());
  ntie(path.data(), uint32_t(path.size()), 1, mode, 0);
  std::vector<uint8_t> data(bytes);
  for (uint32_t i = 0; i < bytes; i++) data[i] = uint8_t(i * 11);
  for (auto _ : s) {
    // Making the arguments (a small part of a small write) is counted:
    // pausing the clock for it would cost more.
    for (int k = 0; k < times; k++) {
      push_vector(ws, T_CHR, bytes, data.data(), bytes);
      if (replace)
        push_ints(ws, {1, int32_t(place(k, bytes))});
      else
        push_ints(ws, {1, 0, int32_t(place(k, bytes))});
      call(ws, true, replace ? sfnreplace_dyadic : sfnwrite_dyadic);
    }
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * times * bytes);
  nuntie_all();
  ws[stktop] = stack0;
  ws[heaptop] = heap0;
  ws[garbage] = 0;
  ws[lowfree] = 0;
}
void plain_write_inside(benchmark::State& s, int flags, uint32_t bytes, int times) {
  const int fd = ::open(inside().c_str(), flags);
  std::vector<uint8_t> data(bytes);
  for (uint32_t i = 0; i < bytes; i++) data[i] = uint8_t(i * 11);
  for (auto _ : s)
    for (int k = 0; k < times; k++)
      if (::pwrite(fd, data.data(), bytes, place(k, bytes)) != ssize_t(bytes)) s.SkipWithError("pwrite");
  s.SetBytesProcessed(int64_t(s.iterations()) * times * bytes);
  ::close(fd);
}
void BM_NReplace_8_Zolt(benchmark::State& s) { write_inside(s, true, 2, 8, kSmallWrites); }
void BM_NWrite_8_Zolt(benchmark::State& s) { write_inside(s, false, 2, 8, kSmallWrites); }
void BM_NReplace_8_WriteOnly_Zolt(benchmark::State& s) { write_inside(s, true, 1, 8, kSmallWrites); }
void BM_Write_8_Plain(benchmark::State& s) { plain_write_inside(s, O_RDWR, 8, kSmallWrites); }
void BM_NReplace_1M_Zolt(benchmark::State& s) { write_inside(s, true, 2, kPiece, kPieces); }
void BM_Write_1M_Plain(benchmark::State& s) { plain_write_inside(s, O_RDWR, kPiece, kPieces); }

BENCHMARK(BM_NAppend_Bytes_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NAppend_Bytes_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NAppend_Ints_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NAppend_Ints_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NRead_Bytes_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NRead_Bytes_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NRead_Ints_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NRead_Ints_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NReplace_8_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NWrite_8_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NReplace_8_WriteOnly_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_8_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NReplace_1M_Zolt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_1M_Plain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
