// hand_sim: dealing, posting and the betting engine; the showdown and the summary live in
// showdown.cpp.
#include "hand_sim.h"

#include <algorithm>

#include "hand_state.h"
#include "text_out.h"

namespace feltwise::gen {
namespace {

// The cards still in the deck, drawn without replacement.
class Deck {
 public:
  // Cards start in id order; all randomness comes from draw.
  Deck() {
    for (int i = 0; i < kDeckSize; ++i) cards_[i] = static_cast<CardId>(i);
  }
  CardId draw(Rng& rng) {
    // Picks a uniform slot among the left_ undrawn cards, then moves the last undrawn card into
    // that slot. The undrawn cards stay packed in cards_[0, left_), so each draw is constant time.
    // Requires left_ > 0; one hand draws at most 30 cards (20 hole cards plus two five-card
    // boards).
    const int k = static_cast<int>(rng.below(static_cast<uint64_t>(left_)));
    const CardId c = cards_[k];
    cards_[k] = cards_[--left_];
    return c;
  }

 private:
  CardId cards_[kDeckSize];
  int left_ = kDeckSize;
};

// Writes the street marker for a board that has just grown to `n` cards, e.g.
// "*** TURN *** [Qh Ad Ts] [As]"; `prefix` is "", "FIRST " or "SECOND ".
void write_street(std::string& out, std::string_view prefix, const CardId* board, int n) {
  out.append("*** ");
  out.append(prefix);
  // A board of 3 cards is the flop, 4 the turn, and anything else the river.
  out.append(n == 3 ? "FLOP *** " : n == 4 ? "TURN *** " : "RIVER *** ");
  if (n == 3) {
    append_cards(out, board, 3);
  } else {
    // On the turn and river, the earlier cards go in one bracket and the newest card in its own
    // bracket.
    append_cards(out, board, n - 1);
    out.push_back(' ');
    append_cards(out, board + n - 1, 1);
  }
  out.push_back('\n');
}

// Applies seat `i`'s decision, made legal, and writes its line.
void apply(HandState& h, int i, Decision d, std::string& out) {
  SimSeat& p = h.seats[i];
  const int64_t to_call = h.current_bet - p.street;
  // Clamps the raise target. It must reach at least current_bet + min_raise, unless the stack
  // cannot, and never more than the stack. Example: current_bet 30, min_raise 20, street 10, stack
  // 100, d.to 35 gives 50. With stack 25 it gives an incomplete all-in raise to 35. With stack 15
  // the target is 25, which is at most 30, so the raise becomes a call.
  if (d.kind == Decision::RAISE) {
    int others = 0;  // players who could still answer a raise
    for (int k = 0; k < h.n; ++k) others += k != i && !h.seats[k].folded && !h.seats[k].all_in;
    const int64_t max_to = p.street + p.stack;
    int64_t to = std::min(d.to, max_to);
    to = std::max(to, std::min(h.current_bet + h.min_raise, max_to));
    if (others == 0 || p.raise_locked || to <= h.current_bet)
      d.kind = Decision::CALL;
    else
      d.to = to;
  }
  // The order of these three steps matters. A raise turned into a call with nothing to call ends
  // as a check. A check that faces a bet becomes a fold.
  if (d.kind == Decision::CALL && to_call == 0) d.kind = Decision::CHECK;
  if (d.kind == Decision::FOLD && to_call == 0) d.kind = Decision::CHECK;
  if (d.kind == Decision::CHECK && to_call > 0) d.kind = Decision::FOLD;

  LineOut line(out);
  line << p.name;
  switch (d.kind) {
    case Decision::FOLD:
      p.folded = true;
      p.fold_round = h.round;
      line << ": folds";
      break;
    case Decision::CHECK:
      p.checked = true;
      line << ": checks";
      break;
    case Decision::CALL: {
      // A call larger than the stack is capped, and the player is then all-in.
      const int64_t amount = std::min(to_call, p.stack);
      p.stack -= amount;
      p.street += amount;
      p.total += amount;
      p.all_in = p.stack == 0;
      p.put_in = true;
      ++h.callers;
      if (h.round == Round::PREFLOP && h.raises == 0) ++h.limpers;
      line << ": calls ";
      line.money(amount);
      if (p.all_in) line << " and is all-in";
      break;
    }
    case Decision::RAISE: {
      // add is only the chips beyond what the seat already has in on this street.
      const int64_t add = d.to - p.street;
      // Preflop, current_bet starts at the big blind, so a preflop wager is always written as a
      // raise.
      if (h.current_bet == 0) {
        line << ": bets ";
        line.money(d.to);
      } else {
        line << ": raises ";
        line.money(d.to - h.current_bet);
        line << " to ";
        line.money(d.to);
      }
      p.stack -= add;
      p.street = d.to;
      p.total += add;
      p.all_in = p.stack == 0;
      p.put_in = true;
      if (p.all_in) line << " and is all-in";
      const int64_t increment = d.to - h.current_bet;
      // A full raise reopens the betting for everyone. A short all-in raise locks the players who
      // had already acted, so apply turns their later raises into calls. Example: current_bet 30,
      // min_raise 20, all-in to 45 is an increment of 15, so min_raise stays 20.
      const bool full = increment >= h.min_raise;
      if (full) h.min_raise = increment;
      for (int k = 0; k < h.n; ++k) {
        SimSeat& o = h.seats[k];
        if (k == i || o.folded || o.all_in) continue;
        o.raise_locked = full ? false : o.acted;
        o.acted = false;
      }
      h.current_bet = d.to;
      ++h.raises;
      h.callers = 0;
      h.aggressor = i;
      h.bet_this_street = true;
      if (h.round == Round::PREFLOP) h.pf_aggressor = i;
      break;
    }
  }
  line.end();
  p.acted = true;
  if (i == h.pf_aggressor) h.pfa_acted = true;
  ++h.actions;
}

// Whether every player who can still act has acted and matched the bet.
bool round_done(const HandState& h) {
  for (int k = 0; k < h.n; ++k) {
    const SimSeat& p = h.seats[k];
    if (p.folded || p.all_in) continue;
    // Folded and all-in players are skipped, so one seat left to act can finish the round.
    if (!p.acted || p.street < h.current_bet) return false;
  }
  return true;
}

// Plays one street's betting from seat `first` until the bets are matched or one player is left.
void betting_round(HandState& h, int first, Rng& rng, std::string& out) {
  int i = first;
  // Each raise lifts the bet by at least a big blind or puts a player all-in, so this ends.
  while (h.live() > 1 && !round_done(h)) {
    SimSeat& p = h.seats[i];
    if (!p.folded && !p.all_in && (!p.acted || p.street < h.current_bet)) {
      // When this is the only player who can act and he has already matched the bet, he is marked
      // as acted without a decision. This avoids a bet that nobody could answer.
      if (h.can_act() == 1 && p.street >= h.current_bet)
        p.acted = true;  // nobody to play
      else
        apply(h, i, decide(h, i, rng), out);
    }
    i = h.next(i);
  }
}

// Returns the part of the street's top wager that nobody matched.
void return_uncalled(HandState& h, std::string& out) {
  // Finds the highest and second-highest street wagers; folded players' wagers count too. Example:
  // wagers 100, 40 and 0 return 60 to the top seat.
  int top = -1;
  int64_t high = 0, second = 0;
  for (int k = 0; k < h.n; ++k) {
    const int64_t w = h.seats[k].street;
    if (w > high) {
      second = high;
      high = w;
      top = k;
    } else if (w > second) {
      second = w;
    }
  }
  // A tie at the top sets second equal to high, so nothing is returned.
  if (top < 0 || high == second) return;
  SimSeat& p = h.seats[top];
  const int64_t back = high - second;
  p.street -= back;
  p.total -= back;
  p.stack += back;
  // A player whose excess came back may no longer be all-in.
  p.all_in = p.stack == 0;
  LineOut line(out);
  line << "Uncalled bet (";
  line.money(back);
  line << ") returned to " << p.name;
  line.end();
}

// Clears the street's wagers and flags before the betting of `r`.
void start_street(HandState& h, Round r) {
  h.round = r;
  h.current_bet = 0;
  // Each street's minimum raise starts again at one big blind.
  h.min_raise = h.table->bb_cents;
  h.raises = 0;
  h.callers = 0;
  h.aggressor = -1;
  h.bet_this_street = false;
  h.pfa_acted = false;
  for (int k = 0; k < h.n; ++k) {
    SimSeat& p = h.seats[k];
    p.street = 0;
    p.acted = false;
    p.raise_locked = false;
    p.checked = false;
  }
}

// Writes the hand's first line, the table line and the seat lines.
void write_header(const HandState& h, uint64_t hand_id, std::string_view stamp, std::string& out) {
  const TableSetup& t = *h.table;
  LineOut line(out);
  line << (t.zoom ? "PokerStars Zoom Hand #" : "PokerStars Hand #");
  line.num(hand_id) << ": Hold'em No Limit (";
  line.money(t.sb_cents) << '/';
  line.money(t.bb_cents) << " USD) - " << stamp;
  line.end();
  line << "Table '" << t.name << "' ";
  line.num(static_cast<uint64_t>(t.max_seats)) << "-max Seat #";
  line.num(static_cast<uint64_t>(h.seats[h.button].seat_no)) << " is the button";
  line.end();
  for (int k = 0; k < h.n; ++k) {
    const SimSeat& p = h.seats[k];
    line << "Seat ";
    line.num(static_cast<uint64_t>(p.seat_no)) << ": " << p.name << " (";
    line.money(p.start_stack) << " in chips)";
    line.end();
  }
}

// Seat `i` posts `amount` (a blind, which counts toward the preflop bet, or an ante) and the
// line says so.
void post(HandState& h, int i, std::string_view what, int64_t amount, bool blind,
          std::string& out) {
  SimSeat& p = h.seats[i];
  // An ante (blind false) does not raise the street wager or set put_in, so it never changes what
  // anyone must call.
  p.stack -= amount;
  p.total += amount;
  if (blind) {
    p.street += amount;
    p.put_in = true;
  }
  LineOut line(out);
  line << p.name << ": posts " << what << ' ';
  line.money(amount);
  line.end();
}

// Deals the rest of both boards of a run-twice hand and writes their markers.
void run_twice(HandState& h, Deck& deck, Rng& rng, std::string& out) {
  h.run_twice = true;
  h.shared_n = h.board_n;
  // The second board copies the shared cards. Then each board draws its own remaining cards, the
  // first board's before the second's.
  for (int k = 0; k < h.shared_n; ++k) h.board2[k] = h.board[k];
  for (int k = h.shared_n; k < 5; ++k) h.board[k] = deck.draw(rng);
  for (int k = h.shared_n; k < 5; ++k) h.board2[k] = deck.draw(rng);
  // Markers start at the flop when no flop was dealt before the all-in. Example: shared_n 3 writes
  // FIRST TURN and FIRST RIVER, then SECOND TURN and SECOND RIVER.
  for (int n = std::max(3, h.shared_n + 1); n <= 5; ++n) write_street(out, "FIRST ", h.board, n);
  for (int n = std::max(3, h.shared_n + 1); n <= 5; ++n) write_street(out, "SECOND ", h.board2, n);
  // Setting board_n to 5 lets the rake and summary see a dealt flop.
  h.board_n = 5;
}

}  // namespace

int64_t rake_for(const TableSetup& table, int64_t pot, bool flop_dealt) {
  if (!flop_dealt) return 0;
  // 5% of the pot, rounded down and capped. Example: a pot of 1234 cents gives 61; 3000 cents
  // gives 150, capped to 100.
  return std::min(table.rake_cap_cents, pot * 5 / 100);
}

HandSummary HandSim::play(const TableSetup& table, std::span<Occupant> occupants, int button,
                          uint64_t hand_id, std::string_view stamp, Rng& rng, std::string& out) {
  HandState h;
  h.table = &table;
  // Occupants beyond kMaxSeats are not seated.
  h.n = static_cast<int>(std::min<size_t>(occupants.size(), kMaxSeats));
  h.button = button;
  Deck deck;
  for (int k = 0; k < h.n; ++k) {
    const Player& pl = population_.player(occupants[k].player);
    SimSeat& p = h.seats[k];
    p.seat_no = occupants[k].seat_no;
    p.name = pl.name;
    p.style = pl.style;
    p.hero = occupants[k].player == population_.hero_index();
    p.start_stack = p.stack = occupants[k].stack_cents;
    p.hole[0] = deck.draw(rng);
    p.hole[1] = deck.draw(rng);
    p.pf_pct = preflop_percentile(p.hole[0], p.hole[1]);
  }
  // Heads-up the button posts the small blind.
  h.sb = h.n == 2 ? h.button : h.next(h.button);
  h.bb = h.next(h.sb);

  write_header(h, hand_id, stamp, out);
  if (table.ante_cents > 0) {
    // Every seat posts the ante, starting from the small blind.
    for (int k = 0, i = h.sb; k < h.n; ++k, i = h.next(i))
      post(h, i, "the ante", table.ante_cents, false, out);
  }
  post(h, h.sb, "small blind", table.sb_cents, true, out);
  post(h, h.bb, "big blind", table.bb_cents, true, out);
  for (int k = 0; k < h.n; ++k) {
    // A newcomer posts only when he is not already a blind or on the button. The flag is cleared
    // for every seat, so each newcomer posts once.
    if (occupants[k].posts_big_blind && k != h.sb && k != h.bb && k != h.button)
      post(h, k, "big blind", table.bb_cents, true, out);
    occupants[k].posts_big_blind = false;
  }
  out.append("*** HOLE CARDS ***\n");
  for (int k = 0; k < h.n; ++k) {
    if (!h.seats[k].hero) continue;
    out.append("Dealt to ");
    out.append(h.seats[k].name);
    out.push_back(' ');
    append_cards(out, h.seats[k].hole, 2);
    out.push_back('\n');
  }

  h.round = Round::PREFLOP;
  // The big blind is the bet to match, so the action opens left of the big blind.
  h.current_bet = table.bb_cents;
  h.min_raise = table.bb_cents;
  betting_round(h, h.next(h.bb), rng, out);
  return_uncalled(h, out);

  bool runout = false;
  for (Round r : {Round::FLOP, Round::TURN, Round::RIVER}) {
    if (h.live() <= 1) break;
    // Once at most one player can act, the remaining streets are dealt with no betting.
    // all_in_board records the board size at that moment, which later enables the cash-out offer.
    // Heads-up, by the table's chance, the rest is run twice instead and the loop ends.
    if (!runout && h.can_act() <= 1) {
      runout = true;
      h.all_in_board = h.board_n;
      if (h.live() == 2 && rng.chance(table.run_twice_rate)) {
        run_twice(h, deck, rng, out);
        break;
      }
    }
    start_street(h, r);
    const int grow = r == Round::FLOP ? 3 : 1;
    for (int k = 0; k < grow; ++k) h.board[h.board_n++] = deck.draw(rng);
    write_street(out, "", h.board, h.board_n);
    if (!runout) {
      // Postflop betting starts left of the button.
      betting_round(h, h.next(h.button), rng, out);
      return_uncalled(h, out);
    }
  }

  if (h.live() == 1) {
    int w = 0;
    while (h.seats[w].folded) ++w;
    SimSeat& p = h.seats[w];
    h.rake = rake_for(table, h.pot(), h.board_n > 0);
    p.won = h.pot() - h.rake;
    LineOut line(out);
    line << p.name << " collected ";
    line.money(p.won) << " from pot";
    line.end();
    line << p.name << ": doesn't show hand";
    line.end();
  } else {
    settle_showdown(h, rng, out);
  }
  write_summary(h, out);
  out.append("\n\n");

  for (int k = 0; k < h.n; ++k) {
    const SimSeat& p = h.seats[k];
    // Stacks carry into the next hand. The final stack is chips behind plus the pot share, or the
    // cash-out payment in place of the share for a player who cashed out.
    occupants[k].stack_cents = p.stack + (p.cashed_out ? p.cash_out : p.won);
  }
  // The hand counts as a showdown when more than one player is left.
  return {h.actions, h.live() > 1};
}

}  // namespace feltwise::gen
