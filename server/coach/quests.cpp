/*
 * Turns the hero's recent hands into goals. It keeps the last `window` hands he sat in, in play
 * order, computes his statistics over them and finds the out-of-band statistics against the band
 * table chosen for those same hands. A quest is built from each of the first kMaxQuests
 * deviations. Each quest holds a progress bar measuring how close the value is to its band, and a
 * target sentence whose band edges are rounded by edge_text. quest_summary and the JSON forms only
 * read what build_quests returned.
 */
#include "coach/quests.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/money.h"
#include "hand/play_order.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// The hands of `hands` in which `hero` holds a seat, in play order, the last `window` of them.
std::vector<const Hand*> recent_hero_hands(HandList hands, std::string_view hero, int64_t window) {
  std::vector<const Hand*> seated;
  const std::optional<Name> name = Name::find(hero);
  // Unlike hero_hands in progress.cpp, a found but empty name is not rejected here; a window of 0
  // or less gives no hands.
  if (!name || window <= 0) return seated;
  for (const Hand* h : hands)
    if (is_seated(*h, *name)) seated.push_back(h);
  sort_in_play_order(seated);
  // Example: 1,500 seated hands with a window of 1,000 drop the oldest 500.
  if (seated.size() > static_cast<uint64_t>(window))
    seated.erase(seated.begin(), seated.end() - static_cast<ptrdiff_t>(window));
  return seated;
}

}  // namespace

std::string edge_text(double edge) {
  char buf[64];
  // The value is rounded half to even before printing, so 20.5 gives "20" and 21.5 gives "22";
  // %.0f then prints a number that is already whole.
  std::snprintf(buf, sizeof buf, "%.0f", round_half_even(edge, 0));
  return buf;
}

Quest quest_for(const Deviation& d, BandTable table) {
  Quest q;
  q.stat = d.stat;
  // attr stays empty when the display name is not in `table`, and the percent test below then
  // defaults to "%".
  if (const BandEntry* e = entry_by_stat(table, d.stat)) q.attr = std::string(e->field);
  q.current_value = d.value;
  q.band_low = d.low;
  q.band_high = d.high;
  q.direction = d.direction;
  q.severity = d.severity;
  if (d.value >= d.low && d.value <= d.high) {
    q.progress_pct = 100.0;
  } else {
    // Any direction other than "above" is measured as below the band.
    const double distance = d.direction == "above" ? d.value - d.high : d.low - d.value;
    const double width = std::max(d.high - d.low, 1.0);
    // Example: band 20–26 and value 29 above it give distance 3, width 6 and 50.0. A distance of
    // at least the width gives 0. The width is never less than 1, so band 2–2.5 with value 3 gives
    // 0.5 / 1, which is 50.0.
    q.progress_pct = round_half_even(std::max(0.0, 100.0 * (1.0 - distance / width)), 1);
  }
  // A percentage's band is written with "%"; a ratio's (the aggression factor) is not.
  const StatField* field = find_stat_field(q.attr);
  const bool percent = field == nullptr || field->kind == StatKind::kPercent;
  q.target = "Bring " + d.stat + (d.direction == "above" ? " down to " : " up to ") +
             edge_text(d.low) + "\u2013" + edge_text(d.high) + (percent ? "%" : "");
  q.note = d.note;
  q.complete = false;
  return q;
}

std::vector<Quest> build_quests(HandList hands, std::string_view hero, int64_t window) {
  std::vector<Quest> quests;
  const std::vector<const Hand*> recent = recent_hero_hands(hands, hero, window);
  // A window smaller than kQuestMinHands therefore always yields no quests.
  if (static_cast<int64_t>(recent.size()) < kQuestMinHands) return quests;
  const PlayerStats stats = compute_player_stats(recent, hero);
  const BandTable table = baselines_for_hands(recent);
  const std::vector<Deviation> deviations = find_deviations(stats, table);
  // The quests keep the order in which find_deviations returned the deviations.
  for (size_t i = 0; i < deviations.size() && i < kMaxQuests; ++i)
    quests.push_back(quest_for(deviations[i], table));
  return quests;
}

QuestSummary quest_summary(const std::vector<Quest>& quests) {
  QuestSummary s;
  s.active = static_cast<int64_t>(quests.size());
  s.completed = 0;
  // top is left empty when there are no quests, and to_json writes it as null.
  if (!quests.empty()) s.top = quests.front();
  return s;
}

nlohmann::ordered_json to_json(const Quest& q) {
  return {{"stat", q.stat},
          {"attr", q.attr},
          {"current_value", q.current_value},
          {"band_low", q.band_low},
          {"band_high", q.band_high},
          {"direction", q.direction},
          {"severity", q.severity},
          {"progress_pct", q.progress_pct},
          {"target", q.target},
          {"note", q.note},
          {"complete", q.complete}};
}

nlohmann::ordered_json to_json(const QuestSummary& s) {
  nlohmann::ordered_json top = nullptr;
  if (s.top) {
    const Quest& q = *s.top;
    top = {{"stat", q.stat},
           {"target", q.target},
           {"progress_pct", q.progress_pct},
           {"current_value", q.current_value},
           {"band_low", q.band_low},
           {"band_high", q.band_high},
           {"direction", q.direction}};
  }
  return {{"active", s.active}, {"completed", s.completed}, {"top", top}};
}

}  // namespace feltwise
