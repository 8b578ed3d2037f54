// The Socket object: its requests over the socket endpoint, and the poll.
#include "wi/internet/qwi_socket.h"

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"

namespace zolt {

using namespace img;

namespace {

// The numbers the class serves.
enum : _QwiProperty {
  kHandle = 29, kStatus = 169, kType = 173, kTimeout = 232, kPort = 249, kFamily = 251, kProtocol = 252,
  kClose = 265, kOpen = 271, kSend = 277, kListen = 344, kAccept = 345, kReceive = 346,
};

// The longest host name "open" takes.
constexpr int32_t kHostMax = 999;
// The least room "receive" needs for its result.
constexpr int32_t kReceiveRoom = 512;
// A character vector's header: 12 bytes and the one dimension.
constexpr int32_t kVectorHeader = 16;

// Turns the way a wait ended into an APL error. The callers test it before they use the outcome,
// so an interrupted or failed wait never hands the program a result.
int wait_error(net::WaitEnd end) {
  switch (end) {
    case net::WaitEnd::kInterrupted: return kQwiInterrupt;
    case net::WaitEnd::kFailed: return kQwiNoMemory;
    default: return kQwiOk;
  }
}

// The shape of an image: its rank and element count.
uint32_t rank_of(const uint8_t* v) { return rd16(v + 10) / 4; }
// The product of the dimensions, kept in 64 bits. A scalar has none, so the loop does not run and
// the count is 1; a 2 by 3 matrix gives 6, and a zero dimension gives 0.
uint64_t count_of(const uint8_t* v) {
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank_of(v); ++i) n *= rd32(v + 12 + 4 * i);
  return n;
}

}  // namespace

QwiSocket::QwiSocket(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 55;
  endpoint_.SetWaitHook(&hook_);
  // Registers the object for polling, which is how PollEvents gets called. With no system object
  // there is no polling.
  if (System()) System()->AddPoller(this);
}

// Undoes the registration, or the system would go on polling a destroyed object.
QwiSocket::~QwiSocket() {
  if (System()) System()->RemovePoller(this);
}

void QwiSocket::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Socket, props, events); }

// The record belongs to the system object, not to one Socket, so Accept on one Socket and Adopt on
// another work on the same record.
net::AcceptedSockets& QwiSocket::handed_out() { return System()->accepted_sockets; }

// Open and Send are served as property sets, whose return value carries only an error code. Their
// integer result therefore travels through the system object.
void QwiSocket::LeaveResult(int32_t value) {
  if (System()) System()->SetQwiResult(integer_image({value}, true));
}

int QwiSocket::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  net::SocketEndpoint& e = endpoint_;
  switch (number) {
    case kHandle: return put_integer(result, space, e.handle());
    case kStatus: return put_integers(result, space, {int32_t(e.state()), e.error()});
    case kType: return put_integer(result, space, e.type);
    case kTimeout: return put_integer(result, space, e.timeout);
    case kPort: return put_integer(result, space, e.port);
    case kFamily: return put_integer(result, space, e.family);
    case kProtocol: return put_integer(result, space, e.protocol);
    case kClose:
      e.Close();
      return return_empty_matrix(result);
    case kListen:
      if (!e.CanListen()) return kQwiDomain;
      return put_integer(result, space, e.Listen());
    case kAccept: {
      const net::SocketEndpoint::Accepted a = e.Accept(handed_out());
      if (int rc = wait_error(a.end)) return rc;
      return put_integer(result, space, a.fd);
    }
    case kReceive: return Receive(result, space);
    // These two need an argument, so they are served by SetProperty and refused here instead of
    // going to the base class.
    case kOpen: case kSend: return kQwiDomain;
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiSocket::SetProperty(_QwiProperty number, const uint8_t* value) {
  net::SocketEndpoint& e = endpoint_;
  auto store = [value](int32_t& field) { return get_one_integer(value, field); };
  switch (number) {
    case kHandle: {
      int32_t fd;
      if (int rc = get_one_integer(value, fd)) return rc;
      return e.Adopt(fd, handed_out()) ? kQwiOk : kQwiDomain;
    }
    case kType: return store(e.type);
    case kTimeout: return store(e.timeout);
    case kPort: return store(e.port);
    case kFamily: return store(e.family);
    case kProtocol: return store(e.protocol);
    case kOpen: return Open(value);
    case kSend: return Send(value);
    // Requests that give an answer and take no value are refused here; GetProperty serves them.
    case kStatus: case kClose: case kListen: case kAccept: case kReceive: return kQwiDomain;
    default: return QwiObj::SetProperty(number, value);
  }
}

int QwiSocket::Open(const uint8_t* value) {
  // The value must be a nested vector of exactly two items, host then port. A wrong type or rank
  // is a domain error, a wrong count a length error.
  if (value[8] != kNested || rank_of(value) != 1) return kQwiDomain;
  if (count_of(value) != 2) return kQwiLength;
  // With rank 1 the data starts at 16. It holds two four-byte offsets, each counted from the start
  // of `value`.
  const uint8_t* data = value + 12 + 4 * rank_of(value);
  std::string host;  // a host name for the network: UTF-8
  if (int rc = read_utf8_text(value + rd32(data), host, kHostMax)) return rc;
  int32_t port;
  if (int rc = get_one_integer(value + rd32(data + 4), port)) return rc;
  // A held descriptor is never dropped unclosed.
  if (endpoint_.handle() >= 0) return kQwiDomain;
  const net::SocketEndpoint::Outcome o = endpoint_.Open(host.c_str(), port);
  if (int rc = wait_error(o.end)) return rc;
  LeaveResult(o.result);
  return kQwiOk;
}

// Takes a character scalar or vector. For a scalar the data starts at 12 and the count is 1. The
// bytes go to the endpoint as they stand, without the conversion to UTF-8 that a host name gets.
int QwiSocket::Send(const uint8_t* value) {
  if (value[8] != kChar || rank_of(value) > 1) return kQwiDomain;
  const uint8_t* data = value + 12 + 4 * rank_of(value);
  const net::SocketEndpoint::Outcome o = endpoint_.Send({data, size_t(count_of(value))});
  if (int rc = wait_error(o.end)) return rc;
  LeaveResult(o.result);
  return kQwiOk;
}

int QwiSocket::Receive(uint8_t* result, int32_t space) {
  // Checked before anything is received, so no data is taken that has nowhere to go. It also keeps
  // the subtraction of the header size below from going negative.
  if (space < kReceiveRoom) return kQwiTooSmall;
  if (!endpoint_.CanReceive()) return kQwiDomain;
  // Whole words of room after the header.
  const size_t room = size_t(space - kVectorHeader) & ~size_t(3);
  const net::SocketEndpoint::Received r = endpoint_.Receive({result + kVectorHeader, room});
  if (int rc = wait_error(r.end)) return rc;
  const uint32_t n = uint32_t(r.count);
  // The bytes already lie in their final place behind the header, which is written only now that
  // their count is known. For n = 5 the total length is 16 + 8 = 24.
  wr32(result, 0);
  wr32(result + 4, uint32_t(kVectorHeader) + round4(n));
  result[8] = kChar;
  result[9] = 0;
  wr16(result + 10, 4);
  wr32(result + 12, n);
  // Clears the padding up to the next whole word, bytes 5 to 7 for n = 5. It cannot run past the
  // result, since the room offered was itself a multiple of four.
  for (uint32_t i = n; i < round4(n); ++i) result[kVectorHeader + i] = 0;
  return kQwiOk;
}

// Asks the endpoint for at most one event per call and offers it to the program, using the event's
// own value as the event number.
void QwiSocket::PollEvents() {
  const net::SocketEvent e = endpoint_.Poll();
  if (e == net::SocketEvent::kNone) return;
  // Queued only when the program has a callback: the event stays pending
  // until accept or receive takes what it announced.
  if (CheckUserEvent(int32_t(e), 0, 0, 0, 0) & 2) endpoint_.EventQueued(e);
}

}  // namespace zolt
