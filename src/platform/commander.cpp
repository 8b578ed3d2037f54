// The commander chain, target switching and key and command dispatch.
#include "platform/commander.h"

#include <algorithm>

#include "platform/keys.h"
#include "platform/pane.h"
#include "platform/undo.h"

namespace zolt {

// Keeps one static target and an on-duty flag in each commander, and follows super-commander links
// for the rest. A target switch compares the chains above the old and new targets, so that duty
// changes only below the point where they meet. Commands and status questions climb in two
// alternating steps: a Process step, where attachments look first, and an Obey or Find step that
// by default calls the super-commander's Process step. Keys climb through HandleKeyPress alone.
// Tab groups use the same switch to pass the target among their sub-commanders.
LCommander* LCommander::sTarget = nullptr;
LCommander* LCommander::sDefaultCommander = nullptr;
bool LCommander::sUpdateCommandStatus = false;

CommandT SyntheticCommandFor(int16_t menuID, int16_t item) {
  // Menu 128, item 3 gives -(128 * 65536 + 3) = -8388611. The cast to uint16_t keeps a negative
  // item from spreading its sign bits over the menu half.
  return -((int32_t(menuID) << 16) | uint16_t(item));
}

bool IsSyntheticCommand(CommandT command, int16_t& menuID, int16_t& item) {
  if (command >= 0) return false;
  // Widened before negating, because the negative of INT32_MIN does not fit in 32 bits.
  uint32_t v = uint32_t(-int64_t(command));
  menuID = int16_t(v >> 16);
  item = int16_t(v & 0xFFFF);
  return true;
}

LCommander::LCommander() : LCommander(sDefaultCommander) {}

LCommander::LCommander(LCommander* super) { SetSuperCommander(super); }

LCommander::~LCommander() {
  // When the target is this commander or below it, the target moves up to
  // the super-commander, which stays on duty.
  if (mOnDuty) {
    // Only the flags from the target up to this commander are cleared; those above keep theirs, so
    // the new target is on duty already.
    for (LCommander* c = sTarget; c && c != this; c = c->mSuperCommander) c->mOnDuty = false;
    mOnDuty = false;
    sTarget = mSuperCommander;
    if (sTarget) sTarget->BeTarget();
  }
  // Sub-commanders are detached, not deleted, so that none of them later reaches into this
  // object's list.
  for (auto* sub : std::vector<LCommander*>(mSubCommanders)) sub->mSuperCommander = nullptr;
  SetSuperCommander(nullptr);
  if (sDefaultCommander == this) sDefaultCommander = nullptr;
  if (sTarget == this) sTarget = nullptr;
}

void LCommander::SetSuperCommander(LCommander* super) {
  if (mSuperCommander) {
    auto& subs = mSuperCommander->mSubCommanders;
    subs.erase(std::remove(subs.begin(), subs.end(), this), subs.end());
    // RestoreTarget would otherwise follow a link to a commander that has left.
    if (mSuperCommander->mLatentSub == this) mSuperCommander->mLatentSub = nullptr;
  }
  mSuperCommander = super;
  if (super) super->mSubCommanders.push_back(this);
}

void LCommander::SetLatentSub(LCommander* sub) { mLatentSub = sub; }

bool LCommander::AllowBeTarget(LCommander*) { return true; }
bool LCommander::AllowDontBeTarget(LCommander*) { return true; }

void LCommander::go_off_duty() {
  mOnDuty = false;
  TakeOffDuty();
}

void LCommander::go_on_duty(LCommander* newTarget) {
  mOnDuty = true;
  PutOnDuty(newTarget);
}

bool LCommander::SwitchTarget(LCommander* newTarget) {
  if (newTarget == sTarget) return true;
  if (sTarget && !sTarget->AllowDontBeTarget(newTarget)) return false;
  if (newTarget && !newTarget->AllowBeTarget(newTarget)) return false;
  ForceTargetSwitch(newTarget);
  return true;
}

void LCommander::ForceTargetSwitch(LCommander* newTarget) {
  // The chain above the new target, to find where the two chains meet.
  std::vector<LCommander*> chain;
  for (LCommander* c = newTarget; c; c = c->mSuperCommander) chain.push_back(c);
  auto in_chain = [&](LCommander* c) { return std::find(chain.begin(), chain.end(), c) != chain.end(); };
  LCommander* old = sTarget;
  if (old) old->DontBeTarget();
  // Stops at the first commander that both chains share. With A and B both under W, a switch from
  // A to B takes only A off duty, and W keeps its flag.
  for (LCommander* c = old; c && !in_chain(c); c = c->mSuperCommander) {
    if (c->mSuperCommander) c->mSuperCommander->mLatentSub = c;
    c->go_off_duty();
  }
  // Changed between the two walks: TakeOffDuty still sees the old target in sTarget, PutOnDuty the
  // new one.
  sTarget = newTarget;
  // From the top down, so that a commander goes on duty after its super-commander.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    LCommander* c = *it;
    if (c->mSuperCommander) c->mSuperCommander->mLatentSub = c;
    if (!c->mOnDuty) c->go_on_duty(newTarget);
  }
  if (newTarget) newTarget->BeTarget();
}

void LCommander::RestoreTarget() {
  LCommander* c = this;
  while (c->mLatentSub) c = c->mLatentSub;
  SwitchTarget(c);
}

bool LCommander::ProcessCommand(CommandT command, void* param) {
  auto* attachable = dynamic_cast<LAttachable*>(this);
  // An attachment that answers false has dealt with the command, so it counts as handled.
  if (attachable && !attachable->ExecuteAttachments(command, param)) return true;
  return ObeyCommand(command, param);
}

bool LCommander::ObeyCommand(CommandT command, void* param) {
  return mSuperCommander ? mSuperCommander->ProcessCommand(command, param) : false;
}

void LCommander::ProcessCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                      std::string* name) {
  enabled = false;
  usesMark = false;
  mark = 0;
  if (auto* attachable = dynamic_cast<LAttachable*>(this)) {
    SCommandStatus status{command, &enabled, &usesMark, &mark, name};
    if (!attachable->ExecuteAttachments(msg_CommandStatus, &status)) return;
  }
  FindCommandStatus(command, enabled, usesMark, mark, name);
}

void LCommander::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                   std::string* name) {
  if (mSuperCommander) {
    mSuperCommander->ProcessCommandStatus(command, enabled, usesMark, mark, name);
  } else {
    enabled = false;
  }
}

void LCommander::PostAction(LAction* action) {
  // Whoever answers true takes over the action.
  if (!ProcessCommand(msg_PostAction, action)) delete action;
}

bool LCommander::ProcessKeyPress(const EventRecord& e) { return HandleKeyPress(e); }

bool LCommander::HandleKeyPress(const EventRecord& e) {
  return mSuperCommander ? mSuperCommander->HandleKeyPress(e) : false;
}

bool LTabGroup::CanTabTo(LCommander* c) const {
  auto* pane = dynamic_cast<LPane*>(c);
  return !pane || (pane->IsVisible() && pane->IsEnabled());
}

void LTabGroup::RotateTarget(bool backward) {
  const auto subs = GetSubCommanders();
  int n = int(subs.size()), at = -1;
  for (int i = 0; i < n; ++i)
    if (subs[i]->IsOnDuty()) at = i;
  for (int k = 1; k <= n; ++k) {
    // With 3 subs and sub 2 on duty, forward gives (2 + 1) % 3 = 0. With none on duty, forward
    // starts at 0 and backward at n - 1.
    int i = backward ? (at < 0 ? n - k : (at - k + n) % n) : (at < 0 ? k - 1 : (at + k) % n);
    if (i == at) break;
    if (CanTabTo(subs[i])) {
      SwitchTarget(subs[i]);
      return;
    }
  }
}

bool LTabGroup::HandleKeyPress(const EventRecord& e) {
  if ((e.message & charCodeMask) == kTabCharCode && !(e.modifiers & (cmdKey | optionKey | controlKey))) {
    RotateTarget(e.modifiers & shiftKey);
    return true;
  }
  return LCommander::HandleKeyPress(e);
}

}  // namespace zolt
