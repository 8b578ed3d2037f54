// The host operations of a task whose interpreter serves a client over the
// link: its workspaces, sequential files, library listings and host
// commands are the client's, on the client's machine. The host layer asks
// the calling task's RemoteHost (installed by the server task) and performs
// the operation itself when there is none. The server's own scratch files
// (in its private temporary folder) stay at the server.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

class RemoteHost {
 public:
  virtual ~RemoteHost() = default;
  // Workspace files: 0, 1 not found, 3 failed (the error's text from
  // ErrorText), 7 not a whole workspace.
  virtual int ReadWS(const std::string& name, uint32_t size, uint8_t* data) = 0;
  virtual int64_t SizeWS(const std::string& name) = 0;  // -1: cannot be opened
  virtual int WriteWS(const std::string& name, uint32_t size, const uint8_t* data) = 0;
  virtual int DeleteWS(const std::string& name) = 0;
  // A listing of workspace files: 0 or 1/3; the next name (its length, 0 at
  // the end) of those beginning with `first` (UTF-8, empty for all).
  virtual int OpenDir(const std::string& folder) = 0;
  virtual int GetNextWS(char* name, const std::string& first) = 0;
  virtual void CloseDir() = 0;
  // The text of the client's last error.
  virtual std::string ErrorText() = 0;
  // ⎕LIB of a folder, as quadlib_local.
  virtual int QuadLib(const std::string& folder, bool components_only, uint8_t* result, uint32_t size) = 0;
  // The sequential file: 0, 1, 3, or 5 at its end. One created takes the
  // place of the file of its name at CloseSeq, only when every write went;
  // DiscardSeq drops it, leaving that file as it was.
  virtual int CreateSeq(const std::string& name) = 0;
  virtual int OpenSeq(const std::string& name) = 0;
  virtual int ReadSeq(uint32_t count, uint8_t* data) = 0;
  virtual int WriteSeq(uint32_t count, const uint8_t* data) = 0;
  virtual int CloseSeq() = 0;
  virtual int DiscardSeq() = 0;
  // A host command (host text) in buffer mode, as run_shell_command: the
  // output's length, or a negative number (kShellRefused when the client
  // does not run commands for its server).
  virtual int32_t ExecuteCommand(const std::string& command, uint8_t* output, int32_t capacity, int32_t timeout_s) = 0;
};

// The client's settings that the server task takes at its start.
struct ClientSettings {
  std::string library[10];  // the client's library folders
  std::string home;         // its documents folder
  char dirsep = '/';
  std::string platform;
};

// The calling task's remote host, or null when its files are its own; a
// path in the private temporary folder is always the task's own.
RemoteHost* remote_host();
RemoteHost* remote_host_for(const std::string& path);
// Installs (or, with null, removes) the calling task's remote host and the
// client's settings.
void set_remote_host(RemoteHost* host, const ClientSettings* client);
// The calling task's client settings; null for a task without a client.
const ClientSettings* client_settings();

}  // namespace zolt
