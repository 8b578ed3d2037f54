/* The WebKit bundle's routines: the shared object <root>/lib/zolt/
   webkit_bridge.so, built from webkit_bridge.cpp against WebKitGTK and
   loaded by the GTK host's web view system (gtk_web_view.cpp) when the
   first web view is wanted, so that nothing else in the system links the
   web engine. It answers one table of plain routines (the only symbol it
   exports); views are opaque handles, texts UTF-8, and every routine runs
   on the GTK main thread. */
#pragma once

#include <stddef.h>

extern "C" {

/* A view's report: its kind (WebViewEvent's numbers) to the context given
   when the view was made. */
typedef void (*ZoltWebNotify)(void* context, int kind);

enum { kZoltWebBridgeVersion = 1 };

struct ZoltWebBridge {
  int version;
  /* 0 when web views can be made (a display is open). */
  int (*initialise)(void);
  /* A new view reporting to notify(context, kind); null when none. */
  void* (*new_view)(ZoltWebNotify notify, void* context);
  /* The view's GtkWidget, to be placed in a window. */
  void* (*widget)(void* view);
  /* Drops the view: no report after this; its widget leaves its window. */
  void (*destroy_view)(void* view);
  void (*load_url)(void* view, const char* url);
  /* 1 or 0 for the keys 'B', 'F', 'L'. */
  int (*status)(void* view, char key);
  /* The text for 'C', 'H', 'S', 'T', 'U' (malloc'd, NUL-terminated, its
     length in bytes in *length); null for none. Freed with free_text. */
  char* (*text)(void* view, char key, size_t* length);
  void (*free_text)(char* text);
  /* 'A', 'R', 'B', 'F'; 'P' runs the print dialog. */
  void (*action)(void* view, char key);
  /* Prints the page as a PDF file without a dialog: 0 when written. */
  int (*print_to_file)(void* view, const char* path);
};

/* The table, or null when the bundle cannot serve this version. */
typedef const ZoltWebBridge* (*ZoltWebBridgeEntry)(int version);
const ZoltWebBridge* zolt_web_bridge(int version);
}
