// The HTTPClient object (class 58): the settings of one HTTP client (Basic
// credentials, referrer, proxy, time-out, cookie capture and redirect
// following) and the methods "get", "post" and "head", each answering the
// final status code, the content type and the body as one nested value.
// It has no control; its requests are served on the task's own thread,
// whose turn passes to the other tasks and the windows while it waits.
#pragma once

#include <string>
#include <string_view>

#include "net/http_client.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_values.h"
#include "wi/internet/task_wait_hook.h"

namespace zolt {

class QwiHTTPClient : public QwiObj {
 public:
  QwiHTTPClient(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  net::MHTTPClient& engine() { return client_; }

 private:
  enum class Method { kGet, kPost, kHead };
  int Request(Method method, const uint8_t* value);
  int SetProxy(const uint8_t* value);
  int GetProxy(uint8_t* result, int32_t space);

  TaskWaitHook hook_;
  net::MHTTPClient client_;
};

// The result of a request: the status code, the content type and the body,
// the body as text when the content type is empty or begins with exactly
// "text/" or when `body_is_text` (decoded from the charset the content type
// names, UTF-8 without one, each CR LF pair one CR), else raw: each byte as
// it came, the character of that code.
Image http_result_image(int status, std::string_view content_type, std::string_view body, bool body_is_text);

}  // namespace zolt
