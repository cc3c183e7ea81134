// Tests of export: the hands table (hero columns, no hero, CSV quoting and number forms), text
// that reads as a spreadsheet formula, the statistics table (hero row first, opponents by
// hands, the empty list), the JSON records (equal to the whole array written at once, however
// the stream is cut; sorted sets; text unescaped), a sink that throws, and the summary record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "hand/hand_json.h"
#include "hand/parser.h"
#include "stats/export.h"

namespace feltwise {
namespace {

using json = nlohmann::ordered_json;

// Hero in the big blind at $0.50/$1 calls Alice's raise and folds the flop: he loses 150 cents.
constexpr std::string_view kHeroLoses =
    "PokerStars Hand #1001: Hold'em No Limit ($0.50/$1.00 USD) - 2026/06/25 20:00:00 ET\n"
    "Table 'Wezen, II' 6-max Seat #1 is the button\n"
    "Seat 1: Alice ($100 in chips)\n"
    "Seat 2: Bob ($100 in chips)\n"
    "Seat 3: Hero ($100 in chips)\n"
    "Bob: posts small blind $0.50\n"
    "Hero: posts big blind $1\n"
    "*** HOLE CARDS ***\n"
    "Dealt to Hero [7c 2d]\n"
    "Alice: raises $0.50 to $1.50\n"
    "Bob: folds\n"
    "Hero: calls $0.50\n"
    "*** FLOP *** [Qh 7d 2s]\n"
    "Hero: checks\n"
    "Alice: bets $2\n"
    "Hero: folds\n"
    "Uncalled bet ($2) returned to Alice\n"
    "Alice collected $3.50 from pot\n"
    "*** SUMMARY ***\n"
    "Total pot $3.50 | Rake $0\n";

// Heads-up at $0.05/$0.10: Jörg limps, both check down and Hero wins the 20-cent pot at
// showdown, 10 cents of it Jörg's.
constexpr std::string_view kHeroWins =
    "PokerStars Hand #1002: Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 20:01:00 ET\n"
    "Table 'Wezen' 6-max Seat #1 is the button\n"
    "Seat 1: Jörg ($10 in chips)\n"
    "Seat 3: Hero ($10 in chips)\n"
    "Jörg: posts small blind $0.05\n"
    "Hero: posts big blind $0.10\n"
    "*** HOLE CARDS ***\n"
    "Dealt to Hero [Ah Kd]\n"
    "Jörg: calls $0.05\n"
    "Hero: checks\n"
    "*** FLOP *** [Qh 7d 2s]\n"
    "Hero: checks\n"
    "Jörg: checks\n"
    "*** TURN *** [Qh 7d 2s] [3c]\n"
    "Hero: checks\n"
    "Jörg: checks\n"
    "*** RIVER *** [Qh 7d 2s 3c] [9h]\n"
    "Hero: checks\n"
    "Jörg: checks\n"
    "*** SHOW DOWN ***\n"
    "Hero: shows [Ah Kd] (high card Ace)\n"
    "Jörg: mucks hand\n"
    "Hero collected $0.20 from pot\n"
    "*** SUMMARY ***\n"
    "Total pot $0.20 | Rake $0\n";

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    hands_ = parse_text(std::string(kHeroLoses) + "\n\n" + std::string(kHeroWins));
    ASSERT_EQ(hands_.size(), 2u);
    refs_ = hand_refs(hands_);
  }
  std::vector<Hand> hands_;
  std::vector<const Hand*> refs_;
};

// The text an export writes, with the number of pieces it came in.
struct Streamed {
  std::string text;
  int pieces = 0;
};

template <typename F>
Streamed collect(F&& write) {
  Streamed s;
  write([&s](std::string_view piece) {
    EXPECT_FALSE(piece.empty());
    s.text += piece;
    ++s.pieces;
  });
  return s;
}

constexpr std::string_view kHandsHeader =
    "hand_id,datetime_et,table,variant,sb_cents,bb_cents,hero_position,hero_net_cents,"
    "hero_net_bb,num_players,went_to_showdown,run_twice,currency\r\n";

// ---- Hands table ----

TEST_F(Export, HandsTableFromTheHerosSide) {
  const Streamed got =
      collect([&](const TextSink& sink) { export_hands_csv(refs_, "Hero", sink); });
  EXPECT_EQ(got.text,
            std::string(kHandsHeader) +
                "1001,2026/06/25 20:00:00 ET,\"Wezen, II\",Hold'em No Limit,50,100,BB,-150,-1.5,3,"
                "False,False,USD\r\n"
                "1002,2026/06/25 20:01:00 ET,Wezen,Hold'em No Limit,5,10,BB,10,1.0,2,True,False,"
                "USD\r\n");
}

TEST_F(Export, HandsTableWithoutAHero) {
  const std::string want =
      std::string(kHandsHeader) +
      "1001,2026/06/25 20:00:00 ET,\"Wezen, II\",Hold'em No Limit,50,100,,0,0.0,3,False,False,"
      "USD\r\n"
      "1002,2026/06/25 20:01:00 ET,Wezen,Hold'em No Limit,5,10,,0,0.0,2,False,False,USD\r\n";
  EXPECT_EQ(collect([&](const TextSink& s) { export_hands_csv(refs_, "", s); }).text, want);
  // A name that is seated nowhere fills the hero columns the same way.
  EXPECT_EQ(collect([&](const TextSink& s) { export_hands_csv(refs_, "Bob", s); }).text,
            std::string(kHandsHeader) +
                "1001,2026/06/25 20:00:00 ET,\"Wezen, II\",Hold'em No Limit,50,100,SB,-50,-0.5,3,"
                "False,False,USD\r\n"
                "1002,2026/06/25 20:01:00 ET,Wezen,Hold'em No Limit,5,10,,0,0.0,2,False,False,"
                "USD\r\n");
  EXPECT_EQ(
      collect([&](const TextSink& s) { export_hands_csv(refs_, "never seen at all", s); }).text,
      want);
  EXPECT_EQ(collect([&](const TextSink& s) { export_hands_csv({}, "Hero", s); }).text,
            kHandsHeader);
}

// Quoting, numbers and booleans on hands built field by field.
TEST(ExportHandsCsv, FieldsQuotedOnlyWhenNeeded) {
  const Name hero = Name::intern("Hero"), villain = Name::intern("Villain");
  struct Case {
    const char* table;
    int64_t bb, hero_net;
    bool run_twice;
    const char* want_row;  // the hands carry no currency: the last field is empty
  };
  const Case cases[] = {
      {"plain", 3, 100, false, "7,t,plain,v,1,3,BTN,100,33.33,2,False,False,\r\n"},
      {"say \"hi\"", 0, 100, true, "7,t,\"say \"\"hi\"\"\",v,1,0,BTN,100,0.0,2,False,True,\r\n"},
      {"two\nlines", 8, -1, false, "7,t,\"two\nlines\",v,1,8,BTN,-1,-0.12,2,False,False,\r\n"},
      {"cr\rhere", 400, 1, false, "7,t,\"cr\rhere\",v,1,400,BTN,1,0.0,2,False,False,\r\n"},
      {"half", 200, 1, false,
       "7,t,half,v,1,200,BTN,1,0.01,2,False,False,\r\n"},  // 0.005's double lies above the half
      {"tie", 8, 1, false, "7,t,tie,v,1,8,BTN,1,0.12,2,False,False,\r\n"},  // 0.125: half to even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    HandBuilder b;
    b.hand_id.push_back('7');
    b.datetime_et.push_back('t');
    b.table = Name::intern(c.table);
    b.variant = Name::intern("v");
    b.sb_cents = 1;
    b.bb_cents = c.bb;
    b.button_seat = 1;
    b.run_twice = c.run_twice;
    b.seats = {{1, hero, 1000}, {2, villain, 1000}};
    // Hero puts in 1000 and collects 1000 + net.
    b.posts = {{hero, 1000}};
    b.collected_cents = {{hero, 1000 + c.hero_net}};
    const Hand h = b.build();
    const std::vector<const Hand*> list{&h};
    const std::string got =
        collect([&](const TextSink& s) { export_hands_csv(list, "Hero", s); }).text;
    EXPECT_EQ(got.substr(kHandsHeader.size()), c.want_row);
  }
}

// A text field that a spreadsheet would run as a formula is written behind a '; numbers never
// are. Each name is the table's and the opponent's, in a hand the hero loses 150 cents of.
TEST(ExportCsv, TextThatReadsAsAFormulaIsWrittenAsText) {
  struct Case {
    const char* name;
    const char* want;  // the field as written
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x.test\",\"y\")", "\"'=HYPERLINK(\"\"http://x.test\"\",\"\"y\"\")\""},
      {"@SUM(1+1)", "'@SUM(1+1)"},
      {"+1+1", "'+1+1"},
      {"-1", "'-1"},
      {"-", "'-"},
      {"\tcell", "'\tcell"},
      {"\rcell", "\"'\rcell\""},
      {"a=b-1", "a=b-1"},
      {"plain", "plain"},
  };
  const Name hero = Name::intern("Hero");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilder b;
    b.hand_id.push_back('7');
    b.datetime_et.push_back('t');
    b.table = Name::intern(c.name);
    b.variant = Name::intern("v");
    b.hero = hero;
    b.sb_cents = 50;
    b.bb_cents = 100;
    b.button_seat = 1;
    const Name villain = Name::intern(c.name);
    b.seats = {{1, hero, 1000}, {2, villain, 1000}};
    b.posts = {{hero, 1000}};
    b.collected_cents = {{hero, 850}, {villain, 150}};
    const Hand h = b.build();
    const std::vector<const Hand*> list{&h};
    const std::string hands =
        collect([&](const TextSink& s) { export_hands_csv(list, "Hero", s); }).text;
    EXPECT_EQ(hands.substr(kHandsHeader.size()),
              "7,t," + std::string(c.want) + ",v,50,100,BTN,-150,-1.5,2,False,False,\r\n");
    const std::string stats =
        collect([&](const TextSink& s) { export_stats_csv(list, "Hero", s); }).text;
    EXPECT_TRUE(stats.ends_with(",-150\r\n" + std::string(c.want) + ",1," +
                                "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,150\r\n"))
        << stats;
  }
  // The hero's own row: his name and the " (hero)" after it make one text field.
  HandBuilder b;
  b.hero = Name::intern("=1+1");
  b.button_seat = 1;
  b.seats = {{1, b.hero, 1000}};
  const Hand h = b.build();
  const std::vector<const Hand*> list{&h};
  const std::string stats =
      collect([&](const TextSink& s) { export_stats_csv(list, "=1+1", s); }).text;
  EXPECT_NE(stats.find("\r\n'=1+1 (hero),1,"), std::string::npos) << stats;
}

// ---- Statistics table ----

constexpr std::string_view kStatsHeader =
    "player,hands,vpip_pct,pfr_pct,three_bet_pct,cbet_flop_pct,fold_to_cbet_pct,"
    "aggression_factor,wtsd_pct,wsd_pct,net_cents\r\n";

TEST_F(Export, StatsTableHeroFirstThenOpponentsByHands) {
  const std::string got =
      collect([&](const TextSink& s) { export_stats_csv(refs_, "Hero", s); }).text;
  ASSERT_EQ(got.substr(0, kStatsHeader.size()), kStatsHeader);
  std::vector<std::string> rows;
  for (size_t at = kStatsHeader.size(); at < got.size();) {
    const size_t end = got.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    rows.push_back(got.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(rows.size(), 4u);
  // Hero: 2 hands, voluntarily in one (the call), to showdown in one of the one flop he saw
  // through, won it; -150 + 10.
  EXPECT_EQ(rows[0], "Hero (hero),2,50.0,0.0,0.0,0.0,100.0,0.0,50.0,100.0,-140");
  // Alice 1 hand, Jörg 1, Bob 1: the three opponents after the hero, in no set order.
  std::vector<std::string> names;
  for (size_t i = 1; i < rows.size(); ++i) names.push_back(rows[i].substr(0, rows[i].find(',')));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Bob", "Jörg"}));
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].starts_with("Alice,")) {
      EXPECT_EQ(rows[i], "Alice,1,100.0,100.0,0.0,100.0,0.0,0.0,0.0,0.0,200");  // raised and bet
    }
    if (rows[i].starts_with("Bob,")) {
      EXPECT_EQ(rows[i], "Bob,1,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,-50");
    }
  }
}

TEST(ExportStatsCsv, AnEmptyListGivesTheHeroRowOnly) {
  const std::string got = collect([](const TextSink& s) { export_stats_csv({}, "Hero", s); }).text;
  EXPECT_EQ(got, std::string(kStatsHeader) + "Hero (hero),0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0\r\n");
}

TEST(ExportStatsCsv, OpponentsWithMoreHandsComeFirst) {
  const std::string many = "Many", few = "Few";
  std::vector<Hand> hands;
  for (int i = 0; i < 3; ++i) {
    HandBuilder b;
    b.hand_id = std::to_string(i);
    b.hero = Name::intern("Hero");
    b.button_seat = 1;
    b.seats = {{1, b.hero, 1000}, {2, Name::intern(many), 1000}};
    if (i == 0) b.seats.push_back({3, Name::intern(few), 1000});
    hands.push_back(b.build());
  }
  const std::string got =
      collect([&](const TextSink& s) { export_stats_csv(hand_refs(hands), "Hero", s); }).text;
  const size_t hero_row = got.find("Hero (hero),3,");
  const size_t many_row = got.find("\r\nMany,3,");
  const size_t few_row = got.find("\r\nFew,1,");
  ASSERT_NE(hero_row, std::string::npos);
  ASSERT_NE(many_row, std::string::npos);
  ASSERT_NE(few_row, std::string::npos);
  EXPECT_LT(hero_row, many_row);
  EXPECT_LT(many_row, few_row);
}

// ---- JSON records ----

TEST_F(Export, JsonRecordsAreTheArrayWrittenAtOnce) {
  json all = json::array();
  for (const Hand& h : hands_) all.push_back(hand_record_json(h));
  const std::string got = collect([&](const TextSink& s) { export_hands_json(refs_, s); }).text;
  EXPECT_EQ(got, dump_json(all, 2));
  EXPECT_TRUE(got.starts_with("[\n  {\n    \"hand_id\": \"1001\",\n")) << got.substr(0, 80);
  EXPECT_NE(got.find("\"Jörg\""), std::string::npos);  // written as is
  EXPECT_EQ(got.find("\\u"), std::string::npos);
  const json back = json::parse(got);
  EXPECT_EQ(back[1]["streets_dealt"], (json{"flop", "river", "turn"}));
  EXPECT_EQ(back, all);

  EXPECT_EQ(collect([](const TextSink& s) { export_hands_json({}, s); }).text, "[]");
}

TEST_F(Export, LongExportsArriveInPiecesThatAddUp) {
  std::vector<const Hand*> many;
  for (int i = 0; i < 3000; ++i) many.push_back(refs_[static_cast<size_t>(i % 2)]);
  const Streamed json_out = collect([&](const TextSink& s) { export_hands_json(many, s); });
  EXPECT_GT(json_out.pieces, 1);
  json all = json::array();
  for (const Hand* h : many) all.push_back(hand_record_json(*h));
  EXPECT_EQ(json_out.text, dump_json(all, 2));

  const Streamed csv = collect([&](const TextSink& s) { export_hands_csv(many, "Hero", s); });
  EXPECT_GT(csv.pieces, 1);
  const Streamed two = collect([&](const TextSink& s) { export_hands_csv(refs_, "Hero", s); });
  const std::string rows = two.text.substr(kHandsHeader.size());
  std::string want(kHandsHeader);
  for (int i = 0; i < 1500; ++i) want += rows;
  EXPECT_EQ(csv.text, want);
}

// A sink that throws (its reader has gone) ends the export with its exception at once, at
// any piece, also the last one: the sink is not called again and nothing else is thrown.
TEST_F(Export, ASinkThatThrowsEndsTheExport) {
  struct ReaderGone {};
  std::vector<const Hand*> many;
  for (int i = 0; i < 3000; ++i) many.push_back(refs_[static_cast<size_t>(i % 2)]);
  struct Case {
    const char* what;
    std::function<void(const TextSink&)> write;
  };
  const Case cases[] = {
      {"hands csv", [&](const TextSink& s) { export_hands_csv(many, "Hero", s); }},
      {"short hands csv", [&](const TextSink& s) { export_hands_csv(refs_, "Hero", s); }},
      {"stats csv", [&](const TextSink& s) { export_stats_csv(many, "Hero", s); }},
      {"json", [&](const TextSink& s) { export_hands_json(many, s); }},
      {"empty json", [&](const TextSink& s) { export_hands_json({}, s); }},
  };
  for (const Case& c : cases) {
    const int pieces = collect(c.write).pieces;
    ASSERT_GE(pieces, 1) << c.what;
    for (const int throw_at : {1, pieces}) {
      SCOPED_TRACE(std::string(c.what) + ", throwing at piece " + std::to_string(throw_at));
      int calls = 0;
      EXPECT_THROW(c.write([&](std::string_view) {
        if (++calls == throw_at) throw ReaderGone{};
      }),
                   ReaderGone);
      EXPECT_EQ(calls, throw_at);
    }
  }
}

// ---- Summary ----

TEST_F(Export, SummaryOfTheHerosHands) {
  using namespace std::chrono;
  const system_clock::time_point now =
      sys_days{year{2026} / 6 / 25} + hours{21} + minutes{5} + seconds{9} + milliseconds{999};
  const ExportSummary s = export_summary(refs_, "Hero", now);
  EXPECT_EQ(dump_json(to_json(s)),
            R"({"exported_at":"2026-06-25T21:05:09+00:00","hero":"Hero","total_hands":2,)"
            R"("hero_hands":2,"total_net_cents":-140,"total_net_dollars":-1.4,)"
            R"("currency":"USD"})");
  EXPECT_EQ(dump_json(to_json(export_summary(refs_, "Bob", now))),
            R"({"exported_at":"2026-06-25T21:05:09+00:00","hero":"Bob","total_hands":2,)"
            R"("hero_hands":1,"total_net_cents":-50,"total_net_dollars":-0.5,)"
            R"("currency":"USD"})");
  const ExportSummary none = export_summary({}, "Nobody", now);
  EXPECT_EQ(none.total_hands, 0);
  EXPECT_EQ(none.hero_hands, 0);
  EXPECT_EQ(dump_json(to_json(none)),
            R"({"exported_at":"2026-06-25T21:05:09+00:00","hero":"Nobody","total_hands":0,)"
            R"("hero_hands":0,"total_net_cents":0,"total_net_dollars":0.0,"currency":""})");
}

}  // namespace
}  // namespace feltwise
