// platform: what the desktop app asks of the windowing system, behind one interface, so that
// the table tracking, the overlay's click-through and the commands are the same code on every
// system and the tests drive them with a fake (fake_platform.h). The X11 implementation is
// desktop/x11/x11_platform.h; desktop/README.md plans the macOS one.
//
// Coordinates are global screen points with a top-left origin (X11: root-window pixels divided
// by the display's scale factor), the same as the overlay page's CSS pixels.
//
// Threading: an implementation is called from the UI thread only (the GLib main loop).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace feltwise::desktop {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// One top-level window of another program, as the window list shows it.
struct WindowInfo {
  std::string owner;                 // the owning application's name (X11: WM_CLASS's class)
  std::optional<std::string> title;  // absent when the system withholds it
  std::optional<Rect> bounds;        // the client area (frame excluded); absent when unknown
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Every on-screen top-level window, front to back; empty when the list cannot be read.
  virtual std::vector<WindowInfo> windows() = 0;
  // The name of the application in front (X11: the class of _NET_ACTIVE_WINDOW; our own
  // windows' is "Feltwise"), or nothing when there is none.
  virtual std::optional<std::string> frontmost_app() = 0;
  // The pointer's position, or nothing when it cannot be read.
  virtual std::optional<Point> pointer() = 0;
  // Whether titles can be read (macOS: the Screen Recording permission; X11: always), and a
  // request for that permission answering whether it is granted.
  virtual bool titles_readable() = 0;
  virtual bool request_titles() = 0;

  // The overlay window: shown or hidden; whether it lets the mouse through (click-through:
  // true); whether it may take the keyboard focus (accepts_focus true also focuses it).
  virtual void show_overlay() = 0;
  virtual void hide_overlay() = 0;
  virtual bool overlay_visible() = 0;
  virtual void set_click_through(bool through) = 0;
  virtual void set_accepts_focus(bool accept) = 0;
  // Whether the overlay window exists (the commands and the tracking skip their work if not).
  virtual bool has_overlay() = 0;
};

}  // namespace feltwise::desktop
