// hand_state: the scratch state of one simulated hand, shared by the simulator's parts (the
// betting engine, the players' decisions, the showdown and the summary).
//
// Threading: owned by one HandSim call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cards.h"
#include "hand_sim.h"
#include "population.h"
#include "rng.h"

namespace feltwise::gen {

inline constexpr int kMaxSeats = 10;

enum class Round : uint8_t { PREFLOP, FLOP, TURN, RIVER };

struct SimSeat {
  int seat_no = 0;
  std::string_view name;
  const Style* style = nullptr;
  bool hero = false;
  int64_t start_stack = 0;
  int64_t stack = 0;     // chips still behind
  int64_t street = 0;    // wager on the current street
  int64_t total = 0;     // chips put in over the hand, antes included
  int64_t won = 0;       // the pot share awarded (not paid out when he cashed out)
  int64_t won2 = 0;      // of which from the second board of a run-twice hand
  int64_t cash_out = 0;  // paid outside the pot when he cashed out, fee deducted
  CardId hole[2] = {0, 0};
  double pf_pct = 1;    // preflop percentile of the hole cards
  uint32_t value = 0;   // showdown value on the (first) board
  uint32_t value2 = 0;  // on the second board
  Round fold_round = Round::PREFLOP;
  bool folded = false;
  bool all_in = false;
  bool acted = false;         // acted since the last full raise
  bool raise_locked = false;  // faces only an incomplete raise after acting: call or fold
  bool checked = false;       // checked on this street
  bool put_in = false;        // posted a blind or put chips in by an action
  bool shown = false;
  bool mucked = false;
  bool cashed_out = false;
};

struct HandState {
  const TableSetup* table = nullptr;
  int n = 0;
  SimSeat seats[kMaxSeats];
  int button = 0, sb = 0, bb = 0;
  CardId board[5] = {};
  CardId board2[5] = {};
  int board_n = 0;  // cards on the board (the shared part when run twice)
  bool run_twice = false;
  int shared_n = 0;       // board cards dealt before the second run
  int all_in_board = -1;  // board cards dealt when the betting ended with cards to come
  Round round = Round::PREFLOP;
  int64_t current_bet = 0;
  int64_t min_raise = 0;
  int raises = 0;         // raises on this street (the blinds are not raises)
  int limpers = 0;        // preflop calls of the big blind before any raise
  int callers = 0;        // calls since the last raise
  int pf_aggressor = -1;  // the last preflop raiser
  int aggressor = -1;     // the last bettor or raiser on this street
  bool bet_this_street = false;
  bool pfa_acted = false;  // the preflop raiser has acted on this street
  int actions = 0;
  int64_t rake = 0;

  int64_t pot() const {
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += seats[i].total;
    return sum;
  }
  int live() const {
    int c = 0;
    for (int i = 0; i < n; ++i) c += !seats[i].folded;
    return c;
  }
  int can_act() const {
    int c = 0;
    for (int i = 0; i < n; ++i) c += !seats[i].folded && !seats[i].all_in;
    return c;
  }
  int next(int i) const { return i + 1 == n ? 0 : i + 1; }
};

// A player's choice: what to do, and for a bet or raise the street wager to reach.
struct Decision {
  enum Kind : uint8_t { FOLD, CHECK, CALL, RAISE } kind = FOLD;
  int64_t to = 0;
};

// The choice of seat `i`, who is to act in `h`.
Decision decide(const HandState& h, int i, Rng& rng);

// Settles a hand that reached showdown with two or more players: pots, rake, winners,
// run-it-twice boards and cash-outs (offered when `h.all_in_board` >= 0); writes the show,
// muck, collect and cash-out lines.
void settle_showdown(HandState& h, Rng& rng, std::string& out);

// Writes the summary section of the finished hand.
void write_summary(const HandState& h, std::string& out);

// The rake of a pot of `pot` cents at `table` (none when no flop was dealt).
int64_t rake_for(const TableSetup& table, int64_t pot, bool flop_dealt);

}  // namespace feltwise::gen
