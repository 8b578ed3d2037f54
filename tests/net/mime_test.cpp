// Header fields, parameters, content types, MIME parts written and parsed,
// and the file-name parameters of attachments.
#include <gtest/gtest.h>

#include "net/attachment_parts.h"
#include "net/header_fields.h"
#include "net/mime_parse.h"
#include "net/mime_part.h"

namespace zolt::net {
namespace {

// Names are compared without regard to case. A continuation line is joined with one blank, whether
// it began with a tab or with five blanks.
TEST(HeaderFields, FindFieldTakesTheFirstAndJoinsContinuations) {
  const std::string header =
      "Content-type: text/html\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\nSubject: one\r\n\ttwo\r\n     three\r\nX: y";
  EXPECT_EQ(FindField(header, "Content-Type"), "text/html");
  EXPECT_EQ(FindField(header, "Set-Cookie"), "a=1");
  EXPECT_EQ(FindField(header, "Subject"), "one two three");
  EXPECT_EQ(FindField(header, "X"), "y");
  // Content is only the beginning of Content-type, and a name has to match up to its colon.
  EXPECT_FALSE(FindField(header, "Content"));
  EXPECT_FALSE(FindField(header, "Reply-To"));
  // The hyphen counts as part of the name, so ReplyTo and Reply-To are two different fields. The
  // lines here end with a bare LF, which is accepted too.
  EXPECT_EQ(FindField("ReplyTo: a@b\nReply-To: c@d", "ReplyTo"), "a@b");
  EXPECT_EQ(FindField("Reply-To: c@d", "ReplyTo"), std::nullopt);
}

TEST(HeaderFields, LongLinesFoldAtABlankBeforeColumn60) {
  std::string out;
  AddFieldToBuffer(out, "Subject", "short");
  EXPECT_EQ(out, "Subject: short\r\n");
  out.clear();
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron";
  AddFieldToBuffer(out, "Subject", words);
  // The first line is 59 characters long with its field name; kappa would bring it to 65. The
  // blank at the fold is replaced by a CRLF and five blanks.
  EXPECT_EQ(out,
            "Subject: alpha beta gamma delta epsilon zeta eta theta iota\r\n"
            "     kappa lambda mu nu xi omicron\r\n");
  // FindField turns the fold back into one blank, so the value survives being written and read.
  EXPECT_EQ(FindField(out, "Subject"), words);
  out.clear();
  // A fold inside a word would come back as a blank in the value, so the line is left too long
  // instead.
  AddFieldToBuffer(out, "X", std::string(80, 'z'));  // no blank to fold at
  EXPECT_EQ(out, "X: " + std::string(80, 'z') + "\r\n");
}

// The text must begin with the expected value, in either case, and the value must end there. The
// end of the text, a semicolon and a line end all count, but a further letter does not.
TEST(HeaderFields, CheckHeaderString) {
  EXPECT_TRUE(CheckHeaderString("multipart/mixed; boundary=x", "multipart/mixed"));
  EXPECT_TRUE(CheckHeaderString("Multipart/Mixed", "multipart/mixed"));
  EXPECT_TRUE(CheckHeaderString("base64\r\n", "base64"));
  EXPECT_TRUE(CheckHeaderString("Base64", "base64"));
  EXPECT_FALSE(CheckHeaderString("base64x", "base64"));
  EXPECT_FALSE(CheckHeaderString("multipart/mixedx", "multipart/mixed"));
  EXPECT_FALSE(CheckHeaderString("multipart/alternative", "multipart/mixed"));
  // An empty expected value still needs an ending after it, and the blank serves as one.
  EXPECT_TRUE(CheckHeaderString(" x", ""));
}

TEST(HeaderFields, ReadParameterAtWordStarts) {
  EXPECT_EQ(ReadParameter("attachment; filename=report.txt", "filename", 1000), "report.txt");
  EXPECT_EQ(ReadParameter("attachment;filename=\"x y\"", "filename", 1000), "x y");
  // The name is found only at the start of a word, so filename inside myfilename does not count.
  EXPECT_EQ(ReadParameter("attachment; myfilename=z", "filename", 1000), std::nullopt);
  EXPECT_EQ(ReadParameter("attachment; FileName = \"a\"", "filename", 1000), "a");
  // A parameter without a value gives an empty string, which differs from the nullopt of a missing
  // parameter.
  EXPECT_EQ(ReadParameter("attachment; filename=", "filename", 1000), "");
  // The limit works like the size of a C buffer that keeps one place for the ending zero: 4 leaves
  // room for three characters.
  EXPECT_EQ(ReadParameter("attachment; filename=abcdef", "filename", 4), "abc");
  EXPECT_EQ(ReadParameter("attachment; filename=\"unterminated", "filename", 1000), "unterminated");
  // A backslash inside quotes protects the next character, so the quote after it does not end the
  // value.
  EXPECT_EQ(ReadParameter("attachment; filename=\"a\\\"b\"", "filename", 1000), "a\"b");
  // Without quotes the value ends at the semicolon.
  EXPECT_EQ(ReadParameter("a; filename=x;y", "filename", 1000), "x");
}

TEST(MimePart, SetContentTypeTakesTheBoundaryOut) {
  MimePart p;
  p.SetContentType("multipart/mixed; boundary=\"b1\"");
  // The boundary is cut out of the type and kept apart, while the semicolon and blank before it
  // remain.
  EXPECT_EQ(p.GetContentType(), "multipart/mixed; ");
  EXPECT_EQ(p.GetBoundary(), "b1");
  EXPECT_TRUE(p.IsMIME());
  p.SetContentType("Multipart/Alternative; BOUNDARY=abc/def; x=1");
  // An unquoted boundary ends at the slash, so abc/def gives abc. What follows the boundary, here
  // x=1, is dropped from the type too.
  EXPECT_EQ(p.GetBoundary(), "abc");
  EXPECT_EQ(p.GetContentType(), "Multipart/Alternative; ");
  // An unterminated quoted boundary ends with its text.
  p.SetContentType("multipart/mixed; boundary=\"open");
  EXPECT_EQ(p.GetBoundary(), "open");
  // A boundary parameter on a type that is not multipart stays in it.
  MimePart q;
  q.SetContentType("text/plain; boundary=zz");
  EXPECT_EQ(q.GetContentType(), "text/plain; boundary=zz");
  EXPECT_EQ(q.GetBoundary(), "");
  MimePart empty;
  empty.SetContentType("");
  EXPECT_EQ(empty.GetContentType(), kDefaultTextType);
  EXPECT_TRUE(empty.IsMIME());
  MimePart parent;
  // A part that was given no type becomes multipart/mixed when it receives its first child.
  parent.AddPart(MimePart());
  EXPECT_EQ(parent.GetContentType(), "multipart/mixed");
}

TEST(MimePart, WritesNestedPartsWithTheirDepthsBoundaries) {
  MimePart leaf;
  leaf.SetContentType("application/octet-stream");
  leaf.encoding = "base64";
  leaf.disposition = "attachment";
  // The body is already Base64 text. The encoding field only names it in the header, and the body
  // is written as it stands.
  leaf.body = "QQ==\r\n";
  MimePart container;
  container.SetContentType("multipart/appledouble");
  container.AddPart(leaf);
  MimePart top;
  top.AddPart(container);
  std::string out;
  // The number is the depth at which the boundaries begin: top separates its parts with number 0
  // and the container inside uses number 1. Nested boundaries must differ, or an inner line would
  // end the outer part.
  top.WriteBody(out, 0);
  EXPECT_EQ(out,
            "\r\n--==_Boundary-0_==\r\n"
            "Content-Type: multipart/appledouble;\r\n     boundary=\"==_Boundary-1_==\"\r\n"
            "\r\n"
            "\r\n--==_Boundary-1_==\r\n"
            "Content-Type: application/octet-stream\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment\r\n"
            "\r\n"
            "QQ==\r\n"
            "\r\n--==_Boundary-1_==--\r\n"
            "\r\n--==_Boundary-0_==--\r\n");
  // What is written parses back into the same tree.
  std::string message = "Content-Type: multipart/mixed; boundary=\"==_Boundary-0_==\"\r\n\r\n" + out;
  // WriteBody writes no header for top itself, so the message read here has one put in front,
  // naming the boundary of depth 0.
  const MimePart back = ParseMimeMessage(message);
  ASSERT_EQ(back.Parts().size(), 1u);
  ASSERT_EQ(back.Parts()[0].Parts().size(), 1u);
  EXPECT_EQ(back.Parts()[0].GetBoundary(), "==_Boundary-1_==");
  // Two line ends stand before the boundary line. The second belongs to the boundary and the first
  // to the body, so the body comes back with its own.
  EXPECT_EQ(back.Parts()[0].Parts()[0].body, "QQ==\r\n");
  EXPECT_EQ(back.Parts()[0].Parts()[0].GetContentType(), "application/octet-stream");
}

TEST(MimeParse, HeaderBodyAndParts) {
  const MimePart plain = ParseMimeMessage("Subject: s\r\nFrom: f\r\n\r\nline 1\r\nline 2\r\n");
  // The line end of the last field is not part of the header, but the body keeps all of its line
  // ends.
  EXPECT_EQ(plain.header, "Subject: s\r\nFrom: f");
  EXPECT_EQ(plain.body, "line 1\r\nline 2\r\n");
  EXPECT_EQ(plain.GetContentType(), "");
  // A message that begins with an empty line has an empty header.
  EXPECT_EQ(ParseMimeMessage("\r\nbody only").body, "body only");
  // Text that holds no field is taken as body, whereas a field without a blank line after it, as
  // in the next check, is taken as header.
  EXPECT_EQ(ParseMimeMessage("no header at all").body, "no header at all");
  EXPECT_EQ(ParseMimeMessage("Subject: header only").header, "Subject: header only");

  // The lines end with a bare LF, and there is text before the first boundary and after the last.
  // Neither of those texts becomes a part, and the line end before a boundary is not counted as
  // body.
  const MimePart multi = ParseMimeMessage(
      "Content-Type: multipart/alternative; boundary=B\n\npreamble\n--B\nContent-Type: text/plain\n\nplain\n"
      "--B\nContent-Type: text/html\n\n<p>html</p>\n--B--\nepilogue\n");
  ASSERT_EQ(multi.Parts().size(), 2u);
  EXPECT_EQ(multi.Parts()[0].body, "plain");
  EXPECT_EQ(multi.Parts()[1].body, "<p>html</p>");
  EXPECT_EQ(multi.Parts()[1].GetContentType(), "text/html");
  // Without its closing line the last part runs to the end.
  const MimePart open = ParseMimeMessage("Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n\r\nrest");
  ASSERT_EQ(open.Parts().size(), 1u);
  EXPECT_EQ(open.Parts()[0].body, "rest");
}

TEST(MimeParse, DeepNestingStopsAtItsLimit) {
  std::string text;
  // Each level opens a boundary of its own and never closes it, so every level lies inside the one
  // before.
  for (int i = 0; i < 200; ++i) text += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" +
                                         std::to_string(i) + "\r\n";
  const MimePart top = ParseMimeMessage(text);
  int depth = 0;
  // The walk follows the first child and counts the parts that have children, which is the nesting
  // the parser accepted.
  for (const MimePart* p = &top; !p->Parts().empty(); p = &p->Parts()[0]) ++depth;
  EXPECT_EQ(depth, kMaxMimeDepth);
}

TEST(FileNameParameter, QuotedEscapedAndExtended) {
  EXPECT_EQ(FileNameParameter("name", "Notes"), "name=\"Notes\"");
  // A percent sign stays as it is in the quoted form; only the extended form encodes with it.
  EXPECT_EQ(FileNameParameter("filename", "%a b.pdf"), "filename=\"%a b.pdf\"");
  // CR and LF are removed, and the quote and the backslash are escaped. The name can therefore
  // neither end the quoted value nor start a header line of its own.
  EXPECT_EQ(FileNameParameter("name", "x\"\r\nBcc: evil@x\\"), "name=\"x\\\"Bcc: evil@x\\\\\"");
  // Characters outside ASCII lead to the extended form, in which the blank becomes %20. The
  // literal is split before the e because \x would otherwise take that letter as another hex
  // digit.
  EXPECT_EQ(FileNameParameter("filename", "Gr\xc3\xbc\xc3\x9f" "e 1.txt"),
            "filename*=UTF-8''Gr%C3%BC%C3%9Fe%201.txt");
  // What is written reads back.
  EXPECT_EQ(ReadParameter("attachment; " + FileNameParameter("filename", "a\"b\\c"), "filename", 1000), "a\"b\\c");
}

}  // namespace
}  // namespace zolt::net
