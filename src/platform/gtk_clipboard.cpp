// The GTK host's clipboard. An item put by this program is kept whole in the
// process (every flavour as given) and, when it has text ('TEXT' in the font
// code or 'utxt' in UTF-16), that text goes on the system clipboard as UTF-8
// with LF line ends, converted through the clipboard's codec; an item
// without text takes the system clipboard with nothing other programs can
// read. While this program still owns the system clipboard its own item
// answers; once another program has put something there, its text is read
// back as 'TEXT' and 'utxt' and the other flavours are gone. GTK runs on the
// main thread, and so does every call here. Whether another program's item
// has text is known without waiting: its targets are asked for whenever the
// clipboard changes hands, and the answer kept (a wait would run GTK's loop
// inside the caller, a menu about to open among them, which the events run
// meanwhile could close under it).
#include "platform/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <map>
#include <string>

namespace zolt {

namespace {

// The target of an item without text: no other program asks for it.
constexpr const char* kPrivateTarget = "application/x-zolt-scrap";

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
    if (clear || !owns()) items_.clear();
    items_[type].assign(data.begin(), data.end());
    if (type == kScrapFlavorTypeText) {
      put_text(FontTextToUTF8(data));
    } else if (type == kScrapFlavorTypeUnicode) {
      put_text(UTF16BEToUTF8(data));
    } else if (clear) {
      take_without_text();
    }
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
    items_.clear();
    take_without_text();
  }

 private:
  // Whether the system clipboard still holds what this program put there.
  bool owns() const {
    GObject* o = gtk_clipboard_get_owner(cb_);
    return o != nullptr && (o == G_OBJECT(cb_) || o == owner_);
  }
  void put_text(const std::string& utf8) { gtk_clipboard_set_text(cb_, utf8.data(), gint(utf8.size())); }
  void take_without_text() {
    static const GtkTargetEntry target{const_cast<gchar*>(kPrivateTarget), GTK_TARGET_SAME_APP, 0};
    gtk_clipboard_set_with_owner(
        cb_, &target, 1, [](GtkClipboard*, GtkSelectionData*, guint, gpointer) {}, [](GtkClipboard*, gpointer) {},
        owner_);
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
};

}  // namespace

std::unique_ptr<HostClipboard> MakeGtkClipboard() { return std::make_unique<GtkClipboardImpl>(); }

}  // namespace zolt
