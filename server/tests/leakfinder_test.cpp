// Tests of the AI leak report: the brief's exact text, the request it sends through the gateway
// to the fake provider server on loopback (the program's own HOME, so its own key file), the
// sample floor and the empty answer on failure.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/llm.h"
#include "coach/leakfinder.h"
#include "fake_provider.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Calling AddGlobalTestEnvironment during static initialisation registers the environment before
// any test runs. gtest takes ownership of the object, and the constant exists only so that the
// call is made.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new fake::AiTestEnvironment("leaks"));

// A 200-hand record loose preflop and sticky postflop: VPIP and WTSD lie above their 6-max
// bands; the halves test the rounding (31.25 → 31.2, 7.25 → 7.2, 2.125 → 2.12).
PlayerStats loose_stats() {
  PlayerStats s;
  s.player = "Hero";
  s.hands = 200;
  // 1250 cents shows in the brief as "net +12.50 USD": the sign is written for a gain too.
  s.net_cents = 1250;
  s.vpip_pct = 31.25;
  s.pfr_pct = 18.0;
  s.three_bet_pct = 7.25;
  s.cbet_flop_pct = 60.0;
  s.fold_to_cbet_pct = 45.0;
  s.aggression_factor = 2.125;
  s.wtsd_pct = 33.0;
  s.wsd_pct = 50.0;
  return s;
}

const std::vector<PositionRecord> kPositions = {
    {"BTN", 45.25, 38.0, 40},
    {"SB", 30.0, 12.5, 35},
    {"UTG1", 0.0, 0.0, 0},
};

// Sections are separated by one blank line. Positions come last, so the text ends on the last
// position row with no newline. Each deviation line names the figure, its 6-max band and what a
// low or high value means.
constexpr std::string_view kLooseBrief =
    "Sample: 200 hands, 6-max NLHE, net +12.50 USD.\n"
    "\n"
    "Overall stats:\n"
    "  VPIP 31.2 | PFR 18.0 | 3Bet 7.2 | CBet 60.0 | FoldToCBet 45.0 | AF 2.12 | WTSD 33.0 | "
    "W$SD 50.0\n"
    "\n"
    "Deviations from winning baselines (worst first):\n"
    "  VPIP: 31.2 is above the healthy 20-26 band \u2014 hands played; too low = nitty/missing "
    "value, too high = loose\n"
    "  WTSD: 33.0 is above the healthy 24-30 band \u2014 went to showdown; too low = "
    "over-folding, too high = too curious\n"
    "\n"
    "By position (VPIP / PFR):\n"
    "  BTN: 45.2 / 38.0  (40h)\n"
    "  SB: 30.0 / 12.5  (35h)\n"
    "  UTG1: 0.0 / 0.0  (0h)";

// LeakRequest checks this text against both the request's system field and the exported
// kLeakSystemPrompt, so a wording change must be made in both places.
constexpr std::string_view kSystemPrompt =
    "You are an elite 6-max No-Limit Hold'em coach reviewing a student's stats. Given their "
    "overall stats, how each deviates from winning-player baselines, and a per-position "
    "breakdown, identify their TOP 3 leaks ranked by how much they cost. For each leak: name it, "
    "say why it loses money, and give ONE concrete adjustment. Be direct and specific. Output "
    "as a short numbered list, no preamble, no restating every stat. If the sample is small, "
    "say so briefly.";

// Every brief has the sample line and the overall stats line. The deviation and position sections
// appear only when they have rows. A brief ending on a stats or deviation line keeps its trailing
// newline, while one ending on a position row has none.
TEST(LeakBrief, SectionsAppearOnlyWithContent) {
  PlayerStats healthy = loose_stats();
  // 23 and 27 lie inside the 20-26 VPIP and 24-30 WTSD bands, so no deviation section is written;
  // a zero net prints as "+0.00".
  healthy.vpip_pct = 23.0;
  healthy.wtsd_pct = 27.0;
  healthy.net_cents = 0;
  healthy.hands = 1234;

  // The quoted scores match the distance past the band divided by its width. VPIP is 5.25 over 6,
  // giving 0.875; 3-Bet is 2 over 4 and WTSD is 3 over 6, both giving 0.5. So 3-Bet and WTSD tie
  // and keep their listed order.
  PlayerStats losing = loose_stats();
  // -5 cents prints as "net -0.05 USD", the minus taking the place of the plus.
  losing.net_cents = -5;
  losing.three_bet_pct = 12.0;  // above 0.5, after VPIP's 0.875 and before WTSD's 0.5 by order

  // Inside every full-ring band but far below the 6-max ones: the brief still grades at 6-max.
  PlayerStats full_ring = loose_stats();
  // 17 and 14 fall below the 20-26 VPIP and 16-22 PFR bands; a net of -300 cents prints as
  // "-3.00".
  full_ring.vpip_pct = 17.0;
  full_ring.pfr_pct = 14.0;
  full_ring.wtsd_pct = 27.0;
  full_ring.net_cents = -300;

  struct Case {
    const char* name;
    PlayerStats stats;
    std::vector<PositionRecord> positions;
    std::string want;
    // The "no currency is dollars" case passes an empty string here and still reads USD in the
    // brief.
    std::string currency = "USD";
  };
  const std::vector<Case> cases = {
      {"everything", loose_stats(), kPositions, std::string(kLooseBrief)},
      {"no deviations, no positions",
       healthy,
       {},
       "Sample: 1234 hands, 6-max NLHE, net +0.00 USD.\n"
       "\n"
       "Overall stats:\n"
       "  VPIP 23.0 | PFR 18.0 | 3Bet 7.2 | CBet 60.0 | FoldToCBet 45.0 | AF 2.12 | WTSD 27.0 | "
       "W$SD 50.0\n"},
      {"a euro sample names its currency",
       healthy,
       {},
       "Sample: 1234 hands, 6-max NLHE, net +0.00 EUR.\n"
       "\n"
       "Overall stats:\n"
       "  VPIP 23.0 | PFR 18.0 | 3Bet 7.2 | CBet 60.0 | FoldToCBet 45.0 | AF 2.12 | WTSD 27.0 | "
       "W$SD 50.0\n",
       "EUR"},
      {"no currency is dollars",
       healthy,
       {},
       "Sample: 1234 hands, 6-max NLHE, net +0.00 USD.\n"
       "\n"
       "Overall stats:\n"
       "  VPIP 23.0 | PFR 18.0 | 3Bet 7.2 | CBet 60.0 | FoldToCBet 45.0 | AF 2.12 | WTSD 27.0 | "
       "W$SD 50.0\n",
       ""},
      {"positions without deviations",
       healthy,
       {{"CO", 28.0, 24.0, 150}},
       "Sample: 1234 hands, 6-max NLHE, net +0.00 USD.\n"
       "\n"
       "Overall stats:\n"
       "  VPIP 23.0 | PFR 18.0 | 3Bet 7.2 | CBet 60.0 | FoldToCBet 45.0 | AF 2.12 | WTSD 27.0 | "
       "W$SD 50.0\n"
       "\n"
       "By position (VPIP / PFR):\n"
       "  CO: 28.0 / 24.0  (150h)"},
      {"a loss, deviations worst first, no positions",
       losing,
       {},
       "Sample: 200 hands, 6-max NLHE, net -0.05 USD.\n"
       "\n"
       "Overall stats:\n"
       "  VPIP 31.2 | PFR 18.0 | 3Bet 12.0 | CBet 60.0 | FoldToCBet 45.0 | AF 2.12 | WTSD 33.0 | "
       "W$SD 50.0\n"
       "\n"
       "Deviations from winning baselines (worst first):\n"
       "  VPIP: 31.2 is above the healthy 20-26 band \u2014 hands played; too low = nitty/missing "
       "value, too high = loose\n"
       "  3-Bet: 12.0 is above the healthy 6-10 band \u2014 reraise %; too low = "
       "exploitable/passive, too high = spewy\n"
       "  WTSD: 33.0 is above the healthy 24-30 band \u2014 went to showdown; too low = "
       "over-folding, too high = too curious\n"},
      {"full-ring figures graded at 6-max",
       full_ring,
       {},
       "Sample: 200 hands, 6-max NLHE, net -3.00 USD.\n"
       "\n"
       "Overall stats:\n"
       "  VPIP 17.0 | PFR 14.0 | 3Bet 7.2 | CBet 60.0 | FoldToCBet 45.0 | AF 2.12 | WTSD 27.0 | "
       "W$SD 50.0\n"
       "\n"
       "Deviations from winning baselines (worst first):\n"
       "  VPIP: 17.0 is below the healthy 20-26 band \u2014 hands played; too low = nitty/missing "
       "value, too high = loose\n"
       "  PFR: 14.0 is below the healthy 16-22 band \u2014 preflop raise; should track close "
       "under VPIP\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leak_brief(c.stats, c.positions, c.currency), c.want) << c.name;
}

TEST(LeakRequest, CarriesTheBudgetTheTimeOutAndTheModel) {
  const ChatRequest request = leak_request(loose_stats(), kPositions, "USD", "grok-4");
  EXPECT_EQ(request.system, kSystemPrompt);
  EXPECT_EQ(kLeakSystemPrompt, kSystemPrompt);
  EXPECT_EQ(request.message, kLooseBrief);
  EXPECT_EQ(request.model, "grok-4");
  EXPECT_EQ(request.max_tokens, 420);
  EXPECT_EQ(request.temperature, 0.4);
  EXPECT_EQ(request.timeout, 45s);
  EXPECT_TRUE(request.student_facing);
  EXPECT_TRUE(request.history.empty());

  // Leaving out the model falls back to coach_model(), whose value is pinned too, so changing the
  // default model fails here.
  EXPECT_EQ(leak_request(loose_stats(), kPositions, "USD").model, coach_model());
  EXPECT_EQ(coach_model(), "glm-5.2");
}

class FindLeaksTest : public fake::AiTest {};

// 199 hands, with the default or an explicit model, and 0 hands with no positions all return empty
// without a request. Exactly 200 hands makes the call, so the floor includes 200.
TEST_F(FindLeaksTest, UnderTwoHundredHandsMakesNoCall) {
  write_key_file("ZAI_API_KEY=zai-test-key\nANTHROPIC_API_KEY=ant-test-key\n");
  PlayerStats s = loose_stats();
  s.hands = 199;
  EXPECT_EQ(find_leaks(s, kPositions, "USD"), "");
  EXPECT_EQ(find_leaks(s, kPositions, "USD", "claude-haiku-4-5"), "");
  s.hands = 0;
  EXPECT_EQ(find_leaks(s, {}, "USD"), "");
  EXPECT_EQ(fake().request_count(), 0u);

  s.hands = 200;
  EXPECT_EQ(find_leaks(s, kPositions, "USD"), fake::kDefaultText);
  EXPECT_EQ(fake().request_count(), 1u);
}

TEST_F(FindLeaksTest, SendsTheBriefAndReturnsTheTrimmedAnswer) {
  write_key_file("ANTHROPIC_API_KEY=ant-test-key\n");
  fake().push({200, fake::anthropic_answer("\n  1. Too loose from the blinds.\n")});
  // The leading newline and spaces and the trailing newline of the answer are stripped.
  EXPECT_EQ(find_leaks(loose_stats(), kPositions, "USD", "claude-haiku-4-5"),
            "1. Too loose from the blinds.");

  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kAnthropicPath);
  // With a claude model the body goes to the Anthropic path. The system text is sent as a
  // top-level field: the voice text directly followed by the leak prompt. The brief is the only
  // user message.
  const nlohmann::ordered_json want = {
      {"model", "claude-haiku-4-5"},
      {"max_tokens", 420},
      {"temperature", 0.4},
      {"system", std::string(kVoiceText) + std::string(kSystemPrompt)},
      {"messages", {{{"role", "user"}, {"content", std::string(kLooseBrief)}}}}};
  EXPECT_EQ(got.json, want) << got.body;
}

TEST_F(FindLeaksTest, DefaultModelIsTheCoachModel) {
  write_key_file("ZAI_API_KEY=zai-test-key\n");
  EXPECT_EQ(find_leaks(loose_stats(), {}, "USD"), fake::kDefaultText);
  ASSERT_EQ(fake().request_count(), 1u);
  // With only the ZAI key and no model, the call goes to the ZAI path. There the same combined
  // system text travels as the first message rather than as a separate field.
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kZaiPath);
  EXPECT_EQ(got.json["model"], coach_model());
  EXPECT_EQ(got.json["temperature"], 0.4);
  const nlohmann::ordered_json messages = {
      {{"role", "system"}, {"content", std::string(kVoiceText) + std::string(kSystemPrompt)}},
      {{"role", "user"}, {"content", leak_brief(loose_stats(), {}, "USD")}}};
  EXPECT_EQ(got.json["messages"], messages);
}

TEST_F(FindLeaksTest, FailuresGiveAnEmptyTextAndTheirCause) {
  // No key: nothing is sent.
  AiFailure why;
  // The failure records its kind and the model asked for; an HTTP error also keeps its status, as
  // with 500 below.
  EXPECT_EQ(find_leaks(loose_stats(), kPositions, "USD", "claude-haiku-4-5", &why), "");
  EXPECT_EQ(fake().request_count(), 0u);
  EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kNoKey, "claude-haiku-4-5"}));

  write_key_file("ANTHROPIC_API_KEY=ant-test-key\n");
  fake().push({500, fake::anthropic_error("api_error", "boom")});
  EXPECT_EQ(find_leaks(loose_stats(), kPositions, "USD", "claude-haiku-4-5", &why), "");
  EXPECT_EQ(fake().request_count(), 1u);
  EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kHttpError, "claude-haiku-4-5", 500}));

  // Too small a sample is no AI failure.
  PlayerStats small = loose_stats();
  small.hands = 199;
  // why still holds the HTTP error from the previous call, so the unfailed result shows find_leaks
  // resets it even when it returns before any request.
  EXPECT_EQ(find_leaks(small, kPositions, "USD", "claude-haiku-4-5", &why), "");
  EXPECT_FALSE(why.failed());

  // A 200 answer whose body is not JSON, and a server that accepts no connections, both give an
  // empty text as well.
  fake().push({200, "not json"});
  EXPECT_EQ(find_leaks(loose_stats(), kPositions, "USD", "claude-haiku-4-5"), "");

  fake().set_listening(false);
  EXPECT_EQ(find_leaks(loose_stats(), kPositions, "USD", "claude-haiku-4-5"), "");
  fake().set_listening(true);
}

}  // namespace
}  // namespace feltwise
