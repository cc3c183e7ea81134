// Tests of the study queue and the review inbox: the scoring signals (thresholds, caps,
// rounding, reason texts and their order), which hands are never candidates, the queue's order
// and limits (checked against a plain stable sort over generated hands), the note's brief and
// the JSON form; and the inbox's pending flag through a real Ingestion on a temporary SQLite
// file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/log.h"
#include "coach/reviews.h"
#include "coach/studyqueue.h"
#include "generator.h"
#include "hand/hand_list.h"
#include "hand/model.h"
#include "hand/parser.h"
#include "stats/stats.h"
#include "store/ingestion.h"
#include "store/store.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using Reasons = std::vector<std::string>;

// Every amount below is a whole multiple of kBb, so pots and nets divide evenly into big blinds;
// for example pot(45 * kBb) scores as a pot_bb of exactly 45.0.
constexpr int64_t kBb = 100;  // a $1 big blind, so 1 bb is 100 cents

// A hand at a three-seat table (Hero 1, Villain 2, Other 3) with a $1 big blind and Hero as
// the hand's hero; the setters add what a case needs. Money is given in cents.
class TestHand {
 public:
  // The defaults give every hand the id "1" and the same time, which is why the scoring loop
  // expects those two values for each case. The table seats three players at 100 bb each, with the
  // button on seat 1. No pot and no actions are set until a setter adds them.
  explicit TestHand(std::string_view id = "1", std::string_view at = "2025/08/02 5:00:00 ET") {
    b_.hand_id = std::string(id);
    b_.variant = Name::intern("Hold'em No Limit");
    b_.sb_cents = kBb / 2;
    b_.bb_cents = kBb;
    b_.currency = Name::intern("USD");
    b_.datetime_et = std::string(at);
    b_.table = Name::intern("Wezen");
    b_.max_seats = 6;
    b_.button_seat = 1;
    // The counter starts at 1 and counts up per player, so Hero, Villain and Other get seats 1, 2
    // and 3.
    int seat_no = 1;
    for (const char* player : {"Hero", "Villain", "Other"})
      b_.seats.push_back({seat_no++, Name::intern(player), 100 * kBb});
    // The hero is stored only as a name, so later setters can point it at someone unseated or at
    // an empty name.
    b_.hero = Name::intern("Hero");
  }

  // A never-candidate case sets this to 0; it is a hand that would otherwise score.
  TestHand& bb(int64_t cents) {
    b_.bb_cents = cents;
    return *this;
  }
  // The name is not checked against the seats: hero("Ghost") names a player who sits nowhere, and
  // hero("") leaves the hand without a hero.
  TestHand& hero(std::string_view name) {
    b_.hero = Name::intern(name);
    return *this;
  }
  // Seats `players` in seats 1, 2, … instead of the three players above.
  TestHand& seated(std::initializer_list<const char*> players) {
    // The default three seats are dropped first. The hero name is left as it was, so callers must
    // also call hero(), as the friends lambda does with "Friend".
    b_.seats.clear();
    int seat_no = 1;
    for (const char* player : players)
      b_.seats.push_back({seat_no++, Name::intern(player), 100 * kBb});
    return *this;
  }
  // The pot alone sets pot_bb; for example 4250 cents over a 100-cent big blind gives 42.5 bb.
  TestHand& pot(int64_t cents) {
    b_.total_pot_cents = cents;
    return *this;
  }
  // One action; `amount` is what a call or bet puts in, `to` a raise's total.
  TestHand& act(Street street, std::string_view player, ActionType type, int64_t amount = 0,
                int64_t to = 0, bool all_in = false) {
    // For a raise the hero's money counts the `to` total, not `amount`. In the raise-river case
    // the hero bets 2 bb on the flop and raises to 6 bb, which gives a net of -8 bb, not -6 bb.
    b_.actions.push_back({amount, to, Name::intern(player), street, type, all_in});
    // Besides the action's own flag, the player is added to the hand's all-in members, which is
    // where an all-in player is recorded.
    if (all_in) HandBuilder::add_member(b_.all_in_players, Name::intern(player));
    // Any street with an action counts as dealt, so an action on the flop alone is enough for the
    // flop to be dealt.
    b_.streets_dealt.insert(street);
    return *this;
  }
  // Hero puts `cents` in with a preflop call (no signal of its own) and collects `won`.
  TestHand& hero_money(int64_t cents, int64_t won) {
    // With 0 cents no action is added, so the hero's money alone gives no signal. The net is won
    // minus cents: hero_money(15 * kBb, 45 * kBb) nets +30 bb.
    if (cents > 0) act(Street::PREFLOP, "Hero", ActionType::CALL, cents);
    if (won > 0) collect("Hero", won);
    return *this;
  }
  TestHand& collect(std::string_view player, int64_t cents) {
    (void)HandBuilder::add_amount(b_.collected_cents, Name::intern(player), cents);
    return *this;
  }
  TestHand& showdown(std::initializer_list<const char*> players) {
    // Each name becomes a showdown member, and the showdown street is marked as dealt.
    for (const char* p : players) HandBuilder::add_member(b_.showdown_players, Name::intern(p));
    b_.streets_dealt.insert(Street::SHOWDOWN);
    return *this;
  }
  TestHand& board(std::initializer_list<const char*> cards) {
    // Cards are parsed in the given order, and the board test expects that same order back.
    for (const char* c : cards) b_.board.push_back(card_from_text(c));
    return *this;
  }

  // The method is const, so a TestHand held in a const case array can still be built inside the
  // loop.
  Hand build() const { return b_.build(); }

 private:
  HandBuilder b_;
};

// ---------------------------------------------------------------------------------------------
// Scoring one hand

struct SignalCase {
  const char* name;
  TestHand hand;
  // The score expected after rounding to one decimal, half to even.
  double score;
  Reasons reasons;
  double pot_bb;
  double net_bb;
};

// The cases pin down the scoring rules. A pot of 40 bb or more adds pot/20, capped at 6. A swing
// of 25 bb or more adds |net|/15, capped at 6. A hero all-in adds 4, a hero showdown 1.5,
// aggression on two or more streets 2, and a preflop raising war 1.5. The sum is rounded to one
// decimal, half to even, so 5.75 becomes 5.8.
TEST(ScoreHand, SignalsPointsCapsAndReasons) {
  using enum Street;
  using enum ActionType;
  // In the all-caps case the hero puts in 150 bb: a raise to 3, a call of 6, then 10, 30 and 101.
  // Collecting 300 leaves +150. The total is 6 + 6 + 4 + 1.5 + 2 + 1.5 = 21.
  const SignalCase cases[] = {
      {"45 bb pot won by 30 bb at showdown: 2.25 + 2 + 1.5 = 5.75, half to even",
       TestHand().pot(45 * kBb).hero_money(15 * kBb, 45 * kBb).showdown({"Hero", "Villain"}),
       5.8,
       {"big pot (45bb)", "won 30bb", "went to showdown"},
       45.0,
       30.0},
      {"a 200 bb pot adds 6, not 10",
       TestHand().pot(200 * kBb).hero_money(5 * kBb, 0),
       6.0,
       {"big pot (200bb)"},
       200.0,
       -5.0},
      {"pot exactly 40 bb",
       TestHand().pot(40 * kBb).hero_money(kBb, 0),
       2.0,
       {"big pot (40bb)"},
       40.0,
       -1.0},
      {"whole big blinds round half to even",
       TestHand().pot(4250).hero_money(kBb, 0),
       2.1,
       {"big pot (42bb)"},
       42.5,
       -1.0},
      {"a loss of exactly 25 bb",
       TestHand().pot(39 * kBb).hero_money(25 * kBb, 0),
       1.7,
       {"lost 25bb"},
       39.0,
       -25.0},
      {"a win of exactly 25 bb",
       TestHand().pot(39 * kBb).hero_money(14 * kBb, 39 * kBb),
       1.7,
       {"won 25bb"},
       39.0,
       25.0},
      {"the swing is capped at 6 and added to the capped pot",
       TestHand().pot(400 * kBb).hero_money(200 * kBb, 0),
       12.0,
       {"big pot (400bb)", "lost 200bb"},
       400.0,
       -200.0},
      {"hero all-in on a call",
       TestHand().pot(10 * kBb).act(PREFLOP, "Hero", CALL, 3 * kBb, 0, true),
       4.0,
       {"hero all-in"},
       10.0,
       -3.0},
      {"showdown alone",
       TestHand().pot(6 * kBb).hero_money(2 * kBb, 0).showdown({"Hero"}),
       1.5,
       {"went to showdown"},
       6.0,
       -2.0},
      {"bet flop and raise river: two streets",
       TestHand()
           .pot(12 * kBb)
           .act(FLOP, "Hero", BET, 2 * kBb)
           .act(RIVER, "Villain", BET, 2 * kBb)
           .act(RIVER, "Hero", RAISE, 4 * kBb, 6 * kBb),
       2.0,
       {"aggression on 2 streets"},
       12.0,
       -8.0},
      {"bets on all three streets",
       TestHand()
           .pot(20 * kBb)
           .act(FLOP, "Hero", BET, kBb)
           .act(TURN, "Hero", BET, 2 * kBb)
           .act(RIVER, "Hero", BET, 3 * kBb)
           .collect("Hero", 20 * kBb),
       2.0,
       {"aggression on 3 streets"},
       20.0,
       14.0},
      {"two preflop raises, one of them the hero's",
       TestHand()
           .pot(7 * kBb)
           .act(PREFLOP, "Villain", RAISE, 2 * kBb, 3 * kBb)
           .act(PREFLOP, "Hero", RAISE, 6 * kBb, 9 * kBb)
           .act(PREFLOP, "Villain", FOLD)
           .collect("Hero", 7 * kBb),
       1.5,
       {"preflop raising war"},
       7.0,
       -2.0},
      {"every signal at its cap: 21",
       TestHand()
           .pot(300 * kBb)
           .act(PREFLOP, "Hero", RAISE, 2 * kBb, 3 * kBb)
           .act(PREFLOP, "Villain", RAISE, 6 * kBb, 9 * kBb)
           .act(PREFLOP, "Hero", CALL, 6 * kBb)
           .act(FLOP, "Hero", BET, 10 * kBb)
           .act(FLOP, "Villain", CALL, 10 * kBb)
           .act(TURN, "Hero", BET, 30 * kBb)
           .act(TURN, "Villain", CALL, 30 * kBb)
           .act(RIVER, "Hero", BET, 101 * kBb, 0, true)
           .collect("Hero", 300 * kBb)
           .showdown({"Hero", "Villain"}),
       21.0,
       {"big pot (300bb)", "won 150bb", "hero all-in", "went to showdown",
        "aggression on 3 streets", "preflop raising war"},
       300.0,
       150.0},
  };
  for (const SignalCase& c : cases) {
    // The trace labels any failure with the case's name, since a single loop checks every case.
    SCOPED_TRACE(c.name);
    const std::optional<Candidate> got = score_hand(c.hand.build());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->hand_id, "1");
    EXPECT_EQ(got->played_at, "2025/08/02 5:00:00 ET");
    // DOUBLE_EQ compares within a few ulps, so a stored 5.8 matches the literal 5.8.
    EXPECT_DOUBLE_EQ(got->score, c.score);
    EXPECT_EQ(got->reasons, c.reasons);
    EXPECT_DOUBLE_EQ(got->pot_bb, c.pot_bb);
    EXPECT_DOUBLE_EQ(got->net_bb, c.net_bb);
  }
}

TEST(ScoreHand, HandsThatAreNeverCandidates) {
  using enum Street;
  using enum ActionType;
  struct Case {
    const char* name;
    TestHand hand;
  };
  // A hand full of signals, to show that the first three cases fail for their own reason.
  const auto loud = [] {
    return TestHand()
        .pot(300 * kBb)
        .act(PREFLOP, "Hero", CALL, 100 * kBb, 0, true)
        .collect("Hero", 300 * kBb)
        .showdown({"Hero", "Villain"});
  };
  // This must pass first; otherwise the cases built from loud() would prove nothing.
  ASSERT_TRUE(score_hand(loud().build()).has_value());
  // The size case sits a cent under both thresholds: a pot of 39.99 bb and a loss of 24.99 bb. The
  // later cases show that a war needs a hero raise plus a second raise, that aggression counts
  // streets rather than actions, and that another player's all-in or showdown adds nothing.
  const Case cases[] = {
      {"a big blind of 0", loud().bb(0)},
      {"a hero who is not seated", loud().hero("Ghost")},
      {"a hand without hero", loud().hero("")},
      {"the hero only folded preflop", TestHand()
                                           .pot(3 * kBb)
                                           .act(PREFLOP, "Hero", FOLD)
                                           .act(PREFLOP, "Villain", RAISE, 2 * kBb, 3 * kBb)
                                           .act(PREFLOP, "Other", FOLD)},
      {"just under both size thresholds", TestHand().pot(3999).hero_money(2499, 0)},
      {"two preflop raises by the same villain, none by the hero",
       TestHand()
           .pot(20 * kBb)
           .act(PREFLOP, "Villain", RAISE, 2 * kBb, 3 * kBb)
           .act(PREFLOP, "Other", CALL, 3 * kBb)
           .act(PREFLOP, "Villain", RAISE, 6 * kBb, 9 * kBb)
           .act(PREFLOP, "Hero", CALL, 2 * kBb)},
      {"a lone hero raise is no war", TestHand()
                                          .pot(5 * kBb)
                                          .act(PREFLOP, "Hero", RAISE, 2 * kBb, 3 * kBb)
                                          .collect("Hero", 5 * kBb)},
      {"bet and raise on one street only", TestHand()
                                               .pot(10 * kBb)
                                               .act(FLOP, "Hero", BET, kBb)
                                               .act(FLOP, "Villain", RAISE, 3 * kBb, 4 * kBb)
                                               .act(FLOP, "Hero", RAISE, 8 * kBb, 12 * kBb)
                                               .act(TURN, "Hero", CHECK)
                                               .act(RIVER, "Hero", CALL, kBb)},
      {"a villain's all-in and showdown", TestHand()
                                              .pot(10 * kBb)
                                              .act(PREFLOP, "Villain", CALL, 5 * kBb, 0, true)
                                              .act(PREFLOP, "Hero", FOLD)
                                              .showdown({"Villain", "Other"})},
  };
  for (const Case& c : cases) {
    // std::optional compares equal to nullopt only when it is empty; the name is streamed out on
    // failure.
    EXPECT_EQ(score_hand(c.hand.build()), std::nullopt) << c.name;
  }
}

TEST(ScoreHand, BoardIsTheFirstBoardAndEmptyBeforeAFlop) {
  // The 50 bb pot makes each hand a candidate, so dereferencing score_hand's result is valid here.
  const Hand flop = TestHand().pot(50 * kBb).board({"Qh", "Ad", "Ts", "As"}).build();
  EXPECT_EQ(score_hand(flop)->board, (std::vector<std::string>{"Qh", "Ad", "Ts", "As"}));
  const Hand none = TestHand().pot(50 * kBb).build();
  EXPECT_TRUE(score_hand(none)->board.empty());
}

// ---------------------------------------------------------------------------------------------
// The queue

// The queue as the rule states it: every candidate, stable-sorted by score, the first `limit`.
std::vector<Candidate> reference_queue(HandList hands, int64_t limit) {
  std::vector<Candidate> all;
  // Hands are visited in list order, and hands that score nothing are skipped.
  for (const Hand* h : hands)
    if (std::optional<Candidate> c = score_hand(*h)) all.push_back(std::move(*c));
  // stable_sort keeps equal scores in list order; the test below relies on this to check ties.
  std::stable_sort(all.begin(), all.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  // A zero or negative limit gives an empty queue; this check comes before the cast so a negative
  // limit never becomes a huge size_t.
  if (limit <= 0) return {};
  if (all.size() > static_cast<size_t>(limit)) all.resize(static_cast<size_t>(limit));
  return all;
}

std::vector<std::string> ids_of(const std::vector<Candidate>& candidates) {
  std::vector<std::string> ids;
  for (const Candidate& c : candidates) ids.push_back(c.hand_id);
  return ids;
}

TEST(BuildCandidates, BestFirstEqualRoundedScoresInListOrderAndLimits) {
  using enum Street;
  using enum ActionType;
  // Traced scores: c's 5.75 rounds to 5.8 and so ties f's exact 87 / 15 = 5.8. f's 39 bb pot is
  // under the 40 bb threshold, so only its swing counts. g's 200 bb pot caps at 6.0. d only folds,
  // so it is no candidate.
  const std::vector<Hand> hands = {
      TestHand("a").pot(10 * kBb).act(PREFLOP, "Hero", CALL, kBb, 0, true).build(),  // 4.0
      TestHand("b").pot(6 * kBb).showdown({"Hero"}).build(),                         // 1.5
      // 5.75 stored as 5.8, ahead of an unrounded 5.8 later in the list.
      TestHand("c").pot(45 * kBb).hero_money(15 * kBb, 45 * kBb).showdown({"Hero"}).build(),
      TestHand("d").pot(3 * kBb).act(PREFLOP, "Hero", FOLD).build(),                 // none
      TestHand("e").pot(10 * kBb).act(PREFLOP, "Hero", CALL, kBb, 0, true).build(),  // 4.0
      TestHand("f").pot(39 * kBb).hero_money(87 * kBb, 0).build(),  // 87 / 15 = 5.8
      TestHand("g").pot(200 * kBb).build(),                         // 6.0
      TestHand("h").pot(6 * kBb).showdown({"Hero"}).build(),        // 1.5
  };
  const std::vector<const Hand*> list = hand_refs(hands);
  using Ids = std::vector<std::string>;
  // c comes before f only because ties keep list order on the rounded score; a limit of 7 equals
  // the candidate count, so the result is unchanged.
  EXPECT_EQ(ids_of(build_candidates(list)), (Ids{"g", "c", "f", "a", "e", "b", "h"}));
  EXPECT_EQ(ids_of(build_candidates(list, 3)), (Ids{"g", "c", "f"}));
  EXPECT_EQ(ids_of(build_candidates(list, 4)), (Ids{"g", "c", "f", "a"}));
  EXPECT_EQ(ids_of(build_candidates(list, 7)), (Ids{"g", "c", "f", "a", "e", "b", "h"}));
  EXPECT_TRUE(build_candidates(list, 0).empty());
  // A negative limit is treated like 0 and never as "no limit".
  EXPECT_TRUE(build_candidates(list, -3).empty());
  EXPECT_TRUE(build_candidates({}, 20).empty());
  // The kept candidates are built in full, exactly as score_hand builds them.
  EXPECT_EQ(build_candidates(list, 2)[1], *score_hand(hands[2]));
}

TEST(BuildCandidates, MatchesAStableSortOverGeneratedHands) {
  gen::GenOptions options;
  options.seed = 7;
  options.hands = 3000;
  const std::vector<Hand> hands = parse_text(gen::generate_text(options));
  const std::vector<const Hand*> list = hand_refs(hands);
  // A limit equal to the number of hands cannot truncate, so this is every candidate in queue
  // order.
  const std::vector<Candidate> all = reference_queue(list, static_cast<int64_t>(hands.size()));
  // More than 100 candidates ensures that the smaller limits below really cut the queue.
  ASSERT_GT(all.size(), 100u);
  // Ties on the rounded score occur, so list order among them is really tested.
  ASSERT_NE(
      std::adjacent_find(all.begin(), all.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score == b.score; }),
      all.end());
  // The limits run from one candidate up to exactly all candidates, and then to more than there
  // are hands, which must also give everything.
  for (int64_t limit : {int64_t{1}, int64_t{12}, int64_t{20}, int64_t{57},
                        static_cast<int64_t>(all.size()), static_cast<int64_t>(hands.size()) + 5}) {
    EXPECT_EQ(build_candidates(list, limit), reference_queue(list, limit)) << limit;
  }
}

// ---------------------------------------------------------------------------------------------
// The note's brief and the JSON form

TEST(StudyBrief, FlagsPotSignedResultAndBoard) {
  struct Case {
    Candidate candidate;
    const char* brief;
  };
  // Rounding and signs as traced here: pot 12.5 prints as 12bb and net -3.5 as -4bb (both half to
  // even). A net of 0 still gets a plus sign, and an empty board prints "(no flop)". Flags are
  // joined by ", " and cards by spaces.
  const Case cases[] = {
      {{"1",
        "",
        5.8,
        {"big pot (45bb)", "won 30bb", "went to showdown"},
        45.0,
        30.0,
        {"Qh", "Ad", "Ts"}},
       "Hand flags: big pot (45bb), won 30bb, went to showdown. Pot 45bb, hero net +30bb, "
       "board Qh Ad Ts."},
      {{"2", "", 4.0, {"hero all-in"}, 12.5, -3.5, {}},
       "Hand flags: hero all-in. Pot 12bb, hero net -4bb, board (no flop)."},
      {{"3", "", 1.5, {"went to showdown"}, 3.0, 0.0, {"2c", "3d", "4h", "5s", "6c"}},
       "Hand flags: went to showdown. Pot 3bb, hero net +0bb, board 2c 3d 4h 5s 6c."},
  };
  for (const Case& c : cases) EXPECT_EQ(study_brief(c.candidate), c.brief);
}

TEST(StudyBrief, AHandWithoutAFlopSaysNoFlop) {
  const Hand hand =
      TestHand().pot(10 * kBb).act(Street::PREFLOP, "Hero", ActionType::CALL, kBb, 0, true).build();
  // The hero calls 1 bb all-in and collects nothing, so the net is -1 bb. No board was set, so the
  // brief says "(no flop)".
  EXPECT_EQ(study_brief(*score_hand(hand)),
            "Hand flags: hero all-in. Pot 10bb, hero net -1bb, board (no flop).");
}

TEST(CandidateJson, FieldsInRecordOrder) {
  const Candidate c{"2412", "2025/08/02 5:24:53 ET", 5.8, {"big pot (45bb)", "won 30bb"}, 45.0,
                    -12.5,  {"Qh", "Ad", "Ts"}};
  // Keys come out in the Candidate's field order, and whole doubles keep their ".0".
  EXPECT_EQ(dump_json(to_json(c)),
            R"j({"hand_id":"2412","played_at":"2025/08/02 5:24:53 ET","score":5.8,)j"
            R"j("reasons":["big pot (45bb)","won 30bb"],"pot_bb":45.0,"net_bb":-12.5,)j"
            R"j("board":["Qh","Ad","Ts"]})j");
  const Candidate bare{"7", "", 1.5, {"went to showdown"}, 3.0, 0.0, {}};
  // An empty played_at stays an empty string, and an empty board stays an empty array.
  EXPECT_EQ(dump_json(to_json(bare)),
            R"j({"hand_id":"7","played_at":"","score":1.5,"reasons":["went to showdown"],)j"
            R"j("pot_bb":3.0,"net_bb":0.0,"board":[]})j");
}

// ---------------------------------------------------------------------------------------------
// The review inbox through a real ingestion pipeline

class ReviewInboxTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so parallel runs and separate tests
  // never share a database. remove_all clears anything left from an earlier run.
  ReviewInboxTest()
      : dir_(fs::temp_directory_path() /
             ("studyqueue_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ReviewInboxTest() override { fs::remove_all(dir_); }

  StoreFactory factory() const {
    // db_ is captured by value, so each call opens a fresh Store on the same file, independent of
    // this fixture's lifetime.
    return [db = db_] { return open_store(db); };
  }
  // This reads the raw setting; nullopt means the inbox has never written it.
  std::optional<std::string> flag() { return open_store(db_).get_setting(kReviewPendingKey); }

  fs::path dir_;
  // db_ is declared after dir_, so dir_ is already built when this default initializer runs.
  fs::path db_ = dir_ / "feltwise.db";
};

// Hero hands in two sessions (a gap of more than 45 minutes before "13").
std::vector<Hand> two_sessions() {
  // 5:00 and 5:10 form session 1, and 7:00, 110 minutes later, starts session 2. The 3 bb pots
  // carry no study signal, so only the sessions matter to the inbox.
  return {TestHand("11", "2025/08/02 5:00:00 ET").pot(3 * kBb).build(),
          TestHand("12", "2025/08/02 5:10:00 ET").pot(3 * kBb).build(),
          TestHand("13", "2025/08/02 7:00:00 ET").pot(3 * kBb).build()};
}

TEST_F(ReviewInboxTest, NewHandsRaiseTheFlagDuplicatesLeaveItAndMarkSeenLowersIt) {
  Ingestion ingestion(factory());
  // bind_front puts the factory first, so the handler gets its store factory followed by each
  // ingest result.
  ingestion.subscribe(std::bind_front(&flag_review_after_ingest, factory()));
  {
    Store store = open_store(db_);
    EXPECT_FALSE(pending(store));  // absent reads as not pending
  }

  {
    LogCapture log;
    const std::vector<Hand> hands = two_sessions();
    // The log names the latest session, session 2, which holds hand 13 alone.
    EXPECT_EQ(ingestion.ingest_hands(hands).inserted, 3);
    EXPECT_NE(log.text().find("INFO    feltwise.reviews — auto-review: flagged session 2 (1 "
                              "hands) as pending\n"),
              std::string::npos)
        << log.text();
  }
  EXPECT_EQ(flag(), "1");
  {
    Store store = open_store(db_);
    EXPECT_TRUE(pending(store));
    // mark_seen writes "0", not an absent setting, as the check of flag() below shows.
    mark_seen(store);
    EXPECT_FALSE(pending(store));
  }
  EXPECT_EQ(flag(), "0");

  // Only duplicates: nothing stored, the flag stays as the user left it.
  const std::vector<Hand> again = two_sessions();
  // Nothing was inserted, so the handler leaves the stored "0" untouched.
  EXPECT_EQ(ingestion.ingest_hands(again).inserted, 0);
  EXPECT_EQ(flag(), "0");

  // One more hand of the latest session raises it again; the session was announced already.
  {
    LogCapture log;
    // 7:20 is 20 minutes after 7:00, so hand 14 joins session 2. The flag rises again, but the
    // session was already logged, so no line is written.
    const std::vector<Hand> more = {TestHand("14", "2025/08/02 7:20:00 ET").pot(3 * kBb).build()};
    EXPECT_EQ(ingestion.ingest_hands(more).inserted, 1);
    EXPECT_EQ(flag(), "1");
    EXPECT_EQ(log.text().find("auto-review"), std::string::npos) << log.text();
  }

  // A hand of an older session changes nothing the latest review shows.
  {
    Store store = open_store(db_);
    mark_seen(store);
  }
  // 4:50 is 10 minutes before 5:00, so hand 10 joins session 1, which is not the latest session;
  // the flag stays "0".
  const std::vector<Hand> older = {TestHand("10", "2025/08/02 4:50:00 ET").pot(3 * kBb).build()};
  EXPECT_EQ(ingestion.ingest_hands(older).inserted, 1);
  EXPECT_EQ(flag(), "0");

  // A new session is announced once.
  LogCapture log;
  const std::vector<Hand> later = {TestHand("15", "2025/08/02 9:00:00 ET").pot(3 * kBb).build(),
                                   TestHand("16", "2025/08/02 9:05:00 ET").pot(3 * kBb).build()};
  // Ingesting one hand per call via a one-element span shows that the second hand, joining the
  // session the first one opened, adds no second log line.
  for (const Hand& h : later) EXPECT_EQ(ingestion.ingest_hands({&h, 1}).inserted, 1);
  EXPECT_EQ(flag(), "1");
  const std::string text = log.text();
  EXPECT_NE(text.find("auto-review: flagged session 3 (1 hands) as pending"), std::string::npos)
      << text;
  // find equal to rfind means "auto-review" appears exactly once in the captured log.
  EXPECT_EQ(text.find("auto-review"), text.rfind("auto-review")) << "one line: " << text;
}

TEST_F(ReviewInboxTest, AnotherHerosHandsRaiseNothingUntilHisNameIsSaved) {
  // The handler is given to the constructor here instead of through subscribe.
  Ingestion ingestion(factory(), std::bind_front(&flag_review_after_ingest, factory()));
  const std::vector<Hand> mine = two_sessions();
  EXPECT_EQ(ingestion.ingest_hands(mine).inserted, 3);
  {
    Store store = open_store(db_);
    mark_seen(store);
  }
  // A friend's files, played later at a table without Hero: Hero's latest session is unchanged.
  const auto friends = [](const char* id, const char* at) {
    // seated() replaces the three default players, so Hero sits at none of these tables.
    return TestHand(id, at).seated({"Friend", "Villain", "Other"}).hero("Friend").pot(3 * kBb);
  };
  const std::vector<Hand> theirs = {friends("20", "2025/08/03 9:00:00 ET").build(),
                                    friends("21", "2025/08/03 9:10:00 ET").build()};
  {
    LogCapture log;
    // The stored hero is still Hero, and Hero's latest session gained nothing, so the flag and the
    // log stay quiet.
    EXPECT_EQ(ingestion.ingest_hands(theirs).inserted, 2);
    EXPECT_EQ(flag(), "0");
    EXPECT_EQ(log.text().find("auto-review"), std::string::npos) << log.text();
  }

  // Saved as the hero, the friend's latest session is the one waiting for review.
  {
    Store store = open_store(db_);
    store.set_setting(kHeroNameSetting, "Friend", "2026-01-01T00:00:00+00:00");
  }
  LogCapture log;
  const std::vector<Hand> one_more = {friends("22", "2025/08/03 9:20:00 ET").build()};
  EXPECT_EQ(ingestion.ingest_hands(one_more).inserted, 1);
  EXPECT_EQ(flag(), "1");
  // Hands 20, 21 and 22, at 9:00, 9:10 and 9:20, form the friend's only session, so the count is
  // 3.
  EXPECT_NE(log.text().find("auto-review: flagged session 1 (3 hands) as pending"),
            std::string::npos)
      << log.text();
}

TEST_F(ReviewInboxTest, TheHeroIsTheFirstNamedInStoreOrder) {
  // Handed in first, but stored after "2" and "5": a hand naming "Stranger", who sits at no
  // table and so has no session. In store (id) order "2" names nobody and "5" names Hero.
  std::vector<Hand> hands = {
      TestHand("9", "2025/08/02 9:00:00 ET").hero("Stranger").pot(3 * kBb).build(),
      TestHand("2", "2025/08/02 5:00:00 ET").hero("").pot(3 * kBb).build(),
      TestHand("5", "2025/08/02 5:05:00 ET").pot(3 * kBb).build(),
  };
  Ingestion ingestion(factory(), std::bind_front(&flag_review_after_ingest, factory()));
  LogCapture log;
  // The result is not checked; only the flag and the log matter in this test.
  ingestion.ingest_hands(hands);
  // The default seats keep Hero at every table, including the hand that names "Stranger", so
  // Hero's 9:00 hand starts a second session.
  EXPECT_EQ(flag(), "1");
  // Hero sits in all three hands: 5:00 and 5:05 make session 1, 9:00 session 2.
  EXPECT_NE(log.text().find("auto-review: flagged session 2 (1 hands) as pending"),
            std::string::npos)
      << log.text();
}

TEST_F(ReviewInboxTest, NoHeroOrNoSessionLeavesTheFlagAlone) {
  // Hands without a hero: nobody to review.
  Ingestion ingestion(factory(), std::bind_front(&flag_review_after_ingest, factory()));
  const std::vector<Hand> anonymous = {TestHand("1").hero("").pot(3 * kBb).build()};
  EXPECT_EQ(ingestion.ingest_hands(anonymous).inserted, 1);
  // With no hero there is no session, so the flag is never written and reads as absent, not as
  // "0".
  EXPECT_EQ(flag(), std::nullopt);

  // A hero named by the history but seated nowhere has no session either.
  const std::vector<Hand> ghost = {TestHand("2").hero("Ghost").pot(3 * kBb).build()};
  // "Ghost" is the first hero named in store order, but he sits nowhere, so there is again no
  // session and no write.
  EXPECT_EQ(ingestion.ingest_hands(ghost).inserted, 1);
  EXPECT_EQ(flag(), std::nullopt);
}

TEST_F(ReviewInboxTest, PendingOnlyForExactlyOne) {
  Store store = open_store(db_);
  // Only the exact text "1" counts as pending: a trailing space, other true-like words and larger
  // numbers all read as not pending.
  for (const char* value : {"0", "", "1 ", "true", "yes", "2"}) {
    store.set_setting(kReviewPendingKey, value, "2026-01-01T00:00:00+00:00");
    EXPECT_FALSE(pending(store)) << "value [" << value << "]";
  }
  store.set_setting(kReviewPendingKey, "1", "2026-01-01T00:00:00+00:00");
  EXPECT_TRUE(pending(store));
}

TEST_F(ReviewInboxTest, AStoreErrorInTheInboxLeavesTheIngestionAlone) {
  // The inbox's own store cannot be opened (its folder does not exist); the pipeline logs the
  // failure, still tells the next subscriber and returns its result.
  const StoreFactory broken = [path = dir_ / "missing" / "x.db"] { return open_store(path); };
  int told = 0;
  // The failing handler comes first, so the counting subscriber after it shows that delivery goes
  // on past the failure.
  Ingestion ingestion(factory(), std::bind_front(&flag_review_after_ingest, broken));
  ingestion.subscribe([&](const IngestResult&) { ++told; });
  LogCapture log;
  const std::vector<Hand> hands = two_sessions();
  EXPECT_EQ(ingestion.ingest_hands(hands).inserted, 3);
  // The second subscriber ran once despite the failure before it.
  EXPECT_EQ(told, 1);
  EXPECT_NE(log.text().find("ingest subscriber failed: "), std::string::npos) << log.text();
  // The inbox never reached the real database, so its flag was never written.
  EXPECT_EQ(flag(), std::nullopt);
}

}  // namespace
}  // namespace feltwise
