// leakfinder: the AI leak report — the hero's statistics, their deviations from the 6-max
// bands and his per-position VPIP/PFR, sent to the coach model, which answers a short ranked
// list of his top leaks.
//
// Threading: no shared state; find_leaks blocks its thread until the answer or the time-out
// and may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ai/llm.h"
#include "stats/stats.h"

namespace feltwise {

// The hero's preflop figures at one position.
struct PositionRecord {
  std::string position;  // a position label, e.g. "BTN"
  double vpip_pct = 0.0;
  double pfr_pct = 0.0;
  int64_t hands = 0;
};

// The smallest sample that gets a leak report.
inline constexpr int64_t kMinHandsForLeaks = 200;

// The system prompt of the leak report.
extern const std::string_view kLeakSystemPrompt;

// The user message of the leak report: the sample line, the overall statistics, the
// deviations of `stats` from the 6-max table (whatever the table sizes) and the per-position
// lines, each section only when it has content. The net of `stats` is money of `currency`,
// whose currency word follows it ("" is USD).
std::string leak_brief(const PlayerStats& stats, std::span<const PositionRecord> by_position,
                       std::string_view currency);

// The gateway request of the leak report: the brief, the system prompt (student-facing),
// `model` or else the coach model, 420 output tokens, temperature 0.4, 45-second time-out.
ChatRequest leak_request(const PlayerStats& stats, std::span<const PositionRecord> by_position,
                         std::string_view currency, std::string_view model = "");

// The coach model's ranked leak list for `stats`, as the gateway answers it; "" without any
// call when `stats` covers fewer than 200 hands, and "" when the call fails. When `why` is not
// null it receives the cause of a failed call (kind kNone otherwise, also for too few hands).
std::string find_leaks(const PlayerStats& stats, std::span<const PositionRecord> by_position,
                       std::string_view currency, std::string_view model = "",
                       AiFailure* why = nullptr);

}  // namespace feltwise
