// The pane-class registry of the environment: the framework's classes, the
// form layer's controls (each registered by the layer that builds it), the
// environment's own panes.
#include "ide/shell/pane_classes.h"

#include "forms/form_classes.h"
#include "ide/shell/zolt_app.h"
#include "platform/reanimator.h"
#include "textengine/text_edit.h"

namespace zolt {

const std::array<PaneClassRow, kSystemPaneClasses> kSystemPaneClassTable = {{
    {FourCharCode("TLAB"), "TLabel", FourCharCode("istx")},
    {FourCharCode("TEDT"), "TEdit", 0},
    {FourCharCode("TCHK"), "TCheckBox", FourCharCode("icbx")},
    {FourCharCode("TRAD"), "TRadioButton", FourCharCode("irad")},
    {FourCharCode("TCOM"), "TComboBox", 0},
    {FourCharCode("CICN"), "TImage", 0},
    {FourCharCode("TBUT"), "TButton", FourCharCode("ipus")},
    {FourCharCode("TGRP"), "TGroupBox", FourCharCode("itgb")},
    {FourCharCode("TBEV"), "TBevel", 0},
    {FourCharCode("PANL"), "TPanel", 0},
    {FourCharCode("TPBX"), "TPaintBox", 0},
    {FourCharCode("TLIS"), "TListBox", 0},
    {FourCharCode("TSPD"), "TSpeedButton", 0},
    {FourCharCode("TTRE"), "TTreeView", 0},
    {FourCharCode("TPAG"), "TPageControl", 0},
    {FourCharCode("CMPV"), "CMultiPanelView", 0},
    {FourCharCode("TTAB"), "TTabSheet", 0},
    {FourCharCode("LNUM"), "CScrollerWithLinenums", 0},
    {FourCharCode("MRIC"), "MRichEdit", 0},
    {FourCharCode("SCLV"), "CScrollerView", 0},
    {FourCharCode("TCSP"), "TCSpinEdit", 0},
    {FourCharCode("TCSA"), "TCSpinEditArrows", FourCharCode("ilar")},
    {FourCharCode("RSzH"), "CResizeHandle", 0},
    {FourCharCode("MTXT"), "MTextEdit", 0},
    {FourCharCode("MCOL"), "MColourButton", 0},
    {FourCharCode("FOOT"), "CFooter", FourCharCode("istx")},
}};

void CZOLT::RegisterClasses() {
  // The framework's classes and the form layer's controls (the classes of
  // the table that the form layer, the text engine and the controls build
  // are registered there, each by the code that builds it).
  RegisterFormClasses();
  RegisterTextEngineClasses();
  AddSystemResourceFolder();
}

}  // namespace zolt
