// table_detection: which windows of the window list are PokerStars tables, their bounds as the
// pages receive them, and the diagnostic list of poker windows. Pure functions over WindowInfo,
// so the commands and the tracking task share one rule and the tests need no display.
//
// Owner names compare without regard to case (on X11 the owner is WM_CLASS's class, which Wine
// names after the executable, "PokerStars.exe"); title words compare exactly.
//
// Threading: no state; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/platform.h"

namespace feltwise::desktop {

// The name the platform reports for this app's own windows when they are in front.
inline constexpr std::string_view kOwnAppName = "Feltwise";

// A detected table window: its client rectangle in screen points and its title ("" when the
// system withholds it).
struct TableBounds {
  double x = 0, y = 0, width = 0, height = 0;
  std::string title;
  friend bool operator==(const TableBounds&, const TableBounds&) = default;
};

// {"x","y","width","height","title"}, in that key order.
nlohmann::ordered_json table_bounds_json(const TableBounds& table);

// Whether an application name is PokerStars' (at least 10 bytes, begins with "PokerStars").
bool is_pokerstars_name(std::string_view name);
// Whether an application name begins with "Poker" (ignoring case): the only owners whose
// windows' titles and bounds any rule here reads.
bool is_poker_name(std::string_view name);

// Whether one window is a table: a PokerStars owner, a title naming a game ("Hold'em", "Omaha",
// "NL ", "PL ") or no title and a table's size, and known bounds.
bool is_table(const WindowInfo& window);

// Every table of positive size, sorted by x (stable: equal x keep the list's order).
std::vector<TableBounds> all_tables(const std::vector<WindowInfo>& windows);

// The first table in list order, whatever its size; nothing when there is none.
std::optional<TableBounds> first_table(const std::vector<WindowInfo>& windows);

// One object per window whose owner begins with "Poker", in list order: owner, title,
// title_len (UTF-8 bytes), width and height (1 decimal) and aspect (2 decimals; 0 without a
// positive height).
nlohmann::ordered_json debug_poker_windows(const std::vector<WindowInfo>& windows);

}  // namespace feltwise::desktop
