// The validity rows of every window-interface class level, and the walk that
// applies a level's chain to the flag tables. The names are checked when the
// program is compiled: a name the tables do not know, a row out of order or
// a base that is not below its level stops the build.
#include "wi/core/qwi_validity.h"

#include <array>

#include "ide/help/qwi_names.h"

namespace zolt {

namespace {

using L = QwiLevel;

// clang-format off
constexpr std::array<QwiValidityRow, size_t(L::Count)> kRows = {{
    // --- Bases ---------------------------------------------------------------------
    {L::Obj, L::Obj, -1,
     "data name tie children class properties methods events self opened new set close delete open send trigger create",
     "onClose onSend onOpen onDestroy"},
    {L::System, L::Obj, 19,
     "text size colour scale file directory action picture version units bitmap pointer classes workarea aquaadjust "
     "xclasses aplkeyboard oleclasses oledoctypes fonts taskid unicode host tooltipenabled reset signal",
     "onAboutMenu onPreferencesMenu onQuitMenu onSignal",
     "new close delete open create", "onClose onOpen onDestroy"},
    {L::Visbase, L::Obj, -1,
     "where size extent enabled visible caption colour scale dragsource droptarget sourceformats targetformats units "
     "anchors align pointer aquaadjust maxsize minsize autodraw tooltip click hide paint resize show screentoclient "
     "clienttoscreen",
     "onMouseDown onMouseUp onMouseMove onClick onDblClick onShow onHide onDragStart onDragEnd onDragOver onDragDrop "
     "onDragEnter onDragLeave"},
    {L::Visctrl, L::Visbase, -1, "handle order tabstop doublebuffered focus draw",
     "onKeyDown onKeyUp onFocus onUnFocus onKeyPress"},
    {L::Window, L::Visbase, 0, "border hdc handle bitmap doublebuffered focus wait draw",
     "onMenu onFocus onUnFocus onPaint onMove onResize onShow"},
    {L::APLTask, L::Obj, 50,
     "text where size extent visible scale wssize background taskid status host port hide show interrupt execute signal",
     "onError onReady onSignal onExecute"},
    {L::Shape, L::Visbase, -1, "pensize filled", "", "caption font"},
    // --- Window kinds ----------------------------------------------------------------
    {L::Dialog, L::Window, 1, "", ""},
    {L::Document, L::Window, 2, "text selection font seltext canundo clear copy cut paste undo", "onChange onClick"},
    // --- Controls and dialogs ------------------------------------------------------------
    {L::Button, L::Visctrl, 3, "style font aquaadjust", ""},
    {L::Label, L::Visbase, 4, "border style font", ""},
    {L::Icon, L::Visbase, 5, "icon", "", "caption"},
    {L::ListBox, L::Visctrl, 6, "value list border style font firstvisible", "onChange"},
    {L::Edit, L::Visctrl, 7, "text selection border style font limit seltext canundo clear copy cut paste undo",
     "onLimit onChange"},
    {L::RadioButton, L::Visctrl, 8, "value font group aquaadjust", ""},
    {L::CheckBox, L::Visctrl, 9, "value font aquaadjust", ""},
    {L::Movie, L::Visctrl, 10, "style file playing movieref position volume range play rewind stop preview poster",
     "onStop", "font"},
    {L::Line, L::Shape, 11, "", ""},
    {L::Rectangle, L::Shape, 12, "", ""},
    {L::RoundRect, L::Shape, 13, "rounding", ""},
    {L::Arc, L::Shape, 14, "angle", ""},
    {L::Timer, L::Obj, 15, "enabled interval", "onTimer"},
    {L::ScrollBar, L::Visctrl, 16, "value style", "onChange"},
    {L::Combo, L::Visctrl, 17, "text value selection list style font limit seltext", "onChange"},
    {L::Picture, L::Visbase, 18, "border style file picture bitmap bitmapsize imagesize draw refresh", "", "caption"},
    {L::Printer, L::Obj, 20,
     "size extent caption colour scale font hdc handle page position margin orientation copies units pitch lineheight "
     "close open eject print setup job abort draw",
     ""},
    {L::Menu, L::Obj, 21, "value enabled visible caption style group order shortcut separator click popup",
     "onPopup onClick"},
    {L::Frame, L::Visctrl, 22, "style font", ""},
    {L::Page, L::Visctrl, 26, "font order", ""},
    {L::Selector, L::Visctrl, 27, "value style", "onChange"},
    {L::ProgressBar, L::Visctrl, 28, "value style range increment stepit", ""},
    {L::RichEdit, L::Visctrl, 29,
     "text selection border style font limit seltext selcolor selfont selstyle selalign selbullet selindents seltabs "
     "canundo range linecount clear copy cut paste print undo chartoline linetochar linelength save load",
     "onChange onSelChange"},
    {L::Spinner, L::Visctrl, 30, "value style range increment wrap", "onChange"},
    {L::TrackBar, L::Visctrl, 33, "value selection style range sliderlen tickinterval ticks increment", "onChange"},
    {L::TreeView, L::Visctrl, 34,
     "value list border style colour font count indent searchstring labeledithwnd highlightbold highlightcut "
     "highlightdrop highlightselect findnode shownode expand sortchildren getinfo setinfo deletenodes ensurevisible "
     "insertnodes",
     "onSelChange"},
    {L::Grid, L::Visctrl, 36,
     "text value selection border style font imagesize activecell allowselection autoeditstart borderstyle col "
     "colorhead colortext colorback colsize cols conversionerrorvalue fontstyle format gridlines headcols headrows row "
     "rowsize rows textalign valid view firstvisible deleterows insertrows editstart deletecols insertcols pointtocell",
     "onScroll onChange onSelChange onColMoved onColSized onRowMoved onRowSized"},
    {L::Bevel, L::Visbase, 37, "style", ""},
    {L::Splitter, L::Visbase, 38, "style limit", "onChange"},
    {L::MsgBox, L::Obj, 39, "text caption style icon default show", ""},
    {L::DlgOpen, L::Obj, 40, "caption style file default filter filterindex show", ""},
    {L::DlgSave, L::Obj, 41, "caption style file default filter filterindex show", ""},
    {L::DlgDirectory, L::Obj, 44, "caption directory show", ""},
    {L::DlgColour, L::Obj, 46, "style colour custom show", ""},
    {L::ToolButton, L::Visbase, 60, "value caption style font group bitmap imagecount", ""},
    // --- Charts ------------------------------------------------------------------------------
    {L::Chart, L::Visctrl, 51,
     "caption border style update font picture margin bitmap workarea type monochrome..yaltlogscale copy print save "
     "charttopoint pointtochart chartalttopoint pointtochartalt",
     ""},
    {L::Series, L::Obj, 52, "enabled visible caption colour type linewidth values..fillpattern hide show", ""},
    // --- Objects beyond the screen -----------------------------------------------------------
    {L::Browser, L::Visctrl, 53,
     "text caption contents status url offline copy stop print load refresh forward back", "onError onReady"},
    {L::Image, L::Obj, 54,
     "style file handle bitmap bitmapsize imagesize imageindex imagecount colorback format formats quality copy paste "
     "draw save load transform",
     ""},
    {L::Socket, L::Obj, 55, "handle status type timeout port family protocol close open send listen accept receive",
     "onConnectRequest onReceive onDisconnect"},
    {L::GetMail, L::Obj, 56,
     "size count status host user password timeout deleteonread path attachments body html from to cc replyto date "
     "header id subject messages serverreply close open reset getmessage getsummary deletemessage",
     ""},
    {L::SendMail, L::Obj, 57,
     "status host user password timeout attachments body from to cc bcc replyto subject serverreply clear close open "
     "sendmessage",
     ""},
    {L::HTTPClient, L::Obj, 58,
     "style status user password timeout header serverreply proxy referrer cookie url get post head", ""},
}};
// clang-format on

// Calls f(first, last) for each name or range of a row's list, with the
// numbers `number` gives; false as soon as a name is unknown.
template <class Number, class F>
constexpr bool each_name(std::string_view list, Number number, F f) {
  // Each round cuts one word off the front of the list. For "type monochrome..yaltlogscale copy" f
  // gets three calls: the number of "type" as both ends, then the two ends of the range, then
  // "copy" twice.
  while (!list.empty()) {
    const size_t start = list.find_first_not_of(' ');
    // Only blanks are left. This counts as a normal end, so trailing spaces, and an empty list,
    // give true.
    if (start == std::string_view::npos) break;
    list.remove_prefix(start);
    const size_t end = list.find(' ');
    const std::string_view word = list.substr(0, end);
    // The last word has no blank after it, so the whole rest is removed; remove_prefix must not be
    // given more than the view holds, which npos would be.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end);
    const size_t dots = word.find("..");
    // Without dots the position is npos and substr yields the whole word, so a single name and the
    // start of a range share this line.
    const int32_t first = number(word.substr(0, dots));
    const int32_t last = dots == std::string_view::npos ? first : number(word.substr(dots + 2));
    // Lookups answer -1 for an unknown name. The second test also catches an unknown range end,
    // since -1 lies below any valid first, and a range written backwards. Words before the failing
    // one have already been passed to f.
    if (first < 0 || last < first) return false;
    f(first, last);
  }
  return true;
}

// The empty test comes first because name[0] may not be read on an empty view; an empty name
// arises from a range with one end missing, such as "..copy". Names starting with "{" and numbers
// above kQwiLastMethod count as unknown too, so a row that uses one stops the build.
constexpr int32_t property_number(std::string_view name) {
  const int32_t n = name.empty() || name[0] == '{' ? -1 : find_property_id(name);
  return n >= 0 && n <= kQwiLastMethod ? n : -1;
}

// A linear search with an exact, case-sensitive match, where the first row of that name wins. It
// runs during compilation for the check below and again whenever a level's events are marked.
constexpr int32_t event_number(std::string_view name) {
  for (const QwiNameRow& r : _callback_table)
    if (r.name == name) return r.number;
  return -1;
}

constexpr bool rows_are_sound() {
  for (size_t i = 0; i < kRows.size(); ++i) {
    const QwiValidityRow& r = kRows[i];
    // Row i must describe level i, because QwiValidAtLevel indexes the table by level without
    // searching. A new level therefore needs its row at the same position as its enumerator.
    if (size_t(r.level) != i) return false;
    // A base strictly below its level means each step of the walk goes down, so the recursion must
    // reach row 0. Row 0, Obj, names itself as base and is exempt here; the walk stops there by
    // its own test.
    if (i > 0 && size_t(r.base) >= i) return false;
    // The check needs only the true or false of each_name, so the numbers found are thrown away.
    // Properties and methods go through one lookup and events through the other, so an event name
    // placed in a property list is looked up among the properties.
    auto none = [](int32_t, int32_t) {};
    if (!each_name(r.adds, property_number, none) || !each_name(r.removes, property_number, none) ||
        !each_name(r.events, event_number, none) || !each_name(r.removes_events, event_number, none))
      return false;
  }
  return true;
}
// Because this holds for the whole table, the walk below can ignore what each_name returns: the
// same lists and lookups were already proved to succeed.
static_assert(rows_are_sound(), "a validity row is out of order, builds on a later level or names an unknown name");

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run and
// callers may keep it. Entry i is the row of level i.
std::span<const QwiValidityRow> qwi_validity_rows() { return kRows; }

// Applies the chain from Obj up to the given level; for ProgressBar that is Obj, Visbase, Visctrl,
// ProgressBar. Only entries named in those rows are written and the others keep what they held, so
// the caller must pass initialised tables, long enough for the highest number the rows name. The
// level must be a real one, not Count, which has no row.
void QwiValidAtLevel(QwiLevel level, bool* props, bool* events) {
  const QwiValidityRow& r = kRows[size_t(level)];
  // The base goes first so that this level has the last word. Icon, for instance, can take away
  // the caption that Visbase has just switched on; in the opposite order the base would put it
  // back.
  if (level != L::Obj) QwiValidAtLevel(r.base, props, events);
  // Builds the callback for one table and one value. Both ends of a range are included, and a
  // single name arrives with first equal to last, so the loop then writes one entry.
  auto mark = [](bool* table, bool on) {
    return [table, on](int32_t first, int32_t last) {
      for (int32_t n = first; n <= last; ++n) table[n] = on;
    };
  };
  // Switching on an entry that a base already set is harmless: TreeView lists colour although
  // Visbase gives it, and the flag simply stays true.
  each_name(r.adds, property_number, mark(props, true));
  each_name(r.events, event_number, mark(events, true));
  // Removals come after additions, so a name in both lists of a row ends up off. What is switched
  // off stays off for levels built on this one unless they add it again: Line, Rectangle,
  // RoundRect and Arc have no caption, because Shape removes it and none of them lists it.
  each_name(r.removes, property_number, mark(props, false));
  // System shows the effect: Obj switches on onClose, onSend, onOpen and onDestroy, and this step
  // leaves only onSend of those four, next to System's own events.
  each_name(r.removes_events, event_number, mark(events, false));
}

}  // namespace zolt
