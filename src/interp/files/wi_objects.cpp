// The task's window-interface objects as the request channel reaches them:
// a table of named objects under a root, each with its class, properties
// kept as value images, and event callbacks. It answers the requests of
// sub-file 21 until the environment's window objects stand behind them, and
// tests fill it through the channel ("new", properties) or directly.
//
// Property names arrive with their top bit cleared, so that a name typed in
// either case reads as the lower-case ASCII letters compared here.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "interp/files/pseudo_files.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

namespace {

constexpr uint8_t kSeparator = 46;
constexpr uint8_t kUserProperty = 0x7B;
constexpr int kFits = 0, kTooSmall = 4, kUnknown = 12, kNoObject = 88;

bool is(const itext& name, std::string_view word) {
  return name.size() == word.size() && std::equal(word.begin(), word.end(), name.begin(),
                                                  [](char a, uint8_t b) { return uint8_t(a) == b; });
}
bool is_event(const itext& name) { return name.size() > 2 && name[0] == 'o' && name[1] == 'n'; }
bool is_user(const itext& name) { return !name.empty() && name[0] == kUserProperty; }
bool is_root_name(const itext& name) { return name.size() == 1 && (name[0] == 76 || name[0] == 161); }

std::vector<itext> parts(const itext& path) {
  std::vector<itext> out;
  size_t at = 0;
  while (at <= path.size() && !path.empty()) {
    const size_t sep = path.find(kSeparator, at);
    const size_t end = sep == itext::npos ? path.size() : sep;
    out.emplace_back(path.substr(at, end - at));
    if (sep == itext::npos) break;
    at = sep + 1;
  }
  return out;
}

// The object named by the object name and path, or its parent when `parent`
// (then `last` is the name the object has or would have).
WiObject* find(WiTable& t, const itext& obj, const itext& path, bool parent, itext& last) {
  if (is_root_name(obj) && path.empty()) {
    last.clear();
    return parent ? nullptr : &t.root;
  }
  std::vector<itext> names = parts(path);
  names.insert(names.begin(), obj);
  last = names.back();
  if (parent) names.pop_back();
  WiObject* o = &t.root;
  for (const itext& n : names) {
    o = o->child(n);
    if (o == nullptr) return nullptr;
  }
  return o;
}

// The dotted name of an object from its top-level window down (at most 10
// levels); the root's own name for the root.
itext full_name(const WiObject& o) {
  if (o.parent == nullptr) return o.name;
  std::vector<const WiObject*> chain;
  for (const WiObject* p = &o; p->parent != nullptr && chain.size() < 10; p = p->parent) chain.push_back(p);
  itext out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out.push_back(kSeparator);
    out += (*it)->name;
  }
  return out;
}

// A value image in the buffer: 0, or 4 when it does not fit.
int place(const std::vector<uint8_t>& image, uint8_t* buffer, int32_t size) {
  if (int64_t(image.size()) > size) return kTooSmall;
  std::memcpy(buffer, image.data(), image.size());
  std::memset(buffer, 0, 4);
  return kFits;
}
std::vector<uint8_t> text_image(const itext& t) {
  std::vector<uint8_t> image(16 + t.size() + 3, 0);
  image.resize(return_cv(uint32_t(t.size()), image.data()));
  std::memcpy(image.data() + 16, t.data(), t.size());
  return image;
}
std::vector<uint8_t> int_image(int32_t v) {
  std::vector<uint8_t> image(16, 0);
  image[obj::size] = 16;
  image[obj::type] = T_INT;
  std::memcpy(&image[12], &v, 4);
  return image;
}
std::vector<uint8_t> value_image(wsoff value, Ws& ws) {
  std::vector<uint8_t> image(ws.p(value), ws.p(value) + obj_size(ws, value));
  std::memset(image.data(), 0, 4);
  return image;
}
itext value_text(wsoff value, Ws& ws) {
  const uint32_t rank = obj_rank(ws, value);
  const uint32_t n = rank == 0 ? 1 : obj_dim(ws, value, rank - 1);
  const uint8_t* d = ws.p(obj_data(ws, value));
  return itext(d, d + n);
}
bool is_text(wsoff value, Ws& ws) { return obj_type(ws, value) == T_CHR && obj_rank(ws, value) <= 1; }

std::vector<uint8_t>* property(WiObject& o, const itext& name) {
  for (auto& p : o.props)
    if (p.first == name) return &p.second;
  return nullptr;
}

}  // namespace

WiObject* WiObject::child(itext_view n) const {
  for (const auto& c : children)
    if (c->name == n) return c.get();
  return nullptr;
}

WiObject& WiObject::add(itext_view n) {
  children.push_back(std::make_unique<WiObject>());
  WiObject& c = *children.back();
  c.name = itext(n);
  c.parent = this;
  return c;
}

int qwi_get_property(const itext* prop, const itext* obj, const itext* path, uint8_t* buffer, int32_t size,
                     Ws& ws) {
  if (size < 256) return kTooSmall;
  WiTable& t = channel_state(ws).wi;
  // An empty 0-by-0 integer matrix unless the request leaves another value.
  std::vector<uint8_t> empty(20, 0);
  empty[obj::size] = 20;
  empty[obj::type] = T_INT;
  empty[obj::rank4] = 8;
  place(empty, buffer, size);  // (size is at least 256)
  if (prop == nullptr) {
    if (t.kept.empty()) return kFits;
    const int r = place(t.kept, buffer, size);
    if (r == kFits) t.kept.clear();
    return r;
  }
  itext last;
  WiObject* o = find(t, *obj, *path, false, last);
  if (o == nullptr) return is(*prop, "self") ? place(text_image({}), buffer, size) : kNoObject;
  if (is_event(*prop)) {
    for (const auto& e : o->events)
      if (e.first == *prop) return place(text_image(e.second), buffer, size);
    return place(text_image({}), buffer, size);
  }
  if (is(*prop, "self")) return place(text_image(full_name(*o)), buffer, size);
  if (is(*prop, "class")) return place(text_image(o->cls), buffer, size);
  if (is(*prop, "visible")) return place(int_image(o->visible), buffer, size);
  if (is(*prop, "caption") || is_user(*prop)) {
    if (const auto* v = property(*o, *prop)) return place(*v, buffer, size);
    return is(*prop, "caption") ? place(text_image({}), buffer, size) : kFits;
  }
  return kUnknown;
}

int qwi_set_property(const itext& prop, const itext& obj, const itext& path, wsoff value, Ws& ws) {
  WiTable& t = channel_state(ws).wi;
  t.kept.clear();
  itext last;
  if (is(prop, "new") || is(prop, "create")) {
    if (!is_text(value, ws)) return kUnknown;
    WiObject* parent = find(t, obj, path, true, last);
    if (parent == nullptr || last.empty()) return kNoObject;
    if (WiObject* old = parent->child(last)) {
      auto& c = parent->children;
      c.erase(std::find_if(c.begin(), c.end(), [&](const auto& p) { return p.get() == old; }));
      t.running = nullptr;
    }
    WiObject& made = parent->add(last);
    made.cls = value_text(value, ws);
    t.kept = text_image(full_name(made));
    return kFits;
  }
  WiObject* o = find(t, obj, path, false, last);
  if (is(prop, "delete")) {
    if (o == nullptr) return kFits;
    if (o->parent == nullptr) return kUnknown;
    auto& c = o->parent->children;
    t.running = nullptr;
    c.erase(std::find_if(c.begin(), c.end(), [&](const auto& p) { return p.get() == o; }));
    return kFits;
  }
  if (o == nullptr) return kNoObject;
  if (is_event(prop)) {
    if (!is_text(value, ws)) return kUnknown;
    for (auto& e : o->events)
      if (e.first == prop) {
        e.second = value_text(value, ws);
        return kFits;
      }
    o->events.emplace_back(prop, value_text(value, ws));
    return kFits;
  }
  if (is(prop, "visible")) {
    const uint8_t type = obj_type(ws, value);
    if ((type != T_INT && type != T_BOOL) || obj_count(ws, value) != 1) return kUnknown;
    const uint32_t w = ws.u32(obj_data(ws, value));
    o->visible = type == T_BOOL ? (w & 0x80000000u) != 0 : w != 0;
    return kFits;
  }
  if (is(prop, "caption") || is_user(prop)) {
    if (auto* v = property(*o, prop))
      *v = value_image(value, ws);
    else
      o->props.emplace_back(prop, value_image(value, ws));
    return kFits;
  }
  return kUnknown;
}

int qwself_read(uint8_t* buffer, int32_t size, Ws& ws) {
  if (size < 392) return kTooSmall;
  const WiTable& t = channel_state(ws).wi;
  return place(text_image(t.running ? full_name(*t.running) : itext{}), buffer, size);
}

int check_visible_window(const itext& obj, uint8_t* buffer, int32_t, Ws& ws) {
  const WiObject* o = channel_state(ws).wi.root.child(obj);
  const std::vector<uint8_t> answer = int_image(o != nullptr && o->opened && o->visible);
  std::memcpy(buffer, answer.data(), answer.size());
  return kFits;
}

}  // namespace zolt
