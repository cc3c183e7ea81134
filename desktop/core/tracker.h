// tracker: one tick of the overlay's tracking, run by the app every 150 ms: in edit mode the
// overlay is shown and takes the mouse; otherwise it is shown while a table is present and the
// poker client is in front, kept while this app is in front and the pointer is on a hot
// rectangle or a panel or popover is open, hidden (flags cleared) otherwise, and made
// click-through except over the hot rectangles.
//
// Threading: tick() runs on the UI thread (it calls the Platform); the OverlayState it shares
// with the commands is safe from any thread.
#pragma once

#include <functional>
#include <string_view>

#include "core/overlay_state.h"
#include "core/platform.h"

namespace feltwise::desktop {

class Tracker {
 public:
  // `log` receives the tracking's own lines (without the app's tag).
  Tracker(Platform& platform, OverlayState& state, std::function<void(std::string_view)> log = {});

  // One tick: reads the window list, the frontmost application and the pointer once each.
  void tick();

 private:
  void hide();
  bool pointer_on_hot_rect();

  Platform& platform_;
  OverlayState& state_;
  std::function<void(std::string_view)> log_;
  bool shown_ = false;  // whether the tracking itself considers the overlay shown
};

}  // namespace feltwise::desktop
