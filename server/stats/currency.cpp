/*
 * Counts a list's hands per currency and picks the currency in which money answers are given.
 * add_currency_hand keeps each currency's count and its latest index, order_currencies ranks
 * currencies by count and then by recency, and count_currencies joins the two under a filter.
 * money_currency takes the asked code first, then the hero's top currency, then the top currency
 * over every hand.
 */
#include "stats/currency.h"

#include <algorithm>
#include <optional>

namespace feltwise {
namespace {

// The currencies of the hands `pass` keeps, in hero_currencies order.
template <typename Pass>
std::vector<CurrencyHands> count_currencies(HandList hands, Pass pass) {
  // Worked example: for USD, EUR, USD, EUR both counts are 2, the latest positions are 2 and 3, so
  // EUR comes first.
  std::vector<CurrencyMoney> counts;
  for (size_t i = 0; i < hands.size(); ++i) {
    const Hand& h = *hands[i];
    if (pass(h)) add_currency_hand(counts, h.currency(), static_cast<int64_t>(i));
  }
  order_currencies(counts);
  std::vector<CurrencyHands> out;
  out.reserve(counts.size());
  for (const CurrencyMoney& c : counts) out.push_back({std::string(c.currency.str()), c.hands});
  return out;
}

}  // namespace

// A linear look-up among the few currencies seen. The returned reference lasts only until the
// vector's next insertion.
CurrencyMoney& add_currency_hand(std::vector<CurrencyMoney>& money, Name currency,
                                 int64_t position) {
  auto it = std::find_if(money.begin(), money.end(),
                         [&](const CurrencyMoney& m) { return m.currency == currency; });
  // A new slot starts with zero hands and zero sums, and the line below raises its count to one.
  if (it == money.end()) it = money.insert(money.end(), CurrencyMoney{currency});
  ++it->hands;
  // The position is overwritten, not compared, so callers must pass rising positions for it to
  // mean the latest hand.
  it->latest = position;
  return *it;
}

void order_currencies(std::vector<CurrencyMoney>& money) {
  std::sort(money.begin(), money.end(), [](const CurrencyMoney& a, const CurrencyMoney& b) {
    return a.hands != b.hands ? a.hands > b.hands : a.latest > b.latest;
  });
}

// An empty code keeps kEvery. A code that Name has never seen gets kNoHand, so counts() matches no
// hand.
MoneyScope::MoneyScope(std::string_view currency) {
  if (currency.empty()) return;
  const std::optional<Name> name = Name::find(currency);
  id_ = name ? name->id() : kNoHand;
}

// Only the ASCII letters a to z change; nothing is trimmed.
std::string currency_code(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// An empty or unknown hero gives an empty list without scanning the hands.
std::vector<CurrencyHands> hero_currencies(HandList hands, std::string_view hero) {
  const std::optional<Name> name = hero.empty() ? std::nullopt : Name::find(hero);
  if (!name) return {};
  return count_currencies(hands, [&](const Hand& h) { return is_seated(h, *name); });
}

// An asked code returns at once, so the hero's currencies are not counted at all.
std::string money_currency(HandList hands, std::string_view hero, std::string_view asked) {
  if (!asked.empty()) return currency_code(asked);
  return money_currency(hero_currencies(hands, hero), hands, asked);
}

std::string money_currency(const std::vector<CurrencyHands>& hero_counts, HandList hands,
                           std::string_view asked) {
  if (!asked.empty()) return currency_code(asked);
  if (!hero_counts.empty()) return hero_counts.front().currency;
  // The fallback counts every hand of the list, and an empty list gives "".
  const std::vector<CurrencyHands> counts =
      count_currencies(hands, [](const Hand&) { return true; });
  return counts.empty() ? std::string() : counts.front().currency;
}

// With no asked code, an empty list gives "", and "" makes a scope in which every hand's money
// counts.
MoneyScope hero_money(HandList hands, std::string_view hero) {
  return MoneyScope(money_currency(hands, hero));
}

}  // namespace feltwise
