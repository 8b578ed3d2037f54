// The RichEdit object: its style bits, the selection's character attributes
// ("selstyle" checked whole before anything changes, with protected text
// that the user's edits leave alone, "selcolor", "selfont") and paragraph
// attributes ("selalign", "selbullet",
// "selindents", "seltabs"), line arithmetic past the text, the methods,
// events, printing, and saving and loading plain and styled text.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "forms/printer.h"
#include "platform/keys.h"
#include "platform/pane.h"
#include "support/tempdir.h"
#include "task/apl_task.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/style_side_file.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_rich_edit.h"

namespace zolt::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

class RichEdits : public ControlFixture {
 protected:
  QwiRichEdit* make_rich(const std::string& n = "F.R") {
    EXPECT_EQ(make(n, "RichEdit", {text("where"), V({10, 10, 150, 250})}), 0);
    return dynamic_cast<QwiRichEdit*>(find(n));
  }
  std::string text_of(QwiObj* o, const std::string& property = "text") {
    EXPECT_EQ(get(o, property), 0);
    return got_text();
  }
  // The face of each character of the pane.
  static std::vector<int> faces(QwiRichEdit* r) {
    std::vector<int> out;
    for (int i = 0; i < r->edit()->GetTextLen(); ++i) out.push_back(r->edit()->GetTextStyle(i));
    return out;
  }
  // The integer a method with an argument left as the request's result.
  int32_t kept_result() {
    const std::vector<int32_t> v = ints(sys.pending_result.data());
    return v.empty() ? -999 : v[0];
  }
  int32_t method(QwiObj* o, const std::string& name, int32_t n) {
    EXPECT_EQ(set(o, name, I(n)), 0) << name;
    return kept_result();
  }
};

TEST_F(RichEdits, ANewRichEditWrapsWordsWithAVerticalBar) {
  open_form();
  QwiRichEdit* r = make_rich();
  EXPECT_EQ(r->class_number, 29);
  const int32_t style = read_int(r, "style");
  for (int32_t bit : {4, 16, 32, 8192}) EXPECT_TRUE(style & bit) << bit;
  EXPECT_FALSE(style & (1 | 2 | 64 | 1024 | 4096 | 131072));
  EXPECT_TRUE(r->edit()->WordWrap);
  EXPECT_TRUE(r->edit()->SupportsStyledCopy());
  EXPECT_TRUE(r->edit()->SupportsStyledPaste());
  EXPECT_EQ(text_of(r), "");
  EXPECT_EQ(text_of(r, "selalign"), "left");
  EXPECT_EQ(text_of(r, "selbullet"), "none");
}

TEST_F(RichEdits, StyleBitsOfWordWrapAndTheOptionFlags) {
  open_form();
  QwiRichEdit* r = make_rich();
  auto has = [&](int32_t bit) { return (read_int(r, "style") & bit) != 0; };
  ASSERT_EQ(set(r, "style", I(4)), 0);
  EXPECT_FALSE(r->edit()->WordWrap);
  EXPECT_FALSE(has(4) || has(32) || has(8192));
  ASSERT_EQ(set(r, "style", I(36)), 0);
  EXPECT_TRUE(r->edit()->WordWrap);
  EXPECT_TRUE(has(4) && has(32));
  ASSERT_EQ(set(r, "style", I(8192)), 0);
  EXPECT_FALSE(r->edit()->WordWrap);
  EXPECT_TRUE(has(4) && has(8192));
  EXPECT_FALSE(has(32));
  ASSERT_EQ(set(r, "style", I(16 + 64 + 65536 + 131072 + 4096 + 1024 + 2)), 0);
  EXPECT_EQ(read_int(r, "style"), 16 + 64 + 65536 + 131072 + 4096 + 1024 + 2);
  ASSERT_EQ(set(r, "style", I(16)), 0);  // the bar now hides while idle
  EXPECT_EQ(read_int(r, "style"), 16);
  EXPECT_EQ(set(r, "style", text("x")), kQwiDomain);
}

TEST_F(RichEdits, SelStyleChangesOnlyWhatItIsGivenAndChecksEveryNumberFirst) {
  open_form();
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "text", text("hello world")), 0);
  // Italic under "lo wo" first.
  ASSERT_EQ(set(r, "selection", V({3, 5})), 0);
  ASSERT_EQ(set(r, "selstyle", V({-1, 1})), 0);
  ASSERT_EQ(set(r, "selection", V({0, 5})), 0);
  ASSERT_EQ(set(r, "selstyle", V({1, -1, -1, -1, -1})), 0);
  const std::vector<int> want = {1, 1, 1, 3, 3, 2, 2, 2, 0, 0, 0};
  EXPECT_EQ(faces(r), want);
  ASSERT_EQ(get(r, "selstyle"), 0);
  EXPECT_EQ(buffer[8], img::kBool);
  EXPECT_EQ(shape(buffer.data()), std::vector<uint32_t>{5});
  EXPECT_EQ(img::rd32(buffer.data() + 16) >> 27, 0b11000u);  // bold and italic (the last character's)
  // Refused whole: nothing changes.
  struct Case {
    Image value;
    int answer;
  } bad[] = {{V({1, 2}), kQwiDomain},        {V({-2}), kQwiDomain},
             {V({0, 0, 0, 7, 0}), kQwiDomain}, {V({1, 1, 1, 1, 1, 1}), kQwiLength},
             {text("b"), kQwiDomain},          {F(0.5), kQwiDomain}};
  for (const Case& c : bad) {
    EXPECT_EQ(set(r, "selstyle", c.value), c.answer);
    EXPECT_EQ(faces(r), want);
    EXPECT_EQ(text_of(r), "hello world");
  }
  ASSERT_EQ(set(r, "selstyle", V({})), 0);  // no numbers: no change
  EXPECT_EQ(faces(r), want);
  ASSERT_EQ(set(r, "selstyle", V({0, 0, 1})), 0);
  EXPECT_EQ(faces(r), (std::vector<int>{4, 4, 4, 4, 4, 2, 2, 2, 0, 0, 0}));
  // Without a selection the typing style takes it.
  ASSERT_EQ(set(r, "selection", V({11, 0})), 0);
  const int typing = r->edit()->SelAttributes->Style;
  ASSERT_EQ(set(r, "selstyle", I(1)), 0);
  ASSERT_EQ(set(r, "seltext", text("!")), 0);
  EXPECT_EQ(r->edit()->GetTextStyle(11), typing | 1);
}

// The fifth place of "selstyle" protects the selected characters: it reads
// back, and the user's typing, deleting, cutting, pasting, clearing and undo
// leave them as they are; text typed next to them is the user's own; the
// program still changes them, and takes the protection off again.
TEST_F(RichEdits, ProtectedTextRefusesTheUsersEditsButNotTheProgramsAndReadsBackOne) {
  QwiWindow* f = open_form();
  QwiRichEdit* r = make_rich();
  const std::string original = "keep locked free";
  ASSERT_EQ(set(r, "text", text(original)), 0);
  auto selstyle_bits = [&] {
    EXPECT_EQ(get(r, "selstyle"), 0);
    return img::rd32(buffer.data() + 16) >> 27;
  };
  auto select = [&](int32_t start, int32_t length) { ASSERT_EQ(set(r, "selection", V({start, length})), 0); };
  select(5, 6);
  EXPECT_EQ(selstyle_bits(), 0u);
  ASSERT_EQ(set(r, "selstyle", V({1, -1, -1, -1, 1})), 0);
  EXPECT_EQ(selstyle_bits(), 0b10001u);  // bold, protected
  for (int i = 0; i < int(original.size()); ++i)
    EXPECT_EQ(r->edit()->GetTextProtected(i), i >= 5 && i < 11) << i;
  // Other attributes change around the protection and keep it.
  ASSERT_EQ(set(r, "selstyle", V({0, 1})), 0);
  EXPECT_EQ(selstyle_bits(), 0b01001u);

  // The user's edits over, in or into the protected run change nothing.
  host.Click(f->form()->GetMacWindow(), CentreOf(r->control->GetPaneObject()));
  Run();
  select(12, 4);
  ASSERT_EQ(get(r, "copy"), 0);
  struct Edit {
    const char* what;
    int32_t start, length;
    std::function<void()> act;
  };
  auto key = [&](uint8_t vk, char32_t c) {
    return [this, vk, c] {
      host.Key(vk, c);
      Run();
    };
  };
  auto method = [&](const char* name) { return [this, name] { EXPECT_EQ(get(find("F.R"), name), 0) << name; }; };
  const Edit edits[] = {
      {"typing over", 6, 3, key(0, U'x')},          {"typing inside", 7, 0, key(0, U'x')},
      {"backspace", 11, 0, key(kVK_Delete, U'\b')},  {"forward delete", 5, 0, key(kVK_ForwardDelete, 127)},
      {"deleting across", 3, 4, key(kVK_Delete, U'\b')}, {"cut", 3, 4, method("cut")},
      {"paste", 5, 6, method("paste")},              {"paste inside", 8, 0, method("paste")},
      {"clear", 4, 3, method("clear")},
  };
  for (const Edit& e : edits) {
    select(e.start, e.length);
    e.act();
    EXPECT_EQ(text_of(r), original) << e.what;
  }
  // Next to the run the user types text of its own, not protected, which
  // the user can take away again; undo cannot reach into the run.
  select(11, 0);
  key(0, U'z')();
  EXPECT_EQ(text_of(r), "keep lockedz free");
  EXPECT_FALSE(r->edit()->GetTextProtected(11));
  key(kVK_Delete, U'\b')();
  EXPECT_EQ(text_of(r), original);
  select(5, 0);
  key(0, U'a')();
  EXPECT_EQ(text_of(r), "keep alocked free");
  EXPECT_FALSE(r->edit()->GetTextProtected(5));
  EXPECT_TRUE(r->edit()->GetTextProtected(6));
  ASSERT_EQ(get(r, "undo"), 0);
  EXPECT_EQ(text_of(r), original);

  // Copies of protected text are free: pasted, they are the user's.
  select(5, 6);
  ASSERT_EQ(get(r, "copy"), 0);
  select(16, 0);
  ASSERT_EQ(get(r, "paste"), 0);
  EXPECT_EQ(text_of(r), original + "locked");
  for (int i = 16; i < 22; ++i) EXPECT_FALSE(r->edit()->GetTextProtected(i)) << i;
  EXPECT_EQ(r->edit()->GetTextStyle(16), r->edit()->GetTextStyle(5));  // italic as copied
  select(16, 6);
  key(kVK_Delete, U'\b')();
  EXPECT_EQ(text_of(r), original);

  // The program changes protected text; selstyle 0 in the fifth place
  // gives it back to the user.
  select(5, 6);
  ASSERT_EQ(set(r, "seltext", text("open")), 0);
  EXPECT_EQ(text_of(r), "keep open free");
  ASSERT_EQ(set(r, "text", text(original)), 0);
  select(5, 6);
  ASSERT_EQ(set(r, "selstyle", V({-1, -1, -1, -1, 1})), 0);
  ASSERT_EQ(set(r, "selstyle", V({-1, -1, -1, -1, 0})), 0);
  EXPECT_EQ(selstyle_bits() & 1, 0u);
  select(5, 6);
  key(0, U'x')();
  EXPECT_EQ(text_of(r), "keep x free");
}

TEST_F(RichEdits, ParagraphAlignmentBulletsIndentsAndTabs) {
  open_form();
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "text", text("one\rtwo\rthree")), 0);
  ASSERT_EQ(set(r, "selection", V({4, 1})), 0);
  struct Align {
    const char* given;
    const char* reads;
  } aligns[] = {{"CENTRE", "center"}, {"Right", "right"}, {"center", "center"}, {"left", "left"},
                {"centre", "center"}};
  for (const Align& a : aligns) {
    ASSERT_EQ(set(r, "selalign", text(a.given)), 0) << a.given;
    EXPECT_EQ(text_of(r, "selalign"), a.reads) << a.given;
  }
  for (const Image& v : {text("middle"), text(""), I(1), List({text("left")})})
    EXPECT_EQ(set(r, "selalign", v), kQwiDomain);
  EXPECT_EQ(text_of(r, "selalign"), "center");
  // Only the selected paragraph.
  EXPECT_EQ(r->edit()->GetParagraphAlignment(0), kAlignLeft);
  EXPECT_EQ(r->edit()->GetParagraphAlignment(5), kAlignCentre);
  EXPECT_EQ(r->edit()->GetParagraphAlignment(9), kAlignLeft);

  struct Bullet {
    Image value;
    int answer;
    const char* reads;
  } bullets[] = {{text("BULLET"), 0, "bullet"}, {text("none"), 0, "none"}, {I(1), 0, "bullet"},
                 {I(0), 0, "none"},            {I(5), 0, "bullet"},     {text("dot"), kQwiDomain, "bullet"},
                 {F(0.5), kQwiDomain, "bullet"}};
  for (const Bullet& b : bullets) {
    EXPECT_EQ(set(r, "selbullet", b.value), b.answer);
    EXPECT_EQ(text_of(r, "selbullet"), b.reads);
  }

  // The form is in pixels (scale 5): indents and tabs are pixels.
  ASSERT_EQ(set(r, "selindents", V({10, 20, 5})), 0);
  ASSERT_EQ(get(r, "selindents"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{10, 20, 5}));
  EXPECT_EQ(r->edit()->GetParagraphFirstIndent(5), 20);
  EXPECT_EQ(set(r, "selindents", V({1, 2})), kQwiLength);
  EXPECT_EQ(set(r, "selindents", text("abc")), kQwiDomain);
  ASSERT_EQ(set(r, "seltabs", V({30, 60, 90})), 0);
  ASSERT_EQ(get(r, "seltabs"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{30, 60, 90}));
  std::vector<int32_t> many(33, 8);
  EXPECT_EQ(set(r, "seltabs", integer_matrix_image(1, 33, many)), kQwiLength);
  EXPECT_EQ(set(r, "seltabs", integer_matrix_image(1, 32, std::vector<int32_t>(32, 8))), 0);
  ASSERT_EQ(set(r, "seltabs", V({})), 0);
  ASSERT_EQ(get(r, "seltabs"), 0);
  EXPECT_TRUE(got_floats().empty());

  // In character cells (8 pixels across) the numbers are cells.
  ASSERT_EQ(set(r, "scale", I(1)), 0);
  ASSERT_EQ(set(r, "selindents", float_image({1, 2.5, 0.5})), 0);
  EXPECT_EQ(r->edit()->GetParagraphLeftIndent(5), 8);
  EXPECT_EQ(r->edit()->GetParagraphFirstIndent(5), 20);
  ASSERT_EQ(get(r, "selindents"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{1, 2.5, 0.5}));
  ASSERT_EQ(set(r, "seltabs", float_image({2, 4.25})), 0);
  EXPECT_EQ(r->edit()->GetParagraphTabs(5), (std::vector<int32_t>{16, 34}));
}

TEST_F(RichEdits, SelectionColourAndFont) {
  open_form();
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "text", text("colour")), 0);
  ASSERT_EQ(set(r, "selection", V({0, 3})), 0);
  ASSERT_EQ(set(r, "selcolor", V({255, 0, 0})), 0);
  EXPECT_EQ(read_int(r, "selcolor"), 255);
  EXPECT_EQ(r->edit()->GetTextColour(2), 0x0000FFu);
  EXPECT_EQ(r->edit()->GetTextColour(3), 0u);
  ASSERT_EQ(set(r, "selcolor", I(-2)), 0);
  EXPECT_EQ(read_int(r, "selcolor"), 0);
  EXPECT_EQ(set(r, "selcolor", V({300, 0, 0})), kQwiDomain);
  // "selfont" reads in the form of "font"; setting it restyles only the
  // selection.
  ASSERT_EQ(get(r, "selfont"), 0);
  ASSERT_EQ(buffer[8], img::kNested);
  const std::string family = chars(item(buffer.data(), 0));
  ASSERT_EQ(set(r, "selfont", List({text(""), I(20), I(1)})), 0);
  EXPECT_EQ(r->edit()->GetTextStyle(1), 1);
  EXPECT_EQ(r->edit()->GetTextFontPointSize(1), 20);
  EXPECT_NE(r->edit()->GetTextFontPointSize(4), 20);
  ASSERT_EQ(get(r, "selfont"), 0);
  EXPECT_EQ(chars(item(buffer.data(), 0)), family);
  EXPECT_EQ(ints(item(buffer.data(), 2)), std::vector<int32_t>{1});
  // A value "font" refuses is refused alike, the selection unchanged.
  const Image bad_font = List({text("x"), text("big")});
  const int refused = set(r, "font", bad_font);
  EXPECT_NE(refused, 0);
  EXPECT_EQ(set(r, "selfont", bad_font), refused);
  EXPECT_EQ(r->edit()->GetTextFontPointSize(1), 20);
  // rtf is not served either way.
  for (const char* p : {"rtf", "selrtf"}) {
    EXPECT_EQ(get(r, p), kQwiDomain) << p;
    EXPECT_EQ(set(r, p, text("{\\rtf1}")), kQwiDomain) << p;
  }
}

TEST_F(RichEdits, LineArithmeticAnswersMinusOnePastTheText) {
  open_form();
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "style", I(0)), 0);  // no wrap: lines are paragraphs
  ASSERT_EQ(set(r, "text", text("ab\rcde\r")), 0);
  EXPECT_EQ(read_int(r, "linecount"), 2);
  struct Case {
    const char* method;
    int32_t n, answer;
  } cases[] = {
      {"chartoline", 0, 0},  {"chartoline", 4, 1},  {"chartoline", 7, 2},  {"chartoline", 99, 2},
      {"linetochar", 0, 0},  {"linetochar", 1, 3},  {"linetochar", 2, 7},  {"linetochar", 3, -1},
      {"linetochar", -1, -1}, {"linelength", 0, 2}, {"linelength", 1, 3},  {"linelength", 2, 0},
      {"linelength", 3, -1}, {"linelen", 9, -1},    {"linelen", 1, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(method(r, c.method, c.n), c.answer) << c.method << " " << c.n;
  EXPECT_EQ(set(r, "linelength", text("1")), kQwiDomain);
  EXPECT_EQ(set(r, "linelength", V({1, 2})), kQwiDomain);
  // Without a final CR the last line ends the text.
  ASSERT_EQ(set(r, "text", text("x\ryz")), 0);
  EXPECT_EQ(method(r, "linelength", 1), 2);
  EXPECT_EQ(method(r, "linelength", 2), -1);
  ASSERT_EQ(set(r, "text", text("")), 0);
  EXPECT_EQ(method(r, "linelength", 0), 0);
  EXPECT_EQ(method(r, "linelength", 1), -1);
  // The range of lines in view.
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + "\r";
  ASSERT_EQ(set(r, "text", text(lines)), 0);
  ASSERT_EQ(get(r, "range"), 0);
  const std::vector<int32_t> range = got_ints();
  ASSERT_EQ(range.size(), 2u);
  EXPECT_GE(range[1], 3);
  EXPECT_LT(range[1], 60);
}

TEST_F(RichEdits, MethodsOnTheReadRoadAndEvents) {
  QwiWindow* f = open_form();
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "text", text("keep this and that")), 0);
  ASSERT_EQ(set(r, "selection", V({4, 5})), 0);
  ASSERT_EQ(get(r, "clear"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(text_of(r), "keep and that");
  EXPECT_EQ(set(r, "clear", I(1)), kQwiDomain);
  ASSERT_EQ(get(r, "undo"), 0);
  EXPECT_EQ(text_of(r), "keep this and that");

  ASSERT_EQ(r->AddCallback(23, text("C").data()), 0);
  r->HookCallback(23);
  ASSERT_EQ(r->AddCallback(40, text("S").data()), 0);
  r->HookCallback(40);
  drain();
  host.Click(f->form()->GetMacWindow(), CentreOf(r->control->GetPaneObject()));
  Run();
  auto events = queued();
  EXPECT_NE(std::find(events.begin(), events.end(), std::pair<int32_t, int32_t>{40, r->event_handle}), events.end());
  drain();
  host.Key(0, U'z');
  Run();
  events = queued();
  EXPECT_EQ(std::count(events.begin(), events.end(), std::pair<int32_t, int32_t>{23, r->event_handle}), 1);
  EXPECT_FALSE(r->edit()->Modified);
}

TEST_F(RichEdits, PrintingUnderTheNameOrATitle) {
  open_form();
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "text", text("printed\rtext")), 0);
  const size_t before = host.printedJobs.size();
  ASSERT_EQ(get(r, "print"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  ASSERT_EQ(host.printedJobs.size(), before + 1);
  EXPECT_GE(host.printedJobs.back().pages, 1);
  ASSERT_EQ(set(r, "print", text("A title")), 0);
  EXPECT_EQ(host.printedJobs.size(), before + 2);
  EXPECT_EQ(set(r, "print", text(std::string(256, 't'))), kQwiLength);
  EXPECT_EQ(set(r, "print", I(3)), kQwiDomain);
  EXPECT_EQ(text_of(r), "printed\rtext");
}

TEST_F(RichEdits, SavedAndLoadedTextIsByteExact) {
  open_form();
  TempDir dir;
  QwiRichEdit* r = make_rich();
  QwiRichEdit* other = make_rich("F.O");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"lines", "first line\rsecond line"},
      {"CR-only lines", "\r\r\r"},
      {"a final CR", "a\rb\r"},
      {"APL characters", "\u2374\u2373\u2190 \u235D note\r\u2395\u2190'x'"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("plain.txt");
    ASSERT_EQ(set(r, "text", text(c.text)), 0);
    const std::string before = text_of(r);
    ASSERT_EQ(set(r, "save", text(path)), 0) << c.what;
    ASSERT_TRUE(Exists(path)) << c.what;
    EXPECT_FALSE(Exists(StyleSideFilePath(path))) << c.what;
    ASSERT_EQ(set(other, "text", text("old")), 0);
    ASSERT_EQ(set(other, "load", text(path)), 0) << c.what;
    EXPECT_EQ(text_of(other), before) << c.what;
    // Saved again, the file is the same bytes.
    const std::string again = dir.file("again.txt");
    ASSERT_EQ(set(other, "save", List({text(again), I(0)})), 0);
    EXPECT_EQ(Bytes(again), Bytes(path)) << c.what;
  }
  // Plain text is UTF-8 with LF line ends.
  ASSERT_EQ(set(r, "text", text("\u2374\ry")), 0);
  ASSERT_EQ(set(r, "save", text(dir.file("utf8.txt"))), 0);
  const std::string want = "\u2374\ny";
  EXPECT_EQ(Bytes(dir.file("utf8.txt")), std::vector<uint8_t>(want.begin(), want.end()));
}

// A file that holds more characters than the RichEdit's "limit" said "File
// I/O error loading text" (the words for a file not there) and answered
// success. Its load fails as setting such a text does: LENGTH ERROR with
// the line before saying why, the old text kept; a file that much larger
// is refused from its size, the same. Within the limit it loads.
TEST_F(RichEdits, ALoadOfMoreThanTheLimitIsRefusedAsSuchATextIs) {
  open_form();
  TempDir dir;
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "limit", I(10)), 0);
  ASSERT_EQ(set(r, "text", text("old")), 0);
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {{"eleven characters", "abcdefghijk"}, {"eleven of two bytes", std::string(11 * 2 / 2, 'x') + "é"},
               {"larger than four bytes a character", std::string(100, 'z')}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    const std::string path = dir.file("long.txt");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << f.bytes;
    sys.error_line.clear();
    EXPECT_EQ(set(r, "load", text(path)), kQwiLength);
    EXPECT_EQ(sys.error_line, "load: " + path + " holds more characters than the 10 the text can hold");
    EXPECT_EQ(text_of(r), "old");
  }
  sys.error_line.clear();
  EXPECT_EQ(set(r, "text", text("abcdefghijk")), kQwiLength);
  EXPECT_FALSE(sys.error_line.empty());
  const std::string fits = dir.file("fits.txt");
  std::ofstream(fits, std::ios::binary) << "abcdefghij";
  EXPECT_EQ(set(r, "load", text(fits)), 0);
  EXPECT_EQ(text_of(r), "abcdefghij");
}

// The task's interrupt (Ctrl-C) ends a load: INTERRUPT, the old text and
// its styles kept, no change reported; with interrupts off it is not asked.
TEST_F(RichEdits, TheTasksInterruptEndsALoadWithTheOldTextKept) {
  APLTaskLocal task{[](uint32_t) { return std::unique_ptr<WsBlock>(); }};
  open_form();
  TempDir dir;
  QwiRichEdit* r = make_rich();
  r->task = &task;
  ASSERT_EQ(r->AddCallback(23, text("X").data()), 0);
  r->HookCallback(23);
  std::string long_text;
  for (int line = 0; line < 500; ++line) long_text += "line " + std::to_string(line) + " of words that wrap and wrap\n";
  const std::string path = dir.file("long.txt");
  std::ofstream(path, std::ios::binary) << long_text;
  ASSERT_EQ(set(r, "text", text("old\rtext")), 0);
  ASSERT_EQ(set(r, "selection", V({0, 3})), 0);
  ASSERT_EQ(set(r, "selstyle", I(1)), 0);
  drain();
  const std::vector<int> faces_before = faces(r);
  const int32_t lines_before = read_int(r, "linecount");

  task.interrupt_pending = 1;
  EXPECT_EQ(set(r, "load", text(path)), kQwiInterrupt);
  EXPECT_EQ(text_of(r), "old\rtext");
  EXPECT_EQ(faces(r), faces_before);
  EXPECT_EQ(read_int(r, "linecount"), lines_before);
  EXPECT_EQ(sys.Count(), 0);
  task.attention_enabled = 0;
  EXPECT_EQ(set(r, "load", text(path)), 0);
  EXPECT_EQ(r->edit()->GetTextLen(), int(long_text.size()));
  EXPECT_GT(sys.Count(), 0);  // the change reported
  drain();
  task.attention_enabled = 1;
  task.interrupt_pending = 0;
  ASSERT_EQ(set(r, "text", text("again")), 0);
  EXPECT_EQ(set(r, "load", text(path)), 0);
  EXPECT_EQ(r->edit()->GetTextLen(), int(long_text.size()));
  r->task = nullptr;
}

// The task's interrupt takes back a "paste" and a "selstyle" whole
// (INTERRUPT, the text and its faces as they were), and the next edit near
// the start lays out no more lines than in a RichEdit that had neither: the
// paste went through and "selstyle" left the lines waiting for a layout of
// the whole text. A "print" it ends hands no job over, and leaves the
// printer free for the next.
TEST_F(RichEdits, TheTasksInterruptTakesBackAPasteASelstyleAndAPrint) {
  APLTaskLocal task{[](uint32_t) { return std::unique_ptr<WsBlock>(); }};
  open_form();
  QwiRichEdit* r = make_rich();
  QwiRichEdit* twin = make_rich("F.T");
  r->task = &task;
  std::string lines;
  for (int line = 0; line < 400; ++line) lines += "line " + std::to_string(line) + " of words that wrap and wrap\r";
  for (QwiRichEdit* q : {r, twin}) ASSERT_EQ(set(q, "text", text(lines)), 0);
  ASSERT_EQ(set(r, "selection", V({0, 40})), 0);
  ASSERT_EQ(get(r, "copy"), 0);
  ASSERT_EQ(set(r, "selection", V({10, 5})), 0);
  const std::vector<int> faces_before = faces(r);
  const int32_t lines_before = read_int(r, "linecount");
  const size_t jobs = host.printedJobs.size();

  task.interrupt_pending = 1;
  EXPECT_EQ(get(r, "paste"), kQwiInterrupt);
  EXPECT_EQ(set(r, "selstyle", V({1, 1})), kQwiInterrupt);
  EXPECT_EQ(get(r, "print"), kQwiInterrupt);
  EXPECT_EQ(set(r, "print", text("A title")), kQwiInterrupt);
  EXPECT_EQ(host.printedJobs.size(), jobs);
  EXPECT_FALSE(Printer()->IsPrinting());
  task.interrupt_pending = 0;
  EXPECT_TRUE(text_of(r) == lines);
  EXPECT_EQ(faces(r), faces_before);
  EXPECT_EQ(read_int(r, "linecount"), lines_before);
  ASSERT_EQ(get(r, "selection"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{10, 5}));

  std::vector<int64_t> laid_out;
  for (QwiRichEdit* q : {r, twin}) {
    ASSERT_EQ(set(q, "selection", V({3, 0})), 0);
    const int64_t before = q->edit()->LinesLaidOut();
    ASSERT_EQ(set(q, "seltext", text("XY")), 0);
    laid_out.push_back(q->edit()->LinesLaidOut() - before);
  }
  EXPECT_EQ(laid_out[0], laid_out[1]);
  EXPECT_LT(laid_out[1], lines_before / 10);
  ASSERT_EQ(get(r, "print"), 0);
  EXPECT_EQ(host.printedJobs.size(), jobs + 1);
  r->task = nullptr;
}

// A RichEdit of 400 by 600 pixels without word wrap ('style' 80) loads one
// line of a million characters, measuring it once; then 'selection'
// ((N-10) 0) and 'seltext' 'XY' each measure a few pieces of it (16384
// characters a piece), however long the line: each measured the whole
// line, or more, and took seconds on a line of millions.
TEST_F(RichEdits, TheCaretAndTextTypedOnALineOfMillionsOfCharactersCostAFewPieces) {
  constexpr int32_t kLength = 1 << 20;
  constexpr int64_t kFewPieces = 8 * 16384;
  TempDir dir;
  const std::string path = dir.file("line.txt");
  {
    std::string line(std::size_t(kLength), 'a');
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = char('a' + (i * 7919) % 26);
    std::ofstream(path, std::ios::binary) << line;
  }
  open_form("F", 400, 600);
  ASSERT_EQ(make("F.R", "RichEdit", {text("where"), V({0, 0, 400, 600}), text("style"), I(80)}), 0);
  auto* r = dynamic_cast<QwiRichEdit*>(find("F.R"));
  ASSERT_NE(r, nullptr);
  ASSERT_FALSE(r->edit()->WordWrap);
  auto measured = [&](const std::function<void()>& step) {
    const int64_t before = r->edit()->MeasuredCharacters();
    step();
    return r->edit()->MeasuredCharacters() - before;
  };
  ASSERT_FALSE(r->edit()->MonoSpaced());  // measured through the font
  EXPECT_LE(measured([&] { ASSERT_EQ(set(r, "load", text(path)), 0); }), kLength + kFewPieces);
  ASSERT_EQ(r->edit()->GetTextLen(), kLength);
  EXPECT_LE(measured([&] { ASSERT_EQ(set(r, "selection", V({kLength - 10, 0})), 0); }), kFewPieces);
  EXPECT_LE(measured([&] { ASSERT_EQ(set(r, "seltext", text("XY")), 0); }), kFewPieces);
  EXPECT_EQ(r->edit()->GetTextLen(), kLength + 2);
  ASSERT_EQ(get(r, "selection"), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{kLength - 8, 0}));
  EXPECT_LE(measured([&] { Run(); }), kFewPieces);  // drawn at the caret
}

TEST_F(RichEdits, StyledTextKeepsItsStylesThroughTheFile) {
  open_form();
  TempDir dir;
  QwiRichEdit* r = make_rich();
  QwiRichEdit* other = make_rich("F.O");
  ASSERT_EQ(set(r, "text", text("bold plain\rred")), 0);
  ASSERT_EQ(set(r, "selection", V({0, 4})), 0);
  ASSERT_EQ(set(r, "selstyle", I(1)), 0);
  ASSERT_EQ(set(r, "selection", V({11, 3})), 0);
  ASSERT_EQ(set(r, "selcolor", V({255, 0, 0})), 0);
  const std::string path = dir.file("styled.txt");
  ASSERT_EQ(set(r, "save", List({text(path), I(2)})), 0);
  ASSERT_TRUE(Exists(StyleSideFilePath(path)));
  ASSERT_EQ(set(other, "load", text(path)), 0);
  EXPECT_EQ(text_of(other), text_of(r));
  EXPECT_EQ(faces(other), faces(r));
  EXPECT_EQ(other->edit()->GetTextColour(12), 0x0000FFu);
  EXPECT_EQ(other->edit()->GetTextColour(2), 0u);
  // Saved again from the loaded text: both files the same bytes.
  const std::string again = dir.file("again.txt");
  ASSERT_EQ(set(other, "save", List({text(again), I(2)})), 0);
  EXPECT_EQ(Bytes(again), Bytes(path));
  EXPECT_EQ(Bytes(StyleSideFilePath(again)), Bytes(StyleSideFilePath(path)));
  // A plain save of the same name takes the styles away.
  ASSERT_EQ(set(r, "save", List({text(path), I(0)})), 0);
  EXPECT_FALSE(Exists(StyleSideFilePath(path)));
}

TEST_F(RichEdits, SaveTypesAndTheDialogs) {
  open_form();
  TempDir dir;
  QwiRichEdit* r = make_rich();
  ASSERT_EQ(set(r, "text", text("some text")), 0);
  const std::string path = dir.file("typed.txt");
  struct Case {
    Image value;
    int answer;
  } refused[] = {
      {List({text(path), I(1)}), kQwiNonce},   // the other styled form is not written
      {List({text(path), I(3)}), kQwiDomain},  {List({text(path), I(-1)}), kQwiDomain},
      {List({text(path), text("2")}), kQwiDomain},
      {List({text(path), I(0), I(0)}), kQwiLength}, {List({text(path)}), kQwiLength},
      {I(7), kQwiDomain},                      {text(std::string(256, 'n')), kQwiLength},
      {List({I(5), I(0)}), kQwiDomain},
  };
  for (const Case& c : refused) EXPECT_EQ(set(r, "save", c.value), c.answer);
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(host.fileRequests.empty());

  // An empty name: the save dialog, with both filters when no type is
  // given; cancelled, nothing is written.
  ASSERT_EQ(set(r, "save", text("")), 0);
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].kind, FileDialogRequest::Kind::kSave);
  EXPECT_EQ(host.fileRequests[0].filterNames, (std::vector<std::string>{"Plain text", "Styled text"}));
  // The second filter chosen: styled text.
  host.ScriptFileDialog(FileDialogReply{true, {path}}, 2);
  ASSERT_EQ(set(r, "save", text("")), 0);
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(Exists(StyleSideFilePath(path)));
  // The first: plain text.
  host.ScriptFileDialog(FileDialogReply{true, {path}}, 1);
  ASSERT_EQ(set(r, "save", V({})), 0);
  EXPECT_FALSE(Exists(StyleSideFilePath(path)));
  // With a type the dialog offers that type's filter alone.
  host.ScriptFileDialog(FileDialogReply{true, {path}});
  ASSERT_EQ(set(r, "save", List({text(""), I(2)})), 0);
  EXPECT_EQ(host.fileRequests.back().filterNames, std::vector<std::string>{"Styled text"});
  EXPECT_TRUE(Exists(StyleSideFilePath(path)));

  // Load: an empty name opens the open dialog; cancelled, the text stays.
  const size_t asked = host.fileRequests.size();
  ASSERT_EQ(set(r, "load", text("")), 0);
  ASSERT_EQ(host.fileRequests.size(), asked + 1);
  EXPECT_EQ(host.fileRequests.back().kind, FileDialogRequest::Kind::kOpen);
  EXPECT_EQ(host.fileRequests.back().filterNames, (std::vector<std::string>{"Text files", "All files"}));
  EXPECT_EQ(text_of(r), "some text");
  ASSERT_EQ(set(r, "text", text("replaced")), 0);
  host.ScriptFileDialog(FileDialogReply{true, {path}});
  ASSERT_EQ(set(r, "load", text("")), 0);
  EXPECT_EQ(text_of(r), "some text");
  // A file that is not there: reported by the pane, the text kept, and
  // the request succeeds.
  host.Key(kVK_Return, U'\r');  // the pane's error box
  ASSERT_EQ(set(r, "load", text(dir.file("missing.txt"))), 0);
  EXPECT_EQ(text_of(r), "some text");
  host.Key(kVK_Return, U'\r');
  ASSERT_EQ(set(r, "load", text(dir.path())), 0);  // a folder
  EXPECT_EQ(text_of(r), "some text");
  EXPECT_EQ(set(r, "load", I(1)), kQwiDomain);
  // A file that cannot be written fails the request, saying why (it
  // answered success, the pane's box alone saying "File I/O error saving
  // text"): a folder not there, a file made read-only (kept as it was).
  host.Key(kVK_Return, U'\r');  // the last load's box
  const std::string missing = dir.file("no/such/folder.txt");
  sys.error_line.clear();
  EXPECT_EQ(set(r, "save", text(missing)), kQwiNoMemory);
  EXPECT_EQ(sys.error_line, "save: cannot write " + missing + ": No such file or directory");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::vector<uint8_t> kept = Bytes(path);
  sys.error_line.clear();
  EXPECT_EQ(set(r, "save", List({text(path), I(2)})), kQwiNoMemory);
  EXPECT_EQ(sys.error_line, "save: cannot write " + path + ": Permission denied");
  EXPECT_EQ(Bytes(path), kept);
}

TEST_F(RichEdits, TheListsOfARichEdit) {
  open_form();
  QwiRichEdit* r = make_rich();
  const Validity v(r);
  for (int32_t n : {0, 7, 12, 13, 21, 26, 63, 64, 65, 66, 69, 70, 71, 72, 77, 79, 128, 263, 266, 267, 272, 283, 297,
                    301, 302, 303, 324, 325})
    EXPECT_TRUE(v.props.count(n)) << n;
  EXPECT_FALSE(v.props.count(67));
  EXPECT_FALSE(v.props.count(68));
  EXPECT_TRUE(v.events.count(23));
  EXPECT_TRUE(v.events.count(40));
}

}  // namespace
}  // namespace zolt::test
