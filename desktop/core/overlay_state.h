// overlay_state: the flags and the hot rectangles that the tracking task and the page commands
// share. One instance lives for the app's whole run.
//
// Threading: the flags are atomics read and written with relaxed ordering from any thread;
// the hot rectangles are replaced and copied under their mutex.
#pragma once

#include <atomic>
#include <vector>

#include "core/platform.h"
#include "core/thread_annotations.h"

namespace feltwise::desktop {

struct OverlayState {
  std::atomic<bool> edit_mode{false};
  std::atomic<bool> overlay_visible{false};
  std::atomic<bool> mouse_hot{false};
  std::atomic<bool> popover_open{false};
  std::atomic<bool> panel_open{false};

  // Replaces the hot rectangles whole.
  void set_hot_rects(std::vector<Rect> rects) EXCLUDES(mu_) {
    MutexLock lock(mu_);
    hot_rects_ = std::move(rects);
  }
  // A copy of the hot rectangles, in stored order.
  std::vector<Rect> hot_rects() EXCLUDES(mu_) {
    MutexLock lock(mu_);
    return hot_rects_;
  }

 private:
  Mutex mu_;
  std::vector<Rect> hot_rects_ GUARDED_BY(mu_);
};

}  // namespace feltwise::desktop
