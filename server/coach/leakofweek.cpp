#include "coach/leakofweek.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/money.h"
#include "coach/baselines.h"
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

// A spot statistic's leak shows where the hero had the spot and took it (above its band) or
// let it go (below).
template <Spot (*kSpot)(const Hand&, Name)>
bool spot_shows(const Hand& hand, Name hero, bool above) {
  const Spot s = kSpot(hand, hero);
  return s.opportunity && s.taken == above;
}

// How the leak of one graded statistic shows in a hand, answered by the same hand predicates
// the statistics count: its weight when the leak is chosen, whether the hero's play in a hand
// shows it above or below its band, and the words that say what he did there.
struct LeakRule {
  double PlayerStats::*stat;
  double weight;
  bool (*shows)(const Hand& hand, Name hero, bool above);
  std::string_view did_above;
  std::string_view did_below;
};

constexpr LeakRule kLeakRules[] = {
    {&PlayerStats::vpip_pct, 1.3,
     [](const Hand& h, Name hero, bool above) { return voluntary_pf(h, hero) == above; },
     "played preflop", "folded preflop"},
    {&PlayerStats::pfr_pct, 1.2,
     [](const Hand& h, Name hero, bool above) {
       return above ? pfr(h, hero) : voluntary_pf(h, hero) && !pfr(h, hero);
     },
     "raised preflop", "limped/called preflop"},
    {&PlayerStats::three_bet_pct, 1.1, spot_shows<three_bet_spot>, "3-bet preflop", "didn't 3-bet"},
    {&PlayerStats::cbet_flop_pct, 1.1, spot_shows<cbet_flop_spot>, "c-bet flop",
     "didn't c-bet flop"},
    {&PlayerStats::fold_to_cbet_pct, 1.1, spot_shows<fold_to_cbet_spot>, "folded to c-bet",
     "didn't fold to c-bet"},
    {&PlayerStats::aggression_factor, 0.9,
     [](const Hand& h, Name hero, bool above) {
       const AggressionCounts c = aggression_counts(h, hero);
       return above ? c.aggressive >= 1 : c.calls > c.aggressive;
     },
     "postflop aggression", "passive postflop"},
    {&PlayerStats::wtsd_pct, 0.9,
     [](const Hand& h, Name hero, bool above) {
       if (above) return went_to_showdown(h, hero);
       return !actions_for(h, hero, Street::RIVER).empty() && !went_to_showdown(h, hero);
     },
     "went to showdown", "folded before showdown"},
    {&PlayerStats::wsd_pct, 0.8,
     [](const Hand& h, Name hero, bool above) {
       return went_to_showdown(h, hero) && won_money(h, hero) == above;
     },
     "won at showdown", "lost at showdown"},
};

// The rule of the PlayerStats field whose key is `field`, or nullptr.
const LeakRule* rule_for(std::string_view field) {
  const StatField* f = find_stat_field(field);
  if (f == nullptr || f->value == nullptr) return nullptr;
  for (const LeakRule& rule : kLeakRules)
    if (rule.stat == f->value) return &rule;
  return nullptr;
}

// "CO: raised preflop, lost $2.50": the hero's position ("—" without one), what he did
// (by `rule`, for a hand that shows its leak) and his result in the hand's currency.
std::string describe(const Hand& hand, Name hero, const LeakRule& rule, bool above, int64_t net) {
  const std::string_view position = position_of(hand, hero);
  std::string out(position.empty() ? std::string_view("\u2014") : position);
  out += ": ";
  out += above ? rule.did_above : rule.did_below;
  out += net >= 0 ? ", won " : ", lost ";
  out += format_money(net >= 0 ? net : -net, hand.currency().str());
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
  const LeakRule* rule = rule_for(field);
  return rule != nullptr ? rule->weight : 1.0;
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
    return no_leak(count,
                   "No significant leaks found \u2014 your stats are in healthy ranges. "
                   "Keep it up!");
  }
  const Deviation& d = deviations[pick_leak(deviations, table)];
  const BandEntry* entry = entry_by_stat(table, d.stat);
  const std::string_view field = entry ? entry->field : std::string_view();
  const LeakRule* rule = rule_for(field);
  const bool above = d.direction == "above";
  const Name name = *Name::find(hero);  // recent is not empty, so the name is known

  LeakOfTheWeek card;
  for (const Hand* h : recent) {
    if (rule == nullptr || !rule->shows(*h, name, above)) continue;
    const int64_t net = net_cents(*h, name);
    card.hands.push_back(LeakHand{std::string(h->hand_id()), net,
                                  describe(*h, name, *rule, above, net),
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
  card.target = "Get " + d.stat + (above ? " down to " : " up to ") + edge_text(d.low) + "\u2013" +
                edge_text(d.high) + ". " + d.note + ".";
  card.hands_analyzed = count;
  card.found = true;
  card.note = d.note;
  if (card.hands.empty()) {
    card.note +=
        " No example hands found for this leak pattern in your recent session \u2014 "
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
