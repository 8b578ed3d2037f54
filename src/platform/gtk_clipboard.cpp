// The GTK host's clipboard. An item put by this program is kept whole in the
// process (every flavour as given) and offered on the system clipboard in
// the forms other programs read: its text ('TEXT' in the font code or
// 'utxt' in UTF-16, the last one put) as UTF-8 with LF line ends, converted
// through the clipboard's codec, and its picture ('PICT' of the system's
// picture format) as a PNG image (image/png), drawn only when a program asks
// for it; an item with neither takes the system clipboard with nothing other
// programs can read. While this program still owns the system clipboard its
// own item answers; once another program has put something there, its text
// is read back as 'TEXT' and 'utxt' and the other flavours are gone. GTK
// runs on the main thread, and so does every call here. Whether another
// program's item has text is known without waiting: its targets are asked
// for whenever the clipboard changes hands, and the answer kept (a wait would
// run GTK's loop inside the caller, a menu about to open among them, which
// the events run meanwhile could close under it).
#include "platform/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_export.h"

namespace zolt {

namespace {

// The target of an item without text or image: no other program asks for
// it.
constexpr const char* kPrivateTarget = "application/x-zolt-scrap";
constexpr const char* kPngTarget = "image/png";
// The numbers of the targets offered, as the answer to a request finds them.
enum TargetInfo : guint { kInfoPrivate, kInfoText, kInfoPng };

bool is_text(FlavorType type) { return type == kScrapFlavorTypeText || type == kScrapFlavorTypeUnicode; }

class GtkClipboardImpl : public HostClipboard {
 public:
  GtkClipboardImpl() : cb_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)), owner_(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))) {
    g_object_set_data(owner_, kSelf, this);
    GdkDisplay* display = gtk_clipboard_get_display(cb_);
    notified_ = display && gdk_display_supports_selection_notification(display);
    if (notified_) {
      changed_ = g_signal_connect(cb_, "owner-change", G_CALLBACK(on_owner_change), owner_);
      ask_targets();
    }
  }
  ~GtkClipboardImpl() override {
    if (changed_) g_signal_handler_disconnect(cb_, changed_);
    if (owns()) gtk_clipboard_clear(cb_);
    // Answers still on their way find no clipboard.
    g_object_set_data(owner_, kSelf, nullptr);
    g_object_unref(owner_);
  }

  void SetData(FlavorType type, std::span<const uint8_t> data, bool clear) override {
    if (clear || !owns()) forget_item();
    items_[type].assign(data.begin(), data.end());
    if (type == kScrapFlavorTypeText) {
      text_ = FontTextToUTF8(data);
    } else if (type == kScrapFlavorTypeUnicode) {
      text_ = UTF16BEToUTF8(data);
    } else if (type == kScrapFlavorTypePicture) {
      png_.clear();
    } else if (!clear) {
      return;
    }
    offer();
  }

  int32_t GetData(FlavorType type, std::vector<uint8_t>* out) override {
    if (owns()) {
      auto it = items_.find(type);
      if (it == items_.end()) return 0;
      if (out) *out = it->second;
      return int32_t(std::min<std::size_t>(it->second.size(), INT32_MAX));
    }
    if (!is_text(type)) return 0;
    gchar* text = gtk_clipboard_wait_for_text(cb_);
    if (!text) return 0;
    std::vector<uint8_t> bytes = type == kScrapFlavorTypeText ? UTF8ToFontText(text) : UTF8ToUTF16BE(text);
    g_free(text);
    const int32_t n = int32_t(std::min<std::size_t>(bytes.size(), INT32_MAX));
    if (out) *out = std::move(bytes);
    return n;
  }

  bool HasData(FlavorType type) override {
    if (owns()) return items_.count(type) != 0;
    // Without word of changes from the display, or while the answer about a
    // new item is on its way, text is taken to be there (a paste of nothing
    // does nothing).
    return is_text(type) && (!notified_ || text_available_ || pending_);
  }

  void Clear() override {
    forget_item();
    offer();
  }

 private:
  // Whether the system clipboard still holds what this program put there.
  bool owns() const {
    GObject* o = gtk_clipboard_get_owner(cb_);
    return o != nullptr && (o == G_OBJECT(cb_) || o == owner_);
  }
  void forget_item() {
    items_.clear();
    text_.reset();
    png_.clear();
  }
  // Puts the item on the system clipboard with the targets it can answer:
  // the text targets while it has text, image/png while it has a picture
  // that draws, else the private target.
  void offer() {
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (text_) gtk_target_list_add_text_targets(list, kInfoText);
    auto picture = items_.find(kScrapFlavorTypePicture);
    if (picture != items_.end() && PictureDrawsAsImage(picture->second))
      gtk_target_list_add(list, gdk_atom_intern_static_string(kPngTarget), 0, kInfoPng);
    gint n = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
    gtk_target_list_unref(list);
    static const GtkTargetEntry privateTarget{const_cast<gchar*>(kPrivateTarget), GTK_TARGET_SAME_APP, kInfoPrivate};
    gtk_clipboard_set_with_owner(cb_, n > 0 ? targets : &privateTarget, n > 0 ? guint(n) : 1, on_get,
                                 [](GtkClipboard*, gpointer) {}, owner_);
    gtk_target_table_free(targets, n);
  }
  // A program asks for the item in one of the targets offered.
  static void on_get(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owner) {
    GtkClipboardImpl* self = self_of(owner);
    if (!self) return;
    if (info == kInfoText && self->text_) {
      gtk_selection_data_set_text(selection, self->text_->data(), gint(self->text_->size()));
    } else if (info == kInfoPng) {
      auto picture = self->items_.find(kScrapFlavorTypePicture);
      if (picture == self->items_.end()) return;
      // Drawn once an item, at the first request.
      if (self->png_.empty() && !PictureToPNG(picture->second, self->png_)) return;
      gtk_selection_data_set(selection, gdk_atom_intern_static_string(kPngTarget), 8, self->png_.data(),
                             gint(self->png_.size()));
    }
  }

  static constexpr const char* kSelf = "zolt-clipboard";
  static GtkClipboardImpl* self_of(gpointer owner) {
    return static_cast<GtkClipboardImpl*>(g_object_get_data(G_OBJECT(owner), kSelf));
  }
  static void on_owner_change(GtkClipboard*, GdkEvent*, gpointer owner) {
    if (GtkClipboardImpl* self = self_of(owner)) self->ask_targets();
  }
  // The targets of the clipboard's item, asked for without waiting; only
  // the answer to the last request counts.
  struct Request {
    GObject* owner;
    unsigned number;
  };
  void ask_targets() {
    auto* request = new Request{G_OBJECT(g_object_ref(owner_)), ++asked_};
    pending_ = true;
    gtk_clipboard_request_targets(cb_, on_targets, request);
  }
  static void on_targets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer data) {
    auto* request = static_cast<Request*>(data);
    GtkClipboardImpl* self = self_of(request->owner);
    if (self && request->number == self->asked_) {
      self->text_available_ = atoms && gtk_targets_include_text(atoms, n);
      self->pending_ = false;
    }
    g_object_unref(request->owner);
    delete request;
  }

  GtkClipboard* cb_;
  GObject* owner_;
  gulong changed_ = 0;
  bool notified_ = false;
  bool text_available_ = false;
  bool pending_ = false;
  unsigned asked_ = 0;
  std::map<FlavorType, std::vector<uint8_t>> items_;
  // The item's text as UTF-8, and its picture as PNG once asked for.
  std::optional<std::string> text_;
  std::vector<uint8_t> png_;
};

}  // namespace

std::unique_ptr<HostClipboard> MakeGtkClipboard() { return std::make_unique<GtkClipboardImpl>(); }

}  // namespace zolt
