// The Menu object: its item in a form's menu bar, in another menu or in a
// pop-up, the item's properties, the pop-up shown on request, and the
// events of a choice.
#include "wi/controls/qwi_menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/main_menu.h"
#include "forms/menu_item.h"
#include "forms/popup_menu.h"
#include "host/arg_helpers.h"
#include "platform/geometry.h"
#include "platform/menus.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_window.h"

namespace zolt {

namespace {

constexpr int32_t kMenuClass = 21, kSystemClass = 19;
// The longest order number that still means a place among siblings.
constexpr double kMaxOrder = 32767;

// The class number is compared first, so the cast is tried only on objects that call themselves
// menus; null gives null.
QwiMenu* as_menu(QwiObj* o) { return o && o->class_number == kMenuClass ? dynamic_cast<QwiMenu*>(o) : nullptr; }

// A shortcut's character: at most one character (more: 20), upper-cased;
// none gives 0.
int shortcut_character(const uint8_t* value, int32_t& code) {
  // Two zeroed bytes hold one character and its terminator, so an empty text leaves 0. The
  // conversion to uint8_t keeps characters above 127 from reaching toupper as negative numbers.
  char c[2] = {};
  if (int rc = get_translated_text(value, c, 1)) return rc;
  code = uint8_t(std::toupper(uint8_t(c[0])));
  return kQwiOk;
}

}  // namespace

// The parent decides what is made: an item in a form's bar or in another menu, or a pop-up under
// the system object. With no parent, an unsuitable one or a form without a bar, neither is made,
// which is why the other methods test item_ and popup_ before using them.
QwiMenu::QwiMenu(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = kMenuClass;
  if (!p) return;
  QwiMenu* parent_menu = as_menu(p);
  TMainMenu* bar = nullptr;
  if (p->class_number == 0) {
    auto* window = dynamic_cast<QwiWindow*>(p);
    bar = window ? window->menu_bar() : nullptr;
    if (!bar) return;
  } else if (p->class_number == kSystemClass) {
    // A menu made here has a pop-up and no item, so it skips everything below, the visibility
    // flags and the click handler included; child menus are added to the pop-up itself.
    popup_ = new TPopupMenu(nullptr, TPopupMenu::kEmptyMenuID);
    popup_->OnPopup = NotifyEventHandler(this, &QwiMenu::OnPopupHandler);
    return;
  } else if (!parent_menu || (!parent_menu->item_ && !parent_menu->popup_)) {
    return;
  }
  item_ = new TMenuItem(nullptr, 0);
  // Captioned before it is placed, so that its entry shows the name.
  caption_with_name(item_, name);
  if (bar)
    bar->AddMenu(item_);
  else if (parent_menu->item_)
    parent_menu->item_->Add(item_);
  else
    static_cast<TMenuItem*>(parent_menu->popup_)->Add(item_);
  visible = show_on_open = true;
  item_->OnClick = NotifyEventHandler(this, &QwiMenu::OnClickHandler);
}

QwiMenu::~QwiMenu() {
  // The constructor makes at most one of the two, and deleting a null pointer does nothing.
  delete item_;
  delete popup_;
}

void QwiMenu::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Menu, props, events); }

// Climbs to the topmost menu, which is returned, adding up each place on the way as two decimal
// digits with this item's place lowest. The top menu's own place goes to position and not to path:
// the fourth item of the third item of the second entry in a bar gives path 3 * 100 + 4 = 304 and
// position 2.
QwiMenu* QwiMenu::MenuPath(int32_t& position, int32_t& path) {
  int64_t sum = 0, weight = 1;
  QwiMenu* current = this;
  while (QwiMenu* up = as_menu(current->parent)) {
    const int32_t place = current->item_ ? current->item_->MenuIndex + 1 : 0;
    sum += weight * place;
    // The weight stops growing at 2 to the 40th, so deep nesting cannot overflow it; the sum is
    // brought into 32 bits after the loop.
    weight = std::min<int64_t>(weight * 100, int64_t(1) << 40);
    current = up;
  }
  path = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  // Under a pop-up there is no place in a bar, so position is 0 and path alone tells the choice.
  position = current->popup_ || !current->item_ ? 0 : current->item_->MenuIndex + 1;
  return current;
}

void QwiMenu::OnClickHandler(TObject*) {
  if (!item_) return;
  // The check mark changes before any event is raised, so a handler that reads property 2 gets the
  // new state. The radio test comes second, so a radio item ends up checked even when the style
  // has just cleared it.
  if (style_) item_->Checked = !item_->Checked;
  if (item_->RadioItem) item_->Checked = true;
  CheckUserEvent(24, 0, 0, 0, 0);
  // After the menu's own event 24, the object that holds the topmost menu, such as the form, gets
  // event 5 with the position and path of the choice, so one handler there can serve the whole
  // menu tree.
  int32_t position = 0, path = 0;
  QwiMenu* top = MenuPath(position, path);
  if (top->parent) top->parent->CheckUserEvent(5, position, path, 0, 0);
}

void QwiMenu::OnPopupHandler(TObject*) { CheckUserEvent(19, 0, 0, 0, 0); }

void QwiMenu::refresh_menu_bar() {
  auto* window = dynamic_cast<QwiWindow*>(owning_window);
  TForm* form = window ? window->form() : nullptr;
  // Only a form that is already active is activated again, so changing a menu does not bring an
  // inactive form forward.
  if (form && form->IsActive()) form->Activate();
}

int QwiMenu::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    // The second switch uses item_ and popup_ without a test, so a property that needs either must
    // be listed here too. 6 and 13 are answered from the object's own fields and work without an
    // item.
    case 2: case 5: case 8: case 25: case 60: case 61: case 62:
      if (!item_) return kQwiDomain;
      break;
    case 296:
      if (!popup_) return kQwiDomain;
      break;
    default: break;
  }
  switch (number) {
    case 2: return put_boolean(result, space, item_->Checked);
    case 5: return put_boolean(result, space, item_->Enabled != 0);
    case 6: return put_boolean(result, space, visible);
    case 8: return return_caption(item_, result, space);
    case 13: return put_integer(result, space, style_ ? 1 : 0);
    case 25: return put_integer(result, space, item_->GroupIndex);
    case 60: return put_integer(result, space, item_->MenuIndex + 1);
    case 61: {
      // A submenu entry's key field names its submenu: no shortcut.
      const char32_t key = item_->GetItemCmd();
      // The second number is fixed. Setting this pair back works, as set_shortcut takes the first
      // of two numbers.
      return put_integers(result, space, {key == hMenuCmd ? 0 : int32_t(key), 2});
    }
    // A separator is known by its caption alone, so any caption that starts with a hyphen reads as
    // 1.
    case 62: return put_boolean(result, space, item_->GetProperty_Caption().c_str()[0] == '-');
    case 129: case 130: case 131: return kQwiDomain;
    case 296: {
      // Reading this property shows the pop-up at the mouse pointer; setting it shows the pop-up
      // at a given point.
      const TPoint at = Mouse->CursorPos;
      popup_->Popup(at.x, at.y);
      return return_empty_matrix(result);
    }
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiMenu::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 2: case 5: case 6: case 8: case 13: case 25: case 60: case 61: case 62: case 296: {
      // The result is held until the menu bar has been refreshed, which happens after a failed set
      // too.
      const int rc = set_own(number, value);
      refresh_menu_bar();
      return rc;
    }
    case 129: case 130: case 131: return kQwiDomain;
    default: return QwiObj::SetProperty(number, value);
  }
}

int QwiMenu::set_own(_QwiProperty number, const uint8_t* value) {
  // 13 and 296 are handled ahead of the item_ test because a pop-up menu, which has no item,
  // accepts them; all the cases below may rely on item_.
  if (number == 13) {
    int32_t on;
    if (int rc = get_one_boolean(value, on)) return rc;
    style_ = on != 0;
    return kQwiOk;
  }
  if (number == 296) return show_popup(value);
  if (!item_) return kQwiDomain;
  switch (number) {
    case 2: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      item_->Checked = on != 0;
      return kQwiOk;
    }
    case 5: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      item_->Enabled = on;
      return kQwiOk;
    }
    case 6: return set_visible(value);
    case 8: {
      // The item takes the accelerator markers out itself.
      std::string caption;
      if (int rc = read_utf8_text(value, caption, kQwiCaptionMax)) return rc;
      item_->Caption = AnsiString(caption.c_str());
      return kQwiOk;
    }
    case 25: {
      int32_t group;
      if (int rc = get_one_integer(value, group)) return rc;
      if (group < 0 || group > 255) return kQwiDomain;
      item_->GroupIndex = group;
      // Any group but 0 makes the item a radio item, and 0 makes it an ordinary one again.
      item_->RadioItem = group != 0;
      return kQwiOk;
    }
    case 60: return set_order(value);
    case 61: return set_shortcut(value);
    case 62: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      // Only 1 acts, by replacing the caption; 0 is accepted and leaves the caption as it is.
      if (on) item_->Caption = AnsiString("-");
      return kQwiOk;
    }
    default: return kQwiDomain;
  }
}

int QwiMenu::set_visible(const uint8_t* value) {
  int32_t v;
  if (int rc = get_one_integer(value, v)) return rc;
  // 0 and -1 hide the item alike.
  if (v == 0 || v == -1) {
    visible = false;
    item_->Visible = false;
  } else if (v == 1) {
    visible = true;
    // Before the menu is opened the wish is only noted in visible, and the item itself is not
    // touched.
    if (opened) item_->Visible = true;
  } else {
    return kQwiDomain;
  }
  return kQwiOk;
}

int QwiMenu::set_order(const uint8_t* value) {
  double n[2];
  int32_t count = 0;
  const int rc = get_n_floats(value, n, 2, count);
  // Anything but one number changes nothing.
  if (rc == kQwiLength || (rc == kQwiOk && count != 1)) return kQwiOk;
  if (rc) return rc;
  // Clamping comes before the conversion to int, which is undefined for numbers out of range.
  // Fractions round up and places count from 1: 2.5 becomes 3 and moves the item to index 2.
  const double place = std::ceil(std::clamp(n[0], -kMaxOrder, kMaxOrder));
  item_->MoveTo(int(place) - 1);
  return kQwiOk;
}

// The value may be a text of at most one character, a nested pair of such a text and a number, or
// one or two plain numbers. The text a gives 65, the code of A; a plain number is taken as the
// code itself.
int QwiMenu::set_shortcut(const uint8_t* value) {
  const ValueView v(value);
  int32_t code = 0;
  if (v.chars()) {
    if (int rc = shortcut_character(value, code)) return rc;
  } else if (v.nested()) {
    if (v.rank() > 1) return kQwiRank;
    if (v.count() != 2) return kQwiLength;
    const uint8_t* ch = v.item(0);
    const uint8_t* second = v.item(1);
    if (!ch || !second || !ValueView(ch).chars()) return kQwiDomain;
    if (int rc = shortcut_character(ch, code)) return rc;
    // The second item must be a single integer, but its value has no effect.
    int32_t unused;
    if (int rc = get_one_integer(second, unused)) return rc;
  } else {
    int32_t numbers[2];
    int32_t count = 0;
    if (int rc = get_n_integers(value, numbers, 2, count)) return rc;
    // An empty numeric vector leaves the shortcut alone, whereas an empty text gives code 0 and
    // goes on to set it.
    if (count == 0) return kQwiOk;
    code = numbers[0];
  }
  // A key field below 32 is not a key: 27 would name a submenu.
  if (code < 0 || code > 255 || (code > 0 && code < 32)) return kQwiDomain;
  // The key field of a submenu entry names its submenu: left alone.
  if (item_->GetLMenuObject() && !item_->GetMenuBar()) return kQwiOk;
  item_->SetItemCmd(char32_t(code));
  return kQwiOk;
}

int QwiMenu::show_popup(const uint8_t* value) {
  if (!popup_) return kQwiDomain;
  double yx[2];
  // The point comes as row, then column, so the first number takes the vertical scale and the
  // second the horizontal one. Both are converted and checked before the pop-up is shown.
  if (int rc = get_exact_floats(value, yx, 2)) return rc;
  double xs = 1, ys = 1;
  GetObjectScale(&xs, &ys, true);
  int32_t x, y;
  if (int rc = scale_to_pixels(yx[0], ys, y)) return rc;
  if (int rc = scale_to_pixels(yx[1], xs, x)) return rc;
  // The menu is placed at a 16-bit point of the screen.
  if (!FitsCoordinate(y) || !FitsCoordinate(x)) return kQwiDomain;
  popup_->Popup(x, y);
  return kQwiOk;
}

}  // namespace zolt
