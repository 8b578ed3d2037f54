// The registry of the control classes: each class number with its
// constructor, in one table.
#include "wi/controls/qwi_controls.h"

#include <cstdint>

#include "wi/chart/qwi_chart.h"
#include "wi/chart/qwi_series.h"
#include "wi/controls/qwi_bevel.h"
#include "wi/controls/qwi_button.h"
#include "wi/controls/qwi_check_radio.h"
#include "wi/controls/qwi_combo.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_dialog.h"
#include "wi/controls/qwi_document.h"
#include "wi/controls/qwi_edit.h"
#include "wi/controls/qwi_frame.h"
#include "wi/controls/qwi_grid.h"
#include "wi/controls/qwi_icon.h"
#include "wi/controls/qwi_label.h"
#include "wi/controls/qwi_movie.h"
#include "wi/controls/qwi_picture.h"
#include "wi/controls/qwi_progress_spinner.h"
#include "wi/controls/qwi_scroll_track.h"
#include "wi/controls/qwi_selector.h"
#include "wi/controls/qwi_list_box.h"
#include "wi/controls/qwi_menu.h"
#include "wi/controls/qwi_dialogs.h"
#include "wi/controls/qwi_printer.h"
#include "wi/controls/qwi_rich_edit.h"
#include "wi/controls/qwi_shapes.h"
#include "wi/controls/qwi_splitter.h"
#include "wi/controls/qwi_timer.h"
#include "wi/controls/qwi_tool_button.h"
#include "wi/controls/qwi_tree.h"
#include "wi/internet/qwi_browser.h"
#include "wi/internet/qwi_get_mail.h"
#include "wi/internet/qwi_http_client.h"
#include "wi/internet/qwi_image.h"
#include "wi/internet/qwi_send_mail.h"
#include "wi/internet/qwi_socket.h"

namespace zolt {

namespace {

// Ties each APL class number to the C++ class that is built for it. An entry holds a pointer to an
// instance of qwi_maker, which yields the constructor function when called; registering walks the
// table and hands each pair to RegisterQwiClass, and unregistering walks the same table again. A
// class therefore needs just one entry to be covered by both. Each number occurs once, so the
// order of the entries has no effect.
struct ControlClass {
  int32_t number;
  QwiConstructor (*maker)();
};

// clang-format off
constexpr ControlClass kClasses[] = {
    {3, qwi_maker<QwiButton>},      {4, qwi_maker<QwiLabel>},      {5, qwi_maker<QwiIcon>},
    {8, qwi_maker<QwiRadioButton>}, {9, qwi_maker<QwiCheckBox>},   {11, qwi_maker<QwiLine>},
    {12, qwi_maker<QwiRectangle>},  {13, qwi_maker<QwiRoundRect>}, {14, qwi_maker<QwiArc>},
    {15, qwi_maker<QwiTimer>},      {22, qwi_maker<QwiFrame>},     {37, qwi_maker<QwiBevel>},
    {38, qwi_maker<QwiSplitter>},   {51, qwi_maker<QwiChart>},     {52, qwi_maker<QwiSeries>},
    {1, qwi_maker<QwiDialog>},      {2, qwi_maker<QwiDocument>},   {6, qwi_maker<QwiListBox>},
    {7, qwi_maker<QwiEdit>},        {29, qwi_maker<QwiRichEdit>},
    {10, qwi_maker<QwiMovie>},      {16, qwi_maker<QwiScrollBar>}, {17, qwi_maker<QwiCombo>},
    {18, qwi_maker<QwiPicture>},    {26, qwi_maker<QwiPage>},      {27, qwi_maker<QwiSelector>},
    {28, qwi_maker<QwiProgressBar>}, {30, qwi_maker<QwiSpinner>},  {33, qwi_maker<QwiTrackBar>},
    {20, qwi_maker<QwiPrinter>},    {21, qwi_maker<QwiMenu>},
    {39, qwi_maker<QwiMsgBox>},     {40, qwi_maker<QwiDlgOpen>},   {41, qwi_maker<QwiDlgSave>},
    {44, qwi_maker<QwiDlgDirectory>}, {46, qwi_maker<QwiDlgColour>},
    {53, qwi_maker<QwiBrowser>},    {54, qwi_maker<QwiImage>},     {55, qwi_maker<QwiSocket>},
    {56, qwi_maker<QwiGetMail>},    {57, qwi_maker<QwiSendMail>},  {58, qwi_maker<QwiHTTPClient>},
    {60, qwi_maker<QwiToolButton>},
    {36, qwi_maker<QwiGrid>},
    {34, qwi_maker<QwiTreeView>},
};
// clang-format on

}  // namespace

// c.maker() only fetches the constructor function; no object is made here. The number registered
// is not passed on to the object, whose own constructor sets class_number: QwiMsgBox, for example,
// is entered under 39 and sets 39 itself, so a changed number has to be changed in both places.
void RegisterQwiControlClasses() {
  for (const ControlClass& c : kClasses) RegisterQwiClass(c.number, c.maker());
}

// Goes over the same numbers with a null constructor in place of each, so an entry added to
// kClasses is taken away again without any change here.
void UnregisterQwiControlClasses() {
  for (const ControlClass& c : kClasses) RegisterQwiClass(c.number, nullptr);
}

}  // namespace zolt
