#include "stats/currency.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace feltwise {
namespace {

// The currencies of the hands `pass` keeps, most hands first, equal counts by their latest
// hand in list order (latest first).
template <typename Pass>
std::vector<CurrencyHands> count_currencies(HandList hands, Pass pass) {
  struct Count {
    Name currency;
    int64_t hands = 0;
    size_t latest = 0;  // position in the list of the currency's last hand
  };
  std::vector<Count> counts;
  std::unordered_map<uint32_t, size_t> slot_of;  // Name id -> index in counts
  for (size_t i = 0; i < hands.size(); ++i) {
    const Hand& h = *hands[i];
    if (!pass(h)) continue;
    const auto [it, added] = slot_of.try_emplace(h.currency().id(), counts.size());
    if (added) counts.push_back({h.currency()});
    Count& c = counts[it->second];
    ++c.hands;
    c.latest = i;
  }
  std::sort(counts.begin(), counts.end(), [](const Count& a, const Count& b) {
    return a.hands != b.hands ? a.hands > b.hands : a.latest > b.latest;
  });
  std::vector<CurrencyHands> out;
  out.reserve(counts.size());
  for (const Count& c : counts) out.push_back({std::string(c.currency.str()), c.hands});
  return out;
}

}  // namespace

MoneyScope::MoneyScope(std::string_view currency) {
  if (currency.empty()) return;
  const std::optional<Name> name = Name::find(currency);
  id_ = name ? name->id() : kNoHand;
}

std::string currency_code(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::vector<CurrencyHands> hero_currencies(HandList hands, std::string_view hero) {
  const std::optional<Name> name = hero.empty() ? std::nullopt : Name::find(hero);
  if (!name) return {};
  return count_currencies(hands, [&](const Hand& h) { return is_seated(h, *name); });
}

std::string money_currency(HandList hands, std::string_view hero, std::string_view asked) {
  if (!asked.empty()) return currency_code(asked);
  return money_currency(hero_currencies(hands, hero), hands, asked);
}

std::string money_currency(const std::vector<CurrencyHands>& hero_counts, HandList hands,
                           std::string_view asked) {
  if (!asked.empty()) return currency_code(asked);
  if (!hero_counts.empty()) return hero_counts.front().currency;
  const std::vector<CurrencyHands> counts =
      count_currencies(hands, [](const Hand&) { return true; });
  return counts.empty() ? std::string() : counts.front().currency;
}

MoneyScope hero_money(HandList hands, std::string_view hero) {
  return MoneyScope(money_currency(hands, hero));
}

}  // namespace feltwise
