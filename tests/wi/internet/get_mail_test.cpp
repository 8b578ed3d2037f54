// The Getmail object through its ⎕WI requests against a loopback POP3
// server: a new object, its settings and the read-only texts of the current
// message, "getsummary" before "open", "messages" as n rows of 7 and as 0
// by 7, the current message's texts, "getmessage" connecting by itself
// with the attachments saved in "path", the dot rules and the line limit
// as APL sees them, a failing count, and a wait ended by the user.
#include <filesystem>

#include "host/arg_helpers.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"
#include "wi/internet/mail_http_kit.h"
#include "wi/internet/qwi_get_mail.h"

namespace zolt::test {
namespace {

const std::string kPlain =
    "From: Ann <ann@x.invalid>\r\nTo: bob@y.invalid, \"Doe, Carl\" <carl@z.invalid>\r\nCc: dee@w.invalid\r\n"
    "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nSubject: First\r\n\r\nHello Bob.\r\nSecond line.\r\n";
const std::string kMixed =
    "From: eve@x.invalid\r\nTo: bob@y.invalid\r\nSubject: With file\r\nReplyTo: back@x.invalid\r\n"
    "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nSee file.\r\n"
    "--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"../up.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--B--\r\n";
const std::string kAlternative =
    "From: fay@x.invalid\r\nSubject: Alt\r\nReply-To: hyphen@x.invalid\r\n"
    "Content-Type: multipart/alternative; boundary=A\r\n\r\n--A\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
    "--A\r\nContent-Type: text/html\r\n\r\n<b>html</b>\r\n--A--\r\n";


class GetmailObject : public ControlFixture {
 protected:
  QwiGetMail* mail(const Pop3TestServer* server = nullptr) {
    EXPECT_EQ(make("G", "Getmail"), 0);
    QwiGetMail* g = static_cast<QwiGetMail*>(find("G"));
    if (server) {
      EXPECT_EQ(set(g, "host", text("127.0.0.1:" + std::to_string(server->port()))), 0);
      EXPECT_EQ(set(g, "user", text("bob")), 0);
      EXPECT_EQ(set(g, "password", text("secret")), 0);
    }
    return g;
  }
  std::string read_text(QwiObj* o, const std::string& property) {
    EXPECT_EQ(get(o, property), 0) << property;
    return bytes_of(buffer.data());
  }
  std::vector<int32_t> status(QwiObj* o) {
    EXPECT_EQ(get(o, "status"), 0);
    return got_ints();
  }
};

TEST_F(GetmailObject, ANewObjectAndItsSettings) {
  QwiGetMail* g = mail();
  EXPECT_EQ(status(g), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(read_int(g, "timeout"), 120000);
  EXPECT_EQ(read_int(g, "deleteonread"), 0);
  EXPECT_EQ(buffer[8], img::kBool);
  EXPECT_EQ(read_text(g, "id"), internal("-1"));
  EXPECT_EQ(read_int(g, "size"), -1);
  for (const char* p : {"body", "html", "subject", "from", "to", "cc", "replyto", "date", "header"})
    EXPECT_EQ(read_text(g, p), "") << p;
  ASSERT_EQ(get(g, "attachments"), 0);
  EXPECT_EQ(image_type_word(buffer.data()), kCharVector);
  // "path": library 0 until set; an empty text returns to it.
  const std::string library0 = read_text(g, "path");
  EXPECT_FALSE(library0.empty());
  EXPECT_EQ(set(g, "path", text("/tmp/a/:b")), 0);
  EXPECT_EQ(read_text(g, "path"), internal("/tmp/a/b"));
  EXPECT_EQ(set(g, "path", text("")), 0);
  EXPECT_EQ(read_text(g, "path"), library0);

  EXPECT_EQ(set(g, "deleteonread", I(1)), 0);
  EXPECT_EQ(read_int(g, "deleteonread"), 1);
  EXPECT_EQ(set(g, "deleteonread", I(2)), 12);
  EXPECT_EQ(read_int(g, "deleteonread"), 1);
  for (auto [set_to, reads] : {std::pair{1, 1000}, {1001, 2000}, {0, 0}}) {
    EXPECT_EQ(set(g, "timeout", I(set_to)), 0);
    EXPECT_EQ(read_int(g, "timeout"), reads) << set_to;
  }
  // The largest time-out reads back whole; a larger one, whose seconds × 1000
  // would pass 32 bits, is refused and changes nothing.
  ASSERT_EQ(set(g, "timeout", I(2147483000)), 0);
  EXPECT_EQ(read_int(g, "timeout"), 2147483000);
  for (int32_t beyond : {2147483001, 2147483647}) {
    EXPECT_EQ(set(g, "timeout", I(beyond)), 12) << beyond;
    EXPECT_EQ(read_int(g, "timeout"), 2147483000) << beyond;
  }
  ASSERT_EQ(set(g, "timeout", I(0)), 0);
  // The current message's texts and "size" are read only; the methods that
  // take a number cannot be read; numbers below 1 are refused at once.
  for (const char* p : {"size", "attachments", "body", "html", "from", "to", "cc", "replyto", "date", "header",
                        "id", "subject"})
    EXPECT_EQ(set(g, p, text("x")), 12) << p;
  for (const char* m : {"getmessage", "getsummary", "deletemessage"}) {
    EXPECT_EQ(get(g, m), 12) << m;
    EXPECT_EQ(set(g, m, I(0)), 12) << m;
    EXPECT_EQ(set(g, m, text("1")), 12) << m;
  }
  EXPECT_EQ(set(g, "host", text(std::string(1000, 'h'))), 20);
  const Validity v(g);
  EXPECT_EQ(v.props.count(number("bcc")), 0u);
  EXPECT_EQ(v.props.count(number("messages")), 1u);
}

TEST_F(GetmailObject, ASummaryBeforeOpenAndTheMessagesTable) {
  Pop3TestServer server({kPlain, kMixed, kAlternative});
  QwiGetMail* g = mail(&server);
  EXPECT_EQ(set(g, "getsummary", I(1)), 68);
  EXPECT_EQ(status(g), (std::vector<int32_t>{0, net::kNetAssert}));
  // Without a connection the count fails, and so does the table.
  EXPECT_EQ(read_int(g, "count"), -1);
  EXPECT_EQ(get(g, "messages"), 68);

  EXPECT_EQ(read_int(g, "open"), 0);
  EXPECT_EQ(status(g), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(read_int(g, "count"), 3);
  ASSERT_EQ(get(g, "messages"), 0);
  const uint8_t* r = buffer.data();
  EXPECT_EQ(r[8], img::kNested);
  EXPECT_EQ(shape(r), (std::vector<uint32_t>{3, 7}));
  // Row 1: from, to, date, subject, size, attachments, id.
  EXPECT_EQ(bytes_of(item(r, 0)), internal("Ann <ann@x.invalid>"));
  EXPECT_EQ(bytes_of(item(r, 1)), internal("bob@y.invalid, \"Doe, Carl\" <carl@z.invalid>"));
  EXPECT_EQ(bytes_of(item(r, 2)), internal("Mon, 1 Jan 2024 10:00:00 +0000"));
  EXPECT_EQ(bytes_of(item(r, 3)), internal("First"));
  EXPECT_EQ(image_type_word(item(r, 4)), kIntScalar);
  EXPECT_EQ(ints(item(r, 4))[0], int32_t(kPlain.size()));
  EXPECT_EQ(image_type_word(item(r, 5)), kBoolScalar);
  EXPECT_EQ(bytes_of(item(r, 6)), internal("uid-1"));
  // Only multipart/mixed counts as having attachments.
  EXPECT_EQ(ints(item(r, 5))[0], 0);
  EXPECT_EQ(uint32_t(ints(item(r, 12))[0]) >> 31, 1u);
  EXPECT_EQ(ints(item(r, 19))[0], 0);
  // The last message is current.
  EXPECT_EQ(read_text(g, "subject"), internal("Alt"));
  EXPECT_EQ(read_text(g, "id"), internal("uid-3"));
  EXPECT_EQ(read_int(g, "size"), int32_t(kAlternative.size()));
  EXPECT_EQ(read_text(g, "replyto"), "");  // "Reply-To" is another field

  EXPECT_EQ(set(g, "getsummary", I(2)), 0);
  EXPECT_EQ(read_text(g, "replyto"), internal("back@x.invalid"));
  EXPECT_EQ(read_text(g, "from"), internal("eve@x.invalid"));
  EXPECT_EQ(read_text(g, "body"), "");  // a summary has no body
  EXPECT_EQ(set(g, "getsummary", I(9)), 68);
  EXPECT_EQ(status(g), (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(read_text(g, "serverreply"), internal("0 no such message"));
  EXPECT_EQ(read_text(g, "id"), internal("-1"));

  EXPECT_EQ(set(g, "deletemessage", I(1)), 0);
  EXPECT_EQ(get(g, "reset"), 0);
  EXPECT_EQ(status(g), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(get(g, "close"), 0);
  EXPECT_EQ(status(g), (std::vector<int32_t>{0, 0}));
  const std::vector<std::string> tail = {"DELE 1", "RSET", "QUIT"};
  const std::vector<std::string> commands = server.commands();
  EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()), tail);

  Pop3TestServer empty({});
  QwiGetMail* e = static_cast<QwiGetMail*>(find("G"));
  EXPECT_EQ(set(e, "host", text("127.0.0.1:" + std::to_string(empty.port()))), 0);
  EXPECT_EQ(read_int(e, "open"), 0);
  ASSERT_EQ(get(e, "messages"), 0);
  EXPECT_EQ(image_type_word(buffer.data()), kCharMatrix);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 7}));
  EXPECT_EQ(get(e, "close"), 0);
}

TEST_F(GetmailObject, AMessageWithItsBodiesAndFilesInThePath) {
  TempDir dir;
  Pop3TestServer server({kMixed, kAlternative});
  QwiGetMail* g = mail(&server);
  EXPECT_EQ(set(g, "path", text(dir.path())), 0);
  EXPECT_EQ(set(g, "getmessage", I(1)), 0);
  EXPECT_EQ(status(g), (std::vector<int32_t>{0, 0}));  // connected for this message only
  EXPECT_EQ(read_text(g, "body"), internal("See file."));
  ASSERT_EQ(get(g, "attachments"), 0);
  ASSERT_EQ(shape(buffer.data()), std::vector<uint32_t>{1});
  // A name that climbs out of the folder is saved inside it.
  const std::string saved = bytes_of(item(buffer.data(), 0));
  EXPECT_EQ(saved, internal(dir.path() + "/_._up.bin"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/_._up.bin"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "up.bin"));

  EXPECT_EQ(set(g, "deleteonread", I(1)), 0);
  EXPECT_EQ(set(g, "getmessage", I(2)), 0);
  EXPECT_EQ(read_text(g, "body"), internal("plain"));
  EXPECT_EQ(read_text(g, "html"), internal("<b>html</b>"));
  ASSERT_EQ(get(g, "attachments"), 0);
  EXPECT_EQ(image_type_word(buffer.data()), kCharVector);
  const std::vector<std::string> expected = {"USER bob", "PASS secret", "LIST 2", "RETR 2", "DELE 2", "QUIT"};
  const std::vector<std::string> commands = server.commands();
  EXPECT_EQ(std::vector<std::string>(commands.end() - 6, commands.end()), expected);
  EXPECT_EQ(read_text(g, "header").find('\n'), std::string::npos);  // CR LF read as CR
}

TEST_F(GetmailObject, TheDotRulesAndTheLineLimit) {
  struct Case {
    std::string body;  // as the server sends it, dots and all
    int rc;
    std::string read;  // "body" as APL reads it (CR LF as CR)
  };
  const Case cases[] = {
      {"..\r\n..x\r\n.\nstill\r\n", 0, ".\r.x\r.\nstill\r"},
      {"a\r\n.\r\nafter\r\n", 0, "a\r"},
      // 1000 bytes before the line feed (the CR among them), and 1001.
      {std::string(999, 'x') + "\r\n", 0, std::string(999, 'x') + "\r"},
      {std::string(1000, 'x') + "\r\n", 68, ""},
  };
  for (const Case& c : cases) {
    Pop3TestServer server({"Subject: dots\r\n\r\n" + c.body}, {}, true);
    QwiGetMail* g = mail(&server);
    EXPECT_EQ(set(g, "getmessage", I(1)), c.rc) << c.body.substr(0, 20);
    EXPECT_EQ(read_text(g, "body"), internal(c.read)) << c.body.substr(0, 20);
    g->DeleteYourself();
  }
}

TEST_F(GetmailObject, AnInterruptEndsAWait) {
  LoopbackServer mute([](Peer& peer) { peer.WaitForClose(); });
  QwiGetMail* g = mail();
  EXPECT_EQ(set(g, "host", text("127.0.0.1:" + std::to_string(mute.port()))), 0);
  ThisInterrupts hook;
  g->engine().SetWaitHook(&hook);
  EXPECT_EQ(set(g, "timeout", I(0)), 0);
  EXPECT_EQ(get(g, "open"), kQwiInterrupt);
  EXPECT_EQ(set(g, "getmessage", I(1)), kQwiInterrupt);
  EXPECT_EQ(status(g), (std::vector<int32_t>{0, EINTR}));
  // A refused connection is a result, not an error.
  EXPECT_EQ(set(g, "host", text("127.0.0.1:" + std::to_string(unused_port()))), 0);
  g->engine().SetWaitHook(nullptr);
  EXPECT_EQ(read_int(g, "open"), 3);
  EXPECT_EQ(status(g), (std::vector<int32_t>{0, ECONNREFUSED}));
}

// The texts of a message come in the charsets it names: bodies by their
// part's content type (UTF-8 when it names none), header values with their
// encoded words decoded (raw bytes as UTF-8); the files saved in a folder
// whose name is not ASCII are named back as the host names them.
TEST_F(GetmailObject, TextsComeInTheirCharsetsAndPathsAsTheHostNamesThem) {
  const std::string message =
      "From: =?UTF-8?B?w4VubiDijbM=?= <ann@x.invalid>\r\n"
      "To: =?iso-8859-1?q?Bj=F6rn?= <b@y.invalid>\r\n"
      "Subject: =?ISO-8859-1?Q?caf=E9?= =?UTF-8?Q?_=E2=8D=B4?= and \xe2\x8e\x95\r\n"
      "Content-Type: multipart/mixed; boundary=A\r\n\r\n"
      "--A\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\nBonjour caf\xe9\r\n"
      "--A\r\nContent-Type: text/html\r\n\r\n<p>\xe2\x8d\xb3 caf\xc3\xa9</p>\r\n"
      "--A\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=f.bin\r\n"
      "\r\nAB\r\n--A--\r\n";
  TempDir dir;
  const std::string folder = dir.path() + "/dossier \u00e9\u2373";
  std::filesystem::create_directory(folder);
  Pop3TestServer server({message});
  QwiGetMail* g = mail(&server);
  EXPECT_EQ(set(g, "path", text(folder)), 0);
  EXPECT_EQ(read_text(g, "path"), apl(folder));
  EXPECT_EQ(set(g, "getmessage", I(1)), 0);
  EXPECT_EQ(read_text(g, "from"), apl("\u00c5nn \u2373 <ann@x.invalid>"));
  EXPECT_EQ(read_text(g, "to"), apl("Bj\u00f6rn <b@y.invalid>"));
  EXPECT_EQ(read_text(g, "subject"), apl("caf\u00e9 \u2374 and \u2395"));
  EXPECT_EQ(read_text(g, "body"), apl("Bonjour caf\u00e9"));
  EXPECT_EQ(read_text(g, "html"), apl("<p>\u2373 caf\u00e9</p>"));
  ASSERT_EQ(get(g, "attachments"), 0);
  ASSERT_EQ(shape(buffer.data()), std::vector<uint32_t>{1});
  EXPECT_EQ(bytes_of(item(buffer.data(), 0)), apl(folder + "/f.bin"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/f.bin"));
}

}  // namespace
}  // namespace zolt::test
