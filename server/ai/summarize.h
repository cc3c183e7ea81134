// summarize: the short AI read of one player from his statistics.
//
// summarize_player turns a player's aggregate statistics into the stat-line prompt and asks the
// language model (through llm's `chat`, student-facing) for a two-to-three sentence tactical
// read. Samples under 20 hands are not read; a missing key for the model's provider is a
// warning and no request. The stat line is also the data context of the per-player chat.
//
// Threading: no shared state; summarize_player blocks its thread until the answer or the
// time-out and may run on any number of threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "ai/llm.h"
#include "stats/stats.h"

namespace feltwise {

// The system prompt of the player read.
extern const std::string_view kPlayerReadSystemPrompt;

// The smallest sample that gets a read.
inline constexpr int64_t kMinHandsForRead = 20;

// The outcome of summarize_player: the read, or an empty text and an error code
// ("too_few_hands", "no_api_key" or "llm_failed"); `error` is empty on success.
struct PlayerRead {
  std::string text;
  std::string error;
  friend bool operator==(const PlayerRead&, const PlayerRead&) = default;
};

// The stat-line prompt of `stats`: the header line, the eight main statistics (percentages
// as whole numbers, the aggression factor with one decimal, both rounded half to even), the
// optional preflop items whose opportunity counts reach their minimums, and, when
// `extra_context` is not empty, a line feed and that text.
std::string player_stat_line(const PlayerStats& stats, std::string_view extra_context = "");

// The AI read of `stats` by `model` (model_for(AiText::kPlayerRead) when empty), waiting at
// most `timeout`. Fewer than 20 hands gives "too_few_hands" without reading any key; an empty
// key of the model's provider gives "no_api_key" (and a warning) without a request; an empty
// answer gives "llm_failed". When `why` is not null it receives the cause of an AI failure
// (kind kNone on success and for too few hands). Throws std::system_error when the key file
// exists but cannot be read.
PlayerRead summarize_player(const PlayerStats& stats, std::string_view model = "",
                            std::chrono::milliseconds timeout = std::chrono::seconds(45),
                            std::string_view extra_context = "", AiFailure* why = nullptr);

}  // namespace feltwise
