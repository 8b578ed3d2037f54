// The RichEdit object: its pane, the selection's character and paragraph
// attributes, line arithmetic and events. Printing and files are in
// qwi_rich_edit_files.cpp.
#include "wi/controls/qwi_rich_edit.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "forms/font.h"
#include "forms/text_compare.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "textengine/apl_rich_edit.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_text_pane.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"
#include "wi/internet/task_wait_hook.h"

namespace zolt {

namespace {

// The style bit of a RichEdit whose scroll bars show always.
constexpr int32_t kBarsAlways = 0x10000;
// Face bits of "selstyle"'s first three places: bold, italic, underline.
constexpr int kFaces[3] = {1, 2, 4};

// A whole text value in the font code, any length; 12 for another value.
int read_word(const uint8_t* value, std::string& word) {
  // Text of any length is copied, so running out of memory is turned into a return code here and
  // does not escape as an exception.
  try {
    return keep_translated_text(value, word);
  } catch (const std::bad_alloc&) {
    return kQwiNoMemory;
  }
}

// Upper and lower case are treated alike in the attribute words.
bool same_word(const std::string& word, const char* name) { return stricmp(word.c_str(), name) == 0; }

// The requests that lay the text out: setting "text", "style", "font",
// "seltext", "selfont", "selstyle" or a paragraph attribute, and the
// methods "clear", "cut", "paste" and "undo" (which are asked for as
// properties are read); and "print" both ways, which lays the text out to
// the page and back and draws every page. ("load" lays its text out ahead
// on its own.)
bool set_lays_text_out(_QwiProperty number) {
  switch (number) {
    case 0:
    case 13:
    case 21:
    case 63:
    case 65:
    case 66:
    case 69:
    case 70:
    case 71:
    case 72:
    case 283: return true;
    default: return false;
  }
}

bool get_lays_text_out(_QwiProperty number) {
  return number == 263 || number == 267 || number == 272 || number == 283 || number == 297;
}

}  // namespace

QwiRichEdit::QwiRichEdit(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 29;
  MRichEdit* e = MakeQwiControl<MRichEdit>(this, p, true);
  e->SetSupportsStyledCopy(true);
  e->SetSupportsStyledPaste(true);
  // A separate font that stands in for the control's own whenever the selection's font is read or
  // set.
  selection_font_ = std::make_unique<TFont>(*static_cast<TFont*>(e->Font));
  e->WordWrap = true;
  e->FirstOption = 1;
  e->ScrollBars = ssVertical;
  // A pane made in code starts hidden; the object shows with its window.
  e->Visible = true;
}

QwiRichEdit::~QwiRichEdit() = default;

void QwiRichEdit::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::RichEdit, props, events); }

MRichEdit* QwiRichEdit::edit() const { return static_cast<MRichEdit*>(control); }

// Indents and tab stops are kept in pixels and given in the object's units. They run across the
// page, so only the x scale matters.
double QwiRichEdit::HorizontalScale() const {
  double x = 1, y = 1;
  GetObjectScale(&x, &y, false);
  return x;
}

// A request that lays out text runs inside the pane's interruptible change, and its own return
// code comes out through rc. If the change is interrupted, that code is dropped and the interrupt
// code is returned.
int QwiRichEdit::interruptible(bool laysTextOut, const std::function<int()>& request) {
  if (!laysTextOut) return request();
  int rc = kQwiOk;
  const APLTask* t = task;
  if (!edit()->ChangeUnlessInterrupted([&] { rc = request(); }, [t] { return TaskInterrupted(t); }))
    return kQwiInterrupt;
  return rc;
}

// Reading and setting both pass through interruptible(); the work itself is in get_property() and
// set_property().
int QwiRichEdit::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  return interruptible(get_lays_text_out(number), [&] { return get_property(number, result, space); });
}

int QwiRichEdit::SetProperty(_QwiProperty number, const uint8_t* value) {
  return interruptible(set_lays_text_out(number), [&] { return set_property(number, value); });
}

int QwiRichEdit::get_property(_QwiProperty number, uint8_t* result, int32_t space) {
  MRichEdit* e = edit();
  switch (number) {
    case 12: return put_boolean(result, space, e->BorderStyle != 0);
    case 13: return put_integer(result, space, TextPaneStyle(e, kBarsAlways));
    case 26: return put_integer(result, space, e->MaxLength);
    case 64: return put_integer(result, space, int32_t(uint32_t(e->SelAttributes->Color)));
    case 65: return GetSelectionFont(result, space);
    case 66: {
      // The face is a set of bits: a face of 5 gives 1 0 1 for bold, italic and underline. The
      // fourth place always reads 0 and the fifth is the protected flag.
      const int face = e->SelAttributes->Style;
      return put_booleans(result, space,
                          {(face & kFaces[0]) != 0, (face & kFaces[1]) != 0, (face & kFaces[2]) != 0, false,
                           bool(e->SelAttributes->Protected)});
    }
    case 67:
    case 68: return kQwiDomain;
    case 69: {
      // Anything that is neither right nor centred is reported as left.
      const int alignment = e->Paragraph->Alignment;
      return put_image(translated_text_image(alignment == kAlignRight   ? "right"
                                             : alignment == kAlignCentre ? "center"
                                                                         : "left"),
                       result, space);
    }
    case 70: return put_image(translated_text_image(int(e->Paragraph->Numbering) != nsNone ? "bullet" : "none"),
                              result, space);
    case 71: {
      // The order is left, first line, right, the same as SetIndents() takes.
      const double scale = HorizontalScale();
      return put_floats(result, space,
                        {e->Paragraph->LeftIndent / scale, e->Paragraph->FirstIndent / scale,
                         e->Paragraph->RightIndent / scale});
    }
    case 72: {
      // The stops are read as pixels and divided by the scale one by one, so the result has as
      // many numbers as there are stops.
      const std::vector<int32_t> stops = e->Paragraph->GetTabs();
      const double scale = HorizontalScale();
      std::vector<double> units;
      for (int32_t s : stops) units.push_back(s / scale);
      return return_n_floats(result, units.data(), int32_t(units.size()), space);
    }
    case 79: {
      const int first = e->GetFirstVisibleLine(), last = e->GetLastVisibleLine();
      return put_integers(result, space, {first, last - first + 1});
    }
    case 128: return put_integer(result, space, e->GetLineCount());
    case 283: {
      // Reading this property prints under the object's own name; setting it hands the given value
      // to Print() in its place.
      const Image title = raw_text_image(name);
      if (int rc = Print(title.data())) return rc;
      return return_empty_matrix(result);
    }
    default: {
      // Properties shared by the text panes are tried next. Only the special not-served answer
      // passes the request on to the base class, so a real error from the pane is returned as it
      // is.
      const int rc = GetTextPaneProperty(e, number, result, space);
      return rc != kTextPaneNotServed ? rc : QwiVisctrl::GetProperty(number, result, space);
    }
  }
}

int QwiRichEdit::set_property(_QwiProperty number, const uint8_t* value) {
  MRichEdit* e = edit();
  switch (number) {
    case 12: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      e->BorderStyle = b;
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      SetTextPaneStyle(e, style, kBarsAlways);
      return kQwiOk;
    }
    case 14: return set_decoded_colours(this, e, value);
    case 26: {
      int32_t limit;
      if (int rc = get_one_integer(value, limit)) return rc;
      e->MaxLength = limit;
      return kQwiOk;
    }
    case 64: return SetSelectionColour(value);
    case 65: return SetSelectionFont(value);
    case 66: return SetSelectionStyle(value);
    case 67:
    case 68: return kQwiDomain;
    case 69: return SetAlignment(value);
    case 70: return SetBullet(value);
    case 71: return SetIndents(value);
    case 72: return SetTabs(value);
    case 283: return Print(value);
    case 301:
    case 302:
    case 303: return LineArithmetic(number, value);
    case 324: return Save(value);
    case 325: return Load(value);
    default: {
      // The same chain as for reading: this class, then the shared text pane, then the base class.
      const int rc = SetTextPaneProperty(this, e, number, value);
      return rc != kTextPaneNotServed ? rc : QwiVisctrl::SetProperty(number, value);
    }
  }
}

void QwiRichEdit::HookCallback(int32_t event) {
  switch (event) {
    // The pane's change and selection events are connected only when they are asked for here;
    // other events are left to the base class.
    case 23: edit()->OnChange = NotifyEventHandler(this, &QwiRichEdit::EditChangeHandler); break;
    case 40:
      edit()->OnSelectionChange = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnSelChangeHandler);
      break;
    default: QwiVisctrl::HookCallback(event); break;
  }
}

void QwiRichEdit::EditChangeHandler(TObject*) { TextPaneChanged(this, edit()); }

// The base class serves the font property from the font member, so that pointer is switched to the
// scratch font for the length of the call. This gives the selection's font in the same form as the
// control's own.
int QwiRichEdit::GetSelectionFont(uint8_t* result, int32_t space) {
  selection_font_->Assign(static_cast<const TTextAttributes*>(edit()->SelAttributes));
  TFont* own = font;
  font = selection_font_.get();
  const int rc = QwiVisctrl::GetProperty(21, result, space);
  // The control's own font must be put back before returning, or later font requests would act on
  // the scratch font.
  font = own;
  return rc;
}

int QwiRichEdit::SetSelectionFont(const uint8_t* value) {
  // Loading the selection's present attributes first means that the base class starts from them
  // and not from what an earlier call left in the scratch font.
  selection_font_->Assign(static_cast<const TTextAttributes*>(edit()->SelAttributes));
  TFont* own = font;
  font = selection_font_.get();
  const int rc = QwiVisctrl::SetProperty(21, value);
  font = own;
  // The selection changes only if the whole font value was accepted; after an error only the
  // scratch font may differ.
  if (rc == kQwiOk) edit()->SelAttributes->Assign(selection_font_.get());
  return rc;
}

int QwiRichEdit::SetSelectionColour(const uint8_t* value) {
  int32_t fore, back;
  if (int rc = DecodeColourProperty(value, &fore, &back)) return rc;
  edit()->SelAttributes->Color = uint32_t(colour_or(fore, kQwiBlack));
  return kQwiOk;
}

int QwiRichEdit::SetSelectionStyle(const uint8_t* value) {
  // The value -1 leaves a place as it is, and places missing from a short list keep that default.
  int32_t given[5] = {-1, -1, -1, -1, -1};
  int32_t count = 0;
  if (int rc = get_n_integers(value, given, 5, count)) return rc;
  // Every number is checked before anything changes.
  for (int32_t i = 0; i < count; ++i)
    if (given[i] < -1 || given[i] > 1) return kQwiDomain;
  // The three faces become two masks, bits to set and bits to clear. For 1 -1 0, on is 1 and off
  // is 4.
  int on = 0, off = 0;
  for (int i = 0; i < 3; ++i) {
    if (given[i] == 1) on |= kFaces[i];
    if (given[i] == 0) off |= kFaces[i];
  }
  MRichEdit* e = edit();
  if (on || off) {
    int start = 0, end = 0;
    e->GetSelectionRange(&start, &end);
    if (end <= start) {
      // No selection: the typing style.
      e->SelAttributes->Style = (int(e->SelAttributes->Style) & ~off) | on;
    } else {
      // Run by run, so that what a place leaves (-1) stays as each run has it.
      const bool drawing = e->SetRedraw(false);
      // Drawing and layout are held back so that they need not follow every run. The earlier
      // states are kept and put back in reverse order below.
      const bool laying_out = e->SetRecalculate(false);
      // Each pass covers the longest stretch with one face. For a selection from 10 to 20 whose
      // face changes at 14, the passes cover 10 to 14 and 14 to 20, with the ends not included.
      for (int run = start; run < end;) {
        const int face = e->GetTextStyle(run);
        // Starting one past the run makes every pass move on by at least one character, so the
        // loop ends.
        int next = run + 1;
        while (next < end && e->GetTextStyle(next) == face) ++next;
        // With on 1 and off 4, a run with face 6 becomes 3: underline goes, bold comes, and italic
        // stays.
        e->SetTextStyle(run, next - run, (face & ~off) | on);
        run = next;
      }
      e->SetRecalculate(laying_out);
      e->SetRedraw(drawing);
      // Only a pane that was being drawn before is refreshed; if redraw was already off, it stays
      // so.
      if (drawing) e->Refresh();
    }
  }
  // The protected flag changes only when all five places are given and the last is not -1.
  if (count == 5 && given[4] != -1) e->SelAttributes->Protected = given[4] == 1;
  return kQwiOk;
}

int QwiRichEdit::SetAlignment(const uint8_t* value) {
  std::string word;
  if (int rc = read_word(value, word)) return rc;
  int alignment;
  // The word is matched before the paragraph is touched, so an unknown one answers a domain error
  // and changes nothing. Both spellings of centre are accepted.
  if (same_word(word, "right")) {
    alignment = kAlignRight;
  } else if (same_word(word, "center") || same_word(word, "centre")) {
    alignment = kAlignCentre;
  } else if (same_word(word, "left")) {
    alignment = kAlignLeft;
  } else {
    return kQwiDomain;
  }
  edit()->Paragraph->Alignment = alignment;
  return kQwiOk;
}

int QwiRichEdit::SetBullet(const uint8_t* value) {
  int numbering;
  // The type byte of the value decides the reading: characters must be one of two words, while
  // anything else must be a single integer, where 0 means no bullet and every other number a
  // bullet.
  if (value[8] == img::kChar) {  // a word
    std::string word;
    if (int rc = read_word(value, word)) return rc;
    if (same_word(word, "none")) {
      numbering = nsNone;
    } else if (same_word(word, "bullet")) {
      numbering = nsBullet;
    } else {
      return kQwiDomain;
    }
  } else {
    int32_t on;
    if (int rc = get_one_integer(value, on)) return rc;
    numbering = on != 0 ? nsBullet : nsNone;
  }
  edit()->Paragraph->Numbering = numbering;
  return kQwiOk;
}

int QwiRichEdit::SetIndents(const uint8_t* value) {
  double units[3];
  if (int rc = get_exact_floats(value, units, 3)) return rc;
  const double scale = HorizontalScale();
  // All three are converted before any is applied, so a bad one leaves the paragraph as it was. At
  // a scale of 8, the units 2 1 0 become 16 8 0 pixels.
  int32_t pixels[3];
  for (int i = 0; i < 3; ++i)
    if (int rc = scale_to_pixels(units[i], scale, pixels[i])) return rc;
  MRichEdit* e = edit();
  e->Paragraph->LeftIndent = pixels[0];
  e->Paragraph->FirstIndent = pixels[1];
  e->Paragraph->RightIndent = pixels[2];
  return kQwiOk;
}

int QwiRichEdit::SetTabs(const uint8_t* value) {
  // The buffer's size is also the limit given to the reader, so a longer list cannot run past it.
  double units[kMaxTabStops];
  int32_t count = 0;
  if (int rc = get_n_floats(value, units, kMaxTabStops, count)) return rc;
  const double scale = HorizontalScale();
  // The new list is complete before SetTabs() gets it, so a stop that cannot be converted leaves
  // the old ones in place.
  std::vector<int32_t> stops(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    if (int rc = scale_to_pixels(units[i], scale, stops[size_t(i)])) return rc;
  edit()->Paragraph->SetTabs(stops);
  return kQwiOk;
}

int QwiRichEdit::LineStart(int32_t line) {
  MRichEdit* e = edit();
  // The last line is the one the end of the text is on (after a final
  // carriage return, the empty line that follows it).
  const int last = e->CharToLineNum(e->GetTextLen());
  return line < 0 || line > last ? -1 : e->LineToChar(line);
}

// Property 301 turns a character position into a line, 302 a line into its first character, and
// 303 a line into its length. The answer is a single integer handed to the system object, since
// setting a property has no result buffer.
int QwiRichEdit::LineArithmetic(_QwiProperty number, const uint8_t* value) {
  int32_t n;
  if (int rc = get_one_integer(value, n)) return rc;
  MRichEdit* e = edit();
  int32_t answer = 0;
  switch (number) {
    case 301: answer = e->CharToLineNum(n); break;
    case 302: answer = LineStart(n); break;
    // LineStart() serves here as the range check, so a line outside the text answers -1 and not an
    // error, as with 302.
    default: answer = LineStart(n) < 0 ? -1 : e->LineLength(n); break;
  }
  if (!System()) return kQwiNoMemory;
  try {
    // Building the result allocates memory, so a failure there is caught and returned as a code.
    System()->SetQwiResult(integer_image({answer}, true));
  } catch (const std::bad_alloc&) {
    return kQwiNoMemory;
  }
  return kQwiOk;
}

}  // namespace zolt
