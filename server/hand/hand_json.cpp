/*
 * Turns a parsed Hand into an ordered JSON record whose key order is fixed by the order of
 * assignments in hand_record_json. Small helpers turn amount maps into objects keyed by player
 * name, name sets into arrays sorted by text, and card lists into arrays of card codes.
 * hand_record_json calls these helpers field by field, while skipped_hands_json turns a parse's
 * skip counts into an object.
 */
#include "hand/hand_json.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace feltwise {
namespace {

using json = nlohmann::ordered_json;

// Each player name becomes a key; ordered_json keeps the keys in the map's entry order.
json amounts_json(std::span<const PlayerAmount> map) {
  json out = json::object();
  for (const PlayerAmount& e : map) out[std::string(e.player.str())] = e.cents;
  return out;
}

// Sorting by text makes the array independent of the order the names were added, so {"Zed","Amy"}
// gives ["Amy","Zed"].
json sorted_names_json(std::span<const Name> set) {
  std::vector<std::string_view> names(set.begin(), set.end());
  std::sort(names.begin(), names.end());
  json out = json::array();
  for (std::string_view n : names) out.push_back(n);
  return out;
}

}  // namespace

json cards_json(std::span<const Card> cards) {
  json out = json::array();
  for (Card c : cards) out.push_back(c.str());
  return out;
}

json shown_cards_json(const Hand& hand) {
  json out = json::object();
  for (const ShownCards& e : hand.shown_cards())
    out[std::string(e.player.str())] = cards_json(e.cards);
  return out;
}

json hand_record_json(const Hand& h) {
  json seats = json::array();
  for (const Seat& s : h.seats())
    seats.push_back(
        json{{"seat_no", s.seat_no}, {"player", s.player.str()}, {"stack_cents", s.stack_cents}});
  json actions = json::array();
  for (const Action& a : h.actions()) {
    actions.push_back(json{{"street", to_text(a.street)},
                           {"player", a.player.str()},
                           {"type", to_text(a.type)},
                           {"amount_cents", a.amount_cents},
                           {"to_cents", a.to_cents},
                           {"all_in", a.all_in}});
  }
  // Streets are gathered in kAllStreets order and then sorted by their text, so the array is
  // alphabetical rather than in order of play.
  std::vector<std::string_view> streets;
  for (Street s : kAllStreets)
    if (h.streets_dealt().contains(s)) streets.push_back(to_text(s));
  std::sort(streets.begin(), streets.end());

  // The order of these assignments is the record's field order, because ordered_json keeps keys in
  // insertion order.
  json out = json::object();
  out["hand_id"] = h.hand_id();
  out["variant"] = h.variant().str();
  out["sb_cents"] = h.sb_cents();
  out["bb_cents"] = h.bb_cents();
  out["currency"] = h.currency().str();
  out["datetime_et"] = h.datetime_et();
  out["table"] = h.table().str();
  out["max_seats"] = h.max_seats();
  out["button_seat"] = h.button_seat();
  out["seats"] = std::move(seats);
  out["hero"] = h.hero().str();
  out["hero_cards"] = cards_json(h.hero_cards());
  out["posts"] = amounts_json(h.posts());
  out["antes"] = amounts_json(h.antes());
  out["actions"] = std::move(actions);
  out["board"] = cards_json(h.board());
  out["board2"] = cards_json(h.board2());
  out["run_twice"] = h.run_twice();
  out["streets_dealt"] = streets;
  out["showdown_players"] = sorted_names_json(h.showdown_players());
  out["shown_cards"] = shown_cards_json(h);
  out["all_in_players"] = sorted_names_json(h.all_in_players());
  out["collected_cents"] = amounts_json(h.collected_cents());
  out["returned_cents"] = amounts_json(h.returned_cents());
  out["total_pot_cents"] = h.total_pot_cents();
  out["rake_cents"] = h.rake_cents();
  return out;
}

json skipped_hands_json(const SkippedHands& skipped) {
  json out = json::object();
  // Each skip reason becomes a key holding its count, in the order the entries list them.
  for (const SkippedHands::Entry& e : skipped.entries()) out[e.first] = e.second;
  return out;
}

}  // namespace feltwise
