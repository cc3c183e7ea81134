// Tests of the tilt note: the brief built from a report, the request `annotate` sends (system
// prompt, budget, temperature, model, time-out) against the fake provider server on loopback
// with the program's own HOME and key file, and the empty note on every failure.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "ai/llm.h"
#include "coach/tilt.h"
#include "fake_provider.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new fake::AiTestEnvironment("tilt-ai"));

// The system prompt as the coaching pages expect it, written out here so that a slip in the
// module's copy shows.
constexpr std::string_view kPrompt =
    "You are a poker coach. Given a detected shift in a player's OWN stats between two "
    "situations, write ONE short sentence naming the tilt/fatigue pattern and its risk, plus a "
    "one-line fix. Be direct, no preamble.";

// A late-session report with five drifts (the last is left out of the brief).
TiltReport late_report() {
  return {"late_session",
          80,
          64,
          {{"VPIP", 22.0, 28.2, 6.2, true},
           {"FOLD TO CBET", 50.0, 45.0, -5.0, true},
           {"PFR", 15.0, 19.5, 4.5, true},
           {"CBET FLOP", 60.0, 64.0, 4.0, true},
           {"THREE BET", 10.25, 6.0, -4.0, false}},
          ""};
}

constexpr std::string_view kLateBrief =
    "Shift late in sessions vs early: VPIP 22.0->28.2 (+6.2); FOLD TO CBET 50.0->45.0 (-5.0); "
    "PFR 15.0->19.5 (+4.5); CBET FLOP 60.0->64.0 (+4.0).";

TEST(TiltNoteBrief, LensInWordsAndTheFirstFourDrifts) {
  EXPECT_EQ(note_brief(late_report()), kLateBrief);
  const TiltReport post{"post_loss", 145, 48, {{"VPIP", 3.4, 100.0, 96.6, true}}, ""};
  EXPECT_EQ(note_brief(post),
            "Shift right after a big losing pot vs normal: VPIP 3.4->100.0 (+96.6).");
  // Numbers in their shortest form: more decimals only when the value has them.
  const TiltReport odd{"late_session", 40, 40, {{"THREE BET", 7.25, 12.0, 4.75, true}}, ""};
  EXPECT_EQ(note_brief(odd), "Shift late in sessions vs early: THREE BET 7.25->12.0 (+4.75).");
}

TEST(TiltNoteRequest, BudgetTemperatureTimeoutAndModel) {
  const ChatRequest custom = note_request(late_report(), "claude-haiku-4-5");
  EXPECT_EQ(custom.system, kPrompt);
  EXPECT_EQ(custom.message, kLateBrief);
  EXPECT_EQ(custom.model, "claude-haiku-4-5");
  EXPECT_EQ(custom.max_tokens, 90);
  EXPECT_EQ(custom.temperature, 0.5);
  EXPECT_EQ(custom.timeout, 20s);
  EXPECT_TRUE(custom.student_facing);
  EXPECT_TRUE(custom.history.empty());
  EXPECT_EQ(note_request(late_report(), "").model, coach_model());
}

class AnnotateTest : public fake::AiTest {};

TEST_F(AnnotateTest, SendsTheNoteRequestAndReturnsTheAnswer) {
  write_key_file("XAI_API_KEY=xai-test-key\n");
  fake().push({200, fake::chat_completion_answer(
                        "  You loosen up late in sessions; stop after two hours.\n")});
  EXPECT_EQ(annotate(late_report(), "grok-4"),
            "You loosen up late in sessions; stop after two hours.");
  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kXaiPath);
  const nlohmann::ordered_json want = {
      {"model", "grok-4"},
      {"messages",
       {{{"role", "system"}, {"content", std::string(kVoiceText) + std::string(kPrompt)}},
        {{"role", "user"}, {"content", std::string(kLateBrief)}}}},
      {"max_tokens", 90},
      {"temperature", 0.5}};
  EXPECT_EQ(got.json, want) << got.body;
}

TEST_F(AnnotateTest, DefaultModelIsTheCoachModel) {
  write_key_file("ZAI_API_KEY=zai-test-key\n");
  EXPECT_EQ(annotate(late_report()), fake::kDefaultText);
  ASSERT_EQ(fake().request_count(), 1u);
  const fake::FakeRequest got = fake().last_request();
  EXPECT_EQ(got.path, fake::kZaiPath);
  EXPECT_EQ(got.json["model"], "glm-5.2");
  EXPECT_EQ(got.json["temperature"], 0.5);
  // The gateway's floor for reasoning models lifts the note's 90 tokens.
  EXPECT_EQ(got.json["max_tokens"], 1500);
}

TEST_F(AnnotateTest, EveryFailureIsAnEmptyNote) {
  write_key_file("ANTHROPIC_API_KEY=ant-test-key\nXAI_API_KEY=xai-test-key\n");
  struct Case {
    const char* name;
    fake::FakeReply reply;
  };
  const Case cases[] = {
      {"server error", {500, fake::chat_completion_error("overloaded")}},
      {"rate limited", {429, fake::chat_completion_error("slow down")}},
      {"not JSON", {200, "<html>busy</html>", 0ms, "text/html"}},
      {"no answer field", {200, R"({"choices":[]})"}},
  };
  for (const Case& c : cases) {
    fake().reset();
    fake().push(c.reply);
    EXPECT_EQ(annotate(late_report(), "grok-4"), "") << c.name;
    EXPECT_EQ(fake().request_count(), 1u) << c.name;
  }

  // Anthropic without content.
  fake().reset();
  fake().push({200, R"({"content":[]})"});
  EXPECT_EQ(annotate(late_report(), "claude-haiku-4-5"), "");

  // Nobody listening.
  fake().reset();
  fake().set_listening(false);
  EXPECT_EQ(annotate(late_report(), "grok-4"), "");
  fake().set_listening(true);

  // No key for the model's provider: no request at all, and the caller learns why.
  fake().reset();
  AiFailure why;
  EXPECT_EQ(annotate(late_report(), "glm-4.6", &why), "");
  EXPECT_EQ(fake().request_count(), 0u);
  EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kNoKey, "glm-4.6"}));
}

TEST_F(AnnotateTest, GivesUpAfterTheDefaultTwentySeconds) {
  write_key_file("ANTHROPIC_API_KEY=ant-test-key\n");
  // The answer would come after two minutes; the note waits 20 seconds (Anthropic keeps the
  // requested time-out) and is empty. The delay ends when the test resets the server.
  fake().push({200, fake::anthropic_answer("too late"), 120s});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(annotate(late_report(), "claude-haiku-4-5"), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19s);
  EXPECT_EQ(fake().request_count(), 1u);
}

}  // namespace
}  // namespace feltwise
