// Failures of the network engines and their error numbers. An engine throws
// NetError inside an operation; the operation catches it at its edge and
// keeps the number as its latest error number (read through "status").
#pragma once

#include <cerrno>
#include <cstdint>

namespace zolt::net {

// Numbers with a meaning of their own. System failures of the connection
// keep their errno value itself (ECONNREFUSED 111, EMFILE 24: no descriptor
// left, as the Socket object gives them); those of files (attachments) the
// host's code of their errno (mac_error_code: -43 for a file that does not
// exist).
inline constexpr int32_t kNetOther = -1;                // an unexpected or malformed reply
inline constexpr int32_t kNetAssert = 0x61737274;       // 'asrt': wrong state, a line too long
inline constexpr int32_t kNetNoMemory = 0x6E696C50;     // 'nilP'
inline constexpr int32_t kNetTimedOut = ETIMEDOUT;      // no data within the time-out
inline constexpr int32_t kNetInterrupted = EINTR;       // the wait hook asked to stop
inline constexpr int32_t kNetHostNotFound = EHOSTUNREACH;  // the name cannot be resolved
inline constexpr int32_t kNetClosed = ECONNRESET;       // the peer closed before the reply ended
inline constexpr int32_t kNetTooLarge = EFBIG;          // a reply over its size limit
inline constexpr int32_t kNetBadRequest = EINVAL;       // a URL or field refused before sending

struct NetError {
  int32_t code;
};

[[noreturn]] inline void fail(int32_t code) { throw NetError{code}; }

}  // namespace zolt::net
