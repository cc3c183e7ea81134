// Tests of quests and streaks: a quest's progress and goal sentence, the minimum sample, the
// worst-first choice of three, the recent window in play order, the summary; and the review
// streak's reading, recording, badges and local calendar days (across midnight, daylight-saving
// changes and several time zones).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "coach/baselines.h"
#include "coach/quests.h"
#include "coach/streaks.h"
#include "hand/model.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

using namespace std::chrono;

Name n(std::string_view s) { return Name::intern(s); }

constexpr Street PF = Street::PREFLOP;

// ---- Quests ----

// Statistics inside every band of both tables, for tests that move one of them out.
PlayerStats healthy_stats() {
  PlayerStats s;
  s.hands = 500;
  s.vpip_pct = 20.0;
  s.pfr_pct = 17.0;
  s.three_bet_pct = 7.0;
  s.cbet_flop_pct = 60.0;
  s.fold_to_cbet_pct = 45.0;
  s.aggression_factor = 3.0;
  s.wtsd_pct = 27.0;
  s.wsd_pct = 52.0;
  return s;
}

TEST(Quest, ProgressAndTargetOfOneDeviation) {
  struct Case {
    const char* what;
    double PlayerStats::*field;
    double value;
    BandTable table;
    const char* attr;
    const char* direction;
    double progress;
    const char* target;
  };
  const Case cases[] = {
      {"two points over a six-point band", &PlayerStats::vpip_pct, 28.0, kSixmaxBaselines,
       "vpip_pct", "above", 66.7, "Bring VPIP down to 20\u201326%"},
      {"the aggression factor, a ratio, has no percent sign", &PlayerStats::aggression_factor, 1.0,
       kSixmaxBaselines, "aggression_factor", "below", 50.0,
       "Bring Aggression Factor up to 2\u20134"},
      {"more than a band width away", &PlayerStats::vpip_pct, 40.0, kSixmaxBaselines, "vpip_pct",
       "above", 0.0, "Bring VPIP down to 20\u201326%"},
      {"exactly one band width away", &PlayerStats::wsd_pct, 40.0, kSixmaxBaselines, "wsd_pct",
       "below", 0.0, "Bring W$SD up to 48\u201356%"},
      {"half a point under a four-point band", &PlayerStats::three_bet_pct, 5.5, kSixmaxBaselines,
       "three_bet_pct", "below", 87.5, "Bring 3-Bet up to 6\u201310%"},
      {"full-ring edges", &PlayerStats::three_bet_pct, 9.0, kFullringBaselines, "three_bet_pct",
       "above", 66.7, "Bring 3-Bet down to 5\u20138%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerStats s = healthy_stats();
    s.*c.field = c.value;
    const std::vector<Deviation> devs = find_deviations(s, c.table);
    ASSERT_EQ(devs.size(), 1u);
    const Quest q = quest_for(devs[0], c.table);
    EXPECT_EQ(q.stat, devs[0].stat);
    EXPECT_EQ(q.attr, c.attr);
    EXPECT_EQ(q.current_value, c.value);
    EXPECT_EQ(q.direction, c.direction);
    EXPECT_EQ(q.severity, devs[0].severity);
    EXPECT_EQ(q.progress_pct, c.progress);
    EXPECT_EQ(q.target, c.target);
    EXPECT_EQ(q.note, devs[0].note);
    EXPECT_FALSE(q.complete);
  }
}

// A 6-max hand: Hero in seat `hero_seat`, "V<seat>" in the others, the button in seat 1,
// blinds of $0.05 and $0.10 from seats 2 and 3, and the preflop `actions` (seat, type, raise
// total) in order.
struct Move {
  int seat;
  ActionType type;
  int64_t to = 0;
};
Hand deal(const std::string& id, const std::string& stamp, int hero_seat,
          std::initializer_list<Move> moves) {
  HandBuilder b;
  b.hand_id = id;
  b.datetime_et = stamp;
  b.sb_cents = 5;
  b.bb_cents = 10;
  b.max_seats = 6;
  b.button_seat = 1;
  b.hero = n("Hero");
  for (int s = 1; s <= 6; ++s)
    b.seats.push_back(Seat{s, s == hero_seat ? n("Hero") : n("V" + std::to_string(s)), 1000});
  const auto at = [&](int seat) { return b.seats[static_cast<size_t>(seat - 1)].player; };
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, at(2), 5));
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, at(3), 10));
  for (const Move& m : moves) {
    const int64_t amount = m.type == ActionType::CALL ? 10 : m.to / 2;
    b.actions.push_back(Action{amount, m.to, at(m.seat), PF, m.type, false});
  }
  return b.build();
}

// Hero opens from EP and takes the blinds.
Hand open_raise(const std::string& id, const std::string& stamp) {
  return deal(id, stamp, 4,
              {{4, ActionType::RAISE, 30},
               {5, ActionType::FOLD},
               {6, ActionType::FOLD},
               {1, ActionType::FOLD},
               {2, ActionType::FOLD},
               {3, ActionType::FOLD}});
}
// Hero limps from EP.
Hand limp(const std::string& id, const std::string& stamp) {
  return deal(id, stamp, 4, {{4, ActionType::CALL}});
}
// Hero folds first in.
Hand fold_first(const std::string& id, const std::string& stamp) {
  return deal(id, stamp, 4, {{4, ActionType::FOLD}});
}
// V4 opens and Hero folds his big blind: a 3-bet chance not taken.
Hand fold_to_open(const std::string& id, const std::string& stamp) {
  return deal(id, stamp, 3,
              {{4, ActionType::RAISE, 30},
               {5, ActionType::FOLD},
               {6, ActionType::FOLD},
               {1, ActionType::FOLD},
               {2, ActionType::FOLD},
               {3, ActionType::FOLD}});
}
// V4 opens and Hero 3-bets from the big blind.
Hand three_bet(const std::string& id, const std::string& stamp) {
  return deal(id, stamp, 3,
              {{4, ActionType::RAISE, 30},
               {5, ActionType::FOLD},
               {6, ActionType::FOLD},
               {1, ActionType::FOLD},
               {2, ActionType::FOLD},
               {3, ActionType::RAISE, 90},
               {4, ActionType::FOLD}});
}

// `count` hands of Hero, ids from `first_id`, stamped a second apart from `hour`:00:00 on
// 2026/03/01 (the hour written as the client writes it, without a leading zero): 30 opens,
// 10 limps, 5 folded big blinds against an open, then first-in folds. Over 200 hands VPIP is
// 20 (the band's edge, healthy), PFR 15 a little low (severity 1/6) and every other statistic
// off by a band width or more.
std::vector<Hand> sample(int count, int first_id = 1, int hour = 10) {
  std::vector<Hand> hands;
  for (int i = 0; i < count; ++i) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "2026/03/01 %d:%02d:%02d ET", hour, i / 60, i % 60);
    const std::string id = std::to_string(first_id + i);
    if (i < 30)
      hands.push_back(open_raise(id, stamp));
    else if (i < 40)
      hands.push_back(limp(id, stamp));
    else if (i < 45)
      hands.push_back(fold_to_open(id, stamp));
    else
      hands.push_back(fold_first(id, stamp));
  }
  return hands;
}

std::vector<std::string> stats_of(const std::vector<Quest>& quests) {
  std::vector<std::string> out;
  for (const Quest& q : quests) out.push_back(q.stat);
  return out;
}

TEST(BuildQuests, NeedsTwoHundredRecentHands) {
  const std::vector<Hand> short_sample = sample(199);
  EXPECT_TRUE(build_quests(hand_refs(short_sample), "Hero").empty());
  const std::vector<Hand> hands = sample(200);
  EXPECT_EQ(build_quests(hand_refs(hands), "Hero").size(), 3u);
  EXPECT_TRUE(build_quests(hand_refs(hands), "Nobody").empty());
}

TEST(BuildQuests, ThreeWorstFirst) {
  // Seven deviations: six at severity 1 (table order among them), PFR at 1/6. The three
  // quests are the first three of severity 1; PFR, first in table order, is not among them.
  const std::vector<Hand> hands = sample(200);
  const auto refs = hand_refs(hands);
  const std::vector<Quest> quests = build_quests(refs, "Hero");
  ASSERT_EQ(stats_of(quests), (std::vector<std::string>{"3-Bet", "Flop C-Bet", "Fold to C-Bet"}));
  EXPECT_EQ(quests[0].attr, "three_bet_pct");
  EXPECT_EQ(quests[1].attr, "cbet_flop_pct");
  EXPECT_EQ(quests[2].attr, "fold_to_cbet_pct");
  EXPECT_EQ(quests[0].target, "Bring 3-Bet up to 6\u201310%");
  EXPECT_EQ(quests[0].progress_pct, 0.0);
  EXPECT_EQ(quests[0].note, "reraise %; too low = exploitable/passive, too high = spewy");

  EXPECT_EQ(dump_json(to_json(quests[0])),
            "{\"stat\":\"3-Bet\",\"attr\":\"three_bet_pct\",\"current_value\":0.0,"
            "\"band_low\":6.0,\"band_high\":10.0,\"direction\":\"below\",\"severity\":1.0,"
            "\"progress_pct\":0.0,\"target\":\"Bring 3-Bet up to 6\u201310%\",\"note\":\"reraise "
            "%; too low = exploitable/passive, too high = spewy\",\"complete\":false}");
  EXPECT_EQ(dump_json(to_json(quest_summary(quests))),
            "{\"active\":3,\"completed\":0,\"top\":{\"stat\":\"3-Bet\",\"target\":\"Bring 3-Bet "
            "up to 6\u201310%\",\"progress_pct\":0.0,\"current_value\":0.0,\"band_low\":6.0,"
            "\"band_high\":10.0,\"direction\":\"below\"}}");
}

TEST(BuildQuests, SummaryOfNoQuests) {
  EXPECT_EQ(dump_json(to_json(quest_summary({}))), "{\"active\":0,\"completed\":0,\"top\":null}");
}

TEST(BuildQuests, RecentHandsAreTheLastPlayed) {
  // The sample is played from 10:00; 50 hands in which Hero 3-bets were played from 9:00 but
  // come last in the list and after every 10:00 stamp as text. Only play order leaves them out
  // of the last 200 hands, so the 3-bet quest still reads 0.
  std::vector<Hand> hands = sample(200, 1000, 10);
  for (int i = 0; i < 50; ++i) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "2026/03/01 9:00:%02d ET", i);
    hands.push_back(three_bet(std::to_string(2000 + i), stamp));
  }
  const auto refs = hand_refs(hands);
  const std::vector<Quest> quests = build_quests(refs, "Hero", 200);
  ASSERT_FALSE(quests.empty());
  EXPECT_EQ(quests[0].stat, "3-Bet");
  EXPECT_EQ(quests[0].current_value, 0.0);

  // With the whole list the 3-bets count: VPIP, PFR and 3-Bet (50 of 55 chances) are all far
  // above their bands.
  const std::vector<Quest> all = build_quests(refs, "Hero");
  ASSERT_EQ(stats_of(all), (std::vector<std::string>{"VPIP", "PFR", "3-Bet"}));
  EXPECT_EQ(all[2].direction, "above");
}

// ---- Streaks ----

constexpr year_month_day day(int y, unsigned m, unsigned d) {
  return year_month_day{year{y}, month{m}, std::chrono::day{d}};
}

TEST(Streak, ReviewsDayByDay) {
  // Never reviewed, then a review on March 1st.
  ReviewOutcome r = record_review(0, 0, "", day(2026, 3, 1));
  EXPECT_EQ(r.state, (StreakState{1, 1, "2026-03-01", true, false}));
  EXPECT_EQ(r.writes, (std::map<std::string, std::string>{{"streak_count", "1"},
                                                          {"streak_best", "1"},
                                                          {"streak_last_review", "2026-03-01"}}));
  // Again the same day: nothing changes, nothing to write.
  r = record_review(1, 1, "2026-03-01", day(2026, 3, 1));
  EXPECT_EQ(r.state, (StreakState{1, 1, "2026-03-01", true, false}));
  EXPECT_TRUE(r.writes.empty());
  // The next day: two in a row.
  r = record_review(1, 1, "2026-03-01", day(2026, 3, 2));
  EXPECT_EQ(r.state, (StreakState{2, 2, "2026-03-02", true, false}));
  EXPECT_EQ(r.writes.at("streak_count"), "2");
  // After a two-day gap: back to 1, the best kept.
  r = record_review(2, 2, "2026-03-02", day(2026, 3, 5));
  EXPECT_EQ(r.state, (StreakState{1, 2, "2026-03-05", true, false}));
  EXPECT_EQ(r.writes, (std::map<std::string, std::string>{{"streak_count", "1"},
                                                          {"streak_best", "2"},
                                                          {"streak_last_review", "2026-03-05"}}));
  // A last review dated in the future restarts at 1; a best below the new count rises.
  r = record_review(4, 0, "2026-03-09", day(2026, 3, 5));
  EXPECT_EQ(r.state, (StreakState{1, 1, "2026-03-05", true, false}));
  // A stored text that is not a date counts as never reviewed.
  r = record_review(7, 9, "yesterday", day(2026, 3, 5));
  EXPECT_EQ(r.state, (StreakState{1, 9, "2026-03-05", true, false}));
  EXPECT_EQ(r.writes.size(), 3u);
}

TEST(Streak, ReadingChangesNothing) {
  struct Case {
    const char* what;
    const char* last;
    year_month_day today;
    StreakState want;
  };
  const Case cases[] = {
      {"reviewed today", "2026-03-01", day(2026, 3, 1), {5, 8, "2026-03-01", true, false}},
      {"reviewed yesterday", "2026-02-28", day(2026, 3, 1), {5, 8, "2026-02-28", false, false}},
      {"two days ago: broken", "2026-02-27", day(2026, 3, 1), {0, 8, "2026-02-27", false, true}},
      {"a month ago: broken", "2026-02-01", day(2026, 3, 1), {0, 8, "2026-02-01", false, true}},
      {"in the future", "2026-03-04", day(2026, 3, 1), {5, 8, "2026-03-04", false, false}},
      {"over new year", "2025-12-31", day(2026, 1, 1), {5, 8, "2025-12-31", false, false}},
      {"over a leap day", "2024-02-28", day(2024, 3, 1), {0, 8, "2024-02-28", false, true}},
      {"over February's end", "2025-02-28", day(2025, 3, 1), {5, 8, "2025-02-28", false, false}},
      {"never", "", day(2026, 3, 1), {0, 8, "", false, false}},
      {"single-digit month", "2026-3-01", day(2026, 3, 1), {0, 8, "", false, false}},
      {"slashes", "2026/03/01", day(2026, 3, 1), {0, 8, "", false, false}},
      {"no such day", "2026-02-30", day(2026, 3, 1), {0, 8, "", false, false}},
      {"blank around it", " 2026-03-01", day(2026, 3, 1), {0, 8, "", false, false}},
      {"a time after it", "2026-03-01T10:00", day(2026, 3, 1), {0, 8, "", false, false}},
      {"not a date", "yesterday", day(2026, 3, 1), {0, 8, "", false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(compute_streak(5, 8, c.last, c.today), c.want);
  }
  EXPECT_EQ(dump_json(to_json(compute_streak(3, 4, "2026-02-27", day(2026, 3, 1)))),
            "{\"current\":0,\"best\":4,\"last_review\":\"2026-02-27\",\"reviewed_today\":false,"
            "\"streak_broken\":true}");
}

TEST(Streak, Badges) {
  struct Case {
    int64_t streak;
    std::string_view badge;
  };
  const Case cases[] = {
      {0, "\u26AA"},
      {1, "\U0001F525"},
      {2, "\U0001F525"},
      {3, "\U0001F525\U0001F525"},
      {6, "\U0001F525\U0001F525"},
      {7, "\U0001F525\U0001F525\U0001F525"},
      {13, "\U0001F525\U0001F525\U0001F525"},
      {14, "\u26A1"},
      {29, "\u26A1"},
      {30, "\U0001F451"},
      {400, "\U0001F451"},
  };
  for (const Case& c : cases) EXPECT_EQ(streak_emoji(c.streak), c.badge) << c.streak;
}

// Sets TZ for one test and puts the old value back afterwards.
class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  // The instant of a UTC date and time.
  static system_clock::time_point utc(year_month_day date, int h, int m) {
    return sys_days(date) + hours(h) + minutes(m);
  }

 private:
  std::optional<std::string> saved_;
};

// POSIX zone rules, so that the tests need no zone database.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kTokyo = "JST-9";
constexpr const char* kKiritimati = "<+14>-14";
constexpr const char* kPagoPago = "SST11";

TEST_F(LocalZone, TodayIsTheLocalCalendarDay) {
  // 2026-03-01 04:30 UTC is still February 28th west of Greenwich.
  const auto t = utc(day(2026, 3, 1), 4, 30);
  struct Case {
    const char* tz;
    year_month_day want;
  };
  const Case cases[] = {
      {"UTC0", day(2026, 3, 1)},      {kNewYork, day(2026, 2, 28)},  {kTokyo, day(2026, 3, 1)},
      {kKiritimati, day(2026, 3, 1)}, {kPagoPago, day(2026, 2, 28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    use(c.tz);
    EXPECT_EQ(local_date(t), c.want);
  }
  // 10:30 UTC on the last day of the year is already New Year's Day at UTC+14.
  use(kKiritimati);
  EXPECT_EQ(local_date(utc(day(2025, 12, 31), 10, 30)), day(2026, 1, 1));
}

TEST_F(LocalZone, ReviewsAcrossLocalMidnight) {
  // Two reviews two minutes apart: 23:59 and 00:01 in New York, both past 04:00 in UTC.
  const auto before = utc(day(2026, 3, 2), 4, 59);
  const auto after = utc(day(2026, 3, 2), 5, 1);
  use(kNewYork);
  ReviewOutcome first = record_review(3, 3, "2026-02-28", local_date(before));
  EXPECT_EQ(first.state, (StreakState{4, 4, "2026-03-01", true, false}));
  ReviewOutcome second = record_review(4, 4, first.state.last_review, local_date(after));
  EXPECT_EQ(second.state, (StreakState{5, 5, "2026-03-02", true, false}));

  // The same two instants are one day in UTC: the second review changes nothing.
  use("UTC0");
  first = record_review(3, 3, "2026-03-01", local_date(before));
  EXPECT_EQ(first.state.current, 4);
  second = record_review(4, 4, first.state.last_review, local_date(after));
  EXPECT_EQ(second.state, (StreakState{4, 4, "2026-03-02", true, false}));
  EXPECT_TRUE(second.writes.empty());
}

TEST_F(LocalZone, DaysAreCalendarDaysOverDaylightSavingChanges) {
  use(kNewYork);
  // Spring forward (March 8th, 2026, a 23-hour day): 23:30 EST on the 7th and 00:30 EDT on
  // the 9th are 24 hours apart but two calendar days: the streak is broken.
  const auto sat = local_date(utc(day(2026, 3, 8), 4, 30));
  const auto mon = local_date(utc(day(2026, 3, 9), 4, 30));
  ASSERT_EQ(sat, day(2026, 3, 7));
  ASSERT_EQ(mon, day(2026, 3, 9));
  EXPECT_TRUE(compute_streak(6, 6, format_review_date(sat), mon).streak_broken);
  // Fall back (November 1st, a 25-hour day): 00:10 EDT on the 1st and 23:50 EST the same day
  // are 24 h 40 min apart and still one day; 00:10 EST on the 2nd is the next.
  const auto early = local_date(utc(day(2026, 11, 1), 4, 10));
  const auto late = local_date(utc(day(2026, 11, 2), 4, 50));
  const auto next = local_date(utc(day(2026, 11, 2), 5, 10));
  ASSERT_EQ(early, day(2026, 11, 1));
  EXPECT_EQ(late, day(2026, 11, 1));
  EXPECT_EQ(next, day(2026, 11, 2));
  EXPECT_TRUE(record_review(2, 5, "2026-11-01", late).writes.empty());
  EXPECT_EQ(record_review(2, 5, "2026-11-01", next).state.current, 3);
}

TEST_F(LocalZone, DefaultTodayFollowsTheZone) {
  // Whatever the zone, a review recorded "now" is dated today in that zone.
  for (const char* tz : {"UTC0", kNewYork, kTokyo, kKiritimati, kPagoPago}) {
    SCOPED_TRACE(tz);
    use(tz);
    const year_month_day before = local_date();
    const ReviewOutcome r = record_review(0, 0, "");
    const year_month_day after = local_date();
    // The day may turn between the calls; the review is dated one of the two.
    EXPECT_TRUE(r.state.last_review == format_review_date(before) ||
                r.state.last_review == format_review_date(after))
        << r.state.last_review;
  }
}

}  // namespace
}  // namespace feltwise
