// The about box: its version line and its closing.
#include "ide/shell/about_box.h"

#include <cstdio>

#include "forms/label.h"
#include "host/host_utils.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

std::string TAboutBox::VersionLine() {
  const VersionRecord& v = version();
  int32_t ai[7] = {};
  get_quadai(ai);
  char line[96];
  // The "%2d" pads with a space, not a zero: a fifth word of 1205 splits into 12 and 5 and reads
  // "12. 5".
  std::snprintf(line, sizeof line, "Version %d.%d.%d / %d.%2d %s", int(v.major), int(v.minor), int(v.fix),
                int(ai[4] / 100), int(ai[4] % 100), "");
  return line;
}

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner, kLayoutID) {
  // The cast gives null both for a missing pane and for one that is no label, so the box then
  // opens without the line.
  if (auto* text = dynamic_cast<TLabel*>(FindPaneByID(5103))) {
    text->Owner = this;
    text->Caption = AnsiString(VersionLine().c_str());
  }
}

void TAboutBox::Click(SMouseDownEvent&) { Close(); }

void TAboutBox::FormClick(TObject*) { Close(); }

}  // namespace zolt
