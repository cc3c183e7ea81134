// Tests of the showdown profile: the holding classes as a table, profiles over small hands
// written as hand-history text, their JSON and the prompt text.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "hand/parser.h"
#include "stats/showdowns.h"

namespace feltwise {
namespace {

std::vector<Card> cards_of(std::string_view text) {
  std::vector<Card> out;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    out.push_back(card_from_text(text.substr(0, space)));
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  return out;
}

// The text of a heads-up hand #`id` stamped `date`: Vic (seat 1) and Hero (seat 2, button)
// reach a showdown where Vic shows `vic_shows` (a muck when empty) and Hero shows [Qs Qd];
// `collectors` lists who share the $2 pot ("Vic", "Hero" or both for a split).
std::string hand_text(int id, std::string_view date, std::string_view vic_shows,
                      std::vector<std::string_view> collectors = {"Hero"}) {
  std::string t =
      "PokerStars Hand #" + std::to_string(id) + ": Hold'em No Limit ($0.25/$0.50 USD) - " +
      std::string(date) + "\n" +
      "Table 'Wezen' 6-max Seat #2 is the button\n"
      "Seat 1: Vic ($50 in chips)\nSeat 2: Hero ($50 in chips)\n"
      "Hero: posts small blind $0.25\nVic: posts big blind $0.50\n*** HOLE CARDS ***\n"
      "Dealt to Hero [Qs Qd]\nHero: raises $0.50 to $1\nVic: calls $0.50\n"
      "*** FLOP *** [2c 7d Th]\nVic: checks\nHero: checks\n*** TURN *** [2c 7d Th] [3s]\n"
      "Vic: checks\nHero: checks\n*** RIVER *** [2c 7d Th 3s] [9c]\nVic: checks\nHero: checks\n"
      "*** SHOW DOWN ***\nHero: shows [Qs Qd]\n";
  t += vic_shows.empty() ? "Vic: mucks hand\n" : "Vic: shows [" + std::string(vic_shows) + "]\n";
  const std::string share = "$" + std::to_string(2 / collectors.size());
  for (const std::string_view who : collectors)
    t += std::string(who) + " collected " + share + " from pot\n";
  t += "*** SUMMARY ***\nTotal pot $2 | Rake $0\nBoard [2c 7d Th 3s 9c]\n\n";
  return t;
}

std::vector<const Hand*> refs(const std::vector<Hand>& hands) { return hand_refs(hands); }

TEST(Showdowns, ClassifyHoldingTable) {
  struct Case {
    std::string_view cards;
    std::string_view label;
    std::string_view tier;
  };
  const Case cases[] = {
      // Pairs.
      {"As Ah", "AA", "premium"},
      {"Kd Kc", "KK", "premium"},
      {"Qh Qs", "QQ", "premium"},
      {"Jc Jd", "JJ", "premium"},
      {"Td Ts", "TT", "strong"},
      {"9c 9h", "99", "strong"},
      {"8s 8d", "88", "strong"},
      {"7c 7d", "77", "speculative"},
      {"2c 2d", "22", "speculative"},
      // The premium unpaired hands; the higher rank always comes first.
      {"Kh Ah", "AKs", "premium"},
      {"Ah Kd", "AKo", "premium"},
      {"Qc Ac", "AQs", "premium"},
      // Broadways: suited strong, AQo strong, other offsuit speculative.
      {"Kh Qh", "KQs", "strong"},
      {"Ad Jd", "AJs", "strong"},
      {"Qs Js", "QJs", "strong"},
      {"Th Jh", "JTs", "strong"},
      {"Ah Qd", "AQo", "strong"},
      {"Ah Jd", "AJo", "speculative"},
      {"Kc Td", "KTo", "speculative"},
      {"Js Tc", "JTo", "speculative"},
      // Suited aces, connectors and one-gappers from a lower card of 4.
      {"As 5s", "A5s", "speculative"},
      {"2h Ah", "A2s", "speculative"},
      {"7d 6d", "76s", "speculative"},
      {"6c 4c", "64s", "speculative"},
      {"Th 8h", "T8s", "speculative"},
      {"5s 4s", "54s", "speculative"},
      {"Jd 9d", "J9s", "speculative"},
      {"9s Ts", "T9s", "speculative"},
      // Junk.
      {"5h 3h", "53s", "junk"},
      {"4s 3s", "43s", "junk"},
      {"Kd 9d", "K9s", "junk"},
      {"9h 8c", "98o", "junk"},
      {"7c 2d", "72o", "junk"},
      {"Ac 5d", "A5o", "junk"},
      {"Qh 9h", "Q9s", "junk"},
      {"7h 4h", "74s", "junk"},
      // Not exactly two standard cards.
      {"", "??", "junk"},
      {"Ah", "??", "junk"},
      {"Ah Kh Qh", "??", "junk"},
      {"Ah Kh Qh Jh", "??", "junk"},
      {"Xx Ah", "??", "junk"},
      {"10h Ah", "??", "junk"},
  };
  for (const Case& c : cases) {
    const Holding h = classify_holding(cards_of(c.cards));
    EXPECT_EQ(h.label, c.label) << c.cards;
    EXPECT_EQ(to_text(h.tier), c.tier) << c.cards;
  }
}

TEST(Showdowns, NothingRevealed) {
  const std::vector<Hand> hands = parse_text(hand_text(1, "2026/06/25 21:04:33 ET", ""));
  ASSERT_EQ(hands.size(), 1u);
  for (const std::string_view who : {"Vic", "Never Seen At Any Table"}) {
    const ShowdownProfile p = showdown_profile(refs(hands), who);
    EXPECT_EQ(p.n_revealed, 0);
    EXPECT_EQ(dump_json(to_json(p)),
              R"({"player":")" + std::string(who) +
                  R"(","n_revealed":0,"tiers":{"premium":0,"strong":0,"speculative":0,"junk":0},)"
                  R"("won_by_tier":{"premium":0,"strong":0,"speculative":0,"junk":0},)"
                  R"("loose_showdown_pct":0.0,"recent":[],"grid":{}})");
    EXPECT_EQ(profile_prompt_lines(p), "No revealed holdings on record for this player yet.");
  }
}

TEST(Showdowns, OnlyTwoCardShowsCount) {
  std::string text = hand_text(1, "2026/06/25 21:00:00 ET", "Ah") +
                     hand_text(2, "2026/06/25 21:01:00 ET", "Ah Kh Qh") +
                     hand_text(3, "2026/06/25 21:02:00 ET", "7c 7d", {"Vic"});
  const std::vector<Hand> hands = parse_text(text);
  ASSERT_EQ(hands.size(), 3u);
  const ShowdownProfile p = showdown_profile(refs(hands), "Vic");
  EXPECT_EQ(p.n_revealed, 1);
  ASSERT_EQ(p.recent.size(), 1u);
  EXPECT_EQ(dump_json(to_json(p.recent[0])),
            R"({"hand_id":"3","date":"2026/06/25 21:02:00 ET","cards":["7c","7d"],"label":"77",)"
            R"("tier":"speculative","won":true,"bb_cents":50})");
  EXPECT_EQ(p.loose_showdown_pct, 100.0);
}

TEST(Showdowns, ProfileOrderCountsGridAndText) {
  // Listed out of date order; hands 4 and 5 share a stamp, so the higher id, 5, is the newer.
  const std::string text =
      hand_text(1, "2026/06/25 21:00:00 ET", "Ad Kc") +                   // AKo lost
      hand_text(2, "2026/06/25 23:00:00 ET", "Kh Ah", {"Vic"}) +          // AKs won
      hand_text(3, "2026/06/25 22:00:00 ET", "Ac Kd", {"Vic", "Hero"}) +  // AKo split: won
      hand_text(4, "2026/06/25 22:30:00 ET", "7h 2c") +                   // 72o lost
      hand_text(5, "2026/06/25 22:30:00 ET", "6s 5s", {"Vic"}) +          // 65s won
      hand_text(6, "2026/06/24 09:00:00 ET", "Td Ts");                    // TT lost
  const std::vector<Hand> hands = parse_text(text);
  ASSERT_EQ(hands.size(), 6u);
  const ShowdownProfile p = showdown_profile(refs(hands), "Vic", 3);
  EXPECT_EQ(p.n_revealed, 6);
  std::string ids;
  for (const RevealedEntry& e : p.recent) ids += e.hand_id;
  EXPECT_EQ(ids, "254");
  const nlohmann::ordered_json j = to_json(p);
  EXPECT_EQ(dump_json(j["tiers"]), R"({"premium":3,"strong":1,"speculative":1,"junk":1})");
  EXPECT_EQ(dump_json(j["won_by_tier"]), R"({"premium":2,"strong":0,"speculative":1,"junk":0})");
  EXPECT_EQ(j["loose_showdown_pct"].get<double>(), 33.3);
  // Labels in order of their newest showing; the grid counts all six entries, not the three kept.
  EXPECT_EQ(dump_json(j["grid"]),
            R"({"AKs":{"n":1,"won":1,"tier":"premium"},"65s":{"n":1,"won":1,"tier":"speculative"},)"
            R"("72o":{"n":1,"won":0,"tier":"junk"},"AKo":{"n":2,"won":1,"tier":"premium"},)"
            R"("TT":{"n":1,"won":0,"tier":"strong"}})");
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"player", "n_revealed", "tiers", "won_by_tier",
                                            "loose_showdown_pct", "recent", "grid"}));
  EXPECT_EQ(profile_prompt_lines(p),
            "Revealed holdings: 6 total — premium 3, strong 1, speculative 1, junk 1 (33.3% "
            "speculative-or-junk).\nMost recent shown hands (✓=won pot): AKs✓, 65s✓, 72o✗");
  // The hero's own shows are profiled the same way.
  const ShowdownProfile hero = showdown_profile(refs(hands), "Hero");
  EXPECT_EQ(hero.n_revealed, 6);
  EXPECT_EQ(hero.tiers, (std::array<int64_t, 4>{6, 0, 0, 0}));
  EXPECT_EQ(hero.won_by_tier, (std::array<int64_t, 4>{4, 0, 0, 0}));
  const std::string hero_text = profile_prompt_lines(hero);
  EXPECT_EQ(hero_text.substr(0, hero_text.find('\n')),
            "Revealed holdings: 6 total — premium 6, strong 0, speculative 0, junk 0 (0.0% "
            "speculative-or-junk).");
}

TEST(Showdowns, NewestFirstInTheOrderOfPlay) {
  // Read as text "9:30" would be newer than "10:15"; a stamp that does not read comes last in
  // the order of play, so it is the newest.
  const std::string text = hand_text(1, "2026/06/25 10:15:00 ET", "Ad Kc") +
                           hand_text(2, "2026/06/25 9:30:00 ET", "7h 2c") +
                           hand_text(3, "2026/06/25 11:00:00 ET (replayed)", "Td Ts") +
                           hand_text(4, "2026/06/24 23:00:00 ET", "6s 5s");
  const std::vector<Hand> hands = parse_text(text);
  ASSERT_EQ(hands.size(), 4u);
  std::string ids;
  for (const RevealedEntry& e : showdown_profile(refs(hands), "Vic").recent) ids += e.hand_id;
  EXPECT_EQ(ids, "3124");
}

TEST(Showdowns, RecentLimitAndPromptLength) {
  std::string text;
  for (int i = 0; i < 120; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "2026/06/%02d %02d:00:00 ET", 1 + i / 24, i % 24);
    text +=
        hand_text(1000 + i, date, i % 2 == 0 ? "Ah Kd" : "9h 8c", {i % 3 == 0 ? "Vic" : "Hero"});
  }
  const std::vector<Hand> hands = parse_text(text);
  ASSERT_EQ(hands.size(), 120u);
  const ShowdownProfile p = showdown_profile(refs(hands), "Vic");
  EXPECT_EQ(p.n_revealed, 120);
  ASSERT_EQ(p.recent.size(), 100u);
  EXPECT_EQ(p.recent.front().hand_id, "1119");  // newest first
  EXPECT_EQ(p.recent.back().hand_id, "1020");
  ASSERT_EQ(p.grid.size(), 2u);
  EXPECT_EQ(p.grid[0], (GridCell{"98o", 60, 20, Tier::JUNK}));
  EXPECT_EQ(p.grid[1], (GridCell{"AKo", 60, 20, Tier::PREMIUM}));
  EXPECT_EQ(p.loose_showdown_pct, 50.0);
  // Twelve labels at most, and 50.0 keeps its decimal.
  const std::string prompt = profile_prompt_lines(p);
  EXPECT_NE(prompt.find("(50.0% speculative-or-junk)."), std::string::npos) << prompt;
  const std::string second = prompt.substr(prompt.find('\n') + 1);
  EXPECT_EQ(second,
            "Most recent shown hands (✓=won pot): 98o✗, AKo✗, 98o✓, AKo✗, 98o✗, AKo✓, 98o✗, AKo✗, "
            "98o✓, AKo✗, 98o✗, AKo✓");
  EXPECT_EQ(showdown_profile(refs(hands), "Vic", 50).recent.size(), 50u);
  const ShowdownProfile none = showdown_profile(refs(hands), "Vic", 0);
  EXPECT_TRUE(none.recent.empty());
  EXPECT_EQ(none.grid, p.grid);
  EXPECT_EQ(showdown_profile(refs(hands), "Vic", -5).recent.size(), 0u);
}

// Every show in the real histories either counts (two cards) or is skipped (Omaha, stud, draw,
// single cards), and the counts agree with each other.
TEST(Showdowns, CorpusProfilesAreConsistent) {
  namespace fs = std::filesystem;
  std::vector<Hand> hands;
  for (const auto& e :
       fs::recursive_directory_iterator(fs::path(FELTWISE_CORPUS_DIR) / "pokerstars")) {
    if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    for (Hand& h : parse_text(text.str())) hands.push_back(std::move(h));
  }
  ASSERT_FALSE(hands.empty());
  int64_t total = 0;
  std::set<uint32_t> done;
  for (const Hand& h : hands) {
    for (const ShownCards& s : h.shown_cards()) {
      if (!done.insert(s.player.id()).second) continue;
      const ShowdownProfile p = showdown_profile(refs(hands), s.player.str());
      int64_t want = 0;
      for (const Hand& other : hands) want += other.shown_cards_of(s.player).size() == 2;
      EXPECT_EQ(p.n_revealed, want) << s.player.str();
      int64_t sum = 0, grid = 0;
      for (size_t t = 0; t < 4; ++t) {
        sum += p.tiers[t];
        EXPECT_LE(p.won_by_tier[t], p.tiers[t]);
      }
      for (const GridCell& c : p.grid) {
        grid += c.n;
        EXPECT_LE(c.won, c.n);
      }
      EXPECT_EQ(sum, want);
      EXPECT_EQ(grid, want);
      total += want;
    }
  }
  EXPECT_GT(total, 0);
}

}  // namespace
}  // namespace feltwise
