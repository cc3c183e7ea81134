#include "coach/tilt.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "ai/ai_signatures.h"
#include "base/money.h"
#include "hand/play_order.h"
#include "stats/ledger.h"
#include "stats/sessions.h"

namespace feltwise {

const std::string_view kTiltNoteSystemPrompt =
    "You are a poker coach. Given a detected shift in a player's OWN stats between two "
    "situations, write ONE short sentence naming the tilt/fatigue pattern and its risk, plus a "
    "one-line fix. Be direct, no preamble.";

namespace {

// A shift computed from two percentages carries a few units of rounding error; a shift meant
// to sit exactly on a threshold (4 points, 12 points, 1.5) must still reach it. Shifts between
// real samples lie much further than this from a threshold unless the groups hold billions of
// hands.
constexpr double kShiftTolerance = 1e-10;

bool reaches(double shift, double threshold) { return shift >= threshold - kShiftTolerance; }

// One compared statistic: its field, its label and whether a rise is the loose direction.
struct Compared {
  double PlayerStats::*field;
  std::string_view label;
  bool looser_when_up;
};

constexpr Compared kCompared[] = {
    {&PlayerStats::vpip_pct, "VPIP", true},
    {&PlayerStats::pfr_pct, "PFR", true},
    {&PlayerStats::cbet_flop_pct, "CBET FLOP", true},
    {&PlayerStats::three_bet_pct, "THREE BET", true},
    {&PlayerStats::fold_to_cbet_pct, "FOLD TO CBET", false},
};

// Whether `hand` cost `player` at least `big_blinds` of its big blind; never without a big
// blind. Exact in integer cents.
bool lost_at_least(const Hand& hand, Name player, int64_t big_blinds) {
  return hand.bb_cents() > 0 && net_cents(hand, player) <= -big_blinds * hand.bb_cents();
}

// The report of `lens` over the two groups of the hero's hands, or nothing when a group is
// too small or no drift is looser.
std::optional<TiltReport> compare_lens(std::string_view lens, HandList comparison, HandList suspect,
                                       std::string_view hero) {
  if (static_cast<int64_t>(comparison.size()) < kTiltMinGroup ||
      static_cast<int64_t>(suspect.size()) < kTiltMinGroup)
    return std::nullopt;
  std::vector<Drift> drifts =
      compare_groups(compute_player_stats(comparison, hero), compute_player_stats(suspect, hero));
  if (std::none_of(drifts.begin(), drifts.end(), [](const Drift& d) { return d.looser; }))
    return std::nullopt;
  TiltReport report;
  report.lens = std::string(lens);
  report.baseline_hands = static_cast<int64_t>(comparison.size());
  report.shifted_hands = static_cast<int64_t>(suspect.size());
  report.drifts = std::move(drifts);
  return report;
}

// Whether `stamp` lies from `session`'s start to its end, both included, in the order of
// stamp_before.
bool within(std::string_view stamp, const Session& session) {
  return !stamp_before(stamp, session.started) && !stamp_before(session.ended, stamp);
}

// Each session's block: the hands of `hands` that seat `hero` and lie within the session, in
// list order. Sessions whose two stamps read as times are found by a search over their spans
// sorted by start (a hand usually meets one); the rest, and hands whose stamp does not read,
// are compared with every such session as stamp_before does.
std::vector<std::vector<const Hand*>> session_blocks(HandList hands, Name hero,
                                                     const std::vector<Session>& sessions) {
  struct Span {
    WallSeconds start;
    WallSeconds end;
    size_t session;
  };
  std::vector<Span> spans;
  std::vector<size_t> textual;
  for (size_t k = 0; k < sessions.size(); ++k) {
    const auto start = read_stamp(sessions[k].started);
    const auto end = read_stamp(sessions[k].ended);
    if (start && end) {
      spans.push_back({*start, *end, k});
    } else {
      textual.push_back(k);
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start < b.start; });
  // reach[j]: the latest end among spans[0..j].
  std::vector<WallSeconds> reach(spans.size());
  for (size_t j = 0; j < spans.size(); ++j)
    reach[j] = j == 0 ? spans[j].end : std::max(reach[j - 1], spans[j].end);

  std::vector<std::vector<const Hand*>> blocks(sessions.size());
  for (size_t k = 0; k < sessions.size(); ++k)
    blocks[k].reserve(static_cast<size_t>(sessions[k].hands));
  for (const Hand* h : hands) {
    if (!is_seated(*h, hero)) continue;
    const std::string_view stamp = h->datetime_et();
    const std::optional<WallSeconds> t = read_stamp(stamp);
    if (!t) {
      for (size_t k = 0; k < sessions.size(); ++k)
        if (within(stamp, sessions[k])) blocks[k].push_back(h);
      continue;
    }
    size_t j = static_cast<size_t>(
        std::upper_bound(spans.begin(), spans.end(), *t,
                         [](WallSeconds v, const Span& s) { return v < s.start; }) -
        spans.begin());
    while (j > 0 && reach[j - 1] >= *t) {
      --j;
      if (spans[j].end >= *t) blocks[spans[j].session].push_back(h);
    }
    for (size_t k : textual)
      if (within(stamp, sessions[k])) blocks[k].push_back(h);
  }
  return blocks;
}

// `value` rounded half to even to a whole number, written without decimals.
std::string whole(double value) {
  return std::to_string(static_cast<long long>(round_half_even(value, 0)));
}

// `value` in the shortest form with an explicit sign ("+6.2", "-5.0").
std::string signed_decimal(double value) {
  std::string text = shortest_decimal(value);
  if (!std::signbit(value)) text.insert(text.begin(), '+');
  return text;
}

}  // namespace

std::vector<Drift> compare_groups(const PlayerStats& comparison, const PlayerStats& suspect) {
  std::vector<Drift> drifts;
  for (const Compared& c : kCompared) {
    const double before = comparison.*c.field;
    const double after = suspect.*c.field;
    const double shift = after - before;
    if (!reaches(std::fabs(shift), kDriftThreshold)) continue;
    drifts.push_back({std::string(c.label), round_half_even(before, 1), round_half_even(after, 1),
                      round_half_even(shift, 1), c.looser_when_up ? shift > 0 : shift < 0});
  }
  std::stable_sort(drifts.begin(), drifts.end(), [](const Drift& a, const Drift& b) {
    return std::fabs(a.delta) > std::fabs(b.delta);
  });
  return drifts;
}

std::optional<TiltReport> late_session_drift(HandList hands, std::string_view hero) {
  const std::optional<Name> name = Name::find(hero);
  if (!name) return std::nullopt;
  const std::vector<Session> sessions = session_bounds(hands, hero);
  std::vector<const Hand*> early;
  std::vector<const Hand*> late;
  for (const std::vector<const Hand*>& block : session_blocks(hands, *name, sessions)) {
    if (block.size() < kMinSessionForThirds) continue;
    const size_t third = std::max<size_t>(1, block.size() / 3);
    early.insert(early.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(third));
    late.insert(late.end(), block.end() - static_cast<ptrdiff_t>(third), block.end());
  }
  return compare_lens("late_session", early, late, hero);
}

std::optional<TiltReport> post_loss_drift(HandList hands, std::string_view hero) {
  const std::optional<Name> name = Name::find(hero);
  if (!name) return std::nullopt;
  std::vector<const Hand*> mine;
  for (const Hand* h : hands)
    if (is_seated(*h, *name)) mine.push_back(h);
  sort_in_play_order(mine);

  std::vector<const Hand*> unmarked;
  std::vector<const Hand*> marked;
  size_t window_end = 0;  // hands before this position follow a big loss closely enough
  for (size_t i = 0; i < mine.size(); ++i) {
    (i < window_end ? marked : unmarked).push_back(mine[i]);
    if (lost_at_least(*mine[i], *name, kTiltBigLossBb))
      window_end = std::max(window_end, i + 1 + kPostLossWindow);
  }
  return compare_lens("post_loss", unmarked, marked, hero);
}

namespace {
constexpr size_t kParallelLensHands = 50000;
}  // namespace

std::vector<TiltReport> detect(HandList hands, std::string_view hero) {
  // The two lenses read the same hands independently: the post-loss one runs on a second
  // thread when the history is large.
  std::optional<TiltReport> post;
  std::optional<TiltReport> late;
  if (hands.size() >= kParallelLensHands) {
    std::jthread other([&] { post = post_loss_drift(hands, hero); });
    late = late_session_drift(hands, hero);
  } else {
    late = late_session_drift(hands, hero);
    post = post_loss_drift(hands, hero);
  }
  std::vector<TiltReport> reports;
  if (late) reports.push_back(std::move(*late));
  if (post) reports.push_back(std::move(*post));
  return reports;
}

LiveTilt live_tilt_signal(HandList session_hands, std::string_view player) {
  LiveTilt live;
  live.player = std::string(player);
  const std::optional<Name> name = Name::find(player);
  if (!name) return live;
  std::vector<const Hand*> mine;
  for (const Hand* h : session_hands)
    if (is_seated(*h, *name)) mine.push_back(h);
  if (mine.size() < kLiveRecentWindow + kLiveMinimum) return live;
  sort_in_play_order(mine);
  const HandList all(mine);
  const HandList earlier = all.first(all.size() - kLiveRecentWindow);
  const HandList recent = all.last(kLiveRecentWindow);

  double score = 0.0;
  const bool big_loss = std::any_of(recent.begin(), recent.end(), [&](const Hand* h) {
    return lost_at_least(*h, *name, kLiveBigLossBb);
  });
  if (big_loss) {
    score += 0.4;
    live.reasons.emplace_back("lost a big pot recently");
  }
  const PlayerStats before = compute_player_stats(earlier, player);
  const PlayerStats now = compute_player_stats(recent, player);
  const double jump = now.vpip_pct - before.vpip_pct;
  if (reaches(jump, 12.0)) {
    score += 0.35;
    live.reasons.push_back("VPIP up " + whole(jump) + " (" + whole(before.vpip_pct) + "->" +
                           whole(now.vpip_pct) + ")");
  }
  if (reaches(now.aggression_factor - before.aggression_factor, 1.5)) {
    score += 0.25;
    live.reasons.emplace_back("more aggressive than usual");
  }
  live.tilting = big_loss && live.reasons.size() >= 2;
  live.confidence = live.tilting ? round_half_even(std::min(score, 1.0), 2) : 0.0;
  return live;
}

std::string note_brief(const TiltReport& report) {
  std::string brief = "Shift ";
  brief += report.lens == "late_session" ? "late in sessions vs early"
                                         : "right after a big losing pot vs normal";
  brief += ": ";
  const size_t n = std::min<size_t>(4, report.drifts.size());
  for (size_t i = 0; i < n; ++i) {
    const Drift& d = report.drifts[i];
    if (i > 0) brief += "; ";
    brief += d.stat + " " + shortest_decimal(d.baseline) + "->" + shortest_decimal(d.shifted) +
             " (" + signed_decimal(d.delta) + ")";
  }
  brief += ".";
  return brief;
}

ChatRequest note_request(const TiltReport& report, std::string_view model) {
  ChatRequest request;
  request.system = std::string(kTiltNoteSystemPrompt);
  request.message = note_brief(report);
  request.model = model.empty() ? coach_model() : std::string(model);
  request.max_tokens = 90;
  request.temperature = 0.5;
  request.student_facing = true;
  return request;
}

std::string annotate(const TiltReport& report, std::string_view model, AiFailure* why) {
  return chat(note_request(report, model), why);
}

std::string drift_signature(const TiltReport& report) {
  std::vector<std::pair<std::string, double>> pairs;
  pairs.reserve(report.drifts.size());
  for (const Drift& d : report.drifts) pairs.emplace_back(d.stat, d.delta);
  return drift_signature(pairs);
}

nlohmann::ordered_json to_json(const Drift& d) {
  return {{"stat", d.stat},
          {"baseline", d.baseline},
          {"shifted", d.shifted},
          {"delta", d.delta},
          {"looser", d.looser}};
}

nlohmann::ordered_json to_json(const TiltReport& r) {
  nlohmann::ordered_json drifts = nlohmann::ordered_json::array();
  for (const Drift& d : r.drifts) drifts.push_back(to_json(d));
  return {{"lens", r.lens},
          {"baseline_hands", r.baseline_hands},
          {"shifted_hands", r.shifted_hands},
          {"drifts", std::move(drifts)},
          {"note", r.note}};
}

nlohmann::ordered_json to_json(const LiveTilt& live) {
  return {{"player", live.player},
          {"tilting", live.tilting},
          {"confidence", live.confidence},
          {"reasons", live.reasons}};
}

}  // namespace feltwise
