/*
 * Computes the hero's chart distributions from one hand list. Each public function resolves the
 * hero's Name once, makes one pass over the hands adding into fixed-size arrays indexed by a row
 * (position row, street, hour, hand category or pot range), then builds the row vector from those
 * arrays. Sums are rounded only at that last step. The helpers above convert a hand's cents into
 * its own big blinds, decide showdown membership, fold position labels into six rows, read the
 * hour from a stamp and classify the made hand. When Name::find fails, every array stays zero, so
 * the functions still return their fixed rows, except showdown_by_strength, which returns none.
 */
#include "stats/graphs.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/money.h"
#include "hand/position.h"
#include "stats/equity.h"
#include "stats/ledger.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// `cents` in the hand's big blinds; a hand without a big blind keeps its cents.
double to_bb(int64_t cents, const Hand& hand) {
  // For example, 250 cents at a 50-cent big blind gives 5.0; with a big blind of 0 it gives 250.0,
  // and substituting 1 avoids dividing by zero.
  const int64_t bb = hand.bb_cents() == 0 ? 1 : hand.bb_cents();
  return static_cast<double>(cents) / static_cast<double>(bb);
}

// Applied only to finished sums, never per hand, so rounding errors do not accumulate across
// hands.
double round1(double value) { return round_half_even(value, 1); }

// Whether `player` went to showdown or turned up cards in `hand`.
bool at_showdown(const Hand& hand, Name player) {
  // The shown-cards lookup runs only when the player is not listed at showdown, because `||`
  // short-circuits.
  return contains(hand.showdown_players(), player) || !hand.shown_cards_of(player).empty();
}

// Whether anybody went to showdown or turned up cards. The shown-cards map is only built when
// nobody is listed at showdown, which is rare for a hand where cards were shown.
bool anybody_at_showdown(const Hand& hand) {
  return !hand.showdown_players().empty() || !hand.shown_cards().empty();
}

// The row of kSixMaxPositions a position label folds into, or -1 for a label outside the chart.
int position_row(std::string_view label) {
  struct Fold {
    std::string_view label;
    int row;
  };
  // Labels are compared exactly and the first match wins, so "btn" or " BTN" gives -1 and the hand
  // is skipped.
  static constexpr Fold kFolds[] = {{"EP", 0},  {"UTG", 0}, {"UTG1", 0}, {"MP", 1},
                                    {"MP1", 1}, {"LJ", 1},  {"CO", 2},   {"HJ", 2},
                                    {"BTN", 3}, {"SB", 4},  {"BB", 5}};
  for (const Fold& f : kFolds)
    if (f.label == label) return f.row;
  return -1;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The hour of a stamp: the digits before the first colon of its second blank-separated word
// ("2026/06/25 21:04:33 ET" gives 21), or nothing when that is missing or not 0 to 23.
std::optional<int> stamp_hour(std::string_view stamp) {
  // Worked trace for "2026/06/25 21:04:33 ET": the three loops skip leading blanks, the date word
  // and the blanks after it, leaving `i` on the '2' of "21".
  size_t i = 0;
  const size_t n = stamp.size();
  while (i < n && is_blank(stamp[i])) ++i;
  while (i < n && !is_blank(stamp[i])) ++i;  // the first word
  while (i < n && is_blank(stamp[i])) ++i;
  // A stamp with only one word has no hour.
  if (i == n) return std::nullopt;
  int hour = 0;
  size_t digits = 0;
  for (; i < n && !is_blank(stamp[i]) && stamp[i] != ':'; ++i, ++digits) {
    const char c = stamp[i];
    // Checking `hour > 23` before adding each digit keeps the value small on long digit runs:
    // "1234" stops at the fourth digit, since 123 already exceeds 23. A leading zero is accepted,
    // so "07" gives 7.
    if (c < '0' || c > '9' || hour > 23) return std::nullopt;
    hour = hour * 10 + (c - '0');
  }
  if (digits == 0 || hour > 23) return std::nullopt;
  return hour;
}

// The category of the best hand of the hand's hole cards and board, or -1 when those are not
// five to seven distinct standard cards.
int made_hand_category(const Hand& hand) {
  const auto hole = hand.hero_cards();
  const auto board = hand.board();
  const size_t total = hole.size() + board.size();
  if (total < 5 || total > 7) return -1;
  int cards[7];
  uint64_t seen = 0;
  size_t k = 0;
  for (const auto part : {hole, board}) {
    for (const Card c : part) {
      const std::optional<int> index = deck_index(c.str());
      if (!index || ((seen >> *index) & 1u)) return -1;
      seen |= uint64_t{1} << *index;
      cards[k++] = *index;
    }
  }
  // `k` is between 5 and 7 here, matching `total`.
  return best_of_7(std::span<const int>(cards, k)).category();
}

}  // namespace

std::vector<PositionWinnings> winnings_by_position(HandList hands, std::string_view hero) {
  // Row i of each array matches kSixMaxPositions[i]; showdown and other nets are kept apart so
  // that both the split and their unrounded total can be reported.
  std::array<double, 6> showdown{}, other{};
  std::array<int64_t, 6> count{};
  if (const std::optional<Name> name = Name::find(hero)) {
    for (const Hand* h : hands) {
      if (!is_seated(*h, *name)) continue;
      const int row = position_row(position_of(*h, *name));
      if (row < 0) continue;
      ++count[row];
      const double bb = to_bb(net_cents(*h, *name), *h);
      (at_showdown(*h, *name) ? showdown : other)[row] += bb;
    }
  }
  std::vector<PositionWinnings> rows;
  rows.reserve(kSixMaxPositions.size());
  for (size_t i = 0; i < kSixMaxPositions.size(); ++i)
    rows.push_back({std::string(kSixMaxPositions[i]), round1(showdown[i]), round1(other[i]),
                    round1(showdown[i] + other[i]), count[i]});
  return rows;
}

std::vector<StreetCount> max_street_distribution(HandList hands, std::string_view hero) {
  static constexpr std::string_view kStreets[] = {"Preflop", "Flop", "Turn", "River", "Showdown"};
  std::array<int64_t, 5> count{};
  if (const std::optional<Name> name = Name::find(hero)) {
    for (const Hand* h : hands) {
      if (!is_seated(*h, *name)) continue;
      const size_t board = h->board().size();
      // Showdown takes precedence over board length: a three-card board that reached showdown
      // counts as "Showdown", not "Flop". The test is whether anybody reached showdown, not just
      // the hero.
      const int row = anybody_at_showdown(*h) ? 4
                      : board >= 5            ? 3
                      : board == 4            ? 2
                      : board == 3            ? 1
                                              : 0;
      ++count[row];
    }
  }
  std::vector<StreetCount> rows;
  rows.reserve(5);
  for (size_t i = 0; i < 5; ++i) rows.push_back({std::string(kStreets[i]), count[i]});
  return rows;
}

std::vector<HourWinnings> winnings_by_hour(HandList hands, std::string_view hero) {
  std::array<double, 24> bb{};
  std::array<int64_t, 24> count{};
  if (const std::optional<Name> name = Name::find(hero)) {
    for (const Hand* h : hands) {
      if (!is_seated(*h, *name)) continue;
      // The hour is read as written in the stamp, with no time-zone conversion.
      const std::optional<int> hour = stamp_hour(h->datetime_et());
      if (!hour) continue;
      bb[*hour] += to_bb(net_cents(*h, *name), *h);
      ++count[*hour];
    }
  }
  std::vector<HourWinnings> rows;
  rows.reserve(24);
  for (int i = 0; i < 24; ++i) rows.push_back({i, round1(bb[i]), count[i]});
  return rows;
}

std::vector<StrengthResult> showdown_by_strength(HandList hands, std::string_view hero) {
  std::array<double, kHandClasses.size()> won{}, lost{};
  std::array<int64_t, kHandClasses.size()> count{};
  if (const std::optional<Name> name = Name::find(hero)) {
    for (const Hand* h : hands) {
      // No is_seated check is made here; being at showdown or showing cards is enough.
      if (!at_showdown(*h, *name)) continue;
      const int category = made_hand_category(*h);
      if (category < 0) continue;
      // A net of exactly 0 counts as won.
      const double bb = to_bb(net_cents(*h, *name), *h);
      (bb >= 0 ? won : lost)[category] += bb;
      ++count[category];
    }
  }
  std::vector<StrengthResult> rows;
  // Categories with no hands are left out, so the result can be shorter than kHandClasses or
  // empty.
  for (size_t i = 0; i < kHandClasses.size(); ++i)
    if (count[i] > 0)
      rows.push_back({std::string(kHandClasses[i]), round1(won[i]), round1(lost[i]), count[i]});
  return rows;
}

std::vector<PotSizeCount> pot_size_distribution(HandList hands, std::string_view hero) {
  std::array<int64_t, kPotRanges.size()> count{};
  if (const std::optional<Name> name = Name::find(hero)) {
    for (const Hand* h : hands) {
      if (!is_seated(*h, *name)) continue;
      const double pot = to_bb(h->total_pot_cents(), *h);
      // The scan advances while the pot reaches the next edge. A pot of exactly 2.0 lands in row 1
      // ("2-4"), one of 250 in row 9, and a pot below 0 stays in row 0.
      size_t row = 0;
      while (row + 1 < kPotEdges.size() && pot >= kPotEdges[row + 1]) ++row;
      ++count[row];
    }
  }
  std::vector<PotSizeCount> rows;
  rows.reserve(kPotRanges.size());
  for (size_t i = 0; i < kPotRanges.size(); ++i)
    rows.push_back({std::string(kPotRanges[i]), count[i]});
  return rows;
}

nlohmann::ordered_json to_json(const PositionWinnings& row) {
  return {{"position", row.position},
          {"showdown_bb", row.showdown_bb},
          {"nonshowdown_bb", row.nonshowdown_bb},
          {"total_bb", row.total_bb},
          {"hands", row.hands}};
}

nlohmann::ordered_json to_json(const StreetCount& row) {
  return {{"street", row.street}, {"count", row.count}};
}

nlohmann::ordered_json to_json(const HourWinnings& row) {
  return {{"hour", row.hour}, {"bb", row.bb}, {"hands", row.hands}};
}

// `lost_bb` is emitted as a negative sum, not its magnitude.
nlohmann::ordered_json to_json(const StrengthResult& row) {
  return {{"hand_class", row.hand_class},
          {"won_bb", row.won_bb},
          {"lost_bb", row.lost_bb},
          {"count", row.count}};
}

nlohmann::ordered_json to_json(const PotSizeCount& row) {
  return {{"range", row.range}, {"count", row.count}};
}

}  // namespace feltwise
