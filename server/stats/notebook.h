// notebook: the compact per-hand rows of a player's hand list, and the street-by-street form of
// one hand that the replayer steps through.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

// One hand of a player's hand list.
struct HandDigest {
  std::string hand_id;
  std::string played_at;  // the hand's datetime_et
  std::string table;
  std::vector<std::string> player_cards;  // the cards the player showed; empty when none
  std::vector<std::string> hero_cards;    // the hand's own hole cards
  std::vector<std::string> board;
  int64_t pot_cents = 0;          // the hand's total pot
  int64_t player_net_cents = 0;   // the player's net in the hand
  bool went_to_showdown = false;  // the player showed or mucked at showdown
  friend bool operator==(const HandDigest&, const HandDigest&) = default;
};

// One digest per hand `player` is seated in, in list order.
std::vector<HandDigest> player_hand_digests(HandList hands, std::string_view player);
// The digest's JSON form, its fields in order.
nlohmann::ordered_json to_json(const HandDigest& digest);

// The replay object of a hand: {"hand_id", "table", "bb_cents", "button_seat", "hero",
// "hero_cards", "seats", "board", "streets", "collected_cents", "total_pot_cents",
// "showdown_players", "datetime_et", "sb_cents", "currency", "shown_cards"}; the last four as
// in the hand's record (hand/hand_json.h). Streets: preflop always, then each dealt street,
// with the board so far and that street's actions; actions of the showdown are part of no
// street (the cards shown there are in "shown_cards").
nlohmann::ordered_json replay(const Hand& hand);

}  // namespace feltwise
