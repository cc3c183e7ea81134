// population: the players the generator seats, each with a playing style.
//
// A style is a handful of frequencies (ranges as shares of all starting hands, postflop
// thresholds on the strength of cards.h) that the hand simulator reads at every decision. The
// styles differ enough that the players' statistics (VPIP, PFR, aggression) separate by type.
//
// Threading: a Population is immutable once made and may be shared by threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rng.h"

namespace feltwise::gen {

enum class StyleKind : uint8_t { NIT, REGULAR, LOOSE_AGGRESSIVE, CALLING_STATION, HERO };

struct Style {
  StyleKind kind = StyleKind::REGULAR;
  // Preflop, as shares of all starting hands.
  double open = 0.2;         // opening raise from a middle seat, unopened pot
  double limp = 0.02;        // extra hands that limp or complete instead of folding
  double call_open = 0.1;    // extra hands that call one raise
  double three_bet = 0.06;   // hands that re-raise one raise (or squeeze)
  double four_bet = 0.025;   // hands that re-raise a 3-bet
  double call_3bet = 0.05;   // extra hands that call a 3-bet
  double bluff_3bet = 0.02;  // chance to 3-bet a weak hand anyway
  // Postflop, against the strength scale of postflop_strength.
  double cbet = 0.65;       // chance to continue-bet the flop as the preflop raiser
  double bluff = 0.12;      // chance to bet or raise without a hand
  double value_bet = 0.55;  // strength from which the player bets for value
  double call_min = 0.42;   // strength needed to call a pot-sized bet
  double raise_min = 0.78;  // strength from which the player raises a bet
  double donk = 0.05;       // chance to lead into the preflop raiser with a hand
  double slowplay = 0.25;   // chance to check a strong hand hoping to check-raise
};

// The style every player of `kind` uses.
const Style& style_for(StyleKind kind);

struct Player {
  std::string name;
  const Style* style = nullptr;
  uint32_t weight = 1;  // how often the player is picked relative to the others
};

class Population {
 public:
  // `size` opponents with distinct screen names (none equal to `hero`), plus the hero as the
  // last player. The mix of styles and the names follow from `rng`.
  Population(Rng& rng, std::string_view hero, uint32_t size);

  const Player& player(uint32_t index) const { return players_[index]; }
  uint32_t hero_index() const { return static_cast<uint32_t>(players_.size() - 1); }
  uint32_t opponents() const { return hero_index(); }

  // An opponent index, regulars of the pool more often than the rest.
  uint32_t pick(Rng& rng) const;

 private:
  std::vector<Player> players_;
  std::vector<uint64_t> cumulative_;  // running weight sums over the opponents
};

}  // namespace feltwise::gen
