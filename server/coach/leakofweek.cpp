#include "coach/leakofweek.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/money.h"
#include "coach/quests.h"
#include "hand/position.h"
#include "stats/ledger.h"
#include "stats/primitives.h"
#include "stats/series.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// The hands of `hands` in which `hero` holds a seat, by numeric hand id, the last `window`.
std::vector<const Hand*> recent_by_id(HandList hands, std::string_view hero, int64_t window) {
  std::vector<const Hand*> seated;
  const std::optional<Name> name = Name::find(hero);
  if (!name || window <= 0) return seated;
  for (const Hand* h : hands)
    if (is_seated(*h, *name)) seated.push_back(h);
  sort_by_hand_id(seated);
  if (seated.size() > static_cast<uint64_t>(window))
    seated.erase(seated.begin(), seated.end() - static_cast<ptrdiff_t>(window));
  return seated;
}

// Whether the hero's play in `hand` shows the leak of `field` in `direction` ("above" or
// "below"); answered by the same hand predicates the statistics count.
bool shows_leak(const Hand& hand, Name hero, std::string_view field, bool above) {
  if (field == "vpip_pct") return voluntary_pf(hand, hero) == above;
  if (field == "pfr_pct")
    return above ? pfr(hand, hero) : voluntary_pf(hand, hero) && !pfr(hand, hero);
  const auto spot_shows = [above](Spot s) { return s.opportunity && s.taken == above; };
  if (field == "three_bet_pct") return spot_shows(three_bet_spot(hand, hero));
  if (field == "cbet_flop_pct") return spot_shows(cbet_flop_spot(hand, hero));
  if (field == "fold_to_cbet_pct") return spot_shows(fold_to_cbet_spot(hand, hero));
  if (field == "aggression_factor") {
    const AggressionCounts c = aggression_counts(hand, hero);
    return above ? c.aggressive >= 1 : c.calls > c.aggressive;
  }
  if (field == "wtsd_pct") {
    if (above) return went_to_showdown(hand, hero);
    return !actions_for(hand, hero, Street::RIVER).empty() && !went_to_showdown(hand, hero);
  }
  if (field == "wsd_pct") return went_to_showdown(hand, hero) && won_money(hand, hero) == above;
  return false;
}

// The words of a description that say what the hero did.
std::string_view action_text(const Hand& hand, Name hero, std::string_view field, bool above) {
  if (field == "vpip_pct") return voluntary_pf(hand, hero) ? "played preflop" : "folded preflop";
  if (field == "pfr_pct") return above ? "raised preflop" : "limped/called preflop";
  if (field == "three_bet_pct") return above ? "3-bet preflop" : "didn't 3-bet";
  if (field == "cbet_flop_pct") return above ? "c-bet flop" : "didn't c-bet flop";
  if (field == "fold_to_cbet_pct") return above ? "folded to c-bet" : "didn't fold to c-bet";
  if (field == "aggression_factor") return above ? "postflop aggression" : "passive postflop";
  if (field == "wtsd_pct") return above ? "went to showdown" : "folded before showdown";
  if (field == "wsd_pct") return above ? "won at showdown" : "lost at showdown";
  return "";
}

// "CO: raised preflop, lost $2.50": the hero's position ("—" without one), what he did and
// his result.
std::string describe(const Hand& hand, Name hero, std::string_view field, bool above, int64_t net) {
  const std::string_view position = position_of(hand, hero);
  std::string out(position.empty() ? std::string_view("\u2014") : position);
  out += ": ";
  out += action_text(hand, hero, field, above);
  out += net >= 0 ? ", won $" : ", lost $";
  out += format_dollars(net >= 0 ? net : -net);
  return out;
}

// A card without a leak: `found` false, zero numbers, `note` as given.
LeakOfTheWeek no_leak(int64_t analyzed, std::string note) {
  LeakOfTheWeek card;
  card.hands_analyzed = analyzed;
  card.found = false;
  card.note = std::move(note);
  return card;
}

}  // namespace

double leak_weight(std::string_view field) {
  struct Weight {
    std::string_view field;
    double weight;
  };
  static constexpr Weight kWeights[] = {
      {"vpip_pct", 1.3},         {"pfr_pct", 1.2},           {"three_bet_pct", 1.1},
      {"cbet_flop_pct", 1.1},    {"fold_to_cbet_pct", 1.1},  {"aggression_factor", 0.9},
      {"wtsd_pct", 0.9},         {"wsd_pct", 0.8},
  };
  for (const Weight& w : kWeights)
    if (w.field == field) return w.weight;
  return 1.0;
}

size_t pick_leak(std::span<const Deviation> deviations, BandTable table) {
  size_t best = 0;
  double best_score = 0.0;
  for (size_t i = 0; i < deviations.size(); ++i) {
    const BandEntry* e = entry_by_stat(table, deviations[i].stat);
    const double score = deviations[i].severity * leak_weight(e ? e->field : std::string_view());
    if (i == 0 || score > best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

LeakOfTheWeek build_leak_of_the_week(HandList hands, std::string_view hero, int64_t window) {
  const std::vector<const Hand*> recent = recent_by_id(hands, hero, window);
  const int64_t count = static_cast<int64_t>(recent.size());
  if (count < kLeakMinHands) {
    return no_leak(count, "Only " + std::to_string(count) + " hands \u2014 need " +
                              std::to_string(kLeakMinHands) + "+ for a reliable leak analysis.");
  }
  const PlayerStats stats = compute_player_stats(recent, hero);
  const BandTable table = baselines_for_hands(recent);
  const std::vector<Deviation> deviations = find_deviations(stats, table);
  if (deviations.empty()) {
    return no_leak(count, "No significant leaks found \u2014 your stats are in healthy ranges. "
                          "Keep it up!");
  }
  const Deviation& d = deviations[pick_leak(deviations, table)];
  const BandEntry* entry = entry_by_stat(table, d.stat);
  const std::string_view field = entry ? entry->field : std::string_view();
  const bool above = d.direction == "above";
  const Name name = *Name::find(hero);  // recent is not empty, so the name is known

  LeakOfTheWeek card;
  for (const Hand* h : recent) {
    if (!shows_leak(*h, name, field, above)) continue;
    const int64_t net = net_cents(*h, name);
    card.hands.push_back(LeakHand{std::string(h->hand_id()), net,
                                  describe(*h, name, field, above, net),
                                  std::string(h->datetime_et())});
  }
  std::stable_sort(card.hands.begin(), card.hands.end(), [](const LeakHand& a, const LeakHand& b) {
    if (a.net_cents != b.net_cents) return a.net_cents < b.net_cents;
    return a.hand_id < b.hand_id;
  });
  if (card.hands.size() > kLeakExampleHands) card.hands.resize(kLeakExampleHands);

  card.stat = d.stat;
  card.attr = std::string(field);
  card.current_value = d.value;
  card.band_low = d.low;
  card.band_high = d.high;
  card.direction = d.direction;
  card.severity = d.severity;
  card.target = "Get " + d.stat + (above ? " down to " : " up to ") + edge_text(d.low) +
                "\u2013" + edge_text(d.high) + ". " + d.note + ".";
  card.hands_analyzed = count;
  card.found = true;
  card.note = d.note;
  if (card.hands.empty()) {
    card.note += " No example hands found for this leak pattern in your recent session \u2014 "
                 "focus on the target instead.";
  }
  return card;
}

nlohmann::ordered_json to_json(const LeakHand& h) {
  return {{"hand_id", h.hand_id},
          {"net_cents", h.net_cents},
          {"description", h.description},
          {"datetime_et", h.datetime_et}};
}

nlohmann::ordered_json to_json(const LeakOfTheWeek& c) {
  nlohmann::ordered_json hands = nlohmann::ordered_json::array();
  for (const LeakHand& h : c.hands) hands.push_back(to_json(h));
  return {{"stat", c.stat},
          {"attr", c.attr},
          {"current_value", c.current_value},
          {"band_low", c.band_low},
          {"band_high", c.band_high},
          {"direction", c.direction},
          {"severity", c.severity},
          {"target", c.target},
          {"hands", hands},
          {"hands_analyzed", c.hands_analyzed},
          {"found", c.found},
          {"note", c.note}};
}

}  // namespace feltwise
