/*
 * Answers per-hand, per-player poker questions by scanning a hand's action list in order, reading
 * only each action's street, player and type. Small type tests and any_preflop back the yes/no
 * predicates. preflop_aggressor and first_bettor feed the c-bet spots. Each Spot function walks
 * the preflop or flop actions while keeping a raise count or a phase, and decides at the player's
 * first qualifying action. Calls share no state.
 */
#include "stats/primitives.h"

#include <algorithm>
#include <vector>

namespace feltwise {

namespace {

bool is_voluntary(ActionType t) {
  return t == ActionType::CALL || t == ActionType::BET || t == ActionType::RAISE;
}
bool is_aggressive(ActionType t) { return t == ActionType::RAISE || t == ActionType::BET; }

// Whether `player` has a preflop action whose type passes `test`.
template <typename Test>
bool any_preflop(const Hand& hand, Name player, Test test) {
  for (const Action& a : hand.actions())
    if (a.street == Street::PREFLOP && a.player == player && test(a.type)) return true;
  return false;
}

// One entry of the preflop raise sequence: a preflop RAISE, CALL or FOLD.
struct Entry {
  Name player;
  ActionType type;
};

// Preflop BETs and every type other than RAISE, CALL or FOLD are dropped, so raises_in counts
// raises only.
std::vector<Entry> _preflop_raise_sequence(const Hand& hand) {
  std::vector<Entry> seq;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP) continue;
    if (a.type == ActionType::RAISE || a.type == ActionType::CALL || a.type == ActionType::FOLD)
      seq.push_back({a.player, a.type});
  }
  return seq;
}

int64_t raises_in(const std::vector<Entry>& seq) {
  return std::count_if(seq.begin(), seq.end(),
                       [](const Entry& e) { return e.type == ActionType::RAISE; });
}

// kNoSpot is {false, false}, and spot always sets opportunity, so taken never appears without
// opportunity.
constexpr Spot kNoSpot{};
Spot spot(bool taken) { return Spot{true, taken}; }

}  // namespace

bool voluntary_pf(const Hand& hand, Name player) { return any_preflop(hand, player, is_voluntary); }

bool pfr(const Hand& hand, Name player) { return any_preflop(hand, player, is_aggressive); }

bool folded_pf(const Hand& hand, Name player) {
  return any_preflop(hand, player, [](ActionType t) { return t == ActionType::FOLD; });
}

bool saw_flop(const Hand& hand, Name player) {
  // A seated player who never folded preflop counts as having seen a dealt flop, even with no
  // preflop action at all.
  if (!hand.streets_dealt().contains(Street::FLOP) || !is_seated(hand, player)) return false;
  return !folded_pf(hand, player);
}

bool went_to_showdown(const Hand& hand, Name player) {
  return contains(hand.showdown_players(), player);
}

bool won_money(const Hand& hand, Name player) {
  return amount_of(hand.collected_cents(), player) > 0;
}

std::optional<Name> preflop_aggressor(const Hand& hand) {
  std::optional<Name> last;
  for (const Action& a : hand.actions())
    if (a.street == Street::PREFLOP && is_aggressive(a.type)) last = a.player;
  return last;
}

std::optional<Name> first_bettor(const Hand& hand, Street street) {
  for (const Action& a : hand.actions()) {
    if (a.street != street) continue;
    if (a.type == ActionType::BET) return a.player;
    // Only a CALL or RAISE ends the search early; other types are skipped. For example, check,
    // check, then a bet by C returns C.
    if (a.type == ActionType::CALL || a.type == ActionType::RAISE) return std::nullopt;
  }
  return std::nullopt;
}

Spot three_bet_spot(const Hand& hand, Name player) {
  int raises_by_others = 0;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP) continue;
    if (a.player != player) {
      if (a.type == ActionType::RAISE) ++raises_by_others;
      continue;
    }
    // His actions before any raise by others (a limp) do not decide. For example, he limps, A
    // raises and he calls: the spot exists and is not taken. After two or more raises by others
    // the count never returns to 1, so the loop ends with kNoSpot.
    if (raises_by_others == 1) return spot(a.type == ActionType::RAISE);
    if (a.type == ActionType::RAISE && raises_by_others == 0) return kNoSpot;  // he opened
  }
  return kNoSpot;
}

Spot fold_to_three_bet_spot(const Hand& hand, Name player) {
  // kNoRaise: the first preflop raise must be his, or there is no spot. kOpened: only a raise by
  // someone else advances the phase. kReRaised: his next action decides.
  enum class Phase { kNoRaise, kOpened, kReRaised } phase = Phase::kNoRaise;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP) continue;
    switch (phase) {
      case Phase::kNoRaise:
        if (a.type != ActionType::RAISE) break;
        if (a.player != player) return kNoSpot;
        phase = Phase::kOpened;
        break;
      case Phase::kOpened:
        if (a.type == ActionType::RAISE && a.player != player) phase = Phase::kReRaised;
        break;
      case Phase::kReRaised:
        if (a.player == player) return spot(a.type == ActionType::FOLD);
        break;
    }
  }
  return kNoSpot;
}

Spot cbet_flop_spot(const Hand& hand, Name player) {
  // An empty aggressor compares unequal to player, so a hand with no preflop aggression gives no
  // spot.
  if (preflop_aggressor(hand) != player || !hand.streets_dealt().contains(Street::FLOP))
    return kNoSpot;
  if (folded_pf(hand, player)) return kNoSpot;
  return spot(first_bettor(hand, Street::FLOP) == player);
}

Spot fold_to_cbet_spot(const Hand& hand, Name player) {
  const std::optional<Name> aggressor = preflop_aggressor(hand);
  if (!aggressor || *aggressor == player || !hand.streets_dealt().contains(Street::FLOP))
    return kNoSpot;
  // The loop then finds the aggressor's flop BET, and player's first flop action after it decides.
  if (first_bettor(hand, Street::FLOP) != aggressor) return kNoSpot;
  bool cbet_seen = false;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::FLOP) continue;
    if (!cbet_seen) {
      if (a.player == *aggressor && a.type == ActionType::BET) cbet_seen = true;
      continue;
    }
    if (a.player == player) return spot(a.type == ActionType::FOLD);
  }
  return kNoSpot;
}

AggressionCounts aggression_counts(const Hand& hand, Name player) {
  AggressionCounts counts;
  for (const Action& a : hand.actions()) {
    // Preflop actions are skipped. BETs and RAISEs count as aggressive, CALLs as calls, and every
    // other type is ignored.
    if (a.street == Street::PREFLOP || a.player != player) continue;
    if (is_aggressive(a.type)) ++counts.aggressive;
    if (a.type == ActionType::CALL) ++counts.calls;
  }
  return counts;
}

namespace {

// The answer of `player` to a hand's single preflop raise: his first entry after it, taken when
// it calls. Nothing when the sequence holds another number of raises, when he has no entry
// after it, or, with `before_rules_out`, when he has an entry before it (a limp or a fold).
Spot answer_to_single_raise(const Hand& hand, Name player, bool before_rules_out) {
  const std::vector<Entry> seq = _preflop_raise_sequence(hand);
  // With no raise or with a re-raise in the sequence there is no single raise to answer.
  if (raises_in(seq) != 1) return kNoSpot;
  bool raise_seen = false;
  for (const Entry& e : seq) {
    if (e.type == ActionType::RAISE) {
      raise_seen = true;
    } else if (e.player == player) {
      // His first entry after the raise decides. When before_rules_out is false, an earlier limp
      // is passed over: he limps, A raises, he calls gives call_2bet taken but no cold_call spot.
      if (raise_seen) return spot(e.type == ActionType::CALL);
      if (before_rules_out) return kNoSpot;
    }
  }
  return kNoSpot;
}

}  // namespace

Spot cold_call_spot(const Hand& hand, Name player) {
  return answer_to_single_raise(hand, player, /*before_rules_out=*/true);
}

Spot call_2bet_spot(const Hand& hand, Name player) {
  return answer_to_single_raise(hand, player, /*before_rules_out=*/false);
}

Spot squeeze_spot(const Hand& hand, Name player) {
  int raises_by_others = 0;
  // Set only by a call from another player while exactly one raise stands; his own limp never sets
  // it.
  bool open_called = false;  // another player called the single raise
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP) continue;
    if (a.player != player) {
      if (a.type == ActionType::RAISE)
        ++raises_by_others;
      else if (a.type == ActionType::CALL && raises_by_others == 1)
        open_called = true;
      continue;
    }
    if (raises_by_others == 1 && open_called) return spot(a.type == ActionType::RAISE);
    if (raises_by_others >= 2) return kNoSpot;
    if (a.type == ActionType::RAISE && raises_by_others == 0) return kNoSpot;  // he opened
  }
  return kNoSpot;
}

Spot cold_4bet_spot(const Hand& hand, Name player) {
  int raises = 0;  // all by others while he has put nothing in
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP) continue;
    if (a.player != player) {
      raises += a.type == ActionType::RAISE;
      continue;
    }
    // Two raises by others and nothing voluntary from him yet: this action decides. A call, bet or
    // raise before that point ends with no spot.
    if (raises == 2) return spot(a.type == ActionType::RAISE);
    if (raises > 2 || is_voluntary(a.type)) return kNoSpot;
  }
  return kNoSpot;
}

}  // namespace feltwise
