// Requests to a helper program kept running (host/helper_service.h) as
// bytes on its socket, made by hand for the tests and the fuzzer that send
// what the service itself never would: a header announcing any size, a
// body of any arguments, a descriptor passed with the first byte.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/helper_service.h"

namespace zolt::test {

// A request's header: its mark and the size it announces of what follows.
inline std::string request_header(uint32_t size, uint32_t mark = kHelperRequestMark) {
  std::string header(8, '\0');
  std::memcpy(header.data(), &mark, 4);
  std::memcpy(header.data() + 4, &size, 4);
  return header;
}

// A request's body: the number of arguments, then each one's length and
// bytes.
inline std::string request_body(const std::vector<std::string>& args) {
  std::string body;
  const auto word = [&](uint32_t v) { body.append(reinterpret_cast<const char*>(&v), 4); };
  word(uint32_t(args.size()));
  for (const std::string& a : args) {
    word(uint32_t(a.size()));
    body += a;
  }
  return body;
}

// Sends the bytes in one message on the socket, the descriptor `fd` (when
// not -1) passed with them; whether all went.
inline bool send_passing(int socket, std::string_view bytes, int fd = -1) {
  iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr m{};
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) PassDescriptorWith(m, control, fd);
  return ::sendmsg(socket, &m, MSG_NOSIGNAL) == ssize_t(bytes.size());
}

}  // namespace zolt::test
