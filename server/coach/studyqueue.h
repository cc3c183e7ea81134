// studyqueue: the hands most worth studying, picked by fixed objective signals, and the AI's
// one-line note on why one of them is worth a review.
//
// Each hand is scored from the hero's side by six signals (big pot, big swing, hero all-in,
// showdown, aggression on several postflop streets, a preflop raising war); hands that score
// nothing are dropped and the rest are ranked best first. The AI never chooses which hands
// matter: `annotate` only writes a note for a candidate the score picked.
//
// Threading: pure functions of immutable hands; `annotate` blocks its thread until the answer
// or the time-out, shares no state and may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/llm.h"
#include "hand/hand_list.h"
#include "hand/model.h"

namespace feltwise {

// One hand of the study queue. `score` (at most 21), `pot_bb` and `net_bb` are rounded to one
// decimal, half to even; `reasons` follow the order of the signals; `board` is the hand's
// first board, empty before a flop.
struct Candidate {
  std::string hand_id;
  std::string played_at;
  double score = 0.0;
  std::vector<std::string> reasons;
  double pot_bb = 0.0;
  double net_bb = 0.0;
  std::vector<std::string> board;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// How many candidates build_candidates keeps when the caller names no limit.
inline constexpr int64_t kDefaultCandidateLimit = 20;

// The system prompt of the study note.
extern const std::string_view kStudyNoteSystemPrompt;

// The candidate of `hand` for its own hero, or nothing when the hero is not seated, the big
// blind is 0 or no signal holds.
std::optional<Candidate> score_hand(const Hand& hand);

// The candidates of `hands`, best (rounded) score first, equal scores in list order, at most
// `limit` of them (none for a limit of 0 or less). One pass over the hands; only the kept
// candidates are built in full.
std::vector<Candidate> build_candidates(HandList hands, int64_t limit = kDefaultCandidateLimit);

// The user message of the study note: the candidate's flags, pot, the hero's signed result
// and the board ("(no flop)" without one).
std::string study_brief(const Candidate& candidate);

// The AI's one-line note on `candidate`, written by `model` (the coach model when empty):
// student-facing, at most 80 output tokens, temperature 0.5, the 20-second time-out. "" on
// any AI failure, whose cause `why` receives when not null. Throws only std::system_error,
// when the key file cannot be read.
std::string annotate(const Candidate& candidate, std::string_view model = "",
                     AiFailure* why = nullptr);

// The JSON form of a candidate, its fields in order.
nlohmann::ordered_json to_json(const Candidate& candidate);

}  // namespace feltwise
