// The window object: its form, properties and methods, event handlers, the
// modal state of `wait`, and the deferred deletion of a window closed by
// the user without an onClose callback.
#include "wi/core/qwi_window.h"

#include <cstring>

#include "forms/canvas.h"
#include "forms/form.h"
#include "forms/graphic.h"
#include "forms/main_menu.h"
#include "host/arg_helpers.h"
#include "ide/shell/apl_shell.h"
#include "task/apl_task.h"
#include "wi/core/qwi_classes.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// Border styles: the form's style of each window-interface style (b mod 8),
// -1 for none.
constexpr int kFormStyle[8] = {0, 1, 2, 3, 3, 4, 5, -1};
// The window-interface style read back from a form style 0 to 5.
constexpr int kWiStyle[6] = {0, 1, 2, 4, 5, 6};

// Sends nothing for a task that is null or has no shell, so GoModal and StopModal can call it
// without a test.
void broadcast(APLTask* task, int message) {
  if (task && task->shell) task->shell->BroadcastMsg(message);
}

}  // namespace

// Builds the form hidden and marks the object as not opened. The close query and the show-state
// property both test that mark, so a window that never opened closes without an event and is not
// put on the screen by a state change.
QwiWindow::QwiWindow(APLTask* t, const Text& n, QwiObj* p) : QwiVisbase(t, n, p) {
  class_number = 0;
  owning_window = nullptr;  // a window has no owning window
  if (p) {
    aquaadjust = p->aquaadjust;
    scale_mode = p->scale_mode;
  }
  TForm* f = nullptr;
  // Whatever the form's constructor throws leaves here as the integer 68. As this constructor has
  // not finished, ~QwiWindow does not run then, and only the base part is undone.
  try {
    f = new TForm(nullptr);
  } catch (...) {
    throw 68;
  }
  // form_ and control hold the same object under two types. The destructor compares them to tell
  // whether the form is still there to be deleted.
  form_ = f;
  control = static_cast<TControl*>(f);
  f->SetTextBuf(utf8_of_internal(name, 256).c_str());
  f->Color = 0xFFFFFF;
  foreground = background = -2;
  // These three handlers are bound at once because the object needs them even when the program
  // hooks no event: closing ends the modal state and schedules deletion, and resizing rescales the
  // drawing. HookCallback binds the others on request.
  f->OnCloseQuery = CloseQueryEventHandler(this, &QwiWindow::OnCloseQueryHandler);
  f->OnClose = CloseEventHandler(this, &QwiWindow::OnCloseHandler);
  f->OnResize = NotifyEventHandler(this, &QwiWindow::OnResizeHandler);
  f->OwningTask = t;
  f->Visible = false;
  opened = false;
}

QwiWindow::~QwiWindow() {
  // A deletion still waiting is dropped first, so that it cannot fire later on a freed window.
  // When the Deleter itself started this destruction, the pointer has been released and is already
  // empty.
  deleter_.reset();
  // Takes the window out of the modal chain. With C modal over B over A, destroying C makes B the
  // modal window, while destroying B leaves C modal and the loop below makes C remember A.
  if (System() && System()->modal_window == this) System()->modal_window = previous_modal_;
  // Windows that remember this one as their previous modal window forget it.
  if (System())
    for (QwiObj* o = System()->first_child; o; o = o->next_sibling)
      if (auto* w = dynamic_cast<QwiWindow*>(o); w && w->previous_modal_ == this) w->previous_modal_ = previous_modal_;
  // The recorder may draw on the form's canvas, so it goes before the form does.
  draw_.reset();
  // The form goes with the object: deleted already when the object was
  // deleted through DeleteYourself; otherwise its handlers are unbound here
  // and the base deletes it.
  if (form_ && control == static_cast<TControl*>(form_)) {
    // The handlers are cleared before the form is deleted, because events raised during its
    // teardown would otherwise call into an object that is being destroyed.
    form_->OnCloseQuery = CloseQueryEventHandler();
    form_->OnClose = CloseEventHandler();
    form_->OnResize = NotifyEventHandler();
    form_->OnPaint = NotifyEventHandler();
    form_->OnShow = NotifyEventHandler();
    form_->OnHide = NotifyEventHandler();
    form_->OnMove = NotifyEventHandler();
    form_->OnZoom = ZoomEventHandler();
    // The form is deleted right here. Clearing control first leaves the rest of the destruction no
    // pointer to a freed form.
    control = nullptr;
    delete form_;
  }
}

TMainMenu* QwiWindow::menu_bar() {
  if (!form_) return nullptr;
  if (form_->Menu && form_->Menu != menu_bar_.get()) return form_->Menu;  // a bar of the form's own
  if (!menu_bar_) {
    menu_bar_ = std::make_unique<TMainMenu>(form_);
    form_->Menu = menu_bar_.get();
  }
  return menu_bar_.get();
}

void QwiWindow::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Window, props, events); }

void QwiWindow::ValidForClass(bool* props, bool* events) { ValidAtThisLevel(props, events); }

// Acts on the system object's direct children of class 0 and leaves this window as it is. Children
// without a control are passed over.
void QwiWindow::EnableOtherWindows(bool enable) {
  if (!System()) return;
  for (QwiObj* o = System()->first_child; o; o = o->next_sibling)
    if (o != this && o->class_number == 0 && o->control) o->control->Enabled = enable;
}

void QwiWindow::GoModal() {
  QwiSystem* sys = System();
  if (!sys) return;
  // A second call on the window that is already modal must not record it as its own previous
  // window, since StopModal would then hand the modal state back to the same window.
  if (sys->modal_window != this) {
    previous_modal_ = dynamic_cast<QwiWindow*>(sys->modal_window);
    sys->modal_window = this;
  }
  broadcast(task, 301);
  EnableOtherWindows(false);
  // An earlier modal window may have disabled this form, so it is enabled again. Only a visible
  // form can take the focus, hence the test that follows.
  form_->Enabled = true;
  if (form_->Visible) form_->SetFocus();
}

// Ends the modal state only if this window holds it, so callers need not check and may call twice.
// With B modal over A, stopping B enables and shows A while the other windows stay disabled;
// stopping A then sends message 302 and enables them all.
void QwiWindow::StopModal() {
  QwiSystem* sys = System();
  if (!sys || sys->modal_window != this) return;
  QwiWindow* previous = previous_modal_;
  sys->modal_window = previous;
  previous_modal_ = nullptr;
  if (previous) {
    previous->form_->Enabled = true;
    previous->form_->Show();
  } else {
    broadcast(task, 302);
    if (sys)
      for (QwiObj* o = sys->first_child; o; o = o->next_sibling)
        if (o->class_number == 0 && o->control) o->control->Enabled = true;
  }
}

// Only a forced close ends the modal state here, before the base class does its own closing.
void QwiWindow::CloseYourself(bool force) {
  if (force) StopModal();
  QwiObj::CloseYourself(force);
}

// Some numbers are actions rather than values: 269 and 281 do their work and answer with an empty
// matrix.
int QwiWindow::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 6: {
      int32_t v = 0;
      // Reads 0 for a hidden form, 2 for a minimized one and 1 for any other visible form, so a
      // maximized window also reads 1.
      if (form_->Visible) v = form_->WindowState == 1 ? 2 : 1;
      return put_image(integer_image({v}, true), result, space);
    }
    case 8: return return_translated_ansistring(result, form_->Text, space);
    case 12: {
      const int s = form_->BorderStyle;
      // Rebuilds the number that SetProperty takes apart. Setting 84 (64 + 16 + 4) gives form
      // style 3 with both boxes and reads back as 84, but styles 3 and 4 share form style 3, so 3
      // reads back as 4.
      int32_t b = s >= 0 && s <= 5 ? kWiStyle[s] : 7;
      if (form_->GetCloseBox()) b += 16;
      if (form_->GetZoomBox()) b += 64;
      return put_image(integer_image({b}, true), result, space);
    }
    case 28:
    case 29: return put_image(integer_image({tie_number}, true), result, space);
    case 75: {
      std::unique_ptr<Graphics::TBitmap> image(form_->GetFormImage());
      if (!image) return kQwiNoMemory;
      return return_apl_data_from_bitmap(result, image.get(), space);
    }
    case 115: return put_image(boolean_scalar_image(true), result, space);
    case 130: return kQwiDomain;
    case 269:
      if (form_->Enabled && form_->Visible) form_->SetFocus();
      return return_empty_matrix(result);
    case 281:
      // The mark is set before event 26 goes out, so a request made from its callback does not
      // raise the event again. OnCloseHandler clears the mark, and the next opening raises the
      // event once more.
      if (!opened) {
        opened = true;
        CheckUserEvent(26, 0, 0, 0, 0);
      }
      visible = true;
      form_->Visible = true;
      if (System() && System()->pending_window == this) System()->pending_window = nullptr;
      // Comes after the form is made visible, because GoModal gives the focus only to a visible
      // form.
      GoModal();
      return return_empty_matrix(result);
    default: return QwiVisbase::GetProperty(number, result, space);
  }
}

int QwiWindow::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 6: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      if (v < -3 || v > 3) return kQwiDomain;
      // The size of v picks the form's state (3 maximized, 2 minimized, else normal) and its sign
      // picks showing or hiding. For example, -2 leaves the form minimized and hidden.
      form_->WindowState = v == 3 || v == -3 ? 2 : v == 2 || v == -2 ? 1 : 0;
      if (v <= 0) {
        StopModal();
        visible = false;
        CheckUserEvent(29, 0, 0, 0, 0);
        form_->Visible = false;
      } else {
        visible = true;
        // Before the window has opened, only the visible mark and the window state are recorded,
        // and the form stays off the screen until action 281 shows it.
        if (opened) {
          CheckUserEvent(28, 0, 0, 0, 0);
          if (v != 2) form_->Visible = true;
        }
      }
      return kQwiOk;
    }
    case 8: {
      std::string caption;
      if (int rc = get_translated_caption(value, caption, 1024)) return rc;
      form_->SetTextBuf(caption.c_str());
      return kQwiOk;
    }
    case 12: {
      int32_t b;
      if (int rc = get_one_integer(value, b)) return rc;
      // The remainder of a negative number is negative in C++, so 8 is added to keep the index in
      // 0 to 7: -4 gives 4, and -1 gives 7, which is refused. Nothing on the form has changed by
      // then.
      const int style = kFormStyle[((b % 8) + 8) % 8];
      if (style < 0) return kQwiDomain;
      form_->BorderStyle = style;
      form_->SetCloseBox((b & 16) != 0);
      form_->SetZoomBox((b & 64) != 0);
      return kQwiOk;
    }
    case 14: {
      int32_t fore, back;
      if (int rc = DecodeColourProperty(value, &fore, &back)) return rc;
      form_->Color = uint32_t(back == -2 ? 0xFFFFFF : back);
      int failed = 0;
      // One child's failure does not stop the others from being told. The form keeps its new
      // colour even when the answer is a DOMAIN ERROR.
      for (QwiObj* c = first_child; c; c = c->next_sibling) {
        try {
          if (c->SetProperty(14, nullptr)) failed = kQwiDomain;
        } catch (...) {
          failed = kQwiDomain;
        }
      }
      return failed;
    }
    case 115: {
      int32_t b;
      return get_one_boolean(value, b);
    }
    case 130: return kQwiDomain;
    case 318:
      // The first drawing request makes the recorder on the form's canvas and hooks painting, so
      // that OnPaintHandler can replay it. If either step throws, the recorder is dropped and the
      // base class gets the request without one.
      if (!draw_) {
        try {
          draw_ = std::make_unique<QwiDraw>(this, static_cast<TCanvas*>(form_->Canvas));
          HookCallback(9);
        } catch (...) {
          draw_.reset();
        }
      }
      return QwiVisbase::SetProperty(number, value);
    default: return QwiVisbase::SetProperty(number, value);
  }
}

void QwiWindow::HookCallback(int32_t event) {
  TForm* f = form_;
  switch (event) {
    case 1: f->OnKeyDown = KeyEventHandler(this, &QwiWindow::KeyDown); break;
    case 2: f->OnKeyUp = KeyEventHandler(this, &QwiWindow::KeyUp); break;
    case 3: f->OnMouseDown = MouseEventHandler(this, &QwiWindow::MouseDown); break;
    case 4: f->OnMouseUp = MouseEventHandler(this, &QwiWindow::MouseUp); break;
    case 7: f->OnActivate = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnActivateHandler); break;
    case 8: f->OnDeactivate = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnDeactivateHandler); break;
    case 9: f->OnPaint = NotifyEventHandler(this, &QwiWindow::Paint); break;
    case 11: f->OnMove = NotifyEventHandler(this, &QwiWindow::OnMoveHandler); break;
    case 13: f->OnZoom = ZoomEventHandler(this, &QwiWindow::OnZoomHandler); break;
    case 15: f->OnMouseMove = MouseMoveEventHandler(this, &QwiWindow::MouseMove); break;
    case 28: f->OnShow = NotifyEventHandler(this, &QwiWindow::OnShowHandler); break;
    case 29: f->OnHide = NotifyEventHandler(this, &QwiWindow::OnHideHandler); break;
    case 30: f->OnKeyPress = KeyPressEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnKeyPressHandler); break;
    // The constructor has bound the handlers that raise these two events, so there is nothing to
    // hook.
    case 10: case 12: break;
    default: QwiVisbase::HookCallback(event); break;
  }
}

void QwiWindow::OnPaintHandler(TObject*) {
  // The recorded drawing is replayed before the paint event is raised.
  if (draw_ && autodraw) draw_->ReplayCommands();
  CheckUserEvent(9, 0, 0, 0, 0);
}

void QwiWindow::OnShowHandler(TObject*) {
  CheckUserEvent(28, 0, 0, 0, 0);
  // The window gets the event first, then its direct children; deeper descendants are not visited
  // here.
  for (QwiObj* c = first_child; c; c = c->next_sibling) c->CheckUserEvent(28, 0, 0, 0, 0);
}

void QwiWindow::OnHideHandler(TObject*) {
  CheckUserEvent(29, 0, 0, 0, 0);
  for (QwiObj* c = first_child; c; c = c->next_sibling) c->CheckUserEvent(29, 0, 0, 0, 0);
}

void QwiWindow::OnMoveHandler(TObject*) { CheckUserEvent(11, form_->Top, form_->Left, 0, 0); }

void QwiWindow::OnResizeHandler(TObject*) {
  // The event carries width before height, whereas OnMoveHandler passes top before left. It is
  // raised before the drawing is rescaled.
  CheckUserEvent(12, form_->Width, form_->Height, 0, 0);
  if (draw_ && draw_->rescale()) {
    try {
      draw_->RethinkScale();
    } catch (...) {
    }
    form_->Invalidate();
  }
}

void QwiWindow::OnZoomHandler(TObject*, bool to_standard, bool& allow) {
  CheckUserEvent(13, form_->Width, form_->Height, to_standard ? 2 : 1, 0);
  // The form is refused its own zoom; the program only learns of the request, with 2 for a return
  // to the standard size and 1 otherwise.
  allow = false;
}

void QwiWindow::OnCloseQueryHandler(TObject*, bool& can_close) {
  if (!opened) {
    can_close = true;
    return;
  }
  // An answer of 3 keeps the form open. Any other answer lets it close and leaves a Deleter
  // waiting; a repeated close query keeps the one already made.
  if (CheckUserEvent(10, 0, 0, 0, 0) == 3) {
    can_close = false;
    return;
  }
  // No callback: the object goes, but only once the form has finished
  // closing (deleting it here would free the form under its own Close).
  can_close = true;
  if (!deleter_) deleter_ = std::make_unique<Deleter>(this);
}

void QwiWindow::OnCloseHandler(TObject*, int& action) {
  StopModal();
  opened = false;
  // Action 1 hides the form instead of freeing it, as the form belongs to this object and goes
  // with it.
  action = 1;
}

void QwiWindow::Deleter::SpendTime(const EventRecord&) {
  StopRepeating();
  QwiWindow* w = window_;
  // Without the release, the window's destructor would delete this object while its own method is
  // still running. The local owner frees it when the method ends.
  w->deleter_.release();  // this object deletes itself below, after the window
  std::unique_ptr<Deleter> self(this);
  w->DeleteYourself();
}

void RegisterQwiWindowClasses() {
  RegisterQwiClass(0, [](APLTask* t, const Text& name, QwiObj* parent) -> QwiObj* {
    return new QwiWindow(t, name, parent);
  });
}

}  // namespace zolt
