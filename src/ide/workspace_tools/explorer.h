// TAPLExplorer: the workspace explorer. A tree of the task's names grouped
// by kind (functions, locked functions, operators, external functions,
// variables, shared variables, groups) beside a preview: a function or
// operator loads into it as into an editor, to be changed and fixed there;
// a variable shows its details text, a locked or external function what is
// known of it. The tree follows the workspace at each return to input and
// each fix, and is rebuilt when the workspace name changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "ide/editor/window.h"

namespace zolt {

class CResizeHandle;
class TTreeNode;
class TTreeView;

class TAPLExplorer : public TAPLEditWin {
 public:
  static constexpr int16_t kLayoutID = 1002;
  static constexpr PaneIDT kTreePane = 5018, kTreeHolder = 5060, kSplitter = 5070;

  // The groups, each with its node text.
  enum Group : int {
    kExternalFunctions,
    kFunctionsLocked,
    kFunctions,
    kOperatorsLocked,
    kOperators,
    kVariables,
    kSharedVariables,
    kGroups,
    kGroupCount,
  };
  static const std::array<const char*, kGroupCount> kGroupText;
  // The group of a symbol's kind (low seven bits) and function flags; -1
  // for names the tree does not list.
  static int GroupOf(int kind, int flags);

  // The window of the shell's task with its tree filled and the preview
  // hidden (an empty tree in a packaged workspace).
  TAPLExplorer(TComponent* owner, APLShellRegistry* shell);
  ~TAPLExplorer() override;

  // Adds one name to its group, the group made at the end of the top level
  // when missing, the name as its first child; the new node or null.
  TTreeNode* EnterSymbolInList(uint32_t entry);
  // The full build: 0, or 12 in a packaged workspace.
  int PopulateTree();
  // The refresh: 0, or 68 when memory runs out.
  int RePopulateTree();
  // The preview of the selected node.
  void TreeViewObjectsChange(TObject* sender, TTreeNode* node);
  // A double click on a name opens it: a function or operator in an
  // editor, a variable in a display window.
  void TreeViewObjectsDblClick(TObject* sender);
  // A right (or Control) click on a name selects it and offers the text
  // windows' context menu for it.
  void TreeViewObjectsMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The node under a point of the tree (relative to its top-left), or null.
  TTreeNode* NodeAtPoint(int x, int y);
  // Opens the name the context menu was made for in an editor of its own.
  void EditPopUpName();
  // The context menu's Edit is EditPopUpName; the rest as an editor.
  bool ObeyCommand(CommandT command, void* param) override;

  // While the preview is hidden its area is painted white.
  void DrawSelf() override;
  void AcceptMsg(int msg, int arg, void* data) override;
  int sup_fix() override;
  void UpdateMenuItems() override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  const std::string* EditedName() const override { return &previewName; }
  std::vector<std::string> TextLines() const override;
  // The File menu's states.
  void ExplorerFileMenuClick(TObject*);
  void FormClose(TObject* sender, int& action);

  // The symbol a name node stands for (0 none).
  uint32_t SymbolOf(TTreeNode* node) const;
  // The group a node sits under, or -1.
  int GroupOfNode(TTreeNode* node) const;
  bool PreviewShown() const { return preview_shown_; }

  TTreeView* TreeViewObjects = nullptr;
  CResizeHandle* Splitter = nullptr;
  LPane* TreeHolder = nullptr;
  std::array<TTreeNode*, kGroupCount> GroupNodes{};
  // Font code.
  std::string previewName;
  std::string reselectName;

  // The File menu's states (ExplorerFileMenuClick).
  struct FileStates {
    bool fix = false, insert = false, save = false, print = false;
  } FileItems;

 private:
  void forget_groups();
  void clear_tree();
  void hide_preview();
  void show_preview(bool editable, bool gutter);
  void set_status(const char* text);
  void delete_node(TTreeNode* node);
  std::unordered_map<TTreeNode*, uint32_t> symbols_;
  bool preview_shown_ = true;
};

// Opens the shell's explorer, or brings the open one forward.
void BringUpExplorerOf(APLShellRegistry& shell);

}  // namespace zolt
