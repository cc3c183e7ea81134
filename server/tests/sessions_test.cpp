// Tests of sessions: the gap rule, unreadable and earlier stamps, bucketing in hand-id order,
// the session summaries, session_hands_at's index rules and the JSON form. The stamp reader's
// own cases are in play_order_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "stats/sessions.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

const Name kHero = Name::intern("Hero");
const Name kVillain = Name::intern("Villain");

// A hand `id` stamped `stamp` at big blind `bb_cents` in which Hero nets `hero_net` cents
// against Villain (Hero posts 10 and collects 10 + hero_net, or loses his 10 and more).
Hand hand_at(std::string_view id, std::string_view stamp, int64_t hero_net = 0,
             int64_t bb_cents = 10) {
  HandBuilder b;
  b.hand_id = std::string(id);
  b.datetime_et = std::string(stamp);
  b.bb_cents = bb_cents;
  b.sb_cents = bb_cents / 2;
  b.hero = kHero;
  b.seats = {{1, kHero, 1000}, {2, kVillain, 1000}};
  const int64_t in = hero_net < 0 ? -hero_net : 10;
  b.posts = {{kHero, in}, {kVillain, in}};
  b.collected_cents.push_back(
      {hero_net < 0 ? kVillain : kHero, 2 * in - (hero_net < 0 ? 0 : in - hero_net)});
  b.total_pot_cents = 2 * in;
  return b.build();
}

// A hand Hero is not in.
Hand others_at(std::string_view id, std::string_view stamp) {
  HandBuilder b;
  b.hand_id = std::string(id);
  b.datetime_et = std::string(stamp);
  b.bb_cents = 10;
  b.seats = {{1, kVillain, 1000}, {2, Name::intern("Other"), 1000}};
  return b.build();
}

// The hand ids of each session of `hands`.
std::vector<std::vector<std::string>> buckets(const std::vector<Hand>& hands,
                                              int gap_minutes = 45) {
  const std::vector<const Hand*> refs = hand_refs(hands);
  std::vector<std::vector<std::string>> out;
  int64_t index = 0;
  // The bounds alone agree with the full sessions.
  const std::vector<Session> full = group_sessions(refs, "Hero", gap_minutes);
  const std::vector<Session> bounds = session_bounds(refs, "Hero", gap_minutes);
  EXPECT_EQ(bounds.size(), full.size());
  for (size_t i = 0; i < std::min(bounds.size(), full.size()); ++i) {
    EXPECT_EQ(std::tie(bounds[i].index, bounds[i].started, bounds[i].ended, bounds[i].hands),
              std::tie(full[i].index, full[i].started, full[i].ended, full[i].hands));
  }
  for (const Session& s : full) {
    EXPECT_EQ(s.index, ++index);
    const std::optional<std::vector<const Hand*>> in = session_hands_at(refs, "Hero", s.index);
    EXPECT_TRUE(in.has_value());
    if (!in) continue;
    EXPECT_EQ(static_cast<int64_t>(in->size()), s.hands);
    std::vector<std::string> ids;
    for (const Hand* h : *in) ids.emplace_back(h->hand_id());
    if (gap_minutes == 45) {
      EXPECT_EQ(s.started, (*in).front()->datetime_et());
      EXPECT_EQ(s.ended, (*in).back()->datetime_et());
    }
    out.push_back(ids);
  }
  return out;
}

using Ids = std::vector<std::vector<std::string>>;

TEST(GroupSessions, ASessionEndsAfterMoreThanTheGap) {
  struct Case {
    const char* name;
    std::vector<Hand> hands;
    Ids want;
  };
  std::vector<Case> cases;
  cases.push_back({"exactly 45 minutes stays, 46 splits",
                   {hand_at("1", "2026/06/25 20:00:00 ET"), hand_at("2", "2026/06/25 20:45:00 ET"),
                    hand_at("3", "2026/06/25 21:31:00 ET")},
                   {{"1", "2"}, {"3"}}});
  cases.push_back({"2700 seconds stay, 2701 split",
                   {hand_at("1", "2026/06/25 20:00:00 ET"), hand_at("2", "2026/06/25 20:45:00 ET"),
                    hand_at("3", "2026/06/25 21:30:01 ET")},
                   {{"1", "2"}, {"3"}}});
  cases.push_back({"stamps without seconds",
                   {hand_at("1", "2026/06/25 20:00 ET"), hand_at("2", "2026/06/25 20:45 ET"),
                    hand_at("3", "2026/06/25 21:31 ET")},
                   {{"1", "2"}, {"3"}}});
  cases.push_back({"across midnight and a month's end",
                   {hand_at("1", "2026/06/30 23:40:00 ET"), hand_at("2", "2026/07/01 0:20:00 ET"),
                    hand_at("3", "2026/07/01 1:06:00 ET")},
                   {{"1", "2"}, {"3"}}});
  // Read from the Eastern part: the local times (an hour apart) would split, the Eastern
  // times (30 minutes apart) do not; then 50 Eastern minutes split.
  cases.push_back({"bracketed stamps",
                   {hand_at("1", "2025/08/02 11:00:00 CET [2025/08/02 5:00:00 ET]"),
                    hand_at("2", "2025/08/02 12:00:00 CET [2025/08/02 5:30:00 ET]"),
                    hand_at("3", "2025/08/02 12:10:00 CET [2025/08/02 6:20:00 ET]")},
                   {{"1", "2"}, {"3"}}});
  cases.push_back({"a bracketed stamp next to a plain one",
                   {hand_at("1", "2025/08/02 5:00:00 ET"),
                    hand_at("2", "2025/08/02 11:40:00 CET [2025/08/02 5:40:00 ET]"),
                    hand_at("3", "2025/08/02 6:26:00 ET")},
                   {{"1", "2"}, {"3"}}});
  // Unreadable stamps join the current session and leave the remembered time alone: the
  // third hand is 50 minutes after the first, the last readable time.
  cases.push_back({"unreadable stamps",
                   {hand_at("1", "2026/06/25 20:00:00 ET"), hand_at("2", "2026/06/25 23:59:59 EST"),
                    hand_at("3", "2026/06/25 20:50:00 ET"), hand_at("4", ""),
                    hand_at("5", "2026/06/25 21:30:00 ET")},
                   {{"1", "2"}, {"3", "4", "5"}}});
  cases.push_back({"an unreadable first stamp",
                   {hand_at("1", "garbled"), hand_at("2", "2026/06/25 20:00:00 ET"),
                    hand_at("3", "2026/06/25 23:00:00 ET")},
                   {{"1", "2"}, {"3"}}});
  // Ids are not in time order across tables: an earlier time never splits, but it is
  // remembered, so the next hand is measured from it.
  cases.push_back({"earlier times",
                   {hand_at("1", "2026/06/25 20:00:00 ET"), hand_at("2", "2026/06/25 22:00:00 ET"),
                    hand_at("3", "2026/06/25 19:00:00 ET"), hand_at("4", "2026/06/25 19:50:00 ET")},
                   {{"1"}, {"2", "3"}, {"4"}}});
  // Bucketed in numeric id order, not in the order given nor by time; others' hands skipped.
  cases.push_back(
      {"out of order ids",
       {hand_at("1000", "2026/06/25 22:00:00 ET"), hand_at("99", "2026/06/25 20:00:00 ET"),
        others_at("500", "2026/06/25 21:00:00 ET"), hand_at("100", "2026/06/25 20:30:00 ET")},
       {{"99", "100"}, {"1000"}}});
  cases.push_back({"a single hand", {hand_at("5", "2026/06/25 20:00:00 ET")}, {{"5"}}});
  cases.push_back({"no hero hands", {others_at("5", "2026/06/25 20:00:00 ET")}, {}});
  cases.push_back({"no hands", {}, {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(buckets(c.hands), c.want);
  }
}

TEST(GroupSessions, TheGapIsAParameter) {
  const std::vector<Hand> hands = {hand_at("1", "2026/06/25 20:00:00 ET"),
                                   hand_at("2", "2026/06/25 20:31:00 ET"),
                                   hand_at("3", "2026/06/25 21:30:00 ET")};
  const std::vector<const Hand*> refs = hand_refs(hands);
  EXPECT_EQ(group_sessions(refs, "Hero", 30).size(), 3u);
  EXPECT_EQ(group_sessions(refs, "Hero", 60).size(), 1u);
  EXPECT_EQ(group_sessions(refs, "Hero").size(), 2u);
}

TEST(GroupSessions, SummariesOfEachSession) {
  const std::vector<Hand> hands = {
      hand_at("1", "2025/08/02 11:00:00 CET [2025/08/02 5:00:00 ET]", 25, 10),
      hand_at("2", "2025/08/02 11:10:00 CET [2025/08/02 5:10:00 ET]", -40, 20),
      others_at("3", "2025/08/02 5:15:00 ET"),
      hand_at("4", "2025/08/02 5:20:00 ET", 9, 0),  // a zero big blind adds only cents
      hand_at("5", "2025/08/02 9:00:00 ET", 1, 8),
      hand_at("6", "2025/08/02 9:01:00 ET", 0, 8),
      hand_at("7", "2025/08/03 9:00:00 ET", 30, 0),
      hand_at("8", "2025/08/03 9:10:00 ET", -12, 0),
  };
  const std::vector<const Hand*> refs = hand_refs(hands);
  const std::vector<Session> sessions = group_sessions(refs, "Hero");
  ASSERT_EQ(sessions.size(), 3u);

  const Session& first = sessions[0];
  EXPECT_EQ(first.index, 1);
  EXPECT_EQ(first.started, "2025/08/02 11:00:00 CET [2025/08/02 5:00:00 ET]");  // as stored
  EXPECT_EQ(first.ended, "2025/08/02 5:20:00 ET");
  EXPECT_EQ(first.hands, 3);
  EXPECT_EQ(first.net_cents, 25 - 40 + 9);
  // (2.5 − 2.0 + 0) / 3 × 100 = 16.666… → 16.7
  EXPECT_EQ(first.bb_per_100, 16.7);
  const std::vector<const Hand*> first_hands = {refs[0], refs[1], refs[3]};
  EXPECT_EQ(first.stats, compute_player_stats(first_hands, "Hero"));
  EXPECT_EQ(first.stats.hands, 3);

  // (1/8 + 0) / 2 × 100 = 6.25 exactly: half to even gives 6.2.
  EXPECT_EQ(sessions[1].index, 2);
  EXPECT_EQ(sessions[1].net_cents, 1);
  EXPECT_EQ(sessions[1].bb_per_100, 6.2);

  // Every big blind zero: 0.0 whatever the money.
  EXPECT_EQ(sessions[2].index, 3);
  EXPECT_EQ(sessions[2].net_cents, 18);
  EXPECT_EQ(sessions[2].bb_per_100, 0.0);
}

TEST(SessionHandsAt, IndexRules) {
  const std::vector<Hand> hands = {hand_at("1", "2026/06/25 20:00:00 ET"),
                                   hand_at("2", "2026/06/25 22:00:00 ET"),
                                   others_at("3", "2026/06/25 23:00:00 ET")};
  const std::vector<const Hand*> refs = hand_refs(hands);
  for (int64_t index : {int64_t{0}, int64_t{-1}, int64_t{3}, int64_t{1} << 40})
    EXPECT_FALSE(session_hands_at(refs, "Hero", index).has_value()) << index;
  EXPECT_EQ(session_hands_at(refs, "Hero", 1), std::vector<const Hand*>{refs[0]});
  EXPECT_EQ(session_hands_at(refs, "Hero", 2), std::vector<const Hand*>{refs[1]});

  // Without hero hands: an empty list for index 1, nothing for any other.
  Name::intern("Bystander");  // a known name, seated nowhere
  for (std::string_view hero : {"Bystander", "Nobody Ever Seen 9c1d"}) {
    SCOPED_TRACE(hero);
    const auto one = session_hands_at(refs, hero, 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_TRUE(one->empty());
    EXPECT_FALSE(session_hands_at(refs, hero, 2).has_value());
    EXPECT_FALSE(session_hands_at(refs, hero, 0).has_value());
    EXPECT_TRUE(group_sessions(refs, hero).empty());
  }
}

TEST(Sessions, JsonFormListsTheFieldsInOrder) {
  const std::vector<Hand> hands = {hand_at("1", "2026/06/25 20:00:00 ET", 25)};
  const std::vector<const Hand*> refs = hand_refs(hands);
  const Session s = group_sessions(refs, "Hero").at(0);
  EXPECT_EQ(dump_json(to_json(s, false)),
            R"({"index":1,"started":"2026/06/25 20:00:00 ET","ended":"2026/06/25 20:00:00 ET",)"
            R"("hands":1,"net_cents":25,"bb_per_100":250.0})");
  const nlohmann::ordered_json full = to_json(s);
  std::vector<std::string> keys;
  for (const auto& item : full.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"index", "started", "ended", "hands", "net_cents",
                                            "bb_per_100", "stats"}));
  EXPECT_EQ(full["stats"], to_json(s.stats));
  EXPECT_EQ(full["stats"]["player"], "Hero");
}

}  // namespace
}  // namespace feltwise
