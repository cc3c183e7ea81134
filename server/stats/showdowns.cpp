/*
 * Classifies a player's revealed two-card holdings into preflop tiers and builds his showdown
 * profile from a hand list. rank_suit parses a card code into a rank index and a suit.
 * classify_holding orders two parsed cards into a label and gets the tier from pair_tier or
 * unpaired_tier. showdown_profile applies this to every hand where the player showed exactly two
 * cards: its counts and grid cover all of them, while only the newest max_recent entries are kept.
 * profile_prompt_lines and the to_json overloads then render a finished profile as text and JSON.
 */
#include "stats/showdowns.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/json_text.h"
#include "base/money.h"
#include "hand/play_order.h"

namespace feltwise {
namespace {

constexpr std::string_view kRanks = "23456789TJQKA";
constexpr std::string_view kSuits = "cdhs";
// Each constant is the index of its rank character in kRanks, so comparisons such as low >= kTen
// test rank strength directly.
constexpr size_t kTen = 8, kQueen = 10, kKing = 11, kAce = 12, kFour = 2;  // positions in kRanks

// Rank position (0 for 2 … 12 for A) and suit of a standard card code, or nothing.
struct RankSuit {
  size_t rank;
  char suit;
};
// Accepts only codes of exactly two characters: a rank character found in kRanks followed by a
// suit letter found in kSuits. The rank returned is that index, so "Ah" gives rank 12 and suit
// 'h'.
std::optional<RankSuit> rank_suit(Card card) {
  const std::string_view code = card.str();
  if (code.size() != 2) return std::nullopt;
  const size_t rank = kRanks.find(code[0]);
  if (rank == std::string_view::npos || kSuits.find(code[1]) == std::string_view::npos)
    return std::nullopt;
  return RankSuit{rank, code[1]};
}

Tier pair_tier(size_t rank) {
  if (rank >= 9) return Tier::PREMIUM;  // JJ and up
  if (rank >= 6) return Tier::STRONG;   // 88, 99, TT
  return Tier::SPECULATIVE;
}

// Requires high > low, which classify_holding guarantees by swapping and by sending pairs to
// pair_tier, so high - low cannot wrap around. The tests run strongest first and the first match
// wins. KQo (11, 10, offsuit) falls through to low >= kTen and is speculative. 65s (4, 3, suited)
// passes the gap test and is speculative. 32s fails low >= kFour and is junk.
Tier unpaired_tier(size_t high, size_t low, bool suited) {
  if (high == kAce && (low == kKing || (low == kQueen && suited))) return Tier::PREMIUM;
  if (low >= kTen && suited) return Tier::STRONG;
  if (high == kAce && low == kQueen) return Tier::STRONG;  // AQo
  if (low >= kTen) return Tier::SPECULATIVE;
  if (high == kAce && suited) return Tier::SPECULATIVE;
  if (suited && high - low <= 2 && low >= kFour) return Tier::SPECULATIVE;
  return Tier::JUNK;
}

}  // namespace

std::string_view to_text(Tier tier) {
  switch (tier) {
    case Tier::PREMIUM:
      return "premium";
    case Tier::STRONG:
      return "strong";
    case Tier::SPECULATIVE:
      return "speculative";
    case Tier::JUNK:
      return "junk";
  }
  // Reached only for a value outside the four enumerators, which then reads as junk.
  return "junk";
}

Holding classify_holding(std::span<const Card> cards) {
  if (cards.size() != 2) return {"??", Tier::JUNK};
  std::optional<RankSuit> a = rank_suit(cards[0]), b = rank_suit(cards[1]);
  if (!a || !b) return {"??", Tier::JUNK};
  // Putting the higher rank first fixes the label's order: Kh As gives a = As and b = Kh, so the
  // label is "AKo" and the tier premium.
  if (a->rank < b->rank) std::swap(a, b);
  std::string label{kRanks[a->rank], kRanks[b->rank]};
  // A pair's label is the rank character twice, with no suited or offsuit letter.
  if (a->rank == b->rank) return {std::move(label), pair_tier(a->rank)};
  const bool suited = a->suit == b->suit;
  label += suited ? 's' : 'o';
  return {std::move(label), unpaired_tier(a->rank, b->rank, suited)};
}

ShowdownProfile showdown_profile(HandList hands, std::string_view player, int max_recent) {
  ShowdownProfile p;
  p.player = std::string(player);
  const std::optional<Name> name = Name::find(player);
  if (!name) return p;
  // The hands he showed two cards in, newest first in the order of play (copies of one hand
  // keep their list order).
  std::vector<PlayKey> showings;
  for (const Hand* h : hands)
    if (h->shown_cards_of(*name).size() == 2) showings.push_back(play_key(h));
  // The comparison is reversed to give newest first; stable_sort keeps the list order of hands
  // whose keys compare equal.
  std::stable_sort(showings.begin(), showings.end(),
                   [](const PlayKey& a, const PlayKey& b) { return key_before(b, a); });
  std::vector<RevealedEntry> entries;
  entries.reserve(showings.size());
  for (const PlayKey& showing : showings) {
    const Hand* h = showing.hand;
    const auto shown = h->shown_cards_of(*name);
    Holding holding = classify_holding(shown);
    // Any positive collection counts as a win, including a share of a split pot.
    const bool won = amount_of(h->collected_cents(), *name) > 0;
    const auto t = static_cast<size_t>(holding.tier);
    ++p.tiers[t];
    if (won) ++p.won_by_tier[t];
    entries.push_back({std::string(h->hand_id()),
                       std::string(h->datetime_et()),
                       {shown[0], shown[1]},
                       std::move(holding.label),
                       holding.tier,
                       won,
                       h->bb_cents()});
  }
  p.n_revealed = static_cast<int64_t>(entries.size());
  if (p.n_revealed > 0) {
    const auto loose =
        p.tiers[static_cast<size_t>(Tier::SPECULATIVE)] + p.tiers[static_cast<size_t>(Tier::JUNK)];
    // For example, 3 speculative and 2 junk holdings out of 8 revealed give 100 × 5 / 8 = 62.5.
    p.loose_showdown_pct =
        round_half_even(100.0 * static_cast<double>(loose) / static_cast<double>(p.n_revealed), 1);
  }
  for (const RevealedEntry& e : entries) {
    auto cell = std::find_if(p.grid.begin(), p.grid.end(),
                             [&](const GridCell& c) { return c.label == e.label; });
    if (cell == p.grid.end()) cell = p.grid.insert(p.grid.end(), GridCell{e.label, 0, 0, e.tier});
    ++cell->n;
    if (e.won) ++cell->won;
  }
  // A negative max_recent is clamped to 0, so recent ends up empty.
  const size_t keep = std::min(entries.size(), static_cast<size_t>(std::max(max_recent, 0)));
  entries.resize(keep);
  p.recent = std::move(entries);
  return p;
}

std::string profile_prompt_lines(const ShowdownProfile& p) {
  if (p.n_revealed == 0) return "No revealed holdings on record for this player yet.";
  auto count = [&](Tier t) { return std::to_string(p.tiers[static_cast<size_t>(t)]); };
  std::string out = "Revealed holdings: " + std::to_string(p.n_revealed) + " total — premium " +
                    count(Tier::PREMIUM) + ", strong " + count(Tier::STRONG) + ", speculative " +
                    count(Tier::SPECULATIVE) + ", junk " + count(Tier::JUNK) + " (" +
                    format_float(p.loose_showdown_pct) + "% speculative-or-junk).\n" +
                    "Most recent shown hands (✓=won pot): ";
  // The text lists at most twelve labels, however many recent holds.
  const size_t shown = std::min<size_t>(p.recent.size(), 12);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) out += ", ";
    out += p.recent[i].label;
    out += p.recent[i].won ? "✓" : "✗";
  }
  return out;
}

nlohmann::ordered_json to_json(const RevealedEntry& e) {
  return {{"hand_id", e.hand_id},
          {"date", e.date},
          {"cards", {e.cards[0].str(), e.cards[1].str()}},
          {"label", e.label},
          {"tier", to_text(e.tier)},
          {"won", e.won},
          {"bb_cents", e.bb_cents}};
}

nlohmann::ordered_json to_json(const ShowdownProfile& p) {
  nlohmann::ordered_json tiers = nlohmann::ordered_json::object();
  nlohmann::ordered_json won = nlohmann::ordered_json::object();
  // Iterating kAllTiers fixes the key order premium, strong, speculative, junk in both objects.
  for (const Tier t : kAllTiers) {
    tiers[std::string(to_text(t))] = p.tiers[static_cast<size_t>(t)];
    won[std::string(to_text(t))] = p.won_by_tier[static_cast<size_t>(t)];
  }
  nlohmann::ordered_json recent = nlohmann::ordered_json::array();
  for (const RevealedEntry& e : p.recent) recent.push_back(to_json(e));
  nlohmann::ordered_json grid = nlohmann::ordered_json::object();
  // The grid keys keep p.grid's order, newest showing first, because the object is ordered.
  for (const GridCell& c : p.grid)
    grid[c.label] = {{"n", c.n}, {"won", c.won}, {"tier", to_text(c.tier)}};
  return {{"player", p.player},
          {"n_revealed", p.n_revealed},
          {"tiers", std::move(tiers)},
          {"won_by_tier", std::move(won)},
          {"loose_showdown_pct", p.loose_showdown_pct},
          {"recent", std::move(recent)},
          {"grid", std::move(grid)}};
}

}  // namespace feltwise
