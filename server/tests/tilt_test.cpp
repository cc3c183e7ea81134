// Tests of tilt detection: comparing two groups (threshold, rounding, direction, order), the
// late-session lens (blocks, thirds, short sessions, stamps whose hours lack a leading zero),
// the post-loss lens (windows, overlaps, the end of the list, order of play), detect's order,
// the live signal and the records' JSON forms. AI notes are tested in tilt_ai_test.
#include "coach/tilt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

Name n(std::string_view text) { return Name::intern(text); }

constexpr int64_t kBb = 100;  // cents

// A stamp as the client writes it, hours without a leading zero: `seconds` after
// 2026/06/01 0:00:00 (within the month).
std::string stamp_at(int64_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "2026/06/%02d %d:%02d:%02d ET",
                static_cast<int>(1 + seconds / 86400), static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

constexpr int64_t kHour = 3600;

// One hand of Hero against Villain at a big blind of $1, by letter:
//   'f' Hero folds first;  'r' Hero raises, Villain folds;  'c' Villain raises, Hero calls;
//   'F' / 'C' / 'b' as 'c', then on the flop Villain c-bets and Hero folds / Villain c-bets
//   and Hero calls / Hero bets first;
//   losses (booked as Hero's ante, so that they move no statistic): 'L' a call losing 20 big
//   blinds, 'B' a call losing 25, 'k' a call losing 24.99, 'l' a fold losing 19.99, 'z' a fold
//   losing $1000 in a hand without a big blind.
Hand play_hand(char play, int64_t id, const std::string& stamp) {
  const Name hero = n("Hero");
  const Name villain = n("Villain");
  HandBuilder b;
  b.hand_id = std::to_string(id);
  b.bb_cents = play == 'z' ? 0 : kBb;
  b.sb_cents = b.bb_cents / 2;
  b.datetime_et = stamp;
  b.max_seats = 6;
  b.button_seat = 1;
  b.seats = {Seat{1, hero, 100000}, Seat{2, villain, 100000}};
  b.hero = hero;
  auto act = [&](Name who, Street street, ActionType type) {
    b.actions.push_back(Action{.player = who, .street = street, .type = type});
  };
  switch (play) {
    case 'f':
    case 'l':
    case 'z':
      act(hero, Street::PREFLOP, ActionType::FOLD);
      break;
    case 'r':
      act(hero, Street::PREFLOP, ActionType::RAISE);
      act(villain, Street::PREFLOP, ActionType::FOLD);
      break;
    default:
      act(villain, Street::PREFLOP, ActionType::RAISE);
      act(hero, Street::PREFLOP, ActionType::CALL);
      break;
  }
  if (play == 'F' || play == 'C' || play == 'b') {
    b.streets_dealt.insert(Street::PREFLOP);
    b.streets_dealt.insert(Street::FLOP);
    if (play == 'b') {
      act(hero, Street::FLOP, ActionType::BET);
      act(villain, Street::FLOP, ActionType::FOLD);
    } else {
      act(villain, Street::FLOP, ActionType::BET);
      act(hero, Street::FLOP, play == 'F' ? ActionType::FOLD : ActionType::CALL);
    }
  }
  int64_t loss = 0;
  switch (play) {
    case 'L':
      loss = 20 * kBb;
      break;
    case 'B':
      loss = 25 * kBb;
      break;
    case 'k':
      loss = 25 * kBb - 1;
      break;
    case 'l':
      loss = 20 * kBb - 1;
      break;
    case 'z':
      loss = 100000;
      break;
    default:
      break;
  }
  if (loss > 0) {
    EXPECT_TRUE(HandBuilder::add_amount(b.antes, hero, loss));
  }
  return b.build();
}

// Hands in the order added, with rising hand ids.
class Timeline {
 public:
  // Adds one hand per letter of `plays`, the first at `start` seconds and each next `step`
  // seconds later.
  Timeline& add(std::string_view plays, int64_t start, int64_t step = 30) {
    for (char p : plays) {
      hands_.push_back(play_hand(p, next_id_++, stamp_at(start)));
      start += step;
    }
    return *this;
  }
  // Adds one hand stamped exactly `stamp`.
  Timeline& add_at(char play, const std::string& stamp) {
    hands_.push_back(play_hand(play, next_id_++, stamp));
    return *this;
  }
  std::vector<const Hand*> refs() const { return hand_refs(hands_); }
  std::vector<const Hand*> reversed() const {
    std::vector<const Hand*> r = refs();
    std::reverse(r.begin(), r.end());
    return r;
  }

 private:
  std::vector<Hand> hands_;
  int64_t next_id_ = 1000;
};

std::string repeat(char play, size_t count) { return std::string(count, play); }

std::string json_of(const std::optional<TiltReport>& report) {
  return report ? dump_json(to_json(*report)) : "none";
}

// ---------------------------------------------------------------------------------------------
// Comparing two groups

PlayerStats stats_with(double vpip, double pfr, double cbet, double three_bet, double fold_cbet) {
  PlayerStats s;
  s.vpip_pct = vpip;
  s.pfr_pct = pfr;
  s.cbet_flop_pct = cbet;
  s.three_bet_pct = three_bet;
  s.fold_to_cbet_pct = fold_cbet;
  return s;
}

TEST(CompareGroups, ThresholdDirectionRoundingAndOrder) {
  const PlayerStats base = stats_with(20.0, 15.0, 60.0, 6.0, 50.0);
  struct Case {
    const char* name;
    PlayerStats suspect;
    std::vector<Drift> want;
  };
  const std::vector<Case> cases = {
      {"no shift", base, {}},
      // 3.96 rounds to 4.0, but the unrounded shift decides.
      {"just under the threshold", stats_with(23.96, 15.0, 60.0, 6.0, 46.04), {}},
      {"exactly the threshold",
       stats_with(24.0, 11.0, 60.0, 6.0, 50.0),
       {{"VPIP", 20.0, 24.0, 4.0, true}, {"PFR", 15.0, 11.0, -4.0, false}}},
      {"fold to c-bet drop is looser, VPIP drop tighter",
       stats_with(14.0, 15.0, 60.0, 6.0, 44.0),
       {{"VPIP", 20.0, 14.0, -6.0, false}, {"FOLD TO CBET", 50.0, 44.0, -6.0, true}}},
      {"fold to c-bet rise is tighter",
       stats_with(20.0, 15.0, 60.0, 6.0, 57.5),
       {{"FOLD TO CBET", 50.0, 57.5, 7.5, false}}},
      {"largest shift first",
       stats_with(25.0, 8.0, 70.0, 11.0, 50.0),
       {{"CBET FLOP", 60.0, 70.0, 10.0, true},
        {"PFR", 15.0, 8.0, -7.0, false},
        {"VPIP", 20.0, 25.0, 5.0, true},
        {"THREE BET", 6.0, 11.0, 5.0, true}}},
      // 4.96 and 5.04 both round to 5.0: equal shifts keep the table's order.
      {"equal rounded shifts keep table order",
       stats_with(24.96, 20.04, 60.0, 6.0, 50.0),
       {{"VPIP", 20.0, 25.0, 5.0, true}, {"PFR", 15.0, 20.0, 5.0, true}}},
      {"values and delta rounded half to even",
       stats_with(20.0, 15.0, 60.0, 10.25, 50.0),
       {{"THREE BET", 6.0, 10.2, 4.2, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(compare_groups(base, c.suspect), c.want) << c.name;

  // 8 of 75 against 1 of 15 is a shift of 4 points, though the two shares' doubles differ by
  // a little less.
  ASSERT_LT(percent(8, 75) - percent(1, 15), 4.0);
  EXPECT_EQ(compare_groups(stats_with(percent(1, 15), 0, 0, 0, 0),
                           stats_with(percent(8, 75), 0, 0, 0, 0)),
            (std::vector<Drift>{{"VPIP", 6.7, 10.7, 4.0, true}}));

  // The delta is the rounded unrounded shift, not the difference of the rounded values.
  const auto drifts = compare_groups(stats_with(10.04, 0, 0, 0, 0), stats_with(14.08, 0, 0, 0, 0));
  ASSERT_EQ(drifts.size(), 1u);
  EXPECT_EQ(drifts[0], (Drift{"VPIP", 10.0, 14.1, 4.0, true}));
}

// ---------------------------------------------------------------------------------------------
// Late-session lens

// Four sessions three hours apart, 30 seconds between hands: 60 hands (early third folds,
// the rest calls) running from 9:04:33 to 10:15:00, 15 hands (5 folds, 10 calls), 14 calls,
// and 60 hands like the first.
Timeline late_session_fixture() {
  Timeline t;
  const std::string sixty = repeat('f', 20) + repeat('c', 40);
  const int64_t nine = 9 * kHour + 4 * 60 + 33;
  t.add(sixty.substr(0, 59), nine, 71);
  t.add_at('c', "2026/06/01 10:15:00 ET");
  t.add(repeat('f', 5) + repeat('c', 10), 13 * kHour);
  t.add(repeat('c', 14), 16 * kHour);
  t.add(sixty, 19 * kHour);
  return t;
}

TEST(LateSessionDrift, ThirdsOfEachSessionFromFifteenHands) {
  const Timeline t = late_session_fixture();
  // Early: 20 + 5 + 20 folds; late: 20 + 5 + 20 calls; the 14-hand session adds nothing and
  // no middle hand joins a group.
  const std::optional<TiltReport> report = late_session_drift(t.refs(), "Hero");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (TiltReport{"late_session", 45, 45, {{"VPIP", 0.0, 100.0, 100.0, true}}, ""}));
}

TEST(LateSessionDrift, SessionSpanningNineToTenOClockKeepsItsBlock) {
  // The first session starts at "9:04:33" and ends at "10:15:00": compared as text, no stamp
  // would lie between the two and its 40 hands would be lost, leaving 25 early hands.
  const Timeline t = late_session_fixture();
  const std::optional<TiltReport> report = late_session_drift(t.refs(), "Hero");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->baseline_hands, 45);

  // Without the two long sessions there are too few hands for a report.
  Timeline small;
  small.add(repeat('f', 5) + repeat('c', 10), 13 * kHour).add(repeat('c', 14), 16 * kHour);
  EXPECT_EQ(late_session_drift(small.refs(), "Hero"), std::nullopt);
}

TEST(LateSessionDrift, BlocksFollowListOrderAndSkipHandsWithoutTheHero) {
  Timeline t = late_session_fixture();
  // A hand without the hero inside the first session's span changes nothing.
  HandBuilder b;
  b.hand_id = "1";
  b.bb_cents = kBb;
  b.datetime_et = "2026/06/01 9:30:00 ET";
  b.seats = {Seat{1, n("Villain"), 100}, Seat{2, n("Other"), 100}};
  const Hand stranger = b.build();
  std::vector<const Hand*> refs = t.refs();
  refs.insert(refs.begin() + 10, &stranger);
  const std::optional<TiltReport> with_stranger = late_session_drift(refs, "Hero");
  ASSERT_TRUE(with_stranger.has_value());
  EXPECT_EQ(with_stranger->baseline_hands, 45);

  // The thirds are taken in the list's order: reversed, the calls come first.
  EXPECT_EQ(late_session_drift(t.reversed(), "Hero"), std::nullopt);
}

TEST(LateSessionDrift, TooFewHandsOrNoLooserDriftGivesNoReport) {
  // Two sessions of 60 give exactly 40 hands per group.
  Timeline exact;
  const std::string sixty = repeat('f', 20) + repeat('c', 40);
  exact.add(sixty, 9 * kHour).add(sixty, 13 * kHour);
  const std::optional<TiltReport> forty = late_session_drift(exact.refs(), "Hero");
  ASSERT_TRUE(forty.has_value());
  EXPECT_EQ(forty->shifted_hands, 40);

  // 59 and 60 hands: 19 + 20 per group.
  Timeline short_one;
  short_one.add(sixty.substr(1), 9 * kHour).add(sixty, 13 * kHour);
  EXPECT_EQ(late_session_drift(short_one.refs(), "Hero"), std::nullopt);

  // Playing tighter late only: a tighter drift alone is no report.
  Timeline tighter;
  const std::string tight = repeat('c', 40) + repeat('f', 20);
  tighter.add(tight, 9 * kHour).add(tight, 13 * kHour);
  EXPECT_EQ(late_session_drift(tighter.refs(), "Hero"), std::nullopt);

  // Folding less to c-bets late is looser; the tighter VPIP drift is reported with it.
  Timeline mixed;
  const std::string fold_less =
      repeat('F', 20) + repeat('C', 20) + repeat('C', 13) + repeat('f', 7);
  mixed.add(fold_less, 9 * kHour).add(fold_less, 13 * kHour);
  EXPECT_EQ(
      json_of(late_session_drift(mixed.refs(), "Hero")),
      R"({"lens":"late_session","baseline_hands":40,"shifted_hands":40,"drifts":[)"
      R"({"stat":"FOLD TO CBET","baseline":100.0,"shifted":0.0,"delta":-100.0,"looser":true},)"
      R"({"stat":"VPIP","baseline":100.0,"shifted":65.0,"delta":-35.0,"looser":false}],)"
      R"("note":""})");

  EXPECT_EQ(late_session_drift({}, "Hero"), std::nullopt);
  EXPECT_EQ(late_session_drift(exact.refs(), "Nobody at all"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Post-loss lens

// Hero's hands in the order of play, one a minute from 9:00:00 (so the hours pass from "9" to
// "12"): 60 unmarked folds (one losing 19.99 big blinds, one losing $1000 without a big
// blind), then big losses each followed by calls: three windows of 10; two losses 5 hands
// apart (4 calls, the second loss, 10 calls: 15 marked); and a loss 3 hands before the end.
// Marked: 10 + 10 + 10 + 15 + 3 = 48 hands (47 calls and the second of the close losses);
// unmarked: 140 folds and 5 losses.
std::string post_loss_plays() {
  const std::string window = "L" + repeat('c', 10);
  return repeat('f', 30) + "l" + repeat('f', 19) + "z" + repeat('f', 9) + window + repeat('f', 20) +
         window + repeat('f', 20) + window + repeat('f', 20) + "L" + repeat('c', 4) + window +
         repeat('f', 20) + "Lccc";
}

const char* const kPostLossJson =
    R"({"lens":"post_loss","baseline_hands":145,"shifted_hands":48,"drifts":[)"
    R"({"stat":"VPIP","baseline":3.4,"shifted":100.0,"delta":96.6,"looser":true}],"note":""})";

TEST(PostLossDrift, WindowsOverlapWithoutCountingTwiceAndStopAtTheEnd) {
  Timeline t;
  t.add(post_loss_plays(), 9 * kHour, 60);
  // The comparison VPIP is the 5 unmarked losses among 145 hands; the 20-big-blind loss
  // inside the first of the two close windows is marked (and in the post-loss group).
  EXPECT_EQ(json_of(post_loss_drift(t.refs(), "Hero")), kPostLossJson);
}

TEST(PostLossDrift, FollowsTheOrderOfPlayNotTheList) {
  Timeline t;
  t.add(post_loss_plays(), 9 * kHour, 60);
  EXPECT_EQ(json_of(post_loss_drift(t.reversed(), "Hero")), kPostLossJson);

  // A loss at "9:04:33" marks the hand at "10:15:00" of the same day that follows it, though
  // that stamp's text sorts first (and the list has it first). On each of four days: the
  // 10:15 call listed before the 9:04:33 loss, then 9 calls at 11 o'clock; 40 folds before.
  Timeline pair;
  pair.add(repeat('f', 40), 0);
  for (int day = 2; day <= 5; ++day) {
    const std::string date = "2026/06/0" + std::to_string(day);
    pair.add_at('c', date + " 10:15:00 ET");
    pair.add_at('L', date + " 9:04:33 ET");
    pair.add(repeat('c', 9), (day - 1) * 86400 + 11 * kHour);
  }
  // Read as text the 10:15 calls would come first and only 36 hands would be marked.
  EXPECT_EQ(
      json_of(post_loss_drift(pair.refs(), "Hero")),
      R"({"lens":"post_loss","baseline_hands":44,"shifted_hands":40,"drifts":[)"
      R"({"stat":"VPIP","baseline":9.1,"shifted":100.0,"delta":90.9,"looser":true}],"note":""})");
}

TEST(PostLossDrift, TooFewMarkedHandsGiveNoReport) {
  // Three windows: 30 marked hands.
  Timeline t;
  const std::string window = "L" + repeat('c', 10);
  t.add(repeat('f', 50) + window + repeat('f', 20) + window + repeat('f', 20) + window, 0, 60);
  EXPECT_EQ(post_loss_drift(t.refs(), "Hero"), std::nullopt);
  EXPECT_EQ(post_loss_drift({}, "Hero"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// detect

TEST(Detect, LateSessionReportFirstThenPostLoss) {
  // Four sessions of 60: 20 folds; a loss, 10 calls and 9 folds; 20 calls.
  Timeline t;
  const std::string session =
      repeat('f', 20) + "L" + repeat('c', 10) + repeat('f', 9) + repeat('c', 20);
  for (int s = 0; s < 4; ++s) t.add(session, 9 * kHour + s * 3 * kHour);
  const std::vector<TiltReport> reports = detect(t.refs(), "Hero");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0],
            (TiltReport{"late_session", 80, 80, {{"VPIP", 0.0, 100.0, 100.0, true}}, ""}));
  // Unmarked: 80 early folds, 36 middle folds, 4 losses, 80 late calls: VPIP 84 / 200.
  EXPECT_EQ(reports[1],
            (TiltReport{"post_loss", 200, 40, {{"VPIP", 42.0, 100.0, 58.0, true}}, ""}));

  // Only one lens fires, or none: 46 minutes between hands make every hand its own session.
  Timeline post_only;
  post_only.add(post_loss_plays(), 0, 46 * 60);
  const std::vector<TiltReport> one = detect(post_only.refs(), "Hero");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].lens, "post_loss");
  EXPECT_TRUE(detect(post_only.refs(), "Villain").empty());
  EXPECT_TRUE(detect({}, "Hero").empty());
}

// ---------------------------------------------------------------------------------------------
// Live signal

TEST(LiveTiltSignal, ReasonsConfidenceAndMinimums) {
  struct Case {
    const char* name;
    std::string earlier;  // the player's hands before the last 12
    std::string recent;   // his last 12 hands
    LiveTilt want;
  };
  const std::string calls = repeat('c', 12);
  const std::vector<Case> cases = {
      {"17 hands", repeat('f', 5), "B" + repeat('c', 11), {"Hero", false, 0.0, {}}},
      {"11 hands", "", "B" + repeat('c', 10), {"Hero", false, 0.0, {}}},
      {"big loss and a VPIP jump of exactly 12",
       repeat('c', 22) + "fff",
       "B" + repeat('c', 11),
       {"Hero", true, 0.75, {"lost a big pot recently", "VPIP up 12 (88->100)"}}},
      // Aggression factor 2 of 4 calls earlier, 4 of 2 recently; VPIP falls.
      {"big loss and aggression up exactly 1.5",
       "CCCCbb",
       "Bbbbb" + repeat('C', 2) + repeat('f', 5),
       {"Hero", true, 0.65, {"lost a big pot recently", "more aggressive than usual"}}},
      {"all three, capped at 1",
       "Cffff" + repeat('f', 5),
       "cccccB" + repeat('b', 4) + "CC",
       {"Hero",
        true,
        1.0,
        {"lost a big pot recently", "VPIP up 90 (10->100)", "more aggressive than usual"}}},
      {"VPIP and aggression without a big loss",
       repeat('f', 6),
       repeat('b', 4) + "CC" + repeat('f', 6),
       {"Hero", false, 0.0, {"VPIP up 50 (0->50)", "more aggressive than usual"}}},
      {"big loss alone",
       repeat('c', 6),
       "B" + repeat('c', 11),
       {"Hero", false, 0.0, {"lost a big pot recently"}}},
      {"a loss just under 25 big blinds",
       repeat('f', 6),
       "k" + repeat('c', 11),
       {"Hero", false, 0.0, {"VPIP up 100 (0->100)"}}},
      // 11 of 12 against 8 of 10: 11.67 points.
      {"VPIP jump just under 12",
       repeat('c', 8) + "ff",
       "B" + repeat('c', 10) + "f",
       {"Hero", false, 0.0, {"lost a big pot recently"}}},
      {"a big loss before the last 12 is not recent",
       "B" + repeat('f', 5),
       calls,
       {"Hero", false, 0.0, {"VPIP up 83 (17->100)"}}},
  };
  for (const Case& c : cases) {
    // The earlier hands at 9 o'clock, the recent ones from 10 o'clock, listed newest first:
    // only the order of play (not the list, not the stamps' text) puts them right.
    Timeline t;
    t.add(c.earlier, 9 * kHour, 60);
    t.add(c.recent, 10 * kHour, 60);
    EXPECT_EQ(live_tilt_signal(t.reversed(), "Hero"), c.want) << c.name;
  }
}

TEST(LiveTiltSignal, OnlyThePlayersOwnHandsCount) {
  Timeline t;
  t.add(repeat('f', 6), 9 * kHour).add("B" + repeat('c', 11), 10 * kHour);
  // Villain sits in every hand and folds to none of Hero's calls; he lost nothing.
  const LiveTilt villain = live_tilt_signal(t.refs(), "Villain");
  EXPECT_EQ(villain.player, "Villain");
  EXPECT_FALSE(villain.tilting);
  EXPECT_EQ(std::count(villain.reasons.begin(), villain.reasons.end(), "lost a big pot recently"),
            0);
  EXPECT_EQ(live_tilt_signal(t.refs(), "Stranger at another table"),
            (LiveTilt{"Stranger at another table", false, 0.0, {}}));
  EXPECT_EQ(live_tilt_signal({}, "Hero"), (LiveTilt{"Hero", false, 0.0, {}}));
}

// ---------------------------------------------------------------------------------------------
// JSON forms and the note's signature

TEST(TiltJson, FieldsInRecordOrder) {
  const TiltReport report{
      "post_loss",
      145,
      48,
      {{"VPIP", 22.0, 28.2, 6.2, true}, {"FOLD TO CBET", 50.0, 45.0, -5.0, true}},
      "Take a lap."};
  EXPECT_EQ(dump_json(to_json(report)),
            R"({"lens":"post_loss","baseline_hands":145,"shifted_hands":48,"drifts":[)"
            R"({"stat":"VPIP","baseline":22.0,"shifted":28.2,"delta":6.2,"looser":true},)"
            R"({"stat":"FOLD TO CBET","baseline":50.0,"shifted":45.0,"delta":-5.0,"looser":true}],)"
            R"("note":"Take a lap."})");
  EXPECT_EQ(dump_json(to_json(LiveTilt{"Villain", true, 0.75, {"lost a big pot recently"}})),
            R"({"player":"Villain","tilting":true,"confidence":0.75,)"
            R"("reasons":["lost a big pot recently"]})");
  EXPECT_EQ(dump_json(to_json(LiveTilt{"Villain", false, 0.0, {}})),
            R"({"player":"Villain","tilting":false,"confidence":0.0,"reasons":[]})");
  EXPECT_EQ(drift_signature(report), "VPIP6.2|FOLD TO CBET-5.0");
}

}  // namespace
}  // namespace feltwise
