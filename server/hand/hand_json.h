// hand_json: a Hand as a readable JSON record: every field under its own name and in the
// record's order, seats and actions as objects, street and action types as their text values,
// maps as objects in first-entered order, and the three sets as arrays sorted by text.
//
// Pure; thread-safe.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <span>

#include "hand/model.h"
#include "hand/parser.h"

namespace feltwise {

// The readable JSON record of `hand`.
nlohmann::ordered_json hand_record_json(const Hand& hand);

// The texts of `cards` as a JSON array, in order ("As", "Td" …).
nlohmann::ordered_json cards_json(std::span<const Card> cards);

// The shown cards of `hand` as a JSON object: each player who showed to his cards' texts, in
// first-entered order (the record's "shown_cards").
nlohmann::ordered_json shown_cards_json(const Hand& hand);

// The hands not imported as a JSON object: each reason to its count, in the order the reasons
// first appeared (the import answers' "not_imported").
nlohmann::ordered_json skipped_hands_json(const SkippedHands& skipped);

}  // namespace feltwise
