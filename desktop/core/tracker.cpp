#include "core/tracker.h"

#include <utility>

#include "core/table_detection.h"

namespace feltwise::desktop {

namespace {

constexpr std::string_view kClientPrefix = "PokerStars";
constexpr std::string_view kOwnApp = "Feltwise";
// Larger hot rectangles never make the overlay clickable.
constexpr double kMaxHotWidth = 480, kMaxHotHeight = 360;

}  // namespace

Tracker::Tracker(Platform& platform, OverlayState& state, std::function<void(std::string_view)> log)
    : platform_(platform), state_(state), log_(std::move(log)) {}

void Tracker::tick() {
  if (!platform_.has_overlay()) return;
  const bool popover = state_.popover_open.load(std::memory_order_relaxed);
  if (state_.edit_mode.load(std::memory_order_relaxed)) {
    if (!shown_) {
      shown_ = true;
      platform_.show_overlay();
      state_.overlay_visible.store(true, std::memory_order_relaxed);
    }
    platform_.set_click_through(false);
    return;
  }
  const bool tables = !all_tables(platform_.windows()).empty();
  const std::string front = platform_.frontmost_app().value_or("");
  const bool keep_alive = popover || state_.mouse_hot.load(std::memory_order_relaxed) ||
                          state_.panel_open.load(std::memory_order_relaxed);
  if (tables && front.size() >= kClientPrefix.size() && front.starts_with(kClientPrefix)) {
    if (!shown_) {
      shown_ = true;
      if (log_) log_("PokerStars frontmost + table detected — showing HUD");
      platform_.show_overlay();
      state_.overlay_visible.store(true, std::memory_order_relaxed);
    }
  } else if (tables && front == kOwnApp) {
    if (shown_ && !keep_alive) hide();
  } else if (shown_) {
    hide();
  }
  if (!shown_) {
    state_.mouse_hot.store(false, std::memory_order_relaxed);
    return;
  }
  if (popover) {
    state_.mouse_hot.store(false, std::memory_order_relaxed);
    platform_.set_click_through(false);
    return;
  }
  const bool hot = pointer_on_hot_rect();
  state_.mouse_hot.store(hot, std::memory_order_relaxed);
  platform_.set_click_through(!hot);
}

void Tracker::hide() {
  shown_ = false;
  if (log_) log_("Hiding HUD (no table or not frontmost)");
  platform_.hide_overlay();
  state_.overlay_visible.store(false, std::memory_order_relaxed);
  state_.mouse_hot.store(false, std::memory_order_relaxed);
  state_.popover_open.store(false, std::memory_order_relaxed);
  state_.panel_open.store(false, std::memory_order_relaxed);
}

bool Tracker::pointer_on_hot_rect() {
  const std::optional<Point> mouse = platform_.pointer();
  if (!mouse) return false;
  for (const Rect& r : state_.hot_rects()) {
    if (r.width <= 0 || r.width > kMaxHotWidth || r.height > kMaxHotHeight) continue;
    if (r.x <= mouse->x && mouse->x <= r.x + r.width && r.y <= mouse->y &&
        mouse->y <= r.y + r.height)
      return true;
  }
  return false;
}

}  // namespace feltwise::desktop
