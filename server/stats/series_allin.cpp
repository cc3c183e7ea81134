// series (all-in part): the all-in adjusted net of one hand and the curve that puts it beside
// the actual net.
#include <algorithm>
#include <stdexcept>

#include "base/money.h"
#include "stats/equity.h"
#include "stats/ledger.h"
#include "stats/series.h"

namespace feltwise {
namespace {

// The street of the last all-in action of the hand; preflop when there is none.
Street allin_street(const Hand& hand) {
  Street street = Street::PREFLOP;
  for (const Action& a : hand.actions())
    if (a.all_in) street = a.street;
  return street;
}

// How many board cards were out when the betting of `street` took place.
size_t board_cards_on(Street street) {
  switch (street) {
    case Street::PREFLOP:
      return 0;
    case Street::FLOP:
      return 3;
    case Street::TURN:
      return 4;
    default:
      return 5;
  }
}

}  // namespace

std::optional<int64_t> hero_allin_adjusted(const Hand& hand, Name player) {
  if (!contains(hand.all_in_players(), player)) return std::nullopt;
  std::vector<PlayerCards> known;
  bool player_known = false;
  for (const ShownCards& shown : hand.shown_cards()) {
    if (shown.cards.size() != 2) continue;
    known.push_back(PlayerCards{shown.player, {shown.cards.begin(), shown.cards.end()}});
    player_known = player_known || shown.player == player;
  }
  if (!player_known || known.size() < 2) return std::nullopt;

  const std::span<const Card> board = hand.board();
  const size_t dealt = std::min(board_cards_on(allin_street(hand)), board.size());
  std::vector<PlayerEquity> shares;
  try {
    shares = equity(known, board.first(dealt));
  } catch (const std::invalid_argument&) {
    return std::nullopt;  // a shown card that is no standard card, or one shown twice
  }
  double share = 0.0;
  for (const PlayerEquity& e : shares)
    if (e.player == player) share = e.share;
  const double entitled = round_half_even(share * static_cast<double>(hand.total_pot_cents()), 0);
  return static_cast<int64_t>(entitled) - invested_cents(hand, player);
}

std::vector<AllInPoint> allin_ev_curve(HandList hands, std::string_view player, MoneyScope money) {
  std::vector<AllInPoint> points;
  const std::optional<Name> name = Name::find(player);
  if (!name) return points;  // a name never seen sits in no hand
  int64_t actual_sum = 0, adjusted_sum = 0;
  double actual_bb = 0.0, adjusted_bb = 0.0;
  for (const Hand* h : hands) {
    if (!is_seated(*h, *name)) continue;
    const int64_t actual = net_cents(*h, *name);
    const int64_t adjusted = hero_allin_adjusted(*h, *name).value_or(actual);
    actual_bb += in_big_blinds(actual, *h);
    adjusted_bb += in_big_blinds(adjusted, *h);
    // A hand whose money does not count keeps its big blinds and adds no cents.
    const bool counted = money.counts(*h);
    const int64_t actual_cents = counted ? actual : 0;
    const int64_t adjusted_cents = counted ? adjusted : 0;
    actual_sum += actual_cents;
    adjusted_sum += adjusted_cents;
    points.push_back(AllInPoint{static_cast<int64_t>(points.size()) + 1, std::string(h->hand_id()),
                                actual_cents, adjusted_cents, actual_sum, adjusted_sum,
                                round_half_even(actual_bb, 2), round_half_even(adjusted_bb, 2)});
  }
  return points;
}

}  // namespace feltwise
