/*
 * Turns a player's aggregate statistics into a prompt and asks the language model for a short
 * tactical read of that player. player_stat_line writes the eight main statistics, then any
 * kOptionalItems entry whose opportunity count reaches its minimum. summarize_player first rejects
 * small samples and a provider with no key, then sends that line with kPlayerReadSystemPrompt
 * through chat. An empty answer becomes an error code.
 */
#include "ai/summarize.h"

#include <fmt/format.h>

#include <cstdint>
#include <utility>

#include "ai/llm.h"
#include "base/log.h"
#include "base/money.h"

namespace feltwise {

namespace {

const Logger& logger() { return get_logger("summarize"); }

// A percentage rounded half to even to a whole number.
long long whole(double pct) { return static_cast<long long>(round_half_even(pct, 0)); }

// One optional preflop item of the stat line, shown from `min_opp` opportunities on.
struct OptionalItem {
  const char* label;
  // Pointers to members let one table row read its percentage and its opportunity count from any
  // PlayerStats.
  double PlayerStats::*pct;
  int64_t PlayerStats::*opp;
  int64_t min_opp;
};

// The order of this table is the order of the items in the stat line; Squeeze shows from 3
// opportunities, Cold 4-Bet from 2, the rest from 5.
constexpr OptionalItem kOptionalItems[] = {
    {"Call-2Bet", &PlayerStats::call_2bet_pct, &PlayerStats::call_2bet_opp, 5},
    {"Cold Call", &PlayerStats::cold_call_pct, &PlayerStats::cold_call_opp, 5},
    {"Squeeze", &PlayerStats::squeeze_pct, &PlayerStats::squeeze_opp, 3},
    {"Cold 4-Bet", &PlayerStats::cold_4bet_pct, &PlayerStats::cold_4bet_opp, 2},
    {"Fold-to-3Bet", &PlayerStats::fold_to_3bet_pct, &PlayerStats::fold_3bet_opp, 5},
};

}  // namespace

const std::string_view kPlayerReadSystemPrompt =
    "You are a sharp poker coach. Given an opponent's aggregate stats from a 6-max No-Limit "
    "Hold'em sample, give a punchy 2-3 sentence tactical read: their player type, their main "
    "tendency, and ONE concrete way to exploit them. No hedging, no restating the raw numbers, "
    "no preamble. Be specific and actionable, like a note a winning reg would write.";

std::string player_stat_line(const PlayerStats& s, std::string_view extra_context) {
  std::string text = fmt::format("Player '{}' over {} hands:\n", s.player, s.hands);
  text += fmt::format(
      "VPIP {}%, PFR {}%, 3-Bet {}%, Flop C-Bet {}%, Fold-to-C-Bet {}%, Aggression Factor "
      "{:.1f}, WTSD {}%, W$SD {}%.",
      whole(s.vpip_pct), whole(s.pfr_pct), whole(s.three_bet_pct), whole(s.cbet_flop_pct),
      whole(s.fold_to_cbet_pct), round_half_even(s.aggression_factor, 1), whole(s.wtsd_pct),
      whole(s.wsd_pct));
  std::string items;
  for (const OptionalItem& item : kOptionalItems) {
    // For example a cold_call_opp of 4 is below 5, so Cold Call is left out.
    if (s.*item.opp < item.min_opp) continue;
    if (!items.empty()) items += ' ';
    items += fmt::format("{} {}%", item.label, whole(s.*item.pct));
  }
  // With no qualifying item the line ends at the WTSD/W$SD full stop; otherwise the items follow
  // after one space, separated by spaces, with a full stop of their own.
  if (!items.empty()) {
    text += ' ';
    text += items;
    text += '.';
  }
  if (!extra_context.empty()) {
    text += '\n';
    text += extra_context;
  }
  return text;
}

PlayerRead summarize_player(const PlayerStats& stats, std::string_view model,
                            std::chrono::milliseconds timeout, std::string_view extra_context,
                            AiFailure* why) {
  // Reset first so the too-few-hands path and a success leave kind kNone.
  if (why != nullptr) *why = AiFailure();
  if (stats.hands < kMinHandsForRead) return {"", "too_few_hands"};
  // model_for may switch the read to the coach model; it reads the keys and can throw
  // std::system_error.
  const std::string chosen = model.empty() ? model_for(AiText::kPlayerRead) : std::string(model);
  const std::string_view variable = key_variable(provider_of(chosen));
  // The key is checked here so a missing key sends nothing; chat reads the key again for the
  // request itself.
  if (api_key(variable).empty()) {
    logger().warning(fmt::format("no {} — skipping AI summary", variable));
    if (why != nullptr) *why = {AiFailure::Kind::kNoKey, chosen};
    return {"", "no_api_key"};
  }
  ChatRequest request;
  request.system = std::string(kPlayerReadSystemPrompt);
  request.message = player_stat_line(stats, extra_context);
  request.model = chosen;
  request.max_tokens = 420;
  request.temperature = 0.4;
  request.timeout = timeout;
  request.student_facing = true;
  // chat fills `why` on any failure, including an answer that is empty after trimming.
  std::string answer = chat(request, why);
  if (answer.empty()) return {"", "llm_failed"};
  return {std::move(answer), ""};
}

}  // namespace feltwise
