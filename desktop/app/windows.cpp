/*
 * Builds the app's three top-level windows. Each wraps one web view through window_with and
 * differs from the others only in its GTK hints. The splash and the overlay also go through
 * make_transparent.
 */
#include "app/windows.h"

namespace feltwise::desktop {

namespace {

constexpr int kSplashWidth = 360, kSplashHeight = 280;
constexpr int kMainWidth = 1200, kMainHeight = 800;
constexpr int kMainMinWidth = 900, kMainMinHeight = 600;

GtkWindow* window_with(WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The view is shown but the window is not, so each caller decides when its window appears.
  gtk_widget_show(GTK_WIDGET(view));
  return GTK_WINDOW(window);
}

// A window whose unpainted parts show what lies beneath, where the screen allows it.
void make_transparent(GtkWindow* window) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  // When the screen offers no RGBA visual, the window keeps the default visual and its unpainted
  // parts are not see-through.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen))
    gtk_widget_set_visual(GTK_WIDGET(window), rgba);
  // App-paintable stops GTK from painting the window background over the transparent visual.
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  gtk_window_set_decorated(window, FALSE);
}

}  // namespace

GtkWindow* make_splash_window(WebKitWebView* view) {
  GtkWindow* window = window_with(view);
  make_transparent(window);
  gtk_window_set_title(window, "");
  gtk_window_set_default_size(window, kSplashWidth, kSplashHeight);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  return window;
}

GtkWindow* make_main_window(WebKitWebView* view) {
  GtkWindow* window = window_with(view);
  gtk_window_set_title(window, "Feltwise");
  gtk_window_set_default_size(window, kMainWidth, kMainHeight);
  GdkGeometry hints{};
  hints.min_width = kMainMinWidth;
  hints.min_height = kMainMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  return window;
}

GtkWindow* make_overlay_window(WebKitWebView* view) {
  GtkWindow* window = window_with(view);
  make_transparent(window);
  gtk_window_set_title(window, "");
  GdkWindow* root = gdk_get_default_root_window();
  // The root size is read once, at creation, so a later change in screen size does not resize the
  // overlay.
  const int width = gdk_window_get_width(root), height = gdk_window_get_height(root);
  gtk_window_set_default_size(window, width, height);
  // Setting the size request as well as the default size keeps the overlay from being made smaller
  // than the root window.
  gtk_widget_set_size_request(GTK_WIDGET(window), width, height);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_move(window, 0, 0);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  // Both focus hints keep the overlay from taking the focus when it is shown;
  // OverlayPlatform::set_accepts_focus later changes the first.
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  return window;
}

}  // namespace feltwise::desktop
