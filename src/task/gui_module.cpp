// The window-interface module loaded on demand, and the stand-ins that load
// it.
#include "task/gui_module.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "host/host_utils.h"
#include "interp/workspace/task_calls.h"
#include "task/apl_task.h"
#include "task/host_channels.h"
#include "task/system_object.h"
#include "task/task_printing.h"

namespace zolt {

namespace {

// A task's system object until the module is loaded. What asks only about
// windows and events answers as a system object without children; the
// first request of the task's own (⎕WI, ⎕WSELF, the events channel) or an
// event given to it loads the module and makes the real object, which from
// then on is the task's system object (this one owns it).
class SystemObjectOnDemand : public SystemObject {
 public:
  explicit SystemObjectOnDemand(APLTask& task) : task_(task) {}

  void AddEventToQueue(long event, long handle, long a1, long a2, long a3, long a4) override {
    if (SystemObject* o = real()) o->AddEventToQueue(event, handle, a1, a2, a3, a4);
  }
  int CheckMenuEvent(const void* front_form, long menu, long item) override {
    return real_ ? real_->CheckMenuEvent(front_form, menu, item) : 1;
  }
  bool HasUserCallback(long event) const override { return real_ && real_->HasUserCallback(event); }
  int CheckUserEvent(long event, long a1, long a2, long a3, long a4) override {
    return real_ ? real_->CheckUserEvent(event, a1, a2, a3, a4) : 1;
  }
  bool HasChildren() const override { return real_ && real_->HasChildren(); }
  void QwiGetProperty(APLTask& task) override {
    if (SystemObject* o = real())
      o->QwiGetProperty(task);
    else
      SystemObject::QwiGetProperty(task);
  }
  void QwiSetProperty(APLTask& task) override {
    if (SystemObject* o = real())
      o->QwiSetProperty(task);
    else
      SystemObject::QwiSetProperty(task);
  }
  // Without the module, why it could not be loaded.
  std::string RequestErrorLine() const override { return real_ ? real_->RequestErrorLine() : GuiModuleProblem(); }
  void GUIQwiGetProperty(APLTask& task) override {
    if (real_) real_->GUIQwiGetProperty(task);
  }
  void GUIQwiSetProperty(APLTask& task) override {
    if (real_) real_->GUIQwiSetProperty(task);
  }
  bool HasPendingWindow() const override { return real_ && real_->HasPendingWindow(); }
  void GUIOpenPendingWindow(Opening how) override {
    if (real_) real_->GUIOpenPendingWindow(how);
  }
  int QwSelfRead(uint8_t* result, int32_t size) override {
    SystemObject* o = real();
    return o ? o->QwSelfRead(result, size) : 24;
  }
  int CheckVisibleWindow(const std::basic_string<uint8_t>& name, uint8_t* result, int32_t size) override {
    SystemObject* o = real();
    return o ? o->CheckVisibleWindow(name, result, size) : 24;
  }
  int ReadEvents(int32_t subcode, int32_t argument, uint8_t* result, int32_t size) override {
    SystemObject* o = real();
    return o ? o->ReadEvents(subcode, argument, result, size) : 24;
  }
  int WriteEvents(int32_t subcode, int32_t argument, const uint8_t* value) override {
    SystemObject* o = real();
    return o ? o->WriteEvents(subcode, argument, value) : 24;
  }
  void CloseDown() override {
    if (real_) real_->CloseDown();
  }

 private:
  // The real object, made (the module loaded) at the first call; null when
  // the module cannot be had.
  SystemObject* real() {
    if (!real_ && LoadGuiModule() && APLTask::MakeSystemObject) {
      real_ = APLTask::MakeSystemObject(task_);
      if (real_) {
        real_->pass_mask = pass_mask;
        real_->report_mask = report_mask;
        task_.system_object = real_.get();
      }
    }
    return real_.get();
  }

  APLTask& task_;
  std::unique_ptr<SystemObject> real_;
};

// ⎕HC's answer for a copy that could not start: FILE I/O ERROR's number,
// as the hard copy itself gives it.
constexpr int32_t kCopyCannotStart = 68;

// The hard copy until the module is loaded: ⎕HC loads it. Without it no
// copy can start: the session is told why, and a request to start one
// answers as one that cannot start; the others answer as where there is no
// printer. With nothing printed there is nothing to abort.
class PrintingOnDemand : public TaskPrinting {
 public:
  int32_t QuadHC(APLTask& task, int32_t code) override {
    if (!LoadGuiModule()) {
      if (code != 1 && code != -1) return quadhc_no_printer(code);
      task.SayLine(GuiModuleProblem());
      return kCopyCannotStart;
    }
    if (APLTask::Printing == this || APLTask::Printing == nullptr) return quadhc_no_printer(code);
    return APLTask::Printing->QuadHC(task, code);
  }
  void AbortTaskPrinting(APLTask&) override {}
};

std::string module_path() { return GetRootFolder() + kGuiModuleFile; }

// The address space the window interface takes once started: its module,
// the toolkit's libraries, and the fonts Pango and fontconfig load at the
// first text (about 170 MB), with room for GLib's threads. Those libraries
// end the process when an allocation fails while they start (a fault in
// the font library, GLib's abort when it can make no thread), so the room
// is made sure of before the module is loaded: a mapping of that size that
// the address space cannot take refuses the start.
constexpr uint64_t kGuiRoomMb = 256;
bool room_for_gui() {
  const size_t bytes = size_t(kGuiRoomMb) << 20;
  void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  ::munmap(p, bytes);
  return true;
}

std::mutex gLoadMutex;
std::atomic<bool> gLoaded{false};
std::string gProblem;  // why the last try failed; under gLoadMutex

}  // namespace

bool LoadGuiModule() {
  if (gLoaded) return true;
  std::lock_guard<std::mutex> guard(gLoadMutex);
  if (gLoaded) return true;
  if (!room_for_gui()) {
    gProblem = "cannot start the window interface: the address space has no room for it (it takes about " +
               std::to_string(kGuiRoomMb) + " MB)";
    return false;
  }
  const std::string path = module_path();
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = lib ? ::dlsym(lib, kGuiModuleEntry) : nullptr;
  if (entry == nullptr) {
    const char* why = ::dlerror();
    gProblem = "cannot load the window interface (" + path + "): " + (why ? why : "no entry");
    // Tried again later: a library without its entry is not kept open.
    if (lib) ::dlclose(lib);
    return false;
  }
  reinterpret_cast<void (*)()>(entry)();
  gProblem.clear();
  gLoaded = true;
  return true;
}

std::string GuiModuleProblem() {
  std::lock_guard<std::mutex> guard(gLoadMutex);
  return gProblem;
}

void InstallGuiModuleOnDemand() {
  static PrintingOnDemand printing;
  APLTask::Printing = &printing;
  APLTask::MakeSystemObject = [](APLTask& task) -> std::unique_ptr<SystemObject> {
    return std::make_unique<SystemObjectOnDemand>(task);
  };
  // A host channel has no line of its own to say why: the standard error.
  LoadHostChannels = [] {
    if (LoadGuiModule()) return true;
    std::fprintf(stderr, "%s\n", GuiModuleProblem().c_str());
    return false;
  };
}

}  // namespace zolt
