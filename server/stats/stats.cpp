/*
 * Turns one player's hands into running StatCounts and finishes them into a PlayerStats record.
 * tally_impl counts each hand in one pass over its actions when they run street by street, and by
 * calling each predicate otherwise. It then adds the hand's big blinds and, when the MoneyScope
 * counts the hand, its money in total and per currency. finish_impl walks kStatFields to copy
 * counts and compute percentages and ratios, then fills the per-hand averages and switches to the
 * per-currency form when two or more currencies are present. StatCounts merge or subtract through
 * kWholeCounts, and opponent_stats and stats_by_position group the hands before tallying them.
 */
#include "stats/stats.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/money.h"
#include "hand/position.h"
#include "stats/ledger.h"
#include "stats/primitives.h"

namespace feltwise {

namespace {

using Counts = StatCounts;

// A Spot adds its bools as 0 or 1, so a hand without the spot adds nothing to either count.
void add(Spot s, int64_t& taken, int64_t& opportunities) {
  opportunities += s.opportunity;
  taken += s.taken;
}

// One spot decided during a single pass: open until the rule that settles it has been met.
struct Pending {
  bool decided = false;
  Spot result;
  // The first settle wins and later calls are ignored; this mirrors a predicate's scan, which
  // returns at the first action that decides it.
  void settle(Spot s) {
    if (decided) return;
    decided = true;
    result = s;
  }
  // Settles as no opportunity, so add() later leaves both counts unchanged.
  void settle_none() { settle(Spot{}); }
};

// Whether the actions run street by street (every preflop action before every flop action, and
// so on); the one-pass count below relies on it.
bool streets_in_order(std::span<const Action> actions) {
  Street last = Street::PREFLOP;
  for (const Action& a : actions) {
    // Relies on Street ordering PREFLOP before FLOP and the later streets; a single backward step
    // sends the hand to tally_by_predicates.
    if (a.street < last) return false;
    last = a.street;
  }
  return true;
}

// Adds `player`'s predicates of a hand he is seated in by calling each one (the definition).
void tally_by_predicates(const Hand& hand, Name player, Counts& c) {
  c.vpip_n += voluntary_pf(hand, player);
  c.pfr_n += pfr(hand, player);
  add(three_bet_spot(hand, player), c.three_bet_n, c.three_bet_opp);
  add(cbet_flop_spot(hand, player), c.cbet_n, c.cbet_opp);
  add(fold_to_cbet_spot(hand, player), c.fold_cbet_n, c.fold_cbet_opp);
  const AggressionCounts ac = aggression_counts(hand, player);
  c.aggressive += ac.aggressive;
  c.calls += ac.calls;
  if (saw_flop(hand, player)) {
    const bool won = won_money(hand, player);
    ++c.saw_flop_n;
    c.wwsf_n += won;
    if (went_to_showdown(hand, player)) {
      ++c.showdown_n;
      c.won_showdown_n += won;
    }
  }
  add(fold_to_three_bet_spot(hand, player), c.fold_3bet_n, c.fold_3bet_opp);
  add(cold_call_spot(hand, player), c.cold_call_n, c.cold_call_opp);
  add(call_2bet_spot(hand, player), c.call_2bet_n, c.call_2bet_opp);
  add(squeeze_spot(hand, player), c.squeeze_n, c.squeeze_opp);
  add(cold_4bet_spot(hand, player), c.cold_4bet_n, c.cold_4bet_opp);
}

// The same counts as tally_by_predicates in one pass over the actions, for hands whose actions
// run street by street. Every rule below is the predicate's own, settled at the action where
// the predicate's scan would return; the statistics test checks the two against each other.
void tally_in_one_pass(const Hand& hand, Name player, Counts& c) {
  // Preflop flags of the player's own actions: a call, bet or raise sets vpip, a bet or raise sets
  // raised_pf, and a fold sets folded. They decide vpip_n, pfr_n and whether he saw the flop.
  bool vpip = false, raised_pf = false, folded = false;
  // three_bet_spot, squeeze_spot, cold_4bet_spot
  int raises_by_others = 0;
  // Set only by a call from another player while exactly one raise by others has been made, so a
  // squeeze needs a raise plus at least one caller before the player acts.
  bool open_called = false;  // another player called the single raise
  Pending three_bet, squeeze, cold_4bet;
  // fold_to_three_bet_spot
  enum class Phase : uint8_t { kNoRaise, kOpened, kReRaised } phase = Phase::kNoRaise;
  Pending fold_3bet;
  // The raise sequence: cold call, call 2-bet.
  int raises = 0;
  Pending cold_call, call_2bet;
  // The preflop aggressor and the flop's first bettor.
  bool has_aggressor = false;
  Name aggressor;
  bool flop_decided = false, cbet_seen = false;
  Pending fold_cbet;
  bool player_cbet = false;

  for (const Action& a : hand.actions()) {
    const bool mine = a.player == player;
    if (a.street == Street::PREFLOP) {
      const ActionType t = a.type;
      if (mine) {
        // Uses |= so each flag stays set once any preflop action sets it.
        vpip |= t == ActionType::CALL || t == ActionType::BET || t == ActionType::RAISE;
        raised_pf |= t == ActionType::BET || t == ActionType::RAISE;
        folded |= t == ActionType::FOLD;
      }
      // A later bet or raise replaces the aggressor, so at the flop this is the last preflop
      // raiser.
      if (t == ActionType::BET || t == ActionType::RAISE) {
        has_aggressor = true;
        aggressor = a.player;
      }
      if (!mine) {
        raises_by_others += t == ActionType::RAISE;
        open_called |= t == ActionType::CALL && raises_by_others == 1;
      } else {
        // An open is a raise with no raise from others before it. For three_bet, facing exactly
        // one raise is the opportunity and raising again takes it: a call there gives {true,
        // false}.
        const bool opens = t == ActionType::RAISE && raises_by_others == 0;
        if (raises_by_others == 1)
          three_bet.settle({true, t == ActionType::RAISE});
        else if (opens)
          three_bet.settle_none();
        if (raises_by_others == 1 && open_called)
          squeeze.settle({true, t == ActionType::RAISE});
        else if (raises_by_others >= 2 || opens)
          squeeze.settle_none();
        // vpip already includes this action, so a call or raise made while fewer than two raises
        // from others stand closes the cold 4-bet spot. A check or fold there leaves it open.
        if (raises_by_others == 2)
          cold_4bet.settle({true, t == ActionType::RAISE});
        else if (raises_by_others > 2 || vpip)
          cold_4bet.settle_none();
      }
      if (!fold_3bet.decided) {
        if (phase == Phase::kNoRaise) {
          if (t == ActionType::RAISE) {
            if (mine)
              phase = Phase::kOpened;
            else
              fold_3bet.settle_none();
          }
        } else if (phase == Phase::kOpened) {
          if (t == ActionType::RAISE && !mine) phase = Phase::kReRaised;
        } else if (mine) {
          fold_3bet.settle({true, t == ActionType::FOLD});
        }
      }
      if (t == ActionType::RAISE) {
        ++raises;
      } else if (t == ActionType::CALL || t == ActionType::FOLD) {
        if (mine) {
          // Only the player's first call or fold settles these spots. With no raise yet the cold
          // call spot closes. call_2bet stays open until he calls or folds facing a raise, and
          // both are counted only if the hand had exactly one raise.
          if (raises == 0)
            cold_call.settle_none();
          else
            cold_call.settle({true, t == ActionType::CALL});
          if (raises >= 1) call_2bet.settle({true, t == ActionType::CALL});
        }
      }
      // Preflop actions stop here, so they never add to aggressive or calls.
      continue;
    }
    // After preflop: aggression, and the flop's c-bet spots.
    if (mine) {
      // Counts every street after preflop, not only the flop.
      c.aggressive += a.type == ActionType::BET || a.type == ActionType::RAISE;
      c.calls += a.type == ActionType::CALL;
    }
    if (a.street != Street::FLOP) continue;
    if (!flop_decided) {
      // The first bet, call or raise on the flop decides it; checks leave it open. The action that
      // decides it is skipped by the continue, so the c-bet itself never settles fold_cbet.
      if (a.type == ActionType::BET) {
        flop_decided = true;
        player_cbet = mine;
        cbet_seen = has_aggressor && a.player == aggressor;
      } else if (a.type == ActionType::CALL || a.type == ActionType::RAISE) {
        flop_decided = true;
      }
      continue;
    }
    // After a c-bet by the preflop aggressor, the player's next flop action settles the spot,
    // taken when it is a fold.
    if (cbet_seen && mine) fold_cbet.settle({true, a.type == ActionType::FOLD});
  }

  c.vpip_n += vpip;
  c.pfr_n += raised_pf;
  add(three_bet.result, c.three_bet_n, c.three_bet_opp);
  const bool flop_dealt = hand.streets_dealt().contains(Street::FLOP);
  // The c-bet opportunity belongs to the preflop aggressor when a flop was dealt and he had not
  // folded preflop. It is taken when he made the flop's first bet.
  if (has_aggressor && aggressor == player && flop_dealt && !folded)
    add({true, player_cbet}, c.cbet_n, c.cbet_opp);
  if (has_aggressor && aggressor != player && flop_dealt)
    add(fold_cbet.result, c.fold_cbet_n, c.fold_cbet_opp);
  // Saw the flop means the flop was dealt and the player did not fold preflop. A win is any
  // positive collection, split pots included.
  if (flop_dealt && !folded) {
    const bool won = amount_of(hand.collected_cents(), player) > 0;
    ++c.saw_flop_n;
    c.wwsf_n += won;
    if (contains(hand.showdown_players(), player)) {
      ++c.showdown_n;
      c.won_showdown_n += won;
    }
  }
  add(fold_3bet.result, c.fold_3bet_n, c.fold_3bet_opp);
  // Both statistics are defined only for hands with exactly one raise; otherwise their settled
  // results are dropped.
  if (raises == 1) {
    add(cold_call.result, c.cold_call_n, c.cold_call_opp);
    add(call_2bet.result, c.call_2bet_n, c.call_2bet_opp);
  }
  add(squeeze.result, c.squeeze_n, c.squeeze_opp);
  add(cold_4bet.result, c.cold_4bet_n, c.cold_4bet_opp);
}

// Increments hands before add_currency_hand, so a currency's latest records the count including
// this hand. bb_total grows on every hand, while net, rake and money_hands grow only on hands the
// scope counts.
void tally_impl(const Hand& hand, Name player, Counts& c, MoneyScope money) {
  ++c.hands;
  if (streets_in_order(hand.actions())) {
    tally_in_one_pass(hand, player, c);
  } else {
    tally_by_predicates(hand, player, c);
  }
  const int64_t net = net_cents(hand, player);
  c.bb_total += in_big_blinds(net, hand);
  if (money.counts(hand)) {
    const int64_t rake = rake_contribution_cents(hand, player);
    ++c.money_hands;
    c.net_cents += net;
    c.rake_cents += rake;
    CurrencyMoney& slot = add_currency_hand(c.currencies, hand.currency(), c.hands);
    slot.net_cents += net;
    slot.rake_cents += rake;
  }
}

// The size check breaks the build when a PlayerStats member is added without its row in
// kStatFields, which counts every member but money_by_currency.
static_assert(sizeof(PlayerStats) == sizeof(std::string) +
                                         sizeof(int64_t) * (kStatFields.size() - 1) +
                                         sizeof(std::vector<CurrencyMoney>),
              "every field of PlayerStats but money_by_currency has its row in kStatFields");

PlayerStats finish_impl(std::string player, const Counts& c) {
  PlayerStats s;
  // kName and kPerHand rows are filled after the loop because they do not come from a single pair
  // of counts.
  for (const StatField& f : kStatFields) {
    switch (f.kind) {
      case StatKind::kCount:
        s.*f.count = c.*f.n;
        break;
      case StatKind::kPercent:
        s.*f.value = percent(c.*f.n, c.*f.d);
        break;
      case StatKind::kRatio:
        s.*f.value = ratio(c.*f.n, c.*f.d);
        break;
      case StatKind::kName:
      case StatKind::kPerHand:
        break;  // below
    }
  }
  s.player = std::move(player);
  if (c.money_hands > 0) {
    const double hands = static_cast<double>(c.money_hands);
    // Averages over money_hands only. For example, 1234 rake cents over 100 counted hands give
    // 12.34.
    s.rake_per_hand_cents = round_half_even(static_cast<double>(c.rake_cents) / hands, 2);
  }
  // For example, a bb_total of 37.5 over 250 hands gives 37.5 × 100 / 250 = 15.0.
  if (c.hands > 0) s.bb_100 = round_half_even(c.bb_total * 100.0 / static_cast<double>(c.hands), 2);
  // Two or more currencies move the money to money_by_currency and zero the three plain money
  // fields, including the rake average just computed.
  if (c.currencies.size() > 1) {
    // The per-currency form: no sum across currencies.
    s.money_by_currency = c.currencies;
    order_currencies(s.money_by_currency);
    s.net_cents = 0;
    s.total_rake_cents = 0;
    s.rake_per_hand_cents = 0.0;
  }
  return s;
}

// The record's money over the hands of one currency alone (its other fields zero).
PlayerStats money_of(const CurrencyMoney& m) {
  // Its currencies list stays empty, so finish_impl returns the plain form, and the kCount rows
  // copy net_cents and rake_cents while rake_per_hand_cents divides by m.hands.
  Counts c;
  c.money_hands = m.hands;
  c.net_cents = m.net_cents;
  c.rake_cents = m.rake_cents;
  return finish_impl(std::string(), c);
}

// The JSON value of `f` in `s`.
nlohmann::ordered_json field_json(const PlayerStats& s, const StatField& f) {
  // Takes the value through whichever member pointer the row sets, since each StatField sets
  // exactly one.
  if (f.text != nullptr) return s.*f.text;
  if (f.count != nullptr) return s.*f.count;
  return s.*f.value;
}

}  // namespace

void tally_hand(const Hand& hand, Name player, StatCounts& counts, MoneyScope money) {
  tally_impl(hand, player, counts, money);
}

namespace {

// Every whole count of StatCounts; bb_total is its one floating sum.
constexpr int64_t StatCounts::*kWholeCounts[] = {
    &StatCounts::hands,         &StatCounts::net_cents,     &StatCounts::rake_cents,
    &StatCounts::money_hands,   &StatCounts::vpip_n,        &StatCounts::pfr_n,
    &StatCounts::three_bet_n,   &StatCounts::three_bet_opp, &StatCounts::cbet_n,
    &StatCounts::cbet_opp,      &StatCounts::fold_cbet_n,   &StatCounts::fold_cbet_opp,
    &StatCounts::aggressive,    &StatCounts::calls,         &StatCounts::saw_flop_n,
    &StatCounts::wwsf_n,        &StatCounts::showdown_n,    &StatCounts::won_showdown_n,
    &StatCounts::fold_3bet_n,   &StatCounts::fold_3bet_opp, &StatCounts::cold_call_n,
    &StatCounts::cold_call_opp, &StatCounts::call_2bet_n,   &StatCounts::call_2bet_opp,
    &StatCounts::squeeze_n,     &StatCounts::squeeze_opp,   &StatCounts::cold_4bet_n,
    &StatCounts::cold_4bet_opp,
};
static_assert(sizeof(StatCounts) == sizeof(double) + sizeof(int64_t) * std::size(kWholeCounts) +
                                        sizeof(std::vector<CurrencyMoney>),
              "every whole count of StatCounts is in kWholeCounts");

// Adds `sign` times the counts of `b` to `a`. Added counts come after a's (their latest hands
// move past a's hands); a currency left without hands is dropped.
void merge_counts(StatCounts& a, const StatCounts& b, int64_t sign) {
  // Captured before the counts are added, so each added currency's latest is shifted past a's
  // hands. For example, a with 100 hands and b's currency latest at 30 give latest 130.
  // Subtraction leaves latest unchanged.
  const int64_t offset = sign > 0 ? a.hands : 0;
  for (const CurrencyMoney& m : b.currencies) {
    auto it = std::find_if(a.currencies.begin(), a.currencies.end(),
                           [&](const CurrencyMoney& x) { return x.currency == m.currency; });
    if (it == a.currencies.end())
      it = a.currencies.insert(a.currencies.end(), CurrencyMoney{m.currency});
    it->hands += sign * m.hands;
    it->net_cents += sign * m.net_cents;
    it->rake_cents += sign * m.rake_cents;
    if (sign > 0) it->latest = offset + m.latest;
    // The erase is safe because `it` is found again on the next pass. A currency whose hands drop
    // to zero, as after -= of a sub-list, disappears.
    if (it->hands == 0) a.currencies.erase(it);
  }
  for (int64_t StatCounts::*count : kWholeCounts) a.*count += sign * (b.*count);
  // bb_total is a double sum, so adding and then subtracting it may not restore its last bits.
  a.bb_total += static_cast<double>(sign) * b.bb_total;
}

}  // namespace

StatCounts& operator+=(StatCounts& a, const StatCounts& b) {
  merge_counts(a, b, 1);
  return a;
}

StatCounts& operator-=(StatCounts& a, const StatCounts& b) {
  merge_counts(a, b, -1);
  return a;
}

PlayerStats finish_stats(std::string player, const StatCounts& counts) {
  return finish_impl(std::move(player), counts);
}

double percent(int64_t n, int64_t d) {
  // For example, percent(3, 12) gives 25.0; a zero denominator gives 0.0 instead of dividing.
  return d == 0 ? 0.0 : 100.0 * static_cast<double>(n) / static_cast<double>(d);
}

double ratio(int64_t n, int64_t d) {
  return d == 0 ? 0.0 : static_cast<double>(n) / static_cast<double>(d);
}

PlayerStats compute_player_stats(HandList hands, std::string_view player, MoneyScope money) {
  Counts c;
  // An unknown or empty name tallies nothing and returns a zeroed record that still carries the
  // player text.
  if (const std::optional<Name> name = Name::find(player); name && !name->empty()) {
    for (const Hand* h : hands)
      if (is_seated(*h, *name)) tally_impl(*h, *name, c, money);
  }
  return finish_impl(std::string(player), c);
}

std::string choose_hero(std::string_view saved, HandList hands) {
  // A saved name wins even when no hand seats it.
  if (!saved.empty()) return std::string(saved);
  for (const Hand* h : hands)
    if (!h->hero().empty()) return std::string(h->hero().str());
  return "";
}

std::vector<PlayerStats> opponent_stats(HandList hands, std::string_view hero_text,
                                        int64_t min_hands, MoneyScope money) {
  // A hero no hand carries excludes nobody.
  const Name hero = hero_text.empty() ? Name() : Name::find(hero_text).value_or(Name());
  // Every opponent gets a slot by his name's id (ids are dense and every name of the hands was
  // interned before the call).
  constexpr uint32_t kNone = UINT32_MAX;
  // Indexed by Name id, which needs the ids to be dense and below table_size.
  std::vector<uint32_t> slot_of(Name::table_size(), kNone);
  std::vector<Name> players;
  // The slot of each seat of the hands, kNone for the hero, an empty name or a name seated a
  // second time in one hand (such a hand counts once).
  std::vector<uint32_t> seat_slots;
  // Holds offsets into seat_slots: hand i's seats are seat_slots[first_seat[i]] up to first_seat[i
  // + 1], so seat k of hand i is at first_seat[i] + k.
  std::vector<uint32_t> first_seat(hands.size() + 1);
  for (size_t i = 0; i < hands.size(); ++i) {
    first_seat[i] = static_cast<uint32_t>(seat_slots.size());
    const std::span<const Seat> seats = hands[i]->seats();
    for (size_t k = 0; k < seats.size(); ++k) {
      const Name p = seats[k].player;
      bool earlier = false;
      // A quadratic scan over one hand's seats marks a repeated name so that hand is tallied once
      // for him.
      for (size_t j = 0; j < k && !earlier; ++j) earlier = seats[j].player == p;
      if (p == hero || p.empty() || earlier) {
        seat_slots.push_back(kNone);
        continue;
      }
      uint32_t& slot = slot_of[p.id()];
      if (slot == kNone) {
        slot = static_cast<uint32_t>(players.size());
        players.push_back(p);
      }
      seat_slots.push_back(slot);
    }
  }
  first_seat[hands.size()] = static_cast<uint32_t>(seat_slots.size());

  // One pass over the hands per thread, each thread counting the players of its share of the
  // slots: every player's hands are still added in list order, as compute_player_stats does.
  std::vector<Counts> counts(players.size());
  const unsigned threads =
      hands.size() >= 20000 ? std::clamp(std::thread::hardware_concurrency(), 1u, 4u) : 1;
  const auto work = [&](unsigned share) {
    for (size_t i = 0; i < hands.size(); ++i) {
      const std::span<const Seat> seats = hands[i]->seats();
      for (uint32_t k = first_seat[i]; k < first_seat[i + 1]; ++k) {
        const uint32_t slot = seat_slots[k];
        // Slot modulo threads gives each player's Counts to exactly one thread, so no Counts is
        // written by two threads. Each thread still walks the hands in list order.
        if (slot == kNone || slot % threads != share) continue;
        tally_impl(*hands[i], seats[k - first_seat[i]].player, counts[slot], money);
      }
    }
  };
  {
    // The jthreads join when this block ends, so every count is complete before the records are
    // built below.
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0);
  }
  std::vector<PlayerStats> out;
  for (size_t slot = 0; slot < players.size(); ++slot)
    if (counts[slot].hands >= min_hands)
      out.push_back(finish_impl(std::string(players[slot].str()), counts[slot]));
  // Most hands first, then names in ascending order, which keeps the output deterministic across
  // thread counts.
  std::sort(out.begin(), out.end(), [](const PlayerStats& a, const PlayerStats& b) {
    return a.hands != b.hands ? a.hands > b.hands : a.player < b.player;
  });
  return out;
}

std::vector<PositionStats> stats_by_position(HandList hands, std::string_view player,
                                             MoneyScope money) {
  std::vector<PositionStats> out;
  const std::optional<Name> name = Name::find(player);
  if (!name || name->empty()) return out;
  std::array<std::vector<const Hand*>, kSixMaxPositions.size()> by_label;
  for (const Hand* h : hands) {
    const std::string_view label = position_of(*h, *name);
    // Hands whose label is not one of the six positions, including hands without the player, are
    // skipped.
    const auto it = std::find(kSixMaxPositions.begin(), kSixMaxPositions.end(), label);
    if (it != kSixMaxPositions.end()) by_label[it - kSixMaxPositions.begin()].push_back(h);
  }
  for (size_t i = 0; i < kSixMaxPositions.size(); ++i) {
    if (!by_label[i].empty())
      out.push_back({kSixMaxPositions[i], compute_player_stats(by_label[i], player, money)});
  }
  return out;
}

nlohmann::ordered_json by_currency_json(const PlayerStats& s, const StatField& f) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const CurrencyMoney& m : s.money_by_currency)
    out[std::string(m.currency.str())] = field_json(money_of(m), f);
  return out;
}

nlohmann::ordered_json to_json(const PlayerStats& s) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  const bool per_currency = money_per_currency(s);
  for (const StatField& f : kStatFields)
    if (!per_currency || f.currency_key.empty()) out[std::string(f.key)] = field_json(s, f);
  if (per_currency) {
    for (const StatField& f : kStatFields)
      if (!f.currency_key.empty()) out[std::string(f.currency_key)] = by_currency_json(s, f);
  }
  return out;
}

}  // namespace feltwise
