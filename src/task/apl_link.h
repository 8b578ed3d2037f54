// The client/server link: one TCP connection between a remote task (the
// client) and the server task that runs its interpreter. APLLink owns the
// socket and one send and one receive buffer; it builds packets (a 32-byte
// header and typed parameter records), sends them, waits for and receives
// packets, converts a packet written in the other byte order, and carries
// the client's out-of-turn interrupt request (attention). Every failure
// throws LinkError; a malformed packet from the peer is such a failure.
//
// A value of any size crosses as one packet, moved in pieces: a record too
// large for the send buffer goes to the socket from where it lies, and a
// packet larger than the receive buffer is read into a buffer whose pages
// are taken only as its bytes come. What a receiver holds is bounded: a
// packet over the largest (a value of kLargestValue bytes beside a buffer's
// worth of other records) ends the connection, and one over the bound its
// requester set for the answer (the room it has for the value) is read past
// and stands as the answer WS FULL.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>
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
// The largest value that crosses the link (a workspace entry's size is a
// 32-bit word; a value the workspace can hold is smaller).
inline constexpr uint32_t kLargestValue = 2147479552u;
// The largest packet accepted from a peer: the largest value beside a
// standard buffer's worth of other records.
inline constexpr uint64_t kMaxPacket = uint64_t(kLargestValue) + uint64_t(kStandardBuffer);
// Room beside an answer's value for its other records (a code, the lines a
// request left to say).
inline constexpr uint64_t kBesideValue = 64 * 1024;
// The integer answer of a packet read past: WS FULL.
inline constexpr int32_t kWSFull = 4;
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
  // `size`: the room a parameter made in place needs (0: the standard
  // buffer's); a larger send buffer is one whose pages are taken only as
  // they are written, and where none can be had the standard one serves.
  void OpenRequest(LINK_COMMAND_CODE code, int64_t size);
  void OpenResponse(int64_t size);
  void SetSendBufferSize(int64_t size);
  // A record whose data is large (over 64 KB) or does not fit the send
  // buffer is sent from where the data lies: it must stay there, unchanged,
  // until the packet is sent.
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
  // The answer to the request about to be sent may carry a value of at most
  // `value_room` bytes beside its small parameters: a larger answer is read
  // past (nothing of it held) and stands as the answer WS FULL (one integer,
  // 4). For the next packet received only.
  void BoundAnswer(uint64_t value_room);
  // The last packet received was larger than its bound, or than this side
  // could hold: read past, its parameters one integer, 4 (WS FULL).
  bool Dropped() const { return dropped_; }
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
  // A grown buffer: anonymous memory whose pages are taken as they are
  // written.
  class Mapping {
   public:
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { Release(); }
    // False, with nothing held, when the system has no room for it.
    bool Take(size_t size);
    void Release();
    uint8_t* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

   private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
  };
  struct Buffer {
    std::unique_ptr<uint8_t[]> standard;
    Mapping grown;
  };
  // Data of a record sent from where it lies: it goes after the buffer's
  // first `at` bytes, then `pad` zero bytes.
  struct Outside {
    size_t at;
    const uint8_t* data;
    size_t n;
    size_t pad;
  };
  void Grow(Buffer& b, uint8_t*& current, size_t& size, int64_t wanted);
  void ResetHeader(LINK_COMMAND_CODE code);
  // Where the next record goes, after checking that `bytes` more fit.
  uint8_t* NextRecord(uint64_t bytes);
  // Whether a record of `size` bytes goes from where its data lies: one
  // larger than kInPlaceMost, or one that does not fit the buffer.
  static constexpr uint64_t kInPlaceMost = 64 * 1024;
  bool GoesOutside(uint64_t size) const;
  // A record of `n` bytes of data whose data goes from where it lies.
  void AppendOutside(LINK_PARAM type, const void* data, uint64_t n, uint32_t count);
  // Counts the record in the header; `held`: the bytes of it in the buffer.
  void Finish(uint8_t* record, LINK_PARAM type, uint64_t size, uint32_t count) { Finish(record, type, size, count, size); }
  void Finish(uint8_t* record, LINK_PARAM type, uint64_t size, uint32_t count, uint64_t held);
  const uint8_t* Record(int index, int32_t* type);
  void SendAll(const uint8_t* data, size_t n);
  // The packet built: the buffer's bytes with the records' data from
  // outside it in their places.
  void SendPacket();
  void ReadFully(uint8_t* at, size_t n);
  // Reads past `n` bytes of the packet coming.
  void Skip(uint64_t n);
  ssize_t Receive(uint8_t* to, size_t n);
  void WaitReadable();

  uint8_t* recv_ = nullptr;
  uint8_t* send_ = nullptr;
  size_t recv_size_ = 0;
  size_t send_size_ = 0;
  std::vector<Outside> outside_;
  uint64_t outside_bytes_ = 0;
  uint64_t answer_bound_ = link::kMaxPacket;
  bool dropped_ = false;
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
