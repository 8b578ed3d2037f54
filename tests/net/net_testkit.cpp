// The loopback test servers.
#include "net/net_testkit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zolt::test {

namespace {

// The longest a test server waits for its client before it gives up.
constexpr int kPeerWaitMs = 60000;

// A line without a blank is taken whole, because find then gives npos and substr runs to the end.
std::string upper_word(const std::string& line) {
  std::string w = line.substr(0, line.find(' '));
  // The cast is needed because toupper is undefined for the negative values that a plain char can
  // hold.
  for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

}  // namespace

// --- Peer ---------------------------------------------------------------------

bool Peer::Fill() {
  pollfd p{fd_, POLLIN, 0};
  // A time-out and an error end alike in false, so a client that hangs cannot block the server
  // thread for longer than one wait.
  if (::poll(&p, 1, kPeerWaitMs) <= 0) return false;
  char buffer[65536];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  // Zero means that the client has closed its side. Callers get the same false as for an error.
  if (n <= 0) return false;
  // One call adds whatever has arrived, which may be half a line or several lines, so the readers
  // look into in_ again after each call.
  in_.append(buffer, size_t(n));
  return true;
}

bool Peer::ReadLine(std::string& line) {
  for (;;) {
    const size_t lf = in_.find('\n');
    if (lf != std::string::npos) {
      // The line comes without its LF or CRLF. The test for lf > 0 keeps the look at the character
      // before from going below the start when the line is empty.
      line = in_.substr(0, lf > 0 && in_[lf - 1] == '\r' ? lf - 1 : lf);
      // Bytes after the line stay in in_ for the next reader. A last piece without a line end is
      // never returned as a line.
      in_.erase(0, lf + 1);
      return true;
    }
    if (!Fill()) return false;
  }
}

// Drops input up to and including end and counts the bytes, so long data can be measured without
// being held in memory. On failure count covers only what was dropped.
bool Peer::SkipPast(std::string_view end, uint64_t& count) {
  count = 0;
  for (;;) {
    const size_t at = in_.find(end);
    if (at != std::string::npos) {
      count += at + end.size();
      in_.erase(0, at + end.size());
      return true;
    }
    // All but what could begin `end` is read.
    const size_t keep = std::min(in_.size(), end.size() - 1);
    // With an end of 5 bytes and 100 bytes in the buffer, 96 are counted and dropped. The last 4
    // stay, as end may have been split between two reads.
    count += in_.size() - keep;
    in_.erase(0, in_.size() - keep);
    if (!Fill()) return false;
  }
}

bool Peer::ReadExactly(size_t n, std::string& out) {
  // With n at 0 the loop is skipped and the result is an empty string, without any wait for the
  // client.
  while (in_.size() < n)
    if (!Fill()) return false;
  out = in_.substr(0, n);
  in_.erase(0, n);
  return true;
}

bool Peer::ReadHttpRequest(std::string& request, bool tail) {
  size_t end;
  while ((end = in_.find("\r\n\r\n")) == std::string::npos)
    if (!Fill()) return false;
  std::string head;
  // The result needs no check: the search above has found these bytes in in_ already.
  ReadExactly(end + 4, head);
  size_t length = 0;
  const size_t at = head.find("Content-Length: ");
  // The number starts 16 characters on, after the name, the colon and the blank, and stoul stops
  // at the CR. The name is matched in exactly this spelling; without the field the length stays 0.
  if (at != std::string::npos) length = std::stoul(head.substr(at + 16));
  std::string rest;
  // With tail the CRLF that the client sends after the data is read too: for a=1&b=2 that is 7 + 2
  // bytes. If it is expected but not sent, the read fails.
  if (!ReadExactly(length + (tail ? 2 : 0), rest)) return false;
  request = head + rest;
  return true;
}

void Peer::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test program. A call may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

// Input is thrown away until Fill fails, which happens on a close, on an error or after a full
// wait without data.
void Peer::WaitForClose() {
  while (Fill()) in_.clear();
}

// --- LoopbackServer -----------------------------------------------------------

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, and getsockname below reads back which one it was.
  a.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener_, 16);
  socklen_t len = sizeof a;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // The thread starts last, when the socket is listening and the port is known. A client may
  // connect as soon as the constructor returns, since the system queues it until Serve accepts.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The order matters: the flag ends the loop, join waits for a handler that is still running, and
  // only then may the socket that Serve uses be closed.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

void LoopbackServer::Serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The short wait lets the loop look at stop_ about every 20 ms, so the destructor does not
    // hang when no client comes.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    Peer peer(fd);
    // Connections are handled one after another on this thread. The socket is closed once the
    // handler returns, which is what ends a reply sent without a length.
    handler_(peer);
    ::close(fd);
  }
}

// The system picks the port and the socket is closed again without ever listening, so a connection
// to it is refused. The port is not reserved after the return.
int unused_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

// --- HTTP ---------------------------------------------------------------------

HttpTestServer::HttpTestServer(Respond respond, bool tail)
    : respond_(std::move(respond)), tail_(tail), server_([this](Peer& peer) {
        std::string request;
        // A request that does not arrive complete is neither recorded nor answered.
        if (!peer.ReadHttpRequest(request, tail_)) return;
        int index;
        {
          // The lock covers only the recording. It must be free again before respond_ runs,
          // because a respond function that called requests() would otherwise block forever.
          std::lock_guard<std::mutex> lk(mutex_);
          requests_.push_back(request);
          // The index starts at 0 and runs on over all connections of this server.
          index = int(requests_.size()) - 1;
        }
        peer.Send(respond_(request, index));
      }) {}

// The list is copied under the lock, so a test can walk through it while the server thread goes on
// recording.
std::vector<std::string> HttpTestServer::requests() {
  std::lock_guard<std::mutex> lk(mutex_);
  return requests_;
}

// --- SMTP ---------------------------------------------------------------------

SmtpTestServer::SmtpTestServer(std::map<std::string, std::string> replies,
                               std::function<void(const std::string&)> before_reply)
    : replies_(std::move(replies)), before_reply_(std::move(before_reply)), server_([this](Peer& peer) {
        // A reply given by the test for this word replaces the standard one. The text sent is
        // returned, so that DATA can see whether it was accepted.
        auto reply = [&](const std::string& word, const std::string& standard) {
          // The callback runs before the reply goes out, while the client is still waiting for it.
          if (before_reply_) before_reply_(word);
          const auto it = replies_.find(word);
          peer.Send((it == replies_.end() ? standard : it->second) + "\r\n");
          return it == replies_.end() ? standard : it->second;
        };
        // GREETING is not a command but the key under which a test can replace the opening line.
        reply("GREETING", "220 test.invalid ready");
        std::string line;
        while (peer.ReadLine(line)) {
          const std::string word = upper_word(line);
          {
            // Recording comes before the reply, so a client that has its answer will find the
            // command in the lists. Message text goes into lines_ only.
            std::lock_guard<std::mutex> lk(mutex_);
            lines_.push_back(line);
            commands_.push_back(line);
          }
          if (word == "QUIT") {
            reply("QUIT", "221 bye");
            return;
          }
          if (word == "DATA") {
            // Only a reply that begins with 3 opens the message text. After any other, the next
            // line is read as a command again.
            if (reply("DATA", "354 go ahead")[0] != '3') continue;
            std::string text;
            bool ended = false;
            while (!ended && peer.ReadLine(line)) {
              // A line with a single dot ends the message and is not stored. Other lines are kept
              // as they came, including a dot doubled by the client.
              ended = line == ".";
              if (ended) break;
              std::lock_guard<std::mutex> lk(mutex_);
              lines_.push_back(line);
              text += line + "\r\n";
            }
            if (!ended) return;  // the client went before the end: no message
            {
              // The message is stored before END is answered, so it is there once the client has
              // seen the reply.
              std::lock_guard<std::mutex> lk(mutex_);
              messages_.push_back(text);
            }
            reply("END", "250 accepted");
            continue;
          }
          reply(word, word == "HELO" ? "250 test.invalid" : word == "RCPT" ? "250 recipient ok" : "250 ok");
        }
      }) {}

std::vector<std::string> SmtpTestServer::lines() {
  std::lock_guard<std::mutex> lk(mutex_);
  return lines_;
}

std::vector<std::string> SmtpTestServer::commands() {
  std::lock_guard<std::mutex> lk(mutex_);
  return commands_;
}

std::vector<std::string> SmtpTestServer::messages() {
  std::lock_guard<std::mutex> lk(mutex_);
  return messages_;
}

// --- POP3 ---------------------------------------------------------------------

Pop3TestServer::Pop3TestServer(std::vector<std::string> mailbox, std::map<std::string, std::string> replies,
                               bool raw)
    : mailbox_(std::move(mailbox)), replies_(std::move(replies)), raw_(raw), server_([this](Peer& peer) {
        // A dot at the start of a line is doubled, so .x goes out as ..x and a line with one dot
        // inside a message cannot end it early. In raw mode the text goes out unchanged.
        auto stuffed = [&](std::string_view text) {
          if (raw_) return std::string(text);
          std::string out;
          bool start = true;
          for (const char c : text) {
            if (start && c == '.') out += '.';
            out += c;
            start = c == '\n';
          }
          return out;
        };
        // Messages are numbered from 1. For text that is not a number atoi gives 0, which leads to
        // nullptr just like a number that is too high.
        auto message = [&](const std::string& arg) -> const std::string* {
          const int n = std::atoi(arg.c_str());
          return n >= 1 && n <= int(mailbox_.size()) ? &mailbox_[size_t(n - 1)] : nullptr;
        };
        peer.Send("+OK test POP3 ready\r\n");
        std::string line;
        while (peer.ReadLine(line)) {
          const std::string word = upper_word(line);
          // The argument is all that follows the first blank. The size check keeps substr within
          // the line when there is no argument.
          const std::string arg = line.size() > word.size() + 1 ? line.substr(word.size() + 1) : std::string();
          {
            std::lock_guard<std::mutex> lk(mutex_);
            commands_.push_back(line);
          }
          cv_.notify_all();
          // Replies set by the test come before all built-in handling, QUIT included. After a
          // replaced QUIT the connection stays open until the client closes it.
          if (const auto it = replies_.find(word); it != replies_.end()) {
            peer.Send(it->second + "\r\n");
            continue;
          }
          if (word == "QUIT") {
            peer.Send("+OK bye\r\n");
            return;
          }
          // Without an argument LIST gives several lines ended by a dot; with one it gives a
          // single line and is handled below.
          if (word == "LIST" && arg.empty()) {
            std::string out = "+OK " + std::to_string(mailbox_.size()) + " messages\r\n";
            for (size_t i = 0; i < mailbox_.size(); ++i)
              out += std::to_string(i + 1) + " " + std::to_string(mailbox_[i].size()) + "\r\n";
            peer.Send(out + ".\r\n");
          } else if (word == "LIST" || word == "UIDL" || word == "DELE") {
            const std::string* m = message(arg);
            if (!m) peer.Send("-ERR no such message\r\n");
            else if (word == "LIST") peer.Send("+OK " + arg + " " + std::to_string(m->size()) + "\r\n");
            else if (word == "UIDL") peer.Send("+OK " + arg + " uid-" + arg + "\r\n");
            else peer.Send("+OK deleted\r\n");
          } else if (word == "TOP" || word == "RETR") {
            // TOP has a second number after the message number, so only the part before the blank
            // is used.
            const std::string* m = message(arg.substr(0, arg.find(' ')));
            if (!m) {
              peer.Send("-ERR no such message\r\n");
              continue;
            }
            std::string text = *m;
            if (word == "TOP") {
              const size_t end = text.find("\r\n\r\n");
              // The four bytes keep the empty line that ends the header. TOP sends no body lines,
              // whatever number the client asked for.
              if (end != std::string::npos) text.resize(end + 4);
            }
            // The closing dot stands on its own line only if the text ends with a line end, so the
            // messages in the mailbox have to end with one.
            peer.Send("+OK\r\n" + stuffed(text) + ".\r\n");
          } else {
            peer.Send("+OK\r\n");  // USER, PASS, NOOP, RSET
          }
        }
      }) {}

std::vector<std::string> Pop3TestServer::commands() {
  std::lock_guard<std::mutex> lk(mutex_);
  return commands_;
}

// The whole line must match, including case and argument. A command recorded earlier counts at
// once, because the condition is tested before the first wait; after 60 seconds without it the
// result is false.
bool Pop3TestServer::WaitForCommand(const std::string& line) {
  std::unique_lock<std::mutex> lk(mutex_);
  return cv_.wait_for(lk, std::chrono::seconds(60), [&] {
    for (const std::string& c : commands_)
      if (c == line) return true;
    return false;
  });
}

}  // namespace zolt::test
