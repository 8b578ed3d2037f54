// Broadcasters and listeners: a broadcaster sends messages (a number and a
// pointer) to every listener that listens to it; a dying broadcaster tells
// its listeners with msg_BroadcasterDied.
#pragma once

#include <vector>

#include "platform/pane.h"

namespace zolt {

class LListener;

class LBroadcaster {
 public:
  LBroadcaster() = default;
  LBroadcaster(const LBroadcaster&) = delete;
  LBroadcaster& operator=(const LBroadcaster&) = delete;
  virtual ~LBroadcaster();
  void AddListener(LListener* l);
  void RemoveListener(LListener* l);
  bool HasListener(LListener* l) const;
  void StartBroadcasting() { mIsBroadcasting = true; }
  void StopBroadcasting() { mIsBroadcasting = false; }
  bool IsBroadcasting() const { return mIsBroadcasting; }
  void BroadcastMessage(MessageT message, void* param = nullptr);

 private:
  friend class LListener;
  std::vector<LListener*> mListeners;
  bool mIsBroadcasting = true;
};

class LListener {
 public:
  LListener() = default;
  LListener(const LListener&) = delete;
  LListener& operator=(const LListener&) = delete;
  virtual ~LListener();
  virtual void ListenToMessage(MessageT message, void* param) = 0;
  void StartListening() { mIsListening = true; }
  void StopListening() { mIsListening = false; }
  bool IsListening() const { return mIsListening; }

 private:
  friend class LBroadcaster;
  std::vector<LBroadcaster*> mBroadcasters;
  bool mIsListening = true;
};

}  // namespace zolt
