// Broadcasters and listeners.
#include "platform/broadcaster.h"

#include <algorithm>

namespace zolt {

// Keeps each link in two lists, one on either side, so adding, removing and both destructors must
// update both. Whichever object dies first takes itself out of the other's list, leaving no
// dangling pointer behind.
LBroadcaster::~LBroadcaster() {
  // Sent while the links still stand; if broadcasting is stopped, listeners are unlinked without
  // being told.
  BroadcastMessage(msg_BroadcasterDied, this);
  for (auto* l : mListeners) std::erase(l->mBroadcasters, this);
}

void LBroadcaster::AddListener(LListener* l) {
  if (!l || HasListener(l)) return;
  mListeners.push_back(l);
  l->mBroadcasters.push_back(this);
}

void LBroadcaster::RemoveListener(LListener* l) {
  std::erase(mListeners, l);
  if (l) std::erase(l->mBroadcasters, this);
}

bool LBroadcaster::HasListener(LListener* l) const {
  return std::find(mListeners.begin(), mListeners.end(), l) != mListeners.end();
}

void LBroadcaster::BroadcastMessage(MessageT message, void* param) {
  if (!mIsBroadcasting) return;
  // A listener may stop listening, or go, while it hears the message.
  for (auto* l : std::vector<LListener*>(mListeners))
    if (HasListener(l) && l->IsListening()) l->ListenToMessage(message, param);
}

LListener::~LListener() {
  for (auto* b : std::vector<LBroadcaster*>(mBroadcasters)) std::erase(b->mListeners, this);
}

}  // namespace zolt
