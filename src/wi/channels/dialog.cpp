// The channel dialog as a form: a control for each description row, the
// radio groups and exit items handled as the rows say.
#include "wi/channels/dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/edit.h"
#include "forms/form.h"
#include "forms/label.h"
#include "host/image_words.h"
#include "host/host_text.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/undo.h"
#include "task/apl_task.h"
#include "task/task_entry.h"
#include "wi/channels/windows.h"
#include "wi/core/qwi_request_errors.h"

namespace zolt {

namespace {

constexpr int kOk = 0, kNoRoom = 4, kDomain = 12, kNonce = 24;
constexpr uint32_t kFirstText = 14, kMinColumns = 15, kTextMax = 255;
enum ItemType : uint8_t { kPushButton = 4, kCheckBox = 5, kRadioButton = 6, kStaticText = 8, kEditText = 16 };
constexpr uint8_t kDisabled = 128;

struct Item {
  std::vector<uint8_t> row;  // the description row (internal code)
  TControl* control = nullptr;
  uint8_t type() const { return uint8_t((row[8] | row[9]) & ~kDisabled); }
  bool enabled() const { return ((row[8] | row[9]) & kDisabled) == 0; }
  int16_t field(int i) const { return int16_t(uint16_t(row[size_t(2 * i)] << 8 | row[size_t(2 * i + 1)])); }
  // The text: to the zero byte, at most 255 characters, in UTF-8 (the
  // controls' text).
  std::string text() const {
    size_t end = kFirstText;
    while (end < row.size() && row[end] != 0 && end - kFirstText < kTextMax) ++end;
    return end > kFirstText ? utf8_from_internal(ITextView(row.data() + kFirstText, end - kFirstText)) : std::string();
  }
};

TForm* g_running = nullptr;
std::vector<Item>* g_items = nullptr;

class ChannelDialog : public TForm {
 public:
  ChannelDialog(std::vector<Item>& items, const std::array<int16_t, 4>& bounds) : TForm(nullptr), items_(items) {
    Caption = AnsiString("");
    BorderStyle = 0;  // no close box, not sizable
    Left = bounds[1];
    Top = bounds[0];
    ClientWidth = std::max(1, bounds[3] - bounds[1]);
    ClientHeight = std::max(1, bounds[2] - bounds[0]);
    for (size_t i = 0; i < items_.size(); ++i) add(i);
    // Edits in the fields can be undone, and their actions have an owner
    // (a modal form takes every command that reaches it).
    mUndoer = new LUndoer;
    AddAttachment(mUndoer);
  }

  bool HandleKeyPress(const EventRecord& e) override {
    const uint8_t c = uint8_t(e.message & charCodeMask);
    if (c == kReturnCharCode || c == kEnterCharCode) {
      choose(0);
      return true;
    }
    return TForm::HandleKeyPress(e);
  }

  void Clicked(TObject* sender) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (static_cast<TObject*>(static_cast<TComponent*>(items_[i].control)) == sender) return choose(i);
  }

 private:
  void add(size_t i) {
    Item& item = items_[i];
    const int16_t top = item.field(0), left = item.field(1), bottom = item.field(2), right = item.field(3);
    const AnsiString text(item.text());
    TControl* c = nullptr;
    switch (item.type()) {
      case kPushButton: {
        auto* b = new TButton(this);
        b->Caption = text;
        // Only an exit button in the first row is the default button.
        b->Default = i == 0 && item.row[12] != 0;
        c = b;
        break;
      }
      case kCheckBox: {
        auto* b = new TCheckBox(this);
        b->Caption = text;
        b->Checked = item.row[11] != 0;
        c = b;
        break;
      }
      case kRadioButton: {
        auto* b = new TRadioButton(this);
        b->Caption = text;
        b->Checked = item.row[11] != 0;
        c = b;
        break;
      }
      case kEditText: {
        auto* e = new TEdit(this);
        e->Text = text;
        c = e;
        break;
      }
      default: {
        auto* l = new TLabel(this);
        l->Caption = text;
        c = l;
        break;
      }
    }
    c->Parent = this;
    c->Left = left;
    c->Top = top;
    c->Width = std::max(1, right - left);
    c->Height = std::max(1, bottom - top);
    c->Enabled = item.enabled();
    c->OnClick = NotifyEventHandler(this, &ChannelDialog::Clicked);
    // Return and Enter reach the dialog whatever control is active: they
    // choose item 1.
    c->WantReturns = 1;
    item.control = c;
  }

  // The user chose item i.
  void choose(size_t i) {
    if (i >= items_.size() || !items_[i].enabled()) return;
    Item& item = items_[i];
    if (item.type() == kCheckBox) {
      item.row[11] = item.row[11] ? 0 : 1;
      item.control->SetProperty_Checked(item.row[11] != 0);
    } else if (item.type() == kRadioButton && item.row[11] == 0) {
      for (Item& other : items_)
        if (&other != &item && other.type() == kRadioButton && other.row[10] == item.row[10] && other.row[11]) {
          other.row[11] = 0;
          other.control->SetProperty_Checked(false);
        }
      item.row[11] = 1;
      item.control->SetProperty_Checked(true);
    } else if (item.type() == kRadioButton) {
      item.control->SetProperty_Checked(true);  // a click on a radio button that is on leaves it on
    }
    if (item.row[12]) {
      item.row[13] = 1;
      ModalResult = int32_t(i + 1);
    }
  }

  std::vector<Item>& items_;
};

}  // namespace

TForm* running_channel_dialog() { return g_running; }

TControl* running_channel_dialog_item(size_t row) {
  return g_running && g_items && row < g_items->size() ? (*g_items)[row].control : nullptr;
}

int mac_display_dialog(Ws& ws, ClientTaskVars& vars, uint8_t* result, int32_t space) {
  using namespace img;
  APLTask* task = entry::find_my_task();
  // Without the form layer's application (a terminal session) no dialog
  // can be shown or answered.
  if (Application == nullptr) {
    if (task) task->SayLine(NeedsEnvironmentLine("The dialog needs"));
    return kNonce;
  }
  // The description variable as it stands now.
  const wsoff entry = wsoff(vars.dialog_description);
  if (entry == 0 || (ws.u8(entry + se::kind) & 0x7F) != K_VAR) return kDomain;
  const wsoff value = ws.u32(entry + se::value);
  if (value == 0 || obj_type(ws, value) != T_CHR || obj_rank(ws, value) != 2) return kDomain;
  const uint32_t rows = obj_dim(ws, value, 0), columns = obj_dim(ws, value, 1);
  if (rows == 0 || columns < kMinColumns) return kDomain;
  const int64_t size = 20 + int64_t(rows) * kDialogResultColumns;
  if (size > int64_t(space)) return kNoRoom;

  std::vector<Item> items(rows);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = ws.p(obj_data(ws, value) + r * columns);
    items[r].row.assign(row, row + columns);
    items[r].row[13] = 0;
  }
  // The form runs where windows live: the environment's main thread.
  bool made = true, unanswered = false;
  const bool ran = channel_windows().OnMainThread([&] {
    ChannelDialog* dialog = nullptr;
    try {
      dialog = new ChannelDialog(items, vars.dialog_bounds);
    } catch (...) {
      made = false;
      return;
    }
    // The dialog goes, and is forgotten, however its run ends.
    struct Running {
      ChannelDialog* dialog;
      ~Running() {
        g_running = nullptr;
        g_items = nullptr;
        if (TForm::sDeletedForm != dialog) delete dialog;
      }
    } running{dialog};
    g_running = dialog;
    g_items = &items;
    dialog->ShowModal();
    // Nobody was there to choose, and no item changes nothing.
    if (TForm::sDeletedForm != dialog && dialog->Unanswered()) {
      unanswered = true;
      return;
    }
    // The text of each editable item as the user left it.
    for (Item& item : items)
      if (item.type() == kEditText) {
        const AnsiString t(item.control->Text);
        const IText s = internal_from_utf8(t.view());
        std::fill(item.row.begin() + kFirstText, item.row.end(), 0);
        item.row.resize(std::max<size_t>(item.row.size(), kDialogResultColumns));
        for (size_t i = 0; i < s.size() && i < kTextMax; ++i) item.row[kFirstText + i] = s[i];
      }
  });
  if (!made) return kDomain;
  // A dialog whose window failed changes nothing, nor does one nobody
  // could answer.
  if (!ran) return 68;
  if (unanswered) {
    if (task) task->SayLine(NobodyToAnswerLine("the dialog"));
    return kNonce;
  }

  // The states back into the variable (found again: the workspace is the
  // task's own while the dialog ran), then the result.
  const wsoff now = ws.u32(entry + se::value);
  if (now != 0 && obj_type(ws, now) == T_CHR && obj_rank(ws, now) == 2 && obj_dim(ws, now, 0) == rows &&
      obj_dim(ws, now, 1) == columns) {
    const wsoff data = obj_data(ws, now);
    for (uint32_t r = 0; r < rows; ++r) {
      ws.p(data + r * columns)[11] = items[r].row[11];
      ws.p(data + r * columns)[13] = items[r].row[13];
    }
  }
  wr32(result, 0);
  wr32(result + 4, uint32_t(round4(uint64_t(size))));
  result[8] = kChar;
  result[9] = 0;
  wr16(result + 10, 8);
  wr32(result + 12, rows);
  wr32(result + 16, kDialogResultColumns);
  uint8_t* out = result + 20;
  std::memset(out, 0, size_t(round4(uint64_t(size)) - 20));
  for (uint32_t r = 0; r < rows; ++r) {
    const std::vector<uint8_t>& row = items[r].row;
    uint8_t* o = out + size_t(r) * kDialogResultColumns;
    std::memcpy(o, row.data(), kFirstText);
    for (size_t i = kFirstText; i < row.size() && i < kFirstText + kTextMax && row[i] != 0; ++i) o[i] = row[i];
  }
  return kOk;
}

}  // namespace zolt
