// table: one table the hero plays during a session, and the history file it fills.
//
// A table keeps its seats between hands: players leave, newcomers sit down (some post a big
// blind at once), short stacks rebuy, the hero tops up, the button moves on. A Zoom table
// seats a fresh set of opponents at every hand. The hands' text makes one file, named as the
// PokerStars client names it.
//
// Threading: a Table is used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock.h"
#include "hand_sim.h"
#include "population.h"
#include "rng.h"

namespace feltwise::gen {

// The name the client gives the file of a table whose first hand starts at `first`:
// "HH20251130 Latona V - $0.10-$0.25 - USD No Limit Hold'em.txt", dated as the player's
// computer shows that time; ante tables add " Ante $0.02" after the stakes.
std::string history_file_name(const TableSetup& setup, EtSeconds first, bool cet);

class Table {
 public:
  // A table with `setup` that will deal `hands` hands from `start`; `cet` picks the header's
  // time form. Its seats, stacks and cards follow from `seed`.
  Table(TableSetup setup, const Population& population, uint32_t hands, EtSeconds start, bool cet,
        uint64_t seed);

  // When the next hand starts.
  EtSeconds next_time() const { return now_; }
  uint32_t remaining() const { return remaining_; }

  // Deals the next hand under `hand_id`, appends its text (LF line ends) to `out` and moves
  // the clock past it; requires remaining() > 0.
  void play(HandSim& sim, uint64_t hand_id, std::string& out);

  // Makes the next hand start at `t`, which must be after the last hand's start: for a table
  // dealt in real time.
  void start_next_at(EtSeconds t) { now_ = t; }

  // The name of the table's file (history_file_name).
  std::string file_name() const { return history_file_name(setup_, first_, cet_); }

  const TableSetup& setup() const { return setup_; }

 private:
  void seat_regular();
  void seat_zoom();
  void between_hands();
  bool seated(uint32_t player) const;
  int64_t buy_in();
  int button_index() const;

  TableSetup setup_;
  const Population& population_;
  Rng rng_;
  std::vector<Occupant> seats_;  // sorted by seat number
  int button_seat_ = 0;
  EtSeconds first_ = 0;
  EtSeconds now_ = 0;
  bool cet_ = false;
  uint32_t remaining_ = 0;
  bool dealt_ = false;
  std::string stamp_;
};

}  // namespace feltwise::gen
