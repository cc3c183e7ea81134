// table_detection: which windows of the window list are poker tables, as the overlay page and
// the tracking task see them, and the diagnostic list of the poker client's windows.
//
// Threading: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/platform.h"

namespace feltwise::desktop {

// One detected table window, in global screen points with a top-left origin; `title` is empty
// when the system withholds it.
struct TableBounds {
  double x = 0, y = 0, width = 0, height = 0;
  std::string title;
  friend bool operator==(const TableBounds&, const TableBounds&) = default;
};

// Every table of `windows` (front to back) with a positive size, sorted by x (stable).
std::vector<TableBounds> all_tables(const std::vector<WindowInfo>& windows);
// The first table of `windows` in their order, of any size, or nothing.
std::optional<TableBounds> first_table(const std::vector<WindowInfo>& windows);
// One object per window whose owner begins with "Poker": owner, title, title_len, width,
// height (1 decimal) and aspect (2 decimals), in window-list order.
nlohmann::ordered_json debug_poker_windows(const std::vector<WindowInfo>& windows);

}  // namespace feltwise::desktop
