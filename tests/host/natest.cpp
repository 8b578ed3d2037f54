// libnatest.so: routines for the external-call tests (⎕NA). They report the
// bytes they were given, fill output buffers from bytes given earlier, and
// return values of every type and pointers to data.
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {

// The bytes the last recording routine saw.
unsigned char na_seen[256];
int32_t na_seen_len;

int32_t na_add(int32_t a, int32_t b) { return a + b; }

// Records n bytes at p (exactly n: a shorter buffer is a fault the
// sanitizers report); returns n.
int32_t na_record(const void* p, int32_t n) {
  if (n < 0 || n > int32_t(sizeof na_seen)) return -1;
  std::memcpy(na_seen, p, size_t(n));
  na_seen_len = n;
  return n;
}

// The record: its bytes into out (n of them), its length as the result.
int32_t na_seen_bytes(unsigned char* out, int32_t n) {
  std::memcpy(out, na_seen, size_t(n < int32_t(sizeof na_seen) ? n : int32_t(sizeof na_seen)));
  return na_seen_len;
}

// Fills n bytes of out from the record, so that an output of any type can
// be given exact bytes.
void na_give(void* out, int32_t n) { std::memcpy(out, na_seen, size_t(n)); }

// out[0] = *in + c, out[1] = *in × c; the result *in - c.
int32_t na_split(const int32_t* in, int32_t* out, int32_t c) {
  out[0] = *in + c;
  out[1] = *in * c;
  return *in - c;
}

// Upper-cases a string in place.
void na_upper(char* s) {
  for (; *s != 0; ++s)
    if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

// Values by value and as results.
char na_next_char(char c) { return char(c + 1); }
uint16_t na_next_wchar(uint16_t c) { return uint16_t(c + 1); }
int8_t na_i1(int32_t x) { return int8_t(x); }
uint8_t na_u1(int32_t x) { return uint8_t(x); }
int16_t na_i2(int32_t x) { return int16_t(x); }
uint16_t na_u2(int32_t x) { return uint16_t(x); }
uint32_t na_u4(int32_t x) { return uint32_t(x); }
int32_t na_narrow(int8_t a, uint8_t b, int16_t c, uint16_t d) { return a * 1000000 + b * 10000 + c * 100 + d; }

double na_scale(double x, int32_t k) { return x * k; }
float na_halve(float x) { return x / 2; }
// Integers and floats mixed, each weighted by its place.
double na_mix(int32_t a, double b, float c, int32_t d, double e) { return a + 10 * b + 100 * c + 1000 * d + 10000 * e; }
double na_sumd(const double* p, int32_t n) {
  double s = 0;
  for (int32_t i = 0; i < n; i++) s += p[i];
  return s;
}
void na_negd(const double* in, double* out, int32_t n) {
  for (int32_t i = 0; i < n; i++) out[i] = -in[i];
}
void na_halves(const float* in, float* out, int32_t n) {
  for (int32_t i = 0; i < n; i++) out[i] = in[i] / 2;
}
double na_inf(void) { return INFINITY; }
double na_negzero(void) { return -0.0; }

// 64-bit results.
int64_t na_wide(int32_t hi, uint32_t lo) { return int64_t(uint64_t(uint32_t(hi)) << 32 | lo); }
int64_t na_neg64(int32_t x) { return -int64_t(x); }
uint64_t na_top64(void) { return ~uint64_t(0); }

// Sixteen arguments, each weighted by its place.
int32_t na_sum16(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8,
                 int32_t a9, int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15,
                 int32_t a16) {
  const int32_t a[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16};
  int32_t s = 0;
  for (int i = 0; i < 16; i++) s += (i + 1) * a[i];
  return s;
}
double na_sum8d(double a, double b, double c, double d, double e, double f, double g, double h) {
  return a + b + c + d + e + f + g + h;
}

// Pointer results.
const char* na_text(void) { return "hello"; }
const char* na_null(void) { return nullptr; }
const uint16_t* na_wtext(void) {
  static const uint16_t s[] = {'H', 'i', 0x2373, 0};
  return s;
}
const unsigned char* na_ptext(void) {
  static const unsigned char s[] = "\x05Hello world";
  return s;
}
const double* na_doubles(void) {
  static const double d[] = {1.5, -2.25, 3};
  return d;
}
const int16_t* na_shorts(void) {
  static const int16_t s[] = {-1, 2, -300};
  return s;
}

}  // extern "C"
