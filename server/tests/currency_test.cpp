// The money currency of an answer, and money summed in one currency over a list of dollar and
// euro hands while the figures in big blinds span them all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "coach/coach.h"
#include "coach/reportcard.h"
#include "hand/parser.h"
#include "stats/currency.h"
#include "stats/filters.h"
#include "stats/series.h"
#include "stats/sessions.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// A heads-up hand at 5/10 of `currency` with Hero in the big blind, `play` after the hole cards.
std::string heads_up(int id, std::string_view currency, std::string_view stamp,
                     std::string_view play) {
  return "PokerStars Hand #" + std::to_string(id) + ": Hold'em No Limit ($0.05/$0.10 " +
         std::string(currency) + ") - " + std::string(stamp) +
         " ET\n"
         "Table 'Wezen' 6-max Seat #1 is the button\n"
         "Seat 1: Jörg ($10 in chips)\n"
         "Seat 3: Hero ($10 in chips)\n"
         "Jörg: posts small blind $0.05\n"
         "Hero: posts big blind $0.10\n"
         "*** HOLE CARDS ***\n" +
         std::string(play) + "\n\n\n";
}

// Jörg limps, Hero bets the flop and Jörg folds: Hero takes the 20-cent pot less 2 of rake
// (he nets 8 and pays 1 of the rake).
std::string hero_wins(int id, std::string_view currency, std::string_view stamp) {
  return heads_up(id, currency, stamp,
                  "Dealt to Hero [Ah Kd]\n"
                  "Jörg: calls $0.05\n"
                  "Hero: checks\n"
                  "*** FLOP *** [Qh 7d 2s]\n"
                  "Hero: bets $0.20\n"
                  "Jörg: folds\n"
                  "Uncalled bet ($0.20) returned to Hero\n"
                  "Hero collected $0.18 from pot\n"
                  "*** SUMMARY ***\n"
                  "Total pot $0.20 | Rake $0.02");
}

// Hero folds his big blind to Jörg's raise: he loses 10 cents.
std::string hero_folds(int id, std::string_view currency, std::string_view stamp) {
  return heads_up(id, currency, stamp,
                  "Dealt to Hero [7c 2d]\n"
                  "Jörg: raises $0.20 to $0.30\n"
                  "Hero: folds\n"
                  "Uncalled bet ($0.20) returned to Jörg\n"
                  "Jörg collected $0.20 from pot\n"
                  "*** SUMMARY ***\n"
                  "Total pot $0.20 | Rake $0");
}

// Hands parsed once for the whole program (names are interned for the process).
std::vector<Hand> parse(const std::string& text) {
  std::vector<Hand> hands = parse_text(text);
  EXPECT_FALSE(hands.empty());
  return hands;
}

// ---- The money currency ----

TEST(MoneyCurrency, ChosenFromTheHerosHands) {
  struct Case {
    std::string what;
    std::string hands;  // one letter a hand in list order: U dollars, E euros, G pounds
    std::string asked;
    std::string want;
    std::vector<CurrencyHands> counts;
  };
  const std::vector<Case> cases = {
      {"one currency", "UUU", "", "USD", {{"USD", 3}}},
      {"a clear majority", "EUUEU", "", "USD", {{"USD", 3}, {"EUR", 2}}},
      {"a tie goes to the latest hand's", "UEEU", "", "USD", {{"USD", 2}, {"EUR", 2}}},
      {"a tie the other way", "EUUE", "", "EUR", {{"EUR", 2}, {"USD", 2}}},
      {"three currencies", "GUEUG", "", "GBP", {{"GBP", 2}, {"USD", 2}, {"EUR", 1}}},
      {"asked, in any case", "UUE", "eur", "EUR", {{"USD", 2}, {"EUR", 1}}},
      {"asked, held by no hand", "UU", "jpy", "JPY", {{"USD", 2}}},
      {"no hands", "", "", "", {}},
  };
  for (const Case& c : cases) {
    std::string text;
    int id = 100;
    for (char k : c.hands) {
      const std::string_view currency = k == 'U' ? "USD" : k == 'E' ? "EUR" : "GBP";
      text += hero_wins(++id, currency, "2026/06/25 20:00:00");
    }
    const std::vector<Hand> hands = c.hands.empty() ? std::vector<Hand>{} : parse(text);
    const std::vector<const Hand*> refs = hand_refs(hands);
    EXPECT_EQ(money_currency(refs, "Hero", c.asked), c.want) << c.what;
    EXPECT_EQ(hero_currencies(refs, "Hero"), c.counts) << c.what;
  }
}

TEST(MoneyCurrency, WithoutHeroHandsEveryHandChooses) {
  const std::vector<Hand> hands = parse(hero_wins(1, "EUR", "2026/06/25 20:00:00") +
                                        hero_wins(2, "USD", "2026/06/25 20:01:00") +
                                        hero_wins(3, "EUR", "2026/06/25 20:02:00"));
  const std::vector<const Hand*> refs = hand_refs(hands);
  EXPECT_TRUE(hero_currencies(refs, "Nobody Seated").empty());
  EXPECT_EQ(money_currency(refs, "Nobody Seated", ""), "EUR");
  EXPECT_EQ(money_currency(refs, "", ""), "EUR");
}

TEST(MoneyScope, CountsTheHandsOfItsCurrency) {
  const std::vector<Hand> hands = parse(hero_wins(1, "EUR", "2026/06/25 20:00:00") +
                                        hero_wins(2, "USD", "2026/06/25 20:01:00"));
  const Hand& eur = hands[0];
  const Hand& usd = hands[1];
  EXPECT_TRUE(MoneyScope().counts(eur) && MoneyScope().counts(usd));
  EXPECT_TRUE(MoneyScope("").is_every());
  EXPECT_TRUE(MoneyScope("EUR").counts(eur));
  EXPECT_FALSE(MoneyScope("EUR").counts(usd));
  EXPECT_FALSE(MoneyScope("eur").counts(eur));  // compared exactly; callers upper-case
  EXPECT_FALSE(MoneyScope("a currency never read").counts(eur));
  EXPECT_EQ(currency_code("eUr"), "EUR");
}

// ---- Money in one currency, big blinds over every hand ----

// Dollar and euro hands interleaved: dollars win 8, 8 and lose 10 (rake 1, 1); euros lose 10
// and win 8 (rake 1).
class MixedHands : public ::testing::Test {
 protected:
  void SetUp() override {
    hands_ = parse(hero_wins(11, "USD", "2026/06/25 20:00:00") +
                   hero_folds(12, "EUR", "2026/06/25 20:01:00") +
                   hero_wins(13, "USD", "2026/06/25 20:02:00") +
                   hero_wins(14, "EUR", "2026/06/25 20:03:00") +
                   hero_folds(15, "USD", "2026/06/25 20:04:00"));
    for (const Hand& h : hands_) {
      all_.push_back(&h);
      if (h.currency() == "USD") usd_.push_back(&h);
    }
  }
  std::vector<Hand> hands_;
  std::vector<const Hand*> all_, usd_;
};

// `stats` with its money fields taken from `money`.
nlohmann::ordered_json with_money_of(const PlayerStats& stats, const PlayerStats& money) {
  nlohmann::ordered_json out = to_json(stats);
  const nlohmann::ordered_json m = to_json(money);
  for (const char* key : {"net_cents", "total_rake_cents", "rake_per_hand_cents"})
    out[key] = m[key];
  return out;
}

TEST_F(MixedHands, PlayerStatsCountMoneyOfOneCurrency) {
  const MoneyScope usd("USD");
  const PlayerStats got = compute_player_stats(all_, "Hero", usd);
  EXPECT_EQ(got.hands, 5);
  EXPECT_EQ(got.net_cents, 6);
  EXPECT_EQ(got.total_rake_cents, 2);
  EXPECT_EQ(got.rake_per_hand_cents, 0.67);  // 2 cents over the 3 dollar hands
  EXPECT_EQ(got.bb_100, 8.0);                // (0.8 - 1 + 0.8 + 0.8 - 1) bb over 5 hands
  EXPECT_EQ(to_json(got), with_money_of(compute_player_stats(all_, "Hero"),
                                        compute_player_stats(usd_, "Hero")));

  // The opponent's and the per-position records count the same way.
  const std::vector<PlayerStats> opponents = opponent_stats(all_, "Hero", 1, usd);
  ASSERT_EQ(opponents.size(), 1u);
  EXPECT_EQ(to_json(opponents[0]), with_money_of(compute_player_stats(all_, "Jörg"),
                                                 compute_player_stats(usd_, "Jörg")));
  for (const PositionStats& p : stats_by_position(all_, "Hero", usd))
    EXPECT_EQ(to_json(p.stats), to_json(got)) << p.position;  // every hand in the big blind

  // A currency no hand has leaves the money at zero, the rest unchanged.
  const PlayerStats none = compute_player_stats(all_, "Hero", MoneyScope("JPY"));
  EXPECT_EQ(std::make_tuple(none.net_cents, none.total_rake_cents, none.rake_per_hand_cents),
            std::make_tuple(int64_t{0}, int64_t{0}, 0.0));
  EXPECT_EQ(none.bb_100, got.bb_100);
}

TEST_F(MixedHands, CurvesMoveTheirCentsOnlyForOneCurrency) {
  const std::vector<WinningsPoint> won = winnings_curve(all_, "Hero", MoneyScope("USD"));
  const std::vector<WinningsPoint> want = {
      {1, "11", 8, 8, 0.8},   {2, "12", 0, 8, -0.2},  {3, "13", 8, 16, 0.6},
      {4, "14", 0, 16, 1.4},  {5, "15", -10, 6, 0.4},
  };
  EXPECT_EQ(won, want);
  const std::vector<RakePoint> rake = rake_curve(all_, "Hero", MoneyScope("EUR"));
  const std::vector<RakePoint> rake_want = {
      {1, "11", 0, 0, 0.1}, {2, "12", 0, 0, 0.1}, {3, "13", 0, 0, 0.2},
      {4, "14", 1, 1, 0.3}, {5, "15", 0, 1, 0.3},
  };
  EXPECT_EQ(rake, rake_want);
  const std::vector<AllInPoint> allin = allin_ev_curve(all_, "Hero", MoneyScope("EUR"));
  ASSERT_EQ(allin.size(), 5u);
  EXPECT_EQ(allin.back().cum_actual_cents, -2);  // -10 + 8
  EXPECT_EQ(allin.back().cum_adjusted_cents, -2);
  EXPECT_EQ(allin.back().cum_actual_bb, 0.4);
  // Without a currency every hand's cents count, as before.
  EXPECT_EQ(winnings_curve(all_, "Hero").back().cumulative_cents, 4);
}

TEST_F(MixedHands, SessionsSumTheirNetInOneCurrency) {
  const std::vector<Session> sessions =
      group_sessions(all_, "Hero", kSessionGapMinutes, MoneyScope("EUR"));
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].hands, 5);
  EXPECT_EQ(sessions[0].net_cents, -2);
  EXPECT_EQ(sessions[0].bb_per_100, 8.0);
  EXPECT_EQ(sessions[0].stats.net_cents, -2);
}

TEST_F(MixedHands, CoachContextNamesTheMoneyCurrency) {
  // Three dollar hands against two euro hands: the dollar net, named so.
  const std::string mixed = build_context(all_, "Hero");
  EXPECT_EQ(mixed.substr(0, mixed.find('\n')), "HERO: Hero | 5 hands | net +0.06 USD");
  std::vector<const Hand*> euros;
  for (const Hand* h : all_)
    if (h->currency() == "EUR") euros.push_back(h);
  const std::string euro = build_context(euros, "Hero");
  EXPECT_EQ(euro.substr(0, euro.find('\n')), "HERO: Hero | 2 hands | net -0.02 EUR");
}

// A session of 24 hands, one a minute, euro and dollar hands in turn (euros first); Hero wins
// two, folds two, and so on. Each currency nets 6 × 8 − 6 × 10 = −12 cents.
TEST(ReportCard, LuckAndHighlightsCountOneCurrency) {
  std::string text;
  for (int i = 0; i < 24; ++i) {
    const std::string stamp = "2026/06/25 20:" + std::string(i < 10 ? "0" : "") +
                              std::to_string(i) + ":00";
    const std::string_view currency = i % 2 == 0 ? "EUR" : "USD";
    text += i % 4 < 2 ? hero_wins(100 + i, currency, stamp) : hero_folds(100 + i, currency, stamp);
  }
  const std::vector<Hand> hands = parse(text);
  ASSERT_EQ(hands.size(), 24u);
  const std::vector<const Hand*> refs = hand_refs(hands);
  for (const std::string_view currency : {"EUR", "USD"}) {
    const std::vector<Session> sessions =
        group_sessions(refs, "Hero", kSessionGapMinutes, MoneyScope(currency));
    ASSERT_EQ(sessions.size(), 1u);
    const ReportCard card = build_report_card(sessions[0], refs, currency);
    ASSERT_TRUE(card.graded) << currency;
    EXPECT_EQ(card.net_cents, -12) << currency;
    ASSERT_TRUE(card.biggest_win && card.biggest_loss) << currency;
    const bool eur = currency == "EUR";
    // The first win and loss of the session's currency: 100 and 102 in euros, 101 and 103 in
    // dollars.
    EXPECT_EQ(card.biggest_win->hand_id, eur ? "100" : "101");
    EXPECT_EQ(card.biggest_win->description, eur ? "Won \u20ac0.08" : "Won $0.08");
    EXPECT_EQ(card.biggest_loss->hand_id, eur ? "102" : "103");
    EXPECT_EQ(card.biggest_loss->description, eur ? "Lost \u20ac0.10" : "Lost $0.10");
    EXPECT_NE(card.summary.find(eur ? "down \u20ac0.12" : "down $0.12"), std::string::npos)
        << card.summary;
  }
}

TEST_F(MixedHands, FilterKeepsTheHandsOfOneCurrency) {
  FilterQuery query;
  query.currency = "eur";
  const HandFilter filter = build_filter(query);
  EXPECT_EQ(filter.currency, "EUR");
  EXPECT_FALSE(filter.is_empty());
  std::vector<std::string> ids;
  for (const Hand* h : filter_hands(all_, "Hero", filter)) ids.emplace_back(h->hand_id());
  EXPECT_EQ(ids, (std::vector<std::string>{"12", "14"}));
  EXPECT_EQ(filter_hands(all_, "Hero", build_filter(FilterQuery{})).size(), 5u);
}

}  // namespace
}  // namespace feltwise
