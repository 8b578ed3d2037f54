// Undo: an action is a change already made that can be undone and redone;
// a commander posts it up the chain, where an undoer (an attachment of a
// window or another commander that is a pane) keeps the latest one and
// answers the Undo command with it.
#pragma once

#include <string>

#include "platform/commander.h"
#include "platform/pane.h"

namespace zolt {

class LAction {
 public:
  explicit LAction(std::string description = {}, bool alreadyDone = true)
      : mDescription(std::move(description)), mIsDone(alreadyDone) {}
  LAction(const LAction&) = delete;
  LAction& operator=(const LAction&) = delete;
  virtual ~LAction() = default;

  void Redo();
  void Undo();
  virtual bool CanRedo() const { return !mIsDone; }
  virtual bool CanUndo() const { return mIsDone; }
  // A change that cannot be undone: posting it ends the undo of the one
  // before.
  virtual bool IsPostable() const { return true; }
  bool IsDone() const { return mIsDone; }
  // The action will not be undone or redone again.
  virtual void Finalize() {}
  const std::string& GetDescription() const { return mDescription; }

 protected:
  virtual void RedoSelf() {}
  virtual void UndoSelf() {}

 private:
  std::string mDescription;
  bool mIsDone;
};

class LUndoer : public LAttachment {
 public:
  LUndoer() : LAttachment(msg_Nothing) {}
  ~LUndoer() override;
  LAction* GetAction() const { return mAction; }

 protected:
  void ExecuteSelf(MessageT message, void* param) override;

 private:
  void replace(LAction* action);
  LAction* mAction = nullptr;
};

}  // namespace zolt
