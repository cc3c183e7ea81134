// The money currency of an answer, and money summed in one currency over a list of dollar and
// euro hands while the figures in big blinds span them all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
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
    hands_ = parse(
        hero_wins(11, "USD", "2026/06/25 20:00:00") + hero_folds(12, "EUR", "2026/06/25 20:01:00") +
        hero_wins(13, "USD", "2026/06/25 20:02:00") + hero_wins(14, "EUR", "2026/06/25 20:03:00") +
        hero_folds(15, "USD", "2026/06/25 20:04:00"));
    for (const Hand& h : hands_) {
      all_.push_back(&h);
      if (h.currency() == "USD") usd_.push_back(&h);
    }
  }
  std::vector<Hand> hands_;
  std::vector<const Hand*> all_, usd_;
};

// `stats` with its money taken from `money`.
nlohmann::ordered_json with_money_of(PlayerStats stats, const PlayerStats& money) {
  stats.net_cents = money.net_cents;
  stats.total_rake_cents = money.total_rake_cents;
  stats.rake_per_hand_cents = money.rake_per_hand_cents;
  stats.money_by_currency = money.money_by_currency;
  return to_json(stats);
}

TEST_F(MixedHands, PlayerStatsCountMoneyOfOneCurrency) {
  const MoneyScope usd("USD");
  const PlayerStats got = compute_player_stats(all_, "Hero", usd);
  EXPECT_EQ(got.hands, 5);
  EXPECT_EQ(got.net_cents, 6);
  EXPECT_EQ(got.total_rake_cents, 2);
  EXPECT_EQ(got.rake_per_hand_cents, 0.67);  // 2 cents over the 3 dollar hands
  EXPECT_EQ(got.bb_100, 8.0);                // (0.8 - 1 + 0.8 + 0.8 - 1) bb over 5 hands
  EXPECT_EQ(to_json(got),
            with_money_of(compute_player_stats(all_, "Hero"), compute_player_stats(usd_, "Hero")));

  // The opponent's and the per-position records count the same way.
  const std::vector<PlayerStats> opponents = opponent_stats(all_, "Hero", 1, usd);
  ASSERT_EQ(opponents.size(), 1u);
  EXPECT_EQ(to_json(opponents[0]),
            with_money_of(compute_player_stats(all_, "Jörg"), compute_player_stats(usd_, "Jörg")));
  for (const PositionStats& p : stats_by_position(all_, "Hero", usd))
    EXPECT_EQ(to_json(p.stats), to_json(got)) << p.position;  // every hand in the big blind

  // A currency no hand has leaves the money at zero, the rest unchanged.
  const PlayerStats none = compute_player_stats(all_, "Hero", MoneyScope("JPY"));
  EXPECT_EQ(std::make_tuple(none.net_cents, none.total_rake_cents, none.rake_per_hand_cents),
            std::make_tuple(int64_t{0}, int64_t{0}, 0.0));
  EXPECT_EQ(none.bb_100, got.bb_100);
}

// ---- Money per currency when no currency is chosen ----

// The keys of the record's JSON form in order, and its money keys' values as JSON text.
struct MoneyForm {
  std::vector<std::string> keys;
  std::string money;
};
MoneyForm money_form(const PlayerStats& stats) {
  MoneyForm out;
  nlohmann::ordered_json money = nlohmann::ordered_json::object();
  const nlohmann::ordered_json record = to_json(stats);
  for (const auto& [key, value] : record.items()) {
    out.keys.push_back(key);
    for (const StatField& f : kStatFields)
      if (!f.currency_key.empty() && (key == f.key || key == f.currency_key)) money[key] = value;
  }
  out.money = dump_json(money);
  return out;
}

// The record's keys: every field's, or in the per-currency form the money fields' moved to the
// end under their per-currency keys.
std::vector<std::string> record_keys(bool per_currency) {
  std::vector<std::string> keys;
  for (const StatField& f : kStatFields)
    if (!per_currency || f.currency_key.empty()) keys.emplace_back(f.key);
  if (per_currency) {
    keys.insert(keys.end(), {"net_cents_by_currency", "total_rake_cents_by_currency",
                             "rake_per_hand_cents_by_currency"});
  }
  return keys;
}

// Hero wins 8 (rake 1) in a "W" hand and loses 10 (rake 0) in an "F" hand, Jörg the other way
// round: -10 (rake 1) and +10. Two dollar hands and one euro hand, and variations.
TEST(MoneyByCurrency, RecordsKeepEachCurrencysMoney) {
  struct Case {
    std::string what;
    std::string hands;  // per hand its play (W or F) and currency (U or E), "WU FE …"
    std::string player;
    std::string scope;  // the chosen currency, "" for every hand's
    std::string money;  // the money keys of the JSON form
  };
  const std::vector<Case> cases = {
      {"two currencies, most hands first", "WU WE FU", "Hero", "",
       R"({"net_cents_by_currency":{"USD":-2,"EUR":8},"total_rake_cents_by_currency":)"
       R"({"USD":1,"EUR":1},"rake_per_hand_cents_by_currency":{"USD":0.5,"EUR":1.0}})"},
      {"the opponent's record", "WU WE FU", "Jörg", "",
       R"({"net_cents_by_currency":{"USD":0,"EUR":-10},"total_rake_cents_by_currency":)"
       R"({"USD":1,"EUR":1},"rake_per_hand_cents_by_currency":{"USD":0.5,"EUR":1.0}})"},
      {"a chosen currency keeps the plain keys", "WU WE FU", "Hero", "EUR",
       R"({"net_cents":8,"total_rake_cents":1,"rake_per_hand_cents":1.0})"},
      {"the other currency", "WU WE FU", "Hero", "USD",
       R"({"net_cents":-2,"total_rake_cents":1,"rake_per_hand_cents":0.5})"},
      {"one currency keeps the plain keys", "WU FU", "Hero", "",
       R"({"net_cents":-2,"total_rake_cents":1,"rake_per_hand_cents":0.5})"},
      {"equal counts: the latest hand's currency first", "WE FU", "Hero", "",
       R"({"net_cents_by_currency":{"USD":-10,"EUR":8},"total_rake_cents_by_currency":)"
       R"({"USD":0,"EUR":1},"rake_per_hand_cents_by_currency":{"USD":0.0,"EUR":1.0}})"},
      {"equal counts the other way", "FU WE", "Hero", "",
       R"({"net_cents_by_currency":{"EUR":8,"USD":-10},"total_rake_cents_by_currency":)"
       R"({"EUR":1,"USD":0},"rake_per_hand_cents_by_currency":{"EUR":1.0,"USD":0.0}})"},
  };
  int id = 300;
  for (const Case& c : cases) {
    std::string text;
    for (size_t i = 0; i + 1 < c.hands.size(); i += 3) {
      const std::string_view currency = c.hands[i + 1] == 'U' ? "USD" : "EUR";
      const std::string stamp = "2026/06/26 20:0" + std::to_string(i / 3) + ":00";
      text +=
          c.hands[i] == 'W' ? hero_wins(++id, currency, stamp) : hero_folds(++id, currency, stamp);
    }
    const std::vector<Hand> hands = parse(text);
    const std::vector<const Hand*> refs = hand_refs(hands);
    const MoneyScope scope(c.scope);
    const PlayerStats stats = compute_player_stats(refs, c.player, scope);
    const bool per_currency = c.money.find("_by_currency") != std::string::npos;
    const MoneyForm form = money_form(stats);
    EXPECT_EQ(form.keys, record_keys(per_currency)) << c.what;
    EXPECT_EQ(form.money, c.money) << c.what;
    EXPECT_EQ(money_per_currency(stats), per_currency) << c.what;
    if (per_currency) {  // no sum across currencies is left in the record
      EXPECT_EQ(std::make_tuple(stats.net_cents, stats.total_rake_cents, stats.rake_per_hand_cents),
                std::make_tuple(int64_t{0}, int64_t{0}, 0.0))
          << c.what;
    }
    // The other producers give the same record: the opponents' list, the positions (every
    // hand of the player is at one position), and the counts tallied hand by hand or added.
    if (c.player == "Jörg") {
      const std::vector<PlayerStats> opponents = opponent_stats(refs, "Hero", 1, scope);
      ASSERT_EQ(opponents.size(), 1u) << c.what;
      EXPECT_EQ(opponents[0], stats) << c.what;
    }
    const std::vector<PositionStats> positions = stats_by_position(refs, c.player, scope);
    ASSERT_EQ(positions.size(), 1u) << c.what;
    EXPECT_EQ(positions[0].stats, stats) << c.what;
    const Name name = Name::intern(c.player);
    StatCounts one_by_one, added;
    for (const Hand* h : refs) {
      tally_hand(*h, name, one_by_one, scope);
      StatCounts alone;
      tally_hand(*h, name, alone, scope);
      added += alone;
    }
    EXPECT_EQ(finish_stats(c.player, one_by_one), stats) << c.what;
    EXPECT_EQ(finish_stats(c.player, added), stats) << c.what;
  }
}

TEST(MoneyByCurrency, SessionsKeepEachCurrencysNet) {
  const std::vector<Hand> hands = parse(
      hero_wins(401, "USD", "2026/06/27 20:00:00") + hero_wins(402, "EUR", "2026/06/27 20:01:00") +
      hero_folds(403, "USD", "2026/06/27 20:02:00") + hero_wins(404, "USD", "2026/06/27 23:00:00"));
  const std::vector<const Hand*> refs = hand_refs(hands);
  // Every hand's money: the first session is in two currencies, the second in one.
  const std::vector<Session> every = group_sessions(refs, "Hero");
  ASSERT_EQ(every.size(), 2u);
  EXPECT_EQ(dump_json(to_json(every[0], false)),
            R"({"index":1,"started":"2026/06/27 20:00:00 ET","ended":"2026/06/27 20:02:00 ET",)"
            R"("hands":3,"bb_per_100":20.0,"net_cents_by_currency":{"USD":-2,"EUR":8}})");
  EXPECT_EQ(every[0].net_cents, 0);
  const nlohmann::ordered_json with_stats = to_json(every[0]);
  std::vector<std::string> keys;
  for (const auto& [key, value] : with_stats.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"index", "started", "ended", "hands", "bb_per_100",
                                            "stats", "net_cents_by_currency"}));
  EXPECT_TRUE(with_stats["stats"].contains("net_cents_by_currency"));
  EXPECT_EQ(dump_json(to_json(every[1], false)),
            R"({"index":2,"started":"2026/06/27 23:00:00 ET","ended":"2026/06/27 23:00:00 ET",)"
            R"("hands":1,"net_cents":8,"bb_per_100":80.0,"currency":"USD"})");
  // A chosen currency: the plain key, that currency's net.
  const std::vector<Session> dollars =
      group_sessions(refs, "Hero", kSessionGapMinutes, MoneyScope("USD"));
  ASSERT_EQ(dollars.size(), 2u);
  EXPECT_EQ(dump_json(to_json(dollars[0], false)),
            R"({"index":1,"started":"2026/06/27 20:00:00 ET","ended":"2026/06/27 20:02:00 ET",)"
            R"("hands":3,"net_cents":-2,"bb_per_100":20.0,"currency":"USD"})");
}

TEST_F(MixedHands, CurvesMoveTheirCentsOnlyForOneCurrency) {
  const std::vector<WinningsPoint> won = winnings_curve(all_, "Hero", MoneyScope("USD"));
  const std::vector<WinningsPoint> want = {
      {1, "11", 8, 8, 0.8},  {2, "12", 0, 8, -0.2},  {3, "13", 8, 16, 0.6},
      {4, "14", 0, 16, 1.4}, {5, "15", -10, 6, 0.4},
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
    const std::string stamp =
        "2026/06/25 20:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00";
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
