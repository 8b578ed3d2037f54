// The window-interface object's place in its tree: construction, lookup by
// dotted name, the depth-first walk, full names, closing and deleting.
#include "wi/core/qwi_obj.h"

#include <cstring>

#include "forms/control.h"
#include "platform/pane.h"
#include "host/image_words.h"
#include "task/apl_task.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

// The total size is the 32-bit word at offset 4, so the image must have a readable header and at
// least that many bytes behind it. A size under 4 leaves no whole first word to clear.
std::vector<uint8_t> copy_value(const uint8_t* image) {
  const uint32_t size = img::rd32(image + 4);
  std::vector<uint8_t> copy(image, image + size);
  if (size >= 4) img::wr32(copy.data(), 0);
  return copy;
}

// Only records the parent and inherits from it; the object enters the parent's child list when
// AppendTo is called.
QwiObj::QwiObj(APLTask* t, QwiObj* p) : task(t), parent(p) {
  if (p) {
    system_ = p->system_;
    scale_mode = p->scale_mode;
    aquaadjust = p->aquaadjust;
  } else if (t) {
    // The cast gives null when the task's system object is not a QwiSystem, and system_ then stays
    // null.
    system_ = dynamic_cast<QwiSystem*>(t->system_object);
  }
  // The owning window: the top-level ancestor, when it is a window that has
  // its control.
  QwiObj* top = this;
  const QwiObj* root = system_;
  while (top->parent && top->parent != root) top = top->parent;
  // Without a system object the climb ends at a parentless ancestor, and the test of root keeps
  // owning_window null. A top-level object gets none either, since top is then the object itself.
  if (top->parent == root && root && top != this && (top->class_number == 0 || top->class_number == 1 ||
                                                      top->class_number == 2 || top->class_number == 25) &&
      top->control)
    owning_window = top;
}

// A control is left here only by a constructor that failed after making it
// (DeleteYourself deletes it and clears the field): it goes with the object,
// so that a failed "new" leaves nothing behind.
QwiObj::~QwiObj() { delete control; }

namespace {
constexpr int kIndexedChildren = 8;  // children found by a walk up to this many
}

// The object must not be in a list already: its old links are overwritten, not undone.
void QwiObj::AppendTo(QwiObj* p) {
  parent = p;
  linked = true;
  next_sibling = nullptr;
  prev_sibling = p->last_child;
  if (p->last_child)
    p->last_child->next_sibling = this;
  else
    p->first_child = this;
  p->last_child = this;
  ++p->child_count;
  if (p->names_shared) return;
  // The count already includes this object, so the ninth child triggers the index. The walk that
  // fills it finds this object too, because it was linked above.
  if (!p->children_by_name && p->child_count > kIndexedChildren) {
    p->children_by_name = std::make_unique<std::unordered_map<Text, QwiObj*, NameHash>>();
    for (QwiObj* c = p->first_child; c && !p->names_shared; c = c->next_sibling)
      p->names_shared = !p->children_by_name->emplace(c->name, c).second;
  } else if (p->children_by_name) {
    p->names_shared = !p->children_by_name->emplace(name, this).second;
  }
  // A map holds one object per name, so after a clash it is dropped and FindChild walks the list.
  // Nothing here clears names_shared, even when one of the two goes.
  if (p->names_shared) p->children_by_name.reset();
}

// The parent pointer stays set; only the linked flag tells that the object has left the list,
// which makes a second call harmless.
void QwiObj::Unlink() {
  if (!parent || !linked) return;
  linked = false;
  (prev_sibling ? prev_sibling->next_sibling : parent->first_child) = next_sibling;
  (next_sibling ? next_sibling->prev_sibling : parent->last_child) = prev_sibling;
  --parent->child_count;
  if (parent->children_by_name) {
    auto it = parent->children_by_name->find(name);
    if (it != parent->children_by_name->end() && it->second == this) parent->children_by_name->erase(it);
  }
  next_sibling = prev_sibling = nullptr;
}

void QwiObj::Rename(Text n) {
  auto* index = linked && parent ? parent->children_by_name.get() : nullptr;
  if (!index) {
    name = std::move(n);
    return;
  }
  // The entry must go while name still holds the old key; after the assignment it could not be
  // found.
  auto it = index->find(name);
  if (it != index->end() && it->second == this) index->erase(it);
  name = std::move(n);
  if (!index->emplace(name, this).second) {
    // Two siblings of one name: found by a walk from now on.
    parent->names_shared = true;
    parent->children_by_name.reset();
  }
}

QwiObj* QwiObj::FindChild(const Text& n) const {
  if (children_by_name) {
    auto it = children_by_name->find(n);
    return it == children_by_name->end() ? nullptr : it->second;
  }
  for (QwiObj* c = first_child; c; c = c->next_sibling)
    if (c->name == n) return c;
  return nullptr;
}

Text QwiObj::FullName(size_t size) const {
  if (this == system_ || parent == nullptr) return name;
  const QwiObj* chain[10];
  int n = 0;
  for (const QwiObj* o = this; o && o != system_ && n < 10; o = o->parent) chain[n++] = o;
  Text out;
  for (int i = n - 1; i >= 0; --i) {
    const size_t left = size > out.size() ? size - out.size() : 0;
    // The 2 covers the separator and one spare byte. For "ab.cd" the first part takes 3 bytes and
    // the second needs 4 left, so 7 is the smallest size that gives the whole name.
    if (chain[i]->name.size() + 2 > left) return out;
    out += chain[i]->name;
    out.push_back(kQwiSeparator);
  }
  if (!out.empty()) out.pop_back();
  return out;
}

QwiObj* find_qwi_object(QwiSystem* system, const Text& first, const Text& rest) {
  if (!system) return nullptr;
  QwiObj* current;
  if (first.size() == 1 && (first[0] == kQwiRootName || first[0] == kQwiQuadName)) {
    current = system;
  } else {
    current = system->FindChild(first);
    if (!current) return nullptr;
  }
  if (rest.empty()) return current;
  size_t at = 0;
  // Each turn goes one level down. With rest "b.c" the first looks up "b" and moves past the dot;
  // the second finds no dot, so the child "c", or null, is the answer.
  for (;;) {
    const size_t dot = rest.find(kQwiSeparator, at);
    const Text part = rest.substr(at, dot == Text::npos ? Text::npos : dot - at);
    current = current->FindChild(part);
    if (!current || dot == Text::npos) return current;
    at = dot + 1;
  }
}

LView* GetSuitableParent(TControl* control) {
  if (!control) return nullptr;
  LPane* pane = control->GetPaneObject();
  if (!pane) return nullptr;
  if (auto* view = dynamic_cast<LView*>(pane)) return view;
  return pane->GetSuperView();
}

QwiObj* FindNextObject(QwiObj* obj) {
  if (!obj) return nullptr;
  if (obj->first_child) return obj->first_child;
  // Climbs until an ancestor has a next sibling, so a walk begun at an inner object runs on beyond
  // its subtree. If A holds A1 and is followed by B, the order is A, A1, B, null.
  for (QwiObj* o = obj; o; o = o->parent)
    if (o->next_sibling) return o->next_sibling;
  return nullptr;
}

void QwiObj::CloseYourself(bool force) {
  // An unforced close changes nothing here: it only queues the callback for event 10, if there is
  // one.
  if (!force) {
    if (_qwi_cb* r = FindCallback(10)) Queue(r);
    return;
  }
  if (system_ && system_->modal_window == this) system_->modal_window = nullptr;
  opened = false;
  if (show_on_open && control) control->Visible = false;
  property_set[100] = true;
}

void QwiObj::DeleteYourself() {
  const bool root = this == system_;
  if (!root) {
    // What waits for the object and those under it goes with them.
    if (system_) system_->DropEventsOf(this);
    // Comes after the waiting events are dropped, as does the queuing for event 27 below, so that
    // this last event is not dropped with them.
    CloseYourself(true);
    for (_qwi_cb* r = callbacks; r; r = r->next)
      if (r->event == 27) {
        if (!r->text.empty()) Queue(r);
        break;
      }
  }
  while (first_child) first_child->DeleteYourself();
  // A queued event may still hold the record, so its pointers are cleared before this object's
  // reference is given up. Otherwise they would outlive the object.
  while (callbacks) {
    _qwi_cb* r = callbacks;
    callbacks = r->next;
    r->next = nullptr;
    r->object = nullptr;
    r->window = nullptr;
    release_callback(r);
  }
  // The parent's loop over first_child depends on this step: each deleted child takes itself off
  // the list, which brings up the next.
  if (!root) Unlink();
  data.clear();
  user_properties.clear();
  if (system_) system_->ObjectGone(this);
  // The root loses its children, callbacks and data but is not itself deleted.
  if (root) return;
  if (control) {
    delete control;
    control = nullptr;
  }
  // The destructor deletes control as well, hence the null above. Callers must not touch the
  // object after this call unless it is the root.
  delete this;
}

void QwiObj::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Obj, props, events); }

void QwiObj::ValidForClass(bool* props, bool* events) { ValidAtThisLevel(props, events); }

}  // namespace zolt
