#include "coach/studyqueue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>

#include "ai/llm.h"
#include "base/money.h"
#include "stats/ledger.h"

namespace feltwise {

namespace {

// The signals' thresholds and points.
constexpr double kBigPotBb = 40.0;
constexpr double kBigPotDivisor = 20.0;
constexpr double kBigSwingBb = 25.0;
constexpr double kBigSwingDivisor = 15.0;
constexpr double kMaxSizePoints = 6.0;
constexpr double kAllInPoints = 4.0;
constexpr double kShowdownPoints = 1.5;
constexpr int kAggressiveStreetsNeeded = 2;
constexpr double kAggressionPoints = 2.0;
constexpr int kRaisingWarRaises = 2;
constexpr double kRaisingWarPoints = 1.5;

// What the signals read from one hand, before any rounding.
struct Signals {
  double pot = 0.0;     // total pot in big blinds
  double result = 0.0;  // the hero's net in big blinds
  bool all_in = false;
  bool showdown = false;
  int aggressive_streets = 0;  // flop, turn and river with a hero bet or raise
  bool raising_war = false;

  bool big_pot() const { return pot >= kBigPotBb; }
  bool big_swing() const { return std::fabs(result) >= kBigSwingBb; }
  bool aggression() const { return aggressive_streets >= kAggressiveStreetsNeeded; }

  // The unrounded total of the points of every signal that holds, in the signals' order.
  double total() const {
    double points = 0.0;
    if (big_pot()) points += std::min(pot / kBigPotDivisor, kMaxSizePoints);
    if (big_swing()) points += std::min(std::fabs(result) / kBigSwingDivisor, kMaxSizePoints);
    if (all_in) points += kAllInPoints;
    if (showdown) points += kShowdownPoints;
    if (aggression()) points += kAggressionPoints;
    if (raising_war) points += kRaisingWarPoints;
    return points;
  }
};

// The signals of `hand` for its hero; nothing when the hero is not seated or the big blind is 0.
std::optional<Signals> read_signals(const Hand& hand) {
  const Name hero = hand.hero();
  if (hand.bb_cents() == 0 || hero.empty() || !is_seated(hand, hero)) return std::nullopt;
  Signals s;
  s.pot = in_big_blinds(hand.total_pot_cents(), hand);
  s.result = in_big_blinds(net_cents(hand, hero), hand);
  s.showdown = contains(hand.showdown_players(), hero);
  bool aggressive[3] = {false, false, false};  // flop, turn, river
  int preflop_raises = 0;
  bool hero_raised_preflop = false;
  for (const Action& a : hand.actions()) {
    const bool by_hero = a.player == hero;
    if (a.street == Street::PREFLOP && a.type == ActionType::RAISE) {
      ++preflop_raises;
      hero_raised_preflop = hero_raised_preflop || by_hero;
    }
    if (!by_hero) continue;
    s.all_in = s.all_in || a.all_in;
    if ((a.type == ActionType::BET || a.type == ActionType::RAISE) &&
        (a.street == Street::FLOP || a.street == Street::TURN || a.street == Street::RIVER)) {
      aggressive[static_cast<int>(a.street) - static_cast<int>(Street::FLOP)] = true;
    }
  }
  s.aggressive_streets = aggressive[0] + aggressive[1] + aggressive[2];
  s.raising_war = preflop_raises >= kRaisingWarRaises && hero_raised_preflop;
  return s;
}

// `bb` in whole big blinds, rounded half to even ("45", "-3" with `sign` "+" gives "+45").
std::string whole_bb(double bb, bool sign = false) {
  const double whole = round_half_even(bb, 0);
  return sign ? fmt::format("{:+.0f}", whole) : fmt::format("{:.0f}", whole);
}

// The reasons of the signals that hold, in the signals' order.
std::vector<std::string> reasons_of(const Signals& s) {
  std::vector<std::string> reasons;
  if (s.big_pot()) reasons.push_back("big pot (" + whole_bb(s.pot) + "bb)");
  if (s.big_swing()) {
    reasons.push_back((s.result > 0 ? "won " : "lost ") + whole_bb(std::fabs(s.result)) + "bb");
  }
  if (s.all_in) reasons.emplace_back("hero all-in");
  if (s.showdown) reasons.emplace_back("went to showdown");
  if (s.aggression()) {
    reasons.push_back(fmt::format("aggression on {} streets", s.aggressive_streets));
  }
  if (s.raising_war) reasons.emplace_back("preflop raising war");
  return reasons;
}

// One scored hand while the queue is built: its rounded score and its place in the list.
struct Ranked {
  double score;
  size_t index;
};

// Whether `a` goes before `b` in the queue: higher score, then earlier in the list.
bool ranks_before(const Ranked& a, const Ranked& b) {
  return a.score != b.score ? a.score > b.score : a.index < b.index;
}

}  // namespace

const std::string_view kStudyNoteSystemPrompt =
    "You are a poker coach writing a one-line 'why review this hand' note for a study queue. "
    "Given the hand's objective flags (pot size, result, lines), say in ONE short sentence "
    "what's worth studying about it (a decision point, a spot to second-guess). Be specific and "
    "concise. No preamble.";

std::optional<Candidate> score_hand(const Hand& hand) {
  const std::optional<Signals> s = read_signals(hand);
  if (!s) return std::nullopt;
  const double total = s->total();
  if (total == 0.0) return std::nullopt;
  Candidate c;
  c.hand_id = std::string(hand.hand_id());
  c.played_at = std::string(hand.datetime_et());
  c.score = round_half_even(total, 1);
  c.reasons = reasons_of(*s);
  c.pot_bb = round_half_even(s->pot, 1);
  c.net_bb = round_half_even(s->result, 1);
  c.board.reserve(hand.board().size());
  for (const Card card : hand.board()) c.board.emplace_back(card.str());
  return c;
}

std::vector<Candidate> build_candidates(HandList hands, int64_t limit) {
  if (limit <= 0) return {};
  const size_t keep = static_cast<size_t>(limit);
  // The best `keep` scored hands so far, as a heap whose top is the one ranked last; a later
  // hand replaces it only when it ranks before it, so equal scores keep list order.
  std::vector<Ranked> best;
  best.reserve(std::min(keep, hands.size()));
  for (size_t i = 0; i < hands.size(); ++i) {
    const std::optional<Signals> s = read_signals(*hands[i]);
    if (!s) continue;
    const double total = s->total();
    if (total == 0.0) continue;
    const Ranked r{round_half_even(total, 1), i};
    if (best.size() < keep) {
      best.push_back(r);
      std::push_heap(best.begin(), best.end(), ranks_before);
    } else if (ranks_before(r, best.front())) {
      std::pop_heap(best.begin(), best.end(), ranks_before);
      best.back() = r;
      std::push_heap(best.begin(), best.end(), ranks_before);
    }
  }
  std::sort_heap(best.begin(), best.end(), ranks_before);
  std::vector<Candidate> out;
  out.reserve(best.size());
  for (const Ranked& r : best) out.push_back(*score_hand(*hands[r.index]));
  return out;
}

std::string study_brief(const Candidate& c) {
  std::string board;
  for (const std::string& card : c.board) {
    if (!board.empty()) board += ' ';
    board += card;
  }
  if (board.empty()) board = "(no flop)";
  return fmt::format("Hand flags: {}. Pot {}bb, hero net {}bb, board {}.",
                     fmt::join(c.reasons, ", "), whole_bb(c.pot_bb), whole_bb(c.net_bb, true),
                     board);
}

std::string annotate(const Candidate& candidate, std::string_view model, AiFailure* why) {
  ChatRequest request;
  request.system = std::string(kStudyNoteSystemPrompt);
  request.message = study_brief(candidate);
  request.model = model.empty() ? coach_model() : std::string(model);
  request.max_tokens = 80;
  request.temperature = 0.5;
  request.timeout = std::chrono::seconds(20);
  request.student_facing = true;
  return chat(request, why);
}

nlohmann::ordered_json to_json(const Candidate& c) {
  return {{"hand_id", c.hand_id}, {"played_at", c.played_at}, {"score", c.score},
          {"reasons", c.reasons}, {"pot_bb", c.pot_bb},       {"net_bb", c.net_bb},
          {"board", c.board}};
}

}  // namespace feltwise
