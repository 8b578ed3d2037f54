// The server task: a local task whose interpreter serves a remote task over
// the link. Its session window is the link itself (LinkWindow): the local
// task's output, cursor and keyboard steps run as they do for any session,
// and each reaches the client as a request. Line input serves the client's
// queries until its line arrives; the host layer's file, listing and command
// operations go to the client through the forwarded host operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/remote_host.h"
#include "task/apl_link.h"
#include "task/apl_task.h"

namespace zolt {

class APLTaskServer : public APLTaskLocal {
 public:
  explicit APLTaskServer(Allocator allocate = DefaultAllocator());
  ~APLTaskServer() override;

  APLLink& Link() { return *link_; }

  // The thread body: serves the client's requests until one starts the
  // interpreter; a lost link ends the task (holds and ties released).
  void Run() override;

  void StartAPL(const std::string& initial_workspace) override;
  int Linein(const uint8_t*& line, int& length) override;
  void QuadCC() override;
  void CursorAdd() override;
  void NewWSID() override;
  [[noreturn]] void EndAPLTask() override;
  int CountTasks() override { return 1; }
  void CheckFrontEndAttention() override;
  void SetErrorColour(bool on) override;
  int GetWSState() override;

  // The client's settings (request 2001).
  void GetInitialSettings();
  int IsLocalServer() const { return local_server_; }
  // Serves one client request; an unserved one is answered NONCE ERROR.
  void DispatchFrontEnd(CSCommand* command);

  // The editor, the window interface and the function keys are the
  // client's: each request goes there (the request in the task's fields,
  // the answer in result_code).
  void StartFSE() override;
  // A quick chart opens at the client (its index origin travels along).
  void QuickChart() override;
  void QwiGetProperty() override;
  void QwiSetProperty() override;
  void OpenPendingWindow() override;
  int SetPFKey(int32_t key, const Text& text) override;
  int GetPFKey(int32_t key, Text& text) override;
  // The events channel's reads, ⎕WSELF and a window's visibility at the
  // client (its task's system object answers them).
  int R1000Events(int32_t subcode, int32_t argument, int32_t third, uint8_t* result, int32_t size);
  int QWSelfRead(uint8_t* result, int32_t size);
  int CheckVisibleWindow(const Text& name, uint8_t* result, int32_t size);

  // Forwarded operations without an interpreter call of their own.
  int StartFSE(const char* name, int request, int modal);
  int FunctionStopped(uint32_t symbol, int line, int kind, const uint8_t* message, const char* text);
  int32_t QuadHC(int32_t code) override;
  int ExecuteExternal(const uint8_t* first, const uint8_t* second, const char* name, uint8_t* result, int64_t max);
  int32_t ExecuteCommand(const char* command, uint8_t* output, int64_t size, int flag);

  // The file operations of the client (statuses as the host layer's; a
  // failure at the client sets the error number to kRemoteError).
  int OpenFile(const char* path, const char* mode, int32_t* handle);
  int ReadFile(int32_t handle, uint64_t count, uint8_t* data);
  int WriteFile(int32_t handle, uint64_t count, const uint8_t* data);
  int SeekFile(int32_t handle, int32_t position);
  int CloseFile(int32_t handle);
  int DeleteFile(const char* path);
  int ReadWS(const char* name, uint64_t size, uint8_t* data);
  int64_t SizeWS(const char* name);
  int WriteWS(const char* name, uint64_t size, const uint8_t* data);
  int DeleteWS(const char* name);
  int OpenDir(const char* name);
  int GetNextWS(char* name, const char* first);
  void CloseDir();
  std::string ErrorText();
  int QuadLib(const char* name, bool flag, uint8_t* result, int64_t max);
  int32_t Create(const char* name, int mode);
  int32_t Open(const char* name, int first, int second);
  int32_t Close(int32_t descriptor);
  int32_t Remove(const char* name);
  int64_t LSeek(int32_t descriptor, int64_t offset, int whence);
  int64_t Read(int32_t descriptor, uint8_t* data, int64_t count);
  int64_t Write(int32_t descriptor, const uint8_t* data, int64_t count);
  int32_t Rename(const char* old_name, const char* new_name);
  int Resize(int32_t descriptor, int64_t first, int64_t second);
  int NType(const char* name, const uint8_t* type, int type_length, const uint8_t* creator, int creator_length);
  int NReadType(const char* name, uint8_t* info, int32_t* first, int32_t* second, int64_t size);
  int Lock(int32_t descriptor, int a, int32_t b, int32_t c, int d, char* message, int size);

  // The sequential file's handle at the client (-1 when none).
  int32_t sequential_handle = -1;
  // The sequential file written at the client (a transfer file, the dump):
  // a replacement of the file of its name, made and named as a workspace
  // is (requests 2034, 2047), so that the file takes its name only when
  // every byte went and a failure or a discard leaves the old file; the
  // bytes go in pieces of up to a transfer piece, not a request a record.
  // Statuses as the host layer's (a failure at the client sets errno).
  int CreateSeq(const char* name);
  // A sequential file read, as the client's "rb" stream, in pieces read
  // ahead; 5 at its end (what was there read).
  int OpenSeq(const char* name);
  int ReadSeq(uint64_t count, uint8_t* data);
  int WriteSeq(uint64_t count, const uint8_t* data);
  // Ends the sequential file (one written takes its name when whole), or
  // with DiscardSeq drops what was written.
  int CloseSeq();
  int DiscardSeq();

  // Session pieces flushed to the client: the overwrite flag of the next
  // one (set while ASCIILineSend's text goes out).
  void SendOutput(const uint8_t* text, size_t n, bool overwrite);
  // What the output that follows is (its colour at the client): the output
  // buffered so far goes first, with its own.
  void SetOutputKind(OutputKind kind);
  // The lines a client's answer to a window-interface or ⎕HC request
  // carries after its own parameters, from parameter `first` on (a client
  // that says none sends none): the lines its printing left to say, which
  // the interpreter says here as its own, and the line that says why a
  // window-interface request failed.
  void TakeClientLines(int first, bool with_error_line);
  // The poll, flush and request of a forwarded operation; HadInterrupt of
  // the answer noted.
  void Poll();
  void NoteInterrupt();
  // Takes one pending interrupt; false when none is pending.
  bool TakeInterrupt();
  // A request sent and its answer read, HadInterrupt noted.
  void Exchange();
  // Ends a request whose answer carries a value made at the client with
  // the room the caller has for it (its last parameter: the client makes
  // none larger, as the caller would here), and bounds the answer by it: a
  // larger one is read past and answers WS FULL.
  void AskWithRoom(int64_t room);
  // The answer's status (its first integer); a failure at the client (3)
  // sets errno.
  int RemoteStatus();
  // Asks the client for a replacement of the file `name` (a workspace's or
  // a sequential file's), made beside it: 0 with its handle, the path it is
  // to take and the temporary's own, or the answer's status.
  int OpenReplacement(const char* name, int32_t& handle, std::string& final_path, std::string& temporary);
  // Closes such a replacement, `written` the status of its writes (their
  // error number `written_errno`): named as the file when all went well,
  // else removed. The first failure's status, errno its own.
  int EndReplacement(int32_t handle, int written, int written_errno, const std::string& temporary,
                     const std::string& final_path);

 private:
  class LinkWindow;
  class LinkSystemObject;
  // The request opened, then sent; the answer waits in the receive buffer.
  // An answer larger than the request allows (AskWithRoom, else a piece of
  // a file) is read past and answers WS FULL.
  void Send();
  bool room_said_ = false;

  std::unique_ptr<APLLink> link_;
  std::unique_ptr<LinkWindow> window_;
  std::unique_ptr<LinkSystemObject> windows_;
  // The interpreter has started: the client's queries are served from
  // then on (before it, only the workspace's size and the start).
  bool started_ = false;
  ClientSettings client_;
  int32_t local_server_ = 0;
  // The kind of the output buffered, and the kind last sent (request 2013).
  OutputKind output_kind_ = OutputKind::kOutput;
  int32_t error_colour_ = 0;
  // Why the client's last window-interface request failed (its line).
  std::string client_error_line_;
  std::string line_;  // the line of request 1004
  // The sequential file written: its names at the client (the temporary
  // empty while none is written), the bytes not yet sent, and the status
  // and error number of the first failure (0: none), which every later
  // write and the close report.
  std::string seq_final_, seq_temporary_;
  std::vector<uint8_t> seq_pending_;
  int seq_status_ = 0;
  int seq_errno_ = 0;
  // Sends the bytes pending; the status of the first failure.
  int FlushSeq();
  // A transfer's piece answered with the user's interrupt: 3, errno
  // kInterruptedTransfer.
  int TransferInterrupted();
  // Sends a transfer's piece (a read, `reads`, or write request made ready)
  // and waits for its answer: the client's status (3 a failure of its own,
  // errno kRemoteError), or the interrupt's (TransferInterrupted), except
  // for a read of a command that ends whole, which goes on.
  int SendPiece(bool reads);
  // One piece of a stream read (request 2026): its status (0, 5 at the
  // end, 3 a failure), the bytes that came in `got`.
  int ReadPiece(int32_t handle, int32_t piece, uint8_t* data, uint32_t& got);
  // The sequential file read ahead: the piece that came, how far it is
  // taken, and whether the file's end came with it.
  std::vector<uint8_t> seq_read_;
  size_t seq_read_at_ = 0;
  bool seq_read_end_ = false;
  void ForgetReadAhead();
};

}  // namespace zolt
