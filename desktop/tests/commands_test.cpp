// The page commands against a fake window system: each command's argument checks (a bad
// argument fails and changes nothing), its effect on the overlay's flags and window, and the
// exact JSON of its answers.
#include "core/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feltwise::desktop {
namespace {

using nlohmann::json;

// A window system whose answers the test sets and whose overlay calls it records.
class FakePlatform : public Platform {
 public:
  // windows() hands this list back as it stands, in this order.
  std::vector<WindowInfo> window_list;
  // nullopt reads as no frontmost app; debug_hud_state then answers null for "frontmost".
  std::optional<std::string> front;
  std::optional<Point> mouse;
  bool titles = true;
  // When false, has_overlay() reports no overlay window, and the overlay cases expect no show,
  // hide or focus calls.
  bool overlay_exists = true;
  bool visible = false;
  std::vector<std::string> calls;  // the overlay calls, in order

  std::vector<WindowInfo> windows() override { return window_list; }
  std::optional<std::string> frontmost_app() override { return front; }
  std::optional<Point> pointer() override { return mouse; }
  bool titles_readable() override { return titles; }
  // Records the request and answers the current titles flag, so a refused permission stays
  // refused.
  bool request_titles() override {
    calls.push_back("request_titles");
    return titles;
  }
  // show and hide both record a call and flip visible, which overlay_visible() reads back as the
  // window's own visibility.
  void show_overlay() override {
    calls.push_back("show");
    visible = true;
  }
  void hide_overlay() override {
    calls.push_back("hide");
    visible = false;
  }
  bool overlay_visible() override { return visible; }
  // Records only: click-through and focus leave the fake's other fields untouched.
  void set_click_through(bool through) override {
    calls.push_back(through ? "click_through" : "take_mouse");
  }
  void set_accepts_focus(bool accept) override {
    calls.push_back(accept ? "accept_focus" : "refuse_focus");
  }
  bool has_overlay() override { return overlay_exists; }
};

// Each test gets one fake platform and one flag set. The dialog callback records each title and
// answers dialog_answer; the log callback keeps every line in order.
class CommandsTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  OverlayState overlay;
  std::vector<std::string> log_lines;
  std::vector<std::string> dialog_titles;
  std::optional<std::string> dialog_answer;
  // This URL is what server_url answers in ShellCommands.
  CommandContext ctx{platform, overlay, "http://127.0.0.1:4321",
                     [this](const std::string& title) {
                       dialog_titles.push_back(title);
                       return dialog_answer;
                     },
                     [this](std::string_view line) { log_lines.emplace_back(line); }};

  // The answer's JSON text; fails the test when the command fails.
  std::string answer(std::string_view name, const json& args = json::object()) {
    const CommandResult result = run_command(name, args, ctx);
    // On failure the error is printed and "" is returned, so any equality check that follows fails
    // as well.
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error());
    return result.ok() ? result.value().dump() : "";
  }

  // Everything a command may change, as one text.
  std::string state() {
    // Each hot rectangle becomes an [x, y, width, height] array, so a changed value or a changed
    // order alters the snapshot.
    json rects = json::array();
    for (const Rect& r : overlay.hot_rects()) rects.push_back({r.x, r.y, r.width, r.height});
    json calls = platform.calls;
    // The snapshot is compared as dumped text, so two match only when every flag, rectangle,
    // platform call, log line and dialog title is equal.
    return json{{"edit", overlay.edit_mode.load()},
                {"visible", overlay.overlay_visible.load()},
                {"hot", overlay.mouse_hot.load()},
                {"popover", overlay.popover_open.load()},
                {"panel", overlay.panel_open.load()},
                {"rects", rects},
                {"calls", calls},
                {"log", log_lines},
                {"dialogs", dialog_titles}}
        .dump();
  }
};

// Non-default state is seeded first: two rectangles, one with a fractional coordinate, plus
// panel_open. A command that reset the state or applied part of bad arguments would then show up
// in the snapshot.
TEST_F(CommandsTest, BadArgumentsFailAndChangeNothing) {
  answer("set_hud_hot_rects", json::parse(R"({"rects": [[10, 20, 30, 40], [1.5, 2, 3, 4]]})"));
  overlay.panel_open = true;
  const std::string before = state();
  // Every row must be rejected. The rows cover a rectangle of three or five numbers, a string,
  // boolean or null inside a rectangle, rects given as an object, a misspelled or missing key, and
  // a non-object argument. Flags given as 1, "true", "yes", 0 or null are rejected too, since none
  // of them is a JSON boolean.
  const char* cases[][2] = {
      {"set_hud_hot_rects", R"({"rects": [[10, 20, 30, 40], [1, 2, 3]]})"},
      {"set_hud_hot_rects", R"({"rects": [[1, 2, 3, 4, 5]]})"},
      {"set_hud_hot_rects", R"({"rects": [[1, 2, 3, "4"]]})"},
      {"set_hud_hot_rects", R"({"rects": [[true, 2, 3, 4]]})"},
      {"set_hud_hot_rects", R"({"rects": [null]})"},
      {"set_hud_hot_rects", R"({"rects": {"x": 1}})"},
      {"set_hud_hot_rects", R"({"rect": []})"},
      {"set_hud_hot_rects", R"(null)"},
      {"set_hud_popover_open", R"({})"},
      {"set_hud_popover_open", R"({"open": 1})"},
      {"set_hud_popover_open", R"({"open": "true"})"},
      {"set_hud_panel_open", R"({"open": null})"},
      {"set_hud_panel_open", R"([true])"},
      {"set_overlay_interactive", R"({"open": true})"},
      {"set_overlay_interactive", R"({"interactive": 1})"},
      {"set_overlay_accepts_focus", R"({})"},
      {"set_overlay_accepts_focus", R"({"accept": "yes"})"},
      {"pick_folder", R"({})"},
      {"pick_folder", R"({"title": 3})"},
      {"pick_folder", R"({"title": "Folder", "directory": "yes"})"},
      {"pick_folder", R"({"title": "Folder", "multiple": 0})"},
  };
  for (const auto& [name, args] : cases) {
    const CommandResult result = run_command(name, json::parse(args), ctx);
    ASSERT_FALSE(result.ok()) << name << " " << args;
    // Every rejection carries the "invalid arguments: " prefix, and the state must still equal the
    // snapshot taken before.
    EXPECT_TRUE(result.error().starts_with("invalid arguments: ")) << result.error();
    EXPECT_EQ(state(), before) << name << " " << args;
  }
}

// Each call replaces the whole list, so neither rectangle from the first call survives the second.
TEST_F(CommandsTest, HotRectsAreReplacedWholeAndReportedInOrder) {
  answer("set_hud_hot_rects", json::parse(R"({"rects": [[10, 20, 30, 40], [500, 0, 600, 900]]})"));
  answer("set_hud_hot_rects", json::parse(R"({"rects": [[1, 2, 3, 4]]})"));
  EXPECT_EQ(overlay.hot_rects(), (std::vector<Rect>{{1, 2, 3, 4}}));
  // Oversized rectangles are stored as given; only the tracking ignores them.
  answer("set_hud_hot_rects", json::parse(R"({"rects": [[0, 0, 500, 900], [7, 8, 9, 10]]})"));
  EXPECT_EQ(overlay.hot_rects(), (std::vector<Rect>{{0, 0, 500, 900}, {7, 8, 9, 10}}));
  // An empty array is valid and clears the list.
  answer("set_hud_hot_rects", json::parse(R"({"rects": []})"));
  EXPECT_TRUE(overlay.hot_rects().empty());
}

// The expected strings fix key order as well as values. Unset values answer JSON null, and the
// interaction record carries no "panel" key.
TEST_F(CommandsTest, InteractionAndStatusRecordsKeepTheirKeysAndOrder) {
  EXPECT_EQ(answer("get_hud_interaction"),
            R"({"edit":false,"popover":false,"hot":false,"mouse":null})");
  EXPECT_EQ(answer("debug_hud_state"),
            R"({"edit_mode":false,"overlay_visible_flag":false,"overlay_visible_native":false,)"
            R"("mouse_hot":false,"popover_open":false,"hot_rect_count":0,"hot_rects":[],)"
            R"("mouse":null,"frontmost":null,"table_detected":false})");

  // An integral coordinate still dumps as a double, so y = 40 comes back as 40.0 in "[12.5,40.0]".
  platform.mouse = Point{12.5, 40};
  platform.front = "PokerStars";
  platform.visible = true;
  // One PokerStars window titled as a table is what makes "table_detected" true below.
  platform.window_list = {
      {"PokerStars", "Table 'Alpha' - $0.01/$0.02 NL Hold'em", Rect{0, 0, 800, 560}}};
  overlay.edit_mode = true;
  overlay.popover_open = true;
  overlay.mouse_hot = true;
  overlay.overlay_visible = true;
  overlay.panel_open = true;  // the status record has no entry for the panel
  // The fractional 4.25 passes through unchanged, while the integers come back as 1.0, 2.0 and
  // 3.0.
  answer("set_hud_hot_rects", json::parse(R"({"rects": [[1, 2, 3, 4.25]]})"));
  EXPECT_EQ(answer("get_hud_interaction"),
            R"({"edit":true,"popover":true,"hot":true,"mouse":[12.5,40.0]})");
  EXPECT_EQ(answer("debug_hud_state"),
            R"({"edit_mode":true,"overlay_visible_flag":true,"overlay_visible_native":true,)"
            R"("mouse_hot":true,"popover_open":true,"hot_rect_count":1,)"
            R"("hot_rects":[[1.0,2.0,3.0,4.25]],"mouse":[12.5,40.0],"frontmost":"PokerStars",)"
            R"("table_detected":true})");

  // Without the overlay window its own visibility reads false, whatever else it says.
  platform.overlay_exists = false;
  // Only this one key is checked; the fake still says visible = true.
  EXPECT_NE(answer("debug_hud_state").find(R"("overlay_visible_native":false)"), std::string::npos);
}

// state_after holds the five flags as "0 " or "1 " in the order edit, visible, hot, popover,
// panel, followed by the platform calls joined with no separator. For example, "0 0 0 0 1 hide"
// means hide_overlay cleared hot and popover but kept panel open.
TEST_F(CommandsTest, OverlayCommandsSetTheirFlagsAndWindow) {
  struct Case {
    const char* name;
    const char* args;
    bool overlay_exists;
    const char* state_after;  // edit, visible, hot, popover, panel, calls
  };
  // Every case starts with hot, popover and panel set and the overlay hidden.
  const Case cases[] = {
      {"show_overlay", "{}", true, "0 1 1 1 1 show"},
      {"hide_overlay", "{}", true, "0 0 0 0 1 hide"},
      {"show_overlay", "{}", false, "0 0 1 1 1 "},
      {"hide_overlay", "{}", false, "0 0 1 1 1 "},
      {"set_overlay_interactive", R"({"interactive": true})", true, "1 1 1 1 1 show"},
      {"set_overlay_interactive", R"({"interactive": true})", false, "1 0 1 1 1 "},
      {"set_overlay_interactive", R"({"interactive": false})", true, "0 0 1 1 1 "},
      {"set_hud_popover_open", R"({"open": false})", true, "0 0 1 0 1 "},
      {"set_hud_panel_open", R"({"open": false})", true, "0 0 1 1 0 "},
      {"set_overlay_accepts_focus", R"({"accept": true})", true, "0 0 1 1 1 accept_focus"},
      {"set_overlay_accepts_focus", R"({"accept": false})", true, "0 0 1 1 1 refuse_focus"},
      {"set_overlay_accepts_focus", R"({"accept": true})", false, "0 0 1 1 1 "},
  };
  for (const Case& c : cases) {
    // A fresh platform and fresh flags per case keep one case's calls and flags out of the next.
    FakePlatform fresh;
    fresh.overlay_exists = c.overlay_exists;
    OverlayState flags;
    // Hot, popover and panel start set so each case can show which of them its command clears.
    flags.mouse_hot = flags.popover_open = flags.panel_open = true;
    // An empty URL and empty callbacks: the cases depend on neither.
    CommandContext context{fresh, flags, "", {}, {}};
    const CommandResult result = run_command(c.name, json::parse(c.args), context);
    ASSERT_TRUE(result.ok()) << c.name;
    // Every overlay command answers JSON null on success.
    EXPECT_TRUE(result.value().is_null()) << c.name;
    std::string after;
    for (const auto* flag : {&flags.edit_mode, &flags.overlay_visible, &flags.mouse_hot,
                             &flags.popover_open, &flags.panel_open})
      after += flag->load() ? "1 " : "0 ";
    for (const std::string& call : fresh.calls) after += call;
    EXPECT_EQ(after, c.state_after) << c.name << " " << c.args << " overlay " << c.overlay_exists;
  }
}

// set_overlay_interactive turns edit mode on and, with the overlay present, shows it. Refusing
// focus logs a line on every call, while accepting logs nothing, and each request still reaches
// the platform.
TEST_F(CommandsTest, EditModeIsReadBackAndFocusRefusalIsLoggedEachTime) {
  EXPECT_EQ(answer("get_hud_edit_mode"), "false");
  answer("set_overlay_interactive", {{"interactive", true}});
  EXPECT_EQ(answer("get_hud_edit_mode"), "true");
  answer("set_overlay_accepts_focus", {{"accept", false}});
  answer("set_overlay_accepts_focus", {{"accept", false}});
  answer("set_overlay_accepts_focus", {{"accept", true}});
  EXPECT_EQ(log_lines, (std::vector<std::string>{"overlay set to non-activating",
                                                 "overlay set to non-activating"}));
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"show", "refuse_focus", "refuse_focus", "accept_focus"}));
}

// With no windows, the bounds commands answer an empty list and null.
TEST_F(CommandsTest, TableCommandsAnswerTheDetectedTables) {
  EXPECT_EQ(answer("get_all_table_bounds"), "[]");
  EXPECT_EQ(answer("get_table_bounds"), "null");
  EXPECT_EQ(answer("debug_list_poker_windows"), "[]");
  // Two PokerStars tables, a lobby of the same app, and another app's window with a poker word in
  // its title.
  platform.window_list = {
      {"PokerStars", "Table 'Right' - NL Hold'em", Rect{900, 10, 800, 560}},
      {"PokerStars", "PokerStars Lobby", Rect{0, 0, 1000, 700}},
      {"Firefox", "Hold'em strategy", Rect{0, 0, 1000, 700}},
      {"PokerStars", "Table 'Left' - PL Omaha", Rect{100.5, 20, 640, 448}},
  };
  // Only the two PokerStars windows titled "Table …" are listed, Left first though it comes last
  // in the window list. Every number comes back as a double.
  EXPECT_EQ(
      answer("get_all_table_bounds"),
      R"([{"x":100.5,"y":20.0,"width":640.0,"height":448.0,"title":"Table 'Left' - PL Omaha"},)"
      R"({"x":900.0,"y":10.0,"width":800.0,"height":560.0,"title":"Table 'Right' - NL Hold'em"}])");
  // The single-table answer here is Right, the first table in the window list.
  EXPECT_EQ(
      answer("get_table_bounds"),
      R"({"x":900.0,"y":10.0,"width":800.0,"height":560.0,"title":"Table 'Right' - NL Hold'em"})");
  // Parsed as ordered_json so re-dumping keeps the answer's key order. Three entries means all
  // PokerStars windows, the lobby included, with the other app's window left out. For the lobby,
  // title_len 16 is the length of "PokerStars Lobby", and aspect 1000 / 700 = 1.4286 is rounded to
  // 1.43.
  const auto windows = nlohmann::ordered_json::parse(answer("debug_list_poker_windows"));
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[1].dump(),
            R"({"owner":"PokerStars","title":"PokerStars Lobby","title_len":16,"width":1000.0,)"
            R"("height":700.0,"aspect":1.43})");
}

TEST_F(CommandsTest, ShellCommands) {
  EXPECT_EQ(answer("platform"), R"("linux")");
  EXPECT_EQ(answer("server_url"), R"("http://127.0.0.1:4321")");
  EXPECT_EQ(answer("display_session"), R"("x11")");
  EXPECT_EQ(answer("move_to_applications"), "false");
  // With titles unreadable, both permission commands answer false. Only the request command calls
  // the platform, as the single recorded "request_titles" shows.
  platform.titles = false;
  EXPECT_EQ(answer("screen_permission_status"), "false");
  EXPECT_EQ(answer("request_screen_permission"), "false");
  EXPECT_EQ(platform.calls, std::vector<std::string>{"request_titles"});

  // pick_folder answers the dialog's path as a JSON string and null when the dialog returns
  // nothing. Each call passes its title to the dialog.
  dialog_answer = "/home/me/hands";
  EXPECT_EQ(answer("pick_folder", {{"title", "Hand histories"}, {"directory", true}}),
            R"("/home/me/hands")");
  dialog_answer.reset();
  EXPECT_EQ(answer("pick_folder", {{"title", "Again"}}), "null");
  EXPECT_EQ(dialog_titles, (std::vector<std::string>{"Hand histories", "Again"}));

  // An unknown name fails, and the error carries the name.
  const CommandResult unknown = run_command("open_calculator", json::object(), ctx);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown command: open_calculator");
}

}  // namespace
}  // namespace feltwise::desktop
