// windows: the app's three windows. `splash` (splash.html): 360 × 280, centred, transparent,
// undecorated, kept above, out of the taskbar, shown at start. `main` (index.html): 1200 × 800,
// at least 900 × 600, centred, titled "Feltwise", hidden until the server is ready. The HUD
// overlay (hud-overlay.html): over the whole root window at (0, 0), transparent (an RGBA visual
// and a see-through web view), undecorated, kept above, out of the taskbar and the pager,
// neither taking the focus nor focused when shown, hidden at start.
//
// Sizes are GDK's application pixels, which under a GDK scale factor are points; WebKit draws
// one CSS pixel per point, so the overlay page's coordinates are the screen's points.
//
// Threading: UI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace feltwise::desktop {

struct AppWindows {
  GtkWindow* splash = nullptr;  // null once closed
  GtkWindow* main = nullptr;
  GtkWindow* overlay = nullptr;
  WebKitWebView* main_view = nullptr;
  WebKitWebView* overlay_view = nullptr;
};

// Each puts `view` in a new window of its kind; none is shown here.
GtkWindow* make_splash_window(WebKitWebView* view);
GtkWindow* make_main_window(WebKitWebView* view);
GtkWindow* make_overlay_window(WebKitWebView* view);

}  // namespace feltwise::desktop
