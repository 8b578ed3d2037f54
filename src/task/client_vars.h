// A task's client-side channel variables: the window-interface and
// host-channel state that the application's event dispatch, its menu bar
// and the host channels keep for each task (the last key and the last menu
// pick, the task's own menu bar, the standard menus it hides, its menus 10 to
// 19). Zero-filled with the task, then given its initial values by
// mac_initialise_vol1000_taskvars.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace zolt {

struct ClientTaskVars {
  // The window that drawing and text operations address: 0 or 1 the task's
  // session window, 2 the printer, 10 to 99 a window of the window channel.
  int32_t current_window = 0;
  int32_t print_dialog_answer = 0;
  std::array<char, 256> alert_text{};
  std::array<uint8_t, 256> folder_path{};
  // The last menu pick of a menu 10 to 99: its menu, its item, and the
  // whole choice (menu id in the high 16 bits, item in the low 16 bits).
  int32_t last_menu_id = 0;
  int32_t last_menu_item = 0;
  int32_t last_menu_choice = 0;
  // The task's own menu bar, kept by the menu channel (opaque here); null
  // for none.
  void* task_menu_bar = nullptr;
  uint8_t busy_cursor = 0;
  // Bit n: standard menu n (0 to 9) is left out of the task's menu bar.
  uint32_t hidden_standard_menus = 0;
  std::array<int16_t, 4> dialog_bounds{};  // top, left, bottom, right
  int32_t dialog_description = 0;
  std::array<int16_t, 4> picture_frame{};  // top, left, bottom, right
  int32_t peek_address = 0;
  // Menus 10 to 19 defined by the menu channel: whether each is there and
  // its creation serial (its place among the task's menus).
  struct UserMenuSlot {
    uint8_t present = 0;
    int32_t position = 0;
  };
  std::array<UserMenuSlot, 10> user_menus{};
  // The menu channel's own objects for the task (its menus and the copy of
  // its menu bar), owned by the layer that serves the channel; null until
  // the channel first needs them.
  std::shared_ptr<void> channel_menus;
};

// The initial values: window 1, the dialog's bounds 100, 100, 400, 400, no
// picture frame (all -1).
void mac_initialise_vol1000_taskvars(ClientTaskVars& vars);

// The last key event dispatched to one of the task's windows: key code,
// character as typed, its translation in the internal code, and the shift
// state (1 shift, 2 option, 4 control, 8 command).
struct TaskKeyRecord {
  int32_t key_code = 0;
  int32_t char_code = 0;
  int32_t internal = 0;
  int32_t shift_state = 0;
};

}  // namespace zolt
