// The page format's geometry and its flattened form.
#include "platform/page_format.h"

#include <algorithm>
#include <cmath>

namespace zolt {

namespace {

// Turns a page format into whole-point rectangles, checks it and converts it to and from bytes.
// Orientation comes first: width and height are swapped for a sideways page before margins are
// taken off, both in the rectangles and in the checks. Flattening writes the fields in a fixed
// order that unflattening reads back, and unflattened bytes must pass IsValidPageFormat before the
// caller's format is touched.
constexpr uint8_t kMagic[4] = {'Z', 'P', 'F', '1'};
constexpr double kMaxPaper = 200 * 72.0;
constexpr std::size_t kMaxPaperName = 63;
// Comes to 31 bytes: tag 4, orientation 2, six sizes 24, name length 1. The length byte is
// therefore at index 30 and the name starts at 31.
constexpr std::size_t kFixedSize = 4 + 2 + 6 * 4 + 1;

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

uint32_t get32(std::span<const uint8_t> b, std::size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// A size in 1/100 point, as stored.
int32_t hundredths(double points) { return int32_t(std::lround(points * 100)); }

int whole(double points) { return int(std::lround(points)); }

}  // namespace

bool IsLandscape(PMOrientation o) { return o == kPMLandscape || o == kPMReverseLandscape; }

double OrientedPaperWidth(const PMPageFormat& f) { return IsLandscape(f.orientation) ? f.paperHeight : f.paperWidth; }

double OrientedPaperHeight(const PMPageFormat& f) { return IsLandscape(f.orientation) ? f.paperWidth : f.paperHeight; }

Rect PMGetAdjustedPageRect(const PMPageFormat& f) {
  // Subtracts before rounding: A4 in portrait with 18-point margins gives 595.28 - 36 = 559.28, so
  // 559. Margins wider than the paper give 0, not a negative width.
  int w = whole(OrientedPaperWidth(f) - f.marginLeft - f.marginRight);
  int h = whole(OrientedPaperHeight(f) - f.marginTop - f.marginBottom);
  return MakeRect(0, 0, std::max(w, 0), std::max(h, 0));
}

Rect PMGetAdjustedPaperRect(const PMPageFormat& f) {
  int left = -whole(f.marginLeft), top = -whole(f.marginTop);
  return MakeRect(left, top, left + whole(OrientedPaperWidth(f)), top + whole(OrientedPaperHeight(f)));
}

bool IsValidPageFormat(const PMPageFormat& f) {
  // The finite test also turns away NaN and infinities.
  auto in = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  if (f.orientation < kPMPortrait || f.orientation > kPMReverseLandscape) return false;
  if (!in(f.paperWidth, 1, kMaxPaper) || !in(f.paperHeight, 1, kMaxPaper)) return false;
  for (double m : {f.marginTop, f.marginLeft, f.marginBottom, f.marginRight})
    if (!in(m, 0, kMaxPaper)) return false;
  if (OrientedPaperWidth(f) - f.marginLeft - f.marginRight < 1) return false;
  if (OrientedPaperHeight(f) - f.marginTop - f.marginBottom < 1) return false;
  if (f.paperName.size() > kMaxPaperName) return false;
  // Starting at 0x21 refuses spaces as well as control characters.
  for (char c : f.paperName)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

std::vector<uint8_t> PMFlattenPageFormat(const PMPageFormat& f) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  put16(out, uint16_t(f.orientation));
  // PMUnflattenPageFormat lists its fields in this same order; change both together. 595.28 is
  // stored as 59528.
  for (double v : {f.paperWidth, f.paperHeight, f.marginTop, f.marginLeft, f.marginBottom, f.marginRight})
    put32(out, uint32_t(hundredths(v)));
  std::string name = f.paperName.substr(0, kMaxPaperName);
  out.push_back(uint8_t(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

bool PMUnflattenPageFormat(std::span<const uint8_t> b, PMPageFormat& out) {
  if (b.size() < kFixedSize || !std::equal(kMagic, kMagic + 4, b.begin())) return false;
  PMPageFormat f;
  // Any 16-bit value can land here; IsValidPageFormat below refuses those outside 1 to 4.
  f.orientation = PMOrientation(int16_t(uint16_t(b[4] << 8 | b[5])));
  double* fields[] = {&f.paperWidth, &f.paperHeight, &f.marginTop, &f.marginLeft, &f.marginBottom, &f.marginRight};
  for (std::size_t i = 0; i < 6; ++i) *fields[i] = int32_t(get32(b, 6 + 4 * i)) / 100.0;
  std::size_t nameLength = b[kFixedSize - 1];
  // The length must match exactly, so both a cut name and trailing bytes are refused.
  if (b.size() != kFixedSize + nameLength) return false;
  f.paperName.assign(b.begin() + kFixedSize, b.end());
  if (!IsValidPageFormat(f)) return false;
  out = std::move(f);
  return true;
}

}  // namespace zolt
