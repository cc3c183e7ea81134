// showdown: pots, rake, winners, run-it-twice boards, cash-outs and the summary section.
#include <algorithm>

#include "hand_state.h"
#include "text_out.h"

namespace feltwise::gen {
namespace {

struct Pot {
  int64_t amount = 0;     // after rake
  uint32_t eligible = 0;  // seats that may win it, one bit each
};

struct Pots {
  Pot pot[kMaxSeats];
  int n = 0;
};

// The main pot and the side pots, from the levels of the live players' totals.
Pots build_pots(const HandState& h) {
  int64_t levels[kMaxSeats];
  int nl = 0;
  for (int k = 0; k < h.n; ++k) {
    if (!h.seats[k].folded) levels[nl++] = h.seats[k].total;
  }
  // Insertion sort without duplicates: at most ten levels.
  int distinct = 0;
  for (int i = 0; i < nl; ++i) {
    const int64_t v = levels[i];
    int j = distinct;
    while (j > 0 && levels[j - 1] > v) --j;
    if (j > 0 && levels[j - 1] == v) continue;
    for (int m = distinct; m > j; --m) levels[m] = levels[m - 1];
    levels[j] = v;
    ++distinct;
  }
  nl = distinct;
  Pots pots;
  int64_t prev = 0;
  for (int l = 0; l < nl; ++l) {
    Pot& p = pots.pot[pots.n++];
    for (int k = 0; k < h.n; ++k) {
      const SimSeat& s = h.seats[k];
      p.amount += std::min(s.total, levels[l]) - std::min(s.total, prev);
      if (!s.folded && s.total >= levels[l]) p.eligible |= 1u << k;
    }
    prev = levels[l];
  }
  // Chips of folded players above the last level stay in the last pot.
  for (int k = 0; k < h.n; ++k)
    pots.pot[pots.n - 1].amount += std::max<int64_t>(0, h.seats[k].total - prev);
  return pots;
}

// Takes the rake from the main pot first, then from the side pots in order.
void take_rake(Pots& pots, int64_t rake) {
  for (int i = 0; i < pots.n && rake > 0; ++i) {
    const int64_t take = std::min(rake, pots.pot[i].amount);
    pots.pot[i].amount -= take;
    rake -= take;
  }
}

// Splits `amount` among the eligible seats with the best value on the given board (`second`
// picks the second board); odd cents go to the winners nearest the button's left. Writes the
// shares into `share`.
void award(const HandState& h, const Pot& pot, int64_t amount, bool second, int64_t* share) {
  uint32_t best = 0;
  for (int k = 0; k < h.n; ++k) {
    if (pot.eligible & (1u << k))
      best = std::max(best, second ? h.seats[k].value2 : h.seats[k].value);
  }
  int winners[kMaxSeats];
  int nw = 0;
  for (int j = 0, k = h.next(h.button); j < h.n; ++j, k = h.next(k)) {
    const uint32_t v = second ? h.seats[k].value2 : h.seats[k].value;
    if ((pot.eligible & (1u << k)) && v == best) winners[nw++] = k;
  }
  for (int w = 0; w < nw; ++w) share[winners[w]] = amount / nw + (w < amount % nw ? 1 : 0);
}

// "pot", "main pot", "side pot" or "side pot-2", as the collect lines name pot `i`.
void write_pot_name(LineOut& line, const Pots& pots, int i) {
  if (pots.n == 1)
    line << "pot";
  else if (i == 0)
    line << "main pot";
  else if (pots.n == 2)
    line << "side pot";
  else
    line << "side pot-" << static_cast<char>('0' + i);
}

// Writes the show or muck line of every live player, in showdown order, for one board.
void write_shows(HandState& h, Rng& rng, bool all_show, bool second, std::string& out) {
  const int start = h.aggressor >= 0 ? h.aggressor : h.next(h.button);
  uint32_t best_shown = 0;
  bool first = true;
  for (int j = 0, k = start; j < h.n; ++j, k = h.next(k)) {
    SimSeat& p = h.seats[k];
    if (p.folded) continue;
    const uint32_t v = second ? p.value2 : p.value;
    const bool must = all_show || first || p.won > 0 || v >= best_shown || p.shown;
    first = false;
    LineOut line(out);
    if (must || !rng.chance(0.8)) {
      p.shown = true;
      best_shown = std::max(best_shown, v);
      line << p.name << ": shows ";
      append_cards(out, p.hole, 2);
      line << " (";
      append_description(out, v);
      line << ')';
    } else {
      p.mucked = true;
      line << p.name << ": mucks hand";
    }
    line.end();
  }
}

// Writes the collect lines of one board: side pots from the last to the main pot. A player
// who cashed out collects nothing.
void write_collects(const HandState& h, const Pots& pots, int64_t shares[][kMaxSeats],
                    std::string& out) {
  for (int i = pots.n - 1; i >= 0; --i) {
    for (int j = 0, k = h.next(h.button); j < h.n; ++j, k = h.next(k)) {
      if (shares[i][k] == 0 || h.seats[k].cashed_out) continue;
      LineOut line(out);
      line << h.seats[k].name << " collected ";
      line.money(shares[i][k]) << " from ";
      write_pot_name(line, pots, i);
      line.end();
    }
  }
}

// The showdown value of every live player on `board` (the second board's when `second`).
void fill_values(HandState& h, const CardId* board, bool second) {
  for (int k = 0; k < h.n; ++k) {
    SimSeat& p = h.seats[k];
    if (p.folded) continue;
    const CardId cards[7] = {p.hole[0], p.hole[1], board[0], board[1],
                             board[2],  board[3],  board[4]};
    (second ? p.value2 : p.value) = evaluate(cards, 7);
  }
}

// Offers the cash-out of a heads-up all-in whose single pot of `pot` cents (after rake) goes
// to one player: with the table's chance one of the two takes it, usually the one ahead. He
// is paid his equity at the all-in times the pot, less a fee of about 1%, whoever then wins.
void offer_cash_out(HandState& h, int64_t pot, Rng& rng) {
  if (!rng.chance(h.table->cash_out_rate)) return;
  int a = 0;
  while (h.seats[a].folded) ++a;
  int b = a + 1;
  while (h.seats[b].folded) ++b;
  const double equity_a =
      heads_up_equity(h.seats[a].hole, h.seats[b].hole, h.board, h.all_in_board, rng);
  const bool a_ahead = equity_a >= 0.5;
  const bool a_takes = rng.chance(0.8) ? a_ahead : !a_ahead;
  const double equity = a_takes ? equity_a : 1 - equity_a;
  if (equity <= 0 || equity >= 1) return;  // a decided hand is not offered
  const int64_t value = static_cast<int64_t>(equity * static_cast<double>(pot));
  const int64_t amount = value * 100 / 101;
  if (amount < 1) return;
  SimSeat& p = h.seats[a_takes ? a : b];
  p.cashed_out = true;
  p.cash_out = amount;
}

// Writes the line of each player who cashed out, in seat order: "Hero cashed out the hand for
// $56.99 | Cash Out Fee $0.58".
void write_cash_outs(const HandState& h, std::string& out) {
  for (int k = 0; k < h.n; ++k) {
    const SimSeat& p = h.seats[k];
    if (!p.cashed_out) continue;
    LineOut line(out);
    line << p.name << " cashed out the hand for ";
    line.money(p.cash_out) << " | Cash Out Fee ";
    line.money((p.cash_out + 99) / 100);
    line.end();
  }
}

}  // namespace

void settle_showdown(HandState& h, Rng& rng, std::string& out) {
  fill_values(h, h.board, false);
  if (h.run_twice) fill_values(h, h.board2, true);
  Pots pots = build_pots(h);
  h.rake = rake_for(*h.table, h.pot(), h.board_n > 0);
  take_rake(pots, h.rake);

  bool any_all_in = false;
  for (int k = 0; k < h.n; ++k) any_all_in |= !h.seats[k].folded && h.seats[k].all_in;

  int64_t shares[kMaxSeats][kMaxSeats] = {};
  int64_t shares2[kMaxSeats][kMaxSeats] = {};
  for (int i = 0; i < pots.n; ++i) {
    if (h.run_twice) {
      award(h, pots.pot[i], (pots.pot[i].amount + 1) / 2, false, shares[i]);
      award(h, pots.pot[i], pots.pot[i].amount / 2, true, shares2[i]);
    } else {
      award(h, pots.pot[i], pots.pot[i].amount, false, shares[i]);
    }
  }
  for (int i = 0; i < pots.n; ++i) {
    for (int k = 0; k < h.n; ++k) {
      h.seats[k].won += shares[i][k] + shares2[i][k];
      h.seats[k].won2 += shares2[i][k];
    }
  }

  if (h.run_twice) {
    out.append("*** FIRST SHOW DOWN ***\n");
    write_shows(h, rng, true, false, out);
    write_collects(h, pots, shares, out);
    out.append("*** SECOND SHOW DOWN ***\n");
    write_shows(h, rng, true, true, out);
    write_collects(h, pots, shares2, out);
    return;
  }

  out.append("*** SHOW DOWN ***\n");
  write_shows(h, rng, any_all_in, false, out);
  int winners = 0;
  for (int k = 0; k < h.n; ++k) winners += h.seats[k].won > 0;
  // The cash-out line follows every collect line, right before the summary.
  if (h.all_in_board >= 0 && h.live() == 2 && pots.n == 1 && winners == 1)
    offer_cash_out(h, pots.pot[0].amount, rng);
  write_collects(h, pots, shares, out);
  write_cash_outs(h, out);
}

void write_summary(const HandState& h, std::string& out) {
  out.append("*** SUMMARY ***\n");
  LineOut line(out);
  line << "Total pot ";
  line.money(h.pot());
  if (h.live() > 1) {
    const Pots pots = [&] {
      Pots p = build_pots(h);
      take_rake(p, h.rake);
      return p;
    }();
    if (pots.n > 1) {
      for (int i = 0; i < pots.n; ++i) {
        line << (i == 0 ? " Main pot " : pots.n == 2 ? " Side pot " : " Side pot-");
        if (i > 0 && pots.n > 2) line << static_cast<char>('0' + i) << ' ';
        line.money(pots.pot[i].amount) << '.';
      }
    }
  }
  line << " | Rake ";
  line.money(h.rake);
  line.end();
  if (h.run_twice) {
    out.append("Hand was run twice\nFIRST Board ");
    append_cards(out, h.board, 5);
    out.append("\nSECOND Board ");
    append_cards(out, h.board2, 5);
    out.push_back('\n');
  } else if (h.board_n > 0) {
    out.append("Board ");
    append_cards(out, h.board, h.board_n);
    out.push_back('\n');
  }

  static constexpr std::string_view kFoldedOn[] = {" folded before Flop", " folded on the Flop",
                                                   " folded on the Turn", " folded on the River"};
  for (int k = 0; k < h.n; ++k) {
    const SimSeat& p = h.seats[k];
    line << "Seat ";
    line.num(static_cast<uint64_t>(p.seat_no)) << ": " << p.name;
    if (k == h.button) line << " (button)";
    if (k == h.sb) line << " (small blind)";
    if (k == h.bb) line << " (big blind)";
    if (p.folded) {
      line << kFoldedOn[static_cast<int>(p.fold_round)];
      if (p.fold_round == Round::PREFLOP && !p.put_in) line << " (didn't bet)";
    } else if (p.mucked) {
      line << " mucked ";
      append_cards(out, p.hole, 2);
    } else if (!p.shown) {
      line << " collected (";
      line.money(p.won) << ')';
    } else {
      line << " showed ";
      append_cards(out, p.hole, 2);
      const int64_t first = p.won - p.won2;
      if (first > 0) {
        line << " and won (";
        line.money(first) << ") with ";
      } else {
        line << " and lost with ";
      }
      append_description(out, p.value);
      if (h.run_twice) {
        if (p.won2 > 0) {
          line << ", and won (";
          line.money(p.won2) << ") with ";
        } else {
          line << ", and lost with ";
        }
        append_description(out, p.value2);
      }
      if (p.cashed_out)
        line << (first > 0 ? " (pot not awarded as player cashed out)" : " (cashed out)");
    }
    line.end();
  }
}

}  // namespace feltwise::gen
