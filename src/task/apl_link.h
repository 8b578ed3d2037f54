// The client/server link: one TCP connection between a remote task (the
// client) and the server task that runs its interpreter. APLLink owns the
// socket and one send and one receive buffer; it builds packets (a 32-byte
// header and typed parameter records), sends them, waits for and receives
// packets, converts a packet written in the other byte order, and carries
// the client's out-of-turn interrupt request (attention). Every failure
// throws LinkError; a malformed packet from the peer is such a failure.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <sys/types.h>

namespace zolt {

class APLLink;

// The one exception of the link: the connection it came from.
struct LinkError {
  APLLink* link;
};

// Command codes: 1000 to 1038 from the client, 2000 to 2051 from the
// server, and the two responses.
using LINK_COMMAND_CODE = int16_t;

enum LINK_PARAM : int32_t {
  kParamInteger = 0,
  kParamDouble = 1,
  kParamString = 2,
  kParamWSEntry = 3,
  kParamHandle = 4,
  kParamBlob = 5,
  kParamNull = 6,
};

namespace link {

inline constexpr int kHeaderSize = 32;
inline constexpr int kRecordHead = 16;
// The standard buffers: one megabyte and eight kilobytes.
inline constexpr int32_t kStandardBuffer = 1056768;
// The largest packet accepted from a peer.
inline constexpr uint64_t kMaxPacket = 64u * 1024u * 1024u;
// Header fields.
inline constexpr int kParamBytes = 4;
inline constexpr int kByteOrder = 8;
inline constexpr int kFour = 9;
inline constexpr int kFlags = 11;
inline constexpr int kCommand = 12;
inline constexpr int kParamCount = 14;
inline constexpr int kErrorCode = 16;
inline constexpr uint8_t kFlagAttention = 1;
// This system writes its own byte order.
inline constexpr uint8_t kNativeOrder = std::endian::native == std::endian::big ? 1 : 0;

inline constexpr LINK_COMMAND_CODE kAttention = 1036;
inline constexpr LINK_COMMAND_CODE kResponse = 3000;
inline constexpr LINK_COMMAND_CODE kErrorResponse = 3001;

// The default port (the port preference).
inline constexpr int kDefaultPort = 1134;
// The server's greeting and the client's answer that marks it as this
// system's own.
inline constexpr char kGreeting[] = "ZOLT1\n";
inline constexpr int kGreetingSize = 6;
inline constexpr char kAnswer[] = "ZL1";
inline constexpr int kAnswerSize = 3;

// Size of a record whose data is n bytes: 24 for at most 8, else 16 plus n
// raised to a multiple of 8.
inline constexpr uint64_t record_size(uint64_t n) { return n <= 8 ? 24 : kRecordHead + ((n + 7) & ~uint64_t(7)); }

}  // namespace link

// A received packet as the dispatchers see it: its header and parameters
// in the receive buffer.
struct CSCommand {
  const uint8_t* bytes;
  LINK_COMMAND_CODE command() const;
  int parameters() const;
};

class APLLink {
 public:
  APLLink();
  virtual ~APLLink();
  APLLink(const APLLink&) = delete;
  APLLink& operator=(const APLLink&) = delete;

  // 0 at the client, 1 at the server; the link never reads it.
  int32_t side = 0;

  // Client: connects to host and port, with up to 12 attempts a second
  // apart, reads the greeting and answers it.
  void Connect(const char* host, int port);
  // Server: takes an accepted socket.
  void Adopt(int socket) {
    socket_ = socket;
    ahead_at_ = ahead_end_ = 0;
  }
  // Server: sends the greeting and checks the client's answer; false (the
  // connection unserved) for any other answer.
  bool Greet();
  void Disconnect();
  int Socket() const { return socket_; }

  // --- Building a packet -----------------------------------------------
  void OpenRequest(LINK_COMMAND_CODE code, int64_t size);
  void OpenResponse(int64_t size);
  void SetSendBufferSize(int64_t size);
  void AppendPacketData(LINK_PARAM type, const void* data);
  void AppendPacketBlob(const void* data, uint32_t length);
  // Room for parameter `index` written in place: every parameter before it
  // is taken to be a 24-byte record. Returns where its data goes and the
  // bytes that fit there.
  uint8_t* AllocateParameterBuffer(int index, int32_t* room);
  // Finishes the record whose data is in place (string or workspace entry).
  void AppendParameterSize(LINK_PARAM type);
  void AppendBlobSize(uint32_t length);

  // --- Sending ------------------------------------------------------------
  void SendRequest();
  void SendData();
  void ReturnOK() { SendData(); }
  void ReturnError(int code);
  void CloseRequest() {}
  // Sets the attention bit of the request being built (a line that was
  // entered with an interrupt).
  void MarkAttention() {
    std::lock_guard<std::mutex> lk(send_mutex_);
    send_[link::kFlags] |= link::kFlagAttention;
  }
  void CloseResponse();
  // The client's interrupt: sets the attention bit of a response being
  // built, sends an attention packet, or, while attention is held, counts
  // it among those held. Any thread may call it.
  enum class Attention { kOnResponse, kSent, kHeld };
  Attention SendAttentionPacket();
  // Whether the last packet this side sent was an attention packet, or
  // carried the attention bit: the peer has not answered anything since it,
  // and may take it with the next packet it reads.
  bool AttentionAhead() {
    std::lock_guard<std::mutex> lk(send_mutex_);
    return attention_ahead_;
  }
  // The client, asked for a line: holds its attention packets back until
  // the line is sent (the server takes one that comes before the line for
  // the read's own, and drops the line). Answers AttentionAhead at the same
  // moment, so that none goes out unseen in between.
  bool HoldAttention() {
    std::lock_guard<std::mutex> lk(send_mutex_);
    attention_held_ = true;
    held_attentions_ = 0;
    return attention_ahead_;
  }
  // The number held since.
  int HeldAttentions() {
    std::lock_guard<std::mutex> lk(send_mutex_);
    return held_attentions_;
  }
  // Lets attention packets go again; the number held meanwhile.
  int ReleaseAttention() {
    std::lock_guard<std::mutex> lk(send_mutex_);
    attention_held_ = false;
    return std::exchange(held_attentions_, 0);
  }

  // --- Receiving ----------------------------------------------------------
  void WaitForData();
  CSCommand* AwaitCommand();
  int HadInterrupt() const;
  // The server's poll for an attention packet while it computes: 1 when one
  // came; any other packet is a link error.
  int CheckAttentionPacket();

  int32_t GetIntegerData(int index);
  int32_t GetHandleData(int index);
  double GetDoubleData(int index);
  const char* GetCStringData(int index);
  const uint8_t* GetBlobData(int index, uint32_t* length);
  const uint8_t* GetWSEntryData(int index);
  // 0 copied, 4 longer than max, 28 a null record.
  int TransferWSEntry(int index, uint8_t* dest, int64_t max);
  int TransferBlob(int index, uint8_t* dest, int64_t max);

  // The received packet (header first) and its size.
  const uint8_t* Received() const { return recv_; }
  LINK_COMMAND_CODE ReceivedCommand() const;
  // The packet being built.
  const uint8_t* Sending() const { return send_; }

  [[noreturn]] void Fail();

  // Checks a whole received packet of `total` bytes (header in the order
  // `order`) and converts it to this system's order: records sound and
  // inside the packet, strings terminated, workspace entries sound values.
  // False for a malformed packet.
  static bool CheckAndConvert(uint8_t* packet, uint64_t total);

 private:
  struct Buffer {
    std::unique_ptr<uint8_t[]> standard;
    std::unique_ptr<uint8_t[]> grown;
  };
  void Grow(Buffer& b, uint8_t*& current, int32_t& size, int64_t wanted);
  void ResetHeader(LINK_COMMAND_CODE code);
  // Where the next record goes, after checking that `bytes` more fit.
  uint8_t* NextRecord(uint64_t bytes);
  void Finish(uint8_t* record, LINK_PARAM type, uint32_t size, uint32_t count);
  const uint8_t* Record(int index, int32_t* type);
  void SendAll(const uint8_t* data, size_t n);
  void ReadFully(uint8_t* at, size_t n);
  ssize_t Receive(uint8_t* to, size_t n);
  void WaitReadable();

  uint8_t* recv_ = nullptr;
  uint8_t* send_ = nullptr;
  int32_t recv_size_ = 0;
  int32_t send_size_ = 0;
  int socket_ = -1;
  // Bytes read from the socket ahead of the packet being read (a socket
  // read takes what has come, up to kAhead bytes).
  static constexpr size_t kAhead = 64 * 1024;
  std::unique_ptr<uint8_t[]> ahead_;
  size_t ahead_at_ = 0, ahead_end_ = 0;
  Buffer recv_buf_, send_buf_;
  uint64_t send_used_ = link::kHeaderSize;  // bytes of the packet being built
  bool attention_seen_ = false;
  bool attention_ahead_ = false;  // under send_mutex_
  bool attention_held_ = false;   // under send_mutex_
  int held_attentions_ = 0;       // under send_mutex_
  // A send, and the header's command and flags, against the main thread's
  // attention packet; taken only inside a Blocking stretch or for a moment.
  std::mutex send_mutex_;
};

// The listening socket of a server (one per process).
extern int listener_socket;
// Listens on the address (an IPv4 or IPv6 literal, or a name) and port (0:
// any free port); SO_REUSEADDR but not SO_REUSEPORT. 0, or -1 on failure.
int open_listener(int port, const char* address = "127.0.0.1");
// The port and address actually bound, as "ADDR:PORT".
std::string listener_name();
// Waits at most `milliseconds` for a client; the accepted socket, or -1.
int wait_for_client_connection(int milliseconds = 1000);
void close_listener();

}  // namespace zolt
