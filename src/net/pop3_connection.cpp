// The POP3 client of the Getmail object, with its keep-alive thread.
#include "net/pop3_connection.h"

#include <algorithm>
#include <cstdint>

#include "net/mail_text_reader.h"
#include "net/net_error.h"

namespace zolt::net {

namespace {

// The longest status line read.
constexpr size_t kMaxStatusLine = 512;

}  // namespace

POP3Connection::~POP3Connection() {
  StopKeepAlive();
  // Deleted on the window thread: plain waits, briefly.
  hook_ = nullptr;
  // Caps the wait for the reply to QUIT, also when the time-out was 0 (no limit); a shorter one
  // stays.
  if (timeout_s_ <= 0 || timeout_s_ > kQuitOnDeleteSeconds) SetTimeoutSeconds(kQuitOnDeleteSeconds);
  try {
    Disconnect();
  } catch (...) {
  }
  Close();
}

void POP3Connection::SetTimeoutSeconds(int seconds) {
  Lock lk = Acquire();
  timeout_s_ = seconds;
  stream_.SetTimeoutSeconds(seconds);
}

// Public requests take the lock here. Command, MultiLine and Close do not, and rely on the caller
// holding it or on the keep-alive thread having ended. A busy lock is waited for through the hook,
// so that other tasks run meanwhile.
POP3Connection::Lock POP3Connection::Acquire() {
  Lock lk(mutex_, std::try_to_lock);
  if (!lk.owns_lock()) {
    if (hook_) hook_->Blocking([&] { lk.lock(); });
    else lk.lock();
  }
  // Set at each request, because the keep-alive thread leaves the stream without a hook.
  stream_.SetWaitHook(hook_);
  return lk;
}

void POP3Connection::Close() {
  connected_ = false;
  stream_.Close();
}

// Sends a line and reads its status line; an empty line sends nothing, which reads the server's
// greeting. Without record, the caller's last code and text stay as they were.
void POP3Connection::Command(std::string_view line, bool record) {
  try {
    if (!line.empty()) stream_.Send(std::string(line) + "\r\n");
    status_ = stream_.ReadLine(kMaxStatusLine);
  } catch (const NetError& e) {
    Close();  // the session is out of step
    if (e.code == kNetClosed) fail(kNetAssert);
    throw;
  }
  last_used_ = std::chrono::steady_clock::now();
  const bool positive = !status_.empty() && status_[0] == '+';
  if (record) {
    last_code_ = positive ? 1 : 0;
    // "+OK 2 320" gives the text "2 320"; a status without a blank gives an empty one.
    const size_t blank = status_.find(' ');
    last_text_ = blank == std::string::npos ? std::string() : status_.substr(blank + 1);
  }
  // Outside the try block: a negative reply is a complete answer, so the connection stays open for
  // the next request.
  if (!positive) fail(kNetOther);
}

std::string POP3Connection::MultiLine(std::string_view line, size_t* lines) {
  // A negative status line has no lines after it: it fails at once.
  Command(line);
  MailTextReader reader(text_limit_);
  try {
    char block[16384];
    for (;;) {
      const size_t n = stream_.Receive(block, sizeof block);
      if (n == 0) fail(kNetClosed);
      if (reader.Feed(std::string_view(block, n))) break;
    }
  } catch (const NetError&) {
    // Also reached when the reader refuses a line or the size: the unread rest of the reply would
    // otherwise be taken for the next status line.
    Close();
    throw;
  }
  last_used_ = std::chrono::steady_clock::now();
  if (lines) *lines = reader.Lines();
  return std::move(reader.Text());
}

// Despite the name, skips two words and returns the one after them: "+OK 2 320" gives "320", the
// size in a LIST reply or the id in a UIDL reply.
std::string POP3Connection::SecondWord() const {
  std::string_view s = status_;
  for (int word = 0; word < 2; ++word) {
    const size_t blank = s.find(' ');
    if (blank == std::string_view::npos) fail(kNetOther);
    s.remove_prefix(blank);
    while (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  }
  const size_t end = s.find_first_of(" \t\r");
  return std::string(s.substr(0, end));
}

void POP3Connection::RequireTransaction() const {
  if (!connected_) fail(kNetAssert);
}

void POP3Connection::Connect(const std::string& host, int port, std::string_view user, std::string_view password) {
  if (connected_) return;
  // A line end in them would add commands of its own.
  for (const std::string_view s : {user, password})
    if (s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) fail(kNetBadRequest);
  // The thread of a session that a failure closed may still be running, and assigning to a
  // joinable std::thread ends the program.
  StopKeepAlive();
  {
    Lock lk = Acquire();
    try {
      stream_.Connect(host, port);
      Command({});
      Command("USER " + std::string(user));
      Command("PASS " + std::string(password));
    } catch (...) {
      Close();
      throw;
    }
    // Set after the password is accepted, so that requests and the keep-alive see a session that
    // is logged in.
    connected_ = true;
  }
  StartKeepAlive();
}

void POP3Connection::Disconnect() {
  StopKeepAlive();
  Lock lk = Acquire();
  if (!connected_) return;
  try {
    // QUIT is what makes the server carry out the deletions marked by DELE; a connection just
    // dropped leaves the messages in place.
    Command("QUIT");
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

int POP3Connection::Count() {
  Lock lk = Acquire();
  RequireTransaction();
  size_t lines = 0;
  try {
    MultiLine("LIST", &lines);
  } catch (const NetError& e) {
    // A negative reply leaves connected_ true, while a failed transfer has closed the session and
    // is passed on.
    if (e.code == kNetOther && connected_) return 0;  // a negative reply
    throw;
  }
  return int(std::min<size_t>(lines, INT32_MAX));
}

int64_t POP3Connection::Size(int n) {
  Lock lk = Acquire();
  RequireTransaction();
  Command("LIST " + std::to_string(n));
  const std::string word = SecondWord();
  // At most 18 digits fit an int64_t whatever they are, so stoll cannot overflow.
  if (word.empty() || word.size() > 18 || word.find_first_not_of("0123456789") != std::string::npos) fail(kNetOther);
  return std::stoll(word);
}

std::string POP3Connection::UniqueId(int n) {
  Lock lk = Acquire();
  RequireTransaction();
  Command("UIDL " + std::to_string(n));
  return SecondWord();
}

std::string POP3Connection::Header(int n) {
  Lock lk = Acquire();
  RequireTransaction();
  return MultiLine("TOP " + std::to_string(n) + " 0");
}

std::string POP3Connection::Message(int n) {
  Lock lk = Acquire();
  RequireTransaction();
  return MultiLine("RETR " + std::to_string(n));
}

void POP3Connection::Delete(int n) {
  Lock lk = Acquire();
  RequireTransaction();
  Command("DELE " + std::to_string(n));
}

void POP3Connection::Reset() {
  Lock lk = Acquire();
  RequireTransaction();
  Command("RSET");
}

void POP3Connection::StartKeepAlive() {
  if (keep_alive_.count() <= 0) return;
  {
    std::lock_guard<std::mutex> k(keeper_mutex_);
    // Still true from the last StopKeepAlive; the new thread would end at once without this.
    keeper_stop_ = false;
  }
  keeper_ = std::thread([this] { KeepAlive(); });
}

void POP3Connection::StopKeepAlive() {
  {
    std::lock_guard<std::mutex> k(keeper_mutex_);
    // Set under the mutex, so the thread cannot miss the notification between testing the flag and
    // starting to wait. The join may last as long as a NOOP in progress.
    keeper_stop_ = true;
  }
  keeper_cv_.notify_all();
  if (keeper_.joinable()) keeper_.join();
}

void POP3Connection::KeepAlive() {
  std::unique_lock<std::mutex> k(keeper_mutex_);
  while (!keeper_stop_) {
    // Waking early does no harm, as the idle time is measured below. With a period of 60 s and a
    // request at 50 s, the check at 60 s finds 10 s and skips; the one at 120 s finds 70 s and
    // sends NOOP.
    keeper_cv_.wait_for(k, keep_alive_);
    if (keeper_stop_) break;
    // Released during the NOOP, so that StopKeepAlive can set its flag without waiting for the
    // server.
    k.unlock();
    {
      // A request that holds the lock is itself keeping the session alive.
      Lock lk(mutex_, std::try_to_lock);
      if (lk.owns_lock() && connected_ && std::chrono::steady_clock::now() - last_used_ >= keep_alive_) {
        stream_.SetWaitHook(nullptr);  // this thread is no task
        try {
          Command("NOOP", false);
        } catch (...) {
          // A failed keep-alive has closed the connection: the next request says so.
        }
      }
    }
    k.lock();
  }
}

}  // namespace zolt::net
