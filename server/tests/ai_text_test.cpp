// Tests of the player read and the AI text cache signatures: the stat-line prompt, the digest
// texts and their SHA-256 signatures (expected digests computed independently), the shortest
// decimal form, the texts that stand in for a missing AI text, and summarize_player against
// the fake provider server on loopback with the program's own HOME (and so its own key file).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_signatures.h"
#include "ai/llm.h"
#include "ai/summarize.h"
#include "ai/unavailable.h"
#include "base/log.h"
#include "fake_provider.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Pairs = std::vector<std::pair<std::string, double>>;

// Gives the program a fresh HOME without keys and points the gateway at the fake provider, once,
// before any test reads the gateway's settings.
class AiTextEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test: makes a unique empty folder, points HOME at it so the only key file
  // the gateway can find is the one a test writes there, clears the key and model variables, and
  // starts the shared fake server.
  void SetUp() override {
    // mkdtemp fills in the trailing XXXXXX of the buffer in place, so `pattern` holds the created
    // folder's path afterwards.
    std::string pattern = (fs::temp_directory_path() / "feltwise-ai-text-XXXXXX").string();
    // On failure ASSERT_NE returns from SetUp, so HOME keeps its old value and no folder is
    // removed later.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
    // With these variables unset, keys come only from the key file and every model falls back to
    // its default; DefaultModelIsTheSummaryModel relies on that to expect glm-5.2.
    for (const char* name :
         {"ZAI_API_KEY", "ANTHROPIC_API_KEY", "XAI_API_KEY", "FELTWISE_SUMMARY_MODEL",
          "FELTWISE_COACH_MODEL", "FELTWISE_CHAT_MODEL"})
      ::unsetenv(name);
    // Called here, before the first test, so the one fake server shared by all tests exists from
    // the start; its result is not kept.
    fake::shared_fake_provider();
  }
  void TearDown() override {
    // The error_code overload of remove_all does not throw, so a folder that cannot be removed is
    // left without failing the run.
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

 private:
  // The folder made in SetUp; it holds the key file the tests write and is removed with everything
  // under it in TearDown.
  fs::path home_;
};

// Registration happens during static initialisation, before the tests run; gtest owns the
// environment object, and the pointer itself is never read.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new AiTextEnvironment);

// The example record of the signature text: 250|23.5|18.0|7.2|61.0|45.5|2.75|27.1|52.3.
PlayerStats example_stats() {
  // Fields left unset keep their defaults, including every opportunity count, so the prompt built
  // from this record shows only the head line.
  PlayerStats s;
  s.player = "Villain";
  s.hands = 250;
  // 23.5 is an exact half: the prompt shows "24%" (24 is even) while the hash text keeps "23.5".
  s.vpip_pct = 23.5;
  s.pfr_pct = 18.0;
  s.three_bet_pct = 7.2;
  s.cbet_flop_pct = 61.0;
  // 45.5 becomes "46%" in the prompt by the same half-to-even rule.
  s.fold_to_cbet_pct = 45.5;
  // Shown with one decimal in the prompt ("2.8", the even neighbour of 2.75) and two in the hash
  // text ("2.75").
  s.aggression_factor = 2.75;
  s.wtsd_pct = 27.1;
  s.wsd_pct = 52.3;
  return s;
}

// ---------------------------------------------------------------------------------------------
// The stat-line prompt

constexpr std::string_view kExampleHead =
    "Player 'Villain' over 250 hands:\n"
    "VPIP 24%, PFR 18%, 3-Bet 7%, Flop C-Bet 61%, Fold-to-C-Bet 46%, Aggression Factor 2.8, "
    "WTSD 27%, W$SD 52%.";

// Every optional item with its percentage and its opportunity count at `opp[i]`.
PlayerStats with_optional(std::array<int64_t, 5> opp) {
  // Starts from the example record so the head line is still kExampleHead; only the optional items
  // are added.
  PlayerStats s = example_stats();
  s.call_2bet_pct = 33.3;
  // The five entries of `opp` follow the order in which the items appear in the line: Call-2Bet,
  // Cold Call, Squeeze, Cold 4-Bet, Fold-to-3Bet.
  s.call_2bet_opp = opp[0];
  s.cold_call_pct = 12.5;  // half to even: 12
  s.cold_call_opp = opp[1];
  // 66.7 shows as "67%", and 33.3 above as "33%".
  s.squeeze_pct = 66.7;
  s.squeeze_opp = opp[2];
  s.cold_4bet_pct = 50.0;
  s.cold_4bet_opp = opp[3];
  s.fold_to_3bet_pct = 60.0;
  s.fold_3bet_opp = opp[4];
  return s;
}

// The cases pin the minimum opportunity counts: 5 for Call-2Bet, Cold Call and Fold-to-3Bet, 3 for
// Squeeze, 2 for Cold 4-Bet. For {0, 9, 0, 2, 4}, Cold Call (9) and Cold 4-Bet (2) reach theirs,
// while Fold-to-3Bet (4) does not.
TEST(PlayerStatLine, ItemsAppearFromTheirMinimumOpportunitiesInOrder) {
  struct Case {
    const char* name;
    PlayerStats stats;
    std::string extra;
    std::string want;
  };
  // 6.5001 lies just above the half, so it rounds up to 7 rather than to the even 6; the player's
  // apostrophe is written inside the quotes as it stands.
  PlayerStats halves = example_stats();
  halves.player = "O'Brien";
  halves.hands = 20;
  halves.vpip_pct = 22.5;           // → 22
  halves.wsd_pct = 52.5;            // → 52
  halves.three_bet_pct = 6.5001;    // → 7
  halves.aggression_factor = 2.25;  // → 2.2
  // Every number is zero; the aggression factor still keeps its one decimal, "0.0".
  PlayerStats empty;
  empty.player = "Nobody";
  const std::vector<Case> cases = {
      {"no opportunities", example_stats(), "", std::string(kExampleHead)},
      {"each just below its minimum", with_optional({4, 4, 2, 1, 4}), "",
       std::string(kExampleHead)},
      {"each at its minimum", with_optional({5, 5, 3, 2, 5}), "",
       std::string(kExampleHead) +
           " Call-2Bet 33% Cold Call 12% Squeeze 67% Cold 4-Bet 50% Fold-to-3Bet 60%."},
      {"some", with_optional({0, 9, 0, 2, 4}), "",
       std::string(kExampleHead) + " Cold Call 12% Cold 4-Bet 50%."},
      {"only the last, with extra context", with_optional({0, 0, 0, 0, 40}),
       "Showed down: AhAd, 7c6c",
       std::string(kExampleHead) + " Fold-to-3Bet 60%.\nShowed down: AhAd, 7c6c"},
      {"extra context without items", example_stats(), "line one\nline two",
       std::string(kExampleHead) + "\nline one\nline two"},
      {"halves go to the even neighbour", halves, "",
       "Player 'O'Brien' over 20 hands:\n"
       "VPIP 22%, PFR 18%, 3-Bet 7%, Flop C-Bet 61%, Fold-to-C-Bet 46%, Aggression Factor 2.2, "
       "WTSD 27%, W$SD 52%."},
      {"all zero", empty, "",
       "Player 'Nobody' over 0 hands:\n"
       "VPIP 0%, PFR 0%, 3-Bet 0%, Flop C-Bet 0%, Fold-to-C-Bet 0%, Aggression Factor 0.0, "
       "WTSD 0%, W$SD 0%."},
  };
  // The case name is streamed into the failure message so a mismatch names its case.
  for (const Case& c : cases) EXPECT_EQ(player_stat_line(c.stats, c.extra), c.want) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Digests and numbers

TEST(Sha256, KnownVectors) {
  // The standard SHA-256 vectors for the empty string and "abc".
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // signature_of keeps the first 16 hex digits of the SHA-256 digest, as the "abc" vector shows.
  EXPECT_EQ(signature_of("abc"), "ba7816bf8f01cfea");
}

TEST(ShortestDecimal, ReadsBackWithAtLeastOneDecimal) {
  // The shortest digits that read back to the same double, with at least one decimal: 6.0 gives
  // "6.0", -0.0 keeps its sign, and 0.1 + 0.2 needs all 17 digits because 0.3 would read back as
  // another double.
  const std::pair<double, const char*> cases[] = {
      {3.5, "3.5"},
      {-12.0, "-12.0"},
      {6.0, "6.0"},
      {0.1, "0.1"},
      {7.25, "7.25"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {-2.05, "-2.05"},
      {1e15, "1000000000000000.0"},
      // The exponent form at the far ends, as json_text writes floats.
      {1e-05, "1e-05"},
      {1e16, "1e+16"},
  };
  // `want` is streamed as the failure message so a mismatch names its case.
  for (const auto& [value, want] : cases) EXPECT_EQ(shortest_decimal(value), want) << want;
  // study_signature gives the same text as shortest_decimal for these values.
  EXPECT_EQ(study_signature(7.5), "7.5");
  EXPECT_EQ(study_signature(6.0), "6.0");
}

// ---------------------------------------------------------------------------------------------
// player_stats_hash

TEST(StatsHash, ExampleTextAndDigest) {
  // The hand count and the eight graded statistics, joined by '|', in a fixed order, with one
  // decimal for percentages and two for the aggression factor.
  EXPECT_EQ(stats_hash_text(example_stats()), "250|23.5|18.0|7.2|61.0|45.5|2.75|27.1|52.3");
  // sha256("250|23.5|18.0|7.2|61.0|45.5|2.75|27.1|52.3") = 7741367aa13d7f7c…
  EXPECT_EQ(player_stats_hash(example_stats()), "7741367aa13d7f7c");
}

TEST(StatsHash, RoundsHalfToEvenWithFixedDecimals) {
  PlayerStats s;
  s.hands = 7;
  s.vpip_pct = 100.0 / 3.0;  // 33.3
  s.pfr_pct = 0.25;          // 0.2
  s.three_bet_pct = 0.35;    // its double is below the half: 0.3
  s.cbet_flop_pct = 100.0;
  s.aggression_factor = 2.125;  // exact half: 2.12
  s.wsd_pct = 99.96;            // 100.0
  // The unset fold-to-cbet and WTSD fields appear as "0.0" in their places; 99.96 rounds up into a
  // new digit, giving "100.0".
  EXPECT_EQ(stats_hash_text(s), "7|33.3|0.2|0.3|100.0|0.0|2.12|0.0|100.0");
}

TEST(StatsHash, FollowsEachGradedStatisticAndNothingElse) {
  // Computed twice so the test also shows that the digest is stable for equal input.
  const std::string base = player_stats_hash(example_stats());
  EXPECT_EQ(player_stats_hash(example_stats()), base);

  using Change = void (*)(PlayerStats&);
  // Each change is the smallest step the fixed decimals show (0.1, or 0.01 for the aggression
  // factor), so it must move the text and therefore the digest.
  const std::pair<const char*, Change> graded[] = {
      {"hands", [](PlayerStats& s) { s.hands += 1; }},
      {"vpip", [](PlayerStats& s) { s.vpip_pct += 0.1; }},
      {"pfr", [](PlayerStats& s) { s.pfr_pct += 0.1; }},
      {"3bet", [](PlayerStats& s) { s.three_bet_pct += 0.1; }},
      {"cbet", [](PlayerStats& s) { s.cbet_flop_pct += 0.1; }},
      {"fold to cbet", [](PlayerStats& s) { s.fold_to_cbet_pct += 0.1; }},
      {"af", [](PlayerStats& s) { s.aggression_factor += 0.01; }},
      {"wtsd", [](PlayerStats& s) { s.wtsd_pct += 0.1; }},
      {"wsd", [](PlayerStats& s) { s.wsd_pct += 0.1; }},
  };
  for (const auto& [name, change] : graded) {
    // Each change is applied to a fresh copy, so each check differs from the base in one field
    // only.
    PlayerStats s = example_stats();
    change(s);
    EXPECT_NE(player_stats_hash(s), base) << name;
  }

  // Fields outside the hash text, plus a change below the shown precision: a VPIP of 23.51 still
  // prints "23.5".
  const std::pair<const char*, Change> ignored[] = {
      {"name", [](PlayerStats& s) { s.player = "Someone"; }},
      {"net", [](PlayerStats& s) { s.net_cents = 12345; }},
      {"bb/100", [](PlayerStats& s) { s.bb_100 = -3.5; }},
      {"cold call", [](PlayerStats& s) { s.cold_call_pct = 40.0; }},
      {"below the shown precision", [](PlayerStats& s) { s.vpip_pct += 0.01; }},
  };
  for (const auto& [name, change] : ignored) {
    PlayerStats s = example_stats();
    change(s);
    EXPECT_EQ(player_stats_hash(s), base) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// progress_sig, drift and study signatures

TEST(ProgressSig, DigestOfWindowsThenTrends) {
  const std::vector<double> windows = {3.5, -12.0};
  const Pairs trends = {{"vpip_pct", 24.0}, {"pfr_pct", 18.25}};
  // sha256("3.5|-12.0#vpip_pct:24.0|pfr_pct:18.25") = 0052a6b810f5536d…
  EXPECT_EQ(progress_sig(windows, trends), "0052a6b810f5536d");
  // With no inputs only the "#" separator is left, so an empty picture still has a fixed,
  // non-empty signature.
  EXPECT_EQ(progress_sig({}, {}), signature_of("#"));
  EXPECT_EQ(signature_of("#"), "334359b90efed75d");

  const std::string base = progress_sig(windows, trends);
  // Fresh copies of the inputs give the same signature, so only the values count.
  EXPECT_EQ(progress_sig(std::vector<double>{3.5, -12.0}, Pairs(trends)), base);
  // The window order counts, and so do each trend's name and value and the trend order checked
  // below.
  EXPECT_NE(progress_sig(std::vector<double>{-12.0, 3.5}, trends), base);
  EXPECT_NE(progress_sig(std::vector<double>{3.5, -12.1}, trends), base);
  EXPECT_NE(progress_sig(windows, Pairs{{"vpip_pct", 24.1}, {"pfr_pct", 18.25}}), base);
  EXPECT_NE(progress_sig(windows, Pairs{{"wtsd_pct", 24.0}, {"pfr_pct", 18.25}}), base);
  EXPECT_NE(progress_sig(windows, Pairs{{"pfr_pct", 18.25}, {"vpip_pct", 24.0}}), base);
  // A window moved across the "#" is another picture.
  EXPECT_NE(progress_sig(std::vector<double>{3.5}, trends), base);
}

TEST(DriftSignature, LabelThenDeltaJoinedByBars) {
  // Each label is followed directly by its delta in shortest_decimal form, with no separator in
  // between; the entries are joined by '|'.
  EXPECT_EQ(drift_signature(Pairs{{"VPIP", 6.2}, {"FOLD TO CBET", -5.0}}),
            "VPIP6.2|FOLD TO CBET-5.0");
  EXPECT_EQ(drift_signature(Pairs{{"AF", 0.30000000000000004}}), "AF0.30000000000000004");
  // An empty list gives an empty text, not a digest.
  EXPECT_EQ(drift_signature(Pairs{}), "");
  EXPECT_NE(drift_signature(Pairs{{"VPIP", 6.2}, {"PFR", 3.0}}),
            drift_signature(Pairs{{"PFR", 3.0}, {"VPIP", 6.2}}));
}

// ---------------------------------------------------------------------------------------------
// coach_cache_sig

constexpr std::string_view kPrompt = "You are a coach.";

// Puts the usual defaults behind each input so a case changes one input; coach_cache_sig takes
// them in another order: question, stats, model, prompt, history.
std::string coach_sig(std::string_view question, const std::vector<Turn>& history,
                      std::string_view model = "glm-5.2", std::string_view prompt = kPrompt,
                      std::string_view stats = "7741367aa13d7f7c") {
  return coach_cache_sig(question, stats, model, prompt, history);
}

TEST(CoachCacheSig, DigestOfTheJoinedText) {
  // The text: "how do i play ak?#7741367aa13d7f7c#glm-5.2#aa99dde6a4a09498#user:hi|assistant:hello"
  // where aa99dde6a4a09498 starts sha256("You are a coach.").
  EXPECT_EQ(signature_of(kPrompt), "aa99dde6a4a09498");
  // Turns are joined as role:content, separated by '|', in the order received.
  const std::vector<Turn> history = {{"user", "hi"}, {"assistant", "hello"}};
  EXPECT_EQ(coach_sig("How do I play AK?", history), "b3efe99c1c082f76");
  // The question is trimmed and lower-cased.
  EXPECT_EQ(coach_sig(" \t how do I PLAY ak?\n", history), "b3efe99c1c082f76");
}

TEST(CoachCacheSig, EveryInputAndTheHistoryAsReceivedCount) {
  const std::vector<Turn> history = {{"user", "hi"}, {"assistant", "hello"}};
  const std::string base = coach_sig("How do I play AK?", history);
  // A copy of the history gives the same signature.
  EXPECT_EQ(coach_sig("How do I play AK?", std::vector<Turn>(history)), base);

  // Each entry differs from the base in one input only; even an added turn with empty content must
  // change the digest.
  const std::pair<const char*, std::string> others[] = {
      {"question", coach_sig("How do I play AQ?", history)},
      {"model", coach_sig("How do I play AK?", history, "claude-haiku-4-5")},
      {"prompt", coach_sig("How do I play AK?", history, "glm-5.2", "You are a coach!")},
      {"stats", coach_sig("How do I play AK?", history, "glm-5.2", kPrompt, "0000000000000000")},
      {"no history", coach_sig("How do I play AK?", {})},
      {"order", coach_sig("How do I play AK?", {{"assistant", "hello"}, {"user", "hi"}})},
      {"roles", coach_sig("How do I play AK?", {{"assistant", "hi"}, {"user", "hello"}})},
      {"content", coach_sig("How do I play AK?", {{"user", "hi"}, {"assistant", "hello!"}})},
      {"extra turn",
       coach_sig("How do I play AK?", {{"user", "hi"}, {"assistant", "hello"}, {"user", ""}})},
  };
  for (const auto& [name, sig] : others) EXPECT_NE(sig, base) << name;
}

// ---------------------------------------------------------------------------------------------
// summarize_player against the fake provider

// The sentence for each cause: a missing key names its variable, the model and both places it
// may go; every other cause names the provider and blames no key.
TEST(UnavailableText, SaysWhatIsMissingAndWhy) {
  using Kind = AiFailure::Kind;
  struct Case {
    AiText text;
    AiFailure why;
    std::string want;
  };
  // For a missing key, the variable follows the model: glm-5.2 needs ZAI_API_KEY, claude-haiku-4-5
  // ANTHROPIC_API_KEY, and the other names here XAI_API_KEY; the HTTP case also carries the status
  // code.
  const Case cases[] = {
      {AiText::kCoachAnswer,
       {Kind::kNoKey, "glm-5.2"},
       "Coach is unavailable right now: no ZAI_API_KEY is set for the model glm-5.2. Add the "
       "line ZAI_API_KEY=your-key to ~/.feltwise/.env or set ZAI_API_KEY in the environment."},
      {AiText::kPlayerChat,
       {Kind::kNoKey, "claude-haiku-4-5"},
       "No AI answer about this player: no ANTHROPIC_API_KEY is set for the model "
       "claude-haiku-4-5. Add the line ANTHROPIC_API_KEY=your-key to ~/.feltwise/.env or set "
       "ANTHROPIC_API_KEY in the environment."},
      {AiText::kLeakReport,
       {Kind::kNoKey, "my-model"},
       "No AI leak report: no XAI_API_KEY is set for the model my-model. Add the line "
       "XAI_API_KEY=your-key to ~/.feltwise/.env or set XAI_API_KEY in the environment."},
      {AiText::kSessionDebrief,
       {Kind::kConnectionError, "glm-5.2"},
       "No AI debrief of this session: Z.AI could not be reached for the model glm-5.2; check "
       "the network (details in ~/.feltwise/ai-errors.log)."},
      {AiText::kProgressReview,
       {Kind::kTimeout, "claude-haiku-4-5"},
       "No AI review of your progress: Anthropic did not answer in time for the model "
       "claude-haiku-4-5 (details in ~/.feltwise/ai-errors.log)."},
      {AiText::kTiltNote,
       {Kind::kHttpError, "grok-4", 401},
       "No AI note on this pattern: xAI answered the request for the model grok-4 with the "
       "error HTTP 401 (details in ~/.feltwise/ai-errors.log)."},
      {AiText::kHandSearch,
       {Kind::kBadResponse, "glm-5.2"},
       "The search was not understood, so all your hands are listed: the answer of Z.AI for "
       "the model glm-5.2 was not in the form asked for."},
      {AiText::kStudyNote,
       {Kind::kError, "glm-5.2"},
       "No AI note on this hand: the call to Z.AI for the model glm-5.2 failed (details in "
       "~/.feltwise/ai-errors.log)."},
  };
  for (const Case& c : cases) EXPECT_EQ(unavailable_text(c.text, c.why), c.want);
  // The text states both the number needed (20) and the number there is (12).
  EXPECT_EQ(too_few_hands_text(AiText::kPlayerRead, 12, 20),
            "No AI read of this player: it needs at least 20 hands and there are 12.");
}

// The fixture supplies the fake server (fake()), the key folder and write_key_file under the test
// HOME.
class SummarizeTest : public fake::AiTest {
 protected:
  // Keeps the example's percentages and changes only the count, so the minimum-hands rule is
  // checked on its own.
  static PlayerStats stats_with_hands(int64_t hands) {
    PlayerStats s = example_stats();
    s.hands = hands;
    return s;
  }
};

// The hand minimum is checked before any key lookup, and nothing is sent below it.
TEST_F(SummarizeTest, TooFewHandsNeedsNoKeyAndSendsNothing) {
  // No key anywhere: a key lookup would have answered "no_api_key" and warned.
  LogCapture log;
  // 19 is one below the minimum of 20; 0 checks the same with another model.
  EXPECT_EQ(summarize_player(stats_with_hands(19)), (PlayerRead{"", "too_few_hands"}));
  EXPECT_EQ(summarize_player(stats_with_hands(0), "claude-haiku-4-5"),
            (PlayerRead{"", "too_few_hands"}));
  // The missing-key warning contains "skipping", so its absence shows no key lookup took place.
  EXPECT_EQ(log.text().find("skipping"), std::string::npos) << log.text();

  // With a usable key the sample is still too small, and nothing reaches the service.
  write_key_file("ZAI_API_KEY=zai-test-key\n");
  EXPECT_EQ(summarize_player(stats_with_hands(19)), (PlayerRead{"", "too_few_hands"}));
  // Still zero after the key file exists: the count alone stopped the call.
  EXPECT_EQ(fake().request_count(), 0u);

  // From 20 hands on the player is read.
  EXPECT_EQ(summarize_player(stats_with_hands(20)),
            (PlayerRead{std::string(fake::kDefaultText), ""}));
  // At exactly 20 hands one request goes out, and the fake's default answer comes back.
  EXPECT_EQ(fake().request_count(), 1u);
}

TEST_F(SummarizeTest, MissingKeyWarnsAndSendsNothing) {
  // Each case leaves the needed key missing in its own way: no file, a blank value, or keys for
  // other providers only. The mixed-case model name still resolves to the Anthropic key.
  struct Case {
    const char* model;
    const char* key_file;  // nullptr: no key file
    const char* warning;
  };
  const Case cases[] = {
      {"", nullptr, "no ZAI_API_KEY — skipping AI summary"},
      {"glm-4.6", "ZAI_API_KEY=\n", "no ZAI_API_KEY — skipping AI summary"},
      {"Claude-Haiku-4-5", "ZAI_API_KEY=zai\nXAI_API_KEY=xai\n",
       "no ANTHROPIC_API_KEY — skipping AI summary"},
      {"grok-4", "ANTHROPIC_API_KEY=ant\nZAI_API_KEY=zai\n",
       "no XAI_API_KEY — skipping AI summary"},
  };
  for (const Case& c : cases) {
    // The key folder is removed before each case so a key written for an earlier case cannot be
    // found.
    fs::remove_all(key_dir());
    if (c.key_file != nullptr) write_key_file(c.key_file);
    LogCapture log;
    AiFailure why;
    // The time-out and extra context are given only to reach the last parameter, which receives
    // the failure cause.
    EXPECT_EQ(summarize_player(stats_with_hands(250), c.model, 45s, "", &why),
              (PlayerRead{"", "no_api_key"}))
        << c.model;
    // An empty model is reported as the default glm-5.2.
    EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kNoKey, *c.model ? c.model : "glm-5.2"}));
    EXPECT_NE(log.text().find(c.warning), std::string::npos) << c.model << "\n" << log.text();
  }
  // Checked once after all cases: none of the four reached the server.
  EXPECT_EQ(fake().request_count(), 0u);
}

TEST_F(SummarizeTest, SendsTheReadRequestAndReturnsTheAnswer) {
  write_key_file("ANTHROPIC_API_KEY=ant-test-key\n");
  // The queued answer has spaces and a newline around it; the expected read below has them
  // trimmed.
  fake().push({200, fake::anthropic_answer("  Loose-passive station: value bet thin.\n")});
  // Only Call-2Bet reaches its minimum of 5, so the user message holds that single item and then
  // the extra context on a new line.
  const PlayerStats stats = with_optional({5, 0, 0, 0, 0});
  const PlayerRead read =
      summarize_player(stats, "claude-haiku-4-5", 45s, "Showed down: AhAd, 7c6c");
  EXPECT_EQ(read, (PlayerRead{"Loose-passive station: value bet thin.", ""}));

  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kAnthropicPath);
  EXPECT_EQ(got.header("x-api-key"), "ant-test-key");
  // The Anthropic request form: the system text is a separate field, and the only message is the
  // user's stat line.
  const nlohmann::ordered_json want = {
      {"model", "claude-haiku-4-5"},
      {"max_tokens", 420},
      {"temperature", 0.4},
      {"system", std::string(kVoiceText) + std::string(kPlayerReadSystemPrompt)},
      {"messages",
       {{{"role", "user"},
         {"content", std::string(kExampleHead) + " Call-2Bet 33%.\nShowed down: AhAd, 7c6c"}}}}};
  EXPECT_EQ(got.json, want) << got.body;
}

TEST_F(SummarizeTest, DefaultModelIsTheSummaryModel) {
  // The key value is quoted in the file, and the Authorization header below expects it without the
  // quotes.
  write_key_file("ZAI_API_KEY=\"zai-test-key\"\n");
  EXPECT_EQ(summarize_player(stats_with_hands(20)),
            (PlayerRead{std::string(fake::kDefaultText), ""}));
  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kZaiPath);
  EXPECT_EQ(got.header("Authorization"), "Bearer zai-test-key");
  EXPECT_EQ(got.json["model"], "glm-5.2");
  EXPECT_EQ(got.json["temperature"], 0.4);
  // The chat-completion form: the system text travels as the first message, before the user's stat
  // line.
  const nlohmann::ordered_json messages = {
      {{"role", "system"},
       {"content", std::string(kVoiceText) + std::string(kPlayerReadSystemPrompt)}},
      {{"role", "user"}, {"content", player_stat_line(stats_with_hands(20))}}};
  EXPECT_EQ(got.json["messages"], messages);
}

TEST_F(SummarizeTest, XaiReadCarriesTheReadBudget) {
  write_key_file("XAI_API_KEY=xai-test-key\n");
  EXPECT_EQ(summarize_player(stats_with_hands(30), "grok-4").error, "");
  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kXaiPath);
  EXPECT_EQ(got.json["max_tokens"], 420);
  EXPECT_EQ(got.json["temperature"], 0.4);
  // Index 1 is the user message, after the system message.
  EXPECT_EQ(got.json["messages"][1]["content"], player_stat_line(stats_with_hands(30)));
}

TEST_F(SummarizeTest, FailedCallsGiveLlmFailed) {
  write_key_file("ANTHROPIC_API_KEY=ant-test-key\nXAI_API_KEY=xai-test-key\n");
  const PlayerStats stats = stats_with_hands(100);
  // Every failure below must give the same error and an empty text.
  const PlayerRead failed{"", "llm_failed"};

  fake().push({500, fake::anthropic_error("api_error", "boom")});
  EXPECT_EQ(summarize_player(stats, "claude-haiku-4-5"), failed) << "HTTP 500";

  // An answer made only of spaces counts as a failure, not as an empty read.
  fake().push({200, fake::chat_completion_answer("   ")});
  EXPECT_EQ(summarize_player(stats, "grok-4"), failed) << "blank answer";

  fake().push({200, "not json", {}, "text/plain"});
  EXPECT_EQ(summarize_player(stats, "grok-4"), failed) << "not JSON";

  // The caller's time-out is the one used: the service answers after 15 seconds, within the
  // gateway's default time-out, so a lost time-out would give the answer.
  fake().push({200, fake::chat_completion_answer("late"), 15s});
  // A 300 ms time-out against an answer delayed by 15 seconds.
  EXPECT_EQ(summarize_player(stats, "grok-4", 300ms), failed) << "time-out";
  fake().reset();

  // With the fake server not listening the connection is refused; listening is switched back on
  // afterwards because every test shares this server.
  fake().set_listening(false);
  EXPECT_EQ(summarize_player(stats, "grok-4"), failed) << "connection refused";
  fake().set_listening(true);
}

}  // namespace
}  // namespace feltwise
