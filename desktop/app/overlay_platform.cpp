/*
 * Adapts the X11 platform to an overlay window that GTK owns. Window-list reads are cached per
 * kListFreshMs, and showing and hiding go through GTK. Click-through and focus changes are applied
 * to whichever X window currently backs the overlay.
 */
#include "app/overlay_platform.h"

#include <gdk/gdkx.h>

namespace feltwise::desktop {

// How long a window list read from the X server answers again.
constexpr gint64 kListFreshMs = 100;

std::vector<WindowInfo> OverlayPlatform::windows() {
  const gint64 now = g_get_monotonic_time();
  // The clock is in microseconds, and zero means never read. Example: a read at 1,000,000 µs
  // answers calls until 1,099,999, and a call at 1,100,000 reads again.
  if (list_at_us_ == 0 || now - list_at_us_ >= kListFreshMs * 1000) {
    list_ = X11Platform::windows();
    list_at_us_ = now;
  }
  return list_;
}
namespace {

// The overlay's GdkWindow, realizing the widget first when GTK has none yet.
GdkWindow* realized(GtkWindow* overlay) {
  // Realizing does nothing when the widget is already realized, so the constructor's two calls
  // create one X window.
  gtk_widget_realize(GTK_WIDGET(overlay));
  return gtk_widget_get_window(GTK_WIDGET(overlay));
}

}  // namespace

OverlayPlatform::OverlayPlatform(Display* display, GtkWindow* overlay)
    : X11Platform(display, gdk_x11_window_get_xid(realized(overlay)),
                  gdk_window_get_scale_factor(realized(overlay))),
      overlay_window_(overlay) {
  g_signal_connect_swapped(overlay_window_, "realize",
                           G_CALLBACK(+[](OverlayPlatform* self) { self->adopt_window(); }), this);
}

void OverlayPlatform::adopt_window() {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(overlay_window_));
  if (!window) return;
  set_overlay(gdk_x11_window_get_xid(window));
  // An empty input region lets every click fall through to the windows below, and a null region
  // restores input over the whole window.
  if (click_through_) {
    cairo_region_t* nothing = cairo_region_create();
    gdk_window_input_shape_combine_region(window, nothing, 0, 0);
    cairo_region_destroy(nothing);
  } else {
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
  }
}

void OverlayPlatform::show_overlay() { gtk_widget_show(GTK_WIDGET(overlay_window_)); }

void OverlayPlatform::hide_overlay() { gtk_widget_hide(GTK_WIDGET(overlay_window_)); }

bool OverlayPlatform::overlay_visible() {
  return gtk_widget_get_visible(GTK_WIDGET(overlay_window_));
}

void OverlayPlatform::set_click_through(bool through) {
  // click_through_ starts false, so the first set_click_through(true) does reshape the window.
  if (click_through_ == through) return;
  click_through_ = through;
  adopt_window();
}

void OverlayPlatform::set_accepts_focus(bool accept) {
  gtk_window_set_accept_focus(overlay_window_, accept);
  // Presenting raises the overlay and gives it the focus it may now take.
  if (accept) gtk_window_present(overlay_window_);
}

}  // namespace feltwise::desktop
