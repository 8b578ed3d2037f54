// The Tree object's many-node methods: "getinfo" reads one attribute of the
// nodes named (with their descendants down to a depth) as a table, and
// "setinfo" writes one attribute of many nodes from values or from rows that
// begin with the node ids.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "forms/text_compare.h"
#include "forms/tree_view.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_tree.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_value_view.h"

namespace zolt {

namespace {

// The attribute an item names: its number, or -1.
int attribute_of(const uint8_t* item) {
  std::string text;
  if (read_tree_text(item, text)) return -1;
  for (size_t i = 0; i < std::size(attribute_names); ++i)
    if (SameTextIgnoringCase(text, attribute_names[i])) return int(i);
  return -1;
}

// The state bit of an attribute that names one, else 0.
int32_t state_mask_of(InfoAttr a) {
  switch (a) {
    case InfoAttr::HighlightBold: return 1;
    case InfoAttr::HighlightCut: return 2;
    case InfoAttr::HighlightDrop: return 4;
    case InfoAttr::HighlightSelect: return 32;
    case InfoAttr::Expanded: return 8;
    case InfoAttr::ExpandedOnce: return 16;
    default: return 0;
  }
}

// Element k of a value as an integer: an element of a simple numeric
// array, or an item of a nested one that is a single number.
bool element_integer(const ValueView& v, uint64_t k, int32_t& out) {
  if (v.numeric()) return v.integer(k, out);
  if (!v.nested()) return false;
  const uint8_t* item = v.item(k);
  if (!item) return false;
  const ValueView w(item);
  return w.numeric() && w.count() == 1 && w.integer(0, out);
}

// The elements k .. k + n - 1 as exactly four integers: 0, 20 for another
// count, 12 for an element that is no integer.
int four_integers(const ValueView& v, uint64_t k, uint64_t n) {
  if (n != 4) return kQwiLength;
  for (uint64_t i = 0; i < 4; ++i) {
    int32_t x;
    if (!element_integer(v, k + i, x)) return kQwiDomain;
  }
  return kQwiOk;
}

// The largest answer "getinfo" builds; a larger one is refused as memory
// that cannot be had.
constexpr uint64_t kInfoMaxBytes = std::numeric_limits<int32_t>::max();
// A bound of the bytes of one row beyond its text: the item slots, the
// numbers and image numbers, and every state name.
constexpr uint64_t kInfoRowBytes = 400;

}  // namespace

int QwiTreeView::GetInfo(const uint8_t* value) {
  TTreeView* v = view();
  const ValueView arg(value);
  if (!arg.nested() || arg.rank() != 1) return kQwiDomain;
  if (arg.count() != 2 && arg.count() != 3) return kQwiLength;
  const int number = attribute_of(arg.item(0));
  if (number < 0) return kQwiDomain;
  const InfoAttr attribute = InfoAttr(number);
  const bool with_depth = arg.count() == 3;
  int32_t depth = 0;  // without one, the nodes alone
  if (with_depth) {
    const uint8_t* item = arg.item(2);
    if (!item) return kQwiDomain;
    if (int rc = get_one_integer(item, depth)) return rc;
  }
  const uint8_t* ids = arg.item(1);
  if (!ids) return kQwiDomain;

  // The nodes named, each followed (with a depth) by its descendants.
  std::vector<TTreeNode*> named;
  uint64_t rows = 0, text_bytes = 0;
  for (int32_t i = 0;; ++i) {
    int32_t id;
    const int rc = get_indexed_integer(ids, id, i);
    if (rc == kQwiLength) break;
    if (rc) return rc;
    TTreeNode* node = find_node_by_id(v, id);
    if (!node) return kQwiDomain;
    named.push_back(node);
    count_descendants(v, node, depth, &rows, &text_bytes);
    if (20 + 128 + rows * kInfoRowBytes + text_bytes > kInfoMaxBytes) return kQwiNoMemory;
  }
  std::vector<std::pair<TTreeNode*, int32_t>> listed;  // node and level
  listed.reserve(size_t(rows));
  for (TTreeNode* node : named) list_descendants(v, node, depth, listed);

  const uint32_t n = uint32_t(listed.size());
  Image answer;
  switch (attribute) {
    case InfoAttr::List:
    case InfoAttr::Label: {
      const bool list = attribute == InfoAttr::List;
      std::vector<Image> items;
      for (const auto& [node, level] : listed) {
        if (with_depth) {
          items.push_back(integer_image({get_node_id(node)}, true));
          items.push_back(integer_image({level}, true));
        }
        items.push_back(utf8_text_image(node->Text.view()));
        if (list) {
          items.push_back(integer_image({1, 1, 0, 0}));
          items.push_back(return_state_strings_for_node(v, node));
        }
      }
      const uint32_t columns = (with_depth ? 2 : 0) + (list ? 3 : 1);
      answer = columns == 1 ? nested_image(items, {n}) : nested_image(items, {n, columns});
      break;
    }
    case InfoAttr::Images: {
      std::vector<int32_t> numbers;
      for (const auto& [node, level] : listed) {
        if (with_depth) numbers.insert(numbers.end(), {get_node_id(node), level});
        numbers.insert(numbers.end(), {1, 1, 0, 0});
      }
      answer = integer_matrix_image(n, with_depth ? 6 : 4, numbers);
      break;
    }
    case InfoAttr::WhereLabel:
    case InfoAttr::WhereRow: {
      double xscale, yscale;
      GetObjectScale(&xscale, &yscale, false);
      std::vector<double> numbers;
      for (const auto& [node, level] : listed) {
        if (with_depth) numbers.insert(numbers.end(), {double(get_node_id(node)), double(level)});
        const TRect r = node->DisplayRect(attribute == InfoAttr::WhereLabel);
        numbers.insert(numbers.end(), {r.top / yscale, r.left / xscale, (r.bottom - r.top) / yscale,
                                       (r.right - r.left) / xscale});
      }
      answer = float_matrix_image(n, with_depth ? 6 : 4, numbers);
      break;
    }
    default: {
      // One number per node: a state bit, whether it has children, or 0.
      const int32_t mask = state_mask_of(attribute);
      std::vector<int32_t> numbers;
      for (const auto& [node, level] : listed) {
        int32_t x = 0;
        if (mask) x = (get_node_state(v, node) & mask) != 0;
        if (attribute == InfoAttr::HasChildren) x = node->getFirstChild() != nullptr;
        if (with_depth) numbers.insert(numbers.end(), {get_node_id(node), level});
        numbers.push_back(x);
      }
      answer = with_depth ? integer_matrix_image(n, 3, numbers) : integer_vector_image(numbers);
      break;
    }
  }
  if (QwiSystem* s = System()) s->SetQwiResult(std::move(answer));
  return kQwiOk;
}

int QwiTreeView::SetInfo(const uint8_t* value) {
  TTreeView* v = view();
  const ValueView arg(value);
  if (!arg.nested() || arg.rank() != 1) return kQwiDomain;
  if (arg.count() < 1) return kQwiLength;
  const int number = attribute_of(arg.item(0));
  if (number < 0) return kQwiDomain;
  if (arg.count() != 2 && arg.count() != 3) return kQwiLength;
  const InfoAttr attribute = InfoAttr(number);
  const uint8_t* second = arg.item(1);
  if (!second) return kQwiDomain;

  if (arg.count() == 3) {
    // (name, ids, values): each id that reads as an integer is written from
    // its own element or row; what each write answers is not looked at.
    const uint8_t* values = arg.item(2);
    if (!values) return kQwiDomain;
    const ValueView ids(second);
    const uint64_t count = ids.rank() <= 2 ? ids.count() : 0;
    for (uint64_t i = 0; i < count; ++i) {
      int32_t id;
      const int rc = get_indexed_integer(second, id, int32_t(i));
      if (rc == kQwiRank || rc == kQwiLength) break;  // no element can be read
      if (rc == kQwiOk) do_set_info(v, id, attribute, values, uint32_t(i), false);
    }
    return kQwiOk;
  }

  // (name, table): rows that begin with the node ids.
  const ValueView table(second);
  int32_t id;
  switch (table.rank()) {
    case 1:
      if (!element_integer(table, 0, id)) return kQwiDomain;
      return do_set_info(v, id, attribute, second, 0, true);
    case 2: {
      const uint32_t rows = table.dim(0), columns = table.dim(1);
      if (columns < 2) return kQwiLength;
      for (uint32_t r = 0; r < rows; ++r)
        if (element_integer(table, uint64_t(r) * columns, id)) do_set_info(v, id, attribute, second, r, true);
      return kQwiOk;
    }
    default: return kQwiRank;
  }
}

int QwiTreeView::do_set_info(TTreeView* view, int32_t id, InfoAttr attribute, const uint8_t* values, uint32_t i,
                             bool with_ids) {
  TTreeNode* node = find_node_by_id(view, id);
  if (!node) return kQwiDomain;
  const ValueView v(values);
  const uint32_t rank = v.rank();

  // The elements this node's value is taken from: `length` of them from
  // `start`, in ravel order.
  uint64_t start = 0, length = 0;
  if (with_ids) {
    if (rank == 1) {
      length = v.count();
    } else if (rank == 2) {
      if (v.dim(0) <= i) return kQwiLength;
      start = uint64_t(i) * v.dim(1);
      length = v.dim(1);
    } else {
      return kQwiRank;
    }
    if (length < 2) return kQwiLength;
    // The id is not part of the value.
    ++start;
    --length;
  } else {
    if (rank > 2) return kQwiRank;
    if (rank == 0 && i != 0) return kQwiRank;
    // A whole value that serves every node named (a text for "label", a
    // row for "list" and "images") is not indexed, so it serves any number
    // of nodes; an element or row must be there.
    const bool whole = rank == 1 && ((attribute == InfoAttr::Label && v.chars()) ||
                                     attribute == InfoAttr::List || attribute == InfoAttr::Images);
    if (rank >= 1 && !whole && v.dim(0) <= i) return kQwiLength;
    if (rank == 2) {
      start = uint64_t(i) * v.dim(1);
      length = v.dim(1);
    } else if (whole) {
      length = v.count();
    } else {
      start = rank == 1 ? i : 0;
      length = 1;
    }
  }

  switch (attribute) {
    case InfoAttr::List: {
      if (!with_ids && rank == 0) return kQwiRank;
      if (!v.nested()) return kQwiDomain;
      if (length != 3) return kQwiLength;
      const uint8_t* images = v.item(start + 1);
      const uint8_t* states = v.item(start + 2);
      if (!images || !states) return kQwiDomain;
      const ValueView w(images);
      if (!w.numeric() || w.rank() != 1) return kQwiRank;
      if (int rc = four_integers(w, 0, w.count())) return rc;
      std::string text;
      if (int rc = read_tree_text(v.item(start), text)) return rc;
      node->Text = AnsiString(text);
      view->Refresh();
      return set_node_state_from_strings(view, node, states);
    }
    case InfoAttr::Label: {
      const uint8_t* text_value = nullptr;
      if (with_ids) {
        if (!v.nested()) return kQwiDomain;
        text_value = v.item(start);
      } else if (rank == 1 && v.nested()) {
        text_value = v.item(i);
      } else if (rank <= 1 && v.chars()) {
        text_value = values;
      } else {
        return kQwiRank;
      }
      std::string text;
      if (int rc = read_tree_text(text_value, text)) return rc;
      node->Text = AnsiString(text);
      view->Refresh();
      return kQwiOk;
    }
    case InfoAttr::Images:
      if (!with_ids && rank == 0) return kQwiRank;
      return four_integers(v, start, length);
    case InfoAttr::ForceParent:
    case InfoAttr::HighlightBold:
    case InfoAttr::HighlightCut:
    case InfoAttr::HighlightDrop:
    case InfoAttr::HighlightSelect:
    case InfoAttr::Expanded:
    case InfoAttr::ExpandedOnce: {
      if (!with_ids && rank == 2) return kQwiRank;
      int32_t x;
      if (!element_integer(v, start, x)) return kQwiDomain;
      if (attribute == InfoAttr::ForceParent) return x >= -1 && x <= 1 ? kQwiOk : kQwiDomain;
      if (x != 0 && x != 1) return kQwiDomain;
      const int32_t mask = state_mask_of(attribute);
      set_node_state(view, node, mask, x ? mask : 0);
      return kQwiOk;
    }
    default: return kQwiDomain;
  }
}

}  // namespace zolt
