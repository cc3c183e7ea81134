// The X11 platform on a real X server with openbox (run through with-display.sh), against the
// fake PokerStars client: the window list front to back with titles and root bounds, the
// frontmost app, windows that vanish while they are read, and click-through by input shape.
// GoogleTest first: Xlib's macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

#include "core/table_detection.h"
#include "x11/x11_platform.h"
#include "x11_display.h"

namespace feltwise::desktop {
namespace {

using testing::FakeClient;
using testing::wait_until;

class X11PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display; run through with-display.sh";
    root = DefaultRootWindow(display);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  // The PokerStars windows of the list, front to back.
  std::vector<WindowInfo> poker_windows(X11Platform& platform) {
    std::vector<WindowInfo> list = platform.windows();
    std::erase_if(list, [](const WindowInfo& w) { return w.owner != "PokerStars.exe"; });
    return list;
  }

  // A window of ours, managed by the window manager, of WM_CLASS class `cls`.
  Window own_window(const char* cls) {
    Window w = XCreateSimpleWindow(display, root, 50, 50, 300, 200, 0, 0, 0);
    XClassHint hint{const_cast<char*>("feltwise"), const_cast<char*>(cls)};
    XSetClassHint(display, w, &hint);
    XMapWindow(display, w);
    XSync(display, False);
    return w;
  }

  void activate(Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XSync(display, False);
  }

  // The frame's left and top extents as openbox publishes them (0 when not yet).
  std::pair<long, long> frame_offset(Window w) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    std::pair<long, long> offset{0, 0};
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        n == 4) {
      const long* v = reinterpret_cast<const long*>(data);
      offset = {v[0], v[2]};
    }
    if (data) XFree(data);
    return offset;
  }

  Display* display = nullptr;
  Window root = 0;
};

TEST_F(X11PlatformTest, WindowsFrontToBackWithTitlesAndRootBounds) {
  FakeClient client({"800x560+100+120", "Alcor II - $0.01/$0.02 - No Limit Hold'em",
                     "700x500+1000+200", "PokerStars Lobby"});
  X11Platform platform(display);

  ASSERT_EQ(client.command("activate 0"), "ok");
  ASSERT_TRUE(wait_until([&] {
    auto list = poker_windows(platform);
    return list.size() == 2 && list[0].title == "Alcor II - $0.01/$0.02 - No Limit Hold'em";
  }));
  // The client area in root coordinates: the requested place plus the frame's border.
  std::vector<WindowInfo> list;
  ASSERT_TRUE(wait_until([&] {
    list = poker_windows(platform);
    auto [left0, top0] = frame_offset(client.ids[0]);
    auto [left1, top1] = frame_offset(client.ids[1]);
    return list.size() == 2 && top0 > 0 &&
           list[0].bounds == Rect{100.0 + left0, 120.0 + top0, 800, 560} &&
           list[1].bounds == Rect{1000.0 + left1, 200.0 + top1, 700, 500};
  })) << "bounds "
      << (list.empty() ? 0 : list[0].bounds->x) << "," << (list.empty() ? 0 : list[0].bounds->y);
  EXPECT_EQ(list[1].title, "PokerStars Lobby");
  EXPECT_EQ(all_tables(platform.windows()).size(), 1u);

  ASSERT_EQ(client.command("activate 1"), "ok");
  EXPECT_TRUE(wait_until([&] {
    auto l = poker_windows(platform);
    return l.size() == 2 && l[0].title == "PokerStars Lobby";
  }));

  ASSERT_EQ(client.command("title 1 Halley - NL Hold'em \xE2\x82\xAC"), "ok");
  ASSERT_EQ(client.command("resize 0 900 600"), "ok");
  EXPECT_TRUE(wait_until([&] {
    auto tables = all_tables(platform.windows());
    return tables.size() == 2 && tables[0].width == 900 && tables[0].height == 600 &&
           tables[1].title == "Halley - NL Hold'em \xE2\x82\xAC";
  }));

  ASSERT_EQ(client.command("close 1"), "ok");
  EXPECT_TRUE(wait_until([&] { return poker_windows(platform).size() == 1; }));
}

TEST_F(X11PlatformTest, FrontmostFollowsTheActiveWindow) {
  FakeClient client({"800x560+100+120", "Alcor NL "});
  Window ours = own_window("Feltwise");
  Window overlay = own_window("FeltwiseHud");
  X11Platform platform(display, overlay);

  ASSERT_EQ(client.command("activate 0"), "ok");
  EXPECT_TRUE(wait_until([&] { return platform.frontmost_app() == "PokerStars.exe"; }));
  activate(ours);
  EXPECT_TRUE(wait_until([&] { return platform.frontmost_app() == "Feltwise"; }));
  ASSERT_EQ(client.command("activate 0"), "ok");
  EXPECT_TRUE(wait_until([&] { return platform.frontmost_app() == "PokerStars.exe"; }));
  activate(overlay);  // the overlay counts as this app whatever its class
  EXPECT_TRUE(wait_until([&] { return platform.frontmost_app() == "Feltwise"; }));
}

// Window ids that no longer exist, as when a window closes between the list and its reads:
// the reads fail, the window is skipped and the process carries on.
TEST_F(X11PlatformTest, VanishedWindowsAreSkipped) {
  FakeClient client({"800x560+100+120", "Alcor NL "});
  X11Platform platform(display);
  // Once the window manager has settled on the client it leaves both properties alone.
  ASSERT_EQ(client.command("activate 0"), "ok");
  ASSERT_TRUE(wait_until([&] {
    return poker_windows(platform).size() == 1 && platform.frontmost_app() == "PokerStars.exe";
  }));

  Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
  std::vector<long> ids = {long(gone), long(client.ids[0]), long(gone)};
  XChangeProperty(display, root, stacking, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(ids.data()), int(ids.size()));
  Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(display, root, active, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(ids.data()), 1);
  XSync(display, False);

  std::vector<WindowInfo> list = platform.windows();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].title, "Alcor NL ");
  EXPECT_EQ(platform.frontmost_app(), std::nullopt);
}

// A screen-wide overlay above the table: with an empty input shape a click reaches the table,
// with the full shape the overlay takes it.
TEST_F(X11PlatformTest, ClickThroughByInputShape) {
  int event_base, error_base, major, minor;
  ASSERT_TRUE(XTestQueryExtension(display, &event_base, &error_base, &major, &minor));
  FakeClient client({"800x560+100+120", "Alcor NL "});
  X11Platform platform(display);
  Rect table;
  ASSERT_TRUE(wait_until([&] {
    auto list = poker_windows(platform);
    if (list.empty()) return false;
    table = *list[0].bounds;
    return true;
  }));

  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.event_mask = ButtonPressMask;
  Window overlay = XCreateWindow(display, root, 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
  platform.set_overlay(overlay);
  platform.show_overlay();
  ASSERT_TRUE(wait_until([&] { return platform.overlay_visible(); }));

  auto click = [&](int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
  };
  auto overlay_took = [&](int x, int y) {
    return wait_until([&] {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress && event.xbutton.window == overlay &&
            event.xbutton.x_root == x && event.xbutton.y_root == y) {
          return true;
        }
      }
      return false;
    });
  };
  auto table_line = [&](int x, int y) {
    return "click 0 " + std::to_string(x - int(table.x)) + " " + std::to_string(y - int(table.y));
  };
  const int x0 = int(table.x) + 50, y0 = int(table.y) + 60;

  platform.set_click_through(false);
  click(x0, y0);
  EXPECT_TRUE(overlay_took(x0, y0));
  platform.set_click_through(true);
  click(x0 + 10, y0 + 20);
  // Had the first click reached the table, its line would come first.
  EXPECT_EQ(client.next_line(), table_line(x0 + 10, y0 + 20));
  platform.set_click_through(false);
  click(x0 + 30, y0 + 40);
  EXPECT_TRUE(overlay_took(x0 + 30, y0 + 40));
  platform.set_click_through(true);
  click(x0 + 50, y0 + 60);
  EXPECT_EQ(client.next_line(), table_line(x0 + 50, y0 + 60));

  platform.hide_overlay();
  EXPECT_TRUE(wait_until([&] { return !platform.overlay_visible(); }));
}

}  // namespace
}  // namespace feltwise::desktop
