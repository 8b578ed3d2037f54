// The dialog of the miscellaneous channel on the off-screen host: a
// description variable's rows become controls, Return chooses item 1, a
// click flips a check box, and the states go back into the variable.
#include "wi/channels/dialog.h"

#include <string>
#include <vector>

#include "forms/formkit.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "platform/keys.h"
#include "support/wskit.h"
#include "wi/channels/misc.h"

namespace zolt::test {
namespace {

// A description row: rectangle, type, group, state, exit, text.
std::vector<int> row(int top, int left, int bottom, int right, int type, int group, int state, int exit,
                     const std::string& text, size_t columns) {
  std::vector<int> r{top >> 8, top & 255, left >> 8, left & 255, bottom >> 8, bottom & 255, right >> 8, right & 255,
                     type, 0, group, state, exit, 0};
  for (uint8_t c : internal(text)) r.push_back(c);
  r.resize(columns, 0);
  return r;
}

// Answers the dialog once it is up: clicks the points given, then presses
// Return.
struct Answer : LPeriodical {
  OffscreenHost* host = nullptr;
  std::vector<PaneIDT> clicks;  // rows (1-based) whose control is clicked
  std::string typed;            // typed after the clicks
  bool at_right = false;        // clicks near the control's right end
  size_t done = 0;
  bool returned = false;
  std::vector<std::string> seen;
  void SpendTime(const EventRecord&) override {
    TForm* form = running_channel_dialog();
    if (form == nullptr || !form->IsActive() || host->pending() != 0 || returned) return;
    if (seen.empty())
      for (size_t i = 0; running_channel_dialog_item(i); ++i)
        seen.push_back(std::string(AnsiString(running_channel_dialog_item(i)->Caption).view()));
    if (done < clicks.size()) {
      TControl* c = running_channel_dialog_item(clicks[done++] - 1);
      Rect r;
      dynamic_cast<LPane*>(c)->CalcPortFrameRect(r);
      host->Click(form->GetMacWindow(), MakePoint(at_right ? r.right - 3 : r.left + 3, (r.top + r.bottom) / 2));
      return;
    }
    if (!typed.empty()) {
      host->Key(kVK_ANSI_A, char32_t(typed[0]));
      typed.erase(0, 1);
      return;
    }
    returned = true;
    host->Key(kVK_Return, U'\r');
  }
};

class ChannelDialogTest : public FormFixture {
 protected:
  void describe(const std::vector<std::vector<int>>& rows) {
    std::string numbers;
    for (const auto& r : rows)
      for (int b : r) numbers += " " + std::to_string(b);
    run_lines(w, {"D←" + std::to_string(rows.size()) + " " + std::to_string(rows[0].size()) + "⍴⎕AV[1+" + numbers + "]"});
    const wsoff entry = symabs(symbol_for(internal("D"), w.ws()));
    ASSERT_EQ(misc_write(35, 0, 0, w.ws().p(w.ws().u32(entry + se::value)), &w.ws(), vars), 0);
  }
  std::string out(const std::string& line) { return run_lines(w, {line}); }

  Workspace w{1 << 20};
  ClientTaskVars vars = [] {
    ClientTaskVars v;
    mac_initialise_vol1000_taskvars(v);
    return v;
  }();
  std::vector<uint8_t> result = std::vector<uint8_t>(8192, 0);
};

TEST_F(ChannelDialogTest, ReturnChoosesTheExitButtonOfRowOne) {
  describe({row(10, 10, 30, 80, 4, 0, 0, 1, "OK", 20), row(40, 10, 60, 150, 5, 0, 1, 0, "Check", 20)});
  Answer answer;
  answer.host = &host;
  answer.StartRepeating();
  ASSERT_EQ(misc_read(35, 0, 0, result.data(), int32_t(result.size()), &w.ws(), vars), 0);
  EXPECT_TRUE(answer.returned);
  ASSERT_EQ(answer.seen.size(), 2u);
  EXPECT_EQ(answer.seen[0], "OK");
  EXPECT_EQ(answer.seen[1], "Check");
  // A matrix of two rows of 270: byte 13 of row 1 is set; the check box
  // stays on; texts from byte 14.
  EXPECT_EQ(image_type_word(result.data()), kCharMatrix);
  EXPECT_EQ(img::rd32(result.data() + 12), 2u);
  EXPECT_EQ(img::rd32(result.data() + 16), kDialogResultColumns);
  const uint8_t* r1 = result.data() + 20;
  const uint8_t* r2 = r1 + kDialogResultColumns;
  EXPECT_EQ(r1[13], 1);
  EXPECT_EQ(r2[11], 1);
  EXPECT_EQ(r2[13], 0);
  EXPECT_EQ(std::basic_string<uint8_t>(r2 + 14, 5), internal("Check"));
  EXPECT_EQ(r2[19], 0);
  // The variable itself shows the chosen item.
  EXPECT_EQ(out("⎕AV⍳D[;12 14]"), "1 2\n2 1\n");
}

TEST_F(ChannelDialogTest, AClickFlipsACheckBoxAndTheVariableKeepsIt) {
  describe({row(10, 10, 30, 80, 4, 0, 0, 1, "OK", 24), row(40, 10, 60, 150, 5, 0, 1, 0, "Check", 24),
            row(70, 10, 90, 150, 6, 1, 1, 0, "One", 24), row(100, 10, 120, 150, 6, 1, 0, 0, "Two", 24)});
  Answer answer;
  answer.host = &host;
  answer.clicks = {2, 4};
  answer.StartRepeating();
  ASSERT_EQ(misc_read(35, 0, 0, result.data(), int32_t(result.size()), &w.ws(), vars), 0);
  // Check box off; radio button Two on and One off.
  EXPECT_EQ(out("¯1+⎕AV⍳D[;12]"), "0 0 0 1\n");
}

TEST_F(ChannelDialogTest, AnEditableTextComesBackAsTheUserLeftIt) {
  // Row 1 is a check box: Return in the field still chooses item 1, which
  // ends the dialog as its exit flag is set.
  describe({row(10, 10, 30, 150, 5, 0, 0, 1, "Done", 24), row(40, 10, 60, 150, 16, 0, 0, 0, "abc", 24)});
  Answer answer;
  answer.host = &host;
  answer.clicks = {2};
  answer.at_right = true;
  answer.typed = "XY";
  answer.StartRepeating();
  ASSERT_EQ(mac_display_dialog(w.ws(), vars, result.data(), int32_t(result.size())), 0);
  const uint8_t* r1 = result.data() + 20;
  const uint8_t* r2 = r1 + kDialogResultColumns;
  EXPECT_EQ(r1[11], 1);  // the check box chosen by Return flipped
  EXPECT_EQ(r1[13], 1);
  EXPECT_EQ(std::basic_string<uint8_t>(r2 + 14, 5), internal("abcXY"));
  EXPECT_EQ(r2[19], 0);
}

TEST_F(ChannelDialogTest, ADescriptionMustBeNamedAndUsable) {
  EXPECT_EQ(misc_read(35, 0, 0, result.data(), int32_t(result.size()), &w.ws(), vars), 12);
  describe({row(10, 10, 30, 80, 4, 0, 0, 1, "OK", 20)});
  EXPECT_EQ(misc_read(35, 0, 0, result.data(), 100, &w.ws(), vars), 4);
  // The variable changed to something that is no description.
  run_lines(w, {"D←2 10⍴'x'"});
  EXPECT_EQ(misc_read(35, 0, 0, result.data(), int32_t(result.size()), &w.ws(), vars), 12);
  // The bounds: eight characters, four 16-bit numbers.
  run_lines(w, {"B←⎕AV[1+0 50 0 60 1 44 1 144]"});
  const wsoff entry = symabs(symbol_for(internal("B"), w.ws()));
  ASSERT_EQ(misc_write(35, 0, 0, w.ws().p(w.ws().u32(entry + se::value)), &w.ws(), vars), 0);
  EXPECT_EQ(vars.dialog_bounds, (std::array<int16_t, 4>{50, 60, 300, 400}));
}

}  // namespace
}  // namespace zolt::test
