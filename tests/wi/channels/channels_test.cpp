// The host channels' table and a new task's channel variables; the menu and
// function-key channels against the environment's menu bar on the
// off-screen host: menus defined, redefined and refused, standard menus
// hidden until the bar is restored, items enabled and checked, the last
// pick read once, and the function-key texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ide/shell/apl_shell.h"
#include "ide/shell/zolt_app.h"
#include "platform/menus.h"
#include "platform/offscreen_host.h"
#include "task/apl_task.h"
#include "task/host_channels.h"
#include "wi/channels/menu.h"
#include "wi/channels/host_channels.h"
#include "wi/wikit.h"

namespace zolt {
namespace {

using zolt::Image;

// Separates the parts of a menu definition: the title comes first, and each part after it
// describes items.
constexpr char kCR = '\r';

// A new task's own block and the main thread's must start out alike, so both go through the same
// checks.
TEST(HostChannels, ANewTaskStartsWithWindowOneTheDialogBoundsAndNoMenus) {
  APLTaskLocal task;
  for (const ClientTaskVars* v : {&task.client_vars, &gui_globals}) {
    EXPECT_EQ(v->current_window, 1);
    EXPECT_EQ(v->dialog_bounds, (std::array<int16_t, 4>{100, 100, 400, 400}));
    EXPECT_EQ(v->picture_frame, (std::array<int16_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(v->alert_text[0], 0);
    EXPECT_EQ(v->hidden_standard_menus, 0u);
    for (const auto& slot : v->user_menus) EXPECT_EQ(slot.present, 0);
  }
  // Off a task's thread the main thread's own block serves.
  EXPECT_EQ(&get_client_side_task_vars(), &gui_globals);
}

TEST(HostChannels, SubFilesWithoutAServiceAnswer24) {
  RegisterHostChannels();
  uint8_t text[4] = {};
  std::vector<uint8_t> r(64, 0);
  const Image v = test::I(0);
  // Reading and writing must both answer 24 for these numbers, -1 included, so the lookup has to
  // refuse numbers outside the table as well as entries without a service.
  for (int32_t subfile : {0, 9, 13, 16, 17, 21, 22, -1}) {
    EXPECT_EQ(host_channel_read(subfile, 1, 0, 0, text, 0, r.data(), 64), 24) << subfile;
    EXPECT_EQ(host_channel_write(subfile, 1, 0, 0, text, 0, v.data()), 24) << subfile;
  }
  // The window channel's current window, through the table.
  ASSERT_EQ(host_channel_read(5, 100, 0, 0, text, 0, r.data(), 64), 0);
  // The number sits after a 12-byte header, so the result takes 16 bytes. That is why the read
  // below, with room for only 12, answers 4.
  int32_t n;
  std::memcpy(&n, r.data() + 12, 4);
  EXPECT_EQ(n, gui_globals.current_window);
  EXPECT_EQ(host_channel_read(5, 100, 0, 0, text, 0, r.data(), 12), 4);
}

// Sets up a menu bar without a screen. The host must be current before the application builds its
// bar, and the task gets its shell last.
struct MenuChannelFixture : ::testing::Test {
  MenuChannelFixture() {
    SetCurrentHost(&host);
    app = std::make_unique<CZOLT>();
    app->MakeMenuBar();
    task.shell.reset(new APLShellRegistry(&task));
  }
  // The bar is restored while the application, shell and host still exist. Shell and application
  // are reset by hand because members are destroyed only after this body, when the host would no
  // longer be current.
  ~MenuChannelFixture() override {
    restore_menu_bar(&task);
    task.shell.reset();
    app.reset();
    SetCurrentHost(nullptr);
  }
  // The two extra numbers matter here for subcode 107 alone: a is the new menu's id and b the id
  // of the menu it goes before.
  int write(int32_t subcode, const Image& value, int32_t a = 0, int32_t b = 0) {
    return menu_channel_write(&task, subcode, a, b, value.data());
  }
  std::vector<int16_t> bar() const {
    std::vector<int16_t> ids;
    for (LMenu* m : LMenuBar::GetCurrentMenuBar()->Menus()) ids.push_back(m->GetMenuID());
    return ids;
  }
  bool in_bar(int16_t id) const { return LMenuBar::GetCurrentMenuBar()->FetchMenu(id) != nullptr; }
  // Reads the last pick as menu id and item number. The result is a vector, so its numbers start
  // at byte 16, after the header and the length.
  std::vector<int32_t> pick() {
    std::vector<uint8_t> r(64, 0);
    EXPECT_EQ(menu_channel_read(&task, 100, r.data(), int32_t(r.size())), 0);
    int32_t v[2];
    std::memcpy(v, r.data() + 16, 8);
    return {v[0], v[1]};
  }

  OffscreenHost host;
  std::unique_ptr<CZOLT> app;
  APLTaskLocal task;
};

TEST_F(MenuChannelFixture, AMenuIsDefinedFromItsTextAndReplacedWhenDefinedAgain) {
  const std::vector<int16_t> standard = bar();
  // The '<' starts a new item just as a carriage return does, so First, Second and Third make
  // three items.
  ASSERT_EQ(write(12, test::text(std::string("Tools") + kCR + "First" + kCR + kCR + "Second<Third")), 0);
  LMenu* tools = LMenuBar::GetCurrentMenuBar()->FetchMenu(12);
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->GetTitle(), "Tools");
  ASSERT_EQ(tools->CountItems(), 3);  // the empty item is skipped
  EXPECT_EQ(tools->Item(1).text, "First");
  EXPECT_EQ(tools->Item(3).text, "Third");
  EXPECT_EQ(bar().back(), 12);
  // A menu's slot is its id less 10: menu 12 is in slot 2, 13 in slot 3 and 14 in slot 4.
  EXPECT_EQ(task.client_vars.user_menus[2].present, 1);
  // Meta-characters of the items keep their meaning.
  ASSERT_EQ(write(12, test::text(std::string("Again") + kCR + "(Off;Save/S")), 0);
  LMenu* again = LMenuBar::GetCurrentMenuBar()->FetchMenu(12);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetTitle(), "Again");
  ASSERT_EQ(again->CountItems(), 2);
  // One part gave two items: '(' disables Off, ';' ends it, and '/S' gives Save the key S.
  EXPECT_FALSE(again->Item(1).enabled);
  EXPECT_EQ(again->Item(2).key, U'S');
  // Exactly one more than the standard menus, so the second definition took the place of the
  // first.
  EXPECT_EQ(bar().size(), standard.size() + 1);
}

TEST_F(MenuChannelFixture, BadDefinitionsAreRefusedAndLeaveTheSlotEmpty) {
  // Menu 13 exists beforehand, so the first refusal shows that a bad definition also removes the
  // old menu.
  ASSERT_EQ(write(13, test::text(std::string("T") + kCR + "A")), 0);
  // The cases share one bar and run in order. The good definition of menu 13 among them puts the
  // menu back, so the later 105 case fails for its missing third number (20) and not for an
  // unknown menu (88).
  struct Case {
    int32_t subcode;
    Image value;
    int expected;
  } cases[] = {
      {13, test::text("NoSeparator"), 12},
      {13, test::text(std::string(256, 'T') + kCR + "A"), 20},
      {13, test::text("T" + std::string(1, kCR) + std::string(256, 'i')), 12},
      {13, raw_text_image(test::typed("T\rab") + Text{27} + test::typed("c")), 12},
      {13, test::V({1, 2}), 12},
      {13, test::text("T\rA"), 0},
      {20, test::text("T\rA"), 24},
      {107, test::text("T\rA"), 12},  // id a of 19 or less
      {104, test::V({1, 2}), 12},
      {105, test::V({13, 1}), 20},
      {105, test::V({77, 1, 0}), 88},
  };
  for (const Case& c : cases) {
    // The case is taken by reference so that its address less the array's start gives its index
    // for the message.
    EXPECT_EQ(write(c.subcode, c.value, c.subcode == 107 ? 19 : 0), c.expected) << c.subcode << " case " << (&c - cases);
    if (c.expected == 12 && c.subcode == 13) {
      EXPECT_FALSE(in_bar(13));
      EXPECT_EQ(task.client_vars.user_menus[3].present, 0);
    }
  }
}

TEST_F(MenuChannelFixture, ItemsAreEnabledDisabledAndChecked) {
  ASSERT_EQ(write(14, test::text("T\rA\rB")), 0);
  LMenu* m = LMenuBar::GetCurrentMenuBar()->FetchMenu(14);
  // The value is menu, item and state: 14 2 0 disables item 2 of menu 14. Subcode 106 takes the
  // same form for the check mark.
  EXPECT_EQ(write(105, test::V({14, 2, 0})), 0);
  EXPECT_FALSE(m->Item(2).enabled);
  EXPECT_EQ(write(105, test::V({14, 2, 1})), 0);
  EXPECT_TRUE(m->Item(2).enabled);
  EXPECT_EQ(write(106, test::V({14, 1, 1})), 0);
  EXPECT_EQ(m->GetItemMark(1), checkMark);
  EXPECT_EQ(write(106, test::V({14, 1, 0})), 0);
  EXPECT_EQ(m->GetItemMark(1), noMark);
  // A menu by id, before menu 14; removing it.
  EXPECT_EQ(write(107, test::text("Extra\rX"), 30, 14), 0);
  const std::vector<int16_t> ids = bar();
  const auto at30 = std::find(ids.begin(), ids.end(), 30), at14 = std::find(ids.begin(), ids.end(), 14);
  // Must hold before the next line, since stepping past the end iterator is undefined.
  ASSERT_NE(at30, ids.end());
  EXPECT_EQ(at30 + 1, at14);
  EXPECT_EQ(write(104, test::I(30)), 0);
  EXPECT_FALSE(in_bar(30));
  EXPECT_EQ(write(104, test::I(14)), 0);
  EXPECT_FALSE(in_bar(14));
  EXPECT_EQ(task.client_vars.user_menus[4].present, 0);
}

TEST_F(MenuChannelFixture, AHiddenStandardMenuStaysHiddenUntilTheBarIsRestored) {
  ASSERT_TRUE(in_bar(133));
  // Standard menus are named by their id less 130, so 3 hides menu 133 and sets bit 3 of the mask.
  EXPECT_EQ(write(104, test::I(3)), 0);
  EXPECT_FALSE(in_bar(133));
  EXPECT_EQ(task.client_vars.hidden_standard_menus, 1u << 3);
  // Defining another menu must not bring the hidden one back.
  ASSERT_EQ(write(12, test::text("T\rA")), 0);
  EXPECT_FALSE(in_bar(133));
  EXPECT_TRUE(in_bar(12));
  EXPECT_EQ(write(101, test::I(0)), 0);
  EXPECT_TRUE(in_bar(133));
  EXPECT_FALSE(in_bar(12));
  EXPECT_EQ(task.client_vars.hidden_standard_menus, 0u);
  EXPECT_EQ(gMenuCreationOrderCookie, 0);
  // Clearing the bar empties it and forgets the pick.
  task.client_vars.last_menu_id = 12;
  EXPECT_EQ(write(103, test::I(0)), 0);
  EXPECT_TRUE(bar().empty());
  EXPECT_EQ(task.client_vars.last_menu_id, 0);
  EXPECT_EQ(write(101, test::I(0)), 0);
  EXPECT_TRUE(in_bar(133));
}

TEST_F(MenuChannelFixture, ThePickOfAnAPLMenuIsReadOnce) {
  APLTask* first = APLTask::sFirstTask;
  // SelectMenuItem is given no task, so the test first makes sure that its own task heads the
  // list.
  ASSERT_EQ(first, &task);
  ASSERT_EQ(write(12, test::text("T\rA\rB")), 0);
  app->SelectMenuItem(12, 2);
  EXPECT_EQ(pick(), (std::vector<int32_t>{12, 2}));
  EXPECT_EQ(pick(), (std::vector<int32_t>{0, 0}));
  std::vector<uint8_t> small(20, 0);
  EXPECT_EQ(menu_channel_read(&task, 100, small.data(), 20), 4);
  // The room is too small here as well, yet the answer is 24: the subcode is judged before the
  // room.
  EXPECT_EQ(menu_channel_read(&task, 99, small.data(), 20), 24);
}

TEST_F(MenuChannelFixture, FunctionKeyTextsAreWrittenAndReadInKeyOrder) {
  std::string texts;
  // Each text ends with a zero byte, added as a one-character string because a "\0" literal would
  // append nothing. Ten texts of 3 bytes and twenty of 4 make 110.
  for (int i = 0; i < 30; ++i) texts += "k" + std::to_string(i) + std::string(1, '\0');
  const Image value = test::text(texts);
  ASSERT_EQ(mac_w1000_funckeys(0, 0, 0, nullptr, 0, value.data()), 0);
  AnsiString t;
  // The texts run in groups of 15, the second argument choosing the group: key 3 of group 1 is
  // text 3 + 15 = 18.
  app->GetFunctionKeyText(3, 1, t);
  EXPECT_STREQ(t.c_str(), "k18");
  std::vector<uint8_t> r(4096, 0);
  ASSERT_EQ(mac_r1000_funckeys(0, 0, 0, nullptr, 0, r.data(), int32_t(r.size())), 0);
  uint32_t n;
  std::memcpy(&n, r.data() + 12, 4);
  EXPECT_EQ(n, texts.size());
  EXPECT_EQ(Text(r.data() + 16, n), test::typed(texts));
  // The whole result needs 16 + 110 = 126 bytes.
  EXPECT_EQ(mac_r1000_funckeys(0, 0, 0, nullptr, 0, r.data(), 40), 4);
  // 29 texts: those 29 are set, then DOMAIN ERROR; a 500-character text too.
  std::string fewer;
  for (int i = 0; i < 29; ++i) fewer += "n" + std::string(1, '\0');
  EXPECT_EQ(mac_w1000_funckeys(0, 0, 0, nullptr, 0, test::text(fewer).data()), 12);
  // Key 13 of group 1 is text 28, the last of the 29 written; key 14 is text 29 and keeps its
  // earlier value.
  app->GetFunctionKeyText(13, 1, t);
  EXPECT_STREQ(t.c_str(), "n");
  app->GetFunctionKeyText(14, 1, t);
  EXPECT_STREQ(t.c_str(), "k29");
  EXPECT_EQ(mac_w1000_funckeys(0, 0, 0, nullptr, 0, test::text(std::string(500, 'x') + '\0').data()), 12);
  EXPECT_EQ(mac_w1000_funckeys(0, 0, 0, nullptr, 0, test::V({1}).data()), 12);
}

}  // namespace
}  // namespace zolt
