// Idlers and repeaters.
#include "platform/periodical.h"

#include <algorithm>
#include <vector>

namespace zolt {

namespace {

// Keeps two process-wide lists, one of idlers and one of repeaters, as plain pointers that own
// nothing. Starting lists an object at most once, stopping erases it, and the destructor leaves
// both lists so that no pointer to a dead object stays behind.
std::vector<LPeriodical*>& idlers() {
  static std::vector<LPeriodical*> v;
  return v;
}
std::vector<LPeriodical*>& repeaters() {
  static std::vector<LPeriodical*> v;
  return v;
}

bool listed(const std::vector<LPeriodical*>& v, const LPeriodical* p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

// Every periodical of the list gets time; those that leave the list
// meanwhile (or go) are skipped.
void devote(std::vector<LPeriodical*>& list, const EventRecord& e) {
  // Walks a copy because SpendTime may start, stop or delete periodicals, which would invalidate
  // iterators into the live list. One added during the pass first gets time on the next.
  for (auto* p : std::vector<LPeriodical*>(list))
    if (listed(list, p)) p->SpendTime(e);
}

}  // namespace

LPeriodical::~LPeriodical() {
  StopIdling();
  StopRepeating();
}

void LPeriodical::StartIdling() {
  if (!IsIdling()) idlers().push_back(this);
}
void LPeriodical::StopIdling() { std::erase(idlers(), this); }
bool LPeriodical::IsIdling() const { return listed(idlers(), this); }
void LPeriodical::StartRepeating() {
  if (!IsRepeating()) repeaters().push_back(this);
}
void LPeriodical::StopRepeating() { std::erase(repeaters(), this); }
bool LPeriodical::IsRepeating() const { return listed(repeaters(), this); }
void LPeriodical::DevoteTimeToIdlers(const EventRecord& e) { devote(idlers(), e); }
void LPeriodical::DevoteTimeToRepeaters(const EventRecord& e) { devote(repeaters(), e); }
bool LPeriodical::AnyListed() { return !idlers().empty() || !repeaters().empty(); }

}  // namespace zolt
