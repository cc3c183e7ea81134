// Tests of the hand-history parser on whole texts: growing text, files, and the real PokerStars
// hand histories of the corpus beside the repository (every file parses, per-file facts read off
// the files, whole hands checked field by field, line-end variants, growing text of whole files).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "base/utf8.h"
#include "corpus_hands.h"
#include "hand/hand_json.h"
#include "hand/parser.h"
#include "parser_test_support.h"

namespace feltwise::parser_test {
namespace {

namespace fs = std::filesystem;
// ---- Growing text ----

TEST(ParseTextPartial, LastHandWithoutSummaryIsOnlyTheTail) {
  const std::string first = hand_text(kFullHandLines, "1");
  const std::string full = hand_text(kFullHandLines, "2");
  const std::string growing = full.substr(0, full.find("*** SUMMARY ***"));

  PartialParse p = parse_text_partial(first + "\n" + growing);
  EXPECT_EQ(ids_of(p.hands), std::vector<std::string>{"1"});
  EXPECT_EQ(p.tail, growing);

  // The summary has arrived: the hand is returned, and its block is still the tail.
  p = parse_text_partial(first + "\n" + full);
  EXPECT_EQ(ids_of(p.hands), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(p.tail, full);

  // Only the summary marker so far: the hand waits for its total, never counted as skipped.
  const std::string marker_only = full.substr(0, full.find("Total pot"));
  p = parse_text_partial(marker_only);
  EXPECT_TRUE(p.hands.empty());
  EXPECT_TRUE(p.skipped.empty());
  EXPECT_EQ(p.tail, marker_only);
}

TEST(ParseTextPartial, TextWithoutAGrowingHand) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> ids;
    std::string tail;
  };
  const std::string bad_header =
      "PokerStars Hand #9: ($1/$2 USD) - 2020/01/01 ET\nSeat 1: A ($1 in chips)\n";
  const Case cases[] = {
      {"empty", "", {}, ""},
      {"blank", "\xEF\xBB\xBF \r\n\n", {}, ""},
      {"text that is no hand", "saved by the client\n\n", {}, ""},
      {"a bare hand start", "PokerStars Hand #", {}, "PokerStars Hand #"},
      {"bad header still growing", hand_text(kFullHandLines, "1") + bad_header, {"1"}, bad_header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const PartialParse p = parse_text_partial(c.text);
    EXPECT_EQ(ids_of(p.hands), c.ids);
    EXPECT_EQ(p.tail, c.tail);
    EXPECT_EQ(log.text(), "");  // a last block without summary is not parsed yet
  }
}

TEST(ParseTextPartial, TailsOf262144CharactersOrMoreAreDropped) {
  // A complete hand of `chars` characters: a chat line of copies of `ch` pads it before its
  // summary.
  const std::string head = preflop_text("Alice: folds\n", "1");
  const std::string summary = "*** SUMMARY ***\nTotal pot $0.15 | Rake $0\n";
  const size_t fixed_chars = head.size() + summary.size() + 15;  // all ASCII, with the chat frame
  auto padded = [&](size_t chars, std::string_view ch) {
    std::string pad;
    for (size_t i = fixed_chars; i < chars; ++i) pad += ch;
    return head + "Alice said, \"" + pad + "\"\n" + summary;
  };
  struct Case {
    const char* name;
    std::string block;
    bool carried;
  };
  const std::string e_acute = "\xC3\xA9";
  const Case cases[] = {
      {"ASCII, one character short", padded(kMaxTailChars - 1, "x"), true},
      {"ASCII, at the limit", padded(kMaxTailChars, "x"), false},
      {"two-byte characters, one character short", padded(kMaxTailChars - 1, e_acute), true},
      {"two-byte characters, at the limit", padded(kMaxTailChars, e_acute), false},
      {"three-byte characters, half the limit", padded(kMaxTailChars / 2, "\xE2\x82\xAC"), true},
  };
  ASSERT_EQ(kMaxTailChars, 262144u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartialParse p = parse_text_partial(hand_text(kFullHandLines, "0") + c.block);
    // The hand is complete, so it is returned whether or not it is carried.
    EXPECT_EQ(ids_of(p.hands), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(p.tail.size(), c.carried ? c.block.size() : 0u);
    if (c.carried) {
      EXPECT_TRUE(p.tail == c.block);
    }
  }
}

// Feeds `text` as a tailing reader does, the tail in front of each new piece: first the whole
// first line (a piece that ends inside the first hand start is no hand's tail yet, so it would be
// dropped), then pieces of `piece` bytes. Keeps the latest version of each hand, in the order
// first seen.
json fed_in_pieces(std::string_view text, size_t piece) {
  std::vector<std::string> order;
  std::map<std::string, json> latest;
  std::string tail;
  const size_t first_line = text.find('\n') + 1;
  for (size_t at = 0; at < text.size();) {
    const size_t n = at == 0 ? first_line : piece;
    const PartialParse p = parse_text_partial(tail + std::string(text.substr(at, n)));
    at += n;
    for (const Hand& h : p.hands) {
      const std::string id(h.hand_id());
      if (!latest.contains(id)) order.push_back(id);
      latest[id] = hand_record_json(h);
    }
    tail = p.tail;
  }
  json out = json::array();
  for (const std::string& id : order) out.push_back(latest[id]);
  return out;
}

TEST(ParseTextPartial, AgreesWithParseTextOnCompleteText) {
  // Hand 2 has a summary without its total and hand 4 stops inside its flop line: neither is
  // whole, and the next hand start does not make them so.
  const std::string text =
      hand_text(kFullHandLines, "1") + "\n\n" +
      preflop_text("Alice: folds\nBob: folds\n*** SUMMARY ***\nSeat 1: Alice folded\n", "2") +
      preflop_text("Alice: raises $0.20 to $0.30\n*** FLOP *** [Js 3d", "4") + "\n" +
      hand_text(kFullHandLines, "3") + "\n\n";
  SkippedHands skipped;
  const auto whole = parse_text(text, {}, &skipped);
  ASSERT_EQ(ids_of(whole), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(skipped.entries(), (std::vector<SkippedHands::Entry>{{"incomplete hand", 2}}));
  const PartialParse p = parse_text_partial(text);
  EXPECT_EQ(records(p.hands), records(whole));
  EXPECT_EQ(p.skipped.entries(), skipped.entries());
  EXPECT_EQ(p.tail, hand_text(kFullHandLines, "3") + "\n\n");
  EXPECT_EQ(records(parse_text_partial("notes\n" + text).hands), records(whole));
  for (size_t piece : {1, 7, 64, 1000}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(fed_in_pieces(text, piece), records(whole));
  }
}

// ---- Files ----

TEST(ParseFile, ReadsDecodesAndLogs) {
  // One name per process: the plain and the sanitizer builds may run at the same time.
  const std::string name = "feltwise_parse_file_test_" + std::to_string(getpid()) + ".txt";
  const fs::path path = fs::path(testing::TempDir()) / name;
  const std::string lf =
      hand_text(kFullHandLines, "1") + "\n" +
      hand_text("Seat 4: Jos\xC3\xA9 ($1 in chips)\n*** SUMMARY ***\nTotal pot $0 | Rake $0\n",
                "2");
  {
    std::ofstream out(path, std::ios::binary);
    out << "\xEF\xBB\xBF" << replace_all(replace_all(lf, "\n", "\r\n"), "Jos\xC3\xA9", "Jos\xE9");
  }
  const auto size = static_cast<size_t>(fs::file_size(path));
  LogCapture log;
  std::vector<size_t> told;
  const auto hands = parse_file(path, [&](size_t bytes) { told.push_back(bytes); });
  fs::remove(path);
  EXPECT_EQ(records(hands), records(parse_text(replace_all(lf, "Jos\xC3\xA9", "Jos\uFFFD"))));
  // Progress in bytes of the file as read, the replaced byte notwithstanding: one per hand
  // and the whole file last.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), size);
  // The file's name without its folder.
  EXPECT_EQ(count_of(log.text(),
                     "INFO    feltwise.parser \xE2\x80\x94 parsed 2 hands from " + name + "\n"),
            1u)
      << log.text();
}

TEST(ParseFile, MissingFileFailsWithTheSystemError) {
  const fs::path path = fs::path(testing::TempDir()) / "feltwise_no_such_dir" / "x.txt";
  try {
    parse_file(path);
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
}

// ---- The corpus ----

const fs::path& kStars = kCorpusStars;

// Lines of `text` (cut at line feeds, byte-order marks at their starts ignored) that begin with a
// hand start.
size_t hand_start_lines(std::string_view text) {
  size_t n = 0;
  size_t start = 0;
  while (start <= text.size()) {
    std::string_view line = text.substr(start);
    while (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    for (std::string_view prefix : {"PokerStars Hand #", "PokerStars Zoom Hand #",
                                    "PokerStars Game #", "PokerStars Home Game Hand #"})
      if (line.starts_with(prefix)) ++n;
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return n;
}

TEST(Corpus, EveryFileParses) {
  const std::vector<fs::path> files = corpus_files();
  ASSERT_GE(files.size(), 100u) << "corpus not found under " << kStars;
  size_t total = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::string text = file_bytes(path);
    std::vector<Hand> hands;
    ASSERT_NO_THROW(hands = parse_file(path));
    total += hands.size();
    // No more hands than hand starts, each in text order under its own number.
    EXPECT_LE(hands.size(), hand_start_lines(text));
    size_t at = 0;
    for (const Hand& h : hands) {
      const size_t found = text.find(" #" + std::string(h.hand_id()) + ":", at);
      ASSERT_NE(found, std::string::npos) << h.hand_id();
      at = found + 1;
      // Records are valid UTF-8 throughout: the JSON writer throws on anything else.
      EXPECT_NO_THROW(hand_record_json(h).dump());
    }
  }
  // Measured: 314 hands. Files of other sites give none; so do the games the records cannot
  // hold, play money, cancelled hands and hands cut off before their summary.
  EXPECT_GE(total, 314u);
}

TEST(Corpus, PerFileFacts) {
  struct Case {
    const char* file;
    size_t hands;
    std::vector<SkippedHands::Entry> skipped;
    const char* warning;  // the one header warning's first 60 characters, or "" for no warning
  };
  const Case cases[] = {
      {"Flop/2025-NL-6max-USD-0.05-0.10.cashout.txt", 1, {}, ""},
      {"Flop/258753941248_anon5.txt", 1, {}, ""},  // CR LF line ends
      {"Draw/5-Carddraw-FL-USD-30-60-201605.check.raise.fix.txt",
       0,
       {{"unsupported game: 5 Card Draw Limit", 1}},
       ""},
      // Two hands cut short by the next hand start; the last one is complete.
      {"Flop/PLO-6max-USD-2.00-4.00-201403.2.partial.txt", 2, {{"incomplete hand", 2}}, ""},
      // A cancelled hand and a hand that stops inside its table line.
      {"Flop/PLO-6max-USD-200-400-201510.partial.observed.txt",
       1,
       {{"cancelled", 1}, {"incomplete hand", 1}},
       ""},
      // 78 hands under the old "PokerStars Game #" start, their stakes without a currency word.
      {"Flop/NLHE-6max-USD-0.05-0.10-200911.txt", 78, {}, ""},
      {"Flop/NLHE-6max-USD-0.01-0.02-201301.zoom.archive.format.txt",
       0,
       {},
       ""},  // a blank before the start
      {"Flop/NLHE-9max-play-1-2-201201.Home.Game.txt", 0, {{"play money", 1}}, ""},
      {"Flop/NLHE-6max-play-5-10-201605.FullTilt.txt", 0, {}, ""},  // another site's file
      {"Flop/NLHE-6-max-USD-10-20-201701.pot1.converted.walk.txt", 1, {}, ""},
      {"Flop/6+Holdem-6max-USD-5.00-5.00-201901.txt",
       0,
       {{"unsupported game: 6+ Hold'em No Limit", 1}},
       ""},
      {"Flop/PL-Courchevel-6max-USD-3.00-6.00-201303.txt",
       0,
       {{"unsupported game: Courchevel Pot Limit", 1}},
       ""},
      {"Flop/NLH-PLO-6max-USD-0.10-0.20-201204.txt", 1, {}, ""},  // a mixed game's header
      // Windows-1252 euro signs.
      {"Flop/NLHE-6max-EUR-1.00-2.00-201212.RunItTwice.txt", 1, {}, ""},
      {"Stud/Razz-USD-0.04-0.08-200911.txt", 0, {{"unsupported game: Razz Limit", 9}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    SkippedHands skipped;
    EXPECT_EQ(parse_file(kStars / c.file, {}, &skipped).size(), c.hands);
    EXPECT_EQ(skipped.entries(), c.skipped);
    const std::string text = log.text();
    if (*c.warning == '\0') {
      EXPECT_EQ(count_of(text, "WARNING"), 0u) << text;
    } else {
      EXPECT_EQ(count_of(text, "WARNING"), 1u) << text;
      EXPECT_EQ(
          count_of(text,
                   std::string("WARNING feltwise.parser \xE2\x80\x94 unparseable hand header: ") +
                       c.warning + "\n"),
          1u)
          << text;
    }
  }
}

// ---- Whole hands ----

std::vector<Hand> hands_of(std::string_view file) { return parse_file(kStars / file); }

TEST(CorpusHands, CashOutAndUncalledBet) {
  const auto hands = hands_of("Flop/2025-NL-6max-USD-0.05-0.10.cashout.txt");
  ASSERT_EQ(hands.size(), 1u);
  // The readable record, key order included.
  EXPECT_EQ(hand_record_json(hands[0]).dump(1), json::parse(R"j({
    "hand_id": "257180854570", "variant": "Hold'em No Limit", "sb_cents": 5, "bb_cents": 10,
      "currency": "USD",
    "datetime_et": "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]", "table": "Wezen", "max_seats": 6,
    "button_seat": 3,
    "seats": [
      {"seat_no": 1, "player": "Player1", "stack_cents": 1353}, {"seat_no": 2, "player": "Player2",
        "stack_cents": 1000},
      {"seat_no": 3, "player": "Player3", "stack_cents": 1839}, {"seat_no": 4, "player": "Hero",
        "stack_cents": 1535},
      {"seat_no": 5, "player": "Player5", "stack_cents": 367}, {"seat_no": 6, "player": "Player6",
        "stack_cents": 276}],
    "hero": "Hero", "hero_cards": ["9s", "6s"],
    "posts": {"Hero": 5, "Player5": 10}, "antes": {},
    "actions": [
      {"street": "preflop", "player": "Player6", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Player1", "type": "raise", "amount_cents": 20, "to_cents": 30,
        "all_in": false},
      {"street": "preflop", "player": "Player2", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Player3", "type": "raise", "amount_cents": 60, "to_cents": 90,
        "all_in": false},
      {"street": "preflop", "player": "Hero", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Player5", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Player1", "type": "call", "amount_cents": 60, "to_cents": 0,
        "all_in": false},
      {"street": "flop", "player": "Player1", "type": "bet", "amount_cents": 93, "to_cents": 0,
        "all_in": false},
      {"street": "flop", "player": "Player3", "type": "call", "amount_cents": 93, "to_cents": 0,
        "all_in": false},
      {"street": "turn", "player": "Player1", "type": "bet", "amount_cents": 362, "to_cents": 0,
        "all_in": false},
      {"street": "turn", "player": "Player3", "type": "raise", "amount_cents": 378, "to_cents": 740,
        "all_in": false},
      {"street": "turn", "player": "Player1", "type": "raise", "amount_cents": 378, "to_cents": 1118,
        "all_in": false},
      {"street": "turn", "player": "Player3", "type": "raise", "amount_cents": 378, "to_cents": 1496,
        "all_in": false},
      {"street": "turn", "player": "Player1", "type": "call", "amount_cents": 52, "to_cents": 0,
        "all_in": true},
      {"street": "showdown", "player": "Player1", "type": "show", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "showdown", "player": "Player3", "type": "show", "amount_cents": 0, "to_cents": 0,
        "all_in": false}],
    "board": ["Qh", "Ad", "Ts", "As", "Qd"], "board2": [], "run_twice": false,
    "streets_dealt": ["flop", "river", "turn"],
    "showdown_players": ["Player1", "Player3"],
    "shown_cards": {"Player1": ["Qs", "Js"], "Player3": ["Th", "Tc"]},
    "all_in_players": ["Player1"],
    "collected_cents": {"Player1": 2596, "Player3": 2277},
    "returned_cents": {"Player3": 326},
    "total_pot_cents": 2721, "rake_cents": 125})j")
                                                    .dump(1));
}

TEST(CorpusHands, RunTwiceHoldem) {
  // The USD run-it-twice hand ("Split Hold'em"); the EUR one is skipped at its header.
  const auto hands = hands_of("Flop/NLHE-Split-6max-USD-1.00-2.00-201803.txt");
  ASSERT_EQ(hands.size(), 1u);
  // "*** FIRST SHOW DOWN ***" is no marker, so both boards' shows stay on the river.
  EXPECT_EQ(hand_record_json(hands[0]).dump(1), json::parse(R"j({
    "hand_id": "184487904738", "variant": "Split Hold'em No Limit", "sb_cents": 100, "bb_cents": 200,
    "currency": "USD", "datetime_et": "2018/03/28 19:38:18 CET [2018/03/28 13:38:18 ET]", "table": "Rhodesia",
    "max_seats": 6, "button_seat": 3,
    "seats": [
      {"seat_no": 1, "player": "Player0", "stack_cents": 43069}, {"seat_no": 2, "player": "Player1",
        "stack_cents": 13826},
      {"seat_no": 3, "player": "Player2", "stack_cents": 28450}, {"seat_no": 4, "player": "Hero",
        "stack_cents": 16000},
      {"seat_no": 5, "player": "Player3", "stack_cents": 20552}, {"seat_no": 6, "player": "Player4",
        "stack_cents": 35972}],
    "hero": "Hero", "hero_cards": ["Qs", "Jd"],
    "posts": {"Hero": 100, "Player3": 200}, "antes": {},
    "actions": [
      {"street": "preflop", "player": "Player4", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Player0", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Player1", "type": "raise", "amount_cents": 400, "to_cents": 600,
        "all_in": false},
      {"street": "preflop", "player": "Player2", "type": "call", "amount_cents": 600, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Hero", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "preflop", "player": "Player3", "type": "fold", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "flop", "player": "Player1", "type": "bet", "amount_cents": 741, "to_cents": 0,
        "all_in": false},
      {"street": "flop", "player": "Player2", "type": "call", "amount_cents": 741, "to_cents": 0,
        "all_in": false},
      {"street": "turn", "player": "Player1", "type": "bet", "amount_cents": 2000, "to_cents": 0,
        "all_in": false},
      {"street": "turn", "player": "Player2", "type": "call", "amount_cents": 2000, "to_cents": 0,
        "all_in": false},
      {"street": "river", "player": "Player1", "type": "check", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "river", "player": "Player2", "type": "check", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "river", "player": "Player1", "type": "show", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "river", "player": "Player2", "type": "show", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "river", "player": "Player1", "type": "show", "amount_cents": 0, "to_cents": 0,
        "all_in": false},
      {"street": "river", "player": "Player2", "type": "show", "amount_cents": 0, "to_cents": 0,
        "all_in": false}],
    "board": ["Ks", "4c", "8c", "8d", "6h"], "board2": ["4s", "Qd", "5h", "Ac", "Ts"], "run_twice": true,
    "streets_dealt": ["flop", "river", "turn"],
    "showdown_players": ["Player1", "Player2"],
    "shown_cards": {"Player1": ["7c", "6c"], "Player2": ["3d", "Ad"]},
    "all_in_players": [],
    "collected_cents": {"Player1": 3354, "Player2": 3353},
    "returned_cents": {},
    "total_pot_cents": 6982, "rake_cents": 275})j")
                                                    .dump(1));
}

// The named fields of `hand`'s record, as one object.
json fields(const Hand& hand, std::initializer_list<const char*> keys) {
  const json rec = hand_record_json(hand);
  json out = json::object();
  for (const char* k : keys) out[k] = rec[k];
  return out;
}

TEST(CorpusHands, SidePotsAllInsAndCashOut) {
  const auto hands = hands_of("Flop/6-Card-PLO-6max-USD-1.00-2.00-202004.Cash.Out.2.txt");
  ASSERT_EQ(hands.size(), 1u);
  // Side and main pot sum per player; the cash-out adds to the same map. The totals line has
  // the pot breakdown between the total and the rake.
  EXPECT_EQ(
      fields(hands[0], {"posts", "board", "showdown_players", "all_in_players", "collected_cents",
                        "returned_cents", "total_pot_cents", "rake_cents"}),
      json::parse(R"j({
    "posts": {"Hero": 100, "Player3": 200}, "board": ["4d", "Jd", "Qh", "Ts", "2h"],
    "showdown_players": ["Hero", "Player0", "Player3"], "all_in_players": ["Hero", "Player0"],
    "collected_cents": {"Player3": 59104, "Hero": 25865}, "returned_cents": {"Player3": 10800},
    "total_pot_cents": 59379, "rake_cents": 275})j"));
  EXPECT_EQ(hand_record_json(hands[0])["actions"][7], json::parse(R"j(
    {"street": "preflop", "player": "Hero", "type": "raise", "amount_cents": 10800, "to_cents": 20000,
      "all_in": true})j"));
}

TEST(CorpusHands, RunTwiceOmahaWithAllIn) {
  const auto hands = hands_of("Flop/PLO-6max-USD-200-400-201505.rit.leaves.table.txt");
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_EQ(fields(hands[0], {"board", "board2", "run_twice", "streets_dealt", "showdown_players",
                              "all_in_players", "collected_cents", "returned_cents",
                              "total_pot_cents", "rake_cents"}),
            json::parse(R"j({
    "board": ["9c", "6d", "Td", "Kh", "6h"], "board2": ["2d", "6c", "7h", "Qh", "8d"], "run_twice": true,
    "streets_dealt": ["flop", "river", "turn"], "showdown_players": ["Hero", "Player0"],
    "all_in_players": ["Player0"], "collected_cents": {"Hero": 838536, "Player0": 838536},
    "returned_cents": {"Hero": 241364}, "total_pot_cents": 1677272, "rake_cents": 200})j"));
}

TEST(CorpusHands, AntesMucksAndCutHands) {
  // The file's cancelled hand and its hand that stops inside its table line give no records.
  const auto hands = hands_of("Flop/PLO-6max-USD-200-400-201510.partial.observed.txt");
  ASSERT_EQ(hands.size(), 1u);
  // Antes after the blinds; a muck at showdown joins the showdown without an action.
  const Hand& h = hands[0];
  EXPECT_EQ(fields(h, {"hero", "posts", "antes", "board", "showdown_players", "shown_cards",
                       "collected_cents", "total_pot_cents", "rake_cents"}),
            json::parse(R"j({
    "hero": "", "posts": {"Isildur1": 20000, "cumicon": 40000}, "antes": {"Isildur1": 8000, "cumicon": 8000},
    "board": ["As", "9d", "Kh", "Ac", "2h"], "showdown_players": ["Isildur1", "cumicon"],
    "shown_cards": {"cumicon": ["3s", "Ks", "2s", "8c"]}, "collected_cents": {"cumicon": 863400},
    "total_pot_cents": 863600, "rake_cents": 200})j"));
  ASSERT_EQ(h.actions().size(), 10u);
  for (const Action& a : h.actions())
    EXPECT_FALSE(a.player == "Isildur1" && a.street == Street::SHOWDOWN);
}

TEST(CorpusHands, EmptyCardGroupOnTheTurnAndSummaryBoard) {
  // "*** TURN *** [3c Jd 6d] []": the marker appends the line's last card; the summary's board
  // line then replaces the whole board.
  const auto hands = hands_of("Flop/6-Card-PLO-6max-USD-0.10-0.25-202208.empty.turncard.txt");
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_EQ(fields(hands[0], {"board", "streets_dealt", "all_in_players", "returned_cents"}),
            json::parse(R"j({
    "board": ["3c", "Jd", "6d", "Jh", "5s"], "streets_dealt": ["flop", "river", "turn"],
    "all_in_players": ["Player2"], "returned_cents": {"Player3": 90}})j"));
}

// ---- Line ends and growing text over whole files ----

TEST(Corpus, LineEndVariantsParseAlike) {
  // A file written with CR LF parses like its LF copy.
  const std::string crlf = file_bytes(kStars / "Flop/258753941248_anon5.txt");
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  const auto a = parse_text(crlf);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(records(parse_text(replace_all(crlf, "\r\n", "\n"))), records(a));
  // And an LF file with a byte-order mark and CR LF ends like the original.
  const std::string lf = file_bytes(kStars / "Flop/2025-NL-6max-USD-0.05-0.10.cashout.txt");
  const auto b = parse_text(lf);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(records(parse_text("\xEF\xBB\xBF" + replace_all(lf, "\n", "\r\n"))), records(b));
}

TEST(Corpus, PartialParseOfCompleteFilesAgreesWithParseText) {
  size_t checked = 0;
  for (const fs::path& path : corpus_files()) {
    const std::string bytes = file_bytes(path);
    std::string storage;
    const std::string_view text = utf8::history_view(bytes, storage);
    const std::vector<std::string_view> blocks = split_hand_blocks(text);
    if (blocks.empty() || blocks.back().find("*** SUMMARY ***") == std::string_view::npos) continue;
    SCOPED_TRACE(path.string());
    ++checked;
    const PartialParse p = parse_text_partial(bytes);
    EXPECT_EQ(records(p.hands), records(parse_text(bytes)));
    EXPECT_EQ(p.tail, is_hand_start(blocks.back()) ? std::string(blocks.back()) : std::string());
  }
  // Measured: every one of the 100 files ends in a summary, 41 of them in a hand's block.
  EXPECT_GE(checked, 100u);
}

}  // namespace
}  // namespace feltwise::parser_test
