#include "core/table_detection.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace feltwise::desktop {
namespace {

constexpr std::string_view kPokerStars = "PokerStars";
constexpr std::string_view kPoker = "Poker";
constexpr std::array<std::string_view, 4> kGameWords = {"Hold'em", "Omaha", "NL ", "PL "};

// Untitled windows count as tables only at a table's size (points).
constexpr double kMinTableWidth = 600, kMaxTableWidth = 2400, kMinTableHeight = 380;
constexpr double kMinTableAspect = 1.2, kMaxTableAspect = 1.9;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

bool names_a_game(std::string_view title) {
  return std::any_of(kGameWords.begin(), kGameWords.end(),
                     [&](std::string_view word) { return title.find(word) != title.npos; });
}

bool table_sized(const Rect& r) {
  if (r.width < kMinTableWidth || r.width > kMaxTableWidth || r.height < kMinTableHeight) {
    return false;
  }
  double aspect = r.width / r.height;
  return aspect >= kMinTableAspect && aspect <= kMaxTableAspect;
}

TableBounds bounds_of(const WindowInfo& w) {
  return {w.bounds->x, w.bounds->y, w.bounds->width, w.bounds->height, w.title.value_or("")};
}

// Rounds to `decimals` places, halves away from zero.
double round_to(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace

nlohmann::ordered_json table_bounds_json(const TableBounds& t) {
  return {{"x", t.x}, {"y", t.y}, {"width", t.width}, {"height", t.height}, {"title", t.title}};
}

bool is_poker_name(std::string_view name) { return starts_with_ignoring_case(name, kPoker); }

bool is_pokerstars_name(std::string_view name) {
  return starts_with_ignoring_case(name, kPokerStars);
}

bool is_table(const WindowInfo& w) {
  if (!is_pokerstars_name(w.owner)) return false;
  bool untitled = !w.title || w.title->empty();
  if (!untitled && !names_a_game(*w.title)) return false;
  if (!w.bounds) return false;
  return !untitled || table_sized(*w.bounds);
}

std::vector<TableBounds> all_tables(const std::vector<WindowInfo>& windows) {
  std::vector<TableBounds> tables;
  for (const WindowInfo& w : windows) {
    if (is_table(w) && w.bounds->width > 0 && w.bounds->height > 0) {
      tables.push_back(bounds_of(w));
    }
  }
  std::stable_sort(tables.begin(), tables.end(),
                   [](const TableBounds& a, const TableBounds& b) { return a.x < b.x; });
  return tables;
}

std::optional<TableBounds> first_table(const std::vector<WindowInfo>& windows) {
  for (const WindowInfo& w : windows) {
    if (is_table(w)) return bounds_of(w);
  }
  return std::nullopt;
}

nlohmann::ordered_json debug_poker_windows(const std::vector<WindowInfo>& windows) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const WindowInfo& w : windows) {
    if (!is_poker_name(w.owner)) continue;
    std::string title = w.title.value_or("");
    double width = w.bounds ? w.bounds->width : 0, height = w.bounds ? w.bounds->height : 0;
    double aspect = height > 0 ? round_to(width / height, 2) : 0;
    list.push_back({{"owner", w.owner},
                    {"title", title},
                    {"title_len", title.size()},
                    {"width", round_to(width, 1)},
                    {"height", round_to(height, 1)},
                    {"aspect", aspect}});
  }
  return list;
}

}  // namespace feltwise::desktop
