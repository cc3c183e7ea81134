// coach: the data snapshot, the coach's answers, session debriefs and progress narration.
#include "coach/coach.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <utility>

#include "ai/ai_signatures.h"
#include "ai/unavailable.h"
#include "base/money.h"
#include "coach/baselines.h"
#include "hand/position.h"
#include "stats/currency.h"
#include "stats/graphs.h"
#include "stats/stats.h"

namespace feltwise {

// The default system prompt, used by coach_system_prompt whenever the caller passes an empty
// system. It names the seat, showdown-loss, street-reached and worst-hour lines that graph_lines
// writes, so renaming or dropping one of those lines should go with an edit here.
const std::string_view kDefaultSystem =
    "You are Feltwise Coach, a 6-max No-Limit Hold'em coach. You are given a player's REAL "
    "stats from their hand database, then a question. Ground every point in their actual "
    "numbers, but TEACH \u2014 don't just recite stats. Lead with the single most important "
    "thing, then a couple of concrete next steps. The context includes win/loss by seat, "
    "showdown losses by made hand, a street-reached profile, and worst hours \u2014 use them to "
    "pinpoint where money actually leaks. If the data doesn't cover the question, say what's "
    "missing. Never give generic advice that ignores their numbers. No preamble. When "
    "referencing a specific hand from your data context, cite its hand id inline in the form "
    "#<hand_id> (e.g. #123456789012).";

// Appended after whichever system prompt is in use. The two leading line feeds put it in a
// paragraph of its own, whether it follows the default prompt or the user's own.
const std::string_view kBeginnerAddition =
    "\n\nThe player is a BEGINNER. Explain every poker acronym on first use (VPIP = "
    "Voluntarily Put $ In Pot, etc.). Use plain English, avoid GTO jargon. Be encouraging "
    "\u2014 they're learning. Give concrete, simple advice they can act on tonight.";

// Appended like kBeginnerAddition. Any other skill level, including an empty one, gets neither
// addition.
const std::string_view kAdvancedAddition =
    "\n\nThe player is ADVANCED: knows GTO concepts, studies off-table. Be terse and "
    "analytical. Use range notation, equilibrium concepts, and exploit terminology freely. "
    "Skip beginner explanations.";

// Paired with session_brief. Its net and bb/100 give the "ran" side, and its statistics give the
// "played" side this prompt asks to separate.
const std::string_view kSessionReviewSystem =
    "You are Feltwise Coach reviewing one play session. You get the session's stats and "
    "result. Write a 2-4 sentence debrief that SEPARATES how they PLAYED (skill, from the "
    "stats) from how they RAN (variance, from net vs expectation). Tell them plainly: did they "
    "play well or badly, and was the result mostly skill or mostly luck? End with one thing to "
    "work on. No preamble, no restating raw numbers mechanically.";

// Paired with progress_brief. The prompt's "toward or away from healthy" is read from that brief's
// "→healthy", "→worse" and "flat" marks.
const std::string_view kProgressReviewSystem =
    "You are Feltwise Coach reviewing a player's PROGRESS over time. You get their win-rate per "
    "chunk of hands plus how each key stat changed from the previous chunk to the latest, and "
    "whether each move was toward or away from healthy. Write a short, encouraging 3-4 "
    "sentence read: are they improving, what's the single best improvement, what's the one "
    "thing slipping. Be motivating but honest. No preamble, no mechanical stat-dump.";

namespace {

// The output budgets, temperature and time-out of the coach's calls.
constexpr int kAnswerTokens = 3000;
// Debriefs and narrations ask for a few sentences, so they get a far smaller budget than answers
// to questions (3000).
constexpr int kReviewTokens = 800;
// Every request built by coach_request shares this temperature. The hand search builds its own
// request at 0.
constexpr double kCoachTemperature = 0.5;
// Bounds how long ask, review_session and narrate_progress can block their thread.
constexpr std::chrono::seconds kCoachTimeout{45};

// The hour lines need this many hands in an hour; at most this many items per loss line.
constexpr int64_t kMinHourHands = 20;
// Caps only the showdown-loss and worst-hour lines. The seat and street lines list every row they
// keep.
constexpr size_t kWorstItems = 3;

// Numbers as the snapshot writes them: rounded half to even, then printed.
std::string one(double v) { return fmt::format("{:.1f}", round_half_even(v, 1)); }
// Used only for the aggression factor in stat_summary. Rounding before formatting means the
// half-to-even rule, not fmt's own rounding, settles the printed digit.
std::string two(double v) { return fmt::format("{:.2f}", round_half_even(v, 2)); }
// Used for per-position, deviation, showdown-loss and hour figures, where a decimal would add
// noise to the prompt.
std::string whole(double v) { return fmt::format("{:.0f}", round_half_even(v, 0)); }
// Used for seat totals and window win rates, so a gain reads "+12" next to a loss's "-7".
std::string signed_whole(double v) { return fmt::format("{:+.0f}", round_half_even(v, 0)); }
// Used for the session's bb/100, e.g. 4.46 prints as "+4.5".
std::string signed_one(double v) { return fmt::format("{:+.1f}", round_half_even(v, 1)); }
// The shortest decimal form with an explicit sign: "+1.5", "-0.3".
std::string signed_shortest(double v) {
  // A text without a leading minus gets a '+', so gains and losses line up in the trend moves.
  std::string text = shortest_decimal(v);
  if (text.front() != '-') text.insert(text.begin(), '+');
  return text;
}

// `items` joined by `sep`.
std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  // No separator before the first item. An empty list gives "", and one item comes back unchanged.
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

// "VPIP 23.5, PFR 18.0, 3Bet …, W$SD 52.3": the eight graded statistics, percentages with one
// decimal and the aggression factor with two.
std::string stat_summary(const PlayerStats& s) {
  // Shared by the snapshot's Overall line and session_brief, so both briefs describe statistics in
  // the same words and precision.
  return fmt::format("VPIP {}, PFR {}, 3Bet {}, CBet {}, FoldToCBet {}, AF {}, WTSD {}, W$SD {}",
                     one(s.vpip_pct), one(s.pfr_pct), one(s.three_bet_pct), one(s.cbet_flop_pct),
                     one(s.fold_to_cbet_pct), two(s.aggression_factor), one(s.wtsd_pct),
                     one(s.wsd_pct));
}

// "By position: EP: VPIP 18/PFR 15 (40h) | …" over the six 6-max labels the hero played, or
// nothing. The hands are grouped by label in one pass.
std::optional<std::string> position_line(HandList hands, std::string_view hero) {
  // One item per label that stats_by_position returns, with VPIP and PFR rounded to whole
  // percentages and the raw hand count.
  std::vector<std::string> items;
  for (const PositionStats& p : stats_by_position(hands, hero)) {
    items.push_back(fmt::format("{}: VPIP {}/PFR {} ({}h)", p.position, whole(p.stats.vpip_pct),
                                whole(p.stats.pfr_pct), p.stats.hands));
  }
  // An empty result drops the line entirely, so the snapshot never carries a bare "By position:"
  // heading.
  if (items.empty()) return std::nullopt;
  return "By position: " + join(items, " | ");
}

// "Baseline deviations: VPIP 35 (above 20-26); …", worst first, or nothing.
std::optional<std::string> deviation_line(const PlayerStats& overall) {
  std::vector<std::string> items;
  // Graded against the 6-max table whatever the hands' table size, matching the 6-max framing of
  // the default prompt. The order is find_deviations' order: worst first, ties in table order.
  for (const Deviation& d : find_deviations(overall, kSixmaxBaselines)) {
    // For example, VPIP 35.4 against a 20–26 band reads "VPIP 35 (above 20-26)". The value is
    // rounded only here; the Deviation keeps it unrounded.
    items.push_back(fmt::format("{} {} ({} {}-{})", d.stat, whole(d.value), d.direction,
                                whole(d.low), whole(d.high)));
  }
  if (items.empty()) return std::nullopt;
  return "Baseline deviations: " + join(items, "; ");
}

// Up to kWorstItems rows of `rows` passing `keep`, most negative `value` first (equal values
// keep row order).
template <typename Row, typename Keep, typename Value>
std::vector<Row> worst(std::vector<Row> rows, Keep keep, Value value) {
  // Filtering before sorting lets the cap count only rows that pass. stable_sort keeps ties in
  // their incoming order. Example: lost_bb -40, -10, -55, -5 becomes -55, -40, -10.
  std::erase_if(rows, [&](const Row& r) { return !keep(r); });
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return value(a) < value(b); });
  // resize only ever shrinks here, dropping the mildest losses.
  if (rows.size() > kWorstItems) rows.resize(kWorstItems);
  return rows;
}

// The distribution lines of the dashboard's graphs, each only when it has content.
void graph_lines(HandList hands, std::string_view hero, std::vector<std::string>& lines) {
  // Rows with no hands are left out of the items. The line itself is written whenever the seat
  // list is not empty.
  const std::vector<PositionWinnings> seats = winnings_by_position(hands, hero);
  if (!seats.empty()) {
    std::vector<std::string> items;
    for (const PositionWinnings& row : seats) {
      if (row.hands >= 1) items.push_back(row.position + " " + signed_whole(row.total_bb) + "bb");
    }
    lines.push_back("Win/loss by seat (bb): " + join(items, ", "));
  }

  // Only hand classes that lost money qualify, and the three deepest losses are kept.
  const auto losses = worst(
      showdown_by_strength(hands, hero), [](const StrengthResult& r) { return r.lost_bb < 0; },
      [](const StrengthResult& r) { return r.lost_bb; });
  if (!losses.empty()) {
    std::vector<std::string> items;
    for (const StrengthResult& r : losses) {
      items.push_back(fmt::format("{} {}bb ({}h)", r.hand_class, whole(r.lost_bb), r.count));
    }
    lines.push_back("Showdown losses by hand: " + join(items, ", "));
  }

  // Shares are rounded one by one, so they need not add to 100. Three equal counts print 33% each.
  const std::vector<StreetCount> streets = max_street_distribution(hands, hero);
  int64_t total = 0;
  for (const StreetCount& s : streets) total += s.count;
  // A zero total, from no hands or all-zero counts, skips the line and avoids dividing by zero.
  if (total > 0) {
    std::vector<std::string> items;
    for (const StreetCount& s : streets) {
      const double share = 100.0 * static_cast<double>(s.count) / static_cast<double>(total);
      items.push_back(s.street + " " + whole(share) + "%");
    }
    lines.push_back("Street reached: " + join(items, ", "));
  }

  // Hours with fewer than kMinHourHands hands are ignored. An hour of 12 hands at -80bb is left
  // out, because a small sample would dominate the worst list.
  const auto hours = worst(
      winnings_by_hour(hands, hero),
      [](const HourWinnings& r) { return r.hands >= kMinHourHands && r.bb < 0; },
      [](const HourWinnings& r) { return r.bb; });
  if (!hours.empty()) {
    std::vector<std::string> items;
    for (const HourWinnings& r : hours) {
      // The hour value is printed as it stands with ":00" after it, e.g. 3 becomes "3:00".
      items.push_back(fmt::format("{}:00 {}bb ({}h)", r.hour, whole(r.bb), r.hands));
    }
    lines.push_back("Worst hours (bb): " + join(items, ", "));
  }
}

// "Notable opponents: …": the busiest opponents with enough hands, from one grouped pass.
std::optional<std::string> opponent_line(HandList hands, std::string_view hero) {
  // opponent_stats applies the kNotableOpponentHands (30) floor. The cut to kNotableOpponents (6)
  // keeps its first entries, so this line relies on that call's order for "busiest".
  std::vector<PlayerStats> opponents = opponent_stats(hands, hero, kNotableOpponentHands);
  if (opponents.empty()) return std::nullopt;
  if (opponents.size() > kNotableOpponents) opponents.resize(kNotableOpponents);
  std::vector<std::string> items;
  for (const PlayerStats& s : opponents) {
    items.push_back(fmt::format("{} (VPIP {}/PFR {}, AF {}, {}h)", s.player, whole(s.vpip_pct),
                                whole(s.pfr_pct), one(s.aggression_factor), s.hands));
  }
  return "Notable opponents: " + join(items, " | ");
}

// `text` without leading and trailing white space.
std::string_view trimmed(std::string_view text) {
  // The same six characters that isspace treats as white space in the C locale.
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kSpace);
  // A text that is all white space gives an empty view, which ask treats as a blank question.
  if (first == std::string_view::npos) return {};
  // Example: "  hi\n" gives first = 2 and last = 3, so the length is 3 - 2 + 1 = 2 and the result
  // is "hi".
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A student-facing request with the coach's temperature and time-out.
ChatRequest coach_request(std::string system, std::string message, std::string_view model,
                          int max_tokens) {
  ChatRequest request;
  request.system = std::move(system);
  request.message = std::move(message);
  // An empty model falls back to coach_model().
  request.model = model.empty() ? coach_model() : std::string(model);
  request.max_tokens = max_tokens;
  request.temperature = kCoachTemperature;
  request.timeout = kCoachTimeout;
  // Every coach call is student-facing, unlike the hand search's query conversion, which sets this
  // false.
  request.student_facing = true;
  return request;
}

}  // namespace

// The opponent work starts first so it overlaps all the hero's lines. The lambda captures `hands`
// and `hero` as views, which stay valid because get() joins the task before return. If a hero line
// throws first, the future returned by std::async still waits for the task in its destructor.
std::string build_context(HandList hands, std::string_view hero) {
  // The opponents' statistics are the costly part: they run on a second thread while this one
  // computes the hero's lines.
  std::future<std::optional<std::string>> opponents =
      std::async(std::launch::async, [hands, hero] { return opponent_line(hands, hero); });
  std::vector<std::string> lines;
  // The currency is chosen before the statistics so the net in the HERO line counts only that
  // currency's money, via MoneyScope.
  const std::string currency = money_currency(hands, hero);
  const PlayerStats overall = compute_player_stats(hands, hero, MoneyScope(currency));
  lines.push_back(fmt::format("HERO: {} | {} hands | net {} {}", hero, overall.hands,
                              format_signed_dollars(overall.net_cents), currency_word(currency)));
  lines.push_back("Overall: " + stat_summary(overall));
  if (auto line = position_line(hands, hero)) lines.push_back(std::move(*line));
  if (auto line = deviation_line(overall)) lines.push_back(std::move(*line));
  graph_lines(hands, hero, lines);
  // Waiting here gives the opponent task the longest overlap and keeps its line last. get() also
  // rethrows anything the task threw.
  if (auto line = opponents.get()) lines.push_back(std::move(*line));
  return join(lines, "\n");
}

std::string coach_system_prompt(std::string_view system, std::string_view skill_level) {
  // A non-empty user prompt replaces the default whole, but still receives the skill addition.
  std::string prompt(system.empty() ? kDefaultSystem : system);
  // The match is exact and case-sensitive: "Beginner" or "expert" adds nothing.
  if (skill_level == "beginner") {
    prompt += kBeginnerAddition;
  } else if (skill_level == "advanced") {
    prompt += kAdvancedAddition;
  }
  return prompt;
}

std::string ask(HandList hands, std::string_view hero, std::string_view question,
                std::string_view model, std::string_view system, std::span<const Turn> history,
                std::string_view skill_level, AiFailure* why) {
  // `why` is cleared before the early return, so a blank question reports the default, non-failed
  // AiFailure.
  AiFailure failure;
  if (why != nullptr) *why = failure;
  const std::string_view q = trimmed(question);
  if (q.empty()) return "";
  std::string message = build_context(hands, hero);
  message += "\n\nQUESTION: ";
  message += q;
  ChatRequest request = coach_request(coach_system_prompt(system, skill_level), std::move(message),
                                      model, kAnswerTokens);
  // Keeps the newest turns in order. With 10 turns, keep = 6 and the subspan starts at 4 (turns
  // 4–9); with 3 turns, all are sent.
  const size_t keep = std::min(history.size(), kCoachHistoryTurns);
  const auto recent = history.subspan(history.size() - keep);
  request.history.assign(recent.begin(), recent.end());
  std::string answer = chat(request, &failure);
  // Copied after the call whether or not it failed, so `why` always reflects this request.
  if (why != nullptr) *why = failure;
  // Unlike review_session and narrate_progress, ask replaces an empty answer with explanatory text
  // instead of returning "".
  if (answer.empty()) return unavailable_text(AiText::kCoachAnswer, failure);
  return answer;
}

std::string session_brief(const Session& session, std::string_view currency) {
  // The result line, then the statistics line with its own closing full stop.
  return fmt::format("Session: {} hands, net {} {} ({} bb/100).\n{}.", session.hands,
                     format_signed_dollars(session.net_cents), currency_word(currency),
                     signed_one(session.bb_per_100), stat_summary(session.stats));
}

std::string review_session(const Session& session, std::string_view currency,
                           std::string_view model, AiFailure* why) {
  // Returns chat's text unchanged, so a failure surfaces as "" with its cause left in `why`.
  return chat(coach_request(std::string(kSessionReviewSystem), session_brief(session, currency),
                            model, kReviewTokens),
              why);
}

std::string progress_brief(const std::vector<WindowPoint>& windows,
                           const std::vector<StatTrend>& trends) {
  std::vector<std::string> rates;
  // One item per window, e.g. index 3 at 12.4 bb/100 reads "w3:+12bb/100".
  for (const WindowPoint& w : windows) {
    rates.push_back(fmt::format("w{}:{}bb/100", w.index, signed_whole(w.bb_per_100)));
  }
  std::vector<std::string> moves;
  for (const StatTrend& t : trends) {
    // toward_healthy is three-valued: empty prints "flat", true "→healthy", false "→worse".
    // Previous 30, current 26 with true gives roughly "VPIP 30→26 (-4, →healthy)".
    const std::string_view arrow = !t.toward_healthy   ? "flat"
                                   : *t.toward_healthy ? "\u2192healthy"
                                                       : "\u2192worse";
    moves.push_back(fmt::format("{} {}\u2192{} ({}, {})", t.stat, shortest_decimal(t.previous),
                                shortest_decimal(t.current), signed_shortest(t.delta), arrow));
  }
  // Always two lines. Empty windows or trends leave a label with nothing after it.
  return "Win-rate by chunk: " + join(rates, ", ") +
         "\nStat changes (prev\u2192latest): " + join(moves, "; ");
}

std::string narrate_progress(const std::vector<WindowPoint>& windows,
                             const std::vector<StatTrend>& trends, std::string_view model,
                             AiFailure* why) {
  // Same pattern as review_session: the brief is the message, and failure yields "" with its cause
  // in `why`.
  return chat(coach_request(std::string(kProgressReviewSystem), progress_brief(windows, trends),
                            model, kReviewTokens),
              why);
}

}  // namespace feltwise
