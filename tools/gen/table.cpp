#include "table.h"

#include <algorithm>

#include "text_out.h"

namespace feltwise::gen {
namespace {

constexpr uint32_t kNobody = UINT32_MAX;

}  // namespace

Table::Table(TableSetup setup, const Population& population, uint32_t hands, EtSeconds start,
             bool cet, uint64_t seed)
    : setup_(std::move(setup)),
      population_(population),
      rng_(seed),
      first_(start),
      now_(start),
      cet_(cet),
      remaining_(hands) {
  if (setup_.zoom) {
    seat_zoom();
  } else {
    seat_regular();
    button_seat_ = seats_[rng_.below(seats_.size())].seat_no;
  }
}

// A sitting-down stack: mostly the full 100 big blinds, some short, some deep.
int64_t Table::buy_in() {
  const int64_t bb = setup_.bb_cents;
  const uint64_t roll = rng_.below(100);
  if (roll < 45) return 100 * bb;
  if (roll < 65) return rng_.range(40 * bb, 99 * bb);
  if (roll < 80) return rng_.range(20 * bb, 40 * bb);
  return rng_.range(101 * bb, 250 * bb);
}

// Whether `player` already has a seat at this table.
bool Table::seated(uint32_t player) const {
  return std::any_of(seats_.begin(), seats_.end(),
                     [&](const Occupant& o) { return o.player == player; });
}

// A full or nearly full table with the hero in a random seat.
void Table::seat_regular() {
  const int max = setup_.max_seats;
  const int count = max - static_cast<int>(rng_.below(max > 6 ? 3 : 2));
  int order[10];
  for (int s = 0; s < max; ++s) order[s] = s + 1;
  for (int s = max - 1; s > 0; --s)
    std::swap(order[s], order[rng_.below(static_cast<uint64_t>(s) + 1)]);
  seats_.clear();
  for (int k = 0; k < count; ++k) {
    uint32_t player = k == 0 ? population_.hero_index() : kNobody;
    while (player == kNobody || (k > 0 && seated(player))) player = population_.pick(rng_);
    seats_.push_back({order[k], player, k == 0 ? 100 * setup_.bb_cents : buy_in(), false});
  }
  std::sort(seats_.begin(), seats_.end(),
            [](const Occupant& a, const Occupant& b) { return a.seat_no < b.seat_no; });
}

// Zoom: new opponents in every hand, the hero's stack carried over.
void Table::seat_zoom() {
  int64_t hero_stack = 100 * setup_.bb_cents;
  for (const Occupant& o : seats_) {
    if (o.player == population_.hero_index()) hero_stack = o.stack_cents;
  }
  if (hero_stack < 60 * setup_.bb_cents) hero_stack = 100 * setup_.bb_cents;
  seat_regular();
  for (Occupant& o : seats_) {
    if (o.player == population_.hero_index()) o.stack_cents = hero_stack;
  }
  button_seat_ = seats_[rng_.below(seats_.size())].seat_no;
}

// The changes at a regular table between two hands.
void Table::between_hands() {
  const int64_t bb = setup_.bb_cents;
  const int64_t least = bb + setup_.ante_cents;
  const uint32_t hero = population_.hero_index();
  // Leavers, busted players and rebuys.
  for (size_t k = 0; k < seats_.size();) {
    Occupant& o = seats_[k];
    if (o.player == hero) {
      if (o.stack_cents < 60 * bb) o.stack_cents = 100 * bb;  // the hero's automatic top-up
      ++k;
      continue;
    }
    const bool busted = o.stack_cents <= least;
    if ((busted && rng_.chance(0.5)) || rng_.chance(0.012)) {
      seats_.erase(seats_.begin() + static_cast<long>(k));
      continue;
    }
    if (busted || (o.stack_cents < 30 * bb && rng_.chance(0.08)))
      o.stack_cents = std::max(o.stack_cents, buy_in());  // a rebuy only ever adds chips
    ++k;
  }
  // Newcomers in empty seats; a table never falls below three players.
  for (int s = 1; s <= setup_.max_seats; ++s) {
    const bool taken = std::any_of(seats_.begin(), seats_.end(),
                                   [&](const Occupant& o) { return o.seat_no == s; });
    if (taken || !(seats_.size() < 3 || rng_.chance(0.1))) continue;
    uint32_t player = population_.pick(rng_);
    while (seated(player)) player = population_.pick(rng_);
    const Occupant o{s, player, buy_in(), rng_.chance(0.5)};
    seats_.insert(std::upper_bound(
                      seats_.begin(), seats_.end(), o,
                      [](const Occupant& a, const Occupant& b) { return a.seat_no < b.seat_no; }),
                  o);
  }
  // The button moves to the next taken seat.
  const int b = button_index();
  button_seat_ = seats_[static_cast<size_t>(b + 1) % seats_.size()].seat_no;
}

// The index of the seat with the button, or of the first taken seat after an empty button seat.
int Table::button_index() const {
  for (size_t k = 0; k < seats_.size(); ++k) {
    if (seats_[k].seat_no == button_seat_) return static_cast<int>(k);
  }
  for (size_t k = 0; k < seats_.size(); ++k) {
    if (seats_[k].seat_no > button_seat_) return static_cast<int>(k);
  }
  return 0;
}

void Table::play(HandSim& sim, uint64_t hand_id, std::string& out) {
  if (dealt_) {
    if (setup_.zoom)
      seat_zoom();
    else
      between_hands();
  }
  dealt_ = true;
  stamp_.clear();
  append_stamp(stamp_, now_, cet_);
  const HandSummary s = sim.play(setup_, seats_, button_index(), hand_id, stamp_, rng_, out);
  --remaining_;
  if (setup_.zoom) {
    now_ += 4 + 2 * s.actions + (s.showdown ? 3 : 0) + rng_.range(0, 6);
  } else {
    now_ += 12 + 3 * s.actions + (s.showdown ? 6 : 0) + rng_.range(0, 12);
  }
}

std::string history_file_name(const TableSetup& setup, EtSeconds first, bool cet) {
  std::string name = "HH";
  append_file_date(name, first, cet);
  name += ' ';
  name += setup.name;
  name += " - ";
  append_money(name, setup.sb_cents);
  name += '-';
  append_money(name, setup.bb_cents);
  if (setup.ante_cents > 0) {
    name += " Ante ";
    append_money(name, setup.ante_cents);
  }
  name += " - USD No Limit Hold'em.txt";
  return name;
}

}  // namespace feltwise::gen
