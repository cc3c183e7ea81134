// Tests of the player detail profile, the notebook's hand digests and the replay object, on
// small hands written as hand-history text, and the replay of the real histories' hands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/json_text.h"
#include "corpus_hands.h"
#include "hand/parser.h"
#include "stats/notebook.h"
#include "stats/playerdetail.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

using json = nlohmann::ordered_json;

// Hands at a three-seat table: Ann (seat 1, small blind), Ben (2, big blind) and
// Cat (3, button) with $10 each; Cat posts an ante of $0.02. `body` follows the hole-cards
// marker.
std::string hand_text(std::string_view id, std::string_view body) {
  return "PokerStars Hand #" + std::string(id) +
         ": Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:04:33 ET\n"
         "Table 'Wezen' 6-max Seat #3 is the button\n"
         "Seat 1: Ann ($10 in chips)\nSeat 2: Ben ($10 in chips)\nSeat 3: Cat ($10 in chips)\n"
         "Ann: posts small blind $0.05\nBen: posts big blind $0.10\nCat: posts the ante $0.02\n"
         "*** HOLE CARDS ***\nDealt to Ann [Ah Kd]\n" +
         std::string(body) + "*** SUMMARY ***\nTotal pot $1 | Rake $0\n\n\n";
}

// Two hands: in the first Ben only bets and raises on the river (after checking the flop and
// turn), in the second Ben checks and folds the turn. The first ends with a show down.
std::vector<Hand> two_hands() {
  const std::string first = hand_text(
      "1",
      "Cat: calls $0.10\nAnn: calls $0.05\nBen: checks\n*** FLOP *** [2c 7d Th]\nAnn: checks\n"
      "Ben: checks\nCat: checks\n*** TURN *** [2c 7d Th] [Jc]\nAnn: checks\nBen: checks\n"
      "Cat: checks\n*** RIVER *** [2c 7d Th Jc] [3s]\nAnn: checks\nBen: bets $0.20\nCat: raises "
      "$0.40 to $0.60\n"
      "Ann: folds\nBen: raises $1 to $1.60\nCat: calls $1\n*** SHOW DOWN ***\n"
      "Ben: shows [Tc Td] (three of a kind, Tens)\nCat: mucks hand\nBen collected $3.52 from "
      "pot\n");
  const std::string second = hand_text(
      "2",
      "Cat: folds\nAnn: raises $0.20 to $0.30\nBen: calls $0.20\n*** FLOP *** [2c 7d Th]\n"
      "Ben: checks\nAnn: bets $0.30\nBen: calls $0.30\n*** TURN *** [2c 7d Th] [Jc]\nBen: checks\n"
      "Ann: bets $0.60\nBen: folds\nUncalled bet ($0.60) returned to Ann\nAnn collected $1.22 from "
      "pot\n");
  std::vector<Hand> hands = parse_text(first + second);
  EXPECT_EQ(hands.size(), 2u);
  return hands;
}

TEST(PlayerDetail, StreetCountsAndAggression) {
  const std::vector<Hand> hands = two_hands();
  const std::vector<const Hand*> refs = hand_refs(hands);
  const json d = player_detail(refs, "Ben");
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"player", "overall", "by_position", "by_street", "steals"}));
  EXPECT_EQ(d["overall"]["hands"], 2);
  const json& river = d["by_street"]["river"];
  EXPECT_EQ(river["bets"], 1);
  EXPECT_EQ(river["raises"], 1);
  EXPECT_TRUE(river["agg_factor"].is_null());
  EXPECT_EQ(river["agg_factor_inf"], true);
  EXPECT_EQ(river["agg_frequency"].get<double>(), 100.0);
  const json& turn = d["by_street"]["turn"];
  EXPECT_EQ(turn["checks"], 2);
  EXPECT_EQ(turn["folds"], 1);
  EXPECT_EQ(turn["actions"], 3);
  EXPECT_EQ(turn["agg_frequency"].get<double>(), 0.0);
  const json& flop = d["by_street"]["flop"];
  EXPECT_EQ(flop["calls"], 1);
  EXPECT_EQ(flop["agg_factor"].get<double>(), 0.0);  // calls but no aggression
  EXPECT_EQ(flop["agg_factor_inf"], false);
  EXPECT_TRUE(flop.contains("lines"));
  EXPECT_FALSE(d["by_street"]["preflop"].contains("lines"));
  EXPECT_EQ(flop["lines"]["cbet"]["opp"], 0);
  EXPECT_EQ(flop["lines"]["call_cbet"]["made"], 1);  // he called Ann's c-bet in hand 2
  // Ben is the big blind in both hands: one row.
  ASSERT_EQ(d["by_position"].size(), 1u);
  EXPECT_EQ(dump_json(d["by_position"][0]),
            R"({"position":"BB","hands":2,"vpip":50.0,"pfr":0.0,"three_bet":0.0,)"
            R"("three_bet_n":0,"three_bet_opp":1})");  // he could 3-bet Ann's raise
}

// The overall object carries, after its percentages, the counts they were made from, equal to
// the player's statistics record.
TEST(PlayerDetail, OverallCarriesTheCounts) {
  const std::vector<Hand> hands = two_hands();
  const std::vector<const Hand*> refs = hand_refs(hands);
  const json overall = player_detail(refs, "Ben")["overall"];
  const PlayerStats s = compute_player_stats(refs, "Ben");
  std::vector<std::string> keys;
  for (const auto& [k, v] : overall.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"hands",
                                            "vpip",
                                            "pfr",
                                            "three_bet",
                                            "cbet",
                                            "fold_to_cbet",
                                            "af",
                                            "wtsd",
                                            "wsd",
                                            "wwsf",
                                            "fold_to_3bet",
                                            "fold_to_3bet_opp",
                                            "bb_100",
                                            "cold_call",
                                            "cold_call_opp",
                                            "call_2bet",
                                            "call_2bet_opp",
                                            "squeeze",
                                            "squeeze_opp",
                                            "cold_4bet",
                                            "cold_4bet_opp",
                                            "vpip_n",
                                            "pfr_n",
                                            "three_bet_n",
                                            "three_bet_opp",
                                            "cbet_n",
                                            "cbet_opp",
                                            "fold_cbet_n",
                                            "fold_cbet_opp",
                                            "saw_flop_n",
                                            "showdown_n",
                                            "won_showdown_n",
                                            "wwsf_n",
                                            "fold_3bet_n",
                                            "cold_call_n",
                                            "call_2bet_n",
                                            "squeeze_n",
                                            "cold_4bet_n"}));
  const std::vector<std::tuple<const char*, int64_t>> counts = {
      {"vpip_n", s.vpip_n},
      {"pfr_n", s.pfr_n},
      {"three_bet_n", s.three_bet_n},
      {"three_bet_opp", s.three_bet_opp},
      {"cbet_n", s.cbet_n},
      {"cbet_opp", s.cbet_opp},
      {"fold_cbet_n", s.fold_cbet_n},
      {"fold_cbet_opp", s.fold_cbet_opp},
      {"saw_flop_n", s.saw_flop_n},
      {"showdown_n", s.showdown_n},
      {"won_showdown_n", s.won_showdown_n},
      {"wwsf_n", s.wwsf_n},
      {"fold_3bet_n", s.fold_3bet_n},
      {"cold_call_n", s.cold_call_n},
      {"call_2bet_n", s.call_2bet_n},
      {"squeeze_n", s.squeeze_n},
      {"cold_4bet_n", s.cold_4bet_n},
  };
  for (const auto& [key, value] : counts) EXPECT_EQ(overall[key].get<int64_t>(), value) << key;
  // Ben saw both flops, reached one show down and won it, and called Ann's flop c-bet.
  EXPECT_EQ(overall["saw_flop_n"], 2);
  EXPECT_EQ(overall["showdown_n"], 1);
  EXPECT_EQ(overall["won_showdown_n"], 1);
  EXPECT_EQ(overall["fold_cbet_opp"], 1);
  EXPECT_EQ(overall["vpip_n"], 1);
}

TEST(PlayerDetail, PlayerWithoutHands) {
  const std::vector<Hand> hands = two_hands();
  const std::vector<const Hand*> refs = hand_refs(hands);
  const json d = player_detail(refs, "Nobody");
  EXPECT_EQ(d["overall"]["hands"], 0);
  EXPECT_EQ(d["overall"]["vpip"].get<double>(), 0.0);
  EXPECT_TRUE(d["by_position"].empty());
  for (const char* street : {"preflop", "flop", "turn", "river"}) {
    const json& s = d["by_street"][street];
    EXPECT_EQ(s["actions"], 0) << street;
    EXPECT_EQ(s["agg_factor"].get<double>(), 0.0) << street;
    EXPECT_EQ(s["agg_factor_inf"], false) << street;
    EXPECT_EQ(s["agg_frequency"].get<double>(), 0.0) << street;
  }
  EXPECT_TRUE(d["by_street"]["river"]["lines"]["cbet"]["pct"].is_null());
  EXPECT_TRUE(d["steals"]["attempt_to_steal"]["pct"].is_null());
}

TEST(Notebook, DigestsAndReplay) {
  const std::vector<Hand> hands = two_hands();
  const std::vector<const Hand*> refs = hand_refs(hands);
  const std::vector<HandDigest> digests = player_hand_digests(refs, "Ben");
  ASSERT_EQ(digests.size(), 2u);
  EXPECT_EQ(
      dump_json(to_json(digests[1])),
      R"({"hand_id":"2","played_at":"2026/06/25 21:04:33 ET","table":"Wezen","player_cards":[],)"
      R"("hero_cards":["Ah","Kd"],"board":["2c","7d","Th","Jc"],"pot_cents":100,)"
      R"("player_net_cents":-60,"went_to_showdown":false})");
  EXPECT_TRUE(digests[0].went_to_showdown);
  EXPECT_TRUE(player_hand_digests(refs, "Nobody").empty());
  // The cards a player showed are his; one who mucked or never reached a show down has none.
  EXPECT_EQ(dump_json(to_json(digests[0])["player_cards"]), R"(["Tc","Td"])");
  EXPECT_TRUE(player_hand_digests(refs, "Cat")[0].player_cards.empty());
  EXPECT_TRUE(player_hand_digests(refs, "Ann")[0].player_cards.empty());

  // Hand 1 ran to the river: four streets, each with the board so far; the show down's lines
  // are in none of them. Blinds show in posted_cents, an ante does not.
  const json r = replay(hands[0]);
  ASSERT_EQ(r["streets"].size(), 4u);
  EXPECT_EQ(r["streets"][0]["board"].size(), 0u);
  EXPECT_EQ(r["streets"][1]["board"].size(), 3u);
  EXPECT_EQ(r["streets"][3]["board"], json({"2c", "7d", "Th", "Jc", "3s"}));
  EXPECT_EQ(r["streets"][3]["actions"].size(), 6u);
  EXPECT_EQ(dump_json(r["streets"][3]["actions"][2]),
            R"({"player":"Cat","type":"raise","amount_cents":40,"to_cents":60,"all_in":false})");
  EXPECT_EQ(dump_json(r["seats"]),
            R"([{"seat_no":1,"player":"Ann","stack_cents":1000,"posted_cents":5},)"
            R"({"seat_no":2,"player":"Ben","stack_cents":1000,"posted_cents":10},)"
            R"({"seat_no":3,"player":"Cat","stack_cents":1000,"posted_cents":0}])");
  EXPECT_EQ(r["showdown_players"], json({"Ben", "Cat"}));
  EXPECT_EQ(dump_json(r["collected_cents"]), R"({"Ben":352})");
  // The date, the stakes and the cards shown at the show down (Cat mucked).
  EXPECT_EQ(dump_json(r["datetime_et"]), R"("2026/06/25 21:04:33 ET")");
  EXPECT_EQ(std::make_tuple(r["sb_cents"], r["bb_cents"], r["currency"]),
            std::make_tuple(json(5), json(10), json("USD")));
  EXPECT_EQ(dump_json(r["shown_cards"]), R"({"Ben":["Tc","Td"]})");

  // A hand that ends preflop replays with one street.
  const std::vector<Hand> walk =
      parse_text(hand_text("3",
                           "Cat: folds\nAnn: folds\nUncalled bet ($0.05) returned to Ben\nBen "
                           "collected $0.12 from pot\n"));
  ASSERT_EQ(walk.size(), 1u);
  const json w = replay(walk[0]);
  ASSERT_EQ(w["streets"].size(), 1u);
  EXPECT_EQ(w["streets"][0]["street"], "preflop");
  EXPECT_EQ(dump_json(w["shown_cards"]), "{}");
  std::vector<std::string> keys;
  for (const auto& [k, v] : w.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "hand_id", "table", "bb_cents", "button_seat", "hero", "hero_cards", "seats",
                      "board", "streets", "collected_cents", "total_pot_cents", "showdown_players",
                      "datetime_et", "sb_cents", "currency", "shown_cards"}));
}

// Every real hand replays with each player who showed and all his cards (two of hold'em, four
// to six of Omaha) under "shown_cards", the last key, and the hero's cards in full.
TEST(Notebook, ReplayOfRealHandsShowsEveryShownHand) {
  const std::vector<Hand> hands = corpus_hands();
  ASSERT_FALSE(hands.empty());
  std::set<size_t> sizes;
  for (const Hand& h : hands) {
    const json r = replay(h);
    ASSERT_EQ(r.back(), r["shown_cards"]) << h.hand_id();
    json want = json::object();
    for (const ShownCards& s : h.shown_cards()) {
      json cards = json::array();
      for (const Card c : s.cards) cards.push_back(c.str());
      want[std::string(s.player.str())] = cards;
      sizes.insert(s.cards.size());
    }
    EXPECT_EQ(r["shown_cards"], want) << h.hand_id();
    EXPECT_EQ(r["hero_cards"].size(), h.hero_cards().size()) << h.hand_id();
  }
  for (const size_t n : {2u, 4u, 5u, 6u}) EXPECT_TRUE(sizes.contains(n)) << n << " cards shown";
}

}  // namespace
}  // namespace feltwise
