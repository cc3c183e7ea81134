// x11_platform: the Platform on an X11 display with an EWMH window manager. The window list is
// _NET_CLIENT_LIST_STACKING reversed (front to back), limited to mapped windows; a window's
// owner is its WM_CLASS class, its title _NET_WM_NAME else WM_NAME, its bounds the client
// area in root coordinates (frame excluded). The frontmost app is the class of
// _NET_ACTIVE_WINDOW ("Feltwise" for this app's own windows), the pointer XQueryPointer's.
// Click-through is an empty XShape input region on the overlay window; taking the mouse
// restores the full region. A window that vanishes while it is read is skipped.
//
// Coordinates are root pixels divided by the scale factor given at construction.
//
// The overlay window is given as an X window id (0 until the app has one). Showing, hiding
// and focusing it are done with plain Xlib requests; an app whose toolkit owns the window may
// derive from this class and route those through the toolkit instead.
//
// Threading: the Display is used from one thread only (the UI thread); the error handler
// installed while reading is process-wide, so no other thread may use Xlib meanwhile.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/platform.h"

namespace feltwise::desktop {

class X11Platform : public Platform {
 public:
  // `display` stays owned by the caller and must outlive this object.
  explicit X11Platform(Display* display, Window overlay = 0, double scale = 1.0);

  // Names the overlay window (0: none).
  void set_overlay(Window overlay) { overlay_ = overlay; }

  std::vector<WindowInfo> windows() override;
  std::optional<std::string> frontmost_app() override;
  std::optional<Point> pointer() override;
  bool titles_readable() override { return true; }
  bool request_titles() override { return true; }

  void show_overlay() override;
  void hide_overlay() override;
  bool overlay_visible() override;
  void set_click_through(bool through) override;
  void set_accepts_focus(bool accept) override;
  bool has_overlay() override { return overlay_ != 0; }

 private:
  // The window's WM_CLASS class, or nothing.
  std::optional<std::string> window_class(Window w);
  // _NET_WM_NAME, else WM_NAME converted to UTF-8, else "".
  std::string window_title(Window w);
  // The client area in root coordinates, or nothing when the window is not mapped.
  std::optional<Rect> mapped_bounds(Window w);

  Display* display_;
  Window root_;
  Window overlay_;
  double scale_;
  Atom client_list_stacking_, active_window_, net_wm_name_, utf8_string_;
  // The class of every window of the last list, by id (a window's class does not change).
  std::unordered_map<Window, std::string> classes_;
};

}  // namespace feltwise::desktop
