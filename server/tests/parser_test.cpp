// Tests of the hand-history parser on small hand texts: block cutting, the header, every line
// form, sections and boards, names, amounts, line breaks and undecodable bytes. Growing text,
// files and the real hand histories are tested in parser_corpus_test.cpp.
#include "hand/parser.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "hand/hand_json.h"
#include "parser_test_support.h"

namespace feltwise::parser_test {
namespace {

// ---- Cutting text into hand blocks ----

TEST(SplitHandBlocks, CutsInFrontOfHandStartsAtLineStarts) {
  // Each case pairs an input with the exact list of blocks it must cut into. A change to where a
  // cut falls therefore shows up as a differing vector, and the name tells failing cases apart.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> blocks;
  };
  // The cases pin the cutting rules. A cut falls only at the start of the text or right after a
  // line feed, and only before the hand-start prefixes spelled exactly as here. Blank lines and
  // trailing text stay in the hand before them, and text before the first hand is a block of its
  // own. Byte-order marks are dropped only at the very start; one after a line feed stays in its
  // block.
  const Case cases[] = {
      {"empty", "", {}},
      {"blank only", " \n\t\r\n\n", {}},
      {"two hands, blank lines stay with the first",
       "PokerStars Hand #1: a\nx\n\n \nPokerStars Zoom Hand #2: b\n",
       {"PokerStars Hand #1: a\nx\n\n \n", "PokerStars Zoom Hand #2: b\n"}},
      {"text before the first hand is a block of its own",
       "saved by the client\nPokerStars Hand #1: a",
       {"saved by the client\n", "PokerStars Hand #1: a"}},
      {"leading byte-order marks removed",
       "\xEF\xBB\xBF\xEF\xBB\xBFPokerStars Hand #1: a",
       {"PokerStars Hand #1: a"}},
      {"CR LF line ends",
       "PokerStars Hand #1: a\r\n\r\nPokerStars Hand #2: b\r\n",
       {"PokerStars Hand #1: a\r\n\r\n", "PokerStars Hand #2: b\r\n"}},
      {"only line starts after a line feed count",
       "PokerStars Hand #1: a\n PokerStars Hand #2: b\nxPokerStars Hand #3: c\rPokerStars Hand #4: "
       "d"
       "\xE2\x80\xA8PokerStars Hand #5: e\n",
       {"PokerStars Hand #1: a\n PokerStars Hand #2: b\nxPokerStars Hand #3: c\rPokerStars Hand "
        "#4: d"
        "\xE2\x80\xA8PokerStars Hand #5: e\n"}},
      {"older and home-game starts cut, other prefixes do not",
       "PokerStars Hand #1: a\nPokerStars Game #2: b\nPokerStars Home Game Hand #3: c\nPokerStars "
       "hand #4\n",
       {"PokerStars Hand #1: a\n", "PokerStars Game #2: b\n",
        "PokerStars Home Game Hand #3: c\nPokerStars hand #4\n"}},
      // Joined files: each part's byte-order mark starts a line in the middle of the text.
      {"a byte-order mark at a line start",
       "PokerStars Hand #1: a\n\xEF\xBB\xBFPokerStars Game #2: b\n\xEF\xBB\xBFnotes\n",
       {"PokerStars Hand #1: a\n", "\xEF\xBB\xBFPokerStars Game #2: b\n\xEF\xBB\xBFnotes\n"}},
      {"a bare prefix at the very end", "x\nPokerStars Hand #", {"x\n", "PokerStars Hand #"}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to every failure reported inside this iteration.
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    // Each block comes out as a string_view and is copied, so the vector can be compared with the
    // expected strings.
    for (std::string_view b : split_hand_blocks(c.text)) got.emplace_back(b);
    EXPECT_EQ(got, c.blocks);
  }
}

TEST(ParseText, TextBetweenHandsGivesNothing) {
  // The ids_of check below shows that the second argument of hand_text becomes the hand's id.
  const std::string one = hand_text(kFullHandLines, "1");
  const std::string two = hand_text(kFullHandLines, "2");
  LogCapture log;
  // Notes before the first hand, blank lines between the hands and a whitespace line at the end
  // must add no hand and change neither record.
  const auto hands =
      parse_text("Hand history of the table\nnotes: none\n\n" + one + "\n\n\n" + two + "\n \n");
  EXPECT_EQ(ids_of(hands), (std::vector<std::string>{"1", "2"}));
  // Full records are compared, not just ids, so the surrounding blank lines must leave no trace in
  // either parsed hand.
  EXPECT_EQ(records(hands), records(parse_text(one + two)));
  EXPECT_TRUE(parse_text("just some words\n\n").empty());
  EXPECT_TRUE(parse_text("").empty());
  // An empty log means blocks without a hand are dropped silently, unlike a header that fails to
  // parse.
  EXPECT_EQ(log.text(), "");
}

TEST(ParseText, TellsTheBytesParsedAfterEachBlock) {
  const std::string one = hand_text(kFullHandLines, "1");
  const std::string two = hand_text(kFullHandLines, "2");
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> told;
  };
  // Each report is the byte offset reached in the raw input after a block, and one more report of
  // the total follows the last block. Text with no block gets only that final report: "" tells {0}
  // and "\n \n" tells {3}. With "saved\n" first, the reports are 6, then 6 + one.size(), then that
  // total again. A leading byte-order mark's 3 bytes are counted although the block leaves them
  // out.
  const Case cases[] = {
      {"empty", "", {0}},
      {"blank", "\n \n", {3}},
      {"two hands, the blank lines after the last in its block",
       one + two + "\n\n",
       {one.size(), one.size() + two.size() + 2, one.size() + two.size() + 2}},
      {"text before the first hand is a block",
       "saved\n" + one,
       {6, 6 + one.size(), 6 + one.size()}},
      {"a byte-order mark counts", bom + one, {3 + one.size(), 3 + one.size()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<size_t> told;
    // The callback receives one size_t per report, so collecting them checks both the number of
    // calls and their order.
    parse_text(c.text, [&](size_t bytes) { told.push_back(bytes); });
    EXPECT_EQ(told, c.told);
  }
}

TEST(ParseText, CrLfAndByteOrderMarkParseLikeLineFeeds) {
  const std::string lf = hand_text(kFullHandLines, "1") + "\n\n" + hand_text(kFullHandLines, "2");
  // Every line feed becomes CR LF and a byte-order mark is put in front. The records must still
  // equal the line-feed parse, so neither change may reach any field.
  const std::string crlf = "\xEF\xBB\xBF" + replace_all(lf, "\n", "\r\n");
  const auto a = parse_text(lf);
  // The assertion stops the test if the base text gives fewer than two hands, which would make the
  // comparison below prove little.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(records(parse_text(crlf)), records(a));
}

TEST(ParseHand, LinesBreakAtEveryLineSeparator) {
  const std::string lf = hand_text(kFullHandLines);
  // record_of(lf) is the reference record; every separator variant below must reproduce it
  // exactly.
  const json expected = record_of(lf);
  struct Case {
    const char* name;
    const char* sep;
  };
  // Besides CR LF and bare CR, the Unicode line and paragraph separators, NEL, vertical tab, form
  // feed and the FS and RS control bytes all end a line inside a hand.
  const Case cases[] = {{"CR LF", "\r\n"},
                        {"CR", "\r"},
                        {"U+2028", "\xE2\x80\xA8"},
                        {"U+2029", "\xE2\x80\xA9"},
                        {"U+0085", "\xC2\x85"},
                        {"VT", "\v"},
                        {"FF", "\f"},
                        {"FS", "\x1C"},
                        {"RS", "\x1E"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One block: only a line feed starts a new hand, so parse_hand reads the whole text.
    const auto hand = parse_hand(replace_all(lf, "\n", c.sep));
    // Asserting first keeps the dereference below from running on an empty optional.
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand_record_json(*hand), expected);
  }
  // Lines holding only whitespace (NBSP and U+3000 included) are dropped.
  const auto spaced = parse_hand(replace_all(lf, "\n", "\n \t\xC2\xA0\xE3\x80\x80\n"));
  ASSERT_TRUE(spaced.has_value());
  EXPECT_EQ(hand_record_json(*spaced), expected);
}

// ---- Header ----

TEST(ParseHeader, AcceptedHeaders) {
  // sb and bb are expected in hundredths of the stake unit, even for chip stakes without a sign:
  // "100/200 play_1" gives 10000 and 20000.
  struct Case {
    std::string line;
    const char* id;
    const char* variant;
    int64_t sb, bb;
    const char* currency;
    const char* date;
  };
  // Stakes come from the parenthesised pair, and the currency from the trailing word or, when it
  // is missing, from the sign. The variant is the text before the parentheses, with "(turbo)" kept
  // and a home game's braced club name dropped. For a mixed game, the variant is taken from inside
  // the parentheses. The date is what follows the " - " after the stakes, trimmed at both ends, so
  // the last case keeps its second stake pair in the date.
  const Case cases[] = {
      {"PokerStars Hand #257180854570: Hold'em No Limit ($0.05/$0.10 USD) - 2025/08/02 11:24:53 "
       "CET "
       "[2025/08/02 5:24:53 ET]",
       "257180854570", "Hold'em No Limit", 5, 10, "USD",
       "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]"},
      {"PokerStars Zoom Hand #92033097906:  Hold'em No Limit ($0.01/$0.02 USD) - 2013/01/08 "
       "16:28:42 ET",
       "92033097906", "Hold'em No Limit", 1, 2, "USD", "2013/01/08 16:28:42 ET"},
      {"PokerStars Hand #7: Hold'em No Limit (100/200 play_1) - 2012/01/19 22:07:55 ET", "7",
       "Hold'em No Limit", 10000, 20000, "play_1", "2012/01/19 22:07:55 ET"},
      {"PokerStars Hand #8: Hold'em (turbo) No Limit ($1/$2.5 USD) - 2020/01/01 1:00:00 ET", "8",
       "Hold'em (turbo) No Limit", 100, 250, "USD", "2020/01/01 1:00:00 ET"},
      {"PokerStars Hand #10:\tOmaha Pot Limit ($2/$4 USD) -  2014/03/05 16:34:05 ET \t", "10",
       "Omaha Pot Limit", 200, 400, "USD", "2014/03/05 16:34:05 ET"},
      {"PokerStars Hand #11:\xC2\xA0Omaha Hi/Lo Pot Limit ($0.04/$0.08 USD) - 2009/11/26 ET", "11",
       "Omaha Hi/Lo Pot Limit", 4, 8, "USD", "2009/11/26 ET"},
      // Older clients: "Game #", stakes without a currency word (the sign says it).
      {"PokerStars Game #27853322082:  Hold'em No Limit ($0.05/$0.10) - 2009/05/06 5:24:53 ET",
       "27853322082", "Hold'em No Limit", 5, 10, "USD", "2009/05/06 5:24:53 ET"},
      {"PokerStars Game #31: Hold'em Limit (\u20AC0.02/\u20AC0.04) - 2010/08/20 ET", "31",
       "Hold'em Limit", 2, 4, "EUR", "2010/08/20 ET"},
      {"PokerStars Hand #32: Hold'em No Limit (\u20AC0.05/\u20AC0.10 EUR) - 2009/11/25 ET", "32",
       "Hold'em No Limit", 5, 10, "EUR", "2009/11/25 ET"},
      {"PokerStars Hand #33: Omaha Pot Limit (\u00A30.25/\u00A30.50) - 2011/01/01 ET", "33",
       "Omaha Pot Limit", 25, 50, "GBP", "2011/01/01 ET"},
      // Windows-1252 signs, decoded before anything else.
      {"PokerStars Hand #34: Hold'em No Limit (\x80"
       "1/\x80"
       "2 EUR) - 2012/12/13 ET",
       "34", "Hold'em No Limit", 100, 200, "EUR", "2012/12/13 ET"},
      {"PokerStars Hand #35: Hold'em No Limit (\xA3"
       "1/\xA3"
       "2) - 2012/12/13 ET",
       "35", "Hold'em No Limit", 100, 200, "GBP", "2012/12/13 ET"},
      // A mixed game names the round's variant inside the parentheses.
      {"PokerStars Hand #78916422016:  Mixed NLH/PLO (Hold'em No Limit, $0.10/$0.25 USD) - "
       "2012/04/15 14:33:56 ET",
       "78916422016", "Hold'em No Limit", 10, 25, "USD", "2012/04/15 14:33:56 ET"},
      {"PokerStars Hand #36: 8-Game (Omaha Hi/Lo Limit, $400/$800) - 2017/01/21 ET", "36",
       "Omaha Hi/Lo Limit", 40000, 80000, "USD", "2017/01/21 ET"},
      // A home game's club name is not part of the variant.
      {"PokerStars Home Game Hand #37: {Friday Club}  Hold'em No Limit ($0.10/$0.25) - 2012/01/28 "
       "ET",
       "37", "Hold'em No Limit", 10, 25, "USD", "2012/01/28 ET"},
      // Thousands separators.
      {"PokerStars Hand #38: Hold'em No Limit ($1,000/$2,000 USD) - 2020/01/01 ET", "38",
       "Hold'em No Limit", 100000, 200000, "USD", "2020/01/01 ET"},
      // A capped table's stakes.
      {"PokerStars Game #52151000000:  Hold'em No Limit ($0.25/$0.50 - $10 Cap -  USD) - "
       "2010/11/01 ET",
       "52151000000", "Hold'em No Limit", 25, 50, "USD", "2010/11/01 ET"},
      {"PokerStars Hand #12: Hold'em No Limit ($1/$2 USD) - 2020/01/01 1:00:00 ET ($3/$4 EUR) - x",
       "12", "Hold'em No Limit", 100, 200, "USD", "2020/01/01 1:00:00 ET ($3/$4 EUR) - x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A table line follows each header, so every case also checks that "Table 'T' 6-max" gives the
    // table name "T".
    const auto hand = parse_hand(c.line + "\nTable 'T' 6-max Seat #1 is the button\n");
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->hand_id(), c.id);
    EXPECT_EQ(hand->variant().str(), c.variant);
    EXPECT_EQ(hand->sb_cents(), c.sb);
    EXPECT_EQ(hand->bb_cents(), c.bb);
    EXPECT_EQ(hand->currency().str(), c.currency);
    EXPECT_EQ(hand->datetime_et(), c.date);
    EXPECT_EQ(hand->table().str(), "T");
  }
}

TEST(ParseHeader, RejectedHeaderLogsItsFirst60Characters) {
  struct Case {
    std::string line;
    const char* logged;  // the first 60 characters of the line
  };
  // The rejections include an ante stake, no blank after the colon, no game name, an empty id,
  // nothing after " - ", a separator before two digits and a " - " without blanks. Lines shorter
  // than 60 characters are logged whole.
  const Case cases[] = {
      {"PokerStars Hand #3405956177: Hold'em No Limit (Ante $10/$20) - 2017/01/01 15:02:07",
       "PokerStars Hand #3405956177: Hold'em No Limit (Ante $10/$20)"},
      // Characters, not bytes: each euro sign is one of the 60.
      {"PokerStars Hand #90721705235:  Hold'em No Limit (\u20AC1/\u20AC2 EUR)- "
       "2012/12/13 19:59:19 ET",
       "PokerStars Hand #90721705235:  Hold'em No Limit (\u20AC1/\u20AC2 EUR)-"},
      {"PokerStars Hand #5:Hold'em No Limit ($1/$2 USD) - 2020/01/01",
       "PokerStars Hand #5:Hold'em No Limit ($1/$2 USD) - 2020/01/01"},
      {"PokerStars Hand #5: ($1/$2 USD) - 2020/01/01",
       "PokerStars Hand #5: ($1/$2 USD) - 2020/01/01"},
      // No game named: nothing tells how to read the hand.
      {"PokerStars Hand #9:  ($0.5/$1 USD) - 2020/01/01 1:00:00 ET",
       "PokerStars Hand #9:  ($0.5/$1 USD) - 2020/01/01 1:00:00 ET"},
      {"PokerStars Hand #: Hold'em No Limit ($1/$2 USD) - 2020/01/01",
       "PokerStars Hand #: Hold'em No Limit ($1/$2 USD) - 2020/01/01"},
      {"PokerStars Hand #5: Hold'em No Limit ($1/$2 USD) - ",
       "PokerStars Hand #5: Hold'em No Limit ($1/$2 USD) - "},
      {"PokerStars Hand #5: Hold'em ($1,00/$2,000 USD) - 2020/01/01",
       "PokerStars Hand #5: Hold'em ($1,00/$2,000 USD) - 2020/01/01"},
      {"PokerStars Zoom Hand #5: Hold'em ($1/$2 USD)-2020/01/01",
       "PokerStars Zoom Hand #5: Hold'em ($1/$2 USD)-2020/01/01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    // The bad hand costs only itself.
    const auto hands = parse_text(c.line + "\nTable 'T' 6-max Seat #1 is the button\n" +
                                  hand_text(kFullHandLines, "77"));
    EXPECT_EQ(ids_of(hands), std::vector<std::string>{"77"});
    const std::string expected =
        std::string(kWarningPrefix) + "unparseable hand header: " + c.logged + "\n";
    // The prefix, message and newline are matched as one whole line, which must appear once. The
    // WARNING count below rules out any second warning.
    EXPECT_EQ(count_of(log.text(), expected), 1u) << log.text();
    EXPECT_EQ(count_of(log.text(), "WARNING"), 1u) << log.text();
  }
}

TEST(ParseHeader, BlocksThatAreNoHandsAreSilent) {
  // A header with a leading blank is no hand start, and a table line alone has no header. Neither
  // gives a hand through parse_text or parse_hand, and neither logs anything.
  const char* texts[] = {
      " PokerStars Zoom Hand #92033097906:  Hold'em No Limit ($0.01/$0.02 USD) - 2013/01/08 ET\n",
      "Table 'Wezen' 6-max Seat #3 is the button\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    LogCapture log;
    EXPECT_TRUE(parse_text(text).empty());
    EXPECT_FALSE(parse_hand(text).has_value());
    EXPECT_EQ(log.text(), "");
  }
}

// ---- parse_hand ----

TEST(ParseHand, HeaderAloneGivesAHandWithDefaults) {
  // Empty and whitespace-only lines before the header are skipped, so a header with nothing after
  // it still gives a hand. Every field the header does not set keeps the empty or zero default
  // shown in the record below.
  const auto hand = parse_hand(
      "\n\n  \nPokerStars Hand #42:  Omaha Pot Limit ($2/$4 USD) - 2014/03/05 16:34:05 ET\n");
  ASSERT_TRUE(hand.has_value());
  EXPECT_EQ(hand_record_json(*hand), json::parse(R"j({
    "hand_id": "42", "variant": "Omaha Pot Limit", "sb_cents": 200, "bb_cents": 400, "currency": "USD",
    "datetime_et": "2014/03/05 16:34:05 ET", "table": "", "max_seats": 0, "button_seat": 0, "seats": [],
    "hero": "", "hero_cards": [], "posts": {}, "antes": {}, "actions": [], "board": [], "board2": [],
    "run_twice": false, "streets_dealt": [], "showdown_players": [], "shown_cards": {},
    "all_in_players": [], "collected_cents": {}, "returned_cents": {}, "total_pot_cents": 0,
    "rake_cents": 0})j"));
}

TEST(ParseHand, AgreesWithParseText) {
  // parse_hand on one whole block must give the same record as record_of on that text.
  const std::string text = hand_text(kFullHandLines, "5");
  const auto hand = parse_hand(text);
  ASSERT_TRUE(hand.has_value());
  EXPECT_EQ(hand_record_json(*hand), record_of(text));
  LogCapture log;
  // Empty text, whitespace-only lines, and lines with no header all give no hand, and they give it
  // silently.
  for (const char* not_a_hand : {"", " \n\r\n", "*** HOLE CARDS ***\nAlice: folds\n"}) {
    EXPECT_FALSE(parse_hand(not_a_hand).has_value());
  }
  // The first line decides; a leading blank keeps the header from matching anything.
  EXPECT_FALSE(parse_hand(" " + text).has_value());
  EXPECT_EQ(log.text(), "");
}

// ---- Sections, markers and boards ----

// The texts of a JSON array, joined by blanks.
std::string joined(const json& array) {
  std::string out;
  // The separator is added only once out holds text, so an empty array joins to "" and cases can
  // expect "".
  for (const json& e : array) out += (out.empty() ? "" : " ") + e.get<std::string>();
  return out;
}

TEST(ParseMarkers, BoardsStreetsAndRunTwice) {
  // The lines go through preflop_text; the three arrays are compared as blank-joined strings.
  struct Case {
    const char* name;
    const char* lines;  // in the preflop section
    const char* board;
    const char* board2;
    bool run_twice;
    const char* streets_dealt;
  };
  // streets_dealt lists each street once, alphabetically ("flop river turn"), not in dealing
  // order. A FLOP marker resets the board to its cards. TURN and RIVER append only the line's last
  // card, even one already on the board. FIRST and SECOND markers fill board and board2 and set
  // run_twice. board2 gets only SECOND cards, so a second river after a shared flop holds one
  // card.
  const Case cases[] = {
      {"plain streets",
       "*** FLOP *** [Qh Ad Ts]\n*** TURN *** [Qh Ad Ts] [As]\n*** RIVER *** [Qh Ad Ts As] [Qd]\n",
       "Qh Ad Ts As Qd", "", false, "flop river turn"},
      {"preflop only", "Alice: folds\n", "", "", false, ""},
      {"a flop marker replaces the board",
       "*** FLOP *** [2c 3c 4c]\n*** TURN *** [2c 3c 4c] [5c]\n*** FLOP *** [Qh Ad Ts]\n",
       "Qh Ad Ts", "", false, "flop turn"},
      {"a turn marker with four cards appends only the fourth",
       "*** FLOP *** [2c 3c 4c]\n*** TURN *** [Qh Ad] [Ts As] trailing\n", "2c 3c 4c As", "", false,
       "flop turn"},
      {"the last card of the line, even from an earlier group",
       "*** FLOP *** [3c Jd 6d]\n*** TURN *** [3c Jd 6d] []\n", "3c Jd 6d 6d", "", false,
       "flop turn"},
      {"no card on the line", "*** FLOP *** [Js 3d\n*** TURN ***\n", "", "", false, "flop turn"},
      {"river without flop or turn", "*** RIVER *** [9h]\n", "9h", "", false, "river"},
      {"run twice markers",
       "*** FIRST FLOP *** [Ks 4c 8c]\n*** SECOND FLOP *** [4s Qd 5h]\n*** FIRST TURN *** [Ks 4c "
       "8c] [8d]\n"
       "*** SECOND TURN *** [4s Qd 5h] [Ac]\n*** FIRST RIVER *** [Ks 4c 8c 8d] [6h]\n"
       "*** SECOND RIVER *** [4s Qd 5h Ac] [Ts]\n",
       "Ks 4c 8c 8d 6h", "4s Qd 5h Ac Ts", true, "flop river turn"},
      {"second river after a common flop and turn",
       "*** FLOP *** [Qh Ad Ts]\n*** TURN *** [Qh Ad Ts] [As]\n*** FIRST RIVER *** [Qh Ad Ts As] "
       "[2c]\n"
       "*** SECOND RIVER *** [Qh Ad Ts As] [3d]\n",
       "Qh Ad Ts As 2c", "3d", true, "flop river turn"},
      {"summary boards replace the markers' boards",
       "*** FIRST FLOP *** [Ks 4c 8c]\n*** SECOND FLOP *** [4s Qd 5h]\n*** SUMMARY ***\n"
       "FIRST Board [Ks 4c 8c 8d 6h]\nSECOND Board [4s Qd] [5h Ac Ts]\n",
       "Ks 4c 8c 8d 6h", "4s Qd 5h Ac Ts", true, "flop"},
      {"summary FIRST Board alone sets run twice", "*** SUMMARY ***\nFIRST Board [2c 3c 4c]\n",
       "2c 3c 4c", "", true, ""},
      {"summary Board", "*** FLOP *** [2c 3c 4c]\n*** SUMMARY ***\nBoard [Qh Ad Ts As Qd]\n",
       "Qh Ad Ts As Qd", "", false, "flop"},
      {"Hand was run twice", "*** SUMMARY ***\nHand was run twice\n", "", "", true, ""},
      {"boards outside the summary are no boards",
       "Board [Qh Ad Ts]\nFIRST Board [2c 3c 4c]\nHand was run twice\n", "", "", false, ""},
      {"markers and summary lines with leading blanks",
       " *** FLOP *** [Qh Ad Ts]\n*** SUMMARY ***\n Board [2c 3c 4c]\n", "", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // record_of gives the hand's JSON record; only four of its fields are checked here.
    const json rec = record_of(preflop_text(c.lines));
    EXPECT_EQ(joined(rec["board"]), c.board);
    EXPECT_EQ(joined(rec["board2"]), c.board2);
    EXPECT_EQ(rec["run_twice"], c.run_twice);
    EXPECT_EQ(joined(rec["streets_dealt"]), c.streets_dealt);
  }
}

TEST(ParseSections, ActionsTakeTheStreetOfTheirSection) {
  // Each action takes the street of the last marker before it. A later HOLE CARDS marker sends
  // actions back to preflop. The raise records 20 as its amount and 30 as its total, from "raises
  // $0.20 to $0.30".
  const std::string text = hand_text(
      "Alice: bets $1\n"  // the header section has no actions
      "Bob: shows [2c 2d]\n"
      "*** HOLE CARDS ***\n"
      "Alice: raises $0.20 to $0.30\n"
      "*** FLOP *** [Qh Ad Ts]\n"
      "Bob: checks\n"
      "*** TURN *** [Qh Ad Ts] [As]\n"
      "Bob: bets $1\n"
      "*** RIVER *** [Qh Ad Ts As] [Qd]\n"
      "Carol: calls $1\n"
      "*** FIRST SHOW DOWN ***\n"  // not a marker: still the river
      "Carol: shows [Kh Kc]\n"
      "*** SHOW DOWN ***\n"
      "Alice: shows [Ah Kd] (two pair)\n"
      "Bob: folds\n"
      "*** HOLE CARDS ***\n"  // markers move the section back as well
      "Bob: calls $0.10\n"
      "*** SUMMARY ***\n"
      "Carol: bets $5\n"
      "Alice: shows [2c 3c]\n");
  // Eight of the twelve player lines become actions. The bet and show before HOLE CARDS and the
  // bet and show after SUMMARY are dropped, while shows inside the betting sections are recorded
  // as type "show".
  EXPECT_EQ(record_of(text)["actions"], json::parse(R"j([
    {"street":"preflop","player":"Alice","type":"raise","amount_cents":20,"to_cents":30,"all_in":false},
    {"street":"flop","player":"Bob","type":"check","amount_cents":0,"to_cents":0,"all_in":false},
    {"street":"turn","player":"Bob","type":"bet","amount_cents":100,"to_cents":0,"all_in":false},
    {"street":"river","player":"Carol","type":"call","amount_cents":100,"to_cents":0,"all_in":false},
    {"street":"river","player":"Carol","type":"show","amount_cents":0,"to_cents":0,"all_in":false},
    {"street":"showdown","player":"Alice","type":"show","amount_cents":0,"to_cents":0,"all_in":false},
    {"street":"showdown","player":"Bob","type":"fold","amount_cents":0,"to_cents":0,"all_in":false},
    {"street":"preflop","player":"Bob","type":"call","amount_cents":10,"to_cents":0,"all_in":false}])j"));
}

TEST(ParseSections, MoneyLinesCountBeforeTheSummaryOnly) {
  const std::string text = hand_text(
      // Header section: a cancelled hand still returns and collects.
      "Alice: posts small blind $0.05\n"
      "Uncalled bet ($0.10) returned to Bob\n"
      "Alice collected $0.15 from pot\n"
      "Carol cashed out the hand for $1\n"
      "*** HOLE CARDS ***\n"
      "Bob: posts big blind $0.10\n"
      "*** SUMMARY ***\n"
      "Total pot $0.15 | Rake $0\n"
      "Alice collected $9 from pot\n"
      "Uncalled bet ($9) returned to Bob\n"
      "Carol cashed out the hand for $9\n"
      "Seat 1: Alice collected ($0.15)\n"
      "Seat 4: Dave ($5 in chips)\n"
      "Carol: posts the ante $0.02\n");  // posts count in every section
  // Before the summary, blinds, returns, collections and the cash-out count whatever their
  // section. After SUMMARY, the $9 lines and Dave's seat line are ignored, yet the ante still
  // counts. The seats are only the base hand's three, and the pot of 15 comes from the summary's
  // total line.
  EXPECT_EQ(fields_of(text, {"seats", "posts", "antes", "collected_cents", "returned_cents",
                             "total_pot_cents"}),
            json::parse(R"j({
    "seats":[{"seat_no":1,"player":"Alice","stack_cents":1000},
             {"seat_no":2,"player":"Bob","stack_cents":90},
             {"seat_no":3,"player":"Carol","stack_cents":725}],
    "posts":{"Alice":5,"Bob":10}, "antes":{"Carol":2},
    "collected_cents":{"Alice":15,"Carol":100}, "returned_cents":{"Bob":10}, "total_pot_cents":15})j"));
}

TEST(ParseSummary, Totals) {
  struct Case {
    const char* line;
    int64_t pot, rake;
  };
  // The pot is the amount after "Total pot", and the rake is the amount after the last "| Rake "
  // that holds one; a blank before the pipe is optional. Without a pipe, or with junk after the
  // pot, a bad separator, no pot amount or a leading blank, both stay 0. "$1,500" reads as 150000.
  const Case cases[] = {
      {"Total pot $27.21 | Rake $1.25", 2721, 125},
      {"Total pot $104.71 Main pot $22.38. Side pot $81.33. | Rake $1", 10471, 100},
      {"Total pot 5| Rake 0.5", 500, 50},
      {"Total pot $5 | Rake $0.50 | Rake $0.25", 500, 25},  // the last "| Rake " with an amount
      {"Total pot $5 | Rake $0.50 | Rake none", 500, 50},
      {"Total pot $5| Rake $1 and | Rake none", 500, 100},
      {"Total pot $5 Rake $1", 0, 0},
      {"Total pot $5x | Rake $1", 0, 0},
      {"Total pot $1,500 | Rake $1", 150000, 100},
      {"Total pot $1,50 | Rake $1", 0, 0},
      {"Total pot | Rake $1", 0, 0},
      {" Total pot $5 | Rake $1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each totals line is placed after a SUMMARY marker, and only the two totals fields are
    // compared.
    const json f = fields_of(preflop_text(std::string("*** SUMMARY ***\n") + c.line + "\n"),
                             {"total_pot_cents", "rake_cents"});
    EXPECT_EQ(f["total_pot_cents"], c.pot);
    EXPECT_EQ(f["rake_cents"], c.rake);
  }
  // Outside the summary the totals line is no rule's.
  EXPECT_EQ(record_of(preflop_text("Total pot $5 | Rake $1\n"))["total_pot_cents"], 0);
}

// ---- Actions, names and amounts ----

TEST(ParseActions, ActionForms) {
  // X's one preflop action, as the record writes it.
  auto act = [](const char* type, int64_t amount, int64_t to, bool all_in) {
    // This builds a one-element actions array for X's preflop action, keyed as the record writes
    // it. Bets, calls and checks carry 0 in to_cents.
    return json::array({json{{"street", "preflop"},
                             {"player", "X"},
                             {"type", type},
                             {"amount_cents", amount},
                             {"to_cents", to},
                             {"all_in", all_in}}});
  };
  const json none = json::array();
  // kNoSets expects all three showdown fields empty; kAllIn differs only by listing X among the
  // all-in players.
  constexpr const char* kNoSets =
      R"j({"showdown_players":[],"shown_cards":{},"all_in_players":[]})j";
  constexpr const char* kAllIn =
      R"j({"showdown_players":[],"shown_cards":{},"all_in_players":["X"]})j";
  struct Case {
    const char* line;
    json actions;
    const char* sets;  // showdown_players, shown_cards, all_in_players
  };
  // An all-in needs blanks (a tab counts) and then "and is all-in", with any text after it;
  // "$3and" and "all in" leave it unset. Folds and shows keep trailing text. A show needs a closed
  // bracket and records X and the cards. "mucks hand" adds X to the showdown players without an
  // action. Missing amounts, no raise increment, no blank after the colon, a capital verb, an
  // empty name or a leading blank give nothing.
  const Case cases[] = {
      {"X: raises $0.04 to $0.06 and is all-in", act("raise", 4, 6, true), kAllIn},
      {"X: raises $0.04 to $0.06", act("raise", 4, 6, false), kNoSets},
      {"X: bets $1.48 and is all-in", act("bet", 148, 0, true), kAllIn},
      {"X: calls 0.5\t and is all-in now", act("call", 50, 0, true), kAllIn},
      {"X: calls $3and is all-in", act("call", 300, 0, false), kNoSets},
      {"X: calls $3 and is all in", act("call", 300, 0, false), kNoSets},
      {"X: checks", act("check", 0, 0, false), kNoSets},
      {"X: folds [Ah Kd]", act("fold", 0, 0, false), kNoSets},
      {"X: shows [Ah Kd] (a pair of Kings)", act("show", 0, 0, false),
       R"j({"showdown_players":["X"],"shown_cards":{"X":["Ah","Kd"]},"all_in_players":[]})j"},
      {"X: mucks hand", none,
       R"j({"showdown_players":["X"],"shown_cards":{},"all_in_players":[]})j"},
      {"X: doesn't show hand", none, kNoSets},
      {"X: is sitting out", none, kNoSets},
      {"X: raises to $0.06", none, kNoSets},
      {"X: bets", none, kNoSets},
      {"X: shows [Ah Kd", none, kNoSets},
      {"X:bets $1", none, kNoSets},
      {"X: Bets $1", none, kNoSets},
      {": bets $1", none, kNoSets},
      {" X: bets $1", none, kNoSets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each line is X's only preflop line. The three showdown fields are gathered into one object
    // so a single comparison covers them.
    const json rec = record_of(preflop_text(std::string(c.line) + "\n"));
    EXPECT_EQ(rec["actions"], c.actions);
    const json sets = {{"showdown_players", rec["showdown_players"]},
                       {"shown_cards", rec["shown_cards"]},
                       {"all_in_players", rec["all_in_players"]}};
    EXPECT_EQ(sets, json::parse(c.sets));
  }
}

TEST(ParseActions, ShowdownSetsKeepOnePlayerOnce) {
  // Bob's two all-in lines list him once among the all-in players. Showing and then mucking lists
  // him once among the showdown players. Alice's mucked summary cards do not enter shown_cards,
  // and showdown_players comes out alphabetically.
  const std::string text = preflop_text(
      "Bob: raises $1 to $1.10 and is all-in\n"
      "Bob: calls $1 and is all-in\n"
      "*** SHOW DOWN ***\n"
      "Bob: shows [Ah]\n"
      "Bob: shows [Ah Kd]\n"  // a later show replaces the cards
      "Bob: mucks hand\n"
      "Alice: mucks hand\n"
      "*** SUMMARY ***\n"
      "Seat 2: Bob showed [Ah Kd] and won ($1)\n"
      "Seat 1: Alice (button) mucked [2c 3d]\n"
      "Seat 3: Carol folded before Flop (didn't bet)\n");
  EXPECT_EQ(fields_of(text, {"showdown_players", "shown_cards", "all_in_players"}),
            json::parse(R"j({
    "showdown_players":["Alice","Bob"],"shown_cards":{"Bob":["Ah","Kd"]},"all_in_players":["Bob"]})j"));
}

TEST(ParseNames, NamesWithBlanksColonsBracketsAndQuotes) {
  // A seat name runs up to its "(… in chips)" group, and trailing notes after it are allowed. On
  // action lines, forms are tried in turn, each with the shortest name before ": " that lets the
  // rest fit. Because bets comes first, "A: folds: bets $3" is a bet by "A: folds", although "A"
  // plus a fold with trailing text would fit too. Names missing from the seat list are still
  // taken.
  const std::string text = hand_text(
      "Seat 4: A: B ($5 in chips)\n"
      "Seat 5: Mr (x) ($1.25 in chips) is sitting out\n"
      "Seat 6: Say \"hi\" [ok] ($3 in chips) out of hand (moved from another table)\n"
      "A: B: posts small blind $0.05\n"
      "Mr (x): posts the ante $0.02\n"
      "*** HOLE CARDS ***\n"
      "Dealt to Mr (x) [Ah Kd]\n"
      "A: B: raises $1 to $2\n"
      "Mr [x]: calls $1\n"
      "Say \"hi\" [ok]: bets $0.5\n"
      "A: raises it: calls $1\n"  // the shortest name for the first form that fits
      "A: folds: bets $3\n"       // bets comes before folds
      "Uncalled bet ($1) returned to A: B (x) \n"
      "Mr collected guy collected $1 from pot\n"
      "A: B cashed out the hand for $2\n");
  // Money lines take the name that lets the rest read as an amount, so "Mr collected guy" keeps
  // its inner word. The returned name keeps its trailing blank, and Carol-style cash-outs add to
  // collected: "A: B" gets 200.
  EXPECT_EQ(fields_of(text, {"seats", "hero", "hero_cards", "posts", "antes", "actions",
                             "collected_cents", "returned_cents"}),
            json::parse(R"j({
    "seats":[
      {"seat_no":1,"player":"Alice","stack_cents":1000},
      {"seat_no":2,"player":"Bob","stack_cents":90},
      {"seat_no":3,"player":"Carol","stack_cents":725},
      {"seat_no":4,"player":"A: B","stack_cents":500},
      {"seat_no":5,"player":"Mr (x)","stack_cents":125},
      {"seat_no":6,"player":"Say \"hi\" [ok]","stack_cents":300}],
    "hero":"Mr (x)","hero_cards":["Ah","Kd"],
    "posts":{"A: B":5},"antes":{"Mr (x)":2},
    "actions":[
      {"street":"preflop","player":"A: B","type":"raise","amount_cents":100,"to_cents":200,"all_in":false},
      {"street":"preflop","player":"Mr [x]","type":"call","amount_cents":100,"to_cents":0,"all_in":false},
      {"street":"preflop","player":"Say \"hi\" [ok]","type":"bet","amount_cents":50,"to_cents":0,"all_in":false},
      {"street":"preflop","player":"A: raises it","type":"call","amount_cents":100,"to_cents":0,"all_in":false},
      {"street":"preflop","player":"A: folds","type":"bet","amount_cents":300,"to_cents":0,"all_in":false}],
    "collected_cents":{"Mr collected guy":100,"A: B":200},
    "returned_cents":{"A: B (x) ":100}})j"));
}

TEST(ParseNames, SeatLines) {
  struct Case {
    const char* line;
    const char* seats;  // beyond the three of the base hand; nullptr when the hand is refused
  };
  // A stack may lack a sign ("5 in chips" gives 500) and may use thousands separators ("$5,422.96"
  // gives 542296). A line not starting exactly with "Seat" and a number is ignored. One that
  // starts as a seat and then fails refuses the whole hand. Failing cases are a missing "in
  // chips", an empty name, no blank after the colon, no colon, a bad separator or a decimal comma.
  const Case cases[] = {
      {"Seat 4: Dan ($5 in chips)", R"j([{"seat_no":4,"player":"Dan","stack_cents":500}])j"},
      {"Seat 4: Dan (5 in chips) is sitting out",
       R"j([{"seat_no":4,"player":"Dan","stack_cents":500}])j"},
      {"Seat 10: big (button) guy ($0.5 in chips)",
       R"j([{"seat_no":10,"player":"big (button) guy","stack_cents":50}])j"},
      // Converters write thousands separators.
      {"Seat 4: brian ($1,920 in chips)",
       R"j([{"seat_no":4,"player":"brian","stack_cents":192000}])j"},
      {"Seat 4: Big Blind ($5,422.96 in chips)",
       R"j([{"seat_no":4,"player":"Big Blind","stack_cents":542296}])j"},
      {"Seat x: Dan ($5 in chips)", "[]"},
      {" Seat 4: Dan ($5 in chips)", "[]"},
      // A seat that cannot be read would lose its player and his money: the hand is refused.
      {"Seat 4: Dan ($5)", nullptr},
      {"Seat 4:  ($5 in chips)", nullptr},
      {"Seat 4:Dan ($5 in chips)", nullptr},
      {"Seat 4 Dan ($5 in chips)", nullptr},
      {"Seat 4: Dan ($1,92 in chips)", nullptr},
      {"Seat 4: Dan (1.920,50 in chips)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A summary with its total is appended so the hand is whole, and any refusal can come only
    // from the seat line.
    const std::string text =
        hand_text(std::string(c.line) + "\n*** SUMMARY ***\nTotal pot $0 | Rake $0\n");
    SkippedHands skipped;
    // No progress callback is given ({}), and refused hands are counted in skipped as reasons with
    // counts.
    const std::vector<Hand> hands = parse_text(text, {}, &skipped);
    if (c.seats == nullptr) {
      EXPECT_TRUE(hands.empty());
      EXPECT_FALSE(parse_hand(text).has_value());
      // A refused seat gives a single entry, "unreadable seat line" with count 1, and parse_hand
      // refuses the same block.
      EXPECT_EQ(skipped.entries(), (std::vector<SkippedHands::Entry>{{"unreadable seat line", 1}}));
      continue;
    }
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_TRUE(skipped.empty());
    json seats = hand_record_json(hands[0])["seats"];
    // The first three seats come from the base hand text; erasing them leaves only the case's own
    // seat.
    seats.erase(seats.begin(), seats.begin() + 3);
    EXPECT_EQ(seats, json::parse(c.seats));
  }
}

TEST(ParseSummary, SeatLinesFindTheNameFromTheSeatList) {
  // Names that hold the summary's own words and blanks; "big" is also a prefix of another name.
  const std::string seats =
      "Seat 4: big ($5 in chips)\n"
      "Seat 5: big showed guy ($5 in chips)\n"
      "Seat 6: mucked me (x) ($5 in chips)\n"
      "*** SUMMARY ***\n";
  struct Case {
    const char* line;
    const char* showdown;
  };
  // A summary seat line adds a player to showdown_players only when it names a seated player,
  // matched whole from the seat list even when the name holds "showed" or "mucked", and says
  // showed or mucked. Folds and collections add nobody. An unseated name adds nobody, and a
  // leading blank makes the line match nothing.
  const Case cases[] = {
      {"Seat 5: big showed guy (button) folded before Flop", "[]"},
      {"Seat 5: big showed guy (button) folded before Flop (didn't bet)", "[]"},
      {"Seat 5: big showed guy (button) showed [Ah Kd] and won ($1)", R"j(["big showed guy"])j"},
      {"Seat 4: big (big blind) mucked [2c 3d]", R"j(["big"])j"},
      {"Seat 4: big collected ($1)", "[]"},
      {"Seat 6: mucked me (x) (small blind) folded on the River", "[]"},
      {"Seat 6: mucked me (x) showed [Ah Kd] and lost", R"j(["mucked me (x)"])j"},
      {"Seat 7: nobody showed [Ah Kd]", "[]"},
      {" Seat 4: big mucked", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(record_of(hand_text(seats + c.line + "\n"))["showdown_players"],
              json::parse(c.showdown));
  }
}

TEST(ParseNames, LinesWithLeadingBlanksMatchNothing) {
  // The base is a fold and an empty summary; the blanked text adds the same fold among lines that
  // each start with a blank, tab or no-break space.
  const std::string base = preflop_text("Alice: folds\n*** SUMMARY ***\n");
  const std::string blanked = preflop_text(
      " Table 'Other' 9-max Seat #5 is the button\n"
      "\tSeat 4: Dan ($5 in chips)\n"
      "\u00A0Dealt to Alice [Ah Kd]\n"
      " Alice: posts small blind $0.05\n"
      " Alice: posts the ante $0.05\n"
      " *** FLOP *** [Qh Ad Ts]\n"
      " Bob: bets $1\n"
      "Alice: folds\n"
      " Uncalled bet ($1) returned to Bob\n"
      " Bob collected $1 from pot\n"
      " Bob cashed out the hand for $1\n"
      " *** SUMMARY ***\n"  // not the summary yet: the next marker is
      "*** SUMMARY ***\n"
      " Total pot $1 | Rake $0\n"
      " Hand was run twice\n"
      " FIRST Board [2c 3c 4c]\n"
      " Seat 1: Alice showed [Ah Kd]\n");
  // Equal records prove every indented line was ignored, whatever its form: table, seat, hero,
  // blind, ante, marker, action, money, totals, run-twice and board lines alike.
  EXPECT_EQ(record_of(blanked), record_of(base));
}

TEST(ParseHero, DealtToLines) {
  struct Case {
    const char* lines;
    const char* expected;
  };
  // The last "Dealt to" line sets the hero. The cards are the first bracket group split on blanks,
  // so a double blank adds no empty card and a second group is dropped. A missing group, an empty
  // name or an unclosed bracket leaves both fields empty.
  const Case cases[] = {
      {"", R"j({"hero":"","hero_cards":[]})j"},
      {"Dealt to Bob [Ah Kd]\n", R"j({"hero":"Bob","hero_cards":["Ah","Kd"]})j"},
      {"Dealt to Bob [Ah Kd]\nDealt to Carol [2c  3c]\n",
       R"j({"hero":"Carol","hero_cards":["2c","3c"]})j"},
      {"Dealt to Big Al [As Ks Qs Js 9h 9d] [Tc]\n",
       R"j({"hero":"Big Al","hero_cards":["As","Ks","Qs","Js","9h","9d"]})j"},
      {"Dealt to Bob\n", R"j({"hero":"","hero_cards":[]})j"},
      {"Dealt to [Ah Kd]\n", R"j({"hero":"","hero_cards":[]})j"},
      {"Dealt to Bob [Ah Kd\n", R"j({"hero":"","hero_cards":[]})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(fields_of(preflop_text(c.lines), {"hero", "hero_cards"}), json::parse(c.expected));
  }
}

TEST(ParseMoney, BlindsAntesCollectedCashedOutAndReturned) {
  // Posts add up per player: Alice's 5-cent small blind and 10-cent big blind give 15. "posts
  // small & big blinds $0.15" puts 10 in Bob's posts and the 5-cent dead small blind in his antes.
  // A straddle enters neither map.
  const std::string text = hand_text(
      "Alice: posts small blind $0.05\n"
      "Bob: posts big blind $0.10\n"
      "Carol: posts the ante $0.02\n"
      "Alice: posts big blind $0.10\n"  // a small blind and a later big blind sum
      "Alice: posts the ante $0.02\n"
      "Bob: posts small & big blinds $0.15\n"  // a live big blind and a dead small blind
      "Carol: posts straddle $0.20\n"
      "*** HOLE CARDS ***\n"
      "Uncalled bet ($0.50) returned to Bob\n"
      "Uncalled bet ($0.25) returned to Bob\n"
      "Alice collected $1.00 from side pot\n"
      "Alice collected $2.50 from main pot\n"
      "Carol cashed out the hand for $3.10 | Cash Out Fee $0.03\n"
      "Alice cashed out the hand for $1\n"
      "Alice collected $0.40 from pot\n"
      "Bob collected $1 from the pot\n"
      "Bob collected $0.07 from side pot-2\n");
  // Worked totals: Bob's returns are 50 + 25 = 75. Alice collects 100 + 250 + 100 from her
  // cash-out + 40 = 490. Carol gets 310 with the fee text ignored. Bob gets only 7, because "from
  // the pot" fits no form while "side pot-2" does.
  EXPECT_EQ(fields_of(text, {"posts", "antes", "collected_cents", "returned_cents"}),
            json::parse(R"j({
    "posts":{"Alice":15,"Bob":20}, "antes":{"Carol":2,"Alice":2,"Bob":5},
    "collected_cents":{"Alice":490,"Carol":310,"Bob":7}, "returned_cents":{"Bob":75}})j"));
}

TEST(ParseAmounts, AmountRuns) {
  struct Case {
    const char* amount;
    int64_t cents;
  };
  // Amounts may start with "$" or a point, may end with a point, and may have leading zeros.
  // Decimals past two are rounded: 0.001 times 100 is 0.1, giving 0. 0.125 times 100 is exactly
  // 12.5, which halves to the even 12.
  const Case cases[] = {
      {"$1.48", 148},
      {"0.5", 50},
      {"3", 300},
      // Thousands separators, each before three digits.
      {"$1,000.50", 100050},
      {"$1,920", 192000},
      {"$12,345,678.99", 1234567899},
      {"$1,00", 100},
      {"$1,000,00", 100000},
      {"$.5", 50},
      {"$2.", 200},
      {"$007", 700},
      {"$0.001", 0},
      {"$12345678.99", 1234567899},
      // Three decimals: the decimal value times 100 in doubles, halves to even.
      {"$0.125", 12},
      {"$0.135", 14},
      {"$2.675", 268},
      {"$0.285", 28},
      {"$1.005", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const json actions =
        record_of(preflop_text(std::string("Alice: bets ") + c.amount + "\n"))["actions"];
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]["amount_cents"], c.cents);
  }
  // Euro and pound signs read alike; no other sign is an amount's.
  const json signed_actions = record_of(
      preflop_text("Alice: bets \u20AC1\nBob: calls \u00A30.5\nCarol: calls \u00A51\n"))["actions"];
  ASSERT_EQ(signed_actions.size(), 2u);
  EXPECT_EQ(signed_actions[0]["amount_cents"], 100);
  EXPECT_EQ(signed_actions[1]["amount_cents"], 50);
}

TEST(ParseAmounts, MalformedAmountCostsOnlyItsHand) {
  constexpr std::string_view kId = "20000000002";
  struct Case {
    const char* name;
    std::string hand;  // the middle hand, id kId
    bool kept;
  };
  // Each middle hand ends with its summary's total, so that a kept one is whole.
  constexpr std::string_view kTotal = "Total pot $0.10 | Rake $0\n";
  // close ends a hand with a SUMMARY marker and its total. with puts lines into the base hand
  // text, pre puts them in the preflop section, and summary puts them after SUMMARY, all under id
  // kId.
  const std::string close = "*** SUMMARY ***\n" + std::string(kTotal);
  auto with = [&](std::string_view lines) { return hand_text(std::string(lines) + close, kId); };
  auto pre = [&](std::string_view lines) { return preflop_text(std::string(lines) + close, kId); };
  auto summary = [&](std::string_view lines) {
    return preflop_text("*** SUMMARY ***\n" + std::string(lines) + std::string(kTotal), kId);
  };
  // A malformed amount refuses the hand only on a line that fits a form whose amount is read. In
  // the overflow cases each amount is 9e18 cents and fits alone, but two of them sum to 1.8e19,
  // past the int64 limit of about 9.22e18.
  const Case cases[] = {
      {"header stakes",
       "PokerStars Hand #20000000002: Hold'em No Limit ($./$0.10 USD) - 2025/08/02 5:24:53 ET\n",
       false},
      {"seat stack", with("Seat 4: Dan ($1.2.3 in chips)\n"), false},
      {"blind", with("Alice: posts small blind $.\n"), false},
      {"raise", pre("Alice: raises $1 to $1.2.3\n"), false},
      {"call", pre("Bob: calls $1.2.3 and is all-in\n"), false},
      {"uncalled bet in the header section", with("Uncalled bet ($.) returned to Bob\n"), false},
      {"collected", pre("Alice collected $1..5 from pot\n"), false},
      {"cashed out", pre("Carol cashed out the hand for $.\n"), false},
      {"total pot", summary("Total pot $1.2.3 | Rake $0\n"), false},
      {"rake", summary("Total pot $1 | Rake $.\n"), false},
      {"separator before four digits", pre("Alice: bets $1,0000\n"), false},
      {"separator after the point", pre("Alice: bets $1.000,000\n"), false},
      {"separator after four digits", with("Seat 4: Dan ($1000,000 in chips)\n"), false},
      // A sum that no longer fits in 64-bit cents is as malformed as a bad amount.
      {"blinds summing past 64 bits",
       with("Alice: posts small blind $90000000000000000\nAlice: posts big blind "
            "$90000000000000000\n"),
       false},
      {"collections summing past 64 bits",
       pre("Alice collected $90000000000000000 from main pot\nAlice collected $90000000000000000 "
           "from side pot\n"),
       false},
      // Lines that fit no form read no amount.
      {"chat", pre("Alice said, \"$1.2.3\"\n"), true},
      {"bet in the header section", with("Alice: bets $1.2.3\n"), true},
      {"straddle", with("Alice: posts straddle $.\n"), true},
      {"raise without a total", pre("Alice: raises $1.2.3 to nothing\n"), true},
      {"collected in the summary",
       summary("Alice collected $1.2.3 from pot\nSeat 1: Alice collected ($1.2.3)\n"), true},
      {"totals without a rake", summary("Total pot $1.2.3 Rake $1\n"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's hand sits between two good hands, so a refusal must drop only the hand with id
    // kId.
    const std::string text =
        hand_text(kFullHandLines, "1") + c.hand + hand_text(kFullHandLines, "3");
    LogCapture log;
    const auto hands = parse_text(text);
    // parse_text_partial's hands are checked only in the refused branch, where it must drop kId
    // too.
    const auto partial = parse_text_partial(text);
    const auto alone = parse_hand(c.hand);
    if (c.kept) {
      // In the kept branch, all three hands survive, parse_hand takes the block alone and nothing
      // is logged.
      EXPECT_EQ(ids_of(hands), (std::vector<std::string>{"1", std::string(kId), "3"}));
      EXPECT_TRUE(alone.has_value());
      EXPECT_EQ(count_of(log.text(), "WARNING"), 0u) << log.text();
    } else {
      EXPECT_EQ(ids_of(hands), (std::vector<std::string>{"1", "3"}));
      EXPECT_EQ(ids_of(partial.hands), (std::vector<std::string>{"1", "3"}));
      EXPECT_FALSE(alone.has_value());
      // One warning per parse, each naming the hand.
      EXPECT_EQ(count_of(log.text(), "WARNING"), 3u) << log.text();
      EXPECT_EQ(count_of(log.text(), kId), 3u) << log.text();
      EXPECT_EQ(count_of(log.text(), "malformed amount"), 3u) << log.text();
    }
  }
}

// ---- Undecodable bytes ----

TEST(ParseText, UndecodableBytesBecomeReplacementCharacters) {
  // Undecodable bytes appear in a seat name, in chat and in a Dealt to line. Each becomes U+FFFD,
  // and names are matched after the replacement, so the posts and actions still find "Jos" plus
  // that character.
  const std::string text = hand_text(
      "Seat 4: Jos\xE9 ($5 in chips)\n"
      "Jos\xE9: posts small blind $0.05\n"
      "*** HOLE CARDS ***\n"
      "Alice said, \"\x80\xA3 \xF0\x9F\"\n"
      "Jos\xE9: raises $0.20 to $0.30\n"
      "Bob: calls $0.20\n"
      "Dealt to \xC3 [Ah Kd]\n"
      "Jos\xE9 collected $0.50 from pot\n"
      "*** SUMMARY ***\n"
      "Total pot $0.50 | Rake $0\n",
      "1");
  LogCapture log;
  // A sequence cut off at the very end is replaced too, and it adds no hand and no warning.
  const auto hands = parse_text(text + "\xE2\x82");  // a cut sequence at the very end
  ASSERT_EQ(hands.size(), 1u);
  const json rec = hand_record_json(hands[0]);
  // Index 3 is the fourth seat, after the three seats of the base hand text.
  EXPECT_EQ(rec["seats"][3]["player"], "Jos\uFFFD");
  EXPECT_EQ(rec["posts"], json::parse("{\"Jos\uFFFD\":5}"));
  EXPECT_EQ(rec["actions"][0]["player"], "Jos\uFFFD");
  EXPECT_EQ(rec["actions"][1]["player"], "Bob");
  // The lone undecodable byte becomes the whole hero name.
  EXPECT_EQ(rec["hero"], "\uFFFD");
  EXPECT_EQ(log.text(), "");
  // parse_hand on the text without the cut tail must give the identical record.
  const auto alone = parse_hand(text);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(hand_record_json(*alone), rec);
}

TEST(ParseText, Windows1252CurrencySignsAreDecoded) {
  // A euro and a pound hand written in Windows-1252: the single bytes 0x80 and 0xA3 are the
  // signs, wherever they stand; other ill-formed bytes still become U+FFFD.
  const std::string eur =
      "PokerStars Hand #90721705235:  Hold'em No Limit (\x80"
      "1/\x80"
      "2 EUR) - 2012/12/14 7:59:19 CUST "
      "[2012/12/13 19:59:19 ET]\nTable 'Ariel II' 6-max Seat #5 is the button\n"
      "Seat 1: Jos\xE9 (\x80"
      "200 in chips)\nSeat 5: B (\x80"
      "150.50 in chips)\n"
      "Jos\xE9: posts small blind \x80"
      "1\nB: posts big blind \x80"
      "2\n*** HOLE CARDS ***\n"
      "Jos\xE9: folds\nUncalled bet (\x80"
      "1) returned to B\nB collected \x80"
      "2 from pot\n"
      "*** SUMMARY ***\nTotal pot \x80"
      "2 | Rake \x80"
      "0\n";
  const std::string gbp =
      "PokerStars Game #2: Omaha Pot Limit (\xA3"
      "1/\xA3"
      "2) - 2012/12/14 7:59:19 ET\n"
      "Seat 1: A (\xA3"
      "20 in chips)\n*** SUMMARY ***\nTotal pot \xA3"
      "0 | Rake \xA3"
      "0\n";
  LogCapture log;
  // Both hands parse silently. The euro hand's chips add up: posts of 100 + 200 = 300, less 100
  // returned, equal the 200 collected and the 200 total with no rake.
  const auto hands = parse_text(eur + gbp);
  ASSERT_EQ(ids_of(hands), (std::vector<std::string>{"90721705235", "2"}));
  EXPECT_EQ(log.text(), "");
  const json rec = hand_record_json(hands[0]);
  EXPECT_EQ(rec["currency"], "EUR");
  EXPECT_EQ(rec["bb_cents"], 200);
  EXPECT_EQ(rec["seats"][0]["player"], "Jos\uFFFD");
  // "150.50" after the euro byte reads as 15050.
  EXPECT_EQ(rec["seats"][1]["stack_cents"], 15050);
  EXPECT_EQ(rec["posts"], json::parse("{\"Jos\uFFFD\": 100, \"B\": 200}"));
  EXPECT_EQ(rec["returned_cents"], json::parse(R"({"B": 100})"));
  EXPECT_EQ(rec["collected_cents"], json::parse(R"({"B": 200})"));
  EXPECT_EQ(rec["total_pot_cents"], 200);
  // The pound hand has no currency word, so its sign alone gives GBP, as in the header tests.
  EXPECT_EQ(hands[1].currency().str(), "GBP");
  EXPECT_EQ(hands[1].seats()[0].stack_cents, 2000);
}

TEST(ParseText, UncalledBetsLeftUnsaidAreReturned) {
  // Older clients and trackers' exports write no uncalled bet line: the unmatched part of the
  // biggest wager is returned when the chips add up only with it, whatever the stated total.
  struct Case {
    const char* name;
    std::string lines;
    const char* returned;
  };
  // In the walk, 5 + 10 = 15 go in but 10 are collected, so Bob's unmatched 5 comes back. In the
  // export, 5 + 30 + 130 = 165 go in against 62 collected plus 3 rake, so Bob's unmatched 100
  // comes back although the stated total is 62. In the next-to-last case, Bob and Carol both put
  // in 10, so the 5 over the total is no single player's and stays.
  const Case cases[] = {
      {"a walk without its uncalled line",
       "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n"
       "Carol: folds\nAlice: folds\nBob collected $0.10 from pot\n*** SUMMARY ***\n"
       "Total pot $0.10 | Rake $0\n",
       R"({"Bob": 5})"},
      // Holdem Manager's exports state the total without the rake.
      {"an export whose total leaves out the rake",
       "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n"
       "Carol: raises $0.30 to $0.30\nAlice: folds\nBob: calls $0.20\n*** FLOP *** [2c 7d Th]\n"
       "Bob: bets $1\nCarol: folds\nBob collected $0.62 from pot\n*** SUMMARY ***\n"
       "Total pot $0.62 | Rake $0.03\n",
       R"({"Bob": 100})"},
      {"said by the client: nothing more",
       "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n"
       "Carol: folds\nAlice: folds\nUncalled bet ($0.05) returned to Bob\n"
       "Bob collected $0.10 from pot\n*** SUMMARY ***\nTotal pot $0.10 | Rake $0\n",
       R"({"Bob": 5})"},
      {"a collection that holds the unmatched bet: nothing is given back",
       "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n"
       "Carol: folds\nAlice: folds\nBob collected $0.15 from pot\n*** SUMMARY ***\n"
       "Total pot $0.15 | Rake $0\n",
       "{}"},
      {"an excess that is no single player's overbet stays",
       "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n"
       "Carol: calls $0.10\nAlice: folds\n*** SUMMARY ***\nTotal pot $0.20 | Rake $0\n",
       "{}"},
      {"a hand without its total is left as written",
       "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only returned_cents is compared for each case.
    EXPECT_EQ(record_of(hand_text(c.lines))["returned_cents"], json::parse(c.returned));
  }
}

TEST(ParseText, WholeHandsAreTakenOnlyWhenTheirChipsAddUp) {
  // What is put in, less what is given back, is what is collected from the pot plus the rake.
  // Alice posts $0.05, Bob $0.10; `lines` follow the hole cards.
  const auto blinds_then = [](std::string_view lines) {
    // The blinds put 15 cents in before the case's lines, and the hand gets id 2.
    return hand_text(
        "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n"
        "*** HOLE CARDS ***\n" +
            std::string(lines),
        "2");
  };
  struct Case {
    const char* name;
    const char* lines;
    bool kept;
  };
  // Put in, less returned, against collected plus rake: split pot 10 + 10 + 10 = 30 against 28 +
  // 2; side pots 5 + 90 + 110 − 20 = 185 against 185; run twice 5 + 10 + 10 = 25 against 24 + 1;
  // dead small blind 5 + 30 + 35 = 70, Carol's dead 5 on top of her 30; cash-out 5 + 100 + 100 =
  // 205 against 195 + 10, her 150 paid outside.
  const Case cases[] = {
      {"a split pot",
       "Carol: calls $0.10\nAlice: calls $0.05\nBob: checks\n*** SHOW DOWN ***\n"
       "Alice collected $0.10 from pot\nBob collected $0.09 from pot\n"
       "Carol collected $0.09 from pot\n*** SUMMARY ***\nTotal pot $0.30 | Rake $0.02\n",
       true},
      {"side pots",
       "Carol: raises $1 to $1.10\nAlice: folds\nBob: calls $0.80 and is all-in\n"
       "Uncalled bet ($0.20) returned to Carol\n*** SHOW DOWN ***\n"
       "Bob collected $1.85 from main pot\n*** SUMMARY ***\n"
       "Total pot $1.85 Main pot $1.85. | Rake $0\n",
       true},
      {"run twice",
       "Carol: calls $0.10\nAlice: folds\nBob: checks\n*** FIRST FLOP *** [2c 7d Th]\n"
       "*** SECOND FLOP *** [3c 8d Jh]\nBob collected $0.12 from pot\n"
       "Carol collected $0.12 from pot\n*** SUMMARY ***\nTotal pot $0.25 | Rake $0.01\n",
       true},
      {"a dead small blind",
       "Carol: posts small & big blinds $0.15\nCarol: raises $0.20 to $0.30\nAlice: folds\n"
       "Bob: calls $0.20\n*** FLOP *** [2c 7d Th]\nBob: checks\nCarol: checks\n"
       "Bob collected $0.70 from pot\n*** SUMMARY ***\nTotal pot $0.70 | Rake $0\n",
       true},
      // A cash-out is paid beside the pot; the pot keeps what the summary says it did not award.
      {"a cash-out beside the pot",
       "Carol: raises $0.90 to $1\nAlice: folds\nBob: calls $0.90\n*** SHOW DOWN ***\n"
       "Bob collected $1.95 from pot\nCarol cashed out the hand for $1.50 | Cash Out Fee $0.02\n"
       "*** SUMMARY ***\nTotal pot $2.05 | Rake $0.10\n",
       true},
      {"a cash-out whose pot share cannot be read",
       "Carol: raises $0.90 to $1\nAlice: folds\nBob: calls $0.90\n*** SHOW DOWN ***\n"
       "Carol cashed out the hand for $1.50\n*** SUMMARY ***\nTotal pot $2.05 | Rake $0.10\n"
       "Seat 3: Carol showed [Ah Ad] and won ($1,95) (pot not awarded as player cashed out)\n",
       false},
      {"a collection short of the pot",
       "Carol: calls $0.10\nAlice: folds\nBob: checks\nBob collected $0.20 from pot\n"
       "*** SUMMARY ***\nTotal pot $0.25 | Rake $0\n",
       false},
      {"a collection beyond the pot",
       "Carol: folds\nAlice: folds\nUncalled bet ($0.05) returned to Bob\n"
       "Bob collected $0.15 from pot\n*** SUMMARY ***\nTotal pot $0.10 | Rake $0\n",
       false},
      // A cash-out pays at most what the pot holds.
      {"a cash-out beyond the pot",
       "Carol: raises $0.90 to $1\nAlice: folds\nBob: calls $0.90\n*** SHOW DOWN ***\n"
       "Bob collected $1.95 from pot\nCarol cashed out the hand for $99999.38\n"
       "*** SUMMARY ***\nTotal pot $2.05 | Rake $0.10\n",
       false},
      {"a cash-out counted as the pot's",
       "Carol: raises $0.90 to $1\nAlice: folds\nBob: calls $0.90\n*** SHOW DOWN ***\n"
       "Carol cashed out the hand for $1.95\n*** SUMMARY ***\nTotal pot $2.05 | Rake $0.10\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string block = blinds_then(c.lines);
    LogCapture log;
    SkippedHands skipped;
    const std::string text =
        hand_text(kFullHandLines, "1") + block + hand_text(kFullHandLines, "3");
    const auto hands = parse_text(text, {}, &skipped);
    if (c.kept) {
      EXPECT_EQ(ids_of(hands), (std::vector<std::string>{"1", "2", "3"}));
      EXPECT_TRUE(skipped.empty());
      EXPECT_EQ(log.text(), "");
      continue;
    }
    // A refused hand gets a single "totals do not add up" entry and a single warning naming hand
    // 2. Refused cases are 25 in against 20 collected, 10 left in against 15 collected, and a
    // cash-out above the pot or taking its 195 share.
    EXPECT_EQ(ids_of(hands), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(skipped.entries(), (std::vector<SkippedHands::Entry>{{"totals do not add up", 1}}));
    const std::string warning =
        std::string(kWarningPrefix) + "skipped hand 2: totals do not add up\n";
    EXPECT_EQ(count_of(log.text(), warning), 1u) << log.text();
    // Read as a hand in progress, it is still a record.
    EXPECT_TRUE(parse_hand(block).has_value());
    // parse_text_partial refuses the block even though parse_hand keeps it.
    EXPECT_TRUE(parse_text_partial(block).hands.empty());
  }
  // The pot share not awarded, read, makes the cash-out add up.
  EXPECT_EQ(parse_text(replace_all(blinds_then(cases[5].lines), "$1,95", "$1.95")).size(), 1u);
}

// Hands no table could have dealt are refused with their reason, read whole or in progress:
// what the players collect is held to what the betting lines put in, whatever the summary's
// total claims, and a seat with a negative stack is a seat line that cannot be read.
TEST(ParseText, ImplausibleHandsAreRefused) {
  // A euro hand of €0.05/€0.10 whose betting puts €0.40 into the pot; `collected` and `total`
  // are the amounts of its collection line and its summary's total.
  const auto euro_hand = [](std::string_view seat3, std::string_view collected,
                            std::string_view total) {
    // The betting puts in Alice 5 + 5, Bob 10 + 5 and Hero 10 + 5, which is 40 cents: the amount
    // the fixture's collection and total use.
    return "PokerStars Hand #7: Hold'em No Limit (\u20ac0.05/\u20ac0.10 EUR) - 2025/08/02 5:24:53 "
           "ET\n"
           "Table 'Wezen' 6-max Seat #1 is the button\n"
           "Seat 1: Alice (\u20ac10 in chips)\nSeat 2: Bob (\u20ac4 in chips)\n" +
           std::string(seat3) +
           "\nAlice: posts small blind \u20ac0.05\nBob: posts big blind \u20ac0.10\n"
           "*** HOLE CARDS ***\nDealt to Hero [Ah Kd]\nHero: calls \u20ac0.10\n"
           "Alice: calls \u20ac0.05\nBob: checks\n*** FLOP *** [2c 7d Th]\nAlice: checks\n"
           "Bob: bets \u20ac0.05\nHero: calls \u20ac0.05\nAlice: folds\n*** TURN *** [2c 7d Th] "
           "[Js]\n"
           "Bob: checks\nHero: checks\n*** RIVER *** [2c 7d Th Js] [3h]\nBob: checks\n"
           "Hero: checks\n*** SHOW DOWN ***\nBob: shows [9c 9d] (a pair of Nines)\n"
           "Hero: shows [Ah Kd] (high card Ace)\nHero collected \u20ac" +
           std::string(collected) + " from pot\n*** SUMMARY ***\nTotal pot \u20ac" +
           std::string(total) + " | Rake \u20ac0\n";
  };
  const std::string hero_seat = "Seat 3: Hero (\u20ac5 in chips)";
  // The fixture itself adds up.
  ASSERT_EQ(parse_text(euro_hand(hero_seat, "0.40", "0.40")).size(), 1u);
  struct Case {
    const char* name;
    std::string block;
    const char* reason;
  };
  // A collection of 99999.38 against 40 put in is refused even when the summary's total repeats
  // it. A minus before a stack makes the seat line unreadable, in euros and in dollars.
  const Case cases[] = {
      {"a collection beyond the pot", euro_hand(hero_seat, "99999.38", "0.40"),
       "totals do not add up"},
      {"a collection beyond the pot, the summary's total agreeing with it",
       euro_hand(hero_seat, "99999.38", "99999.38"), "totals do not add up"},
      {"a negative stack", euro_hand("Seat 3: Hero (-\u20ac5 in chips)", "0.40", "0.40"),
       "unreadable seat line"},
      {"a negative stack in dollars",
       replace_all(hand_text(kFullHandLines, "8"), "Seat 3: Carol ($7.25", "Seat 3: Bob (-$5"),
       "unreadable seat line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkippedHands skipped;
    EXPECT_TRUE(parse_text(c.block, {}, &skipped).empty());
    EXPECT_EQ(skipped.entries(), (std::vector<SkippedHands::Entry>{{c.reason, 1}}));
    // parse_whole_hand with a null second argument refuses every block as well.
    EXPECT_FALSE(parse_whole_hand(c.block, nullptr).has_value());
    EXPECT_TRUE(parse_text_partial(c.block).hands.empty());
    // In progress, a seat it cannot read refuses the hand at once.
    if (std::string_view(c.reason) == "unreadable seat line") {
      // parse_hand's optional is tested as a bool, false meaning no hand.
      EXPECT_FALSE(parse_hand(c.block));
    }
  }
}

TEST(ParseText, HandStartsThatGiveNoHandAreCountedByReason) {
  // kSeats repeats the base hand's three seats, so whole() builds a full hand under any header.
  const std::string kSeats =
      "Table 'T' 6-max Seat #1 is the button\n"
      "Seat 1: Alice ($10 in chips)\nSeat 2: Bob ($0.90 in chips)\nSeat 3: Carol ($7.25 in "
      "chips)\n";
  // A whole hand under `header`.
  const auto whole = [&](std::string_view header) {
    return std::string(header) + "\n" + kSeats + std::string(kFullHandLines);
  };
  struct Case {
    const char* name;
    std::string block;
    const char* reason;
    bool warned;  // the parser logs a warning too
  };
  // Unsupported games, play money, cancelled hands and incomplete hands are dropped without a
  // warning. Malformed amounts, unreadable headers or seats and chips that do not add up also log
  // one. Stakes with neither sign nor currency word count as play money. The unsupported reason
  // carries the variant, taken from inside the parentheses for a mixed game.
  const Case cases[] = {
      {"a game without a flop",
       whole("PokerStars Hand #11: Razz Limit ($0.04/$0.08 USD) - 2009/11/26 ET"),
       "unsupported game: Razz Limit", false},
      {"draw under an old header",
       whole("PokerStars Game #12: 5 Card Draw Limit ($0.10/$0.20) - 2009/11/26 ET"),
       "unsupported game: 5 Card Draw Limit", false},
      {"Hold'em with a button blind",
       whole("PokerStars Hand #13: 6+ Hold'em No Limit (Button Blind $5 - Ante $5 USD) - "
             "2019/01/17 ET"),
       "unsupported game: 6+ Hold'em No Limit", false},
      {"Courchevel",
       whole("PokerStars Hand #14:  Courchevel Pot Limit ($0.10/$0.25 USD) - 2013/03/29 ET"),
       "unsupported game: Courchevel Pot Limit", false},
      {"the stud round of a mixed game",
       whole(
           "PokerStars Hand #15:  8-Game (7 Card Stud Hi/Lo Limit, $400/$800 USD) - 2017/01/21 ET"),
       "unsupported game: 7 Card Stud Hi/Lo Limit", false},
      {"play money", whole("PokerStars Hand #16: Hold'em No Limit (100/200) - 2012/01/19 ET"),
       "play money", false},
      {"home-game chips",
       whole("PokerStars Home Game Hand #17: {club}  Hold'em No Limit (1/2) - 2012/01/28 ET"),
       "play money", false},
      {"cancelled",
       "PokerStars Game #18:  Omaha Pot Limit ($0.05/$0.10 USD) - 2009/03/15 6:20:33 ET\n" +
           kSeats +
           "Alice: posts small blind $0.05\nHand cancelled\n*** SUMMARY ***\n"
           "Seat 1: Alice (button) collected ($0)\n",
       "cancelled", false},
      {"cut off before the summary",
       hand_text("Alice: posts small blind $0.05\n*** HOLE CARDS ***\n", "19"), "incomplete hand",
       false},
      {"a summary without its total", hand_text("*** HOLE CARDS ***\n*** SUMMARY ***\n", "20"),
       "incomplete hand", false},
      {"malformed amount", hand_text("Alice: posts small blind $1.2.3\n", "21"), "malformed amount",
       true},
      {"unreadable header", whole("PokerStars Hand #22: ($1/$2 USD) - 2020/01/01"),
       "unreadable header", true},
      {"a seat line it cannot read",
       hand_text("Seat 4: Dan ($1,92 in chips)\n" + std::string(kFullHandLines), "23"),
       "unreadable seat line", true},
      {"chips that do not add up",
       replace_all(hand_text(kFullHandLines, "24"), "Bob collected $1.80", "Bob collected $1.70"),
       "totals do not add up", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    SkippedHands skipped;
    // No progress callback is passed; refusals are counted in skipped.
    const auto hands = parse_text(
        hand_text(kFullHandLines, "1") + c.block + hand_text(kFullHandLines, "3"), {}, &skipped);
    EXPECT_EQ(ids_of(hands), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(skipped.entries(), (std::vector<SkippedHands::Entry>{{c.reason, 1}}));
    EXPECT_EQ(count_of(log.text(), "WARNING"), c.warned ? 1u : 0u) << log.text();
    // Alone, only a hand in progress gives a record (its chips are not counted before it is
    // whole): the live readers take it once it is whole.
    EXPECT_EQ(parse_hand(c.block).has_value(),
              std::string_view(c.reason) == "incomplete hand" ||
                  std::string_view(c.reason) == "totals do not add up");
    // parse_whole_hand refuses every one of these blocks, incomplete ones included.
    EXPECT_FALSE(parse_whole_hand(c.block, nullptr).has_value());
  }
  // Counts add up by reason, in the order the reasons first appeared.
  SkippedHands skipped;
  // cases[5] is play money, cases[0] is Razz and cases[6] is home-game chips. So play money is
  // counted twice and keeps its first place in the entries.
  parse_text(cases[5].block + cases[0].block + cases[6].block, {}, &skipped);
  EXPECT_EQ(skipped.entries(), (std::vector<SkippedHands::Entry>{
                                   {"play money", 2}, {"unsupported game: Razz Limit", 1}}));
  // total sums the counts over all reasons: 2 + 1 = 3.
  EXPECT_EQ(skipped.total(), 3);
}

}  // namespace
}  // namespace feltwise::parser_test
