// overlay_platform: the Platform of the app done with GTK alone. It drives the overlay window:
// shown and hidden without taking the focus, click-through as an empty X input shape (the
// whole window again when it takes the mouse), focus accepted on request. It reads the
// pointer through GDK (in points) and names this app as frontmost while one of its windows is
// active. It reads no window list of other programs: windows() is empty, so no table is seen.
//
// Threading: UI thread only.
#pragma once

#include <gtk/gtk.h>

#include "core/platform.h"

namespace feltwise::desktop {

class OverlayPlatform : public Platform {
 public:
  // `overlay` is the HUD overlay window (may be null: no overlay); it must outlive this.
  explicit OverlayPlatform(GtkWindow* overlay);

  std::vector<WindowInfo> windows() override;
  std::optional<std::string> frontmost_app() override;
  std::optional<Point> pointer() override;
  bool titles_readable() override;
  bool request_titles() override;
  void show_overlay() override;
  void hide_overlay() override;
  bool overlay_visible() override;
  void set_click_through(bool through) override;
  void set_accepts_focus(bool accept) override;
  bool has_overlay() override;

 private:
  void apply_input_shape();

  GtkWindow* overlay_;
  bool click_through_ = false;
};

}  // namespace feltwise::desktop
