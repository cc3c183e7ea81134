// quests: up to three goals drawn from the hero's worst out-of-band statistics over his recent
// hands, each with a progress bar that fills as the statistic nears its healthy band.
//
// Quests are recomputed from the hands on every request and never stored. The recent hands are
// the hero's last hands in the order they were played (hand/play_order.h).
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coach/baselines.h"
#include "hand/hand_list.h"

namespace feltwise {

struct Quest {
  std::string stat;            // the band's display name
  std::string attr;            // the PlayerStats field of that band
  double current_value = 0.0;  // unrounded
  double band_low = 0.0;
  double band_high = 0.0;
  std::string direction;  // "below" or "above"
  double severity = 0.0;
  double progress_pct = 0.0;  // 0 to 100, one decimal
  std::string target;         // "Bring VPIP down to 20–26%"
  std::string note;           // the band's note
  bool complete = false;      // always false for a generated quest
  friend bool operator==(const Quest&, const Quest&) = default;
};

// The quests' headline: how many there are, none completed, and the first (worst) one.
struct QuestSummary {
  int64_t active = 0;
  int64_t completed = 0;
  std::optional<Quest> top;
};

inline constexpr int64_t kQuestMinHands = 200;
inline constexpr int64_t kQuestWindow = 1000;
inline constexpr size_t kMaxQuests = 3;

// The quests for `hero` over his last `window` hands of `hands` (in play order), worst first;
// none with fewer than 200 such hands or no statistic outside its band.
std::vector<Quest> build_quests(HandList hands, std::string_view hero,
                                int64_t window = kQuestWindow);

// The headline of `quests` (the list build_quests returned).
QuestSummary quest_summary(const std::vector<Quest>& quests);

// The quest for one deviation, with its field looked up by display name in `table`.
Quest quest_for(const Deviation& deviation, BandTable table);

// A band edge as the goal sentences write it: rounded to a whole number ("20", "4").
std::string edge_text(double edge);

// The JSON forms: a quest's fields in order; the summary's "active", "completed" and "top"
// (null, or the top quest's stat, target, progress_pct, current_value, band_low, band_high and
// direction).
nlohmann::ordered_json to_json(const Quest& quest);
nlohmann::ordered_json to_json(const QuestSummary& summary);

}  // namespace feltwise
