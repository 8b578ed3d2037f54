// What a program that shows forms sets up once: the pane classes that
// layouts name (the framework's and the form layer's), and the folder of the
// system's own resources (<root>/share/zolt), where layouts such as the
// message box's are found.
#pragma once

namespace zolt {

// Registers the framework's classes and 'TBUT' (TButton), 'TLAB' (TLabel),
// 'CICN' (TImage), 'SCLV' (CScrollerView), 'TLIS' (TListBox), 'TTRE'
// (TTreeView), 'TPAG' (TPageControl), 'TTAB' (TTabSheet), 'CMPV'
// (CMultiPanelView), 'LNUM' (CScrollerWithLinenums), and the controls 'TCHK'
// (TCheckBox), 'TRAD' (TRadioButton), 'TCOM' (TComboBox), 'TEDT' (TEdit),
// 'TGRP' (TGroupBox), 'PANL' (TPanel), 'TPBX' (TPaintBox), 'TBEV' (TBevel), 'MCOL'
// (MColourButton), 'TSPD' (TSpeedButton), 'RSzH' (CResizeHandle), 'TCSP'
// (TCSpinEdit) and 'TCSA' (TCSpinEditArrows).
void RegisterFormClasses();
// Adds <root>/share/zolt to the resource folders unless it is there.
void AddSystemResourceFolder();

}  // namespace zolt
