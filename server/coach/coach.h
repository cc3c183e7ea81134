// coach: the AI coach that answers the hero's questions about his own game, the AI debrief of
// one session and the AI narration of the progress trend.
//
// Every question carries a fresh text snapshot of the hero's data (build_context): overall
// and per-position statistics, deviations from the 6-max bands, the dashboard distributions
// and the busiest opponents. The coach keeps no conversation: the caller passes the earlier
// turns. Every AI call goes through `chat` (ai/llm.h) as a student-facing request; caching the
// answers is the endpoints' business.
//
// Threading: stateless; every function may run on any number of threads at once. The AI
// calls block their thread until the answer or the time-out. build_context computes the
// opponents' statistics on a thread of its own (which opponent_stats may split further) while
// the calling thread computes the hero's lines.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai/llm.h"
#include "coach/progress.h"
#include "hand/hand_list.h"
#include "stats/sessions.h"

namespace feltwise {

// The coach's built-in system prompt; the user's own prompt (setting coach_prompt) replaces it.
extern const std::string_view kDefaultSystem;
// The additions for the skill levels "beginner" and "advanced", each starting with two line
// feeds; every other level adds nothing.
extern const std::string_view kBeginnerAddition;
extern const std::string_view kAdvancedAddition;
// The system prompts of the session debrief and of the progress narration.
extern const std::string_view kSessionReviewSystem;
extern const std::string_view kProgressReviewSystem;

// The most recent history turns a question carries.
inline constexpr size_t kCoachHistoryTurns = 6;
// The fewest hands that make an opponent notable in the snapshot, and how many are listed.
inline constexpr int64_t kNotableOpponentHands = 30;
inline constexpr size_t kNotableOpponents = 6;

// The data snapshot of `hero` over `hands`: lines joined by line feeds (HERO, Overall, and,
// when they have content, By position, Baseline deviations, the distribution lines and
// Notable opponents). Every opponent's statistics come from one grouped opponent_stats call.
// The hero's net is that of his most-played currency (money_currency of stats/currency.h),
// written with its currency word.
std::string build_context(HandList hands, std::string_view hero);

// `system` (kDefaultSystem when empty) followed by the addition of `skill_level`.
std::string coach_system_prompt(std::string_view system, std::string_view skill_level);

// The coach's answer to `question` about `hero`'s game: the snapshot and the trimmed question
// go to `model` (the coach model when empty) with coach_system_prompt(system, skill_level) and
// the last six turns of `history`. "" for a question that is blank after trimming (no AI
// call); when the AI gives nothing, the text that says why (unavailable_text of
// AiText::kCoachAnswer). When `why` is not null it receives the cause of an AI failure (kind
// kNone when the answer is the AI's or the question was blank).
std::string ask(HandList hands, std::string_view hero, std::string_view question,
                std::string_view model = {}, std::string_view system = {},
                std::span<const Turn> history = {}, std::string_view skill_level = {},
                AiFailure* why = nullptr);

// The two-line brief of a session debrief (result, then statistics); the session's net is
// money of `currency` (its currency word follows the amount; "" is USD).
std::string session_brief(const Session& session, std::string_view currency);
// The AI debrief of `session`, whose net is money of `currency`, from `model` (the coach model
// when empty); "" on AI failure, whose cause `why` receives when not null.
std::string review_session(const Session& session, std::string_view currency,
                           std::string_view model = {}, AiFailure* why = nullptr);

// The brief of a progress narration: the win rate per window, then each trend's move.
std::string progress_brief(const std::vector<WindowPoint>& windows,
                           const std::vector<StatTrend>& trends);
// The AI narration of the progress picture from `model` (the coach model when empty); "" on AI
// failure, whose cause `why` receives when not null.
std::string narrate_progress(const std::vector<WindowPoint>& windows,
                             const std::vector<StatTrend>& trends, std::string_view model = {},
                             AiFailure* why = nullptr);

}  // namespace feltwise
