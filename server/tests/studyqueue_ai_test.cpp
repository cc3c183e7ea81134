// Tests of the study note (annotate) against the fake provider server on loopback, with the
// program's own HOME and key file: the exact request (system prompt behind the voice text,
// the brief, model, output budget, temperature), the coach model as the default, the 20-second
// time-out, and the empty note on every kind of failure.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "ai/llm.h"
#include "coach/studyqueue.h"
#include "fake_provider.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new fake::AiTestEnvironment("study-ai"));

class AnnotateTest : public fake::AiTest {
 protected:
  // The edge case of the queue: a 45 bb pot won by 30 bb at showdown.
  static Candidate won_at_showdown() {
    return {"2412",
            "2025/08/02 5:24:53 ET",
            5.8,
            {"big pot (45bb)", "won 30bb", "went to showdown"},
            45.0,
            30.0,
            {"Qh", "Ad", "Ts", "As"}};
  }
  static constexpr std::string_view kWonBrief =
      "Hand flags: big pot (45bb), won 30bb, went to showdown. Pot 45bb, hero net +30bb, "
      "board Qh Ad Ts As.";
};

constexpr std::string_view kPrompt =
    "You are a poker coach writing a one-line 'why review this hand' note for a study queue. "
    "Given the hand's objective flags (pot size, result, lines), say in ONE short sentence "
    "what's worth studying about it (a decision point, a spot to second-guess). Be specific and "
    "concise. No preamble.";

TEST_F(AnnotateTest, SendsTheStudentFacingNoteRequest) {
  write_key_file("ANTHROPIC_API_KEY=ant-test-key\n");
  fake().push({200, fake::anthropic_answer("  The river call is the spot to second-guess.\n")});
  EXPECT_EQ(annotate(won_at_showdown(), "claude-haiku-4-5"),
            "The river call is the spot to second-guess.");

  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kAnthropicPath);
  const nlohmann::ordered_json want = {
      {"model", "claude-haiku-4-5"},
      {"max_tokens", 80},
      {"temperature", 0.5},
      {"system", std::string(kVoiceText) + std::string(kPrompt)},
      {"messages", {{{"role", "user"}, {"content", std::string(kWonBrief)}}}}};
  EXPECT_EQ(got.json, want) << got.body;
}

TEST_F(AnnotateTest, NoFlopBriefOverXai) {
  write_key_file("XAI_API_KEY=xai-test-key\n");
  const Candidate preflop{"9", "", 4.0, {"hero all-in"}, 12.5, -3.5, {}};
  EXPECT_EQ(annotate(preflop, "grok-4"), fake::kDefaultText);
  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kXaiPath);
  EXPECT_EQ(got.json["max_tokens"], 80);
  EXPECT_EQ(got.json["temperature"], 0.5);
  const nlohmann::ordered_json messages = {
      {{"role", "system"}, {"content", std::string(kVoiceText) + std::string(kPrompt)}},
      {{"role", "user"},
       {"content", "Hand flags: hero all-in. Pot 12bb, hero net -4bb, board (no flop)."}}};
  EXPECT_EQ(got.json["messages"], messages);
}

TEST_F(AnnotateTest, DefaultModelIsTheCoachModel) {
  write_key_file("ZAI_API_KEY=zai-test-key\n");
  EXPECT_EQ(annotate(won_at_showdown()), fake::kDefaultText);
  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kZaiPath);
  EXPECT_EQ(got.json["model"], coach_model());
  EXPECT_EQ(got.json["model"], "glm-5.2");
  EXPECT_EQ(got.json["temperature"], 0.5);
  EXPECT_EQ(got.json["messages"][1]["content"], kWonBrief);
}

TEST_F(AnnotateTest, EveryFailureIsAnEmptyNote) {
  // No key for the provider: no request at all, and the caller learns why.
  AiFailure why;
  EXPECT_EQ(annotate(won_at_showdown(), "grok-4", &why), "");
  EXPECT_EQ(fake().request_count(), 0u);
  EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kNoKey, "grok-4"}));

  write_key_file("ANTHROPIC_API_KEY=ant-test-key\nXAI_API_KEY=xai-test-key\n");
  fake().push({500, fake::anthropic_error("api_error", "boom")});
  EXPECT_EQ(annotate(won_at_showdown(), "claude-haiku-4-5", &why), "") << "HTTP 500";
  EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kHttpError, "claude-haiku-4-5", 500}));
  fake().push({200, fake::chat_completion_answer("   ")});
  EXPECT_EQ(annotate(won_at_showdown(), "grok-4"), "") << "blank answer";
  fake().push({200, "not json", {}, "text/plain"});
  EXPECT_EQ(annotate(won_at_showdown(), "grok-4"), "") << "not JSON";
  EXPECT_EQ(fake().request_count(), 3u);

  fake().set_listening(false);
  EXPECT_EQ(annotate(won_at_showdown(), "grok-4"), "") << "connection refused";
  fake().set_listening(true);
}

TEST_F(AnnotateTest, GivesUpAfterTwentySeconds) {
  // The service answers after 25 seconds; the note gives up at its 20-second time-out, which
  // the steady clock shows was not much shorter.
  write_key_file("XAI_API_KEY=xai-test-key\n");
  fake().push({200, fake::chat_completion_answer("too late"), 25s});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(annotate(won_at_showdown(), "grok-4"), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19s);
  EXPECT_NE(error_log().find(": timeout"), std::string::npos) << error_log();
}

}  // namespace
}  // namespace feltwise
