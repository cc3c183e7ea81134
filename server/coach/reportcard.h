// reportcard: the deterministic report card of one play session.
//
// The card grades how sound the hero's play was (his session statistics against the healthy
// bands of coach/baselines.h), not whether he won: an overall letter from a weighted skill score, a
// grade per statistic and the three worst deviations. Beside it stand a luck verdict ("ran
// bad", "ran good" or "neutral") from the hero's all-in equity, or from the statistics when
// there were too few all-ins, the session's biggest single win and loss and a one-line summary.
// Sessions of fewer than 20 hands get an ungraded card. No AI and no store are involved.
//
// Threading: immutable records and pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coach/baselines.h"
#include "hand/hand_list.h"
#include "stats/sessions.h"

namespace feltwise {

// The grade of one statistic against its band.
struct StatGrade {
  std::string stat;    // band display name ("VPIP" …)
  std::string attr;    // PlayerStats field name ("vpip_pct" …)
  double value = 0.0;  // the session value, unrounded
  double low = 0.0;
  double high = 0.0;
  std::string grade;     // "A", "A-", "B", "C", "D" or "F"
  double penalty = 0.0;  // 0 inside the band, up to 1
  double weight = 0.0;   // share of the skill score
  std::string note;      // the band's note
  friend bool operator==(const StatGrade&, const StatGrade&) = default;
};

// One hand singled out of the session.
struct HandHighlight {
  std::string hand_id;
  int64_t net_cents = 0;
  std::string description;  // "Won $12.50" / "Lost €3.00"
  friend bool operator==(const HandHighlight&, const HandHighlight&) = default;
};

struct ReportCard {
  std::string grade;           // "A+" … "F", or "—" when not graded
  double skill_score = 0.0;    // 0 to 100, one decimal
  std::string variance_label;  // "ran bad", "ran good" or "neutral"
  int64_t variance_cents = 0;  // how much better (+) or worse (−) the result deserved to be
  std::string variance_note;
  std::vector<StatGrade> stat_grades;     // one per band, table order; empty when not graded
  std::vector<Deviation> top_deviations;  // the three worst; empty when not graded
  std::optional<HandHighlight> biggest_win;
  std::optional<HandHighlight> biggest_loss;
  int64_t hands = 0;        // hands in the session's statistics
  int64_t net_cents = 0;    // the session's net
  double bb_per_100 = 0.0;  // the session's win rate
  std::string summary;
  bool graded = false;  // false when the sample was too small
};

// The hands a card needs before it is graded.
inline constexpr int64_t kReportCardMinHands = 20;

// The report card of `session` for the player of its statistics. `hands` are the session's
// hands as the caller selected them (in the caller's order); they choose the band table, and
// those of `currency`, the currency of the session's money, feed the all-in luck check and the
// highlights ("" takes every hand). The texts write money with that currency's sign ("" is
// USD). With no hands the card grades against the 6-max table, judges luck by the statistics
// and has no highlights.
ReportCard build_report_card(const Session& session, HandList hands = {},
                             std::string_view currency = "");

// The JSON forms, fields in record order (absent highlights are null).
nlohmann::ordered_json to_json(const StatGrade& grade);
nlohmann::ordered_json to_json(const HandHighlight& highlight);
nlohmann::ordered_json to_json(const Deviation& deviation);
nlohmann::ordered_json to_json(const ReportCard& card);

}  // namespace feltwise
