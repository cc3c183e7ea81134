// fake_platform: a Platform for tests, whose window list, frontmost app and pointer the test
// sets, and which records what was done to the overlay window.
//
// Threading: as Platform (one thread).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"

namespace feltwise::desktop {

class FakePlatform : public Platform {
 public:
  // What the test sets.
  std::vector<WindowInfo> window_list;
  std::optional<std::string> frontmost;
  std::optional<Point> pointer_at;
  bool titles = true;
  bool overlay_exists = true;

  // What the overlay window went through.
  bool visible = false;
  bool click_through = true;
  bool accepts_focus = false;
  int show_count = 0, hide_count = 0, click_through_calls = 0;
  int window_list_reads = 0;

  std::vector<WindowInfo> windows() override {
    ++window_list_reads;
    return window_list;
  }
  std::optional<std::string> frontmost_app() override { return frontmost; }
  std::optional<Point> pointer() override { return pointer_at; }
  bool titles_readable() override { return titles; }
  bool request_titles() override { return titles; }

  void show_overlay() override {
    visible = true;
    ++show_count;
  }
  void hide_overlay() override {
    visible = false;
    ++hide_count;
  }
  bool overlay_visible() override { return visible; }
  void set_click_through(bool through) override {
    click_through = through;
    ++click_through_calls;
  }
  void set_accepts_focus(bool accept) override { accepts_focus = accept; }
  bool has_overlay() override { return overlay_exists; }
};

}  // namespace feltwise::desktop
