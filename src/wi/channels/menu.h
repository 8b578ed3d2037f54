// The menu channel (sub-file 2 of pseudo-file 1000) for a given task: the
// mac_ halves call these for the calling thread's task (null: the main
// thread's own variables).
#pragma once

#include <cstdint>

namespace zolt {

class APLTask;

extern int32_t gMenuCreationOrderCookie;

int menu_channel_read(APLTask* task, int32_t subcode, uint8_t* result, int32_t space);
int menu_channel_write(APLTask* task, int32_t subcode, int32_t a, int32_t b, const uint8_t* value);
// The standard menu bar back: the task's menus released, its bar and its
// hidden standard menus forgotten, the creation serials restarted.
int restore_menu_bar(APLTask* task);

}  // namespace zolt
