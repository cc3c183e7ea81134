/*
 * Builds the two JSON views of hands: one compact HandDigest row for each hand a player is seated
 * in, and a street-by-street replay object for a single hand. player_hand_digests resolves the
 * screen name once, skips hands without that seat, and fills each digest from the hand's accessors
 * plus net_cents from the ledger. to_json writes a digest with its keys in field order. replay
 * walks one hand and emits its seats, its streets with the board shown so far and their actions,
 * its collections and its showdown players. Cards are written as text through card_texts
 * everywhere.
 */
#include "stats/notebook.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "hand/hand_json.h"
#include "stats/ledger.h"

namespace feltwise {

namespace {

std::vector<std::string> card_texts(std::span<const Card> cards) {
  std::vector<std::string> out;
  out.reserve(cards.size());
  for (const Card c : cards) out.emplace_back(c.str());
  return out;
}

// Every action is written with all five keys whatever its type, so each element of a street's
// "actions" array has the same shape.
nlohmann::ordered_json action_json(const Action& a) {
  return nlohmann::ordered_json{{"player", std::string(a.player.str())},
                                {"type", std::string(to_text(a.type))},
                                {"amount_cents", a.amount_cents},
                                {"to_cents", a.to_cents},
                                {"all_in", a.all_in}};
}

}  // namespace

std::vector<HandDigest> player_hand_digests(HandList hands, std::string_view player) {
  std::vector<HandDigest> out;
  const std::optional<Name> name = Name::find(player);
  if (!name || name->empty()) return out;
  for (const Hand* h : hands) {
    if (!is_seated(*h, *name)) continue;
    // player_cards comes from shown_cards_of, so it stays empty for a player who showed nothing.
    // hero_cards are always the hand's own hole cards, not the asked player's.
    out.push_back(HandDigest{
        std::string(h->hand_id()), std::string(h->datetime_et()), std::string(h->table().str()),
        card_texts(h->shown_cards_of(*name)), card_texts(h->hero_cards()), card_texts(h->board()),
        h->total_pot_cents(), net_cents(*h, *name), contains(h->showdown_players(), *name)});
  }
  return out;
}

nlohmann::ordered_json to_json(const HandDigest& d) {
  return nlohmann::ordered_json{{"hand_id", d.hand_id},
                                {"played_at", d.played_at},
                                {"table", d.table},
                                {"player_cards", d.player_cards},
                                {"hero_cards", d.hero_cards},
                                {"board", d.board},
                                {"pot_cents", d.pot_cents},
                                {"player_net_cents", d.player_net_cents},
                                {"went_to_showdown", d.went_to_showdown}};
}

nlohmann::ordered_json replay(const Hand& hand) {
  nlohmann::ordered_json r;
  r["hand_id"] = std::string(hand.hand_id());
  r["table"] = std::string(hand.table().str());
  r["bb_cents"] = hand.bb_cents();
  r["button_seat"] = hand.button_seat();
  r["hero"] = std::string(hand.hero().str());
  r["hero_cards"] = card_texts(hand.hero_cards());
  nlohmann::ordered_json seats = nlohmann::ordered_json::array();
  // posted_cents is looked up by name in hand.posts(), so a name seated twice reports the same
  // posted amount on each of its seats.
  for (const Seat& s : hand.seats())
    seats.push_back({{"seat_no", s.seat_no},
                     {"player", std::string(s.player.str())},
                     {"stack_cents", s.stack_cents},
                     {"posted_cents", amount_of(hand.posts(), s.player)}});
  r["seats"] = std::move(seats);
  const std::span<const Card> board = hand.board();
  r["board"] = card_texts(board);
  nlohmann::ordered_json streets = nlohmann::ordered_json::array();
  // Pairs each street with the number of board cards visible once it is dealt; SHOWDOWN is not
  // listed, so showdown actions appear under no street.
  constexpr std::pair<Street, size_t> kShown[] = {
      {Street::PREFLOP, 0}, {Street::FLOP, 3}, {Street::TURN, 4}, {Street::RIVER, 5}};
  for (const auto& [street, cards] : kShown) {
    if (street != Street::PREFLOP && !hand.streets_dealt().contains(street)) continue;
    nlohmann::ordered_json actions = nlohmann::ordered_json::array();
    for (const Action& a : hand.actions())
      if (a.street == street) actions.push_back(action_json(a));
    // The board prefix is capped at board.size(). For example, a dealt turn with only three
    // recorded board cards lists those three instead of asking first() for four.
    streets.push_back({{"street", std::string(to_text(street))},
                       {"board", card_texts(board.first(std::min(cards, board.size())))},
                       {"actions", std::move(actions)}});
  }
  r["streets"] = std::move(streets);
  // Starts as an explicit object so that a hand with no collections writes {} rather than null.
  nlohmann::ordered_json collected = nlohmann::ordered_json::object();
  for (const PlayerAmount& c : hand.collected_cents())
    collected[std::string(c.player.str())] = c.cents;
  r["collected_cents"] = std::move(collected);
  r["total_pot_cents"] = hand.total_pot_cents();
  std::vector<std::string> showdown;
  for (const Name p : hand.showdown_players()) showdown.emplace_back(p.str());
  // Sorted in byte order so the output does not depend on the order in which showdown_players
  // yields the names.
  std::sort(showdown.begin(), showdown.end());
  r["showdown_players"] = showdown;
  // The date, the stakes and the shown cards in the forms and under the keys of the hand's
  // record (hand/hand_json.h), after the keys above.
  r["datetime_et"] = std::string(hand.datetime_et());
  r["sb_cents"] = hand.sb_cents();
  r["currency"] = std::string(hand.currency().str());
  r["shown_cards"] = shown_cards_json(hand);
  return r;
}

}  // namespace feltwise
