// The workspace explorer: the tree of the task's names by group, built in
// full or refreshed against the symbol table, the preview of the selected
// node (a function in the editor, a variable's details, what is known of a
// locked or external function), fixing from the preview with the new name
// selected, the broadcast messages and the File menu's states.
#include "ide/workspace_tools/explorer.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "forms/label.h"
#include "forms/message_box.h"
#include "forms/resize_handle.h"
#include "forms/tree_view.h"
#include "host/translate.h"
#include "ide/session/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/popup.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "ide/workspace_tools/display_win.h"
#include "ide/workspace_tools/variable_details.h"
#include "platform/drawing.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Shows a task's names as a tree of groups, with a preview of the selected name beside it. The
// constructor fills the tree through PopulateTree; messages 203 and 204 later call RePopulateTree,
// which compares the nodes with the symbol table and changes those that differ. A new selection
// runs TreeViewObjectsChange, which settles unsaved edits and then loads the preview. GroupNodes
// and symbols_ tie nodes to groups and symbols and must follow each insertion and deletion.
// previewName holds the function or operator being previewed, and reselectName is set while a fix
// is under way.
constexpr int kFlagExternal = 32, kFlagLocked = 128;
// Red is in the low byte and blue in the high one: 128 is a half-strength red and 16711680 is 255
// times 65536.
constexpr uint32_t kBlue = 16711680, kDarkRed = 128, kBlack = 0, kGrey = 8421504;

std::string font_of(const AnsiString& utf8) {
  const std::vector<uint8_t> f = UTF8ToFontText(utf8.c_str());
  return std::string(f.begin(), f.end());
}

// Gives the name in font code. Tree nodes hold UTF-8, so callers convert the result with
// FontCodeUTF8 before comparing it with a node's text, and font_of goes the other way.
std::string font_name(APLTask& task, uint32_t symbol) {
  std::string font;
  for (char c : task.GetSymbolName(symbol)) font.push_back(char(fontout(uint8_t(c))));
  return font;
}

// With no application object the answer is idOK, which TreeViewObjectsChange treats as neither
// Cancel nor Yes.
int ask(const std::string& text, const char* caption, int flags) {
  CZOLT* app = CZOLT::Get();
  return app ? app->AskUser(text.c_str(), caption, flags) : idOK;
}

// Replaces each %s in the pattern, so one name can fill a message that mentions it twice. The
// inserted name is not scanned again, and a percent sign inside it stays as it is.
std::string replace_names(const char* pattern, const std::string& name) {
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += name;
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

}  // namespace

// Indexed by the group numbers that GroupOf returns, as GroupNodes is, so the order of these
// headings must match those constants.
const std::array<const char*, TAPLExplorer::kGroupCount> TAPLExplorer::kGroupText = {
    "External Functions", "Functions (locked)", "Functions", "Operators (locked)",
    "Operators",          "Variables",          "Shared Variables", "Groups",
};

// The external flag is tested before the locked one: flags of 160, which is 32 + 128, give the
// external group. Operators look at the locked flag alone. A kind with no group gives -1, and
// EnterSymbolInList then leaves the symbol out of the tree.
int TAPLExplorer::GroupOf(int kind, int flags) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
      if (flags & kFlagExternal) return kExternalFunctions;
      return flags & kFlagLocked ? kFunctionsLocked : kFunctions;
    case 11:
    case 12:
    case 13:
    case 14: return flags & kFlagLocked ? kOperatorsLocked : kOperators;
    case 3: return kVariables;
    case 7: return kSharedVariables;
    case 8: return kGroups;
    default: return -1;
  }
}

TAPLExplorer::TAPLExplorer(TComponent* owner, APLShellRegistry* shell) : TAPLEditWin(owner, kLayoutID) {
  Shell = shell;
  OwnTitle = 0;
  WindowType = kFunctionEditor;
  OnClose = CloseEventHandler(this, &TAPLExplorer::FormClose);
  TreeViewObjects = BindPane<TTreeView>(kTreePane);
  TreeHolder = BindPane<LPane>(kTreeHolder);
  Splitter = BindPane<CResizeHandle>(kSplitter);
  if (TFont* font = GetAPLDialogFont()) TreeViewObjects->Font->Assign(font);
  TreeViewObjects->OnChange = TTVChangedEventHandler(this, &TAPLExplorer::TreeViewObjectsChange);
  TreeViewObjects->OnDblClick = NotifyEventHandler(this, &TAPLExplorer::TreeViewObjectsDblClick);
  TreeViewObjects->OnMouseDown = MouseEventHandler(this, &TAPLExplorer::TreeViewObjectsMouseDown);
  // The bar widens the tree and moves the preview, which keeps 200 pixels.
  Splitter->AddPane(TreeHolder, false, true, 0);
  Splitter->AddPane(HeaderPane, true, true, 0);
  Splitter->AddPane(Holder, true, true, 200);
  Splitter->AddListener(this);
  SetWindowTitle("WS Explorer");
  // The panes must be bound by now, because filling the tree uses TreeViewObjects, and the message
  // 201 sent on the way sets the title.
  PopulateTree();
  if (!is_packaged_ws) hide_preview();
}

// The handlers are detached so that the tree cannot call into this object while the base classes
// are being torn down.
TAPLExplorer::~TAPLExplorer() {
  if (TreeViewObjects) {
    TreeViewObjects->OnChange = TTVChangedEventHandler();
    TreeViewObjects->OnDblClick = NotifyEventHandler();
    TreeViewObjects->OnMouseDown = MouseEventHandler();
  }
}

void TAPLExplorer::forget_groups() { GroupNodes.fill(nullptr); }

// The change handler is taken off while the items go, so that clearing does not load or drop a
// preview. symbols_ is emptied too, since its keys are the nodes just deleted. GroupNodes is left
// to forget_groups.
void TAPLExplorer::clear_tree() {
  const auto change = TreeViewObjects->OnChange;
  TreeViewObjects->OnChange = TTVChangedEventHandler();
  TreeViewObjects->Items->Clear();
  TreeViewObjects->OnChange = change;
  symbols_.clear();
}

// The map entries of the node and its direct children, and any group slot pointing at it, are
// dropped before the node is deleted. A key left behind would point at freed memory, and a new
// node at the same address could pick up the old symbol.
void TAPLExplorer::delete_node(TTreeNode* node) {
  for (TTreeNode* c = node->getFirstChild(); c; c = c->getNextSibling()) symbols_.erase(c);
  symbols_.erase(node);
  for (TTreeNode*& g : GroupNodes)
    if (g == node) g = nullptr;
  const auto change = TreeViewObjects->OnChange;
  TreeViewObjects->OnChange = TTVChangedEventHandler();
  node->Delete();
  TreeViewObjects->OnChange = change;
}

void TAPLExplorer::set_status(const char* text) {
  StatusText = text;
  StatusColour = 0;
  StatusHeader->Font->Color = 0;
  StatusHeader->Caption = text;
}

// Empties the preview as well as hiding it. The handlers are detached and the protection lifted
// first, so that clearing the text is not taken for an edit. With previewName empty and
// preview_shown_ false, the File menu offers none of the preview commands.
void TAPLExplorer::hide_preview() {
  Gutter->ShowLineNumbers(false);
  const auto change = Contents->OnChange;
  const auto protect = Contents->OnProtectChange;
  Contents->OnChange = NotifyEventHandler();
  Contents->OnProtectChange = ProtectChangeEventHandler();
  Contents->ProtectText(false);
  Contents->Clear();
  Contents->OnChange = change;
  Contents->OnProtectChange = protect;
  Holder->Hide();
  set_status("");
  previewName.clear();
  Header = HeaderFields{};
  SetModifiedState(false);
  Contents->Modified = false;
  preview_shown_ = false;
}

void TAPLExplorer::show_preview(bool editable, bool gutter) {
  Gutter->ShowLineNumbers(gutter);
  Contents->ReadOnly = !editable;
  Holder->Show();
  preview_shown_ = true;
}

// Gives 0 for a group heading, which has no entry in symbols_; the symbol table loop in
// RePopulateTree takes 0 as the end, so 0 matches no listed symbol.
uint32_t TAPLExplorer::SymbolOf(TTreeNode* node) const {
  const auto it = symbols_.find(node);
  return it == symbols_.end() ? 0 : it->second;
}

// A heading has no parent and gives -1, which callers use to tell names from headings.
int TAPLExplorer::GroupOfNode(TTreeNode* node) const {
  if (!node || !node->Parent) return -1;
  for (int g = 0; g < kGroupCount; ++g)
    if (GroupNodes[size_t(g)] == node->Parent) return g;
  return -1;
}

TTreeNode* TAPLExplorer::EnterSymbolInList(uint32_t entry) {
  APLTask* task = Task();
  if (!task || entry == 0) return nullptr;
  const int kind = task->GetSymbolType(entry) & 0x7f;
  const int group = GroupOf(kind, task->GetFunctionFlags(entry));
  if (group < 0) return nullptr;
  // A reference to the slot, so that a heading made below is remembered for the next symbol of the
  // same group.
  TTreeNode*& parent = GroupNodes[size_t(group)];
  if (!parent) {
    parent = TreeViewObjects->Items->Add(nullptr, AnsiString(kGroupText[size_t(group)]));
    if (!parent) return nullptr;
  }
  const std::string name = FontCodeUTF8(font_name(*task, entry));
  // New names go in at the front; the alphabetical order comes from the SortByText that both
  // callers run after their inserts.
  TTreeNode* node = TreeViewObjects->Items->AddChildFirst(parent, AnsiString(name.c_str()));
  if (!node) return nullptr;
  symbols_[node] = entry;
  parent->Expand(false);
  return node;
}

int TAPLExplorer::PopulateTree() {
  forget_groups();
  AcceptMsg(201, 0, nullptr);
  clear_tree();
  if (is_packaged_ws) return 12;
  APLTask* task = Task();
  if (!task) return 0;
  const auto change = TreeViewObjects->OnChange;
  // Silenced for the whole build, so that adding nodes does not load previews.
  TreeViewObjects->OnChange = TTVChangedEventHandler();
  task->OpenSymbolTable();
  while (const uint32_t symbol = task->GetNextSymbol()) EnterSymbolInList(symbol);
  task->CloseSymbolTable();
  TreeViewObjects->SortByText();
  TreeViewObjects->OnChange = change;
  return 0;
}

// Works in four steps: copy the symbol table, delete the nodes that no longer match, delete the
// headings left empty, and add the symbols without a node. Matching nodes stay as they are. The
// command target is saved at the start and put back at the end, so a refresh does not move the
// keyboard.
int TAPLExplorer::RePopulateTree() {
  if (is_packaged_ws) return 0;
  APLTask* task = Task();
  if (!task) return 0;
  LCommander* target = LCommander::GetTarget();
  const int n = task->CountSymbols();
  if (n <= 0) {
    hide_preview();
    return 0;
  }
  std::vector<uint8_t> seen;
  std::vector<uint32_t> symbols;
  std::unordered_map<uint32_t, int> index;
  // The room is taken before the symbol table is opened, so running out of memory returns with the
  // table closed and the tree untouched.
  try {
    seen.assign(size_t(n), 0);
    symbols.assign(size_t(n), 0);
    index.reserve(size_t(n));
  } catch (const std::bad_alloc&) {
    task->OutOfMemory("Cannot update list of functions", 2);
    return 68;
  }
  int count = 0;
  task->OpenSymbolTable();
  // The count taken earlier bounds the loop, so a table that yields more symbols than that cannot
  // run past the vectors.
  while (count < n) {
    const uint32_t s = task->GetNextSymbol();
    if (s == 0) break;
    symbols[size_t(count++)] = s;
  }
  task->CloseSymbolTable();

  const auto change = TreeViewObjects->OnChange;
  TreeViewObjects->OnChange = TTVChangedEventHandler();
  bool changed = false;
  TTreeNode* select = nullptr;
  const std::string reselect = FontCodeUTF8(reselectName);
  // Every node without children stays only when it still names its symbol
  // in the group the symbol belongs to now.
  std::vector<TTreeNode*> leaves;
  // The leaves are collected first because deleting a node during the walk would pull it from
  // under GetNextNode. A heading without children is collected too; it has no symbol and so is
  // deleted.
  for (TTreeNode* node = TreeViewObjects->GetFirstNode(); node; node = TreeViewObjects->GetNextNode(node))
    if (!node->HasChildren) leaves.push_back(node);
  for (int i = 0; i < count; ++i) index.emplace(symbols[size_t(i)], i);
  for (TTreeNode* node : leaves) {
    const auto found = index.find(SymbolOf(node));
    const int at = found == index.end() ? -1 : found->second;
    const uint32_t symbol = at >= 0 ? symbols[size_t(at)] : 0;
    // A symbol already claimed by an earlier node fails here, so a second node for it is removed.
    bool keep = at >= 0 && !seen[size_t(at)];
    if (keep) {
      const int group = GroupOf(task->GetSymbolType(symbol) & 0x7f, task->GetFunctionFlags(symbol));
      // When a function becomes locked, its symbol now belongs under kFunctionsLocked while its
      // node still hangs under kFunctions. The test fails, the node is deleted, and the loop over
      // unseen symbols adds the name under the other heading.
      keep = group >= 0 && GroupNodes[size_t(group)] == node->Parent &&
             FontCodeUTF8(font_name(*task, symbol)) == node->Text.c_str();
    }
    if (keep) {
      seen[size_t(at)] = 1;
      if (!reselectName.empty() && reselect == node->Text.c_str()) select = node;
    } else {
      delete_node(node);
      changed = true;
    }
  }
  // A heading goes when its last name has gone. If a symbol added below needs it again,
  // EnterSymbolInList makes a new one.
  for (TTreeNode*& g : GroupNodes)
    if (g && !g->HasChildren) {
      delete_node(g);
      changed = true;
    }
  for (int i = 0; i < count; ++i) {
    if (seen[size_t(i)]) continue;
    TTreeNode* node = EnterSymbolInList(symbols[size_t(i)]);
    if (!node) continue;
    changed = true;
    if (!reselectName.empty() && reselect == node->Text.c_str()) select = node;
  }
  if (changed) TreeViewObjects->SortByText();
  TreeViewObjects->OnChange = change;
  // The handler is active again here, but select is set only while reselectName is not empty, and
  // TreeViewObjectsChange returns at once in that case. The text just fixed is therefore not
  // loaded again.
  if (select) TreeViewObjects->Selected = select;
  if (changed) Refresh();
  if (target) LCommander::SwitchTarget(target);
  return 0;
}

// Settles unsaved edits first, then loads the preview for the node's group. The early returns come
// before redrawing is switched off, so none of them leaves the preview frozen.
void TAPLExplorer::TreeViewObjectsChange(TObject*, TTreeNode* node) {
  if (!node || !reselectName.empty()) return;
  APLTask* task = Task();
  // Loading the preview takes the keyboard; the tree keeps it.
  LCommander* target = LCommander::GetTarget();
  if (ModifiedState) {
    const std::string name = Header.valid ? Header.name : previewName;
    if (!name.empty()) {
      const std::string shown = FontCodeUTF8(name);
      // The same conditions as for the Fix command: a task that awaits input and has none of the
      // 0x6004 bits set. Otherwise saving is not offered, and the choice is between abandoning the
      // edits and staying.
      const bool running = !task || !task->IsAwaitingInput() || (task->GetWSState() & 0x6004) != 0;
      if (running) {
        if (ask(replace_names("%s not saved\r\n\r\n%s cannot be saved while APL is executing\r\nAbandon changes?",
                              shown),
                "ZOLT Warning", 130) == idCancel)
          return;
      } else if (ask(replace_names("Save changes to %s?", shown), "ZOLT Warning", 132) == idYes) {
        // After Yes the handler ends here, whether or not the fix succeeds; the newly chosen
        // node's preview is not loaded by this call.
        sup_fix();
        return;
      }
    }
  }
  // Reached with no edits, with edits that have no name, or after the user gave them up. The flags
  // are cleared so that replacing the text does not ask again.
  SetModifiedState(false);
  Contents->Modified = false;
  const bool redraw = Contents->SetRedraw(false);
  ClearUndo();
  const int group = GroupOfNode(node);
  const uint32_t symbol = SymbolOf(node);
  bool readOnlyText = false;
  // Writes the parts of a read-only preview in their colours.
  auto write = [&](std::initializer_list<std::pair<std::string, uint32_t>> parts) {
    const auto change = Contents->OnChange;
    const auto protect = Contents->OnProtectChange;
    Contents->OnChange = NotifyEventHandler();
    Contents->OnProtectChange = ProtectChangeEventHandler();
    Contents->ProtectText(false);
    // Lifted so that the parts can be written; the callers run show_preview(false, false)
    // afterwards, which makes the text read-only again.
    Contents->ReadOnly = false;
    Contents->Clear();
    for (const auto& [text, colour] : parts) {
      Contents->SetNewColour(colour);
      const int at = Contents->GetTextLen();
      AppendText(text.c_str());
      // Colours the range from the old end of the text to the new one, so earlier parts keep
      // theirs. An empty part adds nothing and is skipped.
      if (Contents->GetTextLen() > at) Contents->SetTextColour(at, Contents->GetTextLen() - at, colour);
    }
    Contents->OnChange = change;
    Contents->OnProtectChange = protect;
    Contents->Modified = false;
    // An empty previewName marks the preview as something other than an editable function, which
    // turns off Fix, Insert and the indent clean-up.
    previewName.clear();
    Header = HeaderFields{};
    ObjectType = 1;
    WindowType = kVariableEditor;
    readOnlyText = true;
  };
  const std::string text = font_of(node->Text);
  // Headings, shared variables and groups have no preview.
  if (node->HasChildren || !node->Parent || group < 0 || group == kSharedVariables || group == kGroups) {
    hide_preview();
  } else if (group == kFunctions || group == kOperators) {
    previewName = text;
    show_preview(true, true);
    WindowType = kFunctionEditor;
    // Loads the function's text into this window; a nonzero result takes the preview away again.
    if (OpenEditWindow(previewName.c_str(), 0, Shell) != 0) hide_preview();
    WindowType = kFunctionEditor;
    SetModifiedState(false);
    Contents->Modified = false;
  } else if (group == kVariables) {
    // Without a task or symbol the value is empty, so no details are made and the preview is
    // hidden.
    const std::vector<uint8_t> value = task && symbol ? task->GetSymbolWSEntry(symbol) : std::vector<uint8_t>();
    auto details = value.empty() ? std::nullopt : GetVariableDetailsText(value, true);
    // A nested value shows as its boxed display, not as the kinds of its
    // items.
    if (details && details->type_line.starts_with("Nested")) {
      int error = 0;
      if (const auto picture = PictureText(task->GetSymbolDisplay(symbol, &error), TAPLDisplay::kMaxShown))
        details->value_text = *picture;
    }
    if (!details) {
      hide_preview();
    } else {
      write({{text + ": ", kBlue},
             {details->type_line + "\r\n", kDarkRed},
             {details->value_text + "\r\n", kBlack},
             {details->size_line, kGrey}});
      set_status("Variable");
      show_preview(false, false);
    }
  } else if (group == kExternalFunctions) {
    // One zero byte more than the 300 passed as the limit, so the text ends in a zero even when it
    // fills that room.
    std::vector<char> descriptor(301, 0);
    if (task && symbol) task->GetExternalFunctionDescriptor(symbol, descriptor.data(), 300);
    write({{text, kBlue}, {"\r\n", kBlue}, {descriptor.data(), kBlack}});
    set_status("External fn");
    show_preview(false, false);
  } else if (!symbol || !task) {
    hide_preview();
  } else {
    std::string what;
    switch (task->GetSymbolType(symbol)) {
      case 0: what = "Locked niladic function\r\n"; break;
      case 1: what = "Locked monadic function\r\n"; break;
      case 2: what = "Locked dyadic function\r\n"; break;
      case 11:
      case 12: what = "Locked monadic operator\r\n"; break;
      case 13:
      case 14: what = "Locked dyadic operator\r\n"; break;
      default: break;
    }
    write({{text, kBlue}, {": ", kBlue}, {what, kDarkRed}});
    set_status("Locked fn/op");
    show_preview(false, false);
  }
  if (target) LCommander::SwitchTarget(target);
  Contents->ScrollImageTo(0, 0, false);
  if (readOnlyText) Contents->SetSelectionRange(0, 0);
  Contents->SetRedraw(redraw);
  if (redraw) Refresh();
}

// The point is relative to the tree's frame. It is moved into the pane's local coordinates, then
// into image coordinates so that scrolling counts, and the row hit there is turned into a node
// index. Null when no cell is hit.
TTreeNode* TAPLExplorer::NodeAtPoint(int x, int y) {
  Rect frame;
  TreeViewObjects->CalcLocalFrameRect(frame);
  SPoint32 image;
  TreeViewObjects->LocalToImagePoint(MakePoint(int16_t(frame.left + x), int16_t(frame.top + y)), image);
  STableCell cell;
  if (!TreeViewObjects->GetCellHitBy(image, cell)) return nullptr;
  return TreeViewObjects->NodeAt(TreeViewObjects->GetWideOpenIndex(cell.row));
}

void TAPLExplorer::EditPopUpName() {
  if (!PopUp) return;
  // The preview is no edit window of its own: while the name opens, the
  // explorer does not stand as the window that edits it, so that an editor
  // elsewhere is brought forward or a new one opens.
  std::string kept;
  std::swap(kept, previewName);
  PopUp->DoEdit();
  std::swap(kept, previewName);
}

// Opens unlocked functions and operators in an editor and variables in a display window, when the
// popup allows it for that name. Other groups do nothing.
void TAPLExplorer::TreeViewObjectsDblClick(TObject*) {
  TTreeNode* node = TreeViewObjects->Selected;
  const int group = GroupOfNode(node);
  if (group < 0 || !PopUp) return;
  PopUp->ConsiderName(font_of(node->Text), 0, 0);
  if ((group == kFunctions || group == kOperators) && PopUp->CanEdit)
    EditPopUpName();
  else if (group == kVariables && PopUp->CanDisplay)
    PopUp->DoDisplay();
}

bool TAPLExplorer::ObeyCommand(CommandT command, void* param) {
  if (command == cmd_PopEdit) {
    EditPopUpName();
    return true;
  }
  return TAPLEditWin::ObeyCommand(command, param);
}

void TAPLExplorer::TreeViewObjectsMouseDown(TObject*, TMouseButton, TShiftState shift, int x, int y) {
  if (!(shift & ssCtrl) || !PopUp) return;
  TTreeNode* node = NodeAtPoint(x, y);
  if (!node || GroupOfNode(node) < 0) return;
  // The node under the pointer is selected first, so that the menu and the selection concern the
  // same name.
  if (TreeViewObjects->Selected != node) TreeViewObjects->Selected = node;
  Rect frame;
  TreeViewObjects->CalcLocalFrameRect(frame);
  int globalX = frame.left + x, globalY = frame.top + y;
  // The window's content origin turns local coordinates into global ones, which the menu needs.
  if (HostWindow* w = GetMacWindow()) {
    globalX += w->ContentBounds().left;
    globalY += w->ContentBounds().top;
  }
  // The menu's commands go to the tree, and from it to this window.
  LCommander::SwitchTarget(TreeViewObjects);
  PopUp->ConsiderName(font_of(node->Text), globalX, globalY);
  PresentContextMenu(globalX, globalY);
}

// While the preview is hidden, the area of its holder is erased to white after the rest has been
// drawn.
void TAPLExplorer::DrawSelf() {
  TAPLEditWin::DrawSelf();
  if (preview_shown_) return;
  Rect r;
  if (!Holder->CalcPortFrameRect(r)) return;
  RGBBackColor(kWhiteColor);
  EraseRect(r);
}

void TAPLExplorer::AcceptMsg(int msg, int arg, void* data) {
  if (Preview) return;
  switch (msg) {
    case 201: {
      APLTask* task = Task();
      const std::string title = "WS Explorer " + (task ? WorkspaceNameOf(*task) : std::string());
      SetWindowTitle(title.c_str());
      // The tree is rebuilt from nothing unless the preview holds unsaved edits. Forgetting the
      // groups and clearing the nodes leaves RePopulateTree with no leaves to match, so it enters
      // the symbols afresh.
      if (TreeViewObjects->Count() > 0 && !ModifiedState) {
        forget_groups();
        clear_tree();
        hide_preview();
        RePopulateTree();
      }
      return;
    }
    case 202:
      // Until 203 or 204 arrives, the tree, the text and the gutter take no input.
      Contents->Cursor = 10;
      TreeViewObjects->Cursor = 10;
      TreeViewObjects->Disable();
      Contents->Disable();
      Gutter->Disable();
      return;
    case 203:
      Contents->Cursor = 0;
      TreeViewObjects->Cursor = 0;
      [[fallthrough]];
    case 204:
      Enable();
      // Refreshed before the tree is enabled again, so the user does not act on nodes about to be
      // deleted.
      RePopulateTree();
      TreeViewObjects->Enable();
      Contents->Enable();
      Gutter->Enable();
      return;
    default: TAPLEditWin::AcceptMsg(msg, arg, data);
  }
}

int TAPLExplorer::sup_fix() {
  if (Shell) {
    for (TAPLShellWindow* w = Shell->FirstWindow(); w; w = w->NextWindow) {
      // Looks through the shell's other function and variable editors for one that holds the same
      // name. The search stops at the first, so the warning appears once however many there are.
      if (w == this || (w->WindowType != kFunctionEditor && w->WindowType != kVariableEditor)) continue;
      if (const std::string* held = w->EditedName(); held && *held == previewName) {
        ask("This object is already open in an edit window.\r\nChanges made here will be lost if you later save "
            "the\r\nfunction from the edit window.",
            "ZOLT Warning", 129);
        break;
      }
    }
  }
  // Set before the fix because a refresh during it looks for this name. If foo's header was
  // changed to bar, RePopulateTree selects bar, and the change handler stays out of the way until
  // the name is cleared below.
  reselectName = Header.valid ? Header.name : std::string();
  const int r = TAPLEditWin::sup_fix();
  if (r == 0) {
    // The preview now stands for the name in the header, which may differ from the one it was
    // loaded under.
    previewName = reselectName;
    ObjectName = previewName.substr(0, size_t(kMaxName));
  }
  reselectName.clear();
  return r;
}

// Works the states out from the present preview and task. Fix needs a function preview and a task
// ready to take it, Insert needs the function alone, and Save is offered for any preview shown.
void TAPLExplorer::ExplorerFileMenuClick(TObject*) {
  FileItems = FileStates{};
  if (!preview_shown_) return;
  const bool function = !previewName.empty();
  APLTask* task = Task();
  FileItems.fix = function && task && task->IsAwaitingInput() && (task->GetWSState() & 0x6004) == 0;
  FileItems.insert = function;
  FileItems.save = true;
  FileItems.print = !Tools().IsPrinterBusy();
}

void TAPLExplorer::UpdateMenuItems() {
  TAPLEditWin::UpdateMenuItems();
  ExplorerFileMenuClick(nullptr);
}

void TAPLExplorer::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                     std::string* name) {
  if (Preview) {
    enabled = false;
    return;
  }
  switch (command) {
    case cmd_EditFix:
    case cmd_InsertTextFile:
    case cmd_SaveTextFile:
    case cmd_PrintWindow:
    case cmd_EditPrintState:
      // The states are worked out afresh for each query, so they do not depend on the menu having
      // been opened.
      ExplorerFileMenuClick(nullptr);
      enabled = command == cmd_EditFix          ? FileItems.fix
                : command == cmd_InsertTextFile ? FileItems.insert
                : command == cmd_SaveTextFile   ? FileItems.save
                                                : FileItems.print;
      return;
    case cmd_CleanUpIndent: enabled = preview_shown_ && !previewName.empty(); return;
    default: TAPLEditWin::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
}

std::vector<std::string> TAPLExplorer::TextLines() const {
  // The tree, a group's names indented under it, then the preview.
  std::vector<std::string> lines;
  for (TTreeNode* node = TreeViewObjects->GetFirstNode(); node; node = TreeViewObjects->GetNextNode(node))
    lines.push_back(std::string(node->Parent ? "  " : "") + node->Text.c_str());
  if (preview_shown_) {
    lines.push_back("---");
    // The base class gives the lines of the preview text, which follow the "---" separator.
    const std::vector<std::string> preview = TAPLEditWin::TextLines();
    lines.insert(lines.end(), preview.begin(), preview.end());
  }
  return lines;
}

void TAPLExplorer::FormClose(TObject* sender, int& action) {
  // The pointer is cleared when it still names this window, so that the next BringUpExplorerOf
  // makes a new explorer instead of raising a closed one.
  if (Shell && Shell->ExplorerWin == this) Shell->ExplorerWin = nullptr;
  TAPLEditWin::FormClose(sender, action);
}

// Keeps one explorer to a shell: an open one is brought forward. ExplorerWin is set after
// construction has succeeded, so a failure leaves it null and the next call tries again.
void BringUpExplorerOf(APLShellRegistry& shell) {
  if (shell.ExplorerWin) {
    BringWindowForward(shell.ExplorerWin);
    return;
  }
  TAPLExplorer* w = nullptr;
  try {
    w = new TAPLExplorer(shell.SessionWin, &shell);
  } catch (const std::bad_alloc&) {
    if (shell.task) shell.task->OutOfMemory("Cannot open WS Explorer", 2);
    return;
  } catch (const LException&) {
    if (shell.task) shell.task->OutOfMemory("Cannot open WS Explorer", 2);
    return;
  }
  shell.AddWindowToShell(w);
  shell.ExplorerWin = w;
  w->Show();
}

}  // namespace zolt
