// The remote task: a task whose interpreter runs in a server task reached
// over the link, while its session and windows are here. The task's thread
// serves the server's requests (terminal, window and file work) through the
// same main-thread halves a local task uses; the environment's queries
// become requests to the server.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/replacement_file.h"
#include "task/apl_link.h"
#include "task/apl_task.h"

namespace zolt {

class APLTaskRemote : public APLTask {
 public:
  // Connects to the server; a failure throws LinkError.
  APLTaskRemote(const std::string& host, int port);
  ~APLTaskRemote() override;

  APLLink& Link() { return *link_; }
  // The server this task is connected to.
  const std::string& Host() const { return host_; }
  int Port() const { return port_; }

  // The client runs host commands and external calls for its server only
  // when the user allowed them for this connection.
  bool allow_host_commands = false;

  void AllocateTaskMemory(double bytes) override;
  double GetTaskSize() override;
  int ExecuteInputLine(const uint8_t* line, size_t length) override;
  int WSNotEmpty() override;
  std::string GetWSName() override { return ws_name_; }
  int GetWSState() override;
  int GetQuadPW() override;
  void SetQuadPW(int width) override;
  int GetQuadIO() override;
  std::string GetTimeFormat() override;
  int CountNames(int kind, int* longest) override;
  int ListNames(int kind, char* buffer, int size, int count, int width) override;
  int GetObject(const char* name, std::string* text, uint32_t* time, uint32_t* date) override;
  int PutObject(const char* name, int kind, int* result, const char* text) override;
  int CountSymbols() override;
  void OpenSymbolTable() override;
  void CloseSymbolTable() override;
  uint32_t GetNextSymbol() override;
  uint32_t FindSymbol(const char* name) override;
  std::string GetSymbolName(uint32_t symbol) override;
  int GetSymbolType(uint32_t symbol) override;
  int GetFunctionFlags(uint32_t symbol) override;
  int CanChartSymbol(uint32_t symbol) override;
  int CheckQuadLXDefined() override;
  int GetStopLines(const char* name, int32_t* flags, int count) override;
  int SetStop(const char* name, int line, bool on) override;
  int IsSIDamaged() override;
  std::string GetSI(int level, bool b1, bool b2) override;
  int GetQuadMountWidth() override;
  std::string GetQuadMount() override;
  void SetQuadMount(const char* table) override;
  int GetExternalFunctionDescriptor(uint32_t symbol, char* buffer, int size) override;
  std::vector<uint8_t> GetSymbolDisplay(uint32_t symbol, int* error) override;
  std::vector<uint8_t> GetSymbolWSEntry(uint32_t symbol) override;
  int GetSymbolTypeRank(uint32_t symbol) override;
  void SetAttnPending(bool pending) override;
  // Whether interrupts are held back since the server asked for a line (a
  // read that begins ends at once; one made after the line was taken
  // follows it).
  bool InterruptsHeld() { return link_->HeldAttentions() > 0; }
  void StartAPL(const std::string& initial_workspace) override;
  // Where the server finds a workspace name: at this machine, a path as it
  // stands and a name in the library its server's table holds (the library
  // preferences here), library 0 by default.
  std::string WorkspacePath(const std::string& name) override;
  int MakePackagedWS(const char* path);

  // The main-thread half of request 2013.
  void GUISetErrorColour();
  // The lines left to say (where a printout went) shown above the prompt
  // the server has shown: those that work done at the input request left.
  void GUISayLines();
  // Serves one request of the server; an unserved one is answered NONCE.
  void DispatchAPL(CSCommand* command);

 private:
  // A query exchange: opened, sent, its answer waiting; false (nothing
  // sent) while the link is busy with the server's own work.
  bool Query(LINK_COMMAND_CODE code);
  // Sends the query; false for an error response (a request the server
  // does not serve).
  bool Answered();
  // Runs a query; a lost or faulty link gives `otherwise` and has the task
  // end at its next chance.
  template <class R, class F>
  R Guarded(R otherwise, F&& body) {
    try {
      return body();
    } catch (const LinkError&) {
      end_requested = 1;
      return otherwise;
    }
  }
  int QueryInt(LINK_COMMAND_CODE code, int32_t argument, bool with_argument, int otherwise = 0);
  // The input handler of request 2004; `attention_ahead`: an interrupt went
  // to the server before the request was answered.
  void InputRequest(bool attention_ahead);
  // Sends the line request built (`interrupted`: an interrupted read's),
  // lets the link's attention packets go again, sends the interrupts held
  // since the line was taken after it, and waits for the server's answer.
  void SendLine(bool interrupted);
  [[noreturn]] void EndTask(int status);
  // The files this link opened: streams by handle, native descriptors.
  std::FILE* Stream(int32_t handle) const;
  void ServeFiles(LINK_COMMAND_CODE code);
  // The window-interface and function-key requests (2014 to 2020).
  void ServeWindows(LINK_COMMAND_CODE code);
  // Appends to an answer of a window-interface or ⎕HC request, after its
  // own parameters, the lines this task's printing left to say (taken) and,
  // for a window-interface request, the line that says why it failed: the
  // server says them as its interpreter's own. The room an answer keeps
  // for them.
  void AppendLinesToSay(bool with_error_line);
  static constexpr int32_t kLinesRoom = 4096 + 1024 + 64;

  std::unique_ptr<APLLink> link_;
  std::string host_;
  int port_ = 0;
  int32_t last_host_error_ = 0;
  int32_t pending_width_ = -1;
  int32_t chart_index_origin_ = -1;
  std::string ws_name_;
  bool line_interrupted_ = false;
  // An interrupt had been made as the read began (it ends the read).
  bool interrupted_before_read_ = false;
  // The server waits for this task (for its start, its line or its
  // editor): queries may use the link.
  bool link_idle_ = false;
  // The server waits for an event of this task's window interface: an
  // interrupt also ends the wait here.
  bool serving_events_ = false;
  std::map<int32_t, std::FILE*> streams_;
  int32_t next_stream_ = 1;
  std::set<int> descriptors_;
  // The workspaces written for the server not yet given their names: the
  // hidden temporary and the file it is to replace. Those the server never
  // names (a link that ended) are removed with the task.
  std::map<std::string, std::string> pending_ws_;
  // The streams the server opened to write a file anew ("w", "wb"): each
  // writes a replacement of the file, which takes its place at the
  // stream's close only when every write went (the first failure's error
  // kept); one never closed goes with the task.
  struct Replacing {
    std::unique_ptr<ReplacementFile> file;
    int error = 0;
  };
  std::map<int32_t, Replacing> replacing_;
};

}  // namespace zolt
