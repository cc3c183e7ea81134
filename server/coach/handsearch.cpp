#include "coach/handsearch.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ai/llm.h"
#include "base/log.h"
#include "base/utf8.h"
#include "hand/position.h"
#include "stats/ledger.h"
#include "stats/primitives.h"

namespace feltwise {
namespace {

// The players of the preflop raises that the criteria read: the first three and the last.
struct PreflopRaisers {
  int count = 0;
  Name second, third, last;
};

// One pass over the preflop raise actions (bets are not raises: a preflop bet is no 3-bet).
PreflopRaisers preflop_raisers(const Hand& hand) {
  PreflopRaisers r;
  for (const Action& a : hand.actions()) {
    if (a.street != Street::PREFLOP || a.type != ActionType::RAISE) continue;
    ++r.count;
    if (r.count == 2) r.second = a.player;
    if (r.count == 3) r.third = a.player;
    r.last = a.player;
  }
  return r;
}

// Whether a set criterion disagrees with the computed property.
bool fails(const std::optional<bool>& want, bool have) { return want && *want != have; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `term` occurs in `text` (already lower-case), comparing `term` lower-cased.
bool contains_folded(std::string_view text, std::string_view term) {
  if (term.size() > text.size()) return false;
  for (size_t at = 0; at + term.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < term.size() && text[at + i] == ascii_lower(term[i])) ++i;
    if (i == term.size()) return true;
  }
  return false;
}

// Appends the lower-cased card codes of `cards`, joined by blanks, at `out`; returns the end.
char* append_cards(char* out, std::span<const Card> cards) {
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) *out++ = ' ';
    for (const char c : cards[i].str()) *out++ = ascii_lower(c);
  }
  return out;
}

// Whether every term occurs in "<board cards> <hero cards>", all lower-cased. The text is
// built on the stack unless the cards are unusually long.
bool terms_found(const Hand& hand, const std::vector<std::string>& terms) {
  if (terms.empty()) return true;
  size_t needed = 1;
  for (const Card c : hand.board()) needed += c.str().size() + 1;
  for (const Card c : hand.hero_cards()) needed += c.str().size() + 1;
  std::array<char, 256> local;
  std::string heap;
  char* start = local.data();
  if (needed > local.size()) {
    heap.resize(needed);
    start = heap.data();
  }
  char* end = append_cards(start, hand.board());
  *end++ = ' ';
  end = append_cards(end, hand.hero_cards());
  const std::string_view text(start, static_cast<size_t>(end - start));
  for (const std::string& term : terms)
    if (!contains_folded(text, term)) return false;
  return true;
}

constexpr const char* kBoolFields[] = {"hero_3bet_pf",   "hero_faced_3bet",  "hero_faced_4bet",
                                       "hero_cbet_flop", "went_to_showdown", "hero_won",
                                       "saw_flop"};

// The seven yes/no criteria of a (const or mutable) query in declaration order, matching
// kBoolFields.
template <typename Query>
auto bool_fields(Query& q) {
  return std::array{&q.hero_3bet_pf,     &q.hero_faced_3bet, &q.hero_faced_4bet, &q.hero_cbet_flop,
                    &q.went_to_showdown, &q.hero_won,        &q.saw_flop};
}

std::invalid_argument bad_field(std::string_view field, std::string_view want) {
  return std::invalid_argument("hand query field '" + std::string(field) + "' must be " +
                               std::string(want));
}

// A string array member of `object`, or empty when missing or null.
template <typename Json>
std::vector<std::string> read_strings(const Json& object, const char* field) {
  std::vector<std::string> out;
  const auto it = object.find(field);
  if (it == object.end() || it->is_null()) return out;
  if (!it->is_array()) throw bad_field(field, "an array of strings or null");
  for (const auto& item : *it) {
    if (!item.is_string()) throw bad_field(field, "an array of strings or null");
    out.push_back(item.template get<std::string>());
  }
  return out;
}

template <typename Json>
HandQuery read_query(const Json& object) {
  if (!object.is_object()) throw std::invalid_argument("hand query must be a JSON object");
  HandQuery q;
  for (std::string& p : read_strings(object, "positions")) q.positions.insert(std::move(p));
  const auto fields = bool_fields(q);
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto it = object.find(kBoolFields[i]);
    if (it == object.end() || it->is_null()) continue;
    if (!it->is_boolean()) throw bad_field(kBoolFields[i], "true, false or null");
    *fields[i] = it->template get<bool>();
  }
  if (const auto it = object.find("min_pot_bb"); it != object.end() && !it->is_null()) {
    if (!it->is_number()) throw bad_field("min_pot_bb", "a number or null");
    q.min_pot_bb = it->template get<double>();
  }
  q.text_terms = read_strings(object, "text_terms");
  return q;
}

// The instruction that asks the model for a query object, sent as it is.
constexpr std::string_view kSearchPrompt =
    "Convert a poker hand-search request into a JSON object with ONLY these optional keys "
    "(omit any that don't apply): positions (array of EP/MP/CO/BTN/SB/BB), hero_3bet_pf (bool), "
    "hero_faced_3bet (bool), hero_faced_4bet (bool), hero_cbet_flop (bool), went_to_showdown "
    "(bool), hero_won (bool), saw_flop (bool), min_pot_bb (number), text_terms (array of "
    "card/board strings like 'As','Kh'). Output ONLY the JSON object, no prose. "
    "'I' / 'me' = hero.";

const Logger& logger() { return get_logger("handsearch"); }

// The query object of a model's `reply`: the text from its first "{" to its last "}" read as a
// query object; nothing when the reply holds no "{" or when that text is not a usable query
// object (logged: the reply's first 80 characters, or the offending member). The model's answer
// is data only: an object with a member of the wrong type is dropped whole, not half-used.
std::optional<HandQuery> read_reply(std::string_view reply) {
  const size_t open = reply.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = reply.rfind('}');
  const std::string_view object_text = close == std::string_view::npos || close < open
                                           ? std::string_view()
                                           : reply.substr(open, close - open + 1);
  const nlohmann::json object = nlohmann::json::parse(object_text, nullptr, false);
  if (object.is_discarded()) {
    std::string storage;
    logger().warning(fmt::format("hand-search parse failed: {}",
                                 utf8::first_code_points(utf8::valid_view(reply, storage), 80)));
    return std::nullopt;
  }
  try {
    return read_query(object);
  } catch (const std::invalid_argument& e) {
    logger().warning(fmt::format("hand-search reply unusable: {}", e.what()));
    return std::nullopt;
  }
}

}  // namespace

bool HandQuery::is_empty() const { return *this == HandQuery(); }

// The criteria are checked cheapest first; the position, which walks the seats, comes last.
bool matches_query(const Hand& hand, const HandQuery& query) {
  const Name hero = hand.hero();
  if (query.min_pot_bb != 0.0 && hand.bb_cents() != 0 &&
      !(in_big_blinds(hand.total_pot_cents(), hand) >= query.min_pot_bb))
    return false;
  if (query.hero_won && fails(query.hero_won, won_money(hand, hero))) return false;
  if (query.went_to_showdown && fails(query.went_to_showdown, went_to_showdown(hand, hero)))
    return false;

  if (query.hero_3bet_pf || query.hero_faced_3bet || query.hero_faced_4bet ||
      query.hero_cbet_flop) {
    const PreflopRaisers r = preflop_raisers(hand);
    if (fails(query.hero_3bet_pf, r.count >= 2 && r.second == hero)) return false;
    if (query.hero_faced_3bet || query.hero_faced_4bet) {
      const bool seated = is_seated(hand, hero);
      if (fails(query.hero_faced_3bet, r.count >= 2 && r.second != hero && seated)) return false;
      if (fails(query.hero_faced_4bet, r.count >= 3 && r.third != hero && seated)) return false;
    }
    if (query.hero_cbet_flop) {
      const bool cbet = r.count >= 1 && r.last == hero && first_bettor(hand, Street::FLOP) == hero;
      if (fails(query.hero_cbet_flop, cbet)) return false;
    }
  }

  if (query.saw_flop && fails(query.saw_flop, saw_flop(hand, hero))) return false;
  if (!terms_found(hand, query.text_terms)) return false;
  return query.positions.empty() || query.positions.contains(position_of(hand, hero));
}

std::vector<const Hand*> search(HandList hands, std::string_view hero_text,
                                const HandQuery& query) {
  std::vector<const Hand*> out;
  const std::optional<Name> found = hero_text.empty() ? std::nullopt : Name::find(hero_text);
  if (!found) return out;
  const Name hero = *found;
  size_t first = 0;
  while (first < hands.size() && hands[first]->hero() != hero) ++first;
  if (first == hands.size()) return out;
  // One reservation instead of repeated growth (most of the cost of a broad search over a
  // million hands); a narrow result gives the unused room back.
  out.reserve(hands.size() - first);
  for (size_t i = first; i < hands.size(); ++i) {
    const Hand& h = *hands[i];
    if (h.hero() == hero && matches_query(h, query)) out.push_back(&h);
  }
  if (out.size() < out.capacity() / 4) out.shrink_to_fit();
  return out;
}

nlohmann::ordered_json to_json(const HandQuery& query) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["positions"] = nlohmann::ordered_json::array();
  for (const std::string& p : query.positions) out["positions"].push_back(p);
  const auto fields = bool_fields(query);
  for (size_t i = 0; i < fields.size(); ++i)
    out[kBoolFields[i]] = *fields[i] ? nlohmann::ordered_json(**fields[i]) : nullptr;
  out["min_pot_bb"] = query.min_pot_bb;
  out["text_terms"] = query.text_terms;
  return out;
}

HandQuery query_from_json(const nlohmann::json& object) { return read_query(object); }
HandQuery query_from_json(const nlohmann::ordered_json& object) { return read_query(object); }

HandQuery query_from_reply(std::string_view reply) {
  return read_reply(reply).value_or(HandQuery());
}

HandQuery query_from_text(std::string_view text, std::string_view model, AiFailure* why) {
  ChatRequest request;
  request.system = kSearchPrompt;
  request.message = text;
  request.model = model.empty() ? coach_model() : std::string(model);
  request.max_tokens = 200;
  request.temperature = 0.0;
  request.student_facing = false;
  AiFailure failure;
  const std::string reply = chat(request, &failure);
  std::optional<HandQuery> query;
  if (!failure.failed()) {
    query = read_reply(reply);
    if (!query) failure = {AiFailure::Kind::kBadResponse, request.model};
  }
  if (why != nullptr) *why = failure;
  return query.value_or(HandQuery());
}

}  // namespace feltwise
