// Text-edit records for the toolbox calls: a text (font code) with a
// selection, drawn in the current port wrapped to its destination rectangle
// and clipped to its view rectangle, edited by keys, clicks, cuts, copies
// and pastes (the clipboard's 'TEXT'), inserts and scrolling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace zolt {

struct TERecord {
  Rect destRect, viewRect;
  std::string text;  // font code
  int32_t selStart = 0, selEnd = 0;
  int16_t just = 0;  // 0 left, 1 centred, -1 right
  bool active = false;
  // Set by TECalText: where each line starts, and the line height.
  std::vector<int32_t> lineStarts;
  int16_t lineHeight = 0, fontAscent = 0;
  int16_t txFont = 0, txSize = 0, txFace = 0;
};

// Each on the current port.
void TENewRecord(TERecord& te, const Rect& dest, const Rect& view);
void TECalText(TERecord& te);
void TEUpdate(const Rect& update, TERecord& te);
void TESetText(std::string_view text, TERecord& te);
void TEInsert(std::string_view text, TERecord& te);
void TESetSelect(int32_t start, int32_t end, TERecord& te);
void TEKey(uint8_t key, TERecord& te);
void TEDelete(TERecord& te);
void TECut(TERecord& te);
void TECopy(const TERecord& te);
void TEPaste(TERecord& te);
void TEClick(Point pt, bool extend, TERecord& te);
void TEScroll(int16_t dh, int16_t dv, TERecord& te);
void TEActivate(TERecord& te);
void TEDeactivate(TERecord& te);
void TESetAlignment(int16_t just, TERecord& te);
// Draws the text wrapped in a box, after erasing it.
void TETextBox(std::string_view text, const Rect& box, int16_t just);

}  // namespace zolt
