// Taking URLs apart: host, port, path and the completed URL; the refusals;
// the request through a proxy.
#include <gtest/gtest.h>

#include "net/url.h"

namespace zolt::net {
namespace {

// An empty proxy name and port 0 mean a direct request, so host and host_name must agree in each
// row. The port is written into full_url even when the input has none, and a colon after the first
// slash is part of the path: "example/x:y" keeps port 80.
TEST(ParseURL, Table) {
  struct Row {
    const char* url;
    const char* host;
    int port;
    const char* path;
    const char* full;
  };
  const Row rows[] = {
      {"http://example/a/b", "example", 80, "/a/b", "http://example:80/a/b"},
      {"example:8080", "example", 8080, "/", "http://example:8080/"},
      {"example/x:y", "example", 80, "/x:y", "http://example:80/x:y"},
      {"http://h:81/p?q=1", "h", 81, "/p?q=1", "http://h:81/p?q=1"},
      {"h", "h", 80, "/", "http://h:80/"},
      {"h/a b", "h", 80, "/a%20b", "http://h:80/a%20b"},
      {"127.0.0.1:65535/", "127.0.0.1", 65535, "/", "http://127.0.0.1:65535/"},
  };
  for (const Row& r : rows) {
    ParsedURL u;
    ASSERT_TRUE(ParseURL(r.url, "", 0, u)) << r.url;
    EXPECT_EQ(u.host, r.host) << r.url;
    EXPECT_EQ(u.host_name, r.host) << r.url;
    EXPECT_EQ(u.port, r.port) << r.url;
    EXPECT_EQ(u.path, r.path) << r.url;
    EXPECT_EQ(u.full_url, r.full) << r.url;
  }
}

TEST(ParseURL, Refusals) {
  // One character over the longest host taken; the 255 characters tried below pass.
  const std::string long_host(256, 'h');
  // The leading slash counts too, so 255 letters make a path of 256, which is refused.
  const std::string long_path = "h/" + std::string(255, 'p');
  const char* refused[] = {
      "HTTP://example/", "ftp://example/", "example:80x/", "example:/", "example:0/", "example:65536/",
      "example:+80/",    "/relative",      "",             "exa mple/", "h/a\r\nX-Injected: 1", "h/a\nb",
      "h\r/",
  };
  ParsedURL u;
  for (const char* url : refused) EXPECT_FALSE(ParseURL(url, "", 0, u)) << url;
  EXPECT_FALSE(ParseURL(long_host, "", 0, u));
  EXPECT_TRUE(ParseURL(std::string(255, 'h'), "", 0, u));
  EXPECT_FALSE(ParseURL(long_path, "", 0, u));
}

// Through a proxy, host and port say where to connect and path carries the whole URL, while
// host_name and url_port keep the server asked for.
TEST(ParseURL, Proxy) {
  ParsedURL u;
  ASSERT_TRUE(ParseURL("http://example/a", "cache", 3128, u));
  EXPECT_EQ(u.host, "cache");
  EXPECT_EQ(u.port, 3128);
  EXPECT_EQ(u.path, "http://example:80/a");
  EXPECT_EQ(u.host_name, "example");
  EXPECT_EQ(u.url_port, 80);
  // The proxy's name has the same length limit.
  EXPECT_FALSE(ParseURL("http://example/a", std::string(256, 'c'), 3128, u));
}

}  // namespace
}  // namespace zolt::net
