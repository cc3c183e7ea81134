/*
 * Picks the poker tables out of the window list. A window must have the client's owner prefix and
 * bounds, then either a table word in its title or, when the title is withheld, a table-like size
 * and shape. Also builds a diagnostic list of the poker windows.
 */
#include "core/table_detection.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace feltwise::desktop {

namespace {

constexpr std::string_view kClientPrefix = "PokerStars";
constexpr std::string_view kTableWords[] = {"Hold'em", "Omaha", "NL ", "PL "};

// With no title, size decides. For example, 1200x800 (aspect 1.5) is a table, while 800x800
// (aspect 1.0) is not.
bool is_table(const WindowInfo& window) {
  // Windows without bounds are never tables, so bounds_of and all_tables may dereference bounds.
  if (!window.owner.starts_with(kClientPrefix) || !window.bounds) return false;
  const std::string title = window.title.value_or("");
  if (title.empty()) {
    const Rect& b = *window.bounds;
    return b.width >= 600 && b.width <= 2400 && b.height >= 380 && b.width / b.height >= 1.2 &&
           b.width / b.height <= 1.9;
  }
  return std::any_of(std::begin(kTableWords), std::end(kTableWords),
                     [&](std::string_view word) { return title.find(word) != std::string::npos; });
}

TableBounds bounds_of(const WindowInfo& window) {
  const Rect& b = *window.bounds;
  return {b.x, b.y, b.width, b.height, window.title.value_or("")};
}

// `value` rounded to `decimals`, halves away from zero.
double rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace

std::vector<TableBounds> all_tables(const std::vector<WindowInfo>& windows) {
  std::vector<TableBounds> tables;
  for (const WindowInfo& window : windows) {
    // The size check drops tables of zero size, which first_table still answers.
    if (is_table(window) && window.bounds->width > 0 && window.bounds->height > 0)
      tables.push_back(bounds_of(window));
  }
  // The stable sort keeps front-to-back order among tables with equal x.
  std::stable_sort(tables.begin(), tables.end(),
                   [](const TableBounds& a, const TableBounds& b) { return a.x < b.x; });
  return tables;
}

std::optional<TableBounds> first_table(const std::vector<WindowInfo>& windows) {
  for (const WindowInfo& window : windows) {
    if (is_table(window)) return bounds_of(window);
  }
  return std::nullopt;
}

nlohmann::ordered_json debug_poker_windows(const std::vector<WindowInfo>& windows) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const WindowInfo& window : windows) {
    // The "Poker" prefix is looser than kClientPrefix, so other owners that begin with "Poker" are
    // listed too.
    if (window.owner.size() < 5 || !window.owner.starts_with("Poker")) continue;
    const std::string title = window.title.value_or("");
    const double width = window.bounds ? window.bounds->width : 0;
    const double height = window.bounds ? window.bounds->height : 0;
    list.push_back({{"owner", window.owner},
                    {"title", title},
                    {"title_len", title.size()},
                    {"width", rounded(width, 1)},
                    {"height", rounded(height, 1)},
                    {"aspect", height > 0 ? rounded(width / height, 2) : 0.0}});
  }
  return list;
}

}  // namespace feltwise::desktop
