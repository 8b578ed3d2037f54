// The page format: the paper, its orientation and the margins that leave the
// printable page, as the print dialogs choose it and the printing code reads
// it; and its flattened form, the bytes the print specification keeps and
// the page-setup file stores.
//
// Sizes are in points (1/72 inch). The margins are those of the page as it
// lies in its orientation (the top margin is at the top of the printed
// page). The page rectangle has its top-left corner at 0, 0; the paper
// rectangle holds it, reaching to minus the left and top margins.
//
// Flattened form, numbers big-endian: "ZPF1", the orientation (16 bits), the
// paper width and height and the top, left, bottom and right margins (32
// bits each, in 1/100 point), the paper's name (a length byte and at most 63
// printable ASCII characters, empty for a custom size).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace zolt {

enum PMOrientation : int16_t {
  kPMPortrait = 1,
  kPMLandscape = 2,
  kPMReversePortrait = 3,
  kPMReverseLandscape = 4,
};

struct PMPageFormat {
  std::string paperName = "iso_a4";
  // The paper as it lies in portrait.
  double paperWidth = 595.28, paperHeight = 841.89;
  double marginTop = 18, marginLeft = 18, marginBottom = 18, marginRight = 18;
  PMOrientation orientation = kPMPortrait;
  friend bool operator==(const PMPageFormat&, const PMPageFormat&) = default;
};

// Landscape and reverse landscape lie on their side.
bool IsLandscape(PMOrientation o);
// The paper's width and height as it lies in the orientation.
double OrientedPaperWidth(const PMPageFormat& f);
double OrientedPaperHeight(const PMPageFormat& f);
// The printable page (0, 0 at its top-left) and the paper around it, in
// whole points.
Rect PMGetAdjustedPageRect(const PMPageFormat& f);
Rect PMGetAdjustedPaperRect(const PMPageFormat& f);
// Whether the format could be printed: a paper of at most 200 inches a side,
// margins that leave a page of at least one point, a known orientation.
bool IsValidPageFormat(const PMPageFormat& f);

std::vector<uint8_t> PMFlattenPageFormat(const PMPageFormat& f);
// False, leaving `out` alone, for bytes that are not a valid flattened page
// format.
bool PMUnflattenPageFormat(std::span<const uint8_t> bytes, PMPageFormat& out);

}  // namespace zolt
