// The message box and standard dialog objects: their settings, the flag
// words and option bits they become, and the runs of the dialogs.
#include "wi/controls/qwi_dialogs.h"

#include <array>
#include <optional>
#include <vector>

#include "forms/application.h"
#include "forms/colour_dialog.h"
#include "forms/file_dialogs.h"
#include "forms/message_box.h"
#include "host/arg_helpers.h"
#include "platform/host_dialogs.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// Runs the message box and the file, folder and colour dialogs through plain property access.
// Setting a property stores it in the object or in the form-layer dialog it owns; reading "show"
// runs the dialog modally inside GetProperty and answers with its outcome. What the user chose is
// left in the same fields that set the starting point, so it can be read afterwards and serves the
// next run. Without an environment to show a dialog in, "show" records an explanation and answers
// kQwiNonce. Numbers a class does not handle go on to QwiObj.
constexpr _QwiProperty kShow = 278;
// The longest text a file dialog's caption, file, default or filter takes.
constexpr int32_t kDialogTextMax = 1023;

// "style" 0 to 5 and the flag words of their button sets; "icon" ¯1 to 3
// and "default" 1 to 4 and their flag bits.
constexpr std::array<int32_t, 6> kStyleFlags = {0x01, 0x02, 0x10, 0x04, 0x08, 0x20};
// Indexed by "icon" plus 1, so that -1, no icon, falls on the zero flag.
constexpr std::array<int32_t, 5> kIconFlags = {0, 0x40, 0x80, 0x100, 0x200};
// Entry 0 stands for a default button that was never set; SetProperty accepts 1 to 4 only.
constexpr std::array<int32_t, 5> kDefaultFlags = {0, 0x400, 0x800, 0x1000, 0x2000};

// The place of a flag word in its table; 0 when it is not there.
template <size_t N>
int32_t place_of(const std::array<int32_t, N>& table, int32_t flags) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == flags) return int32_t(i);
  // For the icon and default tables this is also the true place of the zero flag. An unset icon
  // thus reads as 0 - 1 = -1.
  return 0;
}

// The dialogs' texts (captions, messages, filters, paths) are the desktop's
// and the host's: UTF-8, at most `max` characters.
int read_text(const uint8_t* value, std::string& out, int32_t max) { return read_utf8_text(value, out, max); }

int put_text(uint8_t* result, int32_t space, std::string_view utf8) { return put_utf8_text(result, space, utf8); }

int put_ansi(uint8_t* result, int32_t space, const AnsiString& text) { return put_text(result, space, text.view()); }

// A text property of a dialog: read into the dialog's string.
int set_dialog_text(const uint8_t* value, AnsiString& field) {
  // Read into a local first, so a value that is refused leaves the dialog's text as it was.
  std::string text;
  if (int rc = read_text(value, text, kDialogTextMax)) return rc;
  field = AnsiString(std::string_view(text));
  return kQwiOk;
}

// The properties the open and save dialogs share: "caption", "defaultext",
// "filter", "filterindex" and "show" (read only). An answer, or none for a
// property of the dialog's own.
template <class Dialog>
std::optional<int> get_file_dialog_property(const QwiObj& self, Dialog& d, _QwiProperty number, uint8_t* result,
                                            int32_t space) {
  // An empty optional means "not mine", and the caller goes on to its own properties. An error
  // code is an answer too and ends the search.
  switch (number) {
    case 8: return put_ansi(result, space, d.Title);
    case 90: return put_ansi(result, space, d.DefaultExt);
    case 91: return put_ansi(result, space, d.Filter);
    case 92: return put_integer(result, space, d.FilterIndex);
    case kShow:
      // A file dialog waits for a person: the terminal session has none.
      if (WithoutEnvironment()) {
        self.Explain(NeedsEnvironmentLine("The file dialogs need"));
        return kQwiNonce;
      }
      // Blocks until the dialog closes. A cancel is no error: it answers 0, and a choice answers
      // 1.
      return put_integer(result, space, d.Execute() ? 1 : 0);
    default: return std::nullopt;
  }
}

template <class Dialog>
std::optional<int> set_file_dialog_property(Dialog& d, _QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 8: return set_dialog_text(value, d.Title);
    case 90: return set_dialog_text(value, d.DefaultExt);
    case 91: return set_dialog_text(value, d.Filter);
    case 92: return get_one_integer(value, d.FilterIndex);
    // Refused here by name, so that an attempt to set "show" never reaches the dialog's own switch
    // or QwiObj.
    case kShow: return kQwiDomain;
    default: return std::nullopt;
  }
}

}  // namespace

// --- Message box ---------------------------------------------------------------------

QwiMsgBox::QwiMsgBox(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  // Must agree with the number under which the class is entered in the registry's table.
  class_number = 39;
}

void QwiMsgBox::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::MsgBox, props, events); }

int QwiMsgBox::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 0: return put_text(result, space, text_);
    case 8: return put_text(result, space, caption_);
    case 13: return put_integer(result, space, place_of(kStyleFlags, style_));
    case 34: return put_integer(result, space, place_of(kIconFlags, icon_) - 1);
    case 90: return put_integer(result, space, place_of(kDefaultFlags, default_));
    case kShow: {
      // A message box waits for a person: the terminal session has none.
      if (WithoutEnvironment()) {
        Explain(NeedsEnvironmentLine("Message boxes need"));
        return kQwiNonce;
      }
      // The three parts of the flag word share no bits, so Flags() can simply join them: style 3,
      // icon 2 and default 1 give 0x04 + 0x100 + 0x400 = 0x504.
      const int answer = Application->MessageBox(text_.c_str(), caption_.c_str(), Flags());
      // Nobody was there, and the box had no answer that changes nothing.
      if (answer == idNoAnswer) {
        Explain(NobodyToAnswerLine("the message box"));
        return kQwiNonce;
      }
      // The button's number goes to APL just as the message box returned it.
      return put_integer(result, space, answer);
    }
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiMsgBox::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    // The message and its caption are read without the kDialogTextMax limit that the file dialogs'
    // texts have.
    case 0: return read_long_utf8_text(value, text_);
    case 8: return read_long_utf8_text(value, caption_);
    case 13: case 34: case 90: {
      int32_t n;
      // The three settings share this read; each branch then checks its own range before using the
      // number as a table index. A refused number leaves the old flag in place.
      if (int rc = get_one_integer(value, n)) return rc;
      if (number == 13) {
        if (n < 0 || n > 5) return kQwiDomain;
        style_ = kStyleFlags[size_t(n)];
      } else if (number == 34) {
        if (n < -1 || n > 3) return kQwiDomain;
        icon_ = kIconFlags[size_t(n + 1)];
      } else {
        if (n < 1 || n > 4) return kQwiDomain;
        default_ = kDefaultFlags[size_t(n)];
      }
      return kQwiOk;
    }
    case kShow: return kQwiDomain;
    default: return QwiObj::SetProperty(number, value);
  }
}

// --- Open dialog --------------------------------------------------------------------

QwiDlgOpen::QwiDlgOpen(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 40;
  // Made with no owner, so the unique_ptr alone decides when the dialog is destroyed.
  dialog_ = std::make_unique<TOpenDialog>(nullptr);
}

// Defined here because the header only declares TOpenDialog, and unique_ptr needs the complete
// type to delete it.
QwiDlgOpen::~QwiDlgOpen() = default;

void QwiDlgOpen::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::DlgOpen, props, events); }

int QwiDlgOpen::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TOpenDialog& d = *dialog_;
  // Tests whether there is an answer, not its value: a successful 0 also returns here.
  if (std::optional<int> rc = get_file_dialog_property(*this, d, number, result, space)) return *rc;
  switch (number) {
    case 13: return put_integer(result, space, style_);
    case 18: {
      // Style bit 1 changes the shape of the answer: without it the file is a single text, with it
      // a nested vector with one path per chosen file, even when there is just one.
      if (!(style_ & 1)) return put_ansi(result, space, d.FileName);
      std::vector<Image> paths;
      for (int i = 0; i < d.CountFiles(); ++i) {
        AnsiString path;
        if (d.GetNthFileName(i, path)) paths.push_back(utf8_text_image(path.view()));
      }
      // With no files the answer is an empty text rather than a nested vector of length 0.
      if (paths.empty()) return put_image(empty_text_image(), result, space);
      return put_image(nested_image(paths, {uint32_t(paths.size())}), result, space);
    }
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiDlgOpen::SetProperty(_QwiProperty number, const uint8_t* value) {
  TOpenDialog& d = *dialog_;
  if (std::optional<int> rc = set_file_dialog_property(d, number, value)) return *rc;
  switch (number) {
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // Higher bits are dropped without an error, so 65 is stored and read back as 1. For the
      // option word, style 0 gives 6, and style 3 gives 1 + 4 = 5. Until a style is set, the
      // dialog keeps the options it was made with.
      style_ = style & 0x3F;
      // Bits 2 and 4 are kept inverted in the dialog's option word.
      d.Options = (style_ & 0x39) | (~style_ & 0x06);
      return kQwiOk;
    }
    case 18: {
      std::string file;
      if (int rc = read_text(value, file, kDialogTextMax)) return rc;
      // Only a trailing slash marks a folder; the disk is not consulted. "/data/" sets the
      // starting folder and clears the file name, while "/data/a.txt" goes whole into FileName and
      // leaves InitialDir alone.
      if (!file.empty() && file.back() == '/') {
        // A folder to start in.
        d.InitialDir = AnsiString(std::string_view(file));
        d.FileName = "";
      } else {
        d.FileName = AnsiString(std::string_view(file));
      }
      return kQwiOk;
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

// --- Save dialog --------------------------------------------------------------------

QwiDlgSave::QwiDlgSave(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 41;
  dialog_ = std::make_unique<TSaveDialog>(nullptr);
}

QwiDlgSave::~QwiDlgSave() = default;

void QwiDlgSave::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::DlgSave, props, events); }

int QwiDlgSave::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TSaveDialog& d = *dialog_;
  if (std::optional<int> rc = get_file_dialog_property(*this, d, number, result, space)) return *rc;
  switch (number) {
    case 13: return put_integer(result, space, style_);
    case 18: return put_ansi(result, space, d.FileName);
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiDlgSave::SetProperty(_QwiProperty number, const uint8_t* value) {
  TSaveDialog& d = *dialog_;
  if (std::optional<int> rc = set_file_dialog_property(d, number, value)) return *rc;
  switch (number) {
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // Keeps bits 2, 4, 8 and 16, which "style" reads back. The option word is worked out from
      // them: style 0 gives 2, style 10 gives 64, and style 20 gives 2 + 1 + 16 = 19.
      style_ = style & 0x1E;
      // Option word: bit 2 inverted as 2, 4 as 1, 8 as 64, 16 as 16.
      d.Options = (style_ & 2 ? 0 : 2) | (style_ & 4 ? 1 : 0) | (style_ & 8 ? 64 : 0) | (style_ & 16);
      return kQwiOk;
    }
    case 18: {
      // A path: its folder is where the dialog starts, the rest the name
      // suggested (and read back until the next "show").
      std::string file;
      if (int rc = read_text(value, file, kDialogTextMax)) return rc;
      // Splits at the last slash: "/data/out/a.txt" starts in "/data/out/" and suggests "a.txt". A
      // bare name leaves the earlier starting folder in force, and a path ending in a slash
      // suggests an empty name.
      if (const size_t slash = file.rfind('/'); slash != std::string::npos) {
        // The folder must be taken before the erase below removes it from the string.
        d.InitialDir = AnsiString(std::string_view(file).substr(0, slash + 1));
        file.erase(0, slash + 1);
      }
      d.FileName = AnsiString(std::string_view(file));
      return kQwiOk;
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

// --- Folder chooser -------------------------------------------------------------------

QwiDlgDirectory::QwiDlgDirectory(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 44;
}

void QwiDlgDirectory::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::DlgDirectory, props, events);
}

int QwiDlgDirectory::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 8: return put_text(result, space, caption_);
    case 19: return put_text(result, space, directory_);
    case kShow: {
      if (WithoutEnvironment()) {
        Explain(NeedsEnvironmentLine("The folder chooser needs"));
        return kQwiNonce;
      }
      // With no host dialogs the reply keeps its empty path list, so "show" answers 0 as for a
      // cancel.
      HostDialogs* host = CurrentHostDialogs();
      FileDialogReply reply;
      if (host) {
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::kFolder;
        request.title = caption_;
        request.location = directory_;
        reply = host->RunFileDialog(request);
      }
      // A path too long for the folder field counts as a cancel.
      const bool chosen = reply.ok && !reply.paths.empty() && reply.paths.front().size() < kDirectorySize;
      // Only the first path counts. It replaces the starting folder, so the next "show" opens
      // where this one ended; a cancel keeps the old folder.
      if (chosen) directory_ = reply.paths.front();
      return put_integer(result, space, chosen ? 1 : 0);
    }
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiDlgDirectory::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 8: return read_text(value, caption_, kDialogTextMax);
    // One below kDirectorySize, that is 254, because a path of 255 is already too long.
    case 19: return read_text(value, directory_, int32_t(kDirectorySize) - 1);
    case kShow: return kQwiDomain;
    default: return QwiObj::SetProperty(number, value);
  }
}

// --- Colour picker ----------------------------------------------------------------------

QwiDlgColour::QwiDlgColour(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 46;
  dialog_ = std::make_unique<TColorDialog>(nullptr);
}

QwiDlgColour::~QwiDlgColour() = default;

void QwiDlgColour::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::DlgColour, props, events);
}

int QwiDlgColour::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    // These two numbers are refused for reading as well as for setting, before QwiObj could answer
    // them.
    case 13: case 93: return kQwiDomain;
    case kShow: {
      if (WithoutEnvironment()) {
        Explain(NeedsEnvironmentLine("The colour dialog needs"));
        return kQwiNonce;
      }
      if (!dialog_->Execute()) return put_integer(result, space, 0);
      // Keeps the 24 colour bits and stores them in the field that setting the colour also fills.
      // After a cancel the line is not reached, and the earlier colour stays.
      foreground = int32_t(dialog_->Color & 0xFFFFFF);
      return put_integer(result, space, 1);
    }
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiDlgColour::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 14: {
      int32_t fore, back;
      if (int rc = DecodeColourProperty(value, &fore, &back)) return rc;
      // Only the fore colour matters to the picker; the back colour is decoded and then left
      // unused. A negative fore colour becomes black, and foreground is overwritten with this
      // resolved value so that it agrees with the colour the dialog starts from.
      const uint32_t start = colour_or(fore, kQwiBlack);
      dialog_->Color = start;
      foreground = int32_t(start);
      return kQwiOk;
    }
    case 13: case 93: case kShow: return kQwiDomain;
    default: return QwiObj::SetProperty(number, value);
  }
}

}  // namespace zolt
