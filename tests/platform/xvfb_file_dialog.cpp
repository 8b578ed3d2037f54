// The GTK host's Open dialog on the user's desktop (a real X server under
// openbox): its file list shows the names, sizes, types and dates of a
// folder of files (more than the list shows at once, so that it scrolls)
// within the list's width, the size, type and date whole, a name too long
// for its column shortened, and its scroll bar beside the columns rather
// than over the last one; the dialog is as large as its content within the
// screen. It opens centred over the window it belongs to, by its own size,
// and stays there, as large as it opened, while the folder it shows loads
// and when another folder, of longer names, takes its place. Skipped only
// when Xvfb cannot start; in CI (CI set) that is a failure.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gtk_dialogs.h"
#include "platform/gtk_host.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "support/x_frame.h"
#include "support/xvfbkit.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

using namespace zolt::xvfb;

GtkWidget* find_widget(GtkWidget* w, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(w, type)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* c = children; c && !found; c = c->next) found = find_widget(GTK_WIDGET(c->data), type);
  g_list_free(children);
  return found;
}

// What the check found, for a failure's message.
struct Seen {
  bool loaded = false;
  std::string cut;  // the first text not shown whole
  int dialog_width = 0, screen_width = 0;
};

// The chooser's list: its tree view.
GtkTreeView* list_of(GtkWidget* dialog) { return GTK_TREE_VIEW(find_widget(dialog, GTK_TYPE_TREE_VIEW)); }

// Whether the list shows `rows` rows.
bool loaded(GtkWidget* dialog, int rows) {
  GtkTreeView* view = list_of(dialog);
  GtkTreeModel* model = view ? gtk_tree_view_get_model(view) : nullptr;
  return model && gtk_tree_model_iter_n_children(model, nullptr) == rows && gtk_widget_get_mapped(GTK_WIDGET(view));
}

// Whether the shown chooser's list has its `rows` rows and shows them
// within its width: every text of every visible column but the names as
// wide as it asks to be, no column beyond the list's right edge, and no
// scroll bar over the columns.
bool shows_within(GtkWidget* dialog, int rows, Seen& seen) {
  seen.loaded = loaded(dialog, rows);
  if (!seen.loaded) return false;
  GtkTreeView* view = list_of(dialog);
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  seen.dialog_width = gtk_widget_get_allocated_width(dialog);
  seen.cut.clear();
  GList* columns = gtk_tree_view_get_columns(view);
  for (GList* c = columns; c && seen.cut.empty(); c = c->next) {
    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(c->data);
    if (!gtk_tree_view_column_get_visible(column) || std::string(gtk_tree_view_column_get_title(column)) == "Name")
      continue;
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    GtkTreeIter row;
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more && seen.cut.empty();
         more = gtk_tree_model_iter_next(model, &row)) {
      gtk_tree_view_column_cell_set_cell_data(column, model, &row, FALSE, FALSE);
      for (GList* r = cells; r && seen.cut.empty(); r = r->next) {
        GtkCellRenderer* cell = GTK_CELL_RENDERER(r->data);
        if (!GTK_IS_CELL_RENDERER_TEXT(cell) || !gtk_cell_renderer_get_visible(cell)) continue;
        int natural = 0, start = 0, width = 0;
        gtk_cell_renderer_get_preferred_width(cell, GTK_WIDGET(view), nullptr, &natural);
        if (!gtk_tree_view_column_cell_get_position(column, cell, &start, &width) || natural <= width) continue;
        gchar* text = nullptr;
        g_object_get(cell, "text", &text, nullptr);
        std::ostringstream out;
        out << gtk_tree_view_column_get_title(column) << " \"" << (text ? text : "") << "\" " << width << " of "
            << natural;
        seen.cut = out.str();
        g_free(text);
      }
    }
    g_list_free(cells);
  }
  g_list_free(columns);
  // Nothing beyond the list's right edge (that would need its horizontal
  // scroll bar).
  if (GtkAdjustment* h = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(view));
      seen.cut.empty() && h && gtk_adjustment_get_upper(h) > gtk_adjustment_get_page_size(h))
    seen.cut = "the columns wider than the list";
  // The scroll bar beside the list, not over its last column.
  GtkWidget* scrolled = gtk_widget_get_parent(GTK_WIDGET(view));
  GtkWidget* bar = GTK_IS_SCROLLED_WINDOW(scrolled)
                       ? gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled))
                       : nullptr;
  if (seen.cut.empty() && bar && gtk_widget_get_mapped(bar)) {
    GtkAllocation list, over;
    gtk_widget_get_allocation(GTK_WIDGET(view), &list);
    gtk_widget_get_allocation(bar, &over);
    if (over.x < list.x + list.width) seen.cut = "the scroll bar over the list's last column";
  }
  return seen.cut.empty();
}

// The variables of `env` set in this process, and the chooser's settings
// kept in memory (no settings service here), until the result is dropped.
std::vector<std::unique_ptr<zolt::test::ScopedEnv>> take_environment(const std::vector<std::string>& env) {
  std::vector<std::unique_ptr<zolt::test::ScopedEnv>> taken;
  for (const std::string& e : env) {
    const size_t eq = e.find('=');
    taken.push_back(std::make_unique<zolt::test::ScopedEnv>(e.substr(0, eq), e.substr(eq + 1)));
  }
  taken.push_back(std::make_unique<zolt::test::ScopedEnv>("GSETTINGS_BACKEND", "memory"));
  return taken;
}

// `count` files named `stem` and a number in `folder`, from last year (a
// date with its year), of sizes growing with their number.
void make_files(const std::string& folder, const std::string& stem, int count) {
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/" + stem + std::to_string(10 + i) + ".aws";
    std::ofstream(path) << std::string(size_t(1000 + 997 * i), 'x');
    const timespec last_year[2] = {{1671000000, 0}, {1671000000, 0}};  // December 2022
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), last_year, 0), 0);
  }
}

// The chooser shown, or null.
GtkWidget* shown_chooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w && !found; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

// The user's desktop, a screen of 1600 by 1000 under openbox, with a home of
// its own and the GTK host on it, for all the tests: GTK keeps the display
// it opened first for the life of the process.
class XvfbFileDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new zolt::test::TempDir;
    if (home_->path().empty() || !have_program("Xvfb")) return;
    server_ = new Server("1600x1000x24");
    if (server_->display().empty() || !have_program("openbox")) return;
    wm_ = new WindowManager(*server_, home_->path());
    if (!wm_->running()) return;
    std::vector<std::string> env = server_->env();
    for (const std::string& e : private_home(home_->path())) env.push_back(e);
    environment_ = take_environment(env);
    host_ = zolt::MakeGtkHost().release();
  }
  static void TearDownTestSuite() {
    delete host_;
    delete wm_;
    delete server_;
    delete home_;
    environment_.clear();
  }
  void SetUp() override {
    ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
    ZOLT_XVFB_SKIP_IF(!have_program("openbox"), "openbox is not installed");
    ASSERT_FALSE(home_->path().empty());
    ZOLT_XVFB_SKIP_IF(server_->display().empty(), "Xvfb did not start");
    ASSERT_TRUE(wm_->running()) << "the window manager did not start";
    ASSERT_NE(host_, nullptr);
  }
  const zolt::test::TempDir& home() const { return *home_; }
  const std::string& display() const { return server_->display(); }
  zolt::Host* host() const { return host_; }

 private:
  static inline zolt::test::TempDir* home_ = nullptr;
  static inline Server* server_ = nullptr;
  static inline WindowManager* wm_ = nullptr;
  static inline zolt::Host* host_ = nullptr;
  static inline std::vector<std::unique_ptr<zolt::test::ScopedEnv>> environment_;
};

TEST_F(XvfbFileDialog, TheOpenDialogShowsItsColumnsWithinItsListAndItsScrollBarBesideThem) {
  // Files whose names are longer than the list gives its Name column, more
  // than the list shows at once.
  constexpr int kFiles = 40;
  const std::string folder = home().file("ledgers");
  make_files(folder, "quarterly_ledger_", kFiles);

  struct Check {
    Seen seen;
    bool within = false;
    Deadline by;
  } check;
  check.seen.screen_width = zolt::RectWidth(host()->ScreenWorkArea());
  // Polled while the dialog runs (its folder loads after it shows); Cancel
  // once the list shows its rows within its width, or at the bound.
  const guint poll = g_timeout_add(
      100,
      +[](gpointer data) -> gboolean {
        auto* c = static_cast<Check*>(data);
        if (GtkWidget* d = shown_chooser()) {
          c->within = shows_within(d, kFiles, c->seen);
          if (c->within || c->by.passed()) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        }
        return G_SOURCE_CONTINUE;
      },
      &check);
  zolt::FileDialogRequest request;
  request.title = "Load APL workspace";
  request.location = folder;
  const zolt::FileDialogReply reply = zolt::gtk_dialogs::RunFileDialog(nullptr, request);
  g_source_remove(poll);
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(check.seen.loaded) << "the list did not get its rows";
  EXPECT_TRUE(check.within) << "cut: " << check.seen.cut << " (the dialog " << check.seen.dialog_width
                            << " wide, the screen " << check.seen.screen_width << ")";
  // Within the screen.
  EXPECT_LE(check.seen.dialog_width, check.seen.screen_width);
}

// As the user met it: the Image object's Open dialog over the session
// window (its frame at 301,170, 1000 by 700, on a screen of 1600 by 1000
// under openbox), a folder of a few files shown, then one of forty files
// of long names. Where the dialog's frame came on the screen and where it
// was when it went must be one place, centred over the window by the
// dialog's own size.
TEST_F(XvfbFileDialog, TheOpenDialogOpensCentredOverItsWindowAndStaysWhenTheFolderChanges) {
  const std::string few = home().file("few"), many = home().file("many");
  make_files(few, "a", 3);
  make_files(many, "a_rather_long_name_for_a_picture_of_the_holiday_number_", 40);
  zolt::test::OpeningPlaces places(display());
  ASSERT_TRUE(places.watching());

  zolt::WindowSpec spec;
  spec.title = "Session";
  spec.bounds = zolt::MakeRect(302, 190, 1300, 867);
  spec.visible = true;
  spec.menuBar = false;
  std::unique_ptr<zolt::HostWindow> session = host()->NewWindow(spec);
  std::optional<zolt::test::FrameRect> over;
  ASSERT_TRUE(wait_until([&] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    over = session->native_id() ? zolt::test::frame_rect(display(), session->native_id())
                                : std::nullopt;
    // Its frame's place comes before its size: both, decorations
    // included, before the dialog is measured against it.
    return over && over->left == 301 && over->right - over->left > zolt::RectWidth(spec.bounds) &&
           over->bottom - over->top > zolt::RectHeight(spec.bounds);
  })) << "the window the dialog belongs to did not show";

  // Polled while the dialog runs: once the few files show, the folder of
  // many takes their place; once those show and GTK has done what it does
  // when it is idle, Cancel. At the bound, Cancel too.
  struct Run {
    std::string many;
    zolt::test::OpeningPlaces* places = nullptr;
    int stage = 0;
    unsigned long xid = 0;
    std::optional<zolt::test::FrameRect> opened;
    Deadline by;
  } run;
  run.many = many;
  run.places = &places;
  const guint poll = g_timeout_add(
      100,
      +[](gpointer data) -> gboolean {
        auto* r = static_cast<Run*>(data);
        GtkWidget* d = shown_chooser();
        if (!d) return G_SOURCE_CONTINUE;
        r->xid = gdk_x11_window_get_xid(gtk_widget_get_window(d));
        if (!r->opened) r->opened = r->places->opened(r->xid);
        if (r->stage == 0 && r->opened && loaded(d, 3)) {
          gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), r->many.c_str());
          r->stage = 1;
        } else if (r->stage == 1 && loaded(d, 40)) {
          r->stage = 2;
          g_idle_add_full(
              G_PRIORITY_LOW, +[](gpointer data) -> gboolean {
                static_cast<Run*>(data)->stage = 3;
                return G_SOURCE_REMOVE;
              },
              r, nullptr);
        }
        if (r->stage == 3 || r->by.passed()) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        return G_SOURCE_CONTINUE;
      },
      &run);
  zolt::FileDialogRequest request;
  request.location = few;
  auto* dialogs = dynamic_cast<zolt::HostDialogs*>(host());
  ASSERT_NE(dialogs, nullptr);
  const zolt::FileDialogReply reply = dialogs->RunFileDialog(request);
  g_source_remove(poll);
  EXPECT_FALSE(reply.ok);
  ASSERT_EQ(run.stage, 3) << "the folders did not show in the dialog";
  const std::optional<zolt::test::FrameRect> opened = run.opened;
  std::optional<zolt::test::FrameRect> closed;
  ASSERT_TRUE(wait_until([&] {
    gdk_display_flush(gdk_display_get_default());
    return (closed = places.closed(run.xid)).has_value();
  }));
  ASSERT_TRUE(opened);
  const auto where = [](const zolt::test::FrameRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  EXPECT_EQ(where(*opened), where(*closed)) << "the dialog moved or changed its size after it showed";
  const int w = closed->right - closed->left, h = closed->bottom - closed->top;
  const int left = over->left + (over->right - over->left - w) / 2, top = over->top + (over->bottom - over->top - h) / 2;
  EXPECT_LE(std::abs(closed->left - left), 1) << where(*closed) << " over " << where(*over);
  EXPECT_LE(std::abs(closed->top - top), 1) << where(*closed) << " over " << where(*over);
  session.reset();
}

}  // namespace
