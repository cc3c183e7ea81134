// How long one tracking tick takes with 8 tables among 40 other windows on the fake platform,
// and, on an X display (DISPLAY set, e.g. through with-display.sh), one read of the X11 window
// list with 48 windows of the fake PokerStars client.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/fake_platform.h"
#include "core/overlay_state.h"
#include "core/tracker.h"
#include "x11/x11_platform.h"
#include "x11_display.h"

namespace feltwise::desktop {
namespace {

void BM_TrackingTick(benchmark::State& state) {
  FakePlatform platform;
  for (int i = 0; i < 40; ++i) {
    platform.window_list.push_back({"Application " + std::to_string(i), "Some window title",
                                    Rect{double(i * 10), double(i * 5), 800, 600}});
  }
  for (int i = 0; i < 8; ++i) {
    platform.window_list.push_back({"PokerStars.exe",
                                    "Alcor " + std::to_string(i) + " - No Limit Hold'em",
                                    Rect{double((7 - i) * 240), double(i * 60), 960, 700}});
  }
  platform.frontmost = "PokerStars.exe";
  platform.pointer_at = Point{1000, 500};
  OverlayState overlay;
  std::vector<Rect> rects;
  for (int i = 0; i < 48; ++i) rects.push_back({double(i * 30), double(i * 20), 120, 60});
  overlay.set_hot_rects(rects);
  Tracker tracker(platform, overlay, [](std::string_view) {});
  for (auto _ : state) {
    tracker.tick();
    benchmark::DoNotOptimize(overlay.mouse_hot.load());
  }
}
BENCHMARK(BM_TrackingTick);

void BM_X11Windows(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X display");
    return;
  }
  std::vector<std::string> args;
  // Eight tables and forty windows of other programs, as on a player's desktop.
  for (int i = 0; i < 48; ++i) {
    args.push_back("400x300+" + std::to_string(i * 30) + "+" + std::to_string(i * 15) +
                   (i < 8 ? "" : "@Firefox"));
    args.push_back(i < 8 ? "Table " + std::to_string(i) + " NL Hold'em" : "A page");
  }
  auto client = std::make_unique<testing::FakeClient>(args);
  X11Platform platform(display);
  if (!testing::wait_until([&] { return platform.windows().size() >= 48; })) {
    state.SkipWithError("the windows did not appear");
  }
  for (auto _ : state) benchmark::DoNotOptimize(platform.windows());
  client.reset();
  XCloseDisplay(display);
}
BENCHMARK(BM_X11Windows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace feltwise::desktop
