// currency: which hands' money a sum of cents takes in, and which currency an answer's money
// is in.
//
// Hands of several currencies (dollar, euro and pound tables) may be stored side by side.
// Figures in big blinds (percentages, counts, bb/100) span every hand whatever its currency; a
// sum of cents takes in only the hands of one currency, so that euros are never added to
// dollars. MoneyScope is that one rule, and every function that sums cents takes one; its
// default lets every hand's money count, as a list of one currency needs.
//
// Threading: MoneyScope is a plain value; the functions are pure and thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

// Which hands' money counts: every hand's, or only that of the hands of one currency.
class MoneyScope {
 public:
  // Every hand's money counts.
  MoneyScope() = default;
  // Only the money of the hands whose currency is `currency` (compared exactly) counts; ""
  // means every hand's. A currency no hand was ever read with leaves no hand's money counted.
  explicit MoneyScope(std::string_view currency);

  // Whether the money of `hand` counts.
  bool counts(const Hand& hand) const { return id_ == kEvery || hand.currency().id() == id_; }
  // Whether every hand's money counts.
  bool is_every() const { return id_ == kEvery; }

 private:
  static constexpr uint32_t kEvery = UINT32_MAX;       // no currency chosen
  static constexpr uint32_t kNoHand = UINT32_MAX - 1;  // a currency no hand carries
  uint32_t id_ = kEvery;  // the chosen currency's Name id, or one of the two above
};

// A currency code as the hands carry it: `text` with its ASCII letters upper-cased ("eur"
// gives "EUR").
std::string currency_code(std::string_view text);

// One currency of a player's hands and his number of hands in it.
struct CurrencyHands {
  std::string currency;
  int64_t hands = 0;
  friend bool operator==(const CurrencyHands&, const CurrencyHands&) = default;
};

// One currency's money among hands of several currencies: its hands, where its latest hand
// lies along their list, and its sums of cents.
struct CurrencyMoney {
  Name currency;
  int64_t hands = 0;
  int64_t latest = 0;  // a position along the list of its latest hand (later is larger)
  int64_t net_cents = 0;
  int64_t rake_cents = 0;
  friend bool operator==(const CurrencyMoney&, const CurrencyMoney&) = default;
};

// The slot of `currency` in `money` (added at the end when missing), with one more hand, its
// latest at `position`. A look-up among the few currencies seen so far.
CurrencyMoney& add_currency_hand(std::vector<CurrencyMoney>& money, Name currency,
                                 int64_t position);

// Orders `money` as hero_currencies orders currencies: most hands first, equal counts by their
// latest hand (the later first).
void order_currencies(std::vector<CurrencyMoney>& money);

// The currencies of the hands `hero` is seated in, with his number of hands in each: most
// hands first, equal counts ordered by their latest hand in list order (the currency of the
// last hand of the list first). Empty when he is seated in none.
std::vector<CurrencyHands> hero_currencies(HandList hands, std::string_view hero);

// The currency an answer's money is in: `asked` as a currency code when it is not empty; else
// the first of hero_currencies (the hero's most-played currency, a tie going to the currency
// of his latest hand); else, when the hero is seated in no hand, the same choice over every
// hand of the list; "" for an empty list.
std::string money_currency(HandList hands, std::string_view hero, std::string_view asked = "");

// The scope of the hero's most-played currency (money_currency without an asked one), for the
// sums that offer no choice of currency (the coach's texts, progress, report cards).
MoneyScope hero_money(HandList hands, std::string_view hero);

// money_currency with the hero's currencies already counted: `hero_counts` is hero_currencies
// of `hands` for him, as a caller that keeps it between answers has it.
std::string money_currency(const std::vector<CurrencyHands>& hero_counts, HandList hands,
                           std::string_view asked);

}  // namespace feltwise
