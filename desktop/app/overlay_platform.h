// overlay_platform: the app's Platform, the X11 one (x11/x11_platform.h) for the window list,
// the frontmost app, the pointer and the titles, with the HUD overlay window driven through
// GTK, which owns it: shown and hidden without taking the focus, click-through as an empty
// input shape (the whole window again when it takes the mouse), focus accepted on request.
// The overlay is realized at construction so that its X window id and GDK's scale factor are
// known; a new X window (a later realize) is named again and given its input shape again.
// The window list is read once per kListFreshMs: the tracking tick and the overlay page's polls
// (every 150 and 200 ms) share one read instead of each asking the X server.
//
// Threading: UI thread only.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "x11/x11_platform.h"

namespace feltwise::desktop {

class OverlayPlatform : public X11Platform {
 public:
  // `display` is GDK's X display; `overlay` the HUD overlay window. Both must outlive this.
  OverlayPlatform(Display* display, GtkWindow* overlay);

  std::vector<WindowInfo> windows() override;
  void show_overlay() override;
  void hide_overlay() override;
  bool overlay_visible() override;
  void set_click_through(bool through) override;
  void set_accepts_focus(bool accept) override;

 private:
  // Names the overlay's current X window and sets its input shape.
  void adopt_window();

  GtkWindow* overlay_window_;
  bool click_through_ = false;
  std::vector<WindowInfo> list_;  // the last window list read, and when (g_get_monotonic_time)
  gint64 list_at_us_ = 0;
};

}  // namespace feltwise::desktop
