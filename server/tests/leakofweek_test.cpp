// Tests of the leak of the week: the minimum sample, the weighted choice of the leak, the
// example hands (which match, their order, their descriptions), the target and note texts,
// the 6-max and full-ring bands, the recent window by numeric hand id, and the JSON form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "coach/baselines.h"
#include "coach/leakofweek.h"
#include "hand/model.h"

namespace feltwise {
namespace {

Name n(std::string_view s) { return Name::intern(s); }

constexpr Street PF = Street::PREFLOP;
constexpr Street FLOP = Street::FLOP;

// A hand built seat by seat: Hero in seat `hero_seat`, "V<seat>" in the others, the button in
// seat 1 and blinds of $0.05 and $0.10 posted by seats 2 and 3.
class Deal {
 public:
  Deal(std::string id, int hero_seat, int seats = 6, std::string stamp = "2026/03/01 12:00:00 ET") {
    b_.hand_id = std::move(id);
    b_.datetime_et = std::move(stamp);
    b_.sb_cents = 5;
    b_.bb_cents = 10;
    b_.max_seats = seats;
    b_.button_seat = 1;
    b_.hero = n("Hero");
    for (int s = 1; s <= seats; ++s)
      b_.seats.push_back(Seat{s, s == hero_seat ? n("Hero") : n("V" + std::to_string(s)), 1000});
    post(2, 5).post(3, 10);
  }
  Deal& post(int seat, int64_t cents) {
    EXPECT_TRUE(HandBuilder::add_amount(b_.posts, player(seat), cents));
    return *this;
  }
  Deal& act(int seat, Street street, ActionType type, int64_t amount = 0, int64_t to = 0) {
    b_.actions.push_back(Action{amount, to, player(seat), street, type, false});
    if (street != PF) b_.streets_dealt.insert(street);
    return *this;
  }
  Deal& fold(int seat, Street street = PF) { return act(seat, street, ActionType::FOLD); }
  Deal& collect(int seat, int64_t cents) {
    EXPECT_TRUE(HandBuilder::add_amount(b_.collected_cents, player(seat), cents));
    return *this;
  }
  Deal& button(int seat) {
    b_.button_seat = seat;
    return *this;
  }
  Deal& currency(std::string_view word) {
    b_.currency = n(word);
    return *this;
  }
  Hand build() const { return b_.build(); }

 private:
  Name player(int seat) const { return b_.seats.at(static_cast<size_t>(seat - 1)).player; }
  HandBuilder b_;
};

// The kinds of 6-max hands the fixtures are made of. Hero sits in seat 4 (EP) or 3 (BB).
// Hero opens to $0.30 and everybody folds: VPIP, PFR, +$0.15.
Hand open_raise(const std::string& id) {
  return Deal(id, 4)
      .act(4, PF, ActionType::RAISE, 20, 30)
      .fold(5)
      .fold(6)
      .fold(1)
      .fold(2)
      .fold(3)
      .collect(4, 45)
      .build();
}
// Hero limps and everybody folds: VPIP only, -$0.10.
Hand limp(const std::string& id) {
  return Deal(id, 4)
      .act(4, PF, ActionType::CALL, 10)
      .fold(5)
      .fold(6)
      .fold(1)
      .fold(2)
      .collect(3, 25)
      .build();
}
// Hero folds first in: nothing, $0.00.
Hand fold_first(const std::string& id) { return Deal(id, 4).fold(4).build(); }
// V4 opens to `to`, Hero calls in the big blind and folds to the flop c-bet: a 3-bet chance
// not taken, a c-bet faced and folded; Hero loses `to`.
Hand call_then_fold_flop(const std::string& id, int64_t to) {
  return Deal(id, 3)
      .act(4, PF, ActionType::RAISE, to - 10, to)
      .fold(5)
      .fold(6)
      .fold(1)
      .fold(2)
      .act(3, PF, ActionType::CALL, to - 10)
      .act(4, FLOP, ActionType::BET, 30)
      .fold(3, FLOP)
      .collect(4, 2 * to + 35)
      .build();
}
// V4 opens to $0.30 and Hero folds his big blind: a 3-bet chance not taken, -$0.10.
Hand fold_bb_to_open(const std::string& id) {
  return Deal(id, 3)
      .act(4, PF, ActionType::RAISE, 20, 30)
      .fold(5)
      .fold(6)
      .fold(1)
      .fold(2)
      .fold(3)
      .collect(4, 45)
      .build();
}
// V4 opens to $0.30, Hero calls in the big blind, V4 c-bets $0.30, Hero raises to $0.90 and
// V4 folds: a 3-bet chance not taken; Hero collects `collected` (he put in $1.20).
Hand call_then_raise_flop(const std::string& id, int64_t collected) {
  return Deal(id, 3)
      .act(4, PF, ActionType::RAISE, 20, 30)
      .fold(5)
      .fold(6)
      .fold(1)
      .fold(2)
      .act(3, PF, ActionType::CALL, 20)
      .act(4, FLOP, ActionType::BET, 30)
      .act(3, FLOP, ActionType::RAISE, 60, 90)
      .fold(4, FLOP)
      .collect(3, collected)
      .build();
}
// Hero calls V4's open to $0.30 in the big blind and folds to the c-bet.
Hand called_open(const std::string& id) { return call_then_fold_flop(id, 30); }
// V4 opens to $0.30, Hero 3-bets to $0.90 from the big blind and V4 folds: +$0.35.
Hand three_bet(const std::string& id, std::string stamp) {
  return Deal(id, 3, 6, std::move(stamp))
      .act(4, PF, ActionType::RAISE, 20, 30)
      .fold(5)
      .fold(6)
      .fold(1)
      .fold(2)
      .act(3, PF, ActionType::RAISE, 60, 90)
      .fold(4)
      .collect(3, 125)
      .build();
}

// 200 hands of Hero with ids `first_id`, `first_id` + 1, …: the `special` hands (made by
// callers with the ids they are given), then 30 opens, 10 limps and first-in folds. VPIP and
// PFR sit near their bands (PFR 15% is a little low), every other statistic is far off: the
// 3-bet leak (never 3-bets) wins on its weight and table place.
std::vector<Hand> leaky_sample(int first_id,
                               const std::vector<Hand (*)(const std::string&)>& special,
                               int count = 200) {
  std::vector<Hand> hands;
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(first_id + i);
    const size_t k = static_cast<size_t>(i);
    if (k < special.size())
      hands.push_back(special[k](id));
    else if (k < special.size() + 30)
      hands.push_back(open_raise(id));
    else if (k < special.size() + 40)
      hands.push_back(limp(id));
    else
      hands.push_back(fold_first(id));
  }
  return hands;
}

std::vector<std::string> ids(const LeakOfTheWeek& card) {
  std::vector<std::string> out;
  for (const LeakHand& h : card.hands) out.push_back(h.hand_id);
  return out;
}

TEST(LeakOfTheWeek, TooFewHandsNamesTheCount) {
  const std::vector<Hand> hands = leaky_sample(1, {}, 150);
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero");
  EXPECT_EQ(dump_json(to_json(card)),
            "{\"stat\":\"\",\"attr\":\"\",\"current_value\":0.0,\"band_low\":0.0,"
            "\"band_high\":0.0,\"direction\":\"\",\"severity\":0.0,\"target\":\"\","
            "\"hands\":[],\"hands_analyzed\":150,\"found\":false,"
            "\"note\":\"Only 150 hands \u2014 need 200+ for a reliable leak analysis.\"}");
  EXPECT_EQ(card.note, "Only 150 hands \u2014 need 200+ for a reliable leak analysis.");
  EXPECT_FALSE(card.found);
  EXPECT_EQ(card.hands_analyzed, 150);

  // A player who sits in none of the hands has none to analyse.
  EXPECT_EQ(build_leak_of_the_week(refs, "Nobody").note,
            "Only 0 hands \u2014 need 200+ for a reliable leak analysis.");
  // One hand short of the window's minimum.
  const std::vector<Hand> short_sample = leaky_sample(1, {}, 199);
  EXPECT_FALSE(build_leak_of_the_week(hand_refs(short_sample), "Hero").found);
}

TEST(LeakOfTheWeek, WeightedChoiceOfTheLeak) {
  // A deviation as find_deviations would list it (only the name and severity matter here).
  const auto dev = [](const char* stat, double severity) {
    return Deviation{stat, 0.0, 0.0, 1.0, "below", severity, ""};
  };
  struct Case {
    const char* what;
    std::vector<Deviation> deviations;  // worst first
    size_t want;
  };
  const Case cases[] = {
      {"W$SD 0.6 x 0.8 = 0.48 loses to VPIP 0.5 x 1.3 = 0.65",
       {dev("W$SD", 0.6), dev("VPIP", 0.5)},
       1},
      {"equal products: the first listed wins", {dev("3-Bet", 1.0), dev("Flop C-Bet", 1.0)}, 0},
      {"equal products across weights: 0.9 x 1.0 and 0.8 x 1.125",
       {dev("WTSD", 1.0), dev("W$SD", 1.125)},
       0},
      {"a lighter weight loses to a lower severity", {dev("W$SD", 1.0), dev("PFR", 0.7)}, 1},
      {"a single deviation", {dev("Aggression Factor", 0.1)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pick_leak(c.deviations, kSixmaxBaselines), c.want);
  }
  EXPECT_DOUBLE_EQ(leak_weight("fold_to_cbet_pct"), 1.1);
  EXPECT_DOUBLE_EQ(leak_weight("bb_100"), 1.0);  // a field without a weight
}

TEST(LeakOfTheWeek, ThreeBetLeakListsTheCostliestMissedChances) {
  // Missed 3-bets: losses of $0.50, three of $0.30 (ids 990, 1010, 1050), one of $0.20 and
  // two folded big blinds. The ids span 900..1099, so text order differs from number order.
  std::vector<Hand> hands = leaky_sample(900, {});
  const auto put = [&](int id, Hand h) { hands[static_cast<size_t>(id - 900)] = std::move(h); };
  put(950, call_then_fold_flop("950", 50));
  put(990, call_then_fold_flop("990", 30));
  put(1010, call_then_fold_flop("1010", 30));
  put(1050, call_then_fold_flop("1050", 30));
  put(1060, call_then_fold_flop("1060", 20));
  put(1070, fold_bb_to_open("1070"));
  put(1080, fold_bb_to_open("1080"));
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero");

  ASSERT_TRUE(card.found);
  EXPECT_EQ(card.stat, "3-Bet");
  EXPECT_EQ(card.attr, "three_bet_pct");
  EXPECT_EQ(card.direction, "below");
  EXPECT_DOUBLE_EQ(card.current_value, 0.0);
  EXPECT_DOUBLE_EQ(card.severity, 1.0);
  EXPECT_EQ(card.band_low, 6.0);
  EXPECT_EQ(card.band_high, 10.0);
  EXPECT_EQ(card.hands_analyzed, 200);
  // Biggest loss first; equal losses by id as text ("1010" < "1050" < "990").
  ASSERT_EQ(ids(card), (std::vector<std::string>{"950", "1010", "1050"}));
  EXPECT_EQ(card.hands[0],
            (LeakHand{"950", -50, "BB: didn't 3-bet, lost $0.50", "2026/03/01 12:00:00 ET"}));
  EXPECT_EQ(card.hands[1].description, "BB: didn't 3-bet, lost $0.30");
  EXPECT_EQ(card.target,
            "Get 3-Bet up to 6\u201310. reraise %; too low = exploitable/passive, too high = "
            "spewy.");
  EXPECT_EQ(card.note, "reraise %; too low = exploitable/passive, too high = spewy");
}

TEST(LeakOfTheWeek, WinningHandsFillUpWhenFewLossesMatch) {
  // Three missed 3-bets, one of them lost; ids 600..602 replace first-in folds.
  std::vector<Hand> hands = leaky_sample(500, {});
  hands[100] = call_then_raise_flop("600", 150);  // +$0.30
  hands[101] = call_then_fold_flop("601", 30);    // -$0.30
  hands[102] = call_then_raise_flop("602", 130);  // +$0.10
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero");
  ASSERT_EQ(card.stat, "3-Bet");
  ASSERT_EQ(card.direction, "below");
  ASSERT_EQ(ids(card), (std::vector<std::string>{"601", "602", "600"}));
  EXPECT_EQ(card.hands[1].net_cents, 10);
  EXPECT_EQ(card.hands[1].description, "BB: didn't 3-bet, won $0.10");
}

TEST(LeakOfTheWeek, ExampleHandsWriteTheirOwnCurrency) {
  std::vector<Hand> hands = leaky_sample(500, {});
  hands[100] = call_then_fold_flop("600", 50);  // -$0.50
  // The same missed 3-bet at a euro and at a pound table.
  const auto at = [](std::string_view currency, std::string id, int64_t to) {
    return Deal(std::move(id), 3)
        .currency(currency)
        .act(4, PF, ActionType::RAISE, to - 10, to)
        .fold(5)
        .fold(6)
        .fold(1)
        .fold(2)
        .act(3, PF, ActionType::CALL, to - 10)
        .act(4, FLOP, ActionType::BET, 30)
        .fold(3, FLOP)
        .collect(4, 2 * to + 35)
        .build();
  };
  hands[101] = at("EUR", "601", 40);
  hands[102] = at("GBP", "602", 30);
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero");
  ASSERT_EQ(card.stat, "3-Bet");
  ASSERT_EQ(ids(card), (std::vector<std::string>{"600", "601", "602"}));
  EXPECT_EQ(card.hands[0].description, "BB: didn't 3-bet, lost $0.50");
  EXPECT_EQ(card.hands[1].description, "BB: didn't 3-bet, lost \u20ac0.40");
  EXPECT_EQ(card.hands[2].description, "BB: didn't 3-bet, lost \u00a30.30");
}

TEST(LeakOfTheWeek, LeakWithoutExampleHandsExtendsTheNote) {
  // Hero never faces a raise: the 3-bet leak has no hand in which he missed one.
  const std::vector<Hand> hands = leaky_sample(1, {});
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero");
  EXPECT_TRUE(card.found);
  EXPECT_EQ(card.stat, "3-Bet");
  EXPECT_TRUE(card.hands.empty());
  EXPECT_EQ(card.note,
            "reraise %; too low = exploitable/passive, too high = spewy No example hands found "
            "for this leak pattern in your recent session \u2014 focus on the target instead.");
}

TEST(LeakOfTheWeek, FullRingVpipLeakDescribesFoldsAndCheckedOptions) {
  // Nine seats: Hero never puts money in voluntarily. His costliest hands: a dead $0.20 post
  // at a table whose button seat is empty (no position), a big blind checked and then given up
  // on the flop, and a folded small blind.
  std::vector<Hand> hands;
  for (int i = 0; i < 200; ++i) hands.push_back(Deal(std::to_string(i + 1), 4, 9).fold(4).build());
  hands[0] = Deal("1", 4, 9).button(10).post(4, 20).fold(4).build();
  hands[1] = Deal("2", 3, 9)
                 .act(4, PF, ActionType::CALL, 10)
                 .fold(5)
                 .fold(6)
                 .fold(7)
                 .fold(8)
                 .fold(9)
                 .fold(1)
                 .fold(2)
                 .act(3, PF, ActionType::CHECK)
                 .act(4, FLOP, ActionType::BET, 20)
                 .fold(3, FLOP)
                 .collect(4, 25)
                 .build();
  hands[2] = Deal("3", 2, 9)
                 .fold(4)
                 .fold(5)
                 .fold(6)
                 .fold(7)
                 .fold(8)
                 .fold(9)
                 .fold(1)
                 .fold(2)
                 .collect(3, 15)
                 .build();
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero");

  ASSERT_TRUE(card.found);
  EXPECT_EQ(card.stat, "VPIP");
  EXPECT_EQ(card.attr, "vpip_pct");
  EXPECT_EQ(card.band_low, 14.0);
  EXPECT_EQ(card.band_high, 20.0);
  EXPECT_EQ(card.target,
            "Get VPIP up to 14\u201320. hands played; FR is tighter than 6max \u2014 fewer "
            "playable hands.");
  ASSERT_EQ(card.hands.size(), 3u);
  EXPECT_EQ(card.hands[0].description, "\u2014: folded preflop, lost $0.20");
  EXPECT_EQ(card.hands[1].description, "BB: folded preflop, lost $0.10");
  EXPECT_EQ(card.hands[2].description, "SB: folded preflop, lost $0.05");
}

TEST(LeakOfTheWeek, TooLooseSixMaxAndJsonForm) {
  // Hero opens every hand: VPIP 100 "above"; every example won $0.15, so ids order as text.
  std::vector<Hand> hands;
  for (int i = 1; i <= 200; ++i) hands.push_back(open_raise(std::to_string(i)));
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero");
  EXPECT_EQ(dump_json(to_json(card)),
            "{\"stat\":\"VPIP\",\"attr\":\"vpip_pct\",\"current_value\":100.0,"
            "\"band_low\":20.0,\"band_high\":26.0,\"direction\":\"above\",\"severity\":1.0,"
            "\"target\":\"Get VPIP down to 20\u201326. hands played; too low = nitty/missing "
            "value, too high = loose.\",\"hands\":["
            "{\"hand_id\":\"1\",\"net_cents\":15,\"description\":\"EP: played preflop, won "
            "$0.15\",\"datetime_et\":\"2026/03/01 12:00:00 ET\"},"
            "{\"hand_id\":\"10\",\"net_cents\":15,\"description\":\"EP: played preflop, won "
            "$0.15\",\"datetime_et\":\"2026/03/01 12:00:00 ET\"},"
            "{\"hand_id\":\"100\",\"net_cents\":15,\"description\":\"EP: played preflop, won "
            "$0.15\",\"datetime_et\":\"2026/03/01 12:00:00 ET\"}],"
            "\"hands_analyzed\":200,\"found\":true,\"note\":\"hands played; too low = "
            "nitty/missing value, too high = loose\"}");
}

TEST(LeakOfTheWeek, RecentHandsAreTheLastByNumericHandId) {
  // The sample (ids 1000..1199, early stamps) and 50 hands in which Hero 3-bets (ids 100..149,
  // listed last, stamped later). Only numeric id order leaves the 3-bets out of the last 200:
  // list order, stamp order and id text order ("149" > "1199") would all take some in.
  std::vector<Hand> hands = leaky_sample(1000, {called_open});
  for (int i = 0; i < 50; ++i)
    hands.push_back(three_bet(std::to_string(100 + i), "2026/03/02 12:00:00 ET"));
  const auto refs = hand_refs(hands);
  const LeakOfTheWeek card = build_leak_of_the_week(refs, "Hero", 200);
  EXPECT_EQ(card.hands_analyzed, 200);
  EXPECT_EQ(card.stat, "3-Bet");
  EXPECT_DOUBLE_EQ(card.current_value, 0.0);
  EXPECT_EQ(ids(card), (std::vector<std::string>{"1000"}));

  // The whole list, with the default window, counts all 250 hands.
  EXPECT_EQ(build_leak_of_the_week(refs, "Hero").hands_analyzed, 250);
}

}  // namespace
}  // namespace feltwise
