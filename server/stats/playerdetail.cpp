/*
 * Assembles the player-detail JSON for one screen name. A single pass over the hands collects the
 * pool of hands he is seated in, splits it by six-max position label, and counts his bets, raises,
 * calls, checks and folds on each street. The pool and its splits then go to compute_player_stats,
 * postflop_lines and steal_stats. street_json turns each street's counts into an aggression factor
 * and an aggression frequency. Percentages are rounded here, at output, through pct1.
 */
#include "stats/playerdetail.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/money.h"
#include "hand/position.h"
#include "stats/postflop.h"
#include "stats/stats.h"
#include "stats/steals.h"

namespace feltwise {

namespace {

// streets is indexed by each Street's integer value, so these four enumerators must map to 0..3;
// SHOWDOWN actions are skipped before any indexing.
constexpr std::array<Street, 4> kStreets = {Street::PREFLOP, Street::FLOP, Street::TURN,
                                            Street::RIVER};

double pct1(double value) { return round_half_even(value, 1); }

// The action counts of one street.
struct StreetCounts {
  int64_t bets = 0, raises = 0, calls = 0, checks = 0, folds = 0;
};

nlohmann::ordered_json street_json(const StreetCounts& c) {
  const int64_t aggressive = c.bets + c.raises;
  nlohmann::ordered_json j;
  j["bets"] = c.bets;
  j["raises"] = c.raises;
  j["calls"] = c.calls;
  j["checks"] = c.checks;
  j["folds"] = c.folds;
  j["actions"] = c.bets + c.raises + c.calls + c.checks + c.folds;
  // The factor is aggressive actions over calls; for example 3 bets, 1 raise and 2 calls give 2.0.
  // With no calls, any aggression makes it infinite, written as null with the flag set; no
  // aggression at all gives 0.0.
  if (c.calls > 0) {
    j["agg_factor"] = round_half_even(ratio(aggressive, c.calls), 2);
    j["agg_factor_inf"] = false;
  } else if (aggressive > 0) {
    j["agg_factor"] = nullptr;  // aggression without a single call
    j["agg_factor_inf"] = true;
  } else {
    j["agg_factor"] = 0.0;
    j["agg_factor_inf"] = false;
  }
  // Checks count in neither part of the frequency: 2 bets, 1 call, 1 fold and 5 checks give 2 of
  // 4, that is 50.0.
  j["agg_frequency"] = pct1(percent(aggressive, aggressive + c.calls + c.folds));
  return j;
}

nlohmann::ordered_json overall_json(const PlayerStats& s) {
  return nlohmann::ordered_json{
      {"hands", s.hands},
      {"vpip", pct1(s.vpip_pct)},
      {"pfr", pct1(s.pfr_pct)},
      {"three_bet", pct1(s.three_bet_pct)},
      {"cbet", pct1(s.cbet_flop_pct)},
      {"fold_to_cbet", pct1(s.fold_to_cbet_pct)},
      {"af", round_half_even(s.aggression_factor, 2)},
      {"wtsd", pct1(s.wtsd_pct)},
      {"wsd", pct1(s.wsd_pct)},
      {"wwsf", pct1(s.wwsf_pct)},
      {"fold_to_3bet", pct1(s.fold_to_3bet_pct)},
      {"fold_to_3bet_opp", s.fold_3bet_opp},
      {"bb_100", s.bb_100},
      {"cold_call", pct1(s.cold_call_pct)},
      {"cold_call_opp", s.cold_call_opp},
      {"call_2bet", pct1(s.call_2bet_pct)},
      {"call_2bet_opp", s.call_2bet_opp},
      {"squeeze", pct1(s.squeeze_pct)},
      {"squeeze_opp", s.squeeze_opp},
      {"cold_4bet", pct1(s.cold_4bet_pct)},
      {"cold_4bet_opp", s.cold_4bet_opp},
      // The made and opportunity counts behind the percentages above (VPIP and PFR are out
      // of `hands`, WTSD and WWSF of `saw_flop_n`, W$SD of `showdown_n`).
      {"vpip_n", s.vpip_n},
      {"pfr_n", s.pfr_n},
      {"three_bet_n", s.three_bet_n},
      {"three_bet_opp", s.three_bet_opp},
      {"cbet_n", s.cbet_n},
      {"cbet_opp", s.cbet_opp},
      {"fold_cbet_n", s.fold_cbet_n},
      {"fold_cbet_opp", s.fold_cbet_opp},
      {"saw_flop_n", s.saw_flop_n},
      {"showdown_n", s.showdown_n},
      {"won_showdown_n", s.won_showdown_n},
      {"wwsf_n", s.wwsf_n},
      {"fold_3bet_n", s.fold_3bet_n},
      {"cold_call_n", s.cold_call_n},
      {"call_2bet_n", s.call_2bet_n},
      {"squeeze_n", s.squeeze_n},
      {"cold_4bet_n", s.cold_4bet_n},
  };
}

}  // namespace

nlohmann::ordered_json player_detail(HandList hands, std::string_view player) {
  const std::optional<Name> name = Name::find(player);
  // The pool (hands he is seated in), the pool split by position label, and the action counts
  // per street, in one pass.
  std::vector<const Hand*> pool;
  // A hand whose label matches none of kSixMaxPositions stays in the overall pool but adds to no
  // position row.
  std::array<std::vector<const Hand*>, kSixMaxPositions.size()> by_label;
  std::array<StreetCounts, kStreets.size()> streets{};
  // For an unknown or empty name every container stays empty, yet the calls below still run on the
  // empty pool, so every key of the object is present.
  if (name && !name->empty()) {
    for (const Hand* h : hands) {
      if (!is_seated(*h, *name)) continue;
      pool.push_back(h);
      const std::string_view label = position_of(*h, *name);
      for (size_t i = 0; i < kSixMaxPositions.size(); ++i)
        if (kSixMaxPositions[i] == label) by_label[i].push_back(h);
      for (const Action& a : h->actions()) {
        // Action types other than the five counted fall to the default branch and are ignored.
        if (a.player != *name || a.street == Street::SHOWDOWN) continue;
        StreetCounts& c = streets[static_cast<size_t>(a.street)];
        switch (a.type) {
          case ActionType::BET:
            ++c.bets;
            break;
          case ActionType::RAISE:
            ++c.raises;
            break;
          case ActionType::CALL:
            ++c.calls;
            break;
          case ActionType::CHECK:
            ++c.checks;
            break;
          case ActionType::FOLD:
            ++c.folds;
            break;
          default:
            break;
        }
      }
    }
  }

  nlohmann::ordered_json detail;
  detail["player"] = std::string(player);
  detail["overall"] = overall_json(compute_player_stats(pool, player));
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (size_t i = 0; i < kSixMaxPositions.size(); ++i) {
    if (by_label[i].empty()) continue;
    // Labels with no hands produce no row, so by_position lists only the positions played, in
    // kSixMaxPositions order.
    const PlayerStats s = compute_player_stats(by_label[i], player);
    rows.push_back({{"position", std::string(kSixMaxPositions[i])},
                    {"hands", s.hands},
                    {"vpip", pct1(s.vpip_pct)},
                    {"pfr", pct1(s.pfr_pct)},
                    {"three_bet", pct1(s.three_bet_pct)},
                    {"three_bet_n", s.three_bet_n},
                    {"three_bet_opp", s.three_bet_opp}});
  }
  detail["by_position"] = std::move(rows);
  const nlohmann::ordered_json lines = postflop_lines(pool, player);
  nlohmann::ordered_json by_street;
  for (const Street street : kStreets) {
    nlohmann::ordered_json s = street_json(streets[static_cast<size_t>(street)]);
    // Preflop has no postflop lines; at() requires postflop_lines to hold an entry under the same
    // street text.
    if (street != Street::PREFLOP) s["lines"] = lines.at(std::string(to_text(street)));
    by_street[std::string(to_text(street))] = std::move(s);
  }
  detail["by_street"] = std::move(by_street);
  detail["steals"] = steal_stats(pool, player);
  return detail;
}

}  // namespace feltwise
