// Registration of the form layer's pane classes and its resource folder.
#include "forms/form_classes.h"

#include "forms/bevel.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/line_numbers.h"
#include "forms/list_box.h"
#include "forms/page_control.h"
#include "forms/resize_handle.h"
#include "forms/scroll_bars.h"
#include "forms/scroll_box.h"
#include "forms/speed_button.h"
#include "forms/spin_edit.h"
#include "forms/tree_view.h"
#include "host/host_utils.h"
#include "platform/controls.h"
#include "platform/reanimator.h"

namespace zolt {

// Layout-built forms get their panes from the classes registered here, so this has to run before
// the first TForm is constructed from a layout id. A new pane class that layouts are to name needs
// its own Register line here and its header among the includes; BindPane only finds and casts
// panes that already exist, it does not create them.
void RegisterFormClasses() {
  RegisterFrameworkClasses();
  TRegistrar<TButton>::Register();
  TRegistrar<TLabel>::Register();
  TRegistrar<CFooter>::Register();
  TRegistrar<TImage>::Register();
  TRegistrar<TCheckBox>::Register();
  TRegistrar<TRadioButton>::Register();
  TRegistrar<TComboBox>::Register();
  TRegistrar<TEdit>::Register();
  TRegistrar<TGroupBox>::Register();
  TRegistrar<TPanel>::Register();
  TRegistrar<TPaintBox>::Register();
  TRegistrar<TBevel>::Register();
  TRegistrar<MColourButton>::Register();
  TRegistrar<TSpeedButton>::Register();
  TRegistrar<CResizeHandle>::Register();
  TRegistrar<TCSpinEdit>::Register();
  TRegistrar<TCSpinEditArrows>::Register();
  TRegistrar<CScrollerView>::Register();
  TRegistrar<TListBox>::Register();
  TRegistrar<TTreeView>::Register();
  TRegistrar<TPageControl>::Register();
  TRegistrar<TTabSheet>::Register();
  TRegistrar<CMultiPanelView>::Register();
  TRegistrar<CScrollerWithLinenums>::Register();
}

// The folder name is joined without adding a separator, so it relies on GetRootFolder ending in a
// slash: "/opt/z/" gives "/opt/z/share/zolt".
void AddSystemResourceFolder() {
  // Once, and again after the folders were cleared.
  const std::string folder = GetRootFolder() + "share/zolt";
  // The test and the addition use the same string, so a repeated call does not add the folder
  // twice.
  if (!ResourceStore::HasFolder(folder)) ResourceStore::AddFolder(folder);
}

}  // namespace zolt
