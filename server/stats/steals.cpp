/*
 * Counts one player's preflop steal attempts and blind defences: steal_stats resolves the name
 * once, runs count_steals over each hand into one StealStats and renders it with steal_stats_json.
 */
#include "stats/steals.h"

#include <nlohmann/json.hpp>

#include "hand/position.h"

namespace feltwise {
namespace {

bool steal_position(std::string_view pos) { return pos == "CO" || pos == "BTN" || pos == "SB"; }
bool blind_position(std::string_view pos) { return pos == "SB" || pos == "BB"; }

}  // namespace

void count_steals(const Hand& hand, Name player, StealStats& stats) {
  const std::string_view pos = position_of(hand, player);
  if (pos.empty()) return;

  // One pass over the preflop actions: whether the pot was unopened at the player's first
  // action, the first raise, and the player's first fold, call or raise after it.
  bool acted = false;
  bool unopened = false;
  bool entered = false;  // a CALL or RAISE by anybody so far
  bool raised = false;
  Name raiser;
  bool answered = false;
  ActionType answer = ActionType::FOLD;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP) continue;
    if (a.player == player) {
      if (!acted) {
        acted = true;
        // Set from his first preflop action only; entered is updated after this check, so his own
        // call or raise does not count as opening the pot.
        unopened = !entered;
      }
      // Only the first FOLD, CALL or RAISE after the first raise counts as his answer; checks are
      // skipped.
      if (raised && !answered && raiser != player &&
          (a.type == ActionType::FOLD || a.type == ActionType::CALL ||
           a.type == ActionType::RAISE)) {
        answered = true;
        answer = a.type;
      }
    }
    if (a.type == ActionType::CALL || a.type == ActionType::RAISE) entered = true;
    // The first raise, by anyone, fixes raiser; later raises are re-raises and leave it unchanged.
    if (a.type == ActionType::RAISE && !raised) {
      raised = true;
      raiser = a.player;
    }
  }

  // Made only when the hand's first raise is his: limping, then re-raising someone else's raise,
  // is a missed attempt.
  if (steal_position(pos) && unopened) stats.attempt_to_steal.add(raised && raiser == player);
  if (raised && raiser != player && answered && blind_position(pos) &&
      steal_position(position_of(hand, raiser))) {
    // Each defence spot adds one opportunity to all three tallies and a made to exactly one of
    // them.
    stats.fold_blind_to_steal.add(answer == ActionType::FOLD);
    stats.three_bet_steal.add(answer == ActionType::RAISE);
    stats.call_steal.add(answer == ActionType::CALL);
  }
}

nlohmann::ordered_json steal_stats_json(const StealStats& stats) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["attempt_to_steal"] = tally_json(stats.attempt_to_steal);
  out["fold_blind_to_steal"] = tally_json(stats.fold_blind_to_steal);
  out["three_bet_steal"] = tally_json(stats.three_bet_steal);
  out["call_steal"] = tally_json(stats.call_steal);
  return out;
}

nlohmann::ordered_json steal_stats(HandList hands, std::string_view player) {
  StealStats stats;
  if (const std::optional<Name> name = Name::find(player)) {
    for (const Hand* hand : hands) count_steals(*hand, *name, stats);
  }
  return steal_stats_json(stats);
}

}  // namespace feltwise
