// The pattern resources. Dashes run along (x + y): a horizontal or vertical
// line through them shows the dash sequence, repeating every 8 pixels.
#include "platform/patterns.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "platform/reanimator.h"
#include "platform/resource_text.h"

namespace zolt {

namespace {

struct PatternResource {
  int16_t id;
  Pattern pattern;
};

constexpr std::array<PatternResource, 10> kPatterns{{
    {kPatForwardDiagonal, {{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}}},
    {kPatBackwardDiagonal, {{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}}},
    {kPatHorizontal, {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
    {kPatVertical, {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}}},
    {kPatCross, {{0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}}},
    {kPatDiagonalCross, {{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}}},
    {kPatDash, {{0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78}}},           // 4 on, 4 off
    {kPatDot, {{0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44}}},            // 1 on, 3 off
    {kPatDashDot, {{0xF4, 0xE9, 0xD3, 0xA7, 0x4F, 0x9E, 0x3D, 0x7A}}},        // 4 on, 1 off, 1 on, 2 off
    {kPatDashDotDot, {{0xEA, 0xD5, 0xAB, 0x57, 0xAE, 0x5D, 0xBA, 0x75}}},     // 3 on, then dot, dot
}};

// A pattern resource's text: "bits" and the eight rows.
std::unique_ptr<Pattern> parse_pattern(std::string_view text) {
  auto p = std::make_unique<Pattern>();
  bool bits = false;
  for (auto& w : ResourceWords(text)) {
    if (w[0] == "pattern") continue;
    if (w[0] != "bits" || w.size() != 9 || bits) return nullptr;
    for (std::size_t i = 0; i < 8; ++i) {
      int v = 0;
      if (!ResourceNumber(w[i + 1], 0, 255, v)) return nullptr;
      p->pat[i] = uint8_t(v);
    }
    bits = true;
  }
  if (!bits) return nullptr;
  return p;
}

}  // namespace

PatHandle GetPattern(int16_t id) {
  static std::mutex mutex;
  static std::map<int16_t, std::unique_ptr<Pattern>> loaded;
  {
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(id); it != loaded.end()) return it->second.get();
    if (auto text = ResourceStore::GetText(ResKind::kPattern, id))
      if (auto p = parse_pattern(*text)) return (loaded[id] = std::move(p)).get();
  }
  for (const PatternResource& r : kPatterns)
    if (r.id == id) return &r.pattern;
  return nullptr;
}

}  // namespace zolt
