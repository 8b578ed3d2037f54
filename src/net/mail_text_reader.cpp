// The dot rules and line limit of POP3 multi-line replies.
#include "net/mail_text_reader.h"

#include "net/net_error.h"

namespace zolt::net {

bool MailTextReader::Feed(std::string_view block) {
  if (done_) return true;
  pending_.append(block);
  TakeLines();
  return done_;
}

// Uses up whole lines from the front of pending_; an unfinished tail stays there for the next
// block.
void MailTextReader::TakeLines() {
  size_t pos = 0;
  while (pos < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(pos);
    // Tested before the line feed is looked for, so the end is seen even when that line feed comes
    // in a later block.
    if (rest.size() >= 2 && rest[0] == '.' && rest[1] == '\r') {
      done_ = true;
      break;
    }
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
      // An unfinished line already past 1000 bytes fails here, which bounds pending_ when no line
      // feed comes.
      if (rest.size() > kMaxMailLine) fail(kNetAssert);
      break;
    }
    if (lf > kMaxMailLine) fail(kNetAssert);
    // For "..a" and a line feed, lf is 3 and from is 1, so 3 bytes are kept: ".a" and the line
    // feed.
    const size_t from = rest.size() >= 2 && rest[0] == '.' && rest[1] == '.' ? 1 : 0;
    if (text_.size() + (lf + 1 - from) > limit_) fail(kNetTooLarge);
    text_.append(rest.substr(from, lf + 1 - from));
    ++lines_;
    pos += lf + 1;
  }
  pending_.erase(0, pos);
  if (done_) pending_.clear();
}

}  // namespace zolt::net
