// Actions and the undoer.
#include "platform/undo.h"

namespace zolt {

// RedoSelf runs while IsDone() is still false, and an exception from it leaves the action undone;
// Undo mirrors this.
void LAction::Redo() {
  if (!CanRedo()) return;
  RedoSelf();
  mIsDone = true;
}

void LAction::Undo() {
  if (!CanUndo()) return;
  UndoSelf();
  mIsDone = false;
}

LUndoer::~LUndoer() { replace(nullptr); }

// Owns what it holds: the old action is finalized, then deleted, before the new one is stored.
// Null just empties the undoer.
void LUndoer::replace(LAction* action) {
  if (mAction) {
    mAction->Finalize();
    delete mAction;
  }
  mAction = action;
}

void LUndoer::ExecuteSelf(MessageT message, void* param) {
  execute_host_ = true;
  if (message == msg_PostAction) {
    auto* action = static_cast<LAction*>(param);
    if (action && action->IsPostable()) {
      replace(action);
    } else {
      // An action that cannot be undone ends the held one too, and is itself finalized and deleted
      // here; a null param only clears.
      replace(nullptr);
      if (action) {
        action->Finalize();
        delete action;
      }
    }
    execute_host_ = false;
  } else if (message == cmd_Undo) {
    if (!mAction) return;
    if (mAction->CanUndo()) {
      mAction->Undo();
    } else {
      // Redo tests CanRedo itself, so an action that can do neither is left alone.
      mAction->Redo();
    }
    LCommander::SetUpdateCommandStatus(true);
    execute_host_ = false;
  } else if (message == msg_CommandStatus) {
    auto* status = static_cast<SCommandStatus*>(param);
    // Queries about other commands leave execute_host_ true.
    if (!status || status->command != cmd_Undo) return;
    bool undo = mAction && mAction->CanUndo(), redo = mAction && mAction->CanRedo();
    *status->enabled = undo || redo;
    if (status->name) {
      if (!mAction || !(undo || redo)) {
        *status->name = "Can't Undo";
      } else {
        *status->name = std::string(undo ? "Undo" : "Redo") +
                        (mAction->GetDescription().empty() ? "" : " " + mAction->GetDescription());
      }
    }
    execute_host_ = false;
  }
}

}  // namespace zolt
