// The clipboard's flavours, held in memory.
#include "platform/scrap.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace zolt {

namespace {

std::mutex gScrapMutex;

std::map<FlavorType, std::vector<uint8_t>>& scrap() {
  static std::map<FlavorType, std::vector<uint8_t>> s;
  return s;
}

}  // namespace

void UScrap::SetData(FlavorType type, std::span<const uint8_t> data, bool clear) {
  std::lock_guard lock(gScrapMutex);
  if (clear) scrap().clear();
  scrap()[type].assign(data.begin(), data.end());
}

int32_t UScrap::GetData(FlavorType type, std::vector<uint8_t>* out) {
  std::lock_guard lock(gScrapMutex);
  auto it = scrap().find(type);
  if (it == scrap().end()) return 0;
  if (out) *out = it->second;
  return int32_t(std::min<std::size_t>(it->second.size(), INT32_MAX));
}

bool UScrap::HasData(FlavorType type) {
  std::lock_guard lock(gScrapMutex);
  return scrap().count(type) != 0;
}

void UScrap::ClearData() {
  std::lock_guard lock(gScrapMutex);
  scrap().clear();
}

}  // namespace zolt
