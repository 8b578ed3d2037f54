// Where the text of a mail message goes as it is written, piece by piece:
// into a string (a message kept whole, a test's), or through the SMTP data
// writer to the connection, so that a message whose attachments are large is
// sent without ever being held whole.
#pragma once

#include <string>
#include <string_view>

namespace zolt::net {

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Put(std::string_view bytes) = 0;
};

// The text appended to a string.
class StringSink final : public TextSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Put(std::string_view bytes) override { out_ += bytes; }

 private:
  std::string& out_;
};

}  // namespace zolt::net
