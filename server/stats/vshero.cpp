/*
 * Measures one villain against the hero over the hands both sit in: vs_hero_stats counts shared
 * and jointly entered hands, sums the hero's counted net, and fills three Tallies from
 * reraise_spot run in both directions and from answer_to_flop_bet, each rendered by rate_json.
 */
#include "stats/vshero.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "stats/ledger.h"
#include "stats/primitives.h"
#include "stats/tally.h"

namespace feltwise {
namespace {

// The served form of a head-to-head rate: {"pct", "n", "opp"}, pct 0.0 without spots.
nlohmann::ordered_json rate_json(const Tally& t) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // Unlike tally_json, an empty tally serves pct 0.0, not null.
  out["pct"] = t.pct().value_or(0.0);
  out["n"] = t.made;
  out["opp"] = t.opp;
  return out;
}

// The villain's first flop action after the hero's first flop BET, or nothing.
std::optional<ActionType> answer_to_flop_bet(const Hand& hand, Name hero, Name villain) {
  bool bet_seen = false;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::FLOP) continue;
    if (!bet_seen) {
      // Every flop action up to and including the hero's first BET is skipped, the villain's
      // included.
      bet_seen = a.player == hero && a.type == ActionType::BET;
      continue;
    }
    // Returns the villain's action type as is, whatever it is; a villain with no flop action after
    // the bet gives nothing.
    if (a.player == villain) return a.type;
  }
  return std::nullopt;
}

}  // namespace

ReraiseSpot reraise_spot(const Hand& hand, Name opener, Name reraiser) {
  enum class Phase { kBeforeOpen, kOpened, kReraised } phase = Phase::kBeforeOpen;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP) continue;
    switch (phase) {
      case Phase::kBeforeOpen:
        // Limps and folds before the first raise are passed over; a first raise by anyone but
        // opener means no spot.
        if (a.type != ActionType::RAISE) break;
        if (a.player != opener) return {};
        phase = Phase::kOpened;
        break;
      case Phase::kOpened:
        if (a.player == reraiser) {
          // The re-raiser's first action after the open decides: any non-raise is a spot without a
          // re-raise.
          if (a.type != ActionType::RAISE) return {true, false, false};
          phase = Phase::kReraised;
        } else if (a.type == ActionType::RAISE) {
          return {};
        }
        break;
      case Phase::kReraised:
        if (a.player == opener) return {true, true, a.type == ActionType::FOLD};
        break;
    }
  }
  // The loop ended with the opener never acting after the re-raise, counted as not folding.
  if (phase == Phase::kReraised) return {true, true, false};
  return {};
}

nlohmann::ordered_json vs_hero_stats(HandList hands, std::string_view hero,
                                     std::string_view villain, MoneyScope money) {
  int64_t together = 0;
  int64_t contested = 0;
  int64_t hero_net = 0;
  Tally threebets, folds_to_3bet, folds_to_cbet;
  const std::optional<Name> h = Name::find(hero);
  const std::optional<Name> v = Name::find(villain);
  if (h && v) {
    for (const Hand* hand : hands) {
      if (!is_seated(*hand, *h) || !is_seated(*hand, *v)) continue;
      ++together;
      if (voluntary_pf(*hand, *h) && voluntary_pf(*hand, *v)) {
        ++contested;
        if (money.counts(*hand)) hero_net += net_cents(*hand, *h);
      }
      const ReraiseSpot open = reraise_spot(*hand, *h, *v);
      // Hero opens, villain answers; made when the villain re-raised.
      if (open.spot) threebets.add(open.reraised);
      const ReraiseSpot three = reraise_spot(*hand, *v, *h);
      // Roles swapped: villain opens and hero re-raises; made when the villain then folded.
      if (three.spot && three.reraised) folds_to_3bet.add(three.opener_folded);
      if (cbet_flop_spot(*hand, *h).taken) {
        if (const std::optional<ActionType> answer = answer_to_flop_bet(*hand, *h, *v))
          folds_to_cbet.add(*answer == ActionType::FOLD);
      }
    }
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["villain"] = std::string(villain);
  out["hands_together"] = together;
  out["pots_contested"] = contested;
  out["hero_net_cents"] = hero_net;
  out["threebets_your_opens"] = rate_json(threebets);
  out["folds_to_your_3bet"] = rate_json(folds_to_3bet);
  out["folds_to_your_cbet"] = rate_json(folds_to_cbet);
  return out;
}

}  // namespace feltwise
