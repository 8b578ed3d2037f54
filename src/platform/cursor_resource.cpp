// Cursor resources from the resource store.
#include "platform/cursor_resource.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/reanimator.h"
#include "platform/resource_text.h"

namespace zolt {

namespace {

// Reads cursor descriptions from resource text, keeps the parsed cursors by id and hands their
// shape to the current host. GetCursor parses an id on its first successful request and answers
// later ones from its map; SetCursor passes on only the shape, not the hot spot.
std::unique_ptr<Cursor> parse_cursor(std::string_view text) {
  auto c = std::make_unique<Cursor>();
  bool shape = false;
  for (auto& w : ResourceWords(text)) {
    if (w[0] == "cursor") continue;
    if (w[0] == "shape" && w.size() == 2) {
      // Cleared for each shape line, so that an unknown name fails even after a valid one.
      shape = false;
      for (const CursorShapeName& n : kCursorShapeNames)
        if (n.name == w[1]) {
          c->hostShape = n.shape;
          shape = true;
        }
      if (!shape) return nullptr;
    } else if (w[0] == "hotspot" && w.size() == 3) {
      int h = 0, v = 0;
      if (!ResourceNumber(w[1], 0, 15, h) || !ResourceNumber(w[2], 0, 15, v)) return nullptr;
      c->hotSpot = MakePoint(h, v);
    } else {
      return nullptr;
    }
  }
  // A shape is required; the hot spot may be left out.
  if (!shape) return nullptr;
  return c;
}

}  // namespace

CursHandle GetCursor(int16_t id) {
  static std::mutex mutex;
  static std::map<int16_t, std::unique_ptr<Cursor>> loaded;
  // Held while parsing too, so that two threads cannot load the same id twice.
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(id); it != loaded.end()) return it->second.get();
  auto text = ResourceStore::GetText(ResKind::kCursor, id);
  if (!text) return nullptr;
  auto c = parse_cursor(*text);
  // Failures are not stored, so the next request for the id reads the text again.
  if (!c) return nullptr;
  return (loaded[id] = std::move(c)).get();
}

void SetCursor(CursHandle cursor) {
  if (Host* host = CurrentHost()) host->SetCursor(cursor ? cursor->hostShape : kCursorArrow);
}

}  // namespace zolt
