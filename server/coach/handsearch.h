// handsearch: selection of the hero's hands by search criteria.
//
// A `HandQuery` holds criteria that are always about the hero of each hand (his position,
// his preflop raising, whether he c-bet, saw the flop, went to showdown or won, the pot size,
// and texts to find among the board and his cards). `matches_query` checks one hand against
// it and `search` runs it over a hand list; both are deterministic and keep no state. The
// query has a JSON object form for API answers, and can be read back from such an object
// (the shape an assistant model is asked to answer with for a plain-English request).
//
// Threading: pure functions of immutable values; thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/llm.h"
#include "hand/hand_list.h"

namespace feltwise {

// Search criteria. An unset yes/no criterion does not constrain; a set one must be met
// exactly (true requires the property, false requires its absence). Empty sets, empty lists
// and a zero `min_pot_bb` do not constrain either.
struct HandQuery {
  std::set<std::string, std::less<>> positions;  // the hero's position label is one of these
  std::optional<bool> hero_3bet_pf;              // the hero made the second preflop raise
  std::optional<bool> hero_faced_3bet;   // another seated player's raise was the second preflop
  std::optional<bool> hero_faced_4bet;   // another seated player's raise was the third preflop
  std::optional<bool> hero_cbet_flop;    // the hero, last preflop raiser, bet the flop first
  std::optional<bool> went_to_showdown;  // the hero showed or mucked at showdown
  std::optional<bool> hero_won;          // the hero collected more than nothing
  std::optional<bool> saw_flop;          // the flop came and the hero had not folded preflop
  double min_pot_bb = 0.0;               // the total pot is at least this many big blinds
  std::vector<std::string> text_terms;   // each occurs, ignoring case, in board + hero cards

  // Whether no field constrains (every hand of the hero matches).
  bool is_empty() const;
  friend bool operator==(const HandQuery&, const HandQuery&) = default;
};

// Whether `hand` meets every set criterion of `query`, judged for `hand.hero()`. A hand
// whose big blind is 0 ignores `min_pot_bb`. Allocates nothing for ordinary hands.
bool matches_query(const Hand& hand, const HandQuery& query);

// The hands of `hero` (those whose own hero he is) in `hands` that meet `query`, in input
// order; hands of other heroes and hands without a hero are skipped. One pass.
std::vector<const Hand*> search(HandList hands, std::string_view hero, const HandQuery& query);

// The query as an object with its ten fields under their own names, in declaration order:
// `positions` (sorted) and `text_terms` as arrays, unset yes/no criteria as null,
// `min_pot_bb` as a float.
nlohmann::ordered_json to_json(const HandQuery& query);

// The query an object describes: `positions` and `text_terms` from string arrays, the seven
// yes/no criteria from booleans, `min_pot_bb` from a number; a missing or null member keeps
// the field's default and unknown members are ignored. Throws std::invalid_argument naming
// the member when a member has the wrong type, or when `object` is not an object.
HandQuery query_from_json(const nlohmann::json& object);
HandQuery query_from_json(const nlohmann::ordered_json& object);

// The query a model's `reply` describes: the text from its first "{" to its last "}" read as
// a JSON object (no "{" reads as the empty object), then query_from_json. An empty reply gives
// the empty query. A reply that does not decode, or whose object holds a member of the wrong
// type, gives the empty query and logs one warning (the reply's first 80 characters, or the
// offending member).
HandQuery query_from_reply(std::string_view reply);

// The query a plain-English request `text` asks for: one chat call with the search prompt
// (not in the student-facing voice), `text` as the message, `model` or else coach_model(), at
// most 200 output tokens, temperature 0 and the default time-out; its reply read by
// query_from_reply. Any failure (no key, provider error, a reply without a usable query
// object) gives the empty query; when `why` is not null it receives the cause (a reply that
// is no query object is kBadResponse), or kind kNone when the request was understood. Blocks
// for the call.
HandQuery query_from_text(std::string_view text, std::string_view model = "",
                          AiFailure* why = nullptr);

}  // namespace feltwise
