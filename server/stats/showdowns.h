// showdowns: what a player turns up when his hole cards are revealed.
//
// Every hand records the cards any player showed, including hands the history's owner folded
// early, so each opponent's actual holdings are known. This module puts each revealed two-card
// holding into one of four coarse preflop tiers (deterministic, so it stays stable on small
// samples), counts the tiers, keeps the entries newest first (the order of play of
// hand/play_order.h, reversed), builds the label grid the HUD draws as a 13 × 13 chart, and
// writes a short text about the profile for the AI player read.
//
// Threading: pure functions of immutable hands; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

// Preflop strength tiers, strongest first.
enum class Tier : uint8_t { PREMIUM, STRONG, SPECULATIVE, JUNK };
inline constexpr Tier kAllTiers[] = {Tier::PREMIUM, Tier::STRONG, Tier::SPECULATIVE, Tier::JUNK};

// The text of a tier: "premium", "strong", "speculative" or "junk".
std::string_view to_text(Tier tier);

// A holding's label ("AKs", "AKo", "77", or "??") and tier.
struct Holding {
  std::string label;
  Tier tier = Tier::JUNK;
  friend bool operator==(const Holding&, const Holding&) = default;
};

// Labels and tiers `cards`: two cards give the higher rank first, then "s" when suited, "o" when
// not, nothing for a pair. Anything but two cards whose codes are a rank of "23456789TJQKA"
// followed by one suit letter gives "??" and junk.
Holding classify_holding(std::span<const Card> cards);

// One hand in which the player revealed two cards.
struct RevealedEntry {
  std::string hand_id;
  std::string date;           // the hand's datetime_et
  std::array<Card, 2> cards;  // as shown
  std::string label;
  Tier tier = Tier::JUNK;
  bool won = false;  // he collected more than 0 in the hand (a split pot counts)
  int64_t bb_cents = 0;
  friend bool operator==(const RevealedEntry&, const RevealedEntry&) = default;
};

// One label of the grid: how often it was shown and won, over every revealed entry.
struct GridCell {
  std::string label;
  int64_t n = 0;
  int64_t won = 0;
  Tier tier = Tier::JUNK;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// A player's revealed holdings. Counts are indexed by Tier.
struct ShowdownProfile {
  std::string player;
  int64_t n_revealed = 0;
  std::array<int64_t, 4> tiers{};
  std::array<int64_t, 4> won_by_tier{};
  double loose_showdown_pct = 0.0;    // 100 × (speculative + junk) / n_revealed, one decimal
  std::vector<RevealedEntry> recent;  // newest first, at most the requested number
  std::vector<GridCell> grid;         // labels in order of their newest showing
  friend bool operator==(const ShowdownProfile&, const ShowdownProfile&) = default;
};

inline constexpr int kDefaultRecentShowdowns = 100;

// The profile of `player` over the hands where he showed exactly two cards. Entries are ordered
// by date text, newest first, equal dates keeping the list's order; `recent` holds the first
// `max_recent` of them (none when it is 0 or less) while counts and grid cover them all. A name
// never seen gives the empty profile.
ShowdownProfile showdown_profile(HandList hands, std::string_view player,
                                 int max_recent = kDefaultRecentShowdowns);

// The text block about `profile` for the AI player read: one sentence when nothing was
// revealed, otherwise the tier counts on one line and up to twelve recent labels marked won or
// lost on a second.
std::string profile_prompt_lines(const ShowdownProfile& profile);

// The JSON objects of an entry and of a profile, keys in field order; the profile's `tiers`
// and `won_by_tier` are objects keyed by tier text and `grid` maps each label to
// {"n", "won", "tier"}.
nlohmann::ordered_json to_json(const RevealedEntry& entry);
nlohmann::ordered_json to_json(const ShowdownProfile& profile);

}  // namespace feltwise
