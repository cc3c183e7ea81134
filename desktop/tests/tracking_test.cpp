// Table detection, the debug window list, the hot-rectangle hit test and the tracking tick,
// against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fake_platform.h"
#include "core/overlay_state.h"
#include "core/table_detection.h"
#include "core/tracker.h"

namespace feltwise::desktop {
namespace {

// Builds a WindowInfo from owner, title and bounds in that order, any of which may be left empty.
WindowInfo window(std::string owner, std::optional<std::string> title, std::optional<Rect> bounds) {
  return {std::move(owner), std::move(title), bounds};
}

// A window owned by "PokerStars.exe" with the given title and bounds.
WindowInfo stars(std::optional<std::string> title, double x, double y, double w, double h) {
  return window("PokerStars.exe", std::move(title), Rect{x, y, w, h});
}

// --- Table detection

struct DetectionCase {
  // Printed with a failing case to identify it.
  const char* name;
  WindowInfo window;
  // The result is_table is expected to return.
  bool table;
};

// From these cases: the owner must name PokerStars in any case ("PokerStar" is not enough), and
// bounds are required. A titled window is a table at any size if its title holds "Hold'em",
// "Omaha", "NL " or "PL " with exactly that case. An empty or absent title needs a size from
// 600x380 up to 2400 wide, with a width-to-height ratio from 1.2 to 1.9. For example, 720x600
// gives 1.2, while 719/600 gives 1.198.
TEST(TableDetection, WhichWindowsAreTables) {
  const DetectionCase cases[] = {
      {"hold'em table", stars("Alcor II - $0.01/$0.02 - No Limit Hold'em", 0, 0, 800, 560), true},
      {"omaha table", stars("Halley - $0.05/$0.10 Pot Limit Omaha", 0, 0, 800, 560), true},
      {"NL word", stars("Table 7 NL 25", 0, 0, 800, 560), true},
      {"PL word", stars("Table 7 PL 25", 0, 0, 800, 560), true},
      {"NL without its space", stars("Table 7 NLHE", 0, 0, 800, 560), false},
      {"PL without its space", stars("Table 7 PLO", 0, 0, 800, 560), false},
      {"words are case-sensitive", stars("Alcor no limit hold'em", 0, 0, 800, 560), false},
      {"titled tables need no table size", stars("Alcor Hold'em", 0, 0, 200, 100), true},
      {"lobby of table size with its title", stars("PokerStars Lobby", 0, 0, 1000, 700), false},
      {"lobby of table size untitled", stars("", 0, 0, 1000, 700), true},
      {"absent title counts as untitled", stars(std::nullopt, 0, 0, 1000, 700), true},
      {"untitled 500x400 is too narrow", stars("", 0, 0, 500, 400), false},
      {"untitled 1000x400 is too wide for its height", stars("", 0, 0, 1000, 400), false},
      {"untitled smallest table", stars("", 0, 0, 600, 380), true},
      {"untitled 599 wide", stars("", 0, 0, 599, 380), false},
      {"untitled 379 high", stars("", 0, 0, 600, 379), false},
      {"untitled widest table", stars("", 0, 0, 2400, 1300), true},
      {"untitled 2401 wide", stars("", 0, 0, 2401, 1300), false},
      {"untitled ratio 1.2", stars("", 0, 0, 720, 600), true},
      {"untitled ratio 1.9", stars("", 0, 0, 760, 400), true},
      {"untitled ratio under 1.2", stars("", 0, 0, 719, 600), false},
      {"untitled ratio over 1.9", stars("", 0, 0, 761, 400), false},
      {"owner compared without case", window("pokerstars.exe", "Hold'em", Rect{0, 0, 800, 560}),
       true},
      {"owner PokerStars exactly", window("PokerStars", "Hold'em", Rect{0, 0, 800, 560}), true},
      {"owner too short", window("PokerStar", "Hold'em", Rect{0, 0, 800, 560}), false},
      {"another owner", window("Firefox", "NL Hold'em strategy", Rect{0, 0, 800, 560}), false},
      {"no bounds", window("PokerStars.exe", "Hold'em", std::nullopt), false},
  };
  // Each case's name is printed with its failure.
  for (const DetectionCase& c : cases) {
    EXPECT_EQ(is_table(c.window), c.table) << c.name;
  }
}

// all_tables sorts the tables by x in ascending order, with a stable sort. In the first list "Left
// NL " comes first although it is listed last. Firefox is dropped by its owner, and "Lobby"
// because a titled window needs a table word.
TEST(TableDetection, AllTablesLeftFirstStableAndPositive) {
  // Two tables side by side, the right one in front.
  std::vector<WindowInfo> list = {
      stars("Right NL ", 960, 0, 960, 700),
      window("Firefox", "Hold'em", Rect{0, 0, 800, 600}),
      stars("Lobby", 0, 0, 1000, 700),
      stars("Left NL ", 0, 0, 960, 700),
  };
  // The two tables expected are "Right NL " and "Left NL ", and no other window in the list.
  std::vector<TableBounds> tables = all_tables(list);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], (TableBounds{0, 0, 960, 700, "Left NL "}));
  EXPECT_EQ(tables[1], (TableBounds{960, 0, 960, 700, "Right NL "}));

  // Equal x keep the list's order; untitled tables report "" and empty sizes are left out.
  list = {stars("C Omaha", 500, 0, 800, 560),  stars("A Omaha", 100, 0, 800, 560),
          stars("B Omaha", 100, 50, 800, 560), stars(std::nullopt, 100, 90, 800, 560),
          stars("D Omaha", 50, 0, 0, 560),     stars("E Omaha", 40, 0, 800, 0)};
  std::vector<std::string> titles;
  for (const TableBounds& t : all_tables(list)) titles.push_back(t.title);
  // D and E, at x 50 and 40, would sort before A, but they have zero width and zero height. The
  // three windows at x 100 keep their list order, and C at x 500 comes last.
  EXPECT_EQ(titles, (std::vector<std::string>{"A Omaha", "B Omaha", "", "C Omaha"}));
}

// first_table returns the first table in list order and, unlike all_tables, does not drop zero
// sizes. "Zero NL " counts as a table because titled windows need no size, and it wins over "Left
// NL " although that one is at x 0.
TEST(TableDetection, FirstTableInListOrderWhateverItsSize) {
  std::vector<WindowInfo> list = {stars("Lobby", 0, 0, 1000, 700), stars("Zero NL ", 900, 10, 0, 0),
                                  stars("Left NL ", 0, 0, 960, 700)};
  EXPECT_EQ(first_table(list), (TableBounds{900, 10, 0, 0, "Zero NL "}));
  // A list with no table, or an empty list, gives nullopt.
  EXPECT_EQ(first_table({stars("Lobby", 0, 0, 1000, 700)}), std::nullopt);
  EXPECT_EQ(first_table({}), std::nullopt);
}

TEST(TableDetection, BoundsJsonKeysInOrder) {
  EXPECT_EQ(table_bounds_json({10, 20.5, 800, 560, "Alcor NL "}).dump(),
            R"({"x":10.0,"y":20.5,"width":800.0,"height":560.0,"title":"Alcor NL "})");
}

TEST(TableDetection, DebugListOfPokerWindows) {
  std::vector<WindowInfo> list = {
      window("Firefox", "PokerStars", Rect{0, 0, 100, 100}),
      stars("Table \xE2\x82\xAC NL ", 0, 0, 1000.25, 700),  // "€" is three bytes
      window("PokerTracker", std::nullopt, std::nullopt),
      window("Poke", "x", Rect{0, 0, 1, 1}),
      window("pokerstars.exe", "Lobby", Rect{0, 0, 999.96, 0}),
      window("PokerStars.exe", "Half", Rect{0, 0, 0.25, 0.8}),
  };
  EXPECT_EQ(debug_poker_windows(list).dump(),
            R"([{"owner":"PokerStars.exe","title":"Table € NL ","title_len":13,)"
            R"("width":1000.3,"height":700.0,"aspect":1.43},)"
            R"({"owner":"PokerTracker","title":"","title_len":0,"width":0.0,"height":0.0,)"
            R"("aspect":0.0},)"
            R"({"owner":"pokerstars.exe","title":"Lobby","title_len":5,"width":1000.0,)"
            R"("height":0.0,"aspect":0.0},)"
            R"({"owner":"PokerStars.exe","title":"Half","title_len":4,"width":0.3,"height":0.8,)"
            R"("aspect":0.31}])");
}

// --- Hot rectangles

TEST(HotRects, HitTest) {
  // The box spans x 100 to 300 and y 100 to 150, with all four edges counted as inside.
  const std::vector<Rect> box = {{100, 100, 200, 50}};
  // Rects 500 wide or 361 high are ignored, while 480 wide and 360 high still count. A zero-width
  // rect never hits even when the point lies on it, and an ignored rect does not stop the search
  // for a later hit.
  struct Case {
    const char* name;
    std::vector<Rect> rects;
    Point p;
    bool hot;
  } cases[] = {
      {"top-left corner", box, {100, 100}, true},
      {"right and bottom edges", box, {300, 150}, true},
      {"just right of it", box, {300.01, 120}, false},
      {"just below it", box, {120, 150.01}, false},
      {"just left of it", box, {99.99, 120}, false},
      {"480 wide counts", {{0, 0, 480, 100}}, {240, 50}, true},
      {"500 wide never counts", {{0, 0, 500, 100}}, {240, 50}, false},
      {"360 high counts", {{0, 0, 100, 360}}, {50, 200}, true},
      {"over 360 high never counts", {{0, 0, 100, 361}}, {50, 200}, false},
      {"zero width never counts", {{50, 0, 0, 100}}, {50, 50}, false},
      {"an ignored one does not hide a later hit",
       {{0, 0, 1920, 1080}, {40, 40, 20, 20}},
       {50, 50},
       true},
      {"no rectangles", {}, {50, 50}, false},
  };
  // Each case's name is printed with its failure.
  for (const Case& c : cases) EXPECT_EQ(hits_hot_rect(c.rects, c.p), c.hot) << c.name;
}

// --- The tracking tick

constexpr char kShowLine[] = "[feltwise] PokerStars frontmost + table detected — showing HUD";
// Logged each time a shown overlay is hidden.
constexpr char kHideLine[] = "[feltwise] Hiding HUD (no table or not frontmost)";
// kOnBox lies inside the fixture's single hot box at 100,100 with size 200x50, and kOffBox lies
// outside it.
constexpr Point kOnBox{110, 110}, kOffBox{900, 900};

// The tracker is declared last. Members are initialized in declaration order, so platform, state
// and log exist before the tracker is built from them, whatever order the initializer list shows.
class TrackerTest : public ::testing::Test {
 protected:
  // Each line the tracker logs is appended to `log`.
  TrackerTest() : tracker(platform, state, [this](std::string_view l) { log.emplace_back(l); }) {
    state.set_hot_rects({{100, 100, 200, 50}});
    platform.pointer_at = kOffBox;
  }
  // Clears the window list and adds a full-screen Firefox window, plus one detectable table when
  // `open` is true.
  void table_open(bool open) {
    platform.window_list.clear();
    platform.window_list.push_back(window("Firefox", "Mail", Rect{0, 0, 1920, 1080}));
    if (open) platform.window_list.push_back(stars("Alcor NL ", 0, 0, 960, 700));
  }
  // Shows the overlay through the tracking itself, then forgets what that did.
  void start_shown() {
    table_open(true);
    platform.frontmost = "PokerStars.exe";
    tracker.tick();
    ASSERT_TRUE(tracker.shown());
    // Clears the log and the counters, so the test that follows counts only its own ticks.
    log.clear();
    platform.show_count = platform.hide_count = platform.click_through_calls = 0;
  }
  bool all_flags_clear() {
    // Hiding the overlay must also clear the hot, popover and panel flags.
    return !state.overlay_visible && !state.mouse_hot && !state.popover_open && !state.panel_open;
  }

  FakePlatform platform;
  OverlayState state;
  std::vector<std::string> log;
  Tracker tracker;
};

// From these rows: edit mode always shows the overlay. A hidden overlay is shown only with a table
// open and PokerStars in front, in any case. A shown overlay stays while PokerStars is in front
// with a table, or while this app is in front and the pointer was hot, the panel is open or the
// popover is open. Otherwise it hides. Click-through is set true unless edit mode, the popover or
// a pointer on a box holds it off; an open panel does not.
TEST_F(TrackerTest, VisibilityTable) {
  struct Row {
    const char* name;
    bool shown_before;
    bool edit, table;
    std::optional<std::string> front;
    bool mouse_hot, panel, popover;
    Point pointer;
    bool shown_after;
    std::vector<std::string> log;
    std::optional<bool> click_through;  // nothing: never set at this tick
  } rows[] = {
      {"hidden, edit mode",
       false,
       true,
       false,
       std::nullopt,
       false,
       false,
       false,
       kOffBox,
       true,
       {},
       false},
      {"hidden, table and PokerStars in front",
       false,
       false,
       true,
       "PokerStars.exe",
       false,
       false,
       false,
       kOffBox,
       true,
       {kShowLine},
       true},
      {"hidden, PokerStars named in lower case",
       false,
       false,
       true,
       "pokerstars.exe",
       false,
       false,
       false,
       kOnBox,
       true,
       {kShowLine},
       false},
      {"hidden, this app in front",
       false,
       false,
       true,
       "Feltwise",
       true,
       true,
       true,
       kOnBox,
       false,
       {},
       std::nullopt},
      {"hidden, no table",
       false,
       false,
       false,
       "PokerStars.exe",
       false,
       false,
       false,
       kOnBox,
       false,
       {},
       std::nullopt},
      {"hidden, a name too short for PokerStars",
       false,
       false,
       true,
       "PokerStar",
       false,
       false,
       false,
       kOnBox,
       false,
       {},
       std::nullopt},
      {"shown, edit mode",
       true,
       true,
       false,
       "Firefox",
       false,
       false,
       false,
       kOffBox,
       true,
       {},
       false},
      {"shown, PokerStars in front, pointer on a box",
       true,
       false,
       true,
       "PokerStars.exe",
       false,
       false,
       false,
       kOnBox,
       true,
       {},
       false},
      {"shown, PokerStars in front, pointer elsewhere",
       true,
       false,
       true,
       "PokerStars.exe",
       true,
       false,
       false,
       kOffBox,
       true,
       {},
       true},
      {"shown, this app in front, pointer was hot",
       true,
       false,
       true,
       "Feltwise",
       true,
       false,
       false,
       kOnBox,
       true,
       {},
       false},
      {"shown, this app in front, panel open",
       true,
       false,
       true,
       "Feltwise",
       false,
       true,
       false,
       kOffBox,
       true,
       {},
       true},
      {"shown, this app in front, popover open",
       true,
       false,
       true,
       "Feltwise",
       false,
       false,
       true,
       kOffBox,
       true,
       {},
       false},
      {"shown, this app in front, nothing keeps it",
       true,
       false,
       true,
       "Feltwise",
       false,
       false,
       false,
       kOnBox,
       false,
       {kHideLine},
       std::nullopt},
      {"shown, no table",
       true,
       false,
       false,
       "PokerStars.exe",
       true,
       true,
       true,
       kOnBox,
       false,
       {kHideLine},
       std::nullopt},
      {"shown, another app in front",
       true,
       false,
       true,
       "Firefox",
       true,
       true,
       true,
       kOnBox,
       false,
       {kHideLine},
       std::nullopt},
      {"shown, no app in front",
       true,
       false,
       true,
       std::nullopt,
       true,
       true,
       true,
       kOnBox,
       false,
       {kHideLine},
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The FakePlatform is assigned in place, so the fixture's members, which refer to this object,
    // stay valid. Each row starts from a fresh platform and cleared flags.
    platform = FakePlatform{};
    state.edit_mode = state.overlay_visible = state.mouse_hot = false;
    state.popover_open = state.panel_open = false;
    log.clear();
    // A new Tracker is built for each row, because the fixture's tracker would carry its shown
    // state and its last hot pointer over from earlier rows.
    Tracker fresh(platform, state, [this](std::string_view l) { log.emplace_back(l); });
    platform.pointer_at = kOffBox;
    // A row that starts shown reaches that state through a real tick and then forgets that tick's
    // log lines and counters.
    if (row.shown_before) {
      table_open(true);
      platform.frontmost = "PokerStars.exe";
      fresh.tick();
      log.clear();
      platform.show_count = platform.hide_count = platform.click_through_calls = 0;
    }
    table_open(row.table);
    platform.frontmost = row.front;
    platform.pointer_at = row.pointer;
    state.edit_mode = row.edit;
    state.mouse_hot = row.mouse_hot;
    state.panel_open = row.panel;
    state.popover_open = row.popover;

    fresh.tick();

    EXPECT_EQ(fresh.shown(), row.shown_after);
    EXPECT_EQ(log, row.log);
    if (row.shown_after) {
      EXPECT_TRUE(platform.visible);
      EXPECT_TRUE(state.overlay_visible);
      // show_overlay is called only on the change from hidden to shown.
      EXPECT_EQ(platform.show_count, row.shown_before ? 0 : 1);
      // mouse_hot ends true only when the overlay is not click-through and neither the popover nor
      // edit mode holds the mouse, that is, when the pointer is on a box.
      EXPECT_EQ(state.mouse_hot, row.click_through == false && !row.popover && !row.edit);
    } else {
      EXPECT_FALSE(platform.visible);
      EXPECT_FALSE(state.mouse_hot);
      // hide_overlay is called only when a shown overlay is hidden.
      EXPECT_EQ(platform.hide_count, row.shown_before ? 1 : 0);
      if (row.shown_before) {
        EXPECT_TRUE(all_flags_clear());
      }
    }
    if (row.click_through) {
      EXPECT_EQ(platform.click_through_calls, 1);
      EXPECT_EQ(platform.click_through, *row.click_through);
    } else {
      EXPECT_EQ(platform.click_through_calls, 0);
    }
  }
}

// The window list is read only when PokerStars or this app is in front. With another app or no app
// in front, the tick skips the read.
TEST_F(TrackerTest, TheWindowListIsReadOnlyWhenPokerStarsOrThisAppIsInFront) {
  start_shown();
  const struct {
    std::optional<std::string> front;
    int reads;
  } cases[] = {{"Firefox", 0}, {std::nullopt, 0}, {"PokerStars.exe", 1}, {"Feltwise", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.front.value_or("(none)"));
    platform.frontmost = c.front;
    // The counter is reset so each case counts the reads of a single tick.
    platform.window_list_reads = 0;
    tracker.tick();
    EXPECT_EQ(platform.window_list_reads, c.reads);
  }
}

// A click on a box brings this app in front. The overlay stays while the pointer was hot at the
// previous tick, turns click-through once the pointer leaves, and is hidden at the tick after
// that.
TEST_F(TrackerTest, ClickOnABoxKeepsTheOverlayUntilThePointerLeaves) {
  start_shown();
  platform.pointer_at = kOnBox;
  tracker.tick();  // PokerStars in front, pointer on the box: clickable
  EXPECT_TRUE(state.mouse_hot);
  EXPECT_FALSE(platform.click_through);

  // From here on "Feltwise" is the front app, with the table still open.
  platform.frontmost = "Feltwise";  // the click brought this app in front
  tracker.tick();
  EXPECT_TRUE(tracker.shown());
  EXPECT_TRUE(state.mouse_hot);
  EXPECT_FALSE(platform.click_through);

  platform.pointer_at = kOffBox;
  tracker.tick();  // kept by the previous tick's hot pointer, now click-through
  EXPECT_TRUE(tracker.shown());
  EXPECT_FALSE(state.mouse_hot);
  EXPECT_TRUE(platform.click_through);

  tracker.tick();  // nothing keeps it any more
  EXPECT_FALSE(tracker.shown());
  EXPECT_FALSE(platform.visible);
  EXPECT_EQ(log, (std::vector<std::string>{kHideLine}));
}

// An open popover keeps the whole overlay clickable, and mouse_hot stays false even with the
// pointer on a box. With the popover closed and no hot rects, the overlay is click-through
// everywhere.
TEST_F(TrackerTest, PopoverTakesTheMouseEverywhere) {
  start_shown();
  platform.pointer_at = kOnBox;
  state.popover_open = true;
  tracker.tick();
  EXPECT_FALSE(platform.click_through);
  EXPECT_FALSE(state.mouse_hot);  // even on a box, the popover has the mouse

  state.popover_open = false;
  state.set_hot_rects({});
  tracker.tick();
  EXPECT_TRUE(platform.click_through);  // no boxes, no popover: click-through everywhere
  EXPECT_FALSE(state.mouse_hot);
}

// In edit mode, even with no table open, the first tick shows the overlay and a second tick does
// not show it again. Neither tick logs anything, and the overlay is not click-through.
TEST_F(TrackerTest, EditModeShowsOnceAndLeavingItAppliesTheRules) {
  state.edit_mode = true;
  tracker.tick();
  tracker.tick();
  EXPECT_EQ(platform.show_count, 1);
  EXPECT_TRUE(state.overlay_visible);
  EXPECT_FALSE(platform.click_through);
  EXPECT_TRUE(log.empty());

  state.edit_mode = false;  // no table open: the next tick hides
  tracker.tick();
  EXPECT_FALSE(platform.visible);
  EXPECT_EQ(log, (std::vector<std::string>{kHideLine}));
}

// Without the overlay window a tick does nothing, even in edit mode with a table and PokerStars in
// front.
TEST_F(TrackerTest, NothingHappensWithoutTheOverlayWindow) {
  platform.overlay_exists = false;
  table_open(true);
  platform.frontmost = "PokerStars.exe";
  state.edit_mode = true;
  tracker.tick();
  EXPECT_FALSE(tracker.shown());
  EXPECT_EQ(platform.show_count, 0);
  EXPECT_EQ(platform.click_through_calls, 0);
}

// The tracker still counts itself as shown after a command hid the window. Because it calls show
// only on a change from hidden to shown, the next tick does not bring the window back.
TEST_F(TrackerTest, TheWindowHiddenByACommandIsNotShownAgainWhileShown) {
  start_shown();
  platform.hide_overlay();  // as the hide command does, leaving the tracking's own state
  state.overlay_visible = false;
  tracker.tick();
  EXPECT_FALSE(platform.visible);
  EXPECT_EQ(platform.show_count, 0);
}

}  // namespace
}  // namespace feltwise::desktop
