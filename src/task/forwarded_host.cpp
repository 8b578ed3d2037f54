// The forwarded host operations and the host layer's RemoteHost over them.
#include "task/forwarded_host.h"

#include <cerrno>
#include <cstring>

#include "host/shell.h"
#include "host/task_vars.h"
#include "task/apl_task_server.h"
#include "task/link_codes.h"
#include "task/task_entry.h"

namespace zolt {

namespace {

// Looks the task up afresh for each forwarded call, so nothing here remembers whose client is
// being served. The cast is unchecked: task_type 3 must be set on APLTaskServer objects only. With
// no task, or a task of another type, the result is null and the caller answers with its own
// fallback.
APLTaskServer* server() {
  APLTask* t = entry::find_my_task();
  return t && t->task_type == 3 ? static_cast<APLTaskServer*>(t) : nullptr;
}

}  // namespace

// Without a server task this does nothing, and the caller gets no sign of it.
void remote_get_initial_paths() {
  if (APLTaskServer* t = server()) t->GetInitialSettings();
}

int remote_execute_external(const uint8_t* first, const uint8_t* second, const char* name, uint8_t* result,
                            int64_t max) {
  APLTaskServer* t = server();
  // The fallback leaves `result` unwritten, so callers must look at the status before they read
  // it.
  return t ? t->ExecuteExternal(first, second, name, result, max) : 24;
}

int32_t remote_exec_cmd(const char* command, uint8_t* output, int64_t size, int flag) {
  APLTaskServer* t = server();
  return t ? t->ExecuteCommand(command, output, size, flag) : 24;
}

int remote_read_ws(const char* name, uint64_t size, uint8_t* data) {
  APLTaskServer* t = server();
  // The fallback is 7 here, while the write, delete and listing operations below answer 3.
  return t ? t->ReadWS(name, size, data) : 7;
}

// Without a server task the size is 0, not a negative number or a status, so a caller cannot see
// from the value that nobody was asked.
int64_t remote_size_ws(const char* name) {
  APLTaskServer* t = server();
  return t ? t->SizeWS(name) : 0;
}

int remote_write_ws(const char* name, uint64_t size, const uint8_t* data) {
  APLTaskServer* t = server();
  return t ? t->WriteWS(name, size, data) : 3;
}

int remote_delete_ws(const char* name) {
  APLTaskServer* t = server();
  return t ? t->DeleteWS(name) : 3;
}

int remote_opendir(const char* name) {
  APLTaskServer* t = server();
  return t ? t->OpenDir(name) : 3;
}

int remote_get_next_ws(char* name, const char* first) {
  APLTaskServer* t = server();
  return t ? t->GetNextWS(name, first) : 3;
}

void remote_closedir() {
  if (APLTaskServer* t = server()) t->CloseDir();
}

// Without a server task `text` stays as it was, so the caller must have initialised it.
void remote_error_text(char* text, int size) {
  APLTaskServer* t = server();
  // A size of 0 must stop here: size - 1 would turn into a huge size_t below and the copy would no
  // longer be bounded.
  if (!t || size <= 0) return;
  const std::string s = t->ErrorText();
  // Leaves one byte for the terminator: with size 512, a text of 600 characters is cut to 511 and
  // text[511] gets the 0; with size 1 only the 0 is written.
  const size_t n = std::min<size_t>(s.size(), size_t(size - 1));
  std::memcpy(text, s.data(), n);
  text[n] = 0;
}

int remote_quadlib(const char* name, unsigned char flag, uint8_t* result, int64_t max) {
  APLTaskServer* t = server();
  return t ? t->QuadLib(name, flag != 0, result, max) : 3;
}

// This and the other descriptor operations down to the rename answer -1 without a server task, as
// the system calls they resemble do on failure, but nothing here sets errno for that case.
int32_t remote_create(const char* name, int mode) {
  APLTaskServer* t = server();
  return t ? t->Create(name, mode) : -1;
}

int32_t remote_open(const char* name, int first, int second) {
  APLTaskServer* t = server();
  return t ? t->Open(name, first, second) : -1;
}

int32_t remote_close(int32_t descriptor) {
  APLTaskServer* t = server();
  return t ? t->Close(descriptor) : -1;
}

int32_t remote_remove(const char* name) {
  APLTaskServer* t = server();
  return t ? t->Remove(name) : -1;
}

int64_t remote_lseek(int32_t descriptor, int64_t offset, int whence) {
  APLTaskServer* t = server();
  return t ? t->LSeek(descriptor, offset, whence) : -1;
}

int64_t remote_read(int32_t descriptor, uint8_t* data, int64_t count) {
  APLTaskServer* t = server();
  return t ? t->Read(descriptor, data, count) : -1;
}

int64_t remote_write(int32_t descriptor, const uint8_t* data, int64_t count) {
  APLTaskServer* t = server();
  return t ? t->Write(descriptor, data, count) : -1;
}

int32_t remote_rename(const char* old_name, const char* new_name) {
  APLTaskServer* t = server();
  return t ? t->Rename(old_name, new_name) : -1;
}

int remote_resize(int32_t descriptor, int64_t first, int64_t second) {
  APLTaskServer* t = server();
  return t ? t->Resize(descriptor, first, second) : 24;
}

int remote_ntype(const char* name, const uint8_t* type, int type_length, const uint8_t* creator, int creator_length) {
  APLTaskServer* t = server();
  return t ? t->NType(name, type, type_length, creator, creator_length) : 24;
}

// On the fallback `info`, `first` and `second` are not written; only the status tells.
int remote_nreadtype(const char* name, uint8_t* info, int32_t* first, int32_t* second, int64_t size) {
  APLTaskServer* t = server();
  return t ? t->NReadType(name, info, first, second, size) : 24;
}

int remote_lock(int32_t descriptor, int type, int32_t start, int32_t length, int flag, char* message, int size) {
  APLTaskServer* t = server();
  return t ? t->Lock(descriptor, type, start, length, flag, message, size) : 24;
}

// The task's 5 at the end of the file passes through unchanged, while a missing server task gives
// 3, so a reading loop can tell the end from a failure.
int remote_read_seq(uint64_t count, uint8_t* data) {
  APLTaskServer* t = server();
  return t ? t->ReadSeq(count, data) : 3;
}

// A status of 0 may mean only that the bytes are held in the task until a piece is sent. A later
// failure then shows at a following write or at the close, so the close's status matters too.
int remote_write_seq(uint64_t count, const uint8_t* data) {
  APLTaskServer* t = server();
  return t ? t->WriteSeq(count, data) : 3;
}

int remote_close_seq() {
  APLTaskServer* t = server();
  return t ? t->CloseSeq() : 3;
}

int remote_discard_seq() {
  APLTaskServer* t = server();
  return t ? t->DiscardSeq() : 3;
}

int remote_create_seq(const char* name) {
  APLTaskServer* t = server();
  return t ? t->CreateSeq(name) : 3;
}

// No handle comes back: the task keeps it, so the sequential calls take none.
int remote_open_seq(const char* name) {
  APLTaskServer* t = server();
  return t ? t->OpenSeq(name) : 3;
}

// A 0 means either no server task or a server task whose setting is 0.
int is_local_server() {
  APLTaskServer* t = server();
  return t ? t->IsLocalServer() : 0;
}

// Goes through client_settings() rather than server(), and falls back to '/' when there are none.
char get_client_dirsep_char() {
  const ClientSettings* c = client_settings();
  return c ? c->dirsep : '/';
}

namespace {

// Adapts the host layer's interface to the functions above. It keeps no state of its own. Names go
// on as C strings, so one with an embedded null character ends there, and the 32-bit sizes only
// widen on the way.
class ForwardedHost final : public RemoteHost {
 public:
  int ReadWS(const std::string& name, uint32_t size, uint8_t* data) override {
    return remote_read_ws(name.c_str(), size, data);
  }
  int64_t SizeWS(const std::string& name) override { return remote_size_ws(name.c_str()); }
  int WriteWS(const std::string& name, uint32_t size, const uint8_t* data) override {
    return remote_write_ws(name.c_str(), size, data);
  }
  int DeleteWS(const std::string& name) override { return remote_delete_ws(name.c_str()); }
  int OpenDir(const std::string& folder) override { return remote_opendir(folder.c_str()); }
  // No size goes with `name`: the caller's buffer must have room for the name that comes back.
  int GetNextWS(char* name, const std::string& first) override { return remote_get_next_ws(name, first.c_str()); }
  void CloseDir() override { remote_closedir(); }
  std::string ErrorText() override {
    // Zero-filled because remote_error_text may write nothing; the result is then an empty string.
    char text[512] = {};
    remote_error_text(text, sizeof text);
    return text;
  }
  int QuadLib(const std::string& folder, bool components_only, uint8_t* result, uint32_t size) override {
    return remote_quadlib(folder.c_str(), components_only ? 1 : 0, result, size);
  }
  int CreateSeq(const std::string& name) override { return remote_create_seq(name.c_str()); }
  int OpenSeq(const std::string& name) override { return remote_open_seq(name.c_str()); }
  int ReadSeq(uint32_t count, uint8_t* data) override { return remote_read_seq(count, data); }
  int WriteSeq(uint32_t count, const uint8_t* data) override { return remote_write_seq(count, data); }
  int CloseSeq() override { return remote_close_seq(); }
  int DiscardSeq() override { return remote_discard_seq(); }
  // The timeout travels in the parameter that the functions below this layer call `flag`.
  int32_t ExecuteCommand(const std::string& command, uint8_t* output, int32_t capacity, int32_t timeout_s) override {
    return remote_exec_cmd(command.c_str(), output, capacity, timeout_s);
  }
};

}  // namespace

RemoteHost& forwarded_host() {
  // Built at the first call and shared by all tasks, which works because each operation finds its
  // task again through server().
  static ForwardedHost host;
  return host;
}

}  // namespace zolt
