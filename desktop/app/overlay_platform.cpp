#include "app/overlay_platform.h"

namespace feltwise::desktop {

OverlayPlatform::OverlayPlatform(GtkWindow* overlay) : overlay_(overlay) {
  if (!overlay_) return;
  // The shape is the X window's; it is set again whenever GTK makes a new one.
  g_signal_connect_swapped(overlay_, "realize",
                           G_CALLBACK(+[](OverlayPlatform* self) { self->apply_input_shape(); }),
                           this);
}

std::vector<WindowInfo> OverlayPlatform::windows() { return {}; }

std::optional<std::string> OverlayPlatform::frontmost_app() {
  GList* toplevels = gtk_window_list_toplevels();
  bool ours = false;
  for (GList* item = toplevels; item && !ours; item = item->next)
    ours = gtk_window_is_active(GTK_WINDOW(item->data));
  g_list_free(toplevels);
  if (ours) return "Feltwise";
  return std::nullopt;
}

std::optional<Point> OverlayPlatform::pointer() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* device = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!device) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(device, nullptr, &x, &y);
  return Point{static_cast<double>(x), static_cast<double>(y)};
}

bool OverlayPlatform::titles_readable() { return true; }
bool OverlayPlatform::request_titles() { return true; }

void OverlayPlatform::show_overlay() {
  if (overlay_) gtk_widget_show(GTK_WIDGET(overlay_));
}

void OverlayPlatform::hide_overlay() {
  if (overlay_) gtk_widget_hide(GTK_WIDGET(overlay_));
}

bool OverlayPlatform::overlay_visible() {
  return overlay_ && gtk_widget_get_visible(GTK_WIDGET(overlay_));
}

void OverlayPlatform::set_click_through(bool through) {
  if (click_through_ == through) return;
  click_through_ = through;
  apply_input_shape();
}

void OverlayPlatform::apply_input_shape() {
  GdkWindow* window = overlay_ ? gtk_widget_get_window(GTK_WIDGET(overlay_)) : nullptr;
  if (!window) return;
  if (click_through_) {
    cairo_region_t* nothing = cairo_region_create();
    gdk_window_input_shape_combine_region(window, nothing, 0, 0);
    cairo_region_destroy(nothing);
  } else {
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
  }
}

void OverlayPlatform::set_accepts_focus(bool accept) {
  if (!overlay_) return;
  gtk_window_set_accept_focus(overlay_, accept);
  if (accept) gtk_window_present(overlay_);
}

bool OverlayPlatform::has_overlay() { return overlay_ != nullptr; }

}  // namespace feltwise::desktop
