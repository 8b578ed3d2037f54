// The plain GTK loop beside bench/wi_forms.py: N top-level windows, each a
// window with a menu bar of six titles over a drawing area as the GTK host
// builds them, made and shown one after another (the events processed after
// each), then destroyed in the same order. Prints, for each batch of B, the
// milliseconds it took to make and to destroy, by the clock and in
// processor time: lines "make ...", "delete ...", "make-cpu ..." and
// "delete-cpu ...". Run it under the X server the forms run on:
//   bench_gtk_windows [N [B]]
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The processor time of this process.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void settle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

GtkWidget* make_window(int i) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), ("Bench " + std::to_string(i)).c_str());
  gtk_window_set_default_size(GTK_WINDOW(w), 200, 120);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(w), box);
  GtkWidget* bar = gtk_menu_bar_new();
  for (const char* title : {"File", "Edit", "Options", "Debug", "Window", "Help"})
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), gtk_menu_item_new_with_label(title));
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_box_pack_start(GTK_BOX(box), area, TRUE, TRUE, 0);
  gtk_widget_show_all(w);
  return w;
}

void print(const char* what, const std::vector<double>& batches) {
  std::printf("%s", what);
  for (double b : batches) std::printf(" %.3f", b);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bench_gtk_windows: no display\n");
    return 1;
  }
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int b = argc > 2 ? std::atoi(argv[2]) : 50;
  if (n <= 0 || b <= 0 || n % b != 0) {
    std::fprintf(stderr, "bench_gtk_windows: N must be a multiple of B\n");
    return 1;
  }
  std::vector<GtkWidget*> windows;
  std::vector<double> make, destroy, make_cpu, destroy_cpu;
  double t = now_ms(), c = cpu_ms();
  auto batch = [&](std::vector<double>& clock, std::vector<double>& processor) {
    const double u = now_ms(), v = cpu_ms();
    clock.push_back(u - t);
    processor.push_back(v - c);
    t = u;
    c = v;
  };
  for (int i = 1; i <= n; ++i) {
    windows.push_back(make_window(i));
    settle();
    if (i % b == 0) batch(make, make_cpu);
  }
  t = now_ms();
  c = cpu_ms();
  for (int i = 1; i <= n; ++i) {
    gtk_widget_destroy(windows[size_t(i - 1)]);
    settle();
    if (i % b == 0) batch(destroy, destroy_cpu);
  }
  print("make", make);
  print("delete", destroy);
  print("make-cpu", make_cpu);
  print("delete-cpu", destroy_cpu);
  return 0;
}
