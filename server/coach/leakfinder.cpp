// leakfinder: the brief and the gateway call of the AI leak report.
#include "coach/leakfinder.h"

#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "base/money.h"
#include "coach/baselines.h"

namespace feltwise {

namespace {

// `value` rounded half to even and written with `decimals` places.
std::string fixed(double value, int decimals) {
  // Rounding with round_half_even before formatting leaves fmt only printing an already-rounded
  // value, so fmt's own rounding does not decide ties.
  return fmt::format("{:.{}f}", round_half_even(value, decimals), decimals);
}

}  // namespace

const std::string_view kLeakSystemPrompt =
    "You are an elite 6-max No-Limit Hold'em coach reviewing a student's stats. Given their "
    "overall stats, how each deviates from winning-player baselines, and a per-position "
    "breakdown, identify their TOP 3 leaks ranked by how much they cost. For each leak: name it, "
    "say why it loses money, and give ONE concrete adjustment. Be direct and specific. Output "
    "as a short numbered list, no preamble, no restating every stat. If the sample is small, "
    "say so briefly.";

std::string leak_brief(const PlayerStats& stats, std::span<const PositionRecord> by_position,
                       std::string_view currency) {
  // The brief is built as a list of lines and joined at the end; each empty entry becomes a blank
  // line that separates two sections.
  std::vector<std::string> lines;
  lines.push_back(fmt::format("Sample: {} hands, 6-max NLHE, net {} {}.", stats.hands,
                              format_signed_dollars(stats.net_cents), currency_word(currency)));
  lines.emplace_back();
  lines.emplace_back("Overall stats:");
  lines.push_back(fmt::format(
      "  VPIP {} | PFR {} | 3Bet {} | CBet {} | FoldToCBet {} | AF {} | WTSD {} | W$SD {}",
      fixed(stats.vpip_pct, 1), fixed(stats.pfr_pct, 1), fixed(stats.three_bet_pct, 1),
      fixed(stats.cbet_flop_pct, 1), fixed(stats.fold_to_cbet_pct, 1),
      fixed(stats.aggression_factor, 2), fixed(stats.wtsd_pct, 1), fixed(stats.wsd_pct, 1)));
  lines.emplace_back();

  // The brief always grades against the 6-max table, even for full-ring hands.
  const std::vector<Deviation> deviations = find_deviations(stats, kSixmaxBaselines);
  // Without deviations this whole section is left out, including its trailing blank line.
  if (!deviations.empty()) {
    lines.emplace_back("Deviations from winning baselines (worst first):");
    for (const Deviation& d : deviations) {
      // The band edges are printed with no decimals while the value keeps one, so a VPIP of 31.46
      // against a 22-28 band reads "31.5 is above the healthy 22-28 band".
      lines.push_back(fmt::format("  {}: {} is {} the healthy {}-{} band \u2014 {}", d.stat,
                                  fixed(d.value, 1), d.direction, fixed(d.low, 0), fixed(d.high, 0),
                                  d.note));
    }
    lines.emplace_back();
  }

  // The position lines come last; when there are none, the brief ends with the blank entry left by
  // the section before it.
  if (!by_position.empty()) {
    lines.emplace_back("By position (VPIP / PFR):");
    for (const PositionRecord& p : by_position) {
      lines.push_back(fmt::format("  {}: {} / {}  ({}h)", p.position, fixed(p.vpip_pct, 1),
                                  fixed(p.pfr_pct, 1), p.hands));
    }
  }

  std::string brief;
  // A newline goes before every line but the first, so a trailing empty entry leaves the brief
  // ending in "\n".
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) brief += '\n';
    brief += lines[i];
  }
  return brief;
}

ChatRequest leak_request(const PlayerStats& stats, std::span<const PositionRecord> by_position,
                         std::string_view currency, std::string_view model) {
  ChatRequest request;
  request.system = std::string(kLeakSystemPrompt);
  request.message = leak_brief(stats, by_position, currency);
  // An empty `model` falls back to coach_model().
  request.model = model.empty() ? coach_model() : std::string(model);
  request.max_tokens = 420;
  request.temperature = 0.4;
  request.timeout = std::chrono::seconds(45);
  request.student_facing = true;
  return request;
}

std::string find_leaks(const PlayerStats& stats, std::span<const PositionRecord> by_position,
                       std::string_view currency, std::string_view model, AiFailure* why) {
  // `why` is reset before the size check, so a sample too small for a report still reports kind
  // kNone.
  if (why != nullptr) *why = AiFailure();
  // Below kMinHandsForLeaks the result is "" and no gateway call is made: 199 hands returns here,
  // 200 go on to chat.
  if (stats.hands < kMinHandsForLeaks) return "";
  return chat(leak_request(stats, by_position, currency, model), why);
}

}  // namespace feltwise
