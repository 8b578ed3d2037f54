// The GTK host's Open dialog on a real X server: its file list shows every
// column whole, the names, sizes, types and dates of a folder of files
// (more than the list shows at once, so that it scrolls), with its scroll
// bar beside the columns rather than over the last one; the dialog is made
// as wide as that takes within the screen. Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gtk_dialogs.h"
#include "platform/gtk_host.h"
#include "support/tempdir.h"
#include "support/xvfbkit.h"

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

// Whether the shown chooser's list has its `rows` rows and shows them
// whole: every text of every visible column as wide as it asks to be, and
// no scroll bar over the columns.
bool shows_whole(GtkWidget* dialog, int rows, Seen& seen) {
  auto* view = GTK_TREE_VIEW(find_widget(dialog, GTK_TYPE_TREE_VIEW));
  GtkTreeModel* model = view ? gtk_tree_view_get_model(view) : nullptr;
  seen.loaded = model && gtk_tree_model_iter_n_children(model, nullptr) == rows &&
                gtk_widget_get_mapped(GTK_WIDGET(view));
  if (!seen.loaded) return false;
  seen.dialog_width = gtk_widget_get_allocated_width(dialog);
  seen.cut.clear();
  GList* columns = gtk_tree_view_get_columns(view);
  for (GList* c = columns; c && seen.cut.empty(); c = c->next) {
    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(c->data);
    if (!gtk_tree_view_column_get_visible(column)) continue;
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

TEST(XvfbFileDialog, TheOpenDialogShowsEveryColumnOfItsListWhole) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  zolt::test::TempDir home;
  ASSERT_FALSE(home.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  for (const std::string& e : private_home(home.path())) env.push_back(e);
  for (const std::string& e : env) {
    const size_t eq = e.find('=');
    ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  // The chooser keeps its settings in memory (no settings service here).
  ::setenv("GSETTINGS_BACKEND", "memory", 1);

  // Files whose names are longer than the list gave its Name column, from
  // last year (a date with its year), more than the list shows at once.
  const std::string folder = home.file("ledgers");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = folder + "/quarterly_ledger_" + std::to_string(10 + i) + ".aws";
    std::ofstream(path) << std::string(size_t(1000 + 997 * i), 'x');
    const timespec last_year[2] = {{1671000000, 0}, {1671000000, 0}};  // December 2022
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), last_year, 0), 0);
  }

  std::unique_ptr<zolt::Host> host = zolt::MakeGtkHost();
  ASSERT_NE(host, nullptr);
  struct Check {
    Seen seen;
    bool whole = false;
    Deadline by;
  } check;
  check.seen.screen_width = zolt::RectWidth(host->ScreenWorkArea());
  // Polled while the dialog runs (its folder loads after it shows); Cancel
  // once the list shows whole, or at the bound.
  const guint poll = g_timeout_add(
      100,
      +[](gpointer data) -> gboolean {
        auto* c = static_cast<Check*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
          GtkWidget* d = GTK_WIDGET(w->data);
          if (!GTK_IS_FILE_CHOOSER_DIALOG(d) || !gtk_widget_get_mapped(d)) continue;
          c->whole = shows_whole(d, kFiles, c->seen);
          if (c->whole || c->by.passed()) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        }
        g_list_free(windows);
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
  EXPECT_TRUE(check.whole) << "cut: " << check.seen.cut << " (the dialog " << check.seen.dialog_width
                           << " wide, the screen " << check.seen.screen_width << ")";
  // Within the screen.
  EXPECT_LE(check.seen.dialog_width, check.seen.screen_width);
  host.reset();
}

}  // namespace
