// hand_sim: plays one hand of no-limit hold'em at a table and writes its history text.
//
// The simulator deals, asks every player's style for each decision, settles uncalled bets,
// side pots, rake, splits, run-it-twice boards and cash-outs, and appends the hand's text as
// the PokerStars client writes it. Chips always balance: what the players put in, less what
// is returned, is the total pot; what they collect plus the rake plus the share of a winner
// who cashed out (awarded to nobody) is the total pot. Cash-outs are paid outside the pot:
// the player's all-in equity times the share he would win, less a fee of about 1%.
//
// Threading: a HandSim keeps per-hand scratch state; use one per thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "population.h"
#include "rng.h"

namespace feltwise::gen {

// The fixed properties of a table.
struct TableSetup {
  std::string name;
  int max_seats = 6;
  int64_t sb_cents = 5;
  int64_t bb_cents = 10;
  int64_t ante_cents = 0;
  bool zoom = false;
  double run_twice_rate = 0;  // chance that a heads-up all-in before the river runs twice
  double cash_out_rate = 0;   // chance that a heads-up all-in with cards to come is cashed out
  int64_t rake_cap_cents = 100;
};

// A player in a seat at the start of a hand.
struct Occupant {
  int seat_no = 0;
  uint32_t player = 0;  // index into the Population
  int64_t stack_cents = 0;
  bool posts_big_blind = false;  // a newcomer who posts a big blind out of turn
};

// What a played hand was like, for the table's clock.
struct HandSummary {
  int actions = 0;
  bool showdown = false;
};

class HandSim {
 public:
  explicit HandSim(const Population& population) : population_(population) {}

  // Plays one hand with `seats` (sorted by seat number, at least two, every stack larger than
  // a big blind plus an ante) and the button at `seats[button]`; writes the hand to `out`
  // under `hand_id` and the header time text `stamp`. Updates the stacks and clears
  // `posts_big_blind`.
  HandSummary play(const TableSetup& table, std::span<Occupant> seats, int button, uint64_t hand_id,
                   std::string_view stamp, Rng& rng, std::string& out);

 private:
  const Population& population_;
};

}  // namespace feltwise::gen
