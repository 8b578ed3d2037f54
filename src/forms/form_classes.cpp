// Registration of the form layer's pane classes and its resource folder.
#include "forms/form_classes.h"

#include "forms/button.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/line_numbers.h"
#include "forms/list_box.h"
#include "forms/page_control.h"
#include "forms/scroll_bars.h"
#include "forms/tree_view.h"
#include "host/host_utils.h"
#include "platform/controls.h"
#include "platform/reanimator.h"

namespace zolt {

void RegisterFormClasses() {
  RegisterFrameworkClasses();
  TRegistrar<TButton>::Register();
  TRegistrar<TLabel>::Register();
  TRegistrar<TImage>::Register();
  TRegistrar<CScrollerView>::Register();
  TRegistrar<TListBox>::Register();
  TRegistrar<TTreeView>::Register();
  TRegistrar<TPageControl>::Register();
  TRegistrar<TTabSheet>::Register();
  TRegistrar<CMultiPanelView>::Register();
  TRegistrar<CScrollerWithLinenums>::Register();
}

void AddSystemResourceFolder() {
  // Once, and again after the folders were cleared.
  const std::string folder = GetRootFolder() + "share/zolt";
  if (!ResourceStore::HasFolder(folder)) ResourceStore::AddFolder(folder);
}

}  // namespace zolt
