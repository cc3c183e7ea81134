/*
 * On each tick, decides whether the overlay is shown and whether clicks pass through it. The
 * inputs are edit mode, the frontmost app, the table windows, the pointer over hot rectangles, and
 * the popover and panel flags. The tracking's own shown_ flag makes show and hide run only on a
 * change. The results are written into OverlayState's atomic flags.
 */
#include "core/tracker.h"

#include <utility>

#include "core/table_detection.h"

namespace feltwise::desktop {
namespace {
// Each flag is an independent boolean, so no ordering between the flags is requested.
constexpr auto kRelaxed = std::memory_order_relaxed;
}  // namespace

// Skips rectangles with no width, or wider than kMaxHotWidth or taller than kMaxHotHeight. Edges
// count as inside, so a point at r.x + r.width hits.
bool hits_hot_rect(const std::vector<Rect>& rects, Point p) {
  for (const Rect& r : rects) {
    if (!(r.width > 0 && r.width <= kMaxHotWidth && r.height <= kMaxHotHeight)) continue;
    if (r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height) return true;
  }
  return false;
}

Tracker::Tracker(Platform& platform, OverlayState& state, Logger log)
    : platform_(platform), state_(state), log_(std::move(log)) {}

void Tracker::show() {
  log_("[feltwise] PokerStars frontmost + table detected — showing HUD");
  platform_.show_overlay();
  state_.overlay_visible.store(true, kRelaxed);
}

void Tracker::hide() {
  log_("[feltwise] Hiding HUD (no table or not frontmost)");
  platform_.hide_overlay();
  state_.overlay_visible.store(false, kRelaxed);
  state_.mouse_hot.store(false, kRelaxed);
  state_.popover_open.store(false, kRelaxed);
  state_.panel_open.store(false, kRelaxed);
}

void Tracker::tick() {
  if (!platform_.has_overlay()) return;
  const bool popover = state_.popover_open.load(kRelaxed);

  // Edit mode sets shown_, so leaving edit mode goes through the normal hide path. It logs
  // nothing.
  if (state_.edit_mode.load(kRelaxed)) {
    if (!shown_) {
      shown_ = true;
      platform_.show_overlay();
      state_.overlay_visible.store(true, kRelaxed);
    }
    platform_.set_click_through(false);
    return;
  }

  // The frontmost app first: with another app (or none) in front the overlay is hidden whatever
  // the tables, so the window list is read only when PokerStars or this app is in front (an
  // idle tick then costs one question to the window system).
  const std::optional<std::string> front = platform_.frontmost_app();
  const bool may_show = front && (is_pokerstars_name(*front) || *front == kOwnAppName);
  const bool tables = may_show && !all_tables(platform_.windows()).empty();
  const bool keep_alive =
      popover || state_.mouse_hot.load(kRelaxed) || state_.panel_open.load(kRelaxed);

  // With the client in front, the overlay is shown. With this app in front, an overlay already
  // shown is kept only while keep_alive holds. For example, if it is shown with no popover, no
  // panel and the pointer off the hot rectangles, shown_ turns false and hide runs.
  if (tables && front && is_pokerstars_name(*front)) {
    if (!shown_) {
      shown_ = true;
      show();
    }
  } else if (tables && front && *front == kOwnAppName) {
    const bool was_shown = std::exchange(shown_, shown_ && keep_alive);
    if (was_shown && !shown_) hide();
  } else if (shown_) {
    shown_ = false;
    hide();
  }

  if (!shown_) {
    state_.mouse_hot.store(false, kRelaxed);
    return;
  }
  // An open popover takes every click, so the pointer is not read.
  if (popover) {
    state_.mouse_hot.store(false, kRelaxed);
    platform_.set_click_through(false);
    return;
  }
  const std::optional<Point> pointer = platform_.pointer();
  const bool hot = pointer && hits_hot_rect(state_.hot_rects(), *pointer);
  state_.mouse_hot.store(hot, kRelaxed);
  // With no pointer position, hot is false and the overlay lets clicks through.
  platform_.set_click_through(!hot);
}

}  // namespace feltwise::desktop
