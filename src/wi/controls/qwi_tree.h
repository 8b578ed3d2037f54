// The Tree object (class 34): an outline of text nodes in a form-layer tree
// view. APL never holds nodes: it names each by a node id, a 32-bit number
// it chooses or the object hands out (the last id plus 1; the last id only
// grows). A node row is the APL form of one node: id, level, text, four
// image numbers and its state names. The properties and the node routines
// are in qwi_tree.cpp and qwi_tree_nodes.cpp, the node methods in
// qwi_tree_methods.cpp and qwi_tree_info.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wi/core/qwi_values.h"
#include "wi/core/qwi_visbase.h"

namespace zolt {

class TTreeNode;
class TTreeView;

// The state bits with their names, in the order they are read and matched.
struct TreeStateName {
  std::string_view name;
  int32_t mask;
};
inline constexpr TreeStateName state_masks[] = {
    {"highlightbold", 1},     {"highlightcut", 2}, {"highlightdrop", 4},
    {"highlightselect", 32},  {"expanded", 8},     {"expandedonce", 16},
};

// The attributes of "getinfo" and "setinfo", numbered from 0 in this order.
enum class InfoAttr : int32_t {
  List, Label, Images, ForceParent, HighlightBold, HighlightCut, HighlightDrop, HighlightSelect, Expanded,
  ExpandedOnce, HasChildren, WhereLabel, WhereRow, Handle
};
inline constexpr std::string_view attribute_names[] = {
    "list",          "label",           "images",   "forceparent",  "highlightbold", "highlightcut",
    "highlightdrop", "highlightselect", "expanded", "expandedonce", "haschildren",   "wherelabel",
    "whererow",      "handle"};

// A text argument of the Tree (a label, a state or attribute name, a
// selector) in UTF-8, the tree's text, at most 1023 characters: 0 or the reader's
// code (12 for none).
int read_tree_text(const uint8_t* value, std::string& out);

// The number of nodes a "getinfo" with a depth lists for one node (itself
// and its descendants down to `depth` levels, all for a negative depth),
// added to *count, and a bound of the bytes of their texts added to *bytes.
void count_descendants(TTreeView* view, TTreeNode* node, int32_t depth, uint64_t* count, uint64_t* bytes);
// The same nodes, each with its level (1 at the top), added to `out`.
void list_descendants(TTreeView* view, TTreeNode* node, int32_t depth,
                      std::vector<std::pair<TTreeNode*, int32_t>>& out);

class QwiTreeView : public QwiVisctrl {
 public:
  enum class InsertWhere : int32_t { First = 0, Last = 1, Sorted = 2, After = 3 };

  QwiTreeView(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;
  // The view's selection changed: "onSelChange".
  void OurOnChangeHandler(TObject*, TTreeNode*);

  TTreeView* view() const;
  int32_t last_id() const { return last_id_; }

  // --- Nodes, ids and states --------------------------------------------------
  static int32_t get_node_id(TTreeNode* node);
  // An id of 0 takes the last id plus 1; the last id becomes the larger of
  // itself and the node's id.
  void set_node_id(TTreeView* view, TTreeNode* node, int32_t id);
  // The first node in row order with the id; null when none has it.
  static TTreeNode* find_node_by_id(TTreeView* view, int32_t id);
  // The state word the view reports (0 when it reports none).
  static int32_t get_node_state(TTreeView* view, TTreeNode* node);
  static void set_node_state(TTreeView* view, TTreeNode* node, int32_t mask, int32_t value);
  // One state name ("-" before it clears): 0, or 12 for a name not known.
  static int set_node_state_from_string(TTreeView* view, TTreeNode* node, std::string_view text);
  // A nested vector of state names or one name, applied in order up to the
  // first failure.
  static int set_node_state_from_strings(TTreeView* view, TTreeNode* node, const uint8_t* value);
  // The names of the node's states, then "haschildren" and "forceparent".
  static Image return_state_strings_for_node(TTreeView* view, TTreeNode* node);
  // A table of node rows: a nested matrix, or a nested vector for one
  // row, of 3 to 5 columns; 0 or 12.
  static int node_table_shape(const uint8_t* value, uint32_t& rows, uint32_t& columns);
  // Inserts a table of node rows below `parent` (null: the top level), its
  // first-level rows placed by `where`; 0 or the first failure's code, the
  // rows before it staying.
  int insert_nodes(TTreeView* view, TTreeNode* parent, InsertWhere where, TTreeNode* after, const uint8_t* value);
  // The highlight bit cleared on every node, then set on the nodes named.
  int set_tree_nodes_state(const uint8_t* value, TTreeView* view, int32_t mask);
  // "setinfo" of one node: the node of `id` written from element or row `i`
  // of the values (`with_ids`: a row that begins with the id).
  int do_set_info(TTreeView* view, int32_t id, InfoAttr attribute, const uint8_t* values, uint32_t i, bool with_ids);

  // Every node removed; the nodes of a subtree removed.
  void ClearNodes();
  void DeleteNode(TTreeNode* node);

 private:
  int GetList(uint8_t* result, int32_t space);
  int GetHighlighted(int32_t mask, uint8_t* result, int32_t space);
  int32_t Style();
  void SetStyle(int32_t style);

  // The methods.
  int FindNode(const uint8_t* value);
  int ShowNode(const uint8_t* value);
  int Expand(const uint8_t* value);
  int GetInfo(const uint8_t* value);
  int SetInfo(const uint8_t* value);
  int DeleteNodes(const uint8_t* value);
  int EnsureVisible(const uint8_t* value);
  int InsertNodes(const uint8_t* value);

  int32_t last_id_ = 0;
  // The node "shownode" made the drop node; cleared when it goes.
  TTreeNode* drop_node_ = nullptr;
};

}  // namespace zolt
