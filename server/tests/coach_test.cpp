// Tests of the coach: the data snapshot over a small table of parsed hands whose every figure
// is worked out by hand, and the requests the coach's three AI texts send (system prompts,
// briefs, history, budgets, temperature, time-outs, fallbacks) to the fake provider server on
// loopback, with the program's own HOME and a coach model served by the xAI path (which sends
// budgets and time-outs as requested).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "ai/llm.h"
#include "coach/coach.h"
#include "coach/progress.h"
#include "fake_provider.h"
#include "hand/parser.h"
#include "stats/sessions.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

constexpr std::string_view kCoachModel = "grok-coach-test";

// Gives the program a fresh HOME, keys in the environment, an xAI coach model, and points the
// gateway at the fake provider, once, before any test reads the gateway's settings.
class CoachEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "feltwise-coach-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("ZAI_API_KEY");
    ::setenv("ANTHROPIC_API_KEY", "test-anthropic-key", 1);
    ::setenv("XAI_API_KEY", "test-xai-key", 1);
    ::setenv("FELTWISE_COACH_MODEL", std::string(kCoachModel).c_str(), 1);
    fake::shared_fake_provider();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

 private:
  fs::path home_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoachEnvironment);

// ---------------------------------------------------------------------------------------------
// The fixture table: six seats, Hero in seat 1 with Ann, Bo, Cy, Di and Ed in seats 2 to 6,
// blinds $0.05/$0.10.

// A hand text with id `id`, stamp `stamp`, the button on seat `button` and `body` after the
// seats. `names` are the players of seats 1, 2, ….
std::string hand_text(int id, std::string_view stamp, int button, std::string_view body,
                      const std::vector<std::string>& names) {
  std::string t = "PokerStars Hand #" + std::to_string(id) +
                  ": Hold'em No Limit ($0.05/$0.10 USD) - " + std::string(stamp) + "\n";
  t += "Table 'Wezen' " + std::to_string(names.size()) + "-max Seat #" + std::to_string(button) +
       " is the button\n";
  for (size_t s = 0; s < names.size(); ++s)
    t += "Seat " + std::to_string(s + 1) + ": " + names[s] + " ($20 in chips)\n";
  t += body;
  return t;
}

const std::vector<std::string> kSix = {"Hero", "Ann", "Bo", "Cy", "Di", "Ed"};

// Hero on the button raises, the blinds fold: +$0.15 (1.5 bb), no flop.
constexpr std::string_view kButtonSteal =
    "Ann: posts small blind $0.05\nBo: posts big blind $0.10\n*** HOLE CARDS ***\n"
    "Dealt to Hero [As Kd]\nCy: folds\nDi: folds\nEd: folds\nHero: raises $0.20 to $0.30\n"
    "Ann: folds\nBo: folds\nUncalled bet ($0.20) returned to Hero\nHero collected $0.25 from pot\n"
    "*** SUMMARY ***\nTotal pot $0.25 | Rake $0\n";

// Button on seat 5: Hero in the big blind folds to Cy's cut-off raise: -$0.10 (-1 bb).
constexpr std::string_view kBigBlindFold =
    "Ed: posts small blind $0.05\nHero: posts big blind $0.10\n*** HOLE CARDS ***\n"
    "Dealt to Hero [7c 2d]\nAnn: folds\nBo: folds\nCy: raises $0.20 to $0.30\nDi: folds\n"
    "Ed: folds\nHero: folds\nUncalled bet ($0.20) returned to Cy\nCy collected $0.25 from pot\n"
    "*** SUMMARY ***\nTotal pot $0.25 | Rake $0\n";

// Button on seat 2: Di raises early, Hero calls in the cut-off, calls the flop bet, checks the
// turn, bets the river and loses a showdown with a pair of kings: -$1.20 (-12 bb).
constexpr std::string_view kCutoffShowdown =
    "Bo: posts small blind $0.05\nCy: posts big blind $0.10\n*** HOLE CARDS ***\n"
    "Dealt to Hero [Kc Kd]\nDi: raises $0.20 to $0.30\nEd: folds\nHero: calls $0.30\n"
    "Ann: folds\nBo: folds\nCy: folds\n*** FLOP *** [2c 7d 9h]\nDi: bets $0.40\n"
    "Hero: calls $0.40\n*** TURN *** [2c 7d 9h] [Js]\nDi: checks\nHero: checks\n"
    "*** RIVER *** [2c 7d 9h Js] [3c]\nDi: checks\nHero: bets $0.50\nDi: calls $0.50\n"
    "*** SHOW DOWN ***\nHero: shows [Kc Kd] (a pair of Kings)\n"
    "Di: shows [Ah Ad] (a pair of Aces)\nDi collected $2.55 from pot\n*** SUMMARY ***\n"
    "Total pot $2.55 | Rake $0\nBoard [2c 7d 9h Js 3c]\n";

std::string stamp(int hour, int minute) {
  return "2026/03/01 " + std::to_string(hour) + ":" + (minute < 10 ? "0" : "") +
         std::to_string(minute) + ":00 ET";
}

Hand parse_one(const std::string& text) {
  std::vector<Hand> hands = parse_text(text);
  EXPECT_EQ(hands.size(), 1u) << text;
  return hands.empty() ? Hand() : std::move(hands.front());
}

// 30 button steals at 14:xx, 20 big-blind folds and one showdown at 9:xx, one more showdown
// at 22:xx: 52 Hero hands, each opponent seated in all 52.
std::vector<Hand> fixture_hands() {
  std::vector<Hand> hands;
  int id = 5000;
  for (int i = 0; i < 30; ++i)
    hands.push_back(parse_one(hand_text(++id, stamp(14, i), 1, kButtonSteal, kSix)));
  for (int i = 0; i < 20; ++i)
    hands.push_back(parse_one(hand_text(++id, stamp(9, i), 5, kBigBlindFold, kSix)));
  hands.push_back(parse_one(hand_text(++id, stamp(9, 30), 2, kCutoffShowdown, kSix)));
  hands.push_back(parse_one(hand_text(++id, stamp(22, 5), 2, kCutoffShowdown, kSix)));
  return hands;
}

TEST(BuildContext, SnapshotOfTheFixture) {
  const std::vector<Hand> hands = fixture_hands();
  const std::vector<const Hand*> list = hand_refs(hands);
  // Hero: VPIP 32/52, PFR 30/52; three-bet chances (facing one raise) 22, none taken; no
  // c-bet chance; two c-bets faced and called; postflop one bet per call (AF 1); both flops
  // went to showdown, neither won. Every graded statistic lies outside its band; all but the
  // aggression factor by a full band width or more.
  const std::string want =
      "HERO: Hero | 52 hands | net +0.10 USD\n"
      "Overall: VPIP 61.5, PFR 57.7, 3Bet 0.0, CBet 0.0, FoldToCBet 0.0, AF 1.00, WTSD 100.0, "
      "W$SD 0.0\n"
      "By position: CO: VPIP 100/PFR 0 (2h) | BTN: VPIP 100/PFR 100 (30h) | "
      "BB: VPIP 0/PFR 0 (20h)\n"
      "Baseline deviations: VPIP 62 (above 20-26); PFR 58 (above 16-22); 3-Bet 0 (below 6-10); "
      "Flop C-Bet 0 (below 55-72); Fold to C-Bet 0 (below 40-55); WTSD 100 (above 24-30); "
      "W$SD 0 (below 48-56); Aggression Factor 1 (below 2-4)\n"
      "Win/loss by seat (bb): CO -24bb, BTN +45bb, BB -20bb\n"
      "Showdown losses by hand: Pair -24bb (2h)\n"
      "Street reached: Preflop 96%, Flop 0%, Turn 0%, River 0%, Showdown 4%\n"
      "Worst hours (bb): 9:00 -32bb (21h)\n"
      "Notable opponents: Ann (VPIP 0/PFR 0, AF 0.0, 52h) | Bo (VPIP 0/PFR 0, AF 0.0, 52h) | "
      "Cy (VPIP 38/PFR 38, AF 0.0, 52h) | Di (VPIP 4/PFR 4, AF 1.0, 52h) | "
      "Ed (VPIP 0/PFR 0, AF 0.0, 52h)";
  EXPECT_EQ(build_context(list, "Hero"), want);
}

// 29 steals: no opponent reaches 30 hands, the hero never played from EP, MP, CO, SB or BB,
// no hour has a loss, no showdown was lost.
TEST(BuildContext, LinesWithoutContentAreLeftOut) {
  std::vector<Hand> hands;
  for (int i = 0; i < 29; ++i)
    hands.push_back(parse_one(hand_text(6000 + i, stamp(14, i), 1, kButtonSteal, kSix)));
  const std::string got = build_context(hand_refs(hands), "Hero");
  EXPECT_EQ(got,
            "HERO: Hero | 29 hands | net +4.35 USD\n"
            "Overall: VPIP 100.0, PFR 100.0, 3Bet 0.0, CBet 0.0, FoldToCBet 0.0, AF 0.00, "
            "WTSD 0.0, W$SD 0.0\n"
            "By position: BTN: VPIP 100/PFR 100 (29h)\n"
            "Baseline deviations: VPIP 100 (above 20-26); PFR 100 (above 16-22); 3-Bet 0 (below "
            "6-10); Flop C-Bet 0 (below 55-72); Fold to C-Bet 0 (below 40-55); WTSD 0 (below "
            "24-30); W$SD 0 (below 48-56); Aggression Factor 0 (below 2-4)\n"
            "Win/loss by seat (bb): BTN +44bb\n"
            "Street reached: Preflop 100%, Flop 0%, Turn 0%, River 0%, Showdown 0%");
}

// Without hero hands the seat line is still written, with no items; nothing else but the
// header, the overall line and the deviations of the all-zero statistics.
TEST(BuildContext, NoHeroHands) {
  const std::string got = build_context({}, "Hero");
  EXPECT_EQ(got,
            "HERO: Hero | 0 hands | net +0.00 USD\n"
            "Overall: VPIP 0.0, PFR 0.0, 3Bet 0.0, CBet 0.0, FoldToCBet 0.0, AF 0.00, WTSD 0.0, "
            "W$SD 0.0\n"
            "Baseline deviations: VPIP 0 (below 20-26); PFR 0 (below 16-22); 3-Bet 0 (below "
            "6-10); Flop C-Bet 0 (below 55-72); Fold to C-Bet 0 (below 40-55); WTSD 0 (below "
            "24-30); W$SD 0 (below 48-56); Aggression Factor 0 (below 2-4)\n"
            "Win/loss by seat (bb): ");
}

// Nine seats: the hero's labels (UTG …) have no item in the six-label position line, and of
// eight opponents with 35 hands each only the first six (by name on equal counts) are listed.
TEST(BuildContext, AtMostSixNotableOpponents) {
  const std::vector<std::string> nine = {"Hero", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};
  // Button on seat 6 (P5): P6 small blind, P7 big blind, P8 UTG, Hero UTG1, P1 … P4.
  const std::string body =
      "P6: posts small blind $0.05\nP7: posts big blind $0.10\n*** HOLE CARDS ***\n"
      "Dealt to Hero [9c 8c]\nP8: folds\nHero: folds\nP1: folds\nP2: folds\nP3: folds\n"
      "P4: folds\nP5: folds\nP6: folds\nUncalled bet ($0.05) returned to P7\n"
      "P7 collected $0.10 from pot\n*** SUMMARY ***\nTotal pot $0.10 | Rake $0\n";
  std::vector<Hand> hands;
  for (int i = 0; i < 35; ++i)
    hands.push_back(parse_one(hand_text(7000 + i, stamp(3, i), 6, body, nine)));
  const std::string got = build_context(hand_refs(hands), "Hero");
  EXPECT_EQ(got.find("By position:"), std::string::npos) << got;
  EXPECT_NE(got.find("\nNotable opponents: P1 (VPIP 0/PFR 0, AF 0.0, 35h) | "
                     "P2 (VPIP 0/PFR 0, AF 0.0, 35h) | P3 (VPIP 0/PFR 0, AF 0.0, 35h) | "
                     "P4 (VPIP 0/PFR 0, AF 0.0, 35h) | P5 (VPIP 0/PFR 0, AF 0.0, 35h) | "
                     "P6 (VPIP 0/PFR 0, AF 0.0, 35h)"),
            std::string::npos)
      << got;
  EXPECT_EQ(got.find("P7 ("), std::string::npos) << got;
}

// ---------------------------------------------------------------------------------------------
// The AI requests

// The system prompts as the product states them.
constexpr std::string_view kDefaultSystemText =
    "You are Feltwise Coach, a 6-max No-Limit Hold'em coach. You are given a player's REAL stats "
    "from their hand database, then a question. Ground every point in their actual numbers, but "
    "TEACH \xE2\x80\x94 don't just recite stats. Lead with the single most important thing, then "
    "a couple of concrete next steps. The context includes win/loss by seat, showdown losses by "
    "made hand, a street-reached profile, and worst hours \xE2\x80\x94 use them to pinpoint where "
    "money actually leaks. If the data doesn't cover the question, say what's missing. Never "
    "give generic advice that ignores their numbers. No preamble. When referencing a specific "
    "hand from your data context, cite its hand id inline in the form #<hand_id> (e.g. "
    "#123456789012).";
constexpr std::string_view kBeginnerText =
    "\n\nThe player is a BEGINNER. Explain every poker acronym on first use (VPIP = Voluntarily "
    "Put $ In Pot, etc.). Use plain English, avoid GTO jargon. Be encouraging \xE2\x80\x94 they're "
    "learning. Give concrete, simple advice they can act on tonight.";
constexpr std::string_view kAdvancedText =
    "\n\nThe player is ADVANCED: knows GTO concepts, studies off-table. Be terse and analytical. "
    "Use range notation, equilibrium concepts, and exploit terminology freely. Skip beginner "
    "explanations.";
constexpr std::string_view kDebriefText =
    "You are Feltwise Coach reviewing one play session. You get the session's stats and result. "
    "Write a 2-4 sentence debrief that SEPARATES how they PLAYED (skill, from the stats) from how "
    "they RAN (variance, from net vs expectation). Tell them plainly: did they play well or "
    "badly, and was the result mostly skill or mostly luck? End with one thing to work on. No "
    "preamble, no restating raw numbers mechanically.";
constexpr std::string_view kNarrationText =
    "You are Feltwise Coach reviewing a player's PROGRESS over time. You get their win-rate per "
    "chunk of hands plus how each key stat changed from the previous chunk to the latest, and "
    "whether each move was toward or away from healthy. Write a short, encouraging 3-4 sentence "
    "read: are they improving, what's the single best improvement, what's the one thing "
    "slipping. Be motivating but honest. No preamble, no mechanical stat-dump.";

std::string voiced(std::string_view system) {
  return std::string(kVoiceText) + std::string(system);
}

json turn(std::string_view role, std::string_view content) {
  return {{"role", std::string(role)}, {"content", std::string(content)}};
}

class CoachAi : public ::testing::Test {
 protected:
  void SetUp() override {
    provider().reset();
    ::setenv("ANTHROPIC_API_KEY", "test-anthropic-key", 1);
    ::setenv("XAI_API_KEY", "test-xai-key", 1);
  }
  void TearDown() override { provider().reset(); }
  static fake::FakeProvider& provider() { return fake::shared_fake_provider(); }
};

TEST_F(CoachAi, AskSendsSnapshotAndTrimmedQuestion) {
  const std::vector<Hand> hands = fixture_hands();
  const std::vector<const Hand*> list = hand_refs(hands);
  EXPECT_EQ(ask(list, "Hero", "  \tWhere do I lose the most?\n "), fake::kDefaultText);
  ASSERT_EQ(provider().request_count(), 1u);
  const fake::FakeRequest req = provider().last_request();
  EXPECT_EQ(req.path, fake::kXaiPath);
  const json want = {
      {"model", std::string(kCoachModel)},
      {"messages", json::array({turn("system", voiced(kDefaultSystemText)),
                                turn("user", build_context(list, "Hero") +
                                                 "\n\nQUESTION: Where do I lose the most?")})},
      {"max_tokens", 3000},
      {"temperature", 0.5}};
  EXPECT_EQ(req.json, want);
}

TEST_F(CoachAi, BlankQuestionMakesNoCall) {
  for (const std::string_view q : {"", "   ", " \t\n\r "}) {
    EXPECT_EQ(ask({}, "Hero", q), "") << '"' << q << '"';
  }
  EXPECT_EQ(provider().request_count(), 0u);
}

TEST_F(CoachAi, SystemPromptBySkillLevelAndCustomPrompt) {
  struct Case {
    std::string_view system;
    std::string_view level;
    std::string want;
  };
  const std::string custom = "Talk like a pirate.";
  const Case cases[] = {
      {"", "", std::string(kDefaultSystemText)},
      {"", "intermediate", std::string(kDefaultSystemText)},
      {"", "expert", std::string(kDefaultSystemText)},
      {"", "Beginner", std::string(kDefaultSystemText)},
      {"", "beginner", std::string(kDefaultSystemText) + std::string(kBeginnerText)},
      {"", "advanced", std::string(kDefaultSystemText) + std::string(kAdvancedText)},
      {custom, "", custom},
      {custom, "beginner", custom + std::string(kBeginnerText)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coach_system_prompt(c.system, c.level), c.want) << c.level;
    provider().reset();
    ASSERT_EQ(ask({}, "Hero", "Why?", "", c.system, {}, c.level), fake::kDefaultText);
    ASSERT_EQ(provider().request_count(), 1u);
    EXPECT_EQ(provider().last_request().json["messages"][0], turn("system", voiced(c.want)))
        << c.level;
  }
  EXPECT_EQ(kDefaultSystem, kDefaultSystemText);
}

// Ten turns of history: only the last six go out, in order, between the system turn and the
// question. Anthropic's form carries the system text apart.
TEST_F(CoachAi, HistoryCutToTheLastSixTurns) {
  std::vector<Turn> history;
  for (int i = 1; i <= 10; ++i)
    history.push_back({i % 2 ? "user" : "assistant", "turn " + std::to_string(i)});
  EXPECT_EQ(ask({}, "Hero", "And now?", "claude-coach-test", "", history), fake::kDefaultText);
  ASSERT_EQ(provider().request_count(), 1u);
  const fake::FakeRequest req = provider().last_request();
  EXPECT_EQ(req.path, fake::kAnthropicPath);
  json messages = json::array();
  for (int i = 5; i <= 10; ++i)
    messages.push_back(turn(i % 2 ? "user" : "assistant", "turn " + std::to_string(i)));
  messages.push_back(turn("user", build_context({}, "Hero") + "\n\nQUESTION: And now?"));
  const json want = {{"model", "claude-coach-test"},
                     {"max_tokens", 3000},
                     {"temperature", 0.5},
                     {"system", voiced(kDefaultSystemText)},
                     {"messages", messages}};
  EXPECT_EQ(req.json, want);
}

TEST_F(CoachAi, ReviewSessionSendsTheBrief) {
  Session s;
  s.index = 3;
  s.hands = 212;
  s.net_cents = -1234;
  s.bb_per_100 = -5.85;  // half to even: -5.8 (its double lies below the half)
  s.stats.vpip_pct = 23.45;
  s.stats.pfr_pct = 18.0;
  s.stats.three_bet_pct = 7.25;
  s.stats.cbet_flop_pct = 61.0;
  s.stats.fold_to_cbet_pct = 45.55;
  s.stats.aggression_factor = 2.755;
  s.stats.wtsd_pct = 27.1;
  s.stats.wsd_pct = 52.3;
  const std::string brief =
      "Session: 212 hands, net -12.34 USD (-5.8 bb/100).\n"
      "VPIP 23.4, PFR 18.0, 3Bet 7.2, CBet 61.0, FoldToCBet 45.5, AF 2.75, WTSD 27.1, W$SD 52.3.";
  EXPECT_EQ(session_brief(s, "USD"), brief);
  EXPECT_EQ(review_session(s, "USD"), fake::kDefaultText);
  ASSERT_EQ(provider().request_count(), 1u);
  const json want = {
      {"model", std::string(kCoachModel)},
      {"messages", json::array({turn("system", voiced(kDebriefText)), turn("user", brief)})},
      {"max_tokens", 800},
      {"temperature", 0.5}};
  EXPECT_EQ(provider().last_request().json, want);

  Session winner;
  winner.hands = 40;
  winner.net_cents = 500;
  winner.bb_per_100 = 125.0;
  const auto first_line = [&](std::string_view currency) {
    const std::string brief = session_brief(winner, currency);
    return brief.substr(0, brief.find('\n'));
  };
  EXPECT_EQ(first_line("USD"), "Session: 40 hands, net +5.00 USD (+125.0 bb/100).");
  EXPECT_EQ(first_line("EUR"), "Session: 40 hands, net +5.00 EUR (+125.0 bb/100).");
  EXPECT_EQ(first_line(""), "Session: 40 hands, net +5.00 USD (+125.0 bb/100).");
}

TEST_F(CoachAi, NarrateProgressSendsTheBrief) {
  const std::vector<WindowPoint> windows = {
      {1, 500, 12.5, 0}, {2, 500, -3.6, 0}, {3, 120, -0.4, 0}, {4, 10, 0.0, 0}};
  const std::vector<StatTrend> trends = {
      {"VPIP", "vpip_pct", 23.4, 28.0, -4.6, true},
      {"PFR", "pfr_pct", 18.2, 18.0, 0.2, std::nullopt},
      {"Aggression Factor", "aggression_factor", 1.5, 2.5, -1.0, false},
      {"WTSD", "wtsd_pct", 31.0, 30.0, 1.0, false}};
  const std::string brief =
      "Win-rate by chunk: w1:+12bb/100, w2:-4bb/100, w3:-0bb/100, w4:+0bb/100\n"
      "Stat changes (prev\xE2\x86\x92latest): VPIP 28.0\xE2\x86\x92"
      "23.4 (-4.6, "
      "\xE2\x86\x92healthy); PFR 18.0\xE2\x86\x92"
      "18.2 (+0.2, flat); Aggression Factor "
      "2.5\xE2\x86\x92"
      "1.5 (-1.0, \xE2\x86\x92worse); WTSD 30.0\xE2\x86\x92"
      "31.0 (+1.0, "
      "\xE2\x86\x92worse)";
  EXPECT_EQ(progress_brief(windows, trends), brief);
  EXPECT_EQ(narrate_progress(windows, trends, "grok-other"), fake::kDefaultText);
  ASSERT_EQ(provider().request_count(), 1u);
  const json want = {
      {"model", "grok-other"},
      {"messages", json::array({turn("system", voiced(kNarrationText)), turn("user", brief)})},
      {"max_tokens", 800},
      {"temperature", 0.5}};
  EXPECT_EQ(provider().last_request().json, want);
}

// Every failure gives ask's text that says why (and the same cause to the caller), and an
// empty debrief and narration with that cause. A missing key sends nothing.
TEST_F(CoachAi, FailuresGiveTheTextThatSaysWhyOrNothing) {
  using Kind = AiFailure::Kind;
  const std::string model(kCoachModel);
  struct Case {
    std::string name;
    std::function<void()> arrange;
    AiFailure why;
    std::string answer;
    size_t requests;  // received per call
  };
  const Case cases[] = {
      {"server error",
       [] {
         provider().set_handler([](const fake::FakeRequest&) {
           return fake::FakeReply{500, fake::chat_completion_error("boom")};
         });
       },
       {Kind::kHttpError, model, 500},
       "Coach is unavailable right now: xAI answered the request for the model grok-coach-test "
       "with the error HTTP 500 (details in ~/.feltwise/ai-errors.log).",
       1},
      {"no key",
       [] { ::unsetenv("XAI_API_KEY"); },
       {Kind::kNoKey, model},
       "Coach is unavailable right now: no XAI_API_KEY is set for the model grok-coach-test. Add "
       "the line XAI_API_KEY=your-key to ~/.feltwise/.env or set XAI_API_KEY in the environment.",
       0},
      {"nobody listening",
       [] { provider().set_listening(false); },
       {Kind::kConnectionError, model},
       "Coach is unavailable right now: xAI could not be reached for the model grok-coach-test; "
       "check the network (details in ~/.feltwise/ai-errors.log).",
       0},
      {"an empty answer",
       [] {
         provider().set_handler([](const fake::FakeRequest&) {
           return fake::FakeReply{200, fake::chat_completion_answer("  \n")};
         });
       },
       {Kind::kBadResponse, model},
       "Coach is unavailable right now: the answer of xAI for the model grok-coach-test was not "
       "in the form asked for.",
       1},
  };
  Session s;
  s.hands = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arrange();
    AiFailure why;
    EXPECT_EQ(ask({}, "Hero", "Why?", {}, {}, {}, {}, &why), c.answer);
    EXPECT_EQ(why, c.why);
    why = {};
    EXPECT_EQ(review_session(s, "USD", {}, &why), "");
    EXPECT_EQ(why, c.why);
    why = {};
    EXPECT_EQ(narrate_progress({}, {}, {}, &why), "");
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(provider().request_count(), 3 * c.requests);
  }
  SetUp();
  AiFailure why{Kind::kError, "x"};
  EXPECT_EQ(ask({}, "Hero", "Why?", {}, {}, {}, {}, &why), fake::kDefaultText);
  EXPECT_FALSE(why.failed()) << "a real answer";
  why = {Kind::kError, "x"};
  EXPECT_EQ(ask({}, "Hero", "  ", {}, {}, {}, {}, &why), "");
  EXPECT_FALSE(why.failed()) << "a blank question is no failure";
}

// Each call waits 45 seconds: an answer after 25 seconds (beyond the gateway's 20-second
// default) arrives, one held back for 120 seconds does not. The six calls run at once.
TEST_F(CoachAi, CallsWaitFortyFiveSeconds) {
  provider().set_handler([](const fake::FakeRequest& req) {
    const bool slow = req.json.value("model", "") == "grok-slow";
    return fake::FakeReply{200, fake::chat_completion_answer("late answer"), slow ? 120s : 25s};
  });
  Session s;
  s.hands = 10;
  auto run = [&](std::string_view model) {
    const std::string m(model);
    std::vector<std::future<std::string>> calls;
    calls.push_back(std::async(std::launch::async, [m] { return ask({}, "Hero", "Why?", m); }));
    calls.push_back(std::async(std::launch::async, [m, s] { return review_session(s, "USD", m); }));
    calls.push_back(std::async(std::launch::async, [m] { return narrate_progress({}, {}, m); }));
    return calls;
  };
  auto patient = run("grok-patient");
  auto slow = run("grok-slow");
  EXPECT_EQ(patient[0].get(), "late answer");
  EXPECT_EQ(patient[1].get(), "late answer");
  EXPECT_EQ(patient[2].get(), "late answer");
  EXPECT_EQ(slow[0].get(),
            "Coach is unavailable right now: xAI did not answer in time for the model grok-slow "
            "(details in ~/.feltwise/ai-errors.log).");
  EXPECT_EQ(slow[1].get(), "");
  EXPECT_EQ(slow[2].get(), "");
}

}  // namespace
}  // namespace feltwise
