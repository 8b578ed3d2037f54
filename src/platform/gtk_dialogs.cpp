// The GTK host's choosers, page-setup and print dialogs, and print jobs.
#include "platform/gtk_dialogs.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/host.h"
#include "platform/print_file.h"

namespace zolt::gtk_dialogs {

namespace {

GtkWindow* window_of(void* parent) { return parent ? GTK_WINDOW(parent) : nullptr; }

// The work area of the monitor of the window `d` belongs to (or of the
// primary monitor); false when the display has no monitor.
bool work_area_of(GtkWindow* d, GdkRectangle& area) {
  GtkWindow* parent = gtk_window_get_transient_for(d);
  GdkWindow* over = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(d));
  GdkMonitor* monitor = over ? gdk_display_get_monitor_at_window(display, over) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return false;
  gdk_monitor_get_workarea(monitor, &area);
  return true;
}

// A dialog of the window it belongs to (the window it is transient for)
// opens as the program's own dialogs do (LWindow::PlaceOver): its frame
// centred over that window's frame, within the work area of that window's
// monitor, then where the application moves it (Host::dialog_opening).
// With `fit` its size becomes what its content asks for, within that area
// too; without, it keeps the size GTK gives it. Its decorations
// are taken to be those of the window it belongs to. Both are settled
// before it maps: once it shows, only the user moves or resizes it (a
// dialog that changed its size then would no longer be centred, and one
// that moved would jump under the pointer).
void place_over_parent(GtkWindow* d, bool fit) {
  if (gtk_widget_get_mapped(GTK_WIDGET(d))) return;
  GtkWindow* parent = gtk_window_get_transient_for(d);
  GdkWindow* over = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
  GdkRectangle area;
  if (!work_area_of(d, area)) return;
  GdkRectangle frame{0, 0, 0, 0};
  int decoration_w = 0, decoration_h = 0;
  if (over) {
    gdk_window_get_frame_extents(over, &frame);
    decoration_w = std::max(0, frame.width - gdk_window_get_width(over));
    decoration_h = std::max(0, frame.height - gdk_window_get_height(over));
  }
  int width = 0, height = 0;
  if (fit) {
    GtkRequisition natural;
    gtk_widget_get_preferred_size(GTK_WIDGET(d), nullptr, &natural);
    width = std::max(1, std::min(natural.width, area.width - decoration_w));
    height = std::max(1, std::min(natural.height, area.height - decoration_h));
    gtk_window_resize(d, width, height);
  } else {
    gtk_window_get_size(d, &width, &height);
  }
  if (!over) return;
  const auto rect = [](const GdkRectangle& r) { return MakeRect(r.x, r.y, r.x + r.width, r.y + r.height); };
  const Point at = CentredOver(width + decoration_w, height + decoration_h, rect(frame), rect(area));
  int top = at.v;
  if (Host* host = CurrentHost(); host && host->dialog_opening)
    top = host->dialog_opening(MakeRect(at.h, at.v, at.h + width + decoration_w, at.v + height + decoration_h));
  gtk_window_move(d, at.h, top);
}

// The same for a dialog that keeps its size, once GTK has worked it out
// (as the dialog is realized, before it shows).
void place_when_shown(GtkWidget* d) {
  g_signal_connect_after(d, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                           place_over_parent(GTK_WINDOW(w), false);
                         }),
                         nullptr);
}

// --- File chooser -----------------------------------------------------------------

// GTK makes a chooser 60 characters by 45 lines of its font whatever the
// screen, and does so again whenever its style changes (its widget's
// default-size-changed), also once it shows: until it shows, it is fitted
// to its content again and placed; then it keeps the size it has.
void fit_chooser(GtkWidget*, gpointer dialog) {
  GtkWindow* d = GTK_WINDOW(dialog);
  if (gtk_widget_in_destruction(GTK_WIDGET(d))) return;
  if (!gtk_widget_get_mapped(GTK_WIDGET(d))) {
    place_over_parent(d, true);
    return;
  }
  int width = 0, height = 0;
  gtk_window_get_size(d, &width, &height);
  gtk_window_resize(d, width, height);
}

// Return in the name field: GTK presses the default button (Save, Open),
// but keeps that button insensitive for a moment after each key (until it
// has looked at the name again), so a Return typed right after the name
// would do nothing. The name is looked at now, and a name the chooser takes
// presses the button.
void name_entered(GtkEntry*, gpointer dialog) {
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  if (!accept || gtk_widget_get_sensitive(accept)) return;
  GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
  if (!files) return;
  g_slist_free_full(files, g_object_unref);
  gtk_widget_set_sensitive(accept, TRUE);
  gtk_widget_activate(accept);
}

// The chooser's file list (a tree view in a scrolled window): its scroll
// bar, laid over the list, covered the end of the last column (Modified)
// once the pointer came near it. The scroll bar gets a place of its own
// beside the list, and the columns share the list's width (GTK shortens a
// name too long for its column with an ellipsis); the dialog keeps the size
// it opened with whatever folder it shows.
void separate_scroll_bar(GtkTreeView* view) {
  if (GtkWidget* scrolled = gtk_widget_get_parent(GTK_WIDGET(view)); GTK_IS_SCROLLED_WINDOW(scrolled))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
}

// The chooser's own widgets followed (or, before the dialog goes, no
// longer): the widget whose default size GTK follows, the name field and
// the file list.
void watch_chooser(GtkWidget* w, GtkWidget* dialog, bool watch, int depth = 0) {
  const bool sized = GTK_IS_FILE_CHOOSER_WIDGET(w) && g_signal_lookup("default-size-changed", G_OBJECT_TYPE(w));
  const bool name = GTK_IS_ENTRY(w) && std::string_view(G_OBJECT_TYPE_NAME(w)) == "GtkFileChooserEntry";
  if (!watch && (sized || name)) g_signal_handlers_disconnect_by_data(w, dialog);
  if (watch && sized) g_signal_connect_after(w, "default-size-changed", G_CALLBACK(fit_chooser), dialog);
  if (watch && name) g_signal_connect_after(w, "activate", G_CALLBACK(name_entered), dialog);
  if (watch && GTK_IS_TREE_VIEW(w)) separate_scroll_bar(GTK_TREE_VIEW(w));
  if (!GTK_IS_CONTAINER(w) || depth > 32) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* c = children; c; c = c->next) watch_chooser(GTK_WIDGET(c->data), dialog, watch, depth + 1);
  g_list_free(children);
}

// What a pop-up item's filter asks: the request and the item, and the item
// the form was last told of (shared by the dialog's filters).
struct FilterItem {
  const FileDialogRequest* request;
  int item;
  int* told;
};

gboolean filter_shows(const GtkFileFilterInfo* info, gpointer data) {
  auto* f = static_cast<FilterItem*>(data);
  const FileDialogRequest& r = *f->request;
  if (f->item != *f->told && r.filterChosen) {
    *f->told = f->item;
    r.filterChosen(f->item);
  }
  if (!r.shows || !info->filename) return TRUE;
  std::string path = info->filename;
  return r.shows(path, g_file_test(info->filename, G_FILE_TEST_IS_DIR)) ? TRUE : FALSE;
}

void add_filter(GtkFileChooser* fc, const std::string& name, FilterItem* item) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name.c_str());
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, filter_shows, item,
                             [](gpointer p) { delete static_cast<FilterItem*>(p); });
  gtk_file_chooser_add_filter(fc, filter);
}

// --- Page formats -------------------------------------------------------------------

GtkPageOrientation gtk_orientation(PMOrientation o) {
  switch (o) {
    case kPMLandscape: return GTK_PAGE_ORIENTATION_LANDSCAPE;
    case kPMReversePortrait: return GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT;
    case kPMReverseLandscape: return GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE;
    default: return GTK_PAGE_ORIENTATION_PORTRAIT;
  }
}

PMOrientation pm_orientation(GtkPageOrientation o) {
  switch (o) {
    case GTK_PAGE_ORIENTATION_LANDSCAPE: return kPMLandscape;
    case GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT: return kPMReversePortrait;
    case GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE: return kPMReverseLandscape;
    default: return kPMPortrait;
  }
}

GtkPageSetup* page_setup_of(const PMPageFormat& f) {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper = nullptr;
  if (!f.paperName.empty()) {
    paper = gtk_paper_size_new(f.paperName.c_str());
    if (std::fabs(gtk_paper_size_get_width(paper, GTK_UNIT_POINTS) - f.paperWidth) > 1 ||
        std::fabs(gtk_paper_size_get_height(paper, GTK_UNIT_POINTS) - f.paperHeight) > 1) {
      gtk_paper_size_free(paper);
      paper = nullptr;
    }
  }
  if (!paper) paper = gtk_paper_size_new_custom("custom", "Custom", f.paperWidth, f.paperHeight, GTK_UNIT_POINTS);
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(setup, gtk_orientation(f.orientation));
  gtk_page_setup_set_top_margin(setup, f.marginTop, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, f.marginLeft, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, f.marginBottom, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, f.marginRight, GTK_UNIT_POINTS);
  return setup;
}

PMPageFormat format_of(GtkPageSetup* setup) {
  PMPageFormat f;
  GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup);
  f.paperName = gtk_paper_size_is_custom(paper) ? "" : gtk_paper_size_get_name(paper);
  if (f.paperName.size() > 63) f.paperName.clear();
  f.paperWidth = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
  f.paperHeight = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
  f.orientation = pm_orientation(gtk_page_setup_get_orientation(setup));
  f.marginTop = gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS);
  f.marginLeft = gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS);
  f.marginBottom = gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_POINTS);
  f.marginRight = gtk_page_setup_get_right_margin(setup, GTK_UNIT_POINTS);
  return f;
}

// --- Printers ---------------------------------------------------------------------------

// The print dialog's answer, kept in the destination of the job it is for.
struct JobSettings {
  GtkPrinter* printer = nullptr;
  GtkPrintSettings* settings = nullptr;
  ~JobSettings() {
    if (printer) g_object_unref(printer);
    if (settings) g_object_unref(settings);
  }
};

JobSettings* settings_of(const PrintDestination& d) { return static_cast<JobSettings*>(d.hostSettings.get()); }

// The settings the print dialog was last confirmed with: the next dialog
// starts from them (the printer chosen stays chosen). They are the dialog's
// own: a job goes only where its own dialog, if any, said.
GtkPrintSettings* last_dialog_settings = nullptr;

// Whether the printer is GTK's file printer ("Print to File"), which writes
// the file its settings name (other virtual printers, such as LPR, print).
bool is_file_printer(GtkPrinter* p) {
  GtkPrintBackend* backend = p ? gtk_printer_get_backend(p) : nullptr;
  return backend && std::string_view(G_OBJECT_TYPE_NAME(backend)) == "GtkPrintBackendFile";
}

// The default printer, else the first real one; a new reference, or null.
GtkPrinter* default_printer() {
  GtkPrinter* found = nullptr;
  gtk_enumerate_printers(
      [](GtkPrinter* p, gpointer data) -> gboolean {
        auto** out = static_cast<GtkPrinter**>(data);
        if (gtk_printer_is_virtual(p)) return FALSE;
        if (gtk_printer_is_default(p) || !*out) {
          if (*out) g_object_unref(*out);
          *out = GTK_PRINTER(g_object_ref(p));
        }
        return gtk_printer_is_default(p);
      },
      &found, nullptr, TRUE);
  return found;
}

}  // namespace

namespace {

// Whether a file that exists may be replaced (one that does not, may): the
// question GTK's chooser asks, Cancel its default.
bool replace_confirmed(GtkWindow* parent, const std::string& path) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return true;
  char* name = g_filename_display_basename(path.c_str());
  GtkWidget* ask = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                          "A file named \u201c%s\u201d already exists.  Do you want to replace it?",
                                          name);
  g_free(name);
  gtk_dialog_add_buttons(GTK_DIALOG(ask), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(ask), GTK_RESPONSE_CANCEL);
  const bool replace = gtk_dialog_run(GTK_DIALOG(ask)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(ask);
  return replace;
}

}  // namespace

FileDialogReply RunFileDialog(void* parent, const FileDialogRequest& r) {
  const bool save = r.kind == FileDialogRequest::Kind::kSave;
  const bool folder = r.kind == FileDialogRequest::Kind::kFolder;
  const GtkFileChooserAction action = save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* d = gtk_file_chooser_dialog_new(r.title.empty() ? nullptr : r.title.c_str(), window_of(parent), action,
                                             "_Cancel", GTK_RESPONSE_CANCEL,
                                             save ? "_Save" : folder ? "_Choose" : "_Open", GTK_RESPONSE_ACCEPT,
                                             nullptr);
  // Return in the name field saves (opens), as the button does.
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
  watch_chooser(d, d, true);
  fit_chooser(nullptr, d);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
  gtk_file_chooser_set_local_only(fc, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(fc, save);
  gtk_file_chooser_set_select_multiple(fc, r.multiple && !save);
  if (!r.location.empty()) {
    if (save || g_file_test(r.location.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(fc, r.location.c_str());
    } else {
      gtk_file_chooser_set_filename(fc, r.location.c_str());
    }
  }
  if (save && !r.name.empty()) gtk_file_chooser_set_current_name(fc, r.name.c_str());
  int told = 1;
  std::vector<GtkFileFilter*> filters;
  if (r.filterNames.empty() && r.shows) {
    add_filter(fc, "Files", new FilterItem{&r, 1, &told});
  } else {
    for (std::size_t i = 0; i < r.filterNames.size(); ++i)
      add_filter(fc, r.filterNames[i], new FilterItem{&r, int(i + 1), &told});
  }
  // A dialog that adds an extension asks about replacing the file it will
  // write, not the one of the name typed: it asks itself.
  const bool adds = save && !r.defaultExtension.empty();
  if (adds) gtk_file_chooser_set_do_overwrite_confirmation(fc, FALSE);
  FileDialogReply reply;
  while (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
    std::vector<std::string> paths;
    GSList* names = gtk_file_chooser_get_filenames(fc);
    for (GSList* n = names; n; n = n->next) {
      paths.emplace_back(static_cast<char*>(n->data));
      g_free(n->data);
    }
    g_slist_free(names);
    if (adds && !paths.empty() && !replace_confirmed(GTK_WINDOW(d), WithExtension(paths.front(), r.defaultExtension)))
      continue;
    reply.ok = true;
    reply.paths = std::move(paths);
    break;
  }
  // The form learns the pop-up item that was chosen last.
  if (GtkFileFilter* chosen = gtk_file_chooser_get_filter(fc)) {
    GSList* all = gtk_file_chooser_list_filters(fc);
    int item = g_slist_index(all, chosen) + 1;
    g_slist_free(all);
    if (item >= 1 && item != told && r.filterChosen && !r.filterNames.empty()) r.filterChosen(item);
  }
  watch_chooser(d, d, false);
  gtk_widget_destroy(d);
  return reply;
}

bool RunColourDialog(void* parent, RGBColor& colour, Point topLeft, std::string_view prompt) {
  std::string title(prompt);
  GtkWidget* d = gtk_color_chooser_dialog_new(title.empty() ? nullptr : title.c_str(), window_of(parent));
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(d), FALSE);
  GdkRGBA start{colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0, 1.0};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &start);
  gtk_window_move(GTK_WINDOW(d), topLeft.h, topLeft.v);
  bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
  if (ok) {
    GdkRGBA c;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d), &c);
    auto channel = [](double v) { return uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
    colour = RGBColor{channel(c.red), channel(c.green), channel(c.blue)};
  }
  gtk_widget_destroy(d);
  return ok;
}

bool RunPageSetupDialog(void* parent, PMPageFormat& format) {
  GtkWidget* d = gtk_page_setup_unix_dialog_new(nullptr, window_of(parent));
  place_when_shown(d);
  GtkPageSetup* setup = page_setup_of(format);
  gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(d), setup);
  g_object_unref(setup);
  bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
  if (ok) format = format_of(gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(d)));
  gtk_widget_destroy(d);
  return ok;
}

bool RunPrintDialog(void* parent, PMPageFormat& format, PrintDestination& destination) {
  GtkWidget* d = gtk_print_unix_dialog_new(nullptr, window_of(parent));
  place_when_shown(d);
  GtkPrintUnixDialog* pd = GTK_PRINT_UNIX_DIALOG(d);
  GtkPageSetup* setup = page_setup_of(format);
  gtk_print_unix_dialog_set_page_setup(pd, setup);
  g_object_unref(setup);
  gtk_print_unix_dialog_set_embed_page_setup(pd, TRUE);
  // Jobs come as PDF; the file printer writes PDF only.
  gtk_print_unix_dialog_set_manual_capabilities(pd, GTK_PRINT_CAPABILITY_GENERATE_PDF);
  // The last dialog's settings; the file printer proposes the file asked
  // for (a fresh one each time, so that no earlier printout is written over).
  GtkPrintSettings* start =
      last_dialog_settings ? gtk_print_settings_copy(last_dialog_settings) : gtk_print_settings_new();
  gtk_print_settings_set_n_copies(start, std::max(1, destination.copies));
  if (!destination.suggestedFile.empty()) {
    if (char* uri = g_filename_to_uri(destination.suggestedFile.c_str(), nullptr, nullptr)) {
      gtk_print_settings_set(start, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
      gtk_print_settings_set(start, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
      g_free(uri);
    }
    // The same as folder and name, which some versions read instead.
    char* folder = g_path_get_dirname(destination.suggestedFile.c_str());
    char* name = g_path_get_basename(destination.suggestedFile.c_str());
    if (char* folderUri = g_filename_to_uri(folder, nullptr, nullptr)) {
      gtk_print_settings_set(start, GTK_PRINT_SETTINGS_OUTPUT_DIR, folderUri);
      g_free(folderUri);
    }
    std::string base = name;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".pdf") == 0) base.resize(base.size() - 4);
    gtk_print_settings_set(start, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, base.c_str());
    g_free(folder);
    g_free(name);
  }
  gtk_print_unix_dialog_set_settings(pd, start);
  g_object_unref(start);
  bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
  if (ok) {
    auto js = std::make_shared<JobSettings>();
    if (GtkPrinter* p = gtk_print_unix_dialog_get_selected_printer(pd)) js->printer = GTK_PRINTER(g_object_ref(p));
    js->settings = gtk_print_unix_dialog_get_settings(pd);
    if (js->settings) {
      if (last_dialog_settings) g_object_unref(last_dialog_settings);
      last_dialog_settings = gtk_print_settings_copy(js->settings);
    }
    format = format_of(gtk_print_unix_dialog_get_page_setup(pd));
    destination.printer = js->printer ? gtk_printer_get_name(js->printer) : "";
    destination.copies = js->settings ? std::max(1, gtk_print_settings_get_n_copies(js->settings)) : 1;
    destination.outputFile.clear();
    if (is_file_printer(js->printer) && js->settings) {
      if (const char* uri = gtk_print_settings_get(js->settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
        if (char* file = g_filename_from_uri(uri, nullptr, nullptr)) {
          destination.outputFile = file;
          g_free(file);
        }
      }
    }
    destination.hostSettings = std::move(js);
  }
  gtk_widget_destroy(d);
  return ok;
}

PMPageFormat DefaultPageFormat() {
  GtkPageSetup* setup = gtk_page_setup_new();
  PMPageFormat f = format_of(setup);
  g_object_unref(setup);
  return f;
}

bool CanPrint(const PrintDestination& destination) {
  if (JobSettings* js = settings_of(destination); js && js->printer) return true;
  if (!destination.outputFile.empty()) return true;
  GtkPrinter* p = default_printer();
  if (!p) return false;
  g_object_unref(p);
  return true;
}

bool SendPrintJob(std::vector<uint8_t> pdf, PrintDestination& destination, const std::string& title,
                  std::string& problem) {
  // A file, named by the dialog's file printer or for library 0, is
  // written here, so that a file that cannot be written fails the job.
  if (!destination.outputFile.empty()) return WriteDestinationFile(destination, pdf, problem);
  JobSettings* js = settings_of(destination);
  GtkPrinter* printer = js && js->printer ? GTK_PRINTER(g_object_ref(js->printer)) : default_printer();
  if (!printer) {
    problem = "the printout could not be sent: no printer to print to";
    return false;
  }
  int fd = memfd_create("zolt-print-job", MFD_CLOEXEC);
  bool ok = fd >= 0;
  for (std::size_t done = 0; ok && done < pdf.size();) {
    ssize_t n = ::write(fd, pdf.data() + done, pdf.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += std::size_t(n);
  }
  ok = ok && ::lseek(fd, 0, SEEK_SET) == 0;
  GtkPrintSettings* settings = js && js->settings ? gtk_print_settings_copy(js->settings) : gtk_print_settings_new();
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPrintJob* job = ok ? gtk_print_job_new(title.c_str(), printer, settings, setup) : nullptr;
  g_object_unref(setup);
  g_object_unref(settings);
  g_object_unref(printer);
  GError* error = nullptr;
  problem = "the print job could not be made for the printer";
  if (job && !gtk_print_job_set_source_fd(job, fd, &error)) {
    if (error) problem += std::string(" (") + error->message + ")";
    if (error) g_error_free(error);
    g_object_unref(job);
    job = nullptr;
  }
  if (!job) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  problem.clear();
  // The descriptor stays open until the job has been sent.
  gtk_print_job_send(
      job,
      [](GtkPrintJob* j, gpointer data, const GError* err) {
        if (err) std::fprintf(stderr, "zolt: the print job was not sent (%s)\n", err->message);
        ::close(GPOINTER_TO_INT(data));
        g_object_unref(j);
      },
      GINT_TO_POINTER(fd), nullptr);
  return true;
}

}  // namespace zolt::gtk_dialogs
