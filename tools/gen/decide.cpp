// decide: the players' choices. Each decision reads the acting player's style, his cards and
// the table situation; the betting engine makes the choice legal (minimum raises, stacks).
#include <algorithm>

#include "hand_state.h"

namespace feltwise::gen {
namespace {

// How much wider than from a middle seat a player opens: the button opens the most.
double position_factor(const HandState& h, int i) {
  if (i == h.sb) return 1.4;
  const int from_button = (h.button - i + h.n) % h.n;  // 0 on the button, 1 in the cut-off
  switch (from_button) {
    case 0:
      return 2.2;
    case 1:
      return 1.5;
    case 2:
      return 1.1;
    case 3:
      return 0.85;
    default:
      return std::max(0.55, 0.8 - 0.07 * (from_button - 4));
  }
}

// A wager of `to` grown to the whole stack when it would leave little behind.
int64_t shove_if_committed(const SimSeat& p, int64_t to) {
  const int64_t max_to = p.street + p.stack;
  return to * 10 >= max_to * 4 ? max_to : to;
}

// The preflop choice of seat `i`.
Decision preflop(const HandState& h, int i, Rng& rng) {
  const SimSeat& p = h.seats[i];
  const Style& s = *p.style;
  const int64_t bb = h.table->bb_cents;
  const int64_t to_call = h.current_bet - p.street;
  const double pct = p.pf_pct;
  const bool short_stack = p.street + p.stack <= 25 * bb;
  auto raise_to = [&](int64_t to) {
    return Decision{Decision::RAISE, short_stack ? p.street + p.stack : shove_if_committed(p, to)};
  };

  if (h.raises == 0) {
    const double open = s.open * position_factor(h, i);
    if (to_call == 0) {  // the big blind's option, or a newcomer's posted blind
      if (pct < open * 0.45) return raise_to(bb * (3 + h.limpers) + bb / 2);
      return {Decision::CHECK, 0};
    }
    if (pct < open) {
      const int64_t base = i == h.sb ? 3 * bb : bb * 2 + (rng.chance(0.5) ? bb / 2 : bb);
      return raise_to(base + h.limpers * bb);
    }
    const double limp = s.limp * (h.limpers > 0 ? 1.6 : 1.0) * (i == h.sb ? 1.5 : 1.0);
    if (pct < open + limp) return {Decision::CALL, 0};
    return {Decision::FOLD, 0};
  }

  const bool in_blinds = i == h.sb || i == h.bb;
  if (h.raises == 1) {
    const double three = s.three_bet * (h.callers > 0 ? 0.85 : 1.0) * (in_blinds ? 1.1 : 1.0);
    if (pct < three || (pct < 0.55 && rng.chance(s.bluff_3bet))) {
      const int64_t mult = in_blinds ? 4 : 3;
      return raise_to(h.current_bet * mult + h.callers * h.current_bet);
    }
    double call = s.call_open * (i == h.bb ? 1.6 : i == h.sb ? 0.7 : 1.0);
    if (to_call > 6 * bb) call *= 0.6;
    if (to_call >= p.stack) call *= 0.4;
    if (pct < three + call) return {Decision::CALL, 0};
    return {Decision::FOLD, 0};
  }
  if (h.raises == 2) {
    if (pct < s.four_bet) return raise_to(h.current_bet * 22 / 10);
    double call = s.call_3bet;
    if (to_call * 10 >= p.stack * 4) call *= 0.5;
    if (pct < s.four_bet + call) return {Decision::CALL, 0};
    return {Decision::FOLD, 0};
  }
  if (pct < s.four_bet * 0.45) return {Decision::RAISE, p.street + p.stack};
  if (pct < s.four_bet * 0.9) return {Decision::CALL, 0};
  return {Decision::FOLD, 0};
}

// A bet of a share of the pot that suits the style.
int64_t bet_size(const HandState& h, const SimSeat& p, Rng& rng) {
  static constexpr double kWide[] = {0.33, 0.5, 0.66, 0.75, 1.0, 1.25};
  static constexpr double kNarrow[] = {0.5, 0.6, 0.66, 0.75};
  const bool wide = p.style->kind == StyleKind::LOOSE_AGGRESSIVE ||
                    p.style->kind == StyleKind::REGULAR || p.style->kind == StyleKind::HERO;
  const double frac =
      wide ? kWide[rng.below(std::size(kWide))] : kNarrow[rng.below(std::size(kNarrow))];
  const int64_t amount = static_cast<int64_t>(static_cast<double>(h.pot()) * frac);
  return shove_if_committed(p, std::max(h.table->bb_cents, amount));
}

// The choice of seat `i` on the flop, turn or river.
Decision postflop(const HandState& h, int i, Rng& rng) {
  const SimSeat& p = h.seats[i];
  const Style& s = *p.style;
  const double strength = postflop_strength(p.hole, h.board, h.board_n) + (rng.unit() - 0.5) * 0.08;
  const int64_t to_call = h.current_bet - p.street;

  if (to_call == 0) {
    const bool cbet_spot = h.round == Round::FLOP && i == h.pf_aggressor && !h.bet_this_street;
    const bool donk_spot = h.round != Round::RIVER && h.pf_aggressor >= 0 && h.pf_aggressor != i &&
                           !h.seats[h.pf_aggressor].folded && !h.pfa_acted && !h.bet_this_street;
    bool bet;
    if (strength >= s.raise_min && rng.chance(s.slowplay)) {
      bet = false;  // trapping: check, hoping to check-raise
    } else if (cbet_spot) {
      bet = strength >= s.value_bet || rng.chance(s.cbet);
    } else if (donk_spot) {
      bet = (strength >= s.value_bet && rng.chance(s.donk * 5)) || rng.chance(s.donk * 0.3);
    } else {
      bet = strength >= s.value_bet ? rng.chance(0.8) : rng.chance(s.bluff);
    }
    if (!bet) return {Decision::CHECK, 0};
    return {Decision::RAISE, bet_size(h, p, rng)};
  }

  // Facing a bet: the bigger the bet against the pot, the more strength a call needs.
  const double price = static_cast<double>(to_call) / static_cast<double>(h.pot() + to_call);
  const double need = s.call_min + (price - 0.25) * 0.6;
  const int64_t raise_to =
      shove_if_committed(p, h.current_bet * 3 + (rng.chance(0.5) ? h.current_bet / 2 : 0));
  if (h.raises >= 2) {
    if (strength >= 0.9 && rng.chance(0.5)) return {Decision::RAISE, p.street + p.stack};
    if (strength >= std::max(need, s.raise_min - 0.06)) return {Decision::CALL, 0};
    return {Decision::FOLD, 0};
  }
  if (strength >= s.raise_min && rng.chance(p.checked ? 0.8 : 0.45))
    return {Decision::RAISE, raise_to};
  if (h.round != Round::RIVER && rng.chance(s.bluff * 0.2)) return {Decision::RAISE, raise_to};
  if (strength >= need) return {Decision::CALL, 0};
  return {Decision::FOLD, 0};
}

}  // namespace

Decision decide(const HandState& h, int i, Rng& rng) {
  return h.round == Round::PREFLOP ? preflop(h, i, rng) : postflop(h, i, rng);
}

}  // namespace feltwise::gen
