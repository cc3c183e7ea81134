// reportcard: grades, skill score, luck verdict, highlights and summary of one session.
#include "coach/reportcard.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/money.h"
#include "base/names.h"
#include "stats/currency.h"
#include "stats/ledger.h"
#include "stats/series.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// The share of each graded statistic in the skill score; they sum to 1.
struct Weight {
  // The member pointer identifies the field, so weight_of can match it against a StatField's
  // value. The eight weights sum to 1.00.
  double PlayerStats::*stat;
  double weight;
};
constexpr Weight kWeights[] = {
    {&PlayerStats::vpip_pct, 0.20},         {&PlayerStats::pfr_pct, 0.15},
    {&PlayerStats::three_bet_pct, 0.12},    {&PlayerStats::cbet_flop_pct, 0.13},
    {&PlayerStats::fold_to_cbet_pct, 0.12}, {&PlayerStats::aggression_factor, 0.10},
    {&PlayerStats::wtsd_pct, 0.10},         {&PlayerStats::wsd_pct, 0.08},
};

// The weight of the PlayerStats field whose key is `field`; 0 for a statistic without one.
double weight_of(std::string_view field) {
  // A band whose field is unknown or unweighted still gets a letter, but its penalty does not
  // lower the skill score.
  if (const StatField* f = find_stat_field(field)) {
    for (const Weight& w : kWeights)
      if (w.stat == f->value) return w.weight;
  }
  return 0.0;
}

// The penalty of a deviation of `severity`: small slips cost 30 % of their severity.
double penalty_of(double severity) { return severity < 0.1 ? severity * 0.3 : severity; }

// The statistic's letter for `penalty` (each bound inclusive).
std::string_view stat_letter(double penalty) {
  // Examples: a penalty of 0.15 exactly gives "A-", 0.2 gives "B", and 0.8 gives "F".
  if (penalty <= 0.0) return "A";
  if (penalty <= 0.15) return "A-";
  if (penalty <= 0.35) return "B";
  if (penalty <= 0.55) return "C";
  if (penalty <= 0.75) return "D";
  return "F";
}

// The overall letter for the unrounded skill `score` (each a lower bound, inclusive).
std::string_view overall_letter(double score) {
  struct Step {
    double min;
    std::string_view letter;
  };
  static constexpr Step kSteps[] = {{95, "A+"}, {88, "A"},  {82, "A-"}, {75, "B+"}, {68, "B"},
                                    {60, "B-"}, {52, "C+"}, {45, "C"},  {38, "D+"}, {30, "D"}};
  // The steps are scanned from the top, so the first minimum reached wins: 87.9 gives "A-", 88
  // gives "A", and anything below 30 gives "F".
  for (const Step& s : kSteps)
    if (score >= s.min) return s.letter;
  return "F";
}

// The absolute amount as money of `currency`: "$12.50", "€12.50".
std::string abs_money(int64_t cents, std::string_view currency) {
  // The sign is dropped; callers supply it in words ("Won"/"Lost", "up"/"down").
  return format_money(cents < 0 ? -cents : cents, currency);
}

struct Luck {
  std::string label;
  int64_t cents = 0;
  std::string note;
};

// What one walk over the hero's hands learns: the all-in luck gap and the highlights.
struct HandWalk {
  int64_t allin_hands = 0;
  int64_t gap_cents = 0;  // sum of (all-in adjusted net − actual net)
  std::optional<HandHighlight> win;
  std::optional<HandHighlight> loss;
};

// One pass over `hands` for `hero`: hands without him, or of another currency than
// `currency` ("" takes every hand), are skipped; the first hand of the largest win (loss) is
// kept.
HandWalk walk_hands(HandList hands, std::string_view hero, std::string_view currency) {
  HandWalk walk;
  const std::optional<Name> name = Name::find(hero);
  if (!name) return walk;  // a name never seen sits in no hand
  const MoneyScope money(currency);
  // Both start at 0, so a win highlight needs a net above 0 and a loss highlight a net below 0;
  // break-even hands give neither. The strict comparisons keep the first hand of a tie.
  int64_t best = 0, worst = 0;
  const Hand* best_hand = nullptr;
  const Hand* worst_hand = nullptr;
  for (const Hand* h : hands) {
    if (!is_seated(*h, *name) || !money.counts(*h)) continue;
    const int64_t net = net_cents(*h, *name);
    // Only all-in hands return an adjusted value. A positive gap means the equity deserved more
    // than the hand paid.
    if (const std::optional<int64_t> adjusted = hero_allin_adjusted(*h, *name)) {
      ++walk.allin_hands;
      walk.gap_cents += *adjusted - net;
    }
    if (net > best) best = net, best_hand = h;
    if (net < worst) worst = net, worst_hand = h;
  }
  if (best_hand != nullptr)
    walk.win =
        HandHighlight{std::string(best_hand->hand_id()), best, "Won " + abs_money(best, currency)};
  if (worst_hand != nullptr)
    walk.loss = HandHighlight{std::string(worst_hand->hand_id()), worst,
                              "Lost " + abs_money(worst, currency)};
  return walk;
}

// The luck verdict from the all-in gap when there were three or more all-ins, else from the
// skill `score` against the `actual` result.
Luck judge_luck(const HandWalk& walk, int64_t actual, double score) {
  if (walk.allin_hands >= 3) {
    const int64_t gap = walk.gap_cents;
    // Example: an actual result of −5,000 cents gives a tolerance of 950. A gap of 1,200 is "ran
    // bad", a gap of −1,200 is "ran good", and a gap of −300 is "neutral".
    const double tolerance = 0.15 * std::abs(static_cast<double>(actual)) + 200.0;
    // What the result deserved: the actual net plus the all-in gap.
    const std::string deserved = format_signed_dollars(actual + gap);
    const std::string got = format_signed_dollars(actual);
    if (static_cast<double>(gap) > tolerance)
      return {"ran bad", gap,
              "All-in EV says you deserved " + deserved + " but got " + got +
                  ". That gap is variance — your decisions were better than the result."};
    if (static_cast<double>(gap) < -tolerance)
      return {"ran good", gap,
              "All-in EV says you deserved " + deserved + " but got " + got +
                  ". You won more than the cards owed you."};
    return {"neutral", gap,
            "All-in EV (" + deserved + ") is close to actual (" + got +
                "). Results mostly matched the equity."};
  }
  const std::string whole = std::to_string(static_cast<int64_t>(round_half_even(score, 0)));
  // Here variance_cents is −actual: a positive amount for a high-score loss, and a negative amount
  // for the low-score win below. A score from 50 up to 75 always gives "neutral".
  if (score >= 75.0 && actual < 0)
    return {"ran bad", -actual,
            "Your stats say you played well (score " + whole +
                ") but the session was a loss. That's variance — keep making these decisions."};
  if (score < 50.0 && actual > 0)
    return {"ran good", -actual,
            "You won despite some stat leaks (score " + whole +
                "). Enjoy it, but don't let the result mask the areas to work on."};
  return {"neutral", 0,
          actual >= 0
              ? "Result and decision quality are broadly aligned."
              : "Result and decision quality are broadly aligned — a few stats to tighten."};
}

// The one-line verdict of a graded card whose `net` is money of `currency`.
std::string summary_of(std::string_view letter, std::string_view label, int64_t net,
                       std::string_view currency) {
  const std::string grade = "Grade " + std::string(letter);
  const std::string direction = net >= 0 ? "up" : "down";
  const std::string amount = abs_money(net, currency);
  if (label == "ran bad")
    return grade + " — played well, ran bad. " + direction + " " + amount +
           " but the decisions are sound.";
  if (label == "ran good")
    return grade + " — got lucky, " + direction + " " + amount +
           ". Lock in the study, don't chase the result.";
  // This is the neutral case, worded by whether the session ended up or down.
  if (net >= 0)
    return grade + " — solid session, " + direction + " " + amount +
           ". Decisions and results aligned.";
  return grade + " — " + direction + " " + amount + ". A few stats to tighten up next session.";
}

// The card of a session too small to grade.
ReportCard ungraded(const Session& session) {
  // The ungraded card keeps the session's own hands, net and win rate, but has no grades,
  // deviations or highlights.
  const std::string n = std::to_string(session.stats.hands);
  ReportCard card;
  card.grade = "—";
  card.skill_score = 0.0;
  card.variance_label = "neutral";
  card.variance_cents = 0;
  card.variance_note = "Only " + n + " hands — too few to grade fairly. Play " +
                       std::to_string(kReportCardMinHands) + "+ for a real report card.";
  card.hands = session.stats.hands;
  card.net_cents = session.net_cents;
  card.bb_per_100 = session.bb_per_100;
  card.summary = "Sample too small (" + n + " hands). Keep playing!";
  card.graded = false;
  return card;
}

}  // namespace

ReportCard build_report_card(const Session& session, HandList hands, std::string_view currency) {
  const PlayerStats& stats = session.stats;
  if (stats.hands < kReportCardMinHands) return ungraded(session);

  // With hands given, the table is chosen from them; with none, the 6-max table is used.
  const BandTable table = hands.empty() ? kSixmaxBaselines : baselines_for_hands(hands);
  std::vector<Deviation> deviations = find_deviations(stats, table);

  ReportCard card;
  double weighted_penalty = 0.0;
  card.stat_grades.reserve(table.size());
  for (const BandEntry& entry : table) {
    const Band& band = entry.band;
    // Deviations are matched to bands by display name. A band without a deviation gets a penalty
    // of 0 and the letter "A".
    const auto dev = std::find_if(deviations.begin(), deviations.end(),
                                  [&](const Deviation& d) { return d.stat == band.stat; });
    // Examples: a severity of 0.08 costs 0.024, which gives "A-"; a severity of 0.4 costs 0.4,
    // which gives "C".
    const double penalty = dev == deviations.end() ? 0.0 : penalty_of(dev->severity);
    const double weight = weight_of(entry.field);
    weighted_penalty += penalty * weight;
    card.stat_grades.push_back(StatGrade{
        band.stat, std::string(entry.field), stat_field_value(stats, entry.field), band.low,
        band.high, std::string(stat_letter(penalty)), penalty, weight, band.note});
  }
  // Example: VPIP penalty 0.4 × 0.20 plus PFR 0.024 × 0.15 sum to 0.0836, which gives a score of
  // 91.64 and "A". A large enough penalty sum is floored at 0.
  const double score = std::max(0.0, 100.0 - 100.0 * weighted_penalty);
  // The letter comes from the unrounded score, so 87.96 is graded "A-" while skill_score shows
  // 88.0.
  card.grade = std::string(overall_letter(score));
  card.skill_score = round_half_even(score, 1);
  // The cut to three happens only after every deviation has been used in the grades.
  if (deviations.size() > 3) deviations.resize(3);
  card.top_deviations = std::move(deviations);

  // The walk is made for the player of the session's statistics, with the same currency filter the
  // texts use.
  HandWalk walk = walk_hands(hands, stats.player, currency);
  // The luck check uses the unrounded score.
  Luck luck = judge_luck(walk, session.net_cents, score);
  card.variance_label = std::move(luck.label);
  card.variance_cents = luck.cents;
  card.variance_note = std::move(luck.note);
  card.biggest_win = std::move(walk.win);
  card.biggest_loss = std::move(walk.loss);
  card.hands = stats.hands;
  card.net_cents = session.net_cents;
  card.bb_per_100 = session.bb_per_100;
  card.summary = summary_of(card.grade, card.variance_label, session.net_cents, currency);
  card.graded = true;
  return card;
}

nlohmann::ordered_json to_json(const StatGrade& g) {
  return nlohmann::ordered_json{{"stat", g.stat},       {"attr", g.attr},     {"value", g.value},
                                {"low", g.low},         {"high", g.high},     {"grade", g.grade},
                                {"penalty", g.penalty}, {"weight", g.weight}, {"note", g.note}};
}

nlohmann::ordered_json to_json(const HandHighlight& h) {
  return nlohmann::ordered_json{
      {"hand_id", h.hand_id}, {"net_cents", h.net_cents}, {"description", h.description}};
}

nlohmann::ordered_json to_json(const Deviation& d) {
  return nlohmann::ordered_json{
      {"stat", d.stat},           {"value", d.value},       {"low", d.low},  {"high", d.high},
      {"direction", d.direction}, {"severity", d.severity}, {"note", d.note}};
}

nlohmann::ordered_json to_json(const ReportCard& c) {
  // With no grades or deviations these stay empty arrays, not null.
  nlohmann::ordered_json grades = nlohmann::ordered_json::array();
  for (const StatGrade& g : c.stat_grades) grades.push_back(to_json(g));
  nlohmann::ordered_json deviations = nlohmann::ordered_json::array();
  for (const Deviation& d : c.top_deviations) deviations.push_back(to_json(d));
  const auto highlight = [](const std::optional<HandHighlight>& h) {
    return h ? to_json(*h) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out;
  out["grade"] = c.grade;
  out["skill_score"] = c.skill_score;
  out["variance_label"] = c.variance_label;
  out["variance_cents"] = c.variance_cents;
  out["variance_note"] = c.variance_note;
  out["stat_grades"] = std::move(grades);
  out["top_deviations"] = std::move(deviations);
  out["biggest_win"] = highlight(c.biggest_win);
  out["biggest_loss"] = highlight(c.biggest_loss);
  out["hands"] = c.hands;
  out["net_cents"] = c.net_cents;
  out["bb_per_100"] = c.bb_per_100;
  out["summary"] = c.summary;
  out["graded"] = c.graded;
  return out;
}

}  // namespace feltwise
