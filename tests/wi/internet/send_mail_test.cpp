// The Sendmail object through its ⎕WI requests against a loopback SMTP
// server: a new object, its fields with their limits, the list of files to
// attach in every form APL gives it, "host" with a port, the commands and
// the message a send makes, the answers 5 (line breaks in a field, APL
// symbols in the body), the status forms of a connection made by "open" or
// by the send itself, and a wait ended by the user.
#include <fstream>

#include "host/arg_helpers.h"
#include "net/base64.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"
#include "wi/internet/mail_http_kit.h"
#include "wi/internet/qwi_send_mail.h"

namespace zolt::test {
namespace {

// A character matrix of rows of one width, typed in APL.
Image char_matrix(const std::vector<std::string>& rows) {
  const uint32_t width = rows.empty() ? 10 : uint32_t(rows[0].size());
  Image image(img::round4(20 + rows.size() * width), 0);
  img::wr32(image.data() + 4, uint32_t(image.size()));
  image[8] = img::kChar;
  img::wr16(image.data() + 10, 8);
  img::wr32(image.data() + 12, uint32_t(rows.size()));
  img::wr32(image.data() + 16, width);
  for (size_t r = 0; r < rows.size(); ++r) {
    const Text t = typed(rows[r]);
    std::copy(t.begin(), t.end(), image.begin() + long(20 + r * width));
  }
  return image;
}
Image char_scalar(const std::string& c) {
  Image image(16, 0);
  img::wr32(image.data() + 4, 16);
  image[8] = img::kChar;
  image[12] = typed(c)[0];
  return image;
}
Image enclosed(const Image& item) { return nested_image({item}, {}); }

class SendmailObject : public ControlFixture {
 protected:
  QwiSendMail* mail(const std::string& name = "M") {
    EXPECT_EQ(make(name, "Sendmail"), 0);
    return static_cast<QwiSendMail*>(find(name));
  }
  // Aimed at the server, from one sender to one recipient with a body.
  QwiSendMail* aimed(const SmtpTestServer& server) {
    QwiSendMail* m = mail();
    EXPECT_EQ(set(m, "host", text("127.0.0.1:" + std::to_string(server.port()))), 0);
    EXPECT_EQ(set(m, "from", text("me@here.invalid")), 0);
    EXPECT_EQ(set(m, "to", text("you@there.invalid")), 0);
    EXPECT_EQ(set(m, "body", text("Hello.")), 0);
    return m;
  }
  std::string read_text(QwiObj* o, const std::string& property) {
    EXPECT_EQ(get(o, property), 0) << property;
    return bytes_of(buffer.data());
  }
  std::vector<int32_t> status(QwiObj* o) {
    EXPECT_EQ(get(o, "status"), 0);
    return got_ints();
  }
  // The list of files as read back, each name in the font code.
  std::vector<std::string> files(QwiObj* o) {
    EXPECT_EQ(get(o, "attachments"), 0);
    std::vector<std::string> out;
    if (buffer[8] == img::kChar) return out;
    for (uint32_t i = 0; i < img::rd32(buffer.data() + 12); ++i) out.push_back(bytes_of(item(buffer.data(), i)));
    return out;
  }
};

TEST_F(SendmailObject, ANewObjectAndItsFields) {
  QwiSendMail* m = mail();
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(read_int(m, "timeout"), 120000);
  EXPECT_EQ(read_text(m, "serverreply"), internal("0 "));
  ASSERT_EQ(get(m, "attachments"), 0);
  EXPECT_EQ(image_type_word(buffer.data()), kCharVector);  // an empty text, not an empty nest
  EXPECT_EQ(img::rd32(buffer.data() + 12), 0u);
  for (auto [set_to, reads] : {std::pair{1, 1000}, {1000, 1000}, {1001, 2000}, {0, 0}}) {
    EXPECT_EQ(set(m, "timeout", I(set_to)), 0);
    EXPECT_EQ(read_int(m, "timeout"), reads) << set_to;
  }
  // The largest time-out reads back whole; a larger one, whose seconds × 1000
  // would pass 32 bits, is refused and changes nothing.
  ASSERT_EQ(set(m, "timeout", I(2147483000)), 0);
  EXPECT_EQ(read_int(m, "timeout"), 2147483000);
  for (int32_t beyond : {2147483001, 2147483647}) {
    EXPECT_EQ(set(m, "timeout", I(beyond)), 12) << beyond;
    EXPECT_EQ(read_int(m, "timeout"), 2147483000) << beyond;
  }
  ASSERT_EQ(set(m, "timeout", I(0)), 0);
  // Texts read back as set; the body's CR LF pairs read as CR.
  for (const char* f : {"host", "user", "password", "from", "to", "cc", "bcc", "replyto", "subject"}) {
    EXPECT_EQ(set(m, f, text(std::string(f) + "⍴")), 0) << f;
    EXPECT_EQ(read_text(m, f), bytes_of(text(std::string(f) + "⍴").data())) << f;
  }
  EXPECT_EQ(set(m, "body", text("a\r\nb\rc")), 0);
  EXPECT_EQ(read_text(m, "body"), bytes_of(text("a\rb\rc").data()));
  EXPECT_EQ(m->engine().GetBody(), "a\r\nb\rc");
  // Short fields take 999 characters, the lists and the body any number.
  for (const char* f : {"host", "user", "password", "from", "replyto", "subject"}) {
    EXPECT_EQ(set(m, f, text(std::string(999, 'a'))), 0) << f;
    EXPECT_EQ(set(m, f, text(std::string(1000, 'b'))), 20) << f;
    EXPECT_TRUE(read_text(m, f) == internal(std::string(999, 'a'))) << f;
  }
  for (const char* f : {"to", "cc", "bcc", "body"}) EXPECT_EQ(set(m, f, text(std::string(5000, 'c'))), 0) << f;
  for (const char* f : {"from", "to", "body"}) EXPECT_EQ(set(m, f, I(1)), 12) << f;
  EXPECT_EQ(set(m, "status", V({0, 0})), 12);
  // The methods take no argument.
  for (const char* f : {"status", "serverreply"}) EXPECT_EQ(set(m, f, I(1)), 12) << f;

  // "clear" empties the message and keeps host and time-out.
  EXPECT_EQ(set(m, "attachments", text("x")), 0);
  EXPECT_EQ(get(m, "clear"), 0);
  for (const char* f : {"from", "to", "cc", "bcc", "replyto", "subject", "body"})
    EXPECT_EQ(read_text(m, f), "") << f;
  EXPECT_TRUE(files(m).empty());
  EXPECT_TRUE(read_text(m, "host") == internal(std::string(999, 'a')));
  EXPECT_EQ(read_int(m, "timeout"), 0);
}

TEST_F(SendmailObject, TheFilesToAttachInEveryForm) {
  QwiSendMail* m = mail();
  struct Case {
    const char* what;
    Image value;
    int rc;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"a vector split at each CR", text("a\rb\r"), 0, {"a", "b", ""}},
      {"one name", text("/tmp/x y"), 0, {"/tmp/x y"}},
      {"an enclosed vector", enclosed(text("p\rq")), 0, {"p", "q"}},
      {"matrix rows, blanks kept", char_matrix({"first     ", "second    "}), 0, {"first     ", "second    "}},
      {"a nested vector", List({text("one"), text("two")}), 0, {"one", "two"}},
      {"an empty vector", text(""), 0, {}},
      {"an empty numeric vector", integer_image({}), 0, {}},
      {"a matrix of no rows", char_matrix({}), 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(m, "attachments", text("old")), 0);
    EXPECT_EQ(set(m, "attachments", c.value), c.rc) << c.what;
    EXPECT_EQ(m->engine().GetAttachments(), c.files) << c.what;
  }
  // A piece over 999 characters is cut; a matrix row over 1023.
  EXPECT_EQ(set(m, "attachments", text(std::string(1200, 'a') + "\rb")), 0);
  EXPECT_EQ(m->engine().GetAttachments(), (std::vector<std::string>{std::string(999, 'a'), "b"}));
  EXPECT_EQ(set(m, "attachments", char_matrix({std::string(1100, 'r')})), 0);
  EXPECT_EQ(m->engine().GetAttachments(), std::vector<std::string>{std::string(1023, 'r')});
  // Names are host paths (UTF-8), and read back.
  EXPECT_EQ(set(m, "attachments", List({text("⍴.txt"), text("b")})), 0);
  EXPECT_EQ(files(m), (std::vector<std::string>{bytes_of(text("⍴.txt").data()), internal("b")}));

  // Refused forms keep the old list.
  const Case refused[] = {
      {"a character scalar", char_scalar("a"), 12, {}},
      {"an enclosed number", enclosed(V({1, 2})), 12, {}},
      {"numbers", V({1, 2}), 12, {}},
      {"a nested item that is a number", List({text("a"), I(2)}), 12, {}},
      {"a nested item too long", List({text("a"), text(std::string(1000, 'z'))}), 20, {}},
      {"a nested item that is a matrix", List({text("a"), char_matrix({"ab", "cd"})}), 16, {}},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(set(m, "attachments", text("old")), 0);
    EXPECT_EQ(set(m, "attachments", c.value), c.rc) << c.what;
    EXPECT_EQ(m->engine().GetAttachments(), std::vector<std::string>{"old"}) << c.what;
  }
}

TEST_F(SendmailObject, ASendWithItsCommandsAndAnAttachment) {
  TempDir dir;
  std::ofstream(dir.file("data.bin"), std::ios::binary) << std::string("\0\1\2\r\n\xff", 6);
  SmtpTestServer server;
  QwiSendMail* m = aimed(server);
  EXPECT_EQ(set(m, "to", text("a@x.invalid, b@y.invalid")), 0);
  EXPECT_EQ(set(m, "bcc", text("hidden@z.invalid")), 0);
  EXPECT_EQ(set(m, "subject", text("Report")), 0);
  EXPECT_EQ(set(m, "replyto", text("back@here.invalid")), 0);
  EXPECT_EQ(set(m, "attachments", text(dir.file("data.bin"))), 0);
  EXPECT_EQ(read_int(m, "sendmessage"), 0);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, 0}));  // connected for this send only
  const std::vector<std::string> commands = server.commands();
  ASSERT_EQ(commands.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end()),
            (std::vector<std::string>{"RSET", "MAIL FROM:<me@here.invalid>", "RCPT TO:<a@x.invalid>",
                                      "RCPT TO:<b@y.invalid>", "RCPT TO:<hidden@z.invalid>", "DATA", "QUIT"}));
  ASSERT_EQ(server.messages().size(), 1u);
  const std::string text_sent = server.messages()[0];
  const size_t to = text_sent.find("To: "), from = text_sent.find("From: "), subject = text_sent.find("Subject: "),
               reply = text_sent.find("ReplyTo: back@here.invalid\r\n");
  EXPECT_LT(to, from);
  EXPECT_LT(from, subject);
  EXPECT_LT(subject, reply);
  EXPECT_EQ(text_sent.find("hidden"), std::string::npos);
  // The file's data part decodes back to the file.
  const size_t data = text_sent.find("name=\"data.bin\"");
  ASSERT_NE(data, std::string::npos);
  const size_t start = text_sent.find("\r\n\r\n", data) + 4;
  const std::string encoded = text_sent.substr(start, text_sent.find("\r\n--", start) - start);
  EXPECT_EQ(net::Base64Decode(encoded), std::string("\0\1\2\r\n\xff", 6));
  EXPECT_EQ(read_text(m, "serverreply"), internal("221 bye"));

  // A second send carries the one attachment again, not two.
  EXPECT_EQ(read_int(m, "sendmessage"), 0);
  ASSERT_EQ(server.messages().size(), 2u);
  const std::string second = server.messages()[1];
  size_t parts = 0;
  for (size_t at = second.find("multipart/appledouble"); at != std::string::npos;
       at = second.find("multipart/appledouble", at + 1))
    ++parts;
  EXPECT_EQ(parts, 1u);

  // A file that cannot be read: 3, the host's error, nothing sent.
  EXPECT_EQ(set(m, "attachments", text(dir.file("missing"))), 0);
  EXPECT_EQ(read_int(m, "sendmessage"), 3);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, -43}));
  EXPECT_EQ(server.messages().size(), 2u);
}

TEST_F(SendmailObject, MessagesThatCannotGoAnswer5AndSendNothing) {
  SmtpTestServer server;
  struct Case {
    const char* field;
    std::string value;
  };
  // Line breaks typed in APL (CR, LF) in a field that goes into a command or
  // a header line; an empty sender; 101 recipients; an APL symbol or a line
  // over 1000 characters in the body; no body.
  std::string many;
  for (int i = 0; i < 101; ++i) many += (i ? "," : "") + std::string("r") + std::to_string(i) + "@x.invalid";
  const Case cases[] = {
      {"from", "me@here.invalid\rRCPT TO:<x@y.invalid>"}, {"to", "you@there.invalid\nBcc: x@y.invalid"},
      {"cc", "c@x.invalid\r\nX: 1"}, {"subject", "Hi\rBcc: x@y.invalid"}, {"replyto", "r@x.invalid\nX: 1"},
      {"bcc", "b@x.invalid\rDATA"}, {"from", ""}, {"to", many}, {"body", "a ⍴ b"},
      {"body", std::string(1001, 'l')}, {"body", ""},
  };
  for (const Case& c : cases) {
    QwiSendMail* m = aimed(server);
    EXPECT_EQ(set(m, c.field, text(c.value)), 0) << c.field;
    EXPECT_EQ(read_int(m, "sendmessage"), 5) << c.field << ": " << c.value;
    EXPECT_EQ(status(m), (std::vector<int32_t>{0, 0})) << c.field;
    m->DeleteYourself();
  }
  EXPECT_EQ(server.connections(), 0);
  // A body of 1000 characters in a line and no other fault goes.
  QwiSendMail* m = aimed(server);
  EXPECT_EQ(set(m, "body", text(std::string(1000, 'l') + "\r" + "next")), 0);
  EXPECT_EQ(read_int(m, "sendmessage"), 0);
}

TEST_F(SendmailObject, StatusFormsOfOpenAndOfASend) {
  SmtpTestServer server(Replies{{"MAIL", "550 sender refused"}});
  QwiSendMail* m = aimed(server);
  // On a connection made by "open": 3, status 1 ¯1, the refusal kept.
  EXPECT_EQ(read_int(m, "open"), 0);
  EXPECT_EQ(status(m), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(read_int(m, "sendmessage"), 3);
  EXPECT_EQ(status(m), (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(read_text(m, "serverreply"), internal("550 sender refused"));
  // "clear" keeps the connection.
  EXPECT_EQ(get(m, "clear"), 0);
  EXPECT_EQ(status(m)[0], 1);
  EXPECT_EQ(get(m, "close"), 0);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, 0}));
  // Without "open", the send's own connection ends with QUIT.
  EXPECT_EQ(get(m, "clear"), 0);
  EXPECT_EQ(set(m, "from", text("me@here.invalid")), 0);
  EXPECT_EQ(set(m, "to", text("you@there.invalid")), 0);
  EXPECT_EQ(set(m, "body", text("x")), 0);
  EXPECT_EQ(read_int(m, "sendmessage"), 3);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(read_text(m, "serverreply"), internal("221 bye"));
  // "close" when not connected leaves the error number.
  EXPECT_EQ(get(m, "close"), 0);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, -1}));

  // Nothing listens: "open" answers 3 with the system's reason.
  EXPECT_EQ(set(m, "host", text("127.0.0.1:" + std::to_string(unused_port()))), 0);
  EXPECT_EQ(read_int(m, "open"), 3);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, ECONNREFUSED}));
  // An interrupt ends a wait with INTERRUPT.
  LoopbackServer mute([](Peer& peer) { peer.WaitForClose(); });
  ThisInterrupts hook;
  m->engine().SetWaitHook(&hook);
  EXPECT_EQ(set(m, "host", text("127.0.0.1:" + std::to_string(mute.port()))), 0);
  EXPECT_EQ(get(m, "open"), kQwiInterrupt);
  EXPECT_EQ(get(m, "sendmessage"), kQwiInterrupt);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, EINTR}));
}

TEST_F(SendmailObject, HostTakesAPortAfterAColon) {
  QwiSendMail* m = mail();
  struct Case {
    const char* host;
    const char* name;
    int port;
  };
  const Case cases[] = {
      {"mail.invalid", "mail.invalid", 25},   {"mail.invalid:2525", "mail.invalid", 2525},
      {"127.0.0.1:1", "127.0.0.1", 1},        {"h:65535", "h", 65535},
      {"h:65536", "h:65536", 25},             {"h:0", "h:0", 25},
      {"h:", "h:", 25},                       {"h:12x", "h:12x", 25},
      {"::1", "::1", 25},                     {"", "", 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(m, "host", text(c.host)), 0);
    EXPECT_EQ(m->engine().GetMailHost(), c.name) << c.host;
    EXPECT_EQ(m->engine().GetPort(), c.port) << c.host;
    EXPECT_EQ(read_text(m, "host"), internal(c.host));
  }
}

// Texts go to the network in UTF-8, and a file whose name is not ASCII is
// found by that name and attached under it (its name's UTF-8 encoded in
// the part's parameter).
TEST_F(SendmailObject, TextsAndFileNamesGoOutInUtf8) {
  TempDir dir;
  const std::string file = dir.file("caf\u00e9 \u2373.txt");
  std::ofstream(file, std::ios::binary) << "abc";
  SmtpTestServer server;
  QwiSendMail* m = aimed(server);
  EXPECT_EQ(set(m, "subject", text("Caf\u00e9 \u2374")), 0);
  EXPECT_EQ(m->engine().GetSubject(), "Caf\u00e9 \u2374");
  EXPECT_EQ(set(m, "attachments", text(file)), 0);
  EXPECT_EQ(m->engine().GetAttachments(), std::vector<std::string>{file});
  EXPECT_EQ(read_int(m, "sendmessage"), 0);
  EXPECT_EQ(status(m), (std::vector<int32_t>{0, 0}));
  ASSERT_EQ(server.messages().size(), 1u);
  const std::string sent = server.messages()[0];
  EXPECT_NE(sent.find("Subject: Caf\u00e9 \u2374\r\n"), std::string::npos) << sent;
  // The leaf in its parameter's UTF-8 form.
  EXPECT_NE(sent.find("name*=UTF-8''caf%C3%A9%20%E2%8D%B3.txt"), std::string::npos) << sent;
}

}  // namespace
}  // namespace zolt::test
