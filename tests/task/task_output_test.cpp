// The task's output step and the terminal session's display of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/tokeniser.h"
#include "support/apltext.h"
#include "support/testkit.h"
#include "task/task_output.h"
#include "task/terminal_sink.h"

namespace zolt::test {
namespace {

struct Collected {
  std::vector<std::string> chunks;
  TaskOutput::Sink sink() {
    return [this](std::span<const uint8_t> c) { chunks.emplace_back(c.begin(), c.end()); };
  }
};

TEST(TaskOutputBuffer, ALineEndDropsTheBlanksThatEndTheLine) {
  Collected got;
  TaskOutput out(got.sink());
  for (char c : std::string("AB   \rC \r  \r")) out.csend(uint8_t(c));
  out.csend(10);
  out.csend(32);
  EXPECT_TRUE(got.chunks.empty());
  out.flush();
  ASSERT_EQ(got.chunks.size(), 1u);
  EXPECT_EQ(got.chunks[0], std::string("AB\rC\r\r\n "));
}

TEST(TaskOutputBuffer, AFullBufferGoesToTheSession) {
  Collected got;
  TaskOutput out(got.sink());
  for (int i = 0; i < 1100; i++) out.csend('X');
  ASSERT_EQ(got.chunks.size(), 2u);
  EXPECT_EQ(got.chunks[0].size(), 512u);
  EXPECT_EQ(out.buffered(), 1100u - 1024u);
  // Blanks that reach past the end of a full buffer still go at the line's
  // end; blanks followed by more of the line are all handed over.
  for (int i = 0; i < 512 - 76 + 20; i++) out.csend(' ');
  out.csend(13);
  out.flush();
  ASSERT_EQ(got.chunks.size(), 3u);
  EXPECT_EQ(got.chunks[2], std::string(76, 'X') + "\r");
  for (int i = 0; i < 600; i++) out.csend(' ');
  out.csend('Y');
  out.csend(13);
  out.flush();
  ASSERT_EQ(got.chunks.size(), 5u);
  EXPECT_EQ(got.chunks[3] + got.chunks[4], std::string(600, ' ') + "Y\r");
  // A flush hands over the blanks of a line that goes on (a prompt's).
  for (char c : std::string("      ")) out.csend(uint8_t(c));
  out.flush();
  EXPECT_EQ(got.chunks.back(), "      ");
}

TEST(TerminalSink, TranslatesToUtf8AndKeepsTheColumnAcrossALineFeed) {
  TerminalSink sink(nullptr);
  itext t = apl("A←⍳3");
  t += {13};
  t += apl("  1");
  t += {10};
  t += apl("^");
  t += {13};
  EXPECT_EQ(sink.translate(std::span<const uint8_t>(t.data(), t.size())), "A←⍳3\n  1\n   ^\n");
}

// A line feed keeps the column as far as a cursor address reaches, and its
// blanks are written only before what is written on the new line; a
// backspace moves back a column; a bell takes none.
TEST(TerminalSink, ALineFeedWritesTheBlanksTheNewLineNeeds) {
  const uint8_t lf = 10, cr = 13, bs = 8, bell = 135;
  struct Case {
    itext in;
    std::string out;
    uint32_t column;
  };
  const Case cases[] = {
      {itext(300, apl("X")[0]) + lf + apl("Y"), std::string(300, 'X') + "\n" + std::string(254, ' ') + "Y", 255},
      {apl("abc") + lf + cr + apl("d"), "abc\n\nd", 1},
      {apl("abc") + lf + lf + apl("d"), "abc\n\n   d", 4},
      {apl("abc") + lf, "abc\n", 3},
      {apl("ab") + bs + apl("c"), "ab\bc", 2},
      {apl("abc") + lf + bs + apl("d"), "abc\n  d", 3},
      {itext(1, bs) + apl("a"), "a", 1},
      {apl("ab") + bell + apl("c"), "ab\ac", 3},
  };
  for (const Case& c : cases) {
    TerminalSink sink(nullptr);
    EXPECT_EQ(sink.translate(std::span<const uint8_t>(c.in.data(), c.in.size())), c.out) << uni(c.in);
    EXPECT_EQ(sink.column(), c.column) << uni(c.in);
  }
  // Output that goes on in pieces, and a line typed on the new line: the
  // blanks go before the first of them and only once.
  TerminalSink sink(nullptr);
  const itext a = apl("ab") + lf;
  EXPECT_EQ(sink.translate(std::span<const uint8_t>(a.data(), a.size())), "ab\n");
  EXPECT_EQ(sink.take_pad(), "  ");
  EXPECT_EQ(sink.take_pad(), "");
  const itext b = apl("c");
  EXPECT_EQ(sink.translate(std::span<const uint8_t>(b.data(), b.size())), "c");
  EXPECT_EQ(sink.column(), 3u);
}

class TerminalSession : public WsTest {
 protected:
  TerminalSession() : out_(TaskOutput::Sink([this](std::span<const uint8_t> c) {
                         text_ += sink_.translate(c);
                       })) {
    out_.attach(w_.task());
  }
  TerminalSink sink_{nullptr};
  std::string text_;
  TaskOutput out_;
};

TEST_F(TerminalSession, ALexicalErrorShowsItsCaretUnderThePlace) {
  const itext line = apl("      X←1 ∇");
  EXPECT_THROW(lexcal(line.data(), uint32_t(line.size()), ws), LexResume);
  out_.flush();
  // The echo stops at the place of the error; a line feed keeps the column.
  EXPECT_EQ(text_, "DEFN ERROR\n      X←1 \n          ^\n");
}

TEST_F(TerminalSession, FoldedOutputLosesTheBlanksBeforeTheFold) {
  for (int i = 0; i < 79; i++) cdisp(apl("X")[0], ws);
  cdisp(32, ws);
  cdisp(apl("Y")[0], ws);
  cdisp(13, ws);
  out_.flush();
  EXPECT_EQ(text_, std::string(79, 'X') + "\n      Y\n");
}

}  // namespace
}  // namespace zolt::test
