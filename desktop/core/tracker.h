// tracker: one tick of the overlay's tracking task. Each tick shows the overlay while a
// PokerStars table is open and PokerStars is in front (or keeps it while this app is in front
// and the pointer, a popover or the panel still needs it), hides it otherwise, and switches
// click-through off only while the pointer is over one of the page's hot rectangles. Edit mode
// forces the overlay shown and clickable. The app's timer calls tick() every 150 ms.
//
// Threading: tick() runs on the UI thread (the Platform's thread); the commands change the
// OverlayState's flags and rectangles from other threads, and a tick acts on what it reads.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/overlay_state.h"
#include "core/platform.h"

namespace feltwise::desktop {

// Hot rectangles larger than this never take the mouse, so a stray one cannot make the whole
// screen clickable.
inline constexpr double kMaxHotWidth = 480, kMaxHotHeight = 360;

// Whether the point lies inside (edges included) a rectangle with 0 < width <= kMaxHotWidth
// and height <= kMaxHotHeight; larger or empty rectangles are skipped.
bool hits_hot_rect(const std::vector<Rect>& rects, Point p);

class Tracker {
 public:
  // Receives each log line whole, with the app's "[feltwise] " tag.
  using Logger = std::function<void(std::string_view line)>;

  Tracker(Platform& platform, OverlayState& state, Logger log);

  // One pass: edit mode, visibility, then click-through.
  void tick();

  // Whether the tracking itself considers the overlay shown (not changed by the commands that
  // show or hide the window directly).
  bool shown() const { return shown_; }

 private:
  void show();
  void hide();

  Platform& platform_;
  OverlayState& state_;
  Logger log_;
  bool shown_ = false;
};

}  // namespace feltwise::desktop
