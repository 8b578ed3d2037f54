// The clipboard's flavours, held in memory, the text flavour shared with
// the system clipboard of the host.
#include "platform/scrap.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace zolt {

namespace {

std::mutex gScrapMutex;

std::map<FlavorType, std::vector<uint8_t>>& scrap() {
  static std::map<FlavorType, std::vector<uint8_t>> s;
  return s;
}

ScrapSystemClipboard* gSystem = nullptr;
std::thread::id gSystemThread;

// The system clipboard, on the thread it belongs to.
ScrapSystemClipboard* system_here() {
  std::lock_guard lock(gScrapMutex);
  return gSystem && std::this_thread::get_id() == gSystemThread ? gSystem : nullptr;
}

// Text another program put on the system clipboard replaces what is here.
void take_foreign_text(FlavorType type) {
  if (type != kScrapFlavorTypeText) return;
  ScrapSystemClipboard* system = system_here();
  if (!system) return;
  std::optional<std::string> text = system->ForeignText();
  if (!text) return;
  std::lock_guard lock(gScrapMutex);
  scrap().clear();
  scrap()[kScrapFlavorTypeText].assign(text->begin(), text->end());
}

}  // namespace

void UScrap::SetSystemClipboard(ScrapSystemClipboard* system) {
  std::lock_guard lock(gScrapMutex);
  gSystem = system;
  gSystemThread = std::this_thread::get_id();
}

void UScrap::SetData(FlavorType type, std::span<const uint8_t> data, bool clear) {
  {
    std::lock_guard lock(gScrapMutex);
    if (clear) scrap().clear();
    scrap()[type].assign(data.begin(), data.end());
  }
  if (type == kScrapFlavorTypeText)
    if (ScrapSystemClipboard* system = system_here())
      system->PutText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

int32_t UScrap::GetData(FlavorType type, std::vector<uint8_t>* out) {
  take_foreign_text(type);
  std::lock_guard lock(gScrapMutex);
  auto it = scrap().find(type);
  if (it == scrap().end()) return 0;
  if (out) *out = it->second;
  return int32_t(std::min<std::size_t>(it->second.size(), INT32_MAX));
}

bool UScrap::HasData(FlavorType type) {
  take_foreign_text(type);
  std::lock_guard lock(gScrapMutex);
  return scrap().count(type) != 0;
}

void UScrap::ClearData() {
  std::lock_guard lock(gScrapMutex);
  scrap().clear();
}

}  // namespace zolt
