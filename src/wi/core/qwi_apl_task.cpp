// The child-task object: opening a second task with its shell, system
// object and session window, its properties and methods (status, execute,
// interrupt, signal, show, hide, geometry) and the child's events raised in
// the parent task.
#include "wi/core/qwi_apl_task.h"

#include <cmath>
#include <cstring>

#include "forms/form.h"
#include "host/arg_helpers.h"
#include "host/host_files.h"
#include "host/host_text.h"
#include "host/image_words.h"
#include "host/preferences.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/main_form.h"
#include "ide/shell/window.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task_remote.h"
#include "platform/geometry.h"
#include "textengine/apl_rich_edit.h"
#include "wi/core/qwi_classes.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// The least workspace size in bytes. SetProperty raises a smaller request that is not 0 to this,
// and Open gives up on a child whose memory comes out below it.
constexpr double kLeastWorkspace = 102400;

// The children made where no application owns the tasks (the terminal
// session, the transcript runner): kept here, ended and freed at the end of
// the program, and the finished ones freed whenever another is made.
class ChildTasks {
 public:
  // Asks each started, unfinished child to end and gives it turns until all have finished; the
  // vector then frees them. A child that never started is skipped, because it would never reach
  // the finished state and the loop would not end.
  ~ChildTasks() {
    for (bool waiting = true; waiting;) {
      waiting = false;
      for (auto& t : tasks_) {
        if (!t->Started() || t->GetState() == LThread::kFinished) continue;
        waiting = true;
        t->end_requested = 1;
        // Waits when SpendTime answers false, so that the loop does not spin while the children
        // wind down.
        if (!APLTask::SpendTime()) LThread::WaitForReady(10);
        t->ResumeAPL();
      }
    }
  }
  // Takes ownership and returns a borrowed pointer. The pointer outlives growth of the vector,
  // since the task itself does not move, but not the first Adopt after the task has finished.
  APLTask* Adopt(std::unique_ptr<APLTask> task) {
    std::erase_if(tasks_, [](const std::unique_ptr<APLTask>& t) {
      return t->Started() && t->GetState() == LThread::kFinished;
    });
    tasks_.push_back(std::move(task));
    return tasks_.back().get();
  }

 private:
  std::vector<std::unique_ptr<APLTask>> tasks_;
};

// The list is built with the first child, so its destructor runs at exit only in a program that
// made one.
APLTask* adopt_child(std::unique_ptr<APLTask> task) {
  static ChildTasks children;
  return children.Adopt(std::move(task));
}

// Null for no task, and also when the task's system object is missing or of another type, so
// callers test the result once.
QwiSystem* system_of(APLTask* t) { return t ? dynamic_cast<QwiSystem*>(t->system_object) : nullptr; }

// The task's session window, or null when it has no shell, no registry or runs without a window.
TAPLSessionWin* session_of(APLTask* t) {
  if (!t || !t->shell) return nullptr;
  auto* registry = APLShellRegistry::Of(t);
  return registry ? registry->SessionWin : nullptr;
}

}  // namespace

// Takes the geometry from the preferences. A default width below 1 means none is set: the window
// then gets half the screen, centred, so 1600 by 900 gives 800 by 450 at left 400, top 225.
QwiAPLTask::QwiAPLTask(APLTask* owner, const Text& n, QwiObj* p) : QwiObj(owner, p) {
  class_number = 50;
  name = n.substr(0, kQwiNameMax);
  if (prefs.session_win_default_w < 1) {
    const TRect area = TAPLShellWindow::ScreenArea();
    const int sw = area.right - area.left, sh = area.bottom - area.top;
    width = sw / 2;
    height = sh / 2;
    left = (sw - width) / 2;
    top = (sh - height) / 2;
  } else {
    left = prefs.session_win_default_x;
    top = prefs.session_win_default_y;
    width = prefs.session_win_default_w;
    height = prefs.session_win_default_h;
  }
  // An object made in a remote task starts with that task's host and port, so its child goes to
  // the same machine unless the program sets another host.
  if (auto* remote = dynamic_cast<APLTaskRemote*>(owner)) {
    host = remote->Host();
    port = remote->Port();
  } else {
    port = prefs.port ? prefs.port : 1134;
  }
}

QwiAPLTask::~QwiAPLTask() { LetGo(); }

// Cuts the links in both directions before the child is resumed, so that nothing it does while
// ending reaches this object, which may be on its way out. The child is not deleted here: its
// owner does that. A second call finds no child and does nothing.
void QwiAPLTask::LetGo() {
  APLTask* c = child_;
  if (!c) return;
  child_ = nullptr;
  c->starter = nullptr;
  if (QwiSystem* s = system_of(c)) s->parent_apl = nullptr;
  c->end_requested = 1;
  c->ResumeAPL();
}

void QwiAPLTask::CloseYourself(bool force) {
  if (force) LetGo();
  QwiObj::CloseYourself(force);
}

void QwiAPLTask::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::APLTask, props, events); }

void QwiAPLTask::ValidForClass(bool* props, bool* events) { ValidAtThisLevel(props, events); }

int32_t QwiAPLTask::ChildIdentity() const {
  const QwiSystem* s = system_of(child_);
  return s ? s->task_identity : 0;
}

// Queues the event on this object with the child's task identity as first argument, by which a
// handler can tell which child raised it.
int QwiAPLTask::CheckUserEvent(int event, APLTask&) { return QwiObj::CheckUserEvent(event, ChildIdentity(), 0, 0, 0); }

void QwiAPLTask::SetQWARG(std::vector<uint8_t> image) {
  if (System()) System()->SetQWARG(std::move(image));
}

// Builds the child in steps that can each fail: task, shell, window, memory, thread. Until all
// have succeeded `made` owns the task and child_ stays null, so a failed open leaves the object
// closed and open to another try. Opening an open object succeeds and changes nothing.
int QwiAPLTask::Open() {
  if (child_) return kQwiOk;
  CZOLT* app = CZOLT::Get();
  std::unique_ptr<APLTask> made;
  try {
    if (host.empty())
      made = std::make_unique<APLTaskLocal>();
    else
      made = std::make_unique<APLTaskRemote>(host, port);
  } catch (...) {
    return kQwiNoMemory;
  }
  APLShellRegistry* shell = nullptr;
  try {
    shell = app ? app->MakeShell(made.get()) : new APLShellRegistry(made.get());
    // The task owns the shell from here on; `shell` is only borrowed.
    made->shell.reset(shell);
  } catch (...) {
    return kQwiNoMemory;
  }
  // Checked here because the parent link is later set through this object without another test.
  if (!system_of(made.get())) return kQwiNoMemory;
  // A session window needs the environment; without one the child runs in
  // the background.
  TAPLSessionWin* window = nullptr;
  if (!background && app && MainForm) {
    try {
      window = new TAPLSessionWin(MainForm);
    } catch (...) {
      return kQwiNoMemory;
    }
    shell->SessionWin = window;
    shell->session = window;
    shell->AddWindowToShell(window);
    for (int message : {103, 104, 102, 105, 101}) shell->BroadcastMsg(kAllWindows, message, 0, nullptr);
    window->Left = left;
    window->Top = top;
    window->Width = width;
    window->Height = height;
  }
  // What was made goes with `made` when the child cannot run.
  const auto give_up = [&] {
    // The shell outlives this call inside `made`, so the window is taken out of it before being
    // deleted; otherwise the shell would close down with a dangling pointer.
    if (window) {
      shell->DeleteWindowFromShell(window);
      shell->SessionWin = nullptr;
      shell->session = nullptr;
      delete window;
    }
    return kQwiNoMemory;
  };
  // Kept because the size actually obtained overwrites wssize below.
  const double asked = wssize;
  // The preference counts units of 1024 bytes: 4096 there asks for 4194304. It applies when the
  // program set no size, or 0.
  made->AllocateTaskMemory(wssize > 0 ? wssize : double(prefs.wssize) * 1024.0);
  wssize = made->GetTaskSize();
  if (wssize < kLeastWorkspace) {
    wssize = 0;
    return give_up();
  }
  // Its thread, before the child is anybody's: where the process has no
  // room for another (a limit on processes) there is no child, and nothing
  // waits for one that never ran.
  if (const int e = made->Start(); e != 0) {
    // The program's own request is put back, so that a later open asks for the same size again.
    wssize = asked;
    Explain("open refused by " + utf8_from_internal(FullName(360)) + " (" + QwiClassText(this) +
            "): no thread for the child task (" + host_error_text(e) + ")");
    return give_up();
  }
  // `made` is empty after this line; the task is reached through `child`, whose new owner frees
  // it.
  APLTask* child = app ? app->AdoptTask(std::move(made)) : adopt_child(std::move(made));
  shell->JoinChain();
  // Both links are in place before Resume, so that events from the running child find this object.
  child->starter = this;
  system_of(child)->parent_apl = this;
  child_ = child;
  if (window && shown) window->Show();
  child->Resume();
  return kQwiOk;
}

int QwiAPLTask::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  double xs, ys;
  const bool own = number == 3;
  GetObjectScale(&xs, &ys, !own);
  // Null before opening, after the child has ended and for a background child; the cases below
  // then answer from the stored fields.
  TAPLSessionWin* window = background ? nullptr : session_of(child_);
  // The user may have moved or resized the window, so the stored geometry is refreshed before it
  // is reported.
  if (window) {
    top = window->Top;
    left = window->Left;
    width = window->Width;
    height = window->Height;
  }
  switch (number) {
    case 0:
      if (window && window->Contents) return qwi_edit_return_text(window->Contents, result, space, false);
      return put_image(empty_text_image(), result, space);
    // Pixels divided by the scale: top 32 and left 80 at 16 by 8 pixels a unit read as 2 and 10.
    case 1: return put_image(float_image({top / ys, left / xs, height / ys, width / xs}), result, space);
    case 3:
    case 4: return put_image(float_image({height / ys, width / xs}), result, space);
    case 6: return put_image(boolean_scalar_image(window ? bool(window->Visible) : shown), result, space);
    case 166:
      // Sizes from this limit up go out as a float, since the integer form holds 32 bits.
      if (wssize >= 2147483647.0) return put_image(float_scalar_image(wssize), result, space);
      return put_image(integer_image({int32_t(wssize)}, true), result, space);
    case 167: return put_image(boolean_scalar_image(background), result, space);
    case 168: return put_image(integer_image({ChildIdentity()}, true), result, space);
    case 169: {
      // Status: -1 without a child, 0 while it is not awaiting input. Otherwise the state bits are
      // tested in order and the first match wins, so 0x6000 gives 3, not 2; with none of them set
      // the answer is 1.
      int32_t s = -1;
      if (child_) {
        s = 0;
        if (child_->IsAwaitingInput()) {
          const int st = child_->GetWSState();
          s = st & 0x4000 ? 3 : st & 0x2000 ? 2 : st & 2 ? 4 : 1;
        }
      }
      return put_image(integer_image({s}, true), result, space);
    }
    case 229: return put_utf8_text(result, space, host);
    case 249: return put_image(integer_image({port}, true), result, space);
    case 271: {
      if (int rc = Open()) return rc;
      return return_empty_matrix(result);
    }
    case 278:
      // Remembered even without a window, because Open consults it.
      shown = true;
      if (window) {
        QwiObj::CheckUserEvent(28, 0, 0, 0, 0);
        window->Visible = true;
        if (window->Enabled && window->Visible) window->SetFocus();
      }
      return return_empty_matrix(result);
    case 270:
      shown = false;
      if (window) {
        QwiObj::CheckUserEvent(29, 0, 0, 0, 0);
        window->Visible = false;
      }
      property_set[6] = true;
      return return_empty_matrix(result);
    case 333:
      if (!child_) return kQwiDomain;
      // A child awaiting input has nothing to interrupt, so it is left alone and the call still
      // succeeds.
      if (!child_->IsAwaitingInput()) child_->SetAttnPending(true);
      return return_empty_matrix(result);
    case 335:
      if (!child_) return kQwiDomain;
      if (QwiSystem* s = system_of(child_)) s->QwiObj::CheckUserEvent(43, 0, 0, 0, 0);
      return return_empty_matrix(result);
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiAPLTask::SetProperty(_QwiProperty number, const uint8_t* value) {
  TAPLSessionWin* window = background ? nullptr : session_of(child_);
  switch (number) {
    case 166: {
      double v;
      if (get_indexed_float(value, v, 0)) return kQwiDomain;
      // The memory is allocated in Open, so the size cannot change while there is a child.
      if (child_) return kQwiDomain;
      if (v < 0 || !std::isfinite(v)) return kQwiDomain;
      // 0 stays 0 and means the preference; 50000 becomes 102400.
      wssize = v != 0 && v < kLeastWorkspace ? kLeastWorkspace : v;
      return kQwiOk;
    }
    case 0:
      if (!child_ || background || !window || !window->Contents) return kQwiDomain;
      {
        std::string why;
        const int rc = qwi_edit_set_text(window->Contents, value, false, &why);
        if (rc != kQwiOk && !why.empty()) Explain(why);
        return rc;
      }
    case 1:
    case 3:
    case 4: {
      double v[4];
      int32_t n = 0;
      if (int rc = get_n_floats(value, v, number == 1 ? 4 : 2, n)) return rc;
      double xs, ys;
      GetObjectScale(&xs, &ys, number != 3);
      // Pixels, each range checked before it is converted; nothing
      // changes unless every one is within range.
      int32_t px[4] = {top, left, height, width};
      // px runs top, left, height, width. A size starts at index 2, and even indexes take the
      // vertical scale: 10 40 at 16 by 8 pixels a unit gives height 160, width 320. Entries not
      // given keep their present values.
      const int first = number == 1 ? 0 : 2;
      if (number == 1 ? n != 2 && n != 4 : n != 2) return kQwiLength;
      for (int i = 0; i < n; ++i)
        if (!pixel_count(v[i] * ((first + i) % 2 == 0 ? ys : xs), px[first + i])) return kQwiDomain;
      // The session window keeps its place and size on the screen in 16
      // bits.
      for (int64_t b : {int64_t(px[0]), int64_t(px[1]), int64_t(px[2]), int64_t(px[3]), int64_t(px[0]) + px[2],
                        int64_t(px[1]) + px[3]})
        if (!FitsCoordinate(b)) return kQwiDomain;
      // The far edges were checked in 64 bits too, so these additions cannot have wrapped.
      top = px[0];
      left = px[1];
      height = px[2];
      width = px[3];
      if (window) {
        window->Top = top;
        window->Left = left;
        window->Height = height;
        window->Width = width;
      }
      return kQwiOk;
    }
    case 6: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      shown = b != 0;
      if (child_ && window) {
        QwiObj::CheckUserEvent(b ? 28 : 29, 0, 0, 0, 0);
        window->Visible = b != 0;
      }
      return kQwiOk;
    }
    case 249: return get_one_integer(value, port);
    case 167: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      // Open decides by this flag whether to make a window, so it is fixed while a child exists.
      if (child_) return kQwiDomain;
      background = b != 0;
      return kQwiOk;
    }
    case 229: {
      // A host name for the network: UTF-8.
      std::string text;
      if (int rc = read_utf8_text(value, text, 1023)) return rc;
      // Copying from the C string ends the name at its first null byte.
      host = text.c_str();
      return kQwiOk;
    }
    case 334: {
      if (!child_) return kQwiDomain;
      // A line longer than the task's input line holds is refused, never
      // cut; a value that is not text gives its reading's error and no line.
      const uint32_t size = img::rd32(value + 4);
      // The value's total byte size, header included, is more than its characters need.
      std::vector<char> text(size_t(size) + 1, 0);
      if (int rc = get_raw_text(value, text.data(), int32_t(size) - 1)) return rc;
      const size_t n = std::strlen(text.data());
      // 2047 characters are accepted, 2048 are refused.
      if (n > kLineMax) return kQwiLength;
      child_->ExecuteInputLine(reinterpret_cast<const uint8_t*>(text.data()), n);
      return kQwiOk;
    }
    case 335: {
      if (!child_) return kQwiDomain;
      QwiSystem* s = system_of(child_);
      // The value is stored only when the child has a handler and the event was queued (3).
      // Without one it is dropped and the call still succeeds.
      if (s && s->QwiObj::CheckUserEvent(43, 0, 0, 0, 0) == 3) {
        try {
          return s->SetQWARG(copy_value(value));
        } catch (const std::bad_alloc&) {
          return kQwiNoMemory;
        }
      }
      return kQwiOk;
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

// The number must match the class_number the constructor sets.
void RegisterQwiAPLTaskClass() {
  RegisterQwiClass(50, [](APLTask* t, const Text& name, QwiObj* parent) -> QwiObj* {
    return new QwiAPLTask(t, name, parent);
  });
}

}  // namespace zolt
