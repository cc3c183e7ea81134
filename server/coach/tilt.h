// tilt: whether the hero's own play drifts over time, and whether a player at a live table is
// tilting right now.
//
// Two lenses split the hero's hands into a comparison group and a suspect group and compare
// the hero's statistics over the two: late in sessions against early (fatigue), and the ten
// hands after a loss of 20 big blinds or more against all the others (tilt). A lens reports
// only when both groups hold at least 40 hands and at least one compared statistic moved by
// 4 points or more in the loose direction. The live signal reads one session's hands of one
// player: a recent big loss together with a VPIP jump or a rise in aggression. An optional AI
// note (`annotate`) puts a report into one plain sentence.
//
// Hands are followed through time in the order of play of hand/play_order.h (hours without a
// leading zero are read as times; stamps that cannot be read come after those that can), and
// a hand lies within a session when its stamp lies between the session's first and last stamps
// by stamp_before.
//
// Threading: detection functions are pure and thread-safe (`detect` reads a large list on two
// threads); `annotate` blocks its thread until the AI answer or the time-out and may run on any
// number of threads at once.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/llm.h"
#include "hand/hand_list.h"
#include "stats/stats.h"

namespace feltwise {

// One statistic that shifted between the groups: its label ("VPIP", "FOLD TO CBET"), its
// value in the comparison and the suspect group and their difference (suspect minus
// comparison), each rounded to one decimal, and whether the shift is in the loose direction.
struct Drift {
  std::string stat;
  double baseline = 0.0;
  double shifted = 0.0;
  double delta = 0.0;
  bool looser = false;
  friend bool operator==(const Drift&, const Drift&) = default;
};

// One detected pattern: lens "late_session" or "post_loss", the sizes of the comparison and
// suspect groups, the drifts (largest shift first) and the AI note (empty unless attached).
struct TiltReport {
  std::string lens;
  int64_t baseline_hands = 0;
  int64_t shifted_hands = 0;
  std::vector<Drift> drifts;
  std::string note;
  friend bool operator==(const TiltReport&, const TiltReport&) = default;
};

// The live signal for one player: whether he is tilting, how sure the signal is (0 to 1; 0
// unless tilting) and the reasons found, in the order found (given even when not tilting).
struct LiveTilt {
  std::string player;
  bool tilting = false;
  double confidence = 0.0;
  std::vector<std::string> reasons;
  friend bool operator==(const LiveTilt&, const LiveTilt&) = default;
};

inline constexpr int64_t kTiltBigLossBb = 20;       // a hand lost by this much starts a window
inline constexpr size_t kPostLossWindow = 10;       // hands after a big loss that are post-loss
inline constexpr int64_t kTiltMinGroup = 40;        // hands each group of a lens needs
inline constexpr double kDriftThreshold = 4.0;      // smaller shifts (points) are ignored
inline constexpr size_t kMinSessionForThirds = 15;  // shorter sessions feed no thirds
inline constexpr int64_t kLiveBigLossBb = 25;       // a recent loss this big is a big loss
inline constexpr size_t kLiveRecentWindow = 12;     // the player's latest hands
inline constexpr size_t kLiveMinimum = 6;           // hands both live parts need

// The system prompt of the AI note.
extern const std::string_view kTiltNoteSystemPrompt;

// The reports found in the hero's hands of `hands`: the late-session report first, then the
// post-loss report, each only when found.
std::vector<TiltReport> detect(HandList hands, std::string_view hero);

// The "late_session" report: the first and last thirds of each session's block of at least
// 15 hands (the hero's hands stamped from the session's start to its end, in list order)
// against each other; nothing when either group is under 40 hands or no drift is looser.
std::optional<TiltReport> late_session_drift(HandList hands, std::string_view hero);

// The "post_loss" report: the hero's hands marked as one of the 10 that follow (in the order
// of play) a hand he lost 20 big blinds or more in, against the unmarked ones; nothing when
// either group is under 40 hands or no drift is looser.
std::optional<TiltReport> post_loss_drift(HandList hands, std::string_view hero);

// The live signal of `player` over `session_hands` (the current session at his table).
LiveTilt live_tilt_signal(HandList session_hands, std::string_view player);

// The AI note of `report` by `model` (the coach model when empty), or "" on any AI failure,
// whose cause `why` receives when not null. Throws std::system_error when the key file exists
// but cannot be read.
std::string annotate(const TiltReport& report, std::string_view model = "",
                     AiFailure* why = nullptr);

// The cached note's signature: each drift's label followed by its delta, joined by "|"
// (drift_signature of ai/ai_signatures.h over the report's drifts).
std::string drift_signature(const TiltReport& report);

// The drifts of `suspect` against `comparison`: each compared statistic whose unrounded shift
// is at least 4 points either way, largest rounded shift first, ties in the statistics' order.
std::vector<Drift> compare_groups(const PlayerStats& comparison, const PlayerStats& suspect);

// The user message of the AI note: the lens in words and the first four drifts.
std::string note_brief(const TiltReport& report);

// The chat request `annotate` sends for `report` and `model` (the coach model when empty).
ChatRequest note_request(const TiltReport& report, std::string_view model);

// The records' JSON forms, their fields in order.
nlohmann::ordered_json to_json(const Drift& drift);
nlohmann::ordered_json to_json(const TiltReport& report);
nlohmann::ordered_json to_json(const LiveTilt& live);

}  // namespace feltwise
