// The link's packets, their byte order and checks, the connection and the
// server's listening socket.
#include "task/apl_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>

#include "interp/workspace/byte_order.h"
#include "task/co_thread.h"
#include "task/task_entry.h"

namespace zolt {

namespace {

using link::kHeaderSize;
using link::kRecordHead;

// Copied by memcpy because a field's address need not be aligned for its type. All four helpers
// work in this machine's byte order; a peer's other order is turned round beforehand.
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t get16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The header's multi-byte fields turned round.
void swap_header(uint8_t* h) {
  // The byte order mark is left as the peer sent it: CheckAndConvert reads it later to learn
  // whether the records need turning too.
  swap_long(h);
  swap_long(h + link::kParamBytes);
  swap_long(h + link::kErrorCode);
  swap_word(h + link::kCommand);
  swap_word(h + link::kParamCount);
}

}  // namespace

// Reads straight from the link's receive buffer, so the answer changes when the next packet
// arrives.
LINK_COMMAND_CODE CSCommand::command() const { return LINK_COMMAND_CODE(get16(bytes + link::kCommand)); }
int CSCommand::parameters() const { return get16(bytes + link::kParamCount); }

// --- Construction and connection ---------------------------------------------

APLLink::APLLink() {
  // Allocated without bad_alloc, so that a lack of memory reaches the caller as a LinkError like
  // the link's other failures.
  recv_buf_.standard.reset(new (std::nothrow) uint8_t[link::kStandardBuffer]);
  send_buf_.standard.reset(new (std::nothrow) uint8_t[link::kStandardBuffer]);
  if (!recv_buf_.standard || !send_buf_.standard) throw LinkError{this};
  recv_ = recv_buf_.standard.get();
  send_ = send_buf_.standard.get();
  recv_size_ = send_size_ = link::kStandardBuffer;
  std::memset(recv_, 0, kHeaderSize);
  // No response is open yet. Marked as kResponse, an early attention would be set as a bit in this
  // buffer instead of being sent.
  ResetHeader(link::kErrorResponse);
}

APLLink::~APLLink() { Disconnect(); }

void APLLink::Fail() { throw LinkError{this}; }

void APLLink::Disconnect() {
  // The shutdown comes before the close because it wakes a thread still waiting in recv on this
  // socket, which close alone need not do.
  if (socket_ >= 0) {
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
  }
  // Makes a second call harmless, such as the destructor's after an explicit Disconnect. Bytes
  // read ahead belong to the old connection and are dropped with it.
  socket_ = -1;
  ahead_at_ = ahead_end_ = 0;
}

// Resolves the host and tries its first address up to twelve times with a pause between, so a
// server that is still starting can be reached. Then it checks the server's greeting and sends the
// answer that Greet waits for. Each failure leaves through Fail.
void APLLink::Connect(const char* host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (host == nullptr || ::getaddrinfo(host, service.c_str(), &hints, &found) != 0 || found == nullptr) Fail();
  // Frees the address list on each way out, Fail's exception included.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(found, ::freeaddrinfo);
  for (int attempt = 1;; ++attempt) {
    socket_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (socket_ < 0) Fail();
    int ok;
    {
      // Other threads may run during the connect. The stretch ends with the block, so the code
      // after it has the baton again.
      LThread::Blocking wait;
      ok = ::connect(socket_, found->ai_addr, found->ai_addrlen);
    }
    if (ok == 0) break;
    // Each try needs a fresh socket, as one whose connect failed cannot be relied on for another.
    // The twelfth failure ends the loop, after eleven pauses.
    Disconnect();
    if (attempt == 12) Fail();
    entry::task_sleep(1000);
  }
  const int one = 1;
  ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The greeting, then the answer that marks this client as the system's own.
  uint8_t greeting[link::kGreetingSize];
  ReadFully(greeting, sizeof greeting);
  if (std::memcmp(greeting, link::kGreeting, link::kGreetingSize) != 0) Fail();
  // Blocking first, then the lock, as SendAll demands.
  LThread::Blocking wait;
  std::lock_guard<std::mutex> lk(send_mutex_);
  SendAll(reinterpret_cast<const uint8_t*>(link::kAnswer), link::kAnswerSize);
}

// The server's half of the handshake: sends the greeting and compares the answer. A send that
// fails is caught here, so the caller sees false and no exception.
bool APLLink::Greet() {
  const int one = 1;
  ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  try {
    {
      LThread::Blocking wait;
      std::lock_guard<std::mutex> lk(send_mutex_);
      SendAll(reinterpret_cast<const uint8_t*>(link::kGreeting), link::kGreetingSize);
    }
    // A client that does not answer within half a minute is not served.
    uint8_t answer[link::kAnswerSize];
    size_t got = 0;
    // Read with poll and recv rather than ReadFully, which has no time limit. Each recv asks for
    // no more than the answer still lacks, so bytes that follow it stay in the socket for the
    // first packet.
    LThread::Blocking wait;
    while (got < sizeof answer) {
      pollfd p{socket_, POLLIN, 0};
      const int r = ::poll(&p, 1, 30000);
      if (r < 0 && errno == EINTR) continue;
      // 0 means the time ran out, a negative value that poll failed.
      if (r <= 0) return false;
      const ssize_t n = ::recv(socket_, answer + got, sizeof answer - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += size_t(n);
    }
    return std::memcmp(answer, link::kAnswer, link::kAnswerSize) == 0;
  } catch (const LinkError&) {
    return false;
  }
}

// --- Sending and receiving bytes ------------------------------------------------

// Called inside a Blocking stretch with the send lock held, in that order:
// a thread never waits for the baton while it holds the lock.
void APLLink::SendAll(const uint8_t* data, size_t n) {
  if (socket_ < 0) Fail();
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error here, where SIGPIPE would
    // end the process. The socket may take less than was offered, so the loop goes on from where
    // it stopped.
    const ssize_t k = ::send(socket_, data, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) Fail();
    data += k;
    n -= size_t(k);
  }
}

namespace {

// The looks for a peer's bytes before a read waits for them: an answer
// often comes within the time a thread takes to fall asleep and be woken,
// which a line pays several times. With one processor the peer cannot run
// meanwhile: the read waits at once.
int looks_before_waiting() {
  // Worked out once. An unknown processor count is reported as 0 and is treated like a single
  // processor.
  static const int looks = std::thread::hardware_concurrency() > 1 ? 40 : 1;
  return looks;
}

}  // namespace

// Some bytes from the socket into `to` (at most n): what has come already
// at once; else, after some looks, a wait in which the other threads have
// their turn. The number read; 0 when the peer closed the connection, -1 on
// a failure.
ssize_t APLLink::Receive(uint8_t* to, size_t n) {
  for (int looks = looks_before_waiting();;) {
    const ssize_t k = ::recv(socket_, to, n, MSG_DONTWAIT);
    if (k >= 0) return k;
    // An interrupted call does not use up a look.
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // With 40 looks the wait follows the fortieth empty one; with 1 it follows the first.
    if (--looks > 0) continue;
    // Entered only now, so a read that finds its bytes at once never gives up the baton.
    LThread::Blocking wait;
    for (;;) {
      const ssize_t w = ::recv(socket_, to, n, 0);
      if (w >= 0 || errno != EINTR) return w;
    }
  }
}

// Returns when exactly n bytes are in place, or leaves through Fail. The read-ahead buffer is
// refilled only when it is empty, so no unread byte is overwritten and the order of the stream is
// kept.
void APLLink::ReadFully(uint8_t* at, size_t n) {
  if (socket_ < 0) Fail();
  // The errno of the caller is kept: the reads say nothing about the work.
  const int saved_errno = errno;
  while (n > 0) {
    // What came with an earlier read first. A small packet is read with what
    // follows it (the next packet's header, an answer that came at once) in
    // one call; a large one straight into its place.
    if (ahead_at_ < ahead_end_) {
      const size_t k = std::min(n, ahead_end_ - ahead_at_);
      std::memcpy(at, ahead_.get() + ahead_at_, k);
      ahead_at_ += k;
      at += k;
      n -= k;
      continue;
    }
    // At kAhead or more the read-ahead buffer would only add a copy. Below that a read may bring
    // in more than was asked for; the surplus waits between ahead_at_ and ahead_end_.
    const bool direct = n >= kAhead;
    if (!direct && !ahead_) ahead_.reset(new uint8_t[kAhead]);
    const ssize_t k = Receive(direct ? at : ahead_.get(), direct ? n : kAhead);
    if (k <= 0) Fail();  // the peer closed the connection, or a failure
    if (direct) {
      at += k;
      n -= size_t(k);
    } else {
      // Nothing is copied to the caller yet: the next turn of the loop does that.
      ahead_at_ = 0;
      ahead_end_ = size_t(k);
    }
  }
  errno = saved_errno;
}

// --- Grown buffers -----------------------------------------------------------------

bool APLLink::Mapping::Take(size_t size) {
  // The old mapping goes first, so its contents are lost, and on failure the mapping is left
  // empty. Callers must not keep a pointer into it across this call.
  Release();
  // Address space only: a page is taken when it is first written, so that
  // a buffer sized for what a peer announces holds only what came.
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  return true;
}

// May be called on an empty mapping, as Take does on first use.
void APLLink::Mapping::Release() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

// --- Building a packet --------------------------------------------------------------

void APLLink::Grow(Buffer& b, uint8_t*& current, size_t& size, int64_t wanted) {
  // A larger size within kMaxPacket gets a mapping of its own, and one that fits the standard
  // buffer gives the mapping back. A size between the two keeps the present mapping, and one above
  // kMaxPacket changes nothing; a record that then does not fit is caught when it is added.
  if (wanted > int64_t(size) && uint64_t(wanted) <= link::kMaxPacket) {
    if (b.grown.Take(size_t(wanted))) {
      current = b.grown.data();
      size = size_t(wanted);
      return;
    }
    // Take has already released the old mapping, so the current pointer must go back to the
    // standard buffer even though that is smaller than wanted.
    current = b.standard.get();
    size = link::kStandardBuffer;
    return;
  }
  if (wanted <= link::kStandardBuffer && b.grown) {
    b.grown.Release();
    current = b.standard.get();
    size = link::kStandardBuffer;
  }
}

// Whatever was in the buffer is not carried over, so OpenRequest and OpenResponse call ResetHeader
// straight after.
void APLLink::SetSendBufferSize(int64_t size) { Grow(send_buf_, send_, send_size_, size); }

// Zeroing the header also clears the error code, the flags and the record count. Without emptying
// outside_, the next packet would send data of the last one.
void APLLink::ResetHeader(LINK_COMMAND_CODE code) {
  std::memset(send_, 0, kHeaderSize);
  send_[link::kByteOrder] = link::kNativeOrder;
  send_[link::kFour] = 4;
  put16(send_ + link::kCommand, uint16_t(code));
  send_used_ = kHeaderSize;
  outside_.clear();
  outside_bytes_ = 0;
}

void APLLink::OpenRequest(LINK_COMMAND_CODE code, int64_t size) {
  // SendAttentionPacket reads and changes this header under the same lock, perhaps from another
  // thread, so it must not see the buffer while it is being replaced.
  std::lock_guard<std::mutex> lk(send_mutex_);
  SetSendBufferSize(size);
  ResetHeader(code);
}

void APLLink::OpenResponse(int64_t size) {
  std::lock_guard<std::mutex> lk(send_mutex_);
  // A response opened again (its value made anew in a larger buffer) keeps
  // the interrupt that came meanwhile.
  const bool attention = LINK_COMMAND_CODE(get16(send_ + link::kCommand)) == link::kResponse &&
                         (send_[link::kFlags] & link::kFlagAttention) != 0;
  // The attention bit had to be read before this: the buffer may change here, and ResetHeader
  // clears the flags.
  SetSendBufferSize(size);
  ResetHeader(link::kResponse);
  if (attention) send_[link::kFlags] |= link::kFlagAttention;
}

// Gives the place of the next record without claiming it. The space counts as used once Finish has
// run.
uint8_t* APLLink::NextRecord(uint64_t bytes) {
  if (send_used_ + bytes > uint64_t(send_size_)) Fail();
  return send_ + send_used_;
}

// `size` is what the record announces to the peer, `held` the part that lies in the send buffer.
// The two are equal for a record written in place; for one whose data stays outside, held is just
// the head.
void APLLink::Finish(uint8_t* record, LINK_PARAM type, uint64_t size, uint32_t count, uint64_t held) {
  // No packet is larger than a peer takes (its size a 32-bit word).
  if (send_used_ + held + outside_bytes_ > link::kMaxPacket) Fail();
  put32(record, uint32_t(type));
  put32(record + 4, uint32_t(size));
  put32(record + 8, count);
  put32(record + 12, 0);
  send_used_ += held;
  put16(send_ + link::kParamCount, uint16_t(get16(send_ + link::kParamCount) + 1));
  // The header is not counted, the outside data is: a packet with one 24-byte record says 24 here,
  // wherever the record's data lies.
  put32(send_ + link::kParamBytes, uint32_t(send_used_ + outside_bytes_ - kHeaderSize));
}

bool APLLink::GoesOutside(uint64_t size) const {
  // A large one is not copied, and the buffer keeps room for the heads of
  // the records after it.
  return size > kInPlaceMost || send_used_ + size > send_size_;
}

// The data is not copied, only pointed to, so the caller must keep it alive and unchanged until
// the packet is sent.
void APLLink::AppendOutside(LINK_PARAM type, const void* data, uint64_t n, uint32_t count) {
  const uint64_t size = link::record_size(n);
  if (send_used_ + outside_bytes_ + size > link::kMaxPacket) Fail();
  uint8_t* r = NextRecord(kRecordHead);
  // Kept as an offset into the send buffer: the point after the head where SendPacket breaks off
  // to send the data, then the padding.
  outside_.push_back({size_t(r - send_) + kRecordHead, static_cast<const uint8_t*>(data), size_t(n),
                      size_t(size - kRecordHead - n)});
  outside_bytes_ += size - kRecordHead;
  // The buffer holds the record's head only.
  Finish(r, type, size, count, kRecordHead);
}

void APLLink::AppendPacketData(LINK_PARAM type, const void* data) {
  // Null data becomes a kParamNull record whatever its type; the getters for strings, blobs and
  // entries hand that back as a null pointer.
  if (data == nullptr) {
    uint8_t* r = NextRecord(24);
    std::memset(r + kRecordHead, 0, 8);
    return Finish(r, kParamNull, 24, 1);
  }
  uint64_t n;
  switch (type) {
    case kParamInteger:
    case kParamHandle: n = 4; break;
    case kParamDouble: n = 8; break;
    // The closing NUL travels too, since the receiver refuses a string without one.
    case kParamString: n = std::strlen(static_cast<const char*>(data)) + 1; break;
    // An entry carries its own length in bytes in its second 32-bit word.
    case kParamWSEntry: n = get32(static_cast<const uint8_t*>(data) + 4); break;
    default: Fail();
  }
  const uint64_t size = link::record_size(n);
  if (GoesOutside(size)) return AppendOutside(type, data, n, 1);
  uint8_t* r = NextRecord(size);
  std::memcpy(r + kRecordHead, data, n);
  // Zeroes the padding, so that bytes left from an earlier packet are not sent.
  std::memset(r + kRecordHead + n, 0, size - kRecordHead - n);
  Finish(r, type, size, 1);
}

void APLLink::AppendPacketBlob(const void* data, uint32_t length) {
  if (data == nullptr) {
    uint8_t* r = NextRecord(24);
    std::memset(r + kRecordHead, 0, 8);
    return Finish(r, kParamNull, 24, length);
  }
  const uint64_t size = link::record_size(length);
  // The exact length goes in the count field, because the record's size includes padding and
  // cannot tell it.
  if (GoesOutside(size)) return AppendOutside(kParamBlob, data, length, length);
  uint8_t* r = NextRecord(size);
  std::memcpy(r + kRecordHead, data, length);
  std::memset(r + kRecordHead + length, 0, size - kRecordHead - length);
  Finish(r, kParamBlob, size, length);
}

uint8_t* APLLink::AllocateParameterBuffer(int index, int32_t* room) {
  // Assumes that each record before this one takes 24 bytes: index 2 starts 48 bytes after the
  // header.
  if (index < 0 || size_t(kHeaderSize + 24 * (index + 1)) > send_size_) Fail();
  uint8_t* r = send_ + kHeaderSize + 24 * index;
  std::memset(r, 0, 24);
  // The slot starts as a null record with zeroed data. Neither send_used_ nor the record count
  // moves, so the slot is not yet part of the packet.
  put32(r, kParamNull);
  put32(r + 4, 24);
  put32(r + 8, 1);
  *room = int32_t(std::min<uint64_t>(send_size_ - 56 - 24 * uint64_t(index), INT32_MAX));
  return r + kRecordHead;
}

// For a value the caller has already written into the buffer, just past where the next record's
// head goes. The length is found in the value itself: up to the NUL for a string, from the second
// word for an entry.
void APLLink::AppendParameterSize(LINK_PARAM type) {
  uint8_t* r = send_ + send_used_;
  if (send_used_ + kRecordHead > uint64_t(send_size_)) Fail();
  const uint8_t* data = r + kRecordHead;
  const uint64_t room = uint64_t(send_size_) - send_used_ - kRecordHead;
  uint64_t n;
  if (type == kParamString) {
    // The search stops at the buffer's end, so a string that was not closed fails here.
    const void* end = std::memchr(data, 0, room);
    if (end == nullptr) Fail();
    n = uint64_t(static_cast<const uint8_t*>(end) - data) + 1;
  } else if (type == kParamWSEntry) {
    if (room < 8) Fail();
    n = get32(data + 4);
  } else {
    Fail();
  }
  const uint64_t size = link::record_size(n);
  // Checked with the padding included: a value that just fits may still leave no room for it.
  if (size - kRecordHead > room) Fail();
  std::memset(r + kRecordHead + n, 0, size - kRecordHead - n);
  Finish(r, type, size, 1);
}

// Like AppendParameterSize for a blob already in place. A blob does not show its own length, so
// the caller gives it.
void APLLink::AppendBlobSize(uint32_t length) {
  uint8_t* r = send_ + send_used_;
  const uint64_t size = link::record_size(length);
  if (send_used_ + size > uint64_t(send_size_)) Fail();
  std::memset(r + kRecordHead + length, 0, size - kRecordHead - length);
  Finish(r, kParamBlob, size, length);
}

// --- Sending ---------------------------------------------------------------------

void APLLink::SendPacket() {
  // With all records in the buffer, one stretch of memory is the whole packet.
  if (outside_.empty()) return SendAll(send_, size_t(send_used_));
  if (socket_ < 0) Fail();
  static const uint8_t kZeros[8] = {};
  std::vector<iovec> pieces;
  size_t from = 0;
  for (const Outside& o : outside_) {
    // Buffer and outside data alternate: the buffer up to and including the record's head, the
    // data, its padding, then the buffer again from the same offset.
    pieces.push_back({send_ + from, o.at - from});
    pieces.push_back({const_cast<uint8_t*>(o.data), o.n});
    if (o.pad != 0) pieces.push_back({const_cast<uint8_t*>(kZeros), o.pad});
    from = o.at;
  }
  // The records after the last outside one. When there are none this piece is empty, which the
  // loop below allows for.
  pieces.push_back({send_ + from, size_t(send_used_) - from});
  // As much as the socket takes each time, from where the last send ended.
  for (size_t at = 0; at < pieces.size();) {
    msghdr m{};
    m.msg_iov = pieces.data() + at;
    // sendmsg refuses more than IOV_MAX pieces in one call; the rest go in later turns.
    m.msg_iovlen = std::min<size_t>(pieces.size() - at, IOV_MAX);
    const ssize_t k = ::sendmsg(socket_, &m, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) Fail();
    // Moves past what was sent. With pieces of 48, 100 and 0 bytes, a send of 60 finishes the
    // first and leaves 88 of the second; the next send of 88 finishes that and steps over the
    // empty one. Left in place, an empty last piece would make sendmsg return 0, which counts as a
    // failure.
    for (size_t done = size_t(k); done > 0 || (at < pieces.size() && pieces[at].iov_len == 0);) {
      const size_t d = std::min(done, pieces[at].iov_len);
      pieces[at].iov_base = static_cast<uint8_t*>(pieces[at].iov_base) + d;
      pieces[at].iov_len -= d;
      done -= d;
      if (pieces[at].iov_len == 0) ++at;
    }
  }
}

void APLLink::SendData() {
  LThread::Blocking wait;
  std::lock_guard<std::mutex> lk(send_mutex_);
  SendPacket();
  attention_ahead_ = (send_[link::kFlags] & link::kFlagAttention) != 0;
  // A response sent is no longer open for an attention bit.
  if (LINK_COMMAND_CODE(get16(send_ + link::kCommand)) == link::kResponse)
    put16(send_ + link::kCommand, uint16_t(link::kErrorResponse));
}

// On return the checked answer is in the receive buffer, ready for the getters.
void APLLink::SendRequest() {
  SendData();
  WaitForData();
}

void APLLink::ReturnError(int code) {
  {
    // The lock is let go before SendData, which takes it itself: a std::mutex must not be locked
    // twice by one thread. An attention that comes between the two finds no open response and goes
    // as its own packet.
    std::lock_guard<std::mutex> lk(send_mutex_);
    put32(send_ + link::kErrorCode, uint32_t(code));
    put16(send_ + link::kCommand, uint16_t(link::kErrorResponse));
  }
  SendData();
}

// Gives up an open response without sending it, so that a later attention is not left as a bit in
// a packet that may never go.
void APLLink::CloseResponse() {
  std::lock_guard<std::mutex> lk(send_mutex_);
  put16(send_ + link::kCommand, uint16_t(link::kErrorResponse));
}

APLLink::Attention APLLink::SendAttentionPacket() {
  LThread::Blocking wait;
  std::lock_guard<std::mutex> lk(send_mutex_);
  // While attentions are held they are counted, not sent.
  if (attention_held_) {
    ++held_attentions_;
    return Attention::kHeld;
  }
  attention_ahead_ = true;
  if (LINK_COMMAND_CODE(get16(send_ + link::kCommand)) == link::kResponse) {
    // The response has not gone yet, so the interrupt travels with it and needs no packet of its
    // own.
    send_[link::kFlags] |= link::kFlagAttention;
    return Attention::kOnResponse;
  }
  // A packet of its own: the send buffer may hold a request already sent.
  uint8_t packet[kHeaderSize] = {};
  packet[link::kByteOrder] = link::kNativeOrder;
  packet[link::kFour] = 4;
  packet[link::kFlags] = link::kFlagAttention;
  put16(packet + link::kCommand, uint16_t(link::kAttention));
  SendAll(packet, kHeaderSize);
  return Attention::kSent;
}

// --- Receiving -----------------------------------------------------------------

void APLLink::BoundAnswer(uint64_t value_room) {
  // Holds for the next packet alone: WaitForData takes the bound and sets it back to kMaxPacket.
  answer_bound_ = std::min(link::kMaxPacket, kHeaderSize + value_room + link::kBesideValue);
}

void APLLink::Skip(uint64_t n) {
  // Through the standard buffer, after the header.
  uint8_t* scratch = recv_buf_.standard.get() + kHeaderSize;
  constexpr size_t kRoom = link::kStandardBuffer - kHeaderSize;
  while (n > 0) {
    const size_t k = size_t(std::min<uint64_t>(n, kRoom));
    ReadFully(scratch, k);
    n -= k;
  }
}

void APLLink::WaitForData() {
  // Pointers that the getters gave into the previous packet end here.
  if (recv_buf_.grown) {
    recv_buf_.grown.Release();
    recv_ = recv_buf_.standard.get();
    recv_size_ = link::kStandardBuffer;
  }
  const uint64_t bound = std::exchange(answer_bound_, link::kMaxPacket);
  dropped_ = false;
  // Gets the loop below to run a first time.
  put16(recv_ + link::kCommand, uint16_t(link::kAttention));
  recv_[link::kFlags] = 0;
  attention_seen_ = false;
  while (LINK_COMMAND_CODE(get16(recv_ + link::kCommand)) == link::kAttention) {
    // Reads headers until one is not an attention's. The interrupts passed on the way are
    // remembered and set on the packet that ends the loop, where HadInterrupt finds them.
    ReadFully(recv_, kHeaderSize);
    if (recv_[link::kByteOrder] > 1) Fail();
    if (recv_[link::kByteOrder] != link::kNativeOrder) swap_header(recv_);
    if (recv_[link::kFlags] & link::kFlagAttention) attention_seen_ = true;
    // An attention packet carries nothing.
    if (LINK_COMMAND_CODE(get16(recv_ + link::kCommand)) == link::kAttention && get32(recv_ + link::kParamBytes) != 0)
      Fail();
  }
  // Added in 64 bits, so a size near the 32-bit limit cannot wrap round to a small total.
  const uint64_t total = kHeaderSize + uint64_t(get32(recv_ + link::kParamBytes));
  if (total > link::kMaxPacket) Fail();
  // The bound is tested first, so no mapping is made for an answer the requester could not use.
  if (total > bound || (total > recv_size_ && !recv_buf_.grown.Take(size_t(total)))) {
    // Larger than the requester has room for, or than this side can hold:
    // read past, and the answer WS FULL in its place.
    Skip(total - kHeaderSize);
    // The record below is written in this machine's order, so the header must say so whatever the
    // peer's order was.
    recv_[link::kByteOrder] = link::kNativeOrder;
    put16(recv_ + link::kParamCount, 1);
    put32(recv_ + link::kParamBytes, 24);
    put32(recv_ + link::kErrorCode, 0);
    uint8_t* r = recv_ + kHeaderSize;
    std::memset(r, 0, 24);
    put32(r, kParamInteger);
    put32(r + 4, 24);
    put32(r + 8, 1);
    put32(r + kRecordHead, uint32_t(link::kWSFull));
    if (attention_seen_) recv_[link::kFlags] |= link::kFlagAttention;
    dropped_ = true;
    return;
  }
  if (total > recv_size_) {
    // The header was read into the standard buffer before the size was known; the records will
    // follow it in the new one.
    std::memcpy(recv_buf_.grown.data(), recv_, kHeaderSize);
    recv_ = recv_buf_.grown.data();
    recv_size_ = size_t(total);
  }
  ReadFully(recv_ + kHeaderSize, size_t(total - kHeaderSize));
  if (attention_seen_) recv_[link::kFlags] |= link::kFlagAttention;
  if (!CheckAndConvert(recv_, total)) Fail();
}

CSCommand* APLLink::AwaitCommand() {
  WaitForData();
  // One object for each thread: the pointer is good until that thread's next AwaitCommand, on this
  // link or another.
  static thread_local CSCommand command;
  command.bytes = recv_;
  return &command;
}

int APLLink::HadInterrupt() const { return (recv_[link::kFlags] & link::kFlagAttention) != 0 ? 1 : 0; }

LINK_COMMAND_CODE APLLink::ReceivedCommand() const { return LINK_COMMAND_CODE(get16(recv_ + link::kCommand)); }

// Looks for an interrupt without waiting when nothing has come: 1 when one was read, 0 when there
// is none.
int APLLink::CheckAttentionPacket() {
  if (socket_ < 0) Fail();
  // poll sees the socket only, so bytes already read ahead must be asked for first.
  if (ahead_at_ == ahead_end_) {
    pollfd p{socket_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return 0;
  }
  // A header of its own, so that the packet now in the receive buffer stays whole.
  uint8_t header[kHeaderSize];
  ReadFully(header, kHeaderSize);
  const bool attention = (header[link::kFlags] & link::kFlagAttention) != 0;
  const uint16_t code = get16(header + link::kCommand);
  // The header is not turned round here, so the code is compared in both byte orders: 1036 is
  // 0x040C, which reads as 0x0C04 from the other order. The size needs no such care, as 0 is the
  // same in both.
  if (attention || code == uint16_t(link::kAttention) || code == 0x0C04 /* 1036 turned round */) {
    // Nothing may follow an attention packet's header.
    uint32_t bytes = get32(header + link::kParamBytes);
    if (bytes != 0) Fail();
    return 1;
  }
  // Any other packet at this point breaks the protocol.
  Fail();
}

// Walks the records once, turning them to this machine's order where needed and checking that each
// lies within the packet. The getters rely on this and do not check sizes again.
bool APLLink::CheckAndConvert(uint8_t* packet, uint64_t total) {
  const bool other = packet[link::kByteOrder] != link::kNativeOrder;
  const int count = get16(packet + link::kParamCount);
  uint64_t at = kHeaderSize;
  for (int i = 0; i < count; ++i) {
    if (at + kRecordHead > total) return false;
    uint8_t* r = packet + at;
    if (other) {
      swap_long(r);
      swap_long(r + 4);
      swap_long(r + 8);
    }
    const uint32_t type = get32(r), size = get32(r + 4), n = get32(r + 8);
    // The head was found to fit just above, so total - at cannot go below zero. A size of at least
    // kRecordHead also means that the walk moves on each time.
    if (size < kRecordHead || size % 8 != 0 || size > total - at) return false;
    uint8_t* data = r + kRecordHead;
    const uint32_t room = size - kRecordHead;
    switch (type) {
      case kParamInteger:
      case kParamHandle:
        if (room < 4) return false;
        if (other) swap_long(data);
        break;
      case kParamDouble:
        if (room < 8) return false;
        if (other) swap_longlong(data);
        break;
      case kParamString:
        if (std::memchr(data, 0, room) == nullptr) return false;
        break;
      case kParamWSEntry: {
        if (room < 12) return false;
        if (other ? !swap_variable32(data, room) : !value_sound(data, room)) return false;
        // Read after the value has been turned round. TransferWSEntry copies this many bytes, so
        // it must not exceed the record.
        const uint32_t length = get32(data + 4);
        if (length < 12 || length > room) return false;
        break;
      }
      case kParamBlob:
        // The count is a blob's length, and GetBlobData hands it out as such.
        if (n > room) return false;
        break;
      case kParamNull: break;
      default: return false;
    }
    at += size;
  }
  return at <= total;
}

const uint8_t* APLLink::Record(int index, int32_t* type) {
  // The packet was checked when it came: its records lie inside it.
  if (index < 0 || index >= get16(recv_ + link::kParamCount)) Fail();
  const uint8_t* r = recv_ + kHeaderSize;
  // Records differ in size, so each one before the wanted one is stepped over by its own size
  // word.
  for (int i = 0; i < index; ++i) r += get32(r + 4);
  *type = int32_t(get32(r));
  return r;
}

int32_t APLLink::GetIntegerData(int index) {
  int32_t type;
  const uint8_t* r = Record(index, &type);
  // Handles and integers are both one 32-bit word, which lets GetHandleData share this.
  if (type != kParamInteger && type != kParamHandle) Fail();
  return int32_t(get32(r + kRecordHead));
}

int32_t APLLink::GetHandleData(int index) { return GetIntegerData(index); }

double APLLink::GetDoubleData(int index) {
  int32_t type;
  const uint8_t* r = Record(index, &type);
  if (type != kParamDouble) Fail();
  double d;
  std::memcpy(&d, r + kRecordHead, 8);
  return d;
}

// The pointer leads into the receive buffer: copy the text if it is needed after the next packet
// is read.
const char* APLLink::GetCStringData(int index) {
  int32_t type;
  const uint8_t* r = Record(index, &type);
  if (type == kParamNull) return nullptr;
  if (type != kParamString) Fail();
  return reinterpret_cast<const char*>(r + kRecordHead);
}

const uint8_t* APLLink::GetBlobData(int index, uint32_t* length) {
  int32_t type;
  const uint8_t* r = Record(index, &type);
  if (type == kParamNull) {
    *length = 0;
    // Null with length 0, whatever count the null record carried.
    return nullptr;
  }
  if (type != kParamBlob) Fail();
  *length = get32(r + 8);
  return r + kRecordHead;
}

const uint8_t* APLLink::GetWSEntryData(int index) {
  int32_t type;
  const uint8_t* r = Record(index, &type);
  if (type == kParamNull) return nullptr;
  if (type != kParamWSEntry) Fail();
  return r + kRecordHead;
}

// 0 when the entry was copied, 28 for a null record, 4 when it is larger than max. In the last two
// cases dest is untouched.
int APLLink::TransferWSEntry(int index, uint8_t* dest, int64_t max) {
  const uint8_t* e = GetWSEntryData(index);
  if (e == nullptr) return 28;
  const uint32_t n = get32(e + 4);
  if (int64_t(n) > max) return 4;
  std::memcpy(dest, e, n);
  return 0;
}

int APLLink::TransferBlob(int index, uint8_t* dest, int64_t max) {
  uint32_t n;
  const uint8_t* b = GetBlobData(index, &n);
  if (b == nullptr) return 28;
  if (int64_t(n) > max) return 4;
  std::memcpy(dest, b, n);
  return 0;
}

// --- The listener ------------------------------------------------------------------

int listener_socket = -1;

// The new socket is already listening before the old one is closed, so a failure returns -1 and
// leaves the present listener as it was. A null address listens on all of the machine's
// interfaces.
int open_listener(int port, const char* address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address, service.c_str(), &hints, &found) != 0 || found == nullptr) return -1;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(found, ::freeaddrinfo);
  const int s = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (s < 0) return -1;
  const int one = 1;
  // SO_REUSEADDR must be set before bind to have an effect: it lets a restarted server take its
  // port while old connections are still timing out.
  if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(s, found->ai_addr, found->ai_addrlen) != 0 || ::listen(s, 128) != 0) {
    ::close(s);
    return -1;
  }
  close_listener();
  listener_socket = s;
  return 0;
}

std::string listener_name() {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  // Asks the socket itself, so that the name shows the true port even when port 0 let the system
  // choose one. With no listener the name is empty.
  if (listener_socket < 0 || ::getsockname(listener_socket, reinterpret_cast<sockaddr*>(&a), &n) != 0) return {};
  char host[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
  ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
  port = ntohs(v4->sin_port);
  return std::string(host) + ":" + std::to_string(port);
}

// A connected socket, which the caller must close, or -1 when there is no listener, the time ran
// out, or poll or accept failed.
int wait_for_client_connection(int milliseconds) {
  if (listener_socket < 0) return -1;
  pollfd p{listener_socket, POLLIN, 0};
  int r;
  {
    LThread::Blocking wait;
    r = ::poll(&p, 1, milliseconds);
  }
  if (r <= 0) return -1;
  return ::accept4(listener_socket, nullptr, nullptr, SOCK_CLOEXEC);
}

void close_listener() {
  if (listener_socket >= 0) {
    ::shutdown(listener_socket, SHUT_RDWR);
    ::close(listener_socket);
  }
  // Marks that there is no listener, so a second call does nothing and wait_for_client_connection
  // returns -1 at once.
  listener_socket = -1;
}

}  // namespace zolt
