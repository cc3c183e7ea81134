// Tests of the hand model and its helpers: HandBuilder to Hand, copies, player and action
// look-ups, table positions, interned names, money amounts and UTF-8 handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/money.h"
#include "base/names.h"
#include "base/utf8.h"
#include "hand/model.h"
#include "hand/position.h"

namespace feltwise {
namespace {

// Every helper below builds names through this, and the expectations compare Names with ==, so
// they rely on equal texts interning to equal Names.
Name N(std::string_view text) { return Name::intern(text); }

// Each code becomes a Card straight from an interned Name, so any text is accepted here and kept
// exactly as written.
std::vector<Card> cards(std::initializer_list<const char*> codes) {
  std::vector<Card> out;
  for (const char* c : codes) out.push_back(N(c));
  return out;
}

// Turns names into plain strings so that a failed EXPECT_EQ against a string list prints readable
// texts.
std::vector<std::string> texts(std::span<const Name> names) { return {names.begin(), names.end()}; }

// Keeps the list's own order, so a comparison checks both the summed amounts and the order in
// which players first appeared.
std::vector<std::pair<std::string, int64_t>> entries(std::span<const PlayerAmount> map) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const PlayerAmount& e : map) out.emplace_back(std::string(e.player.str()), e.cents);
  return out;
}

// "street player type amount/to[ all-in]", one text per action.
std::vector<std::string> describe(std::span<const Action> actions) {
  std::vector<std::string> out;
  for (const Action& a : actions) {
    // For example, act(Street::FLOP, "Cy", ActionType::CALL, 68, 0, true) comes out as "flop Cy
    // call 68/0 all-in".
    std::string s = std::string(to_text(a.street)) + " " + std::string(a.player.str()) + " " +
                    std::string(to_text(a.type)) + " " + std::to_string(a.amount_cents) + "/" +
                    std::to_string(a.to_cents);
    if (a.all_in) s += " all-in";
    out.push_back(s);
  }
  return out;
}

// Amount, to-amount and all-in default to 0, 0 and false, so act(Street::SHOWDOWN, "Bob",
// ActionType::SHOW) describes as "showdown Bob show 0/0".
Action act(Street street, const char* player, ActionType type, int64_t amount = 0, int64_t to = 0,
           bool all_in = false) {
  Action a;
  a.street = street;
  a.player = N(player);
  a.type = type;
  a.amount_cents = amount;
  a.to_cents = to;
  a.all_in = all_in;
  return a;
}

// A builder with every field set, blinds and collections entered the way the parser does.
HandBuilder full_builder() {
  // A failing EXPECT_TRUE inside this helper is recorded against whichever test called it, so each
  // test that builds from it also checks add_amount.
  HandBuilder b;
  b.hand_id = "254412345678";
  b.variant = N("Hold'em No Limit");
  b.sb_cents = 2;
  b.bb_cents = 5;
  b.currency = N("USD");
  b.datetime_et = "2025/01/02 21:03:04 ET";
  b.table = N("Aludra III");
  b.max_seats = 6;
  b.button_seat = 4;
  b.seats = {{1, N("Bob"), 500}, {2, N("Ann Lee"), 1234}, {4, N("Cy"), 77}};
  b.hero = N("Ann Lee");
  b.hero_cards = cards({"Ah", "Kd"});
  // Bob posts the small blind and later a dead big blind: one entry, summed.
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, N("Bob"), 2));
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, N("Ann Lee"), 5));
  // This adds to Bob's existing entry, giving 2 + 5 = 7. expect_full_hand wants that single entry
  // still ahead of Ann Lee's 5.
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, N("Bob"), 5));
  EXPECT_TRUE(HandBuilder::add_amount(b.antes, N("Cy"), 1));
  // The actions cover every field describe prints: a raise with a to-amount, plain calls and a
  // bet, an all-in call, and a show with no amount.
  b.actions = {act(Street::PREFLOP, "Cy", ActionType::RAISE, 4, 9),
               act(Street::PREFLOP, "Bob", ActionType::CALL, 2),
               act(Street::FLOP, "Bob", ActionType::BET, 20),
               act(Street::FLOP, "Cy", ActionType::CALL, 68, 0, true),
               act(Street::SHOWDOWN, "Bob", ActionType::SHOW)};
  b.board = cards({"2c", "7d", "Ts", "Jh", "3s"});
  // The second board repeats the first three cards of the first. expect_full_hand checks that both
  // boards come back card for card.
  b.board2 = cards({"2c", "7d", "Ts", "Qh", "Qs"});
  b.run_twice = true;
  // Only flop and river are marked. The expectations check that turn and preflop stay absent, so
  // the set is kept exactly rather than filled in between.
  b.streets_dealt.insert(Street::FLOP);
  b.streets_dealt.insert(Street::RIVER);
  HandBuilder::add_member(b.showdown_players, N("Cy"));
  HandBuilder::add_member(b.showdown_players, N("Bob"));
  // Cy is added a second time. expect_full_hand wants {"Cy", "Bob"}: one entry per player, in the
  // order each was first added.
  HandBuilder::add_member(b.showdown_players, N("Cy"));
  HandBuilder::add_member(b.all_in_players, N("Cy"));
  HandBuilder::add_member(b.all_in_players, N("Cy"));
  // Bob shows twice (the later line wins), Cy once in between.
  b.set_shown_cards(N("Bob"), cards({"9c", "9d"}));
  b.set_shown_cards(N("Cy"), cards({"Qc", "Jc"}));
  b.set_shown_cards(N("Bob"), cards({"8c"}));
  // Cy's three entries must sum into one entry of 100 + 25 + 3 = 128, which stays ahead of Bob's
  // 50.
  EXPECT_TRUE(HandBuilder::add_amount(b.collected_cents, N("Cy"), 100));  // main pot
  EXPECT_TRUE(HandBuilder::add_amount(b.collected_cents, N("Bob"), 50));
  EXPECT_TRUE(HandBuilder::add_amount(b.collected_cents, N("Cy"), 25));  // side pot
  EXPECT_TRUE(HandBuilder::add_amount(b.collected_cents, N("Cy"), 3));   // cashed out
  EXPECT_TRUE(HandBuilder::add_amount(b.returned_cents, N("Ann Lee"), 40));
  // The total pot and rake are set directly. They agree with the collected 128 + 50 plus rake 3 =
  // 181, but the tests only check that they come back unchanged.
  b.total_pot_cents = 181;
  b.rake_cents = 3;
  return b;
}

// This is the reference check for full_builder. The tests call it after copying, moving, assigning
// and changing the builder, so a pass shows the hand kept its own data.
void expect_full_hand(const Hand& h) {
  EXPECT_EQ(h.hand_id(), "254412345678");
  EXPECT_EQ(h.variant(), "Hold'em No Limit");
  EXPECT_EQ(h.sb_cents(), 2);
  EXPECT_EQ(h.bb_cents(), 5);
  EXPECT_EQ(h.currency(), "USD");
  EXPECT_EQ(h.datetime_et(), "2025/01/02 21:03:04 ET");
  EXPECT_EQ(h.table(), "Aludra III");
  EXPECT_EQ(h.max_seats(), 6);
  EXPECT_EQ(h.button_seat(), 4);
  ASSERT_EQ(h.seats().size(), 3u);
  // The seats keep the order they were given in, so index 1 is Ann Lee on seat 2 and index 2 is Cy
  // on seat 4.
  EXPECT_EQ(h.seats()[1].seat_no, 2);
  EXPECT_EQ(h.seats()[1].player, "Ann Lee");
  EXPECT_EQ(h.seats()[1].stack_cents, 1234);
  EXPECT_EQ(h.seats()[2].seat_no, 4);
  EXPECT_EQ(h.seats()[2].stack_cents, 77);
  EXPECT_EQ(h.hero(), "Ann Lee");
  EXPECT_EQ(texts(h.hero_cards()), (std::vector<std::string>{"Ah", "Kd"}));
  using E = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(entries(h.posts()), (E{{"Bob", 7}, {"Ann Lee", 5}}));
  EXPECT_EQ(entries(h.antes()), (E{{"Cy", 1}}));
  EXPECT_EQ(
      describe(h.actions()),
      (std::vector<std::string>{"preflop Cy raise 4/9", "preflop Bob call 2/0", "flop Bob bet 20/0",
                                "flop Cy call 68/0 all-in", "showdown Bob show 0/0"}));
  EXPECT_EQ(texts(h.board()), (std::vector<std::string>{"2c", "7d", "Ts", "Jh", "3s"}));
  EXPECT_EQ(texts(h.board2()), (std::vector<std::string>{"2c", "7d", "Ts", "Qh", "Qs"}));
  EXPECT_TRUE(h.run_twice());
  EXPECT_TRUE(h.streets_dealt().contains(Street::FLOP));
  EXPECT_FALSE(h.streets_dealt().contains(Street::TURN));
  EXPECT_TRUE(h.streets_dealt().contains(Street::RIVER));
  EXPECT_FALSE(h.streets_dealt().contains(Street::PREFLOP));
  EXPECT_EQ(texts(h.showdown_players()), (std::vector<std::string>{"Cy", "Bob"}));
  EXPECT_EQ(texts(h.all_in_players()), (std::vector<std::string>{"Cy"}));
  const std::vector<ShownCards> shown = h.shown_cards();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].player, "Bob");  // keeps its first place after the replacement
  EXPECT_EQ(texts(shown[0].cards), (std::vector<std::string>{"8c"}));
  EXPECT_EQ(shown[1].player, "Cy");
  EXPECT_EQ(texts(shown[1].cards), (std::vector<std::string>{"Qc", "Jc"}));
  // Looks up a single player's shown cards. A seated player who showed nothing gets an empty list
  // rather than an error.
  EXPECT_EQ(texts(h.shown_cards_of(N("Cy"))), (std::vector<std::string>{"Qc", "Jc"}));
  EXPECT_TRUE(h.shown_cards_of(N("Ann Lee")).empty());
  EXPECT_EQ(entries(h.collected_cents()), (E{{"Cy", 128}, {"Bob", 50}}));
  EXPECT_EQ(entries(h.returned_cents()), (E{{"Ann Lee", 40}}));
  EXPECT_EQ(h.total_pot_cents(), 181);
  EXPECT_EQ(h.rake_cents(), 3);
}

// This is the empty baseline shared by a default Hand, a default builder's build and a cleared
// builder's build.
void expect_default_hand(const Hand& h) {
  EXPECT_EQ(h.hand_id(), "");
  EXPECT_TRUE(h.variant().empty());
  EXPECT_EQ(h.sb_cents(), 0);
  EXPECT_EQ(h.bb_cents(), 0);
  EXPECT_TRUE(h.currency().empty());
  EXPECT_EQ(h.datetime_et(), "");
  EXPECT_TRUE(h.table().empty());
  EXPECT_EQ(h.max_seats(), 0);
  EXPECT_EQ(h.button_seat(), 0);
  EXPECT_TRUE(h.seats().empty());
  EXPECT_TRUE(h.hero().empty());
  EXPECT_TRUE(h.hero_cards().empty());
  EXPECT_TRUE(h.posts().empty());
  EXPECT_TRUE(h.antes().empty());
  EXPECT_TRUE(h.actions().empty());
  EXPECT_TRUE(h.board().empty());
  EXPECT_TRUE(h.board2().empty());
  EXPECT_FALSE(h.run_twice());
  EXPECT_TRUE(h.streets_dealt().empty());
  EXPECT_TRUE(h.showdown_players().empty());
  EXPECT_TRUE(h.shown_cards().empty());
  EXPECT_TRUE(h.all_in_players().empty());
  EXPECT_TRUE(h.collected_cents().empty());
  EXPECT_TRUE(h.returned_cents().empty());
  EXPECT_EQ(h.total_pot_cents(), 0);
  EXPECT_EQ(h.rake_cents(), 0);
}

// ---- Hand and HandBuilder ----

TEST(HandModel, BuildKeepsEveryField) { expect_full_hand(full_builder().build()); }

TEST(HandModel, DefaultsAndClearedBuilderGiveAnEmptyHand) {
  expect_default_hand(Hand());
  expect_default_hand(HandBuilder().build());
  // Starting from a fully set builder shows that clear() resets every field, including the summed
  // maps and the shown-cards list.
  HandBuilder b = full_builder();
  b.clear();
  expect_default_hand(b.build());
  // A reused builder carries nothing over from the hand before.
  b.hand_id = "7";
  b.set_shown_cards(N("Dee"), cards({"As", "Ad"}));
  const Hand h = b.build();
  EXPECT_EQ(h.hand_id(), "7");
  ASSERT_EQ(h.shown_cards().size(), 1u);
  EXPECT_EQ(h.shown_cards()[0].player, "Dee");
  EXPECT_EQ(texts(h.shown_cards()[0].cards), (std::vector<std::string>{"As", "Ad"}));
}

// After build(), the builder's board, actions, posts, id and shown cards are changed. The already
// built hand must still match expect_full_hand.
TEST(HandModel, BuiltHandDoesNotShareTheBuildersLists) {
  HandBuilder b = full_builder();
  const Hand h = b.build();
  b.board[0] = N("Ac");
  b.actions.clear();
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, N("Bob"), 1000));
  b.hand_id = "1";
  b.set_shown_cards(N("Cy"), cards({"2d"}));
  expect_full_hand(h);
}

TEST(HandModel, AddAmountRefusesASumBeyondSixtyFourBits) {
  std::vector<PlayerAmount> map;
  const int64_t big = INT64_MAX - 5;
  ASSERT_TRUE(HandBuilder::add_amount(map, N("Bob"), big));
  // (INT64_MAX - 5) + 10 would pass INT64_MAX, so the call must return false and leave the entry
  // unchanged. Only then does adding 5 next land exactly on INT64_MAX.
  EXPECT_FALSE(HandBuilder::add_amount(map, N("Bob"), 10));
  EXPECT_TRUE(HandBuilder::add_amount(map, N("Bob"), 5));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map[0].cents, INT64_MAX);
}

TEST(HandModel, CopiesAreDeepAndIndependent) {
  // The original is held in an optional so that it can be overwritten and then destroyed with
  // reset(). This proves the copies point into none of its storage.
  std::optional<Hand> original = full_builder().build();
  Hand copy = *original;
  // Different data pointers show that the copy owns its own action list and id text rather than
  // sharing buffers with the original.
  EXPECT_NE(copy.actions().data(), original->actions().data());
  EXPECT_NE(copy.hand_id().data(), original->hand_id().data());

  Hand assigned = HandBuilder().build();
  // Copy-assigning over a hand that already holds a different hand must replace its contents
  // completely.
  assigned = *original;
  // Overwrite the original with a different hand, then drop it: the copies are untouched.
  HandBuilder other;
  other.hand_id = "99";
  other.board = cards({"5h"});
  *original = other.build();
  EXPECT_EQ(original->hand_id(), "99");
  original.reset();
  expect_full_hand(copy);
  expect_full_hand(assigned);

  // Move construction must carry over every field intact.
  Hand moved = std::move(copy);
  expect_full_hand(moved);

  // Assigning through a pointer makes this a self-assignment of the same object.
  const Hand* same = &assigned;
  assigned = *same;  // self-assignment keeps the hand
  expect_full_hand(assigned);
}

TEST(HandModel, StreetAndActionTypeTexts) {
  const char* streets[] = {"preflop", "flop", "turn", "river", "showdown"};
  // Index i pairs kAllStreets[i] with streets[i], so the literal list must follow kAllStreets'
  // order. Each text must also parse back to its value.
  for (size_t i = 0; i < std::size(kAllStreets); ++i) {
    EXPECT_EQ(to_text(kAllStreets[i]), streets[i]);
    EXPECT_EQ(street_from_text(streets[i]), kAllStreets[i]);
  }
  const char* types[] = {"post",  "fold", "check", "call",   "bet",
                         "raise", "show", "muck",  "collect"};
  // The action-type texts pair with kAllActionTypes by index in the same way, and each must
  // round-trip.
  for (size_t i = 0; i < std::size(kAllActionTypes); ++i) {
    EXPECT_EQ(to_text(kAllActionTypes[i]), types[i]);
    EXPECT_EQ(action_type_from_text(types[i]), kAllActionTypes[i]);
  }
  // Parsing is exact: a capitalised, empty or plural text gives nullopt rather than a near match.
  EXPECT_EQ(street_from_text("Flop"), std::nullopt);
  EXPECT_EQ(street_from_text(""), std::nullopt);
  EXPECT_EQ(action_type_from_text("raises"), std::nullopt);
}

TEST(HandModel, CardFromText) {
  // Standard codes come from a fixed table; anything else is interned as written.
  for (const char* code : {"2c", "Ah", "Td", "As", "9s", "Kc"}) {
    EXPECT_EQ(card_from_text(code), N(code)) << code;
    EXPECT_EQ(card_from_text(code).str(), code);
  }
  // Non-standard codes are still interned as written: "10h" is not shortened, "ah" is not
  // upper-cased, and "Ax" with an unknown suit is kept as is.
  EXPECT_EQ(card_from_text("10h").str(), "10h");
  EXPECT_EQ(card_from_text("ah").str(), "ah");
  EXPECT_EQ(card_from_text("Ax").str(), "Ax");
  // An empty code gives the empty Name rather than failing.
  EXPECT_EQ(card_from_text(""), Name());
}

TEST(HandModel, PlayersAndActionsFor) {
  const Hand h = full_builder().build();
  // The expected order Bob, Ann Lee, Cy matches the seat list. A hand with no seats gives no
  // players.
  EXPECT_EQ(texts(players(h)), (std::vector<std::string>{"Bob", "Ann Lee", "Cy"}));
  EXPECT_TRUE(players(Hand()).empty());

  // Without a street, all of Bob's actions across streets are returned in the order they were
  // entered.
  EXPECT_EQ(describe(actions_for(h, N("Bob"))),
            (std::vector<std::string>{"preflop Bob call 2/0", "flop Bob bet 20/0",
                                      "showdown Bob show 0/0"}));
  EXPECT_EQ(describe(actions_for(h, N("Cy"), Street::FLOP)),
            (std::vector<std::string>{"flop Cy call 68/0 all-in"}));
  EXPECT_EQ(describe(actions_for(h, N("Bob"), Street::PREFLOP)),
            (std::vector<std::string>{"preflop Bob call 2/0"}));
  // A street he did not act on, a seated player who never acted, a stranger.
  EXPECT_TRUE(actions_for(h, N("Cy"), Street::TURN).empty());
  EXPECT_TRUE(actions_for(h, N("Ann Lee")).empty());
  EXPECT_TRUE(actions_for(h, N("Nobody At All"), Street::FLOP).empty());
}

TEST(HandModel, MapAndSetLookups) {
  const Hand h = full_builder().build();
  // Bob's posts show the summed 2 + 5. A player with no entry gets 0 rather than an error.
  EXPECT_EQ(amount_of(h.posts(), N("Bob")), 7);
  EXPECT_EQ(amount_of(h.posts(), N("Cy")), 0);
  EXPECT_EQ(amount_of(h.collected_cents(), N("Cy")), 128);
  EXPECT_TRUE(contains(h.showdown_players(), N("Bob")));
  EXPECT_FALSE(contains(h.showdown_players(), N("Ann Lee")));
  EXPECT_FALSE(contains(h.all_in_players(), N("Bob")));
}

// ---- position_of ----

Hand table_of(const std::vector<int>& seat_numbers, int button) {
  // Each seat s gets the player "p" followed by s, with a stack of 100. max_seats keeps its
  // default, so labels here depend only on the seats present and the button.
  HandBuilder b;
  b.button_seat = button;
  for (int s : seat_numbers) b.seats.push_back({s, N("p" + std::to_string(s)), 100});
  return b.build();
}

// Looks a seat up through its player name, which is how position_of is keyed.
std::string pos(const Hand& h, int seat) {
  return std::string(position_of(h, N("p" + std::to_string(seat))));
}

// Labels by seat count, in walking order: first the seat after the button, last the button.
const std::vector<std::vector<std::string>> kLabels = {
    {},
    {"BTN"},
    {"BB", "BTN"},
    {"SB", "BB", "BTN"},
    {"SB", "BB", "UTG", "BTN"},
    {"SB", "BB", "UTG", "UTG1", "BTN"},
    {"SB", "BB", "EP", "MP", "CO", "BTN"},
    {"SB", "BB", "UTG", "UTG1", "MP", "MP1", "BTN"},
    {"SB", "BB", "UTG", "UTG1", "MP", "MP1", "LJ", "BTN"},
    {"SB", "BB", "UTG", "UTG1", "MP", "MP1", "LJ", "HJ", "BTN"},
    {"SB", "BB", "UTG", "UTG1", "MP", "MP1", "LJ", "HJ", "CO", "BTN"},
};

// Every table size from 1 to 10 is tried with the button on every seat, compared with the kLabels
// row for that size.
TEST(Position, EveryTableSizeAndButtonSeat) {
  for (int n = 1; n <= 10; ++n) {
    std::vector<int> seats;
    for (int s = 1; s <= n; ++s) seats.push_back(s);
    for (int button = 1; button <= n; ++button) {
      const Hand h = table_of(seats, button);
      for (int k = 0; k < n; ++k) {
        // For example, with n = 6 and button 6, k = 0 gives 6 % 6 + 1 = 1, the seat after the
        // button. k = 5 gives 11 % 6 + 1 = 6, the button itself, which takes the last label "BTN".
        const int seat = (button + k) % n + 1;  // k-th seat clockwise after the button
        EXPECT_EQ(pos(h, seat), kLabels[n][k])
            << n << " seats, button " << button << ", seat " << seat;
      }
    }
  }
}

TEST(Position, SeatNumbersWithGaps) {
  // Seats 1, 3, 4, 6, 8, 9, button 8: the walk is 9, 1, 3, 4, 6, 8.
  const Hand h = table_of({1, 3, 4, 6, 8, 9}, 8);
  // Six occupied seats take the six-handed labels from kLabels even though the seat numbers skip.
  const std::pair<int, const char*> want[] = {{9, "SB"}, {1, "BB"}, {3, "EP"},
                                              {4, "MP"}, {6, "CO"}, {8, "BTN"}};
  for (const auto& [seat, label] : want) EXPECT_EQ(pos(h, seat), label) << seat;
  // The seat list's own order does not matter: seats are walked by number.
  const Hand shuffled = table_of({6, 9, 1, 8, 4, 3}, 8);
  for (const auto& [seat, label] : want) EXPECT_EQ(pos(shuffled, seat), label) << seat;
}

// With nine possible seats but six occupied, the walk from button 2 is 3, 5, 7, 8, 9, 2. It gets
// the same labels as a full six-seat table, so only occupied seats count.
TEST(Position, SixSeatsUseTheSixHandedLabelsAtAnyTableSize) {
  HandBuilder b;
  b.max_seats = 9;
  b.button_seat = 2;
  for (int s : {2, 3, 5, 7, 8, 9}) b.seats.push_back({s, N("p" + std::to_string(s)), 100});
  const Hand h = b.build();
  EXPECT_EQ(pos(h, 3), "SB");
  EXPECT_EQ(pos(h, 5), "BB");
  EXPECT_EQ(pos(h, 7), "EP");
  EXPECT_EQ(pos(h, 8), "MP");
  EXPECT_EQ(pos(h, 9), "CO");
  EXPECT_EQ(pos(h, 2), "BTN");
}

// Both button placements are checked: the button is "BTN" and the only other seat is "BB", as in
// the two-seat row of kLabels.
TEST(Position, HeadsUpHasNoSmallBlind) {
  for (int button : {3, 7}) {
    const Hand h = table_of({3, 7}, button);
    const int other = button == 3 ? 7 : 3;
    EXPECT_EQ(pos(h, button), "BTN");
    EXPECT_EQ(pos(h, other), "BB");
  }
}

TEST(Position, NoLabelCases) {
  // The button on an empty seat, no table line (button 0), no seats at all.
  for (int button : {5, 0}) {
    const Hand h = table_of({1, 2, 3, 4}, button);
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(pos(h, s), "") << "button " << button;
  }
  // With no seats at all, even a name that would match gets the empty label.
  EXPECT_EQ(position_of(table_of({}, 1), N("p1")), "");
  // A player with no seat in the hand, and the empty name.
  const Hand h = table_of({1, 2, 3}, 1);
  EXPECT_EQ(position_of(h, N("p9")), "");
  EXPECT_EQ(position_of(h, Name()), "");
}

// With 11 and 12 seats, every seat past MP1 and before the last three repeats "MP2".
TEST(Position, MoreThanTenSeats) {
  // Extra middle seats are "MP2"; the three seats before the button stay LJ HJ CO.
  const std::vector<std::vector<std::string>> want = {
      {"SB", "BB", "UTG", "UTG1", "MP", "MP1", "MP2", "LJ", "HJ", "CO", "BTN"},
      {"SB", "BB", "UTG", "UTG1", "MP", "MP1", "MP2", "MP2", "LJ", "HJ", "CO", "BTN"},
  };
  for (const auto& labels : want) {
    const int n = static_cast<int>(labels.size());
    std::vector<int> seats;
    for (int s = 1; s <= n; ++s) seats.push_back(s);
    // The button is placed on the lowest and the highest seat number, so the walk wraps both ways.
    for (int button : {1, n}) {
      const Hand h = table_of(seats, button);
      for (int k = 0; k < n; ++k) {
        const int seat = (button + k) % n + 1;
        EXPECT_EQ(pos(h, seat), labels[k]) << n << " seats, button " << button;
      }
    }
  }
}

// ---- Name ----

TEST(Names, EqualTextsGiveEqualNames) {
  const Name a = N("Villain One");
  // A text assembled at run time must give the same Name as the literal.
  EXPECT_EQ(a, N(std::string("Villain ") + "One"));
  EXPECT_EQ(a.str(), "Villain One");
  EXPECT_FALSE(a == N("villain one"));
  // The default Name and the interned empty text are equal, and both count as empty.
  EXPECT_EQ(Name(), N(""));
  EXPECT_TRUE(N("").empty());
  EXPECT_FALSE(a.empty());
  // Texts with a NUL byte, non-ASCII bytes and a long text (stored apart from the small ones).
  const std::string nul("a\0b", 3);
  EXPECT_EQ(N(nul).str(), nul);
  // A NUL byte is kept as part of the text, so "a\0b" is not cut down to "a".
  EXPECT_NE(N(nul), N("a"));
  EXPECT_EQ(N("Jürgen 東京").str(), "Jürgen 東京");
  const std::string big(40000, 'x');
  EXPECT_EQ(N(big).str(), big);
  EXPECT_EQ(N(big), N(std::string(40000, 'x')));
  // The ordering compares bytes case-sensitively, so "Zed" sorts before "abe" because 'Z' is below
  // 'a' in ASCII.
  EXPECT_TRUE(NameTextLess()(N("Zed"), N("abe")));
  EXPECT_FALSE(NameTextLess()(N("abe"), N("Zed")));
}

TEST(Names, FindDoesNotAdd) {
  // The text must not be interned anywhere else in the test binary. Otherwise interning it below
  // would not grow the table by one.
  const std::string text = "never interned before: find-test";
  const size_t before = Name::table_size();
  EXPECT_EQ(Name::find(text), std::nullopt);
  EXPECT_EQ(Name::table_size(), before);
  const Name added = N(text);
  EXPECT_EQ(Name::table_size(), before + 1);
  EXPECT_EQ(Name::find(text), added);
  // find on the empty text gives the empty Name rather than nullopt.
  EXPECT_EQ(Name::find(""), Name());
}

TEST(Names, ConcurrentInterningAgrees) {
  // Enough distinct texts to fill more than one block of the table while other threads read.
  constexpr int kTexts = 20000;
  constexpr int kThreads = 4;
  std::vector<std::vector<uint32_t>> ids(kThreads, std::vector<uint32_t>(kTexts));
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ids, &mismatches] {
      // Each thread walks the texts in its own order.
      for (int k = 0; k < kTexts; ++k) {
        // Even-numbered threads walk forward and odd-numbered ones backward, so threads meet on
        // the same texts from both ends while the table grows.
        const int i = (t % 2 == 0) ? k : kTexts - 1 - k;
        const std::string text = "concurrent player " + std::to_string(i);
        const Name n = Name::intern(text);
        ids[t][i] = n.id();
        if (n.str() != text) ++mismatches[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  // Every thread must have received the same id for each text. Two ids for one text would mean an
  // insert race created a duplicate.
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ids[t], ids[0]) << "thread " << t;
  const std::set<uint32_t> distinct(ids[0].begin(), ids[0].end());
  // Ids must also be pairwise distinct, one per text.
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kTexts));
  // A sample of every 997th text checks that find returns the id the threads agreed on.
  for (int i = 0; i < kTexts; i += 997)
    EXPECT_EQ(Name::find("concurrent player " + std::to_string(i))->id(), ids[0][i]);
}

// ---- money ----

TEST(Money, ParseCents) {
  // The rejected runs cover signs, spaces, thousands separators, exponents and amounts beyond 64
  // bits. "92233720368547758.08" is one cent above the largest amount format_dollars prints for
  // INT64_MAX.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"1.48", 148},
      {"0.5", 50},
      {"3", 300},
      {".5", 50},
      {"2.", 200},
      {"0", 0},
      {"0.07", 7},
      {"007.10", 710},
      {"1234567.89", 123456789},
      {"0.125", 12},  // 12.5 in doubles: the half goes to the even 12
      {"0.135", 14},  // 13.5 after the product's rounding: up to the even 14
      {"0.999", 100},
      {"1.005", 100},  // 100.49999999999999 in doubles
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"", std::nullopt},
      {"1a", std::nullopt},
      {"a1", std::nullopt},
      {"$1", std::nullopt},
      {"1,000", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1e5", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"92233720368547758.08", std::nullopt},
      {"123456789012345678901234567890.5", std::nullopt},
  };
  for (const auto& [run, want] : cases) EXPECT_EQ(parse_cents(run), want) << '"' << run << '"';
}

TEST(Money, ParseCentsFollowsTheDoubleRuleForLongRuns) {
  // Any valid run gives nearbyint(double(run) * 100); runs of 14 or more integer digits lose
  // exactness in doubles, and the result must still be the double's.
  const char* runs[] = {"12345678901.23",     "1234567890123.45", "12345678901234.56",
                        "999999999999999.99", "999999999999999",  "123456789012345.67",
                        "1234567890123456.7", "0.00000000000001", "2.675",
                        "45035996273704.97",  "45035996273704.95"};
  for (const char* run : runs) {
    // The reference is the double parsed by strtod, times 100, rounded to nearest with nearbyint
    // under the default rounding mode.
    const double want = std::nearbyint(std::strtod(run, nullptr) * 100.0);
    // This keeps the reference inside int64_t range before the cast, since converting an
    // out-of-range double is undefined.
    ASSERT_LT(std::fabs(want), 9.2e18) << run;
    EXPECT_EQ(parse_cents(run), static_cast<int64_t>(want)) << run;
  }
}

TEST(Money, RoundHalfEven) {
  struct Case {
    double value;
    int decimals;
    double want;
  };
  const Case cases[] = {
      {0.125, 2, 0.12}, {0.375, 2, 0.38},   {2.675, 2, 2.67},     {0.5, 0, 0.0},
      {1.5, 0, 2.0},    {2.5, 0, 2.0},      {-1.5, 0, -2.0},      {-2.5, 0, -2.0},
      {0.25, 1, 0.2},   {0.35, 1, 0.3},     {33.333333, 1, 33.3}, {66.66666, 1, 66.7},
      {12.0, 2, 12.0},  {-0.125, 2, -0.12}, {1e17, 2, 1e17},
  };
  for (const Case& c : cases)
    EXPECT_EQ(round_half_even(c.value, c.decimals), c.want) << c.value << " to " << c.decimals;
  // NaN and infinity pass through unchanged rather than being turned into a number.
  EXPECT_TRUE(std::isnan(round_half_even(std::nan(""), 1)));
  EXPECT_EQ(round_half_even(std::numeric_limits<double>::infinity(), 1),
            std::numeric_limits<double>::infinity());
}

// The quick path of round_half_even must agree with rounding the printed exact value, also
// next to halves, on both signs and on values that round to zero.
TEST(Money, RoundHalfEvenAgreesWithExactDecimalRounding) {
  // printf with a precision rounds the double's exact binary value. Parsing that text back gives
  // the reference for round_half_even. The buffer is ample for the magnitudes generated here.
  const auto exact = [](double value, int decimals) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return std::strtod(buf, nullptr);
  };
  // A fixed seed makes every run draw the same values, so a failure can be reproduced.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int64_t> whole(-2000000, 2000000);
  std::uniform_int_distribution<int> nudge(-3, 3);
  for (int i = 0; i < 300000; ++i) {
    const int decimals = i % 4;
    // Multiples of a half unit of the last place, moved a few ulps either way, and ratios
    // such as the statistics produce.
    double value = static_cast<double>(whole(rng)) / (2.0 * std::pow(10.0, decimals + 1));
    // Each value is then moved by up to three ulps in one direction, to hit values just below and
    // just above those halves.
    for (int n = nudge(rng); n != 0; n += n > 0 ? -1 : 1)
      value = std::nextafter(value, n > 0 ? INFINITY : -INFINITY);
    // Every third value is replaced by a ratio divided by 7, whose decimal expansion never ends.
    if (i % 3 == 0) value = 100.0 * static_cast<double>(whole(rng) % 1000) / 7.0;
    const double got = round_half_even(value, decimals);
    const double want = exact(value, decimals);
    ASSERT_EQ(got, want) << std::hexfloat << value << " to " << decimals;
    // == treats -0.0 and 0.0 as equal, so the sign is checked separately. For example, a small
    // negative value rounded to zero must stay -0.0, as "-0.00" parses back.
    ASSERT_EQ(std::signbit(got), std::signbit(want)) << value << " to " << decimals;
  }
}

TEST(Money, FormatDollars) {
  const std::pair<int64_t, const char*> cases[] = {
      {12345, "123.45"},
      {-5, "-0.05"},
      {0, "0.00"},
      {100, "1.00"},
      {7, "0.07"},
      {-100, "-1.00"},
      {std::numeric_limits<int64_t>::max(), "92233720368547758.07"},
      {std::numeric_limits<int64_t>::min(), "-92233720368547758.08"},
  };
  // INT64_MIN must print its full magnitude even though its negation does not fit in int64_t.
  for (const auto& [cents, want] : cases) EXPECT_EQ(format_dollars(cents), want) << cents;
  // The signed form adds "+" to zero and positive amounts only.
  for (const auto& [cents, want] : cases) {
    EXPECT_EQ(format_signed_dollars(cents), (cents >= 0 ? "+" : "") + std::string(want)) << cents;
  }
}

TEST(Money, FormatMoneyWritesTheCurrencysSignOrWord) {
  const struct {
    int64_t cents;
    const char* currency;
    const char* want;
  } cases[] = {
      {1250, "USD", "$12.50"},
      {-300, "USD", "-$3.00"},
      {1250, "EUR", "\u20ac12.50"},
      {-5, "EUR", "-\u20ac0.05"},
      {0, "GBP", "\u00a30.00"},
      {99, "CNY", "CNY 0.99"},
      {-99, "CNY", "-CNY 0.99"},
      {1250, "", "$12.50"},
      {std::numeric_limits<int64_t>::min(), "EUR", "-\u20ac92233720368547758.08"},
  };
  // The minus sign goes before the currency sign, and a code without a sign is written as the word
  // plus a space. An empty currency formats as dollars, matching currency_word("").
  for (const auto& c : cases) EXPECT_EQ(format_money(c.cents, c.currency), c.want) << c.cents;
  EXPECT_EQ(currency_word(""), "USD");
  EXPECT_EQ(currency_word("EUR"), "EUR");
}

// ---- utf8 ----

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(Utf8, RepairedReplacesEachMaximalInvalidSubpart) {
  const std::string ascii17(17, 'a');  // long enough to cross the 8-byte ASCII skipping
  // A cut-short but otherwise well-formed prefix becomes one U+FFFD. A byte that no valid sequence
  // can contain at that point becomes its own U+FFFD, which is why E0 80 80 gives three
  // replacements.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"é € 😀 東京", "é € 😀 東京"},
      {"\x80", kFFFD},                        // Windows-1252 euro sign
      {"Caf\xE9 ok", "Caf" + kFFFD + " ok"},  // Latin-1 é
      {ascii17 + "\x92" + "bbbbbbbbb", ascii17 + kFFFD + "bbbbbbbbb"},
      {"\xE2\x82", kFFFD},  // truncated euro at the end: one subpart
      {"\xE2\x82"
       "A",
       kFFFD + "A"},            // cut short by an ASCII byte
      {"\xF0\x9F\x98", kFFFD},  // truncated emoji at the end
      {"x\xF0\x9F\x98"
       "y",
       "x" + kFFFD + "y"},
      {"\xE0\x80\x80", kFFFD + kFFFD + kFFFD},  // overlong: the lead byte alone is invalid
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},  // surrogate
      {"\xC0\xAF", kFFFD + kFFFD},              // never-valid lead byte
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // above U+10FFFF
      {"\xF5", kFFFD},
      {"\xC3\xA9\xC3", "é" + kFFFD},
      {"\xE2\x82\xE2\x82\xAC", kFFFD + "€"},  // broken sequence, then a good one
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(utf8::repaired(in), want) << testing::PrintToString(in);
    // is_valid must be true exactly when repairing leaves the text unchanged.
    EXPECT_EQ(utf8::is_valid(in), in == want) << testing::PrintToString(in);
  }
}

TEST(Utf8, ValidViewCopiesOnlyWhenNeeded) {
  std::string storage;
  const std::string good = "Seat 1: Jürgen";
  // Valid input comes back as the same bytes, not a copy, and storage stays empty.
  EXPECT_EQ(utf8::valid_view(good, storage).data(), good.data());
  EXPECT_TRUE(storage.empty());
  const std::string bad = "Seat 1: J\xFCrgen";
  // Invalid input comes back repaired, with the Latin-1 byte replaced by U+FFFD.
  EXPECT_EQ(utf8::valid_view(bad, storage), "Seat 1: J" + kFFFD + "rgen");
}

TEST(Utf8, CodePoints) {
  // The text is 1 + 2 + 3 + 4 = 10 bytes but four code points.
  const std::string text = "aé€😀";
  EXPECT_EQ(utf8::count_code_points(text), 4u);
  EXPECT_EQ(utf8::first_code_points(text, 0), "");
  // first_code_points counts code points, so 2 keeps "aé", which is 3 bytes. Asking for more than
  // there are returns the whole text.
  EXPECT_EQ(utf8::first_code_points(text, 2), "aé");
  EXPECT_EQ(utf8::first_code_points(text, 3), "aé€");
  EXPECT_EQ(utf8::first_code_points(text, 10), text);
}

TEST(Utf8, TrimAndIsBlank) {
  const std::string nbsp = "\xC2\xA0", ideo = "\xE3\x80\x80", nel = "\xC2\x85";
  // Trimming removes Unicode spaces at both ends: no-break space, ideographic space, U+001C to
  // U+001F, NEL, U+2000 and U+202F. A zero-width space and inner spaces are kept.
  const std::pair<std::string, std::string> trims[] = {
      {"", ""},
      {" \t x y \r\n", "x y"},
      {nbsp + "Hero" + nbsp, "Hero"},
      {ideo + "東京" + ideo, "東京"},
      {"\x1c\x1f" + nel + "a", "a"},
      {"\xE2\x80\x80"
       "a"
       "\xE2\x80\xAF",
       "a"},  // U+2000 and U+202F
      {"é", "é"},
      {"a\xE2\x80\x8B", "a\xE2\x80\x8B"},  // a zero-width space is not whitespace
      {"a" + nbsp + "b", "a" + nbsp + "b"},
  };
  for (const auto& [in, want] : trims)
    EXPECT_EQ(utf8::trim(in), want) << testing::PrintToString(in);

  EXPECT_TRUE(utf8::is_blank(""));
  EXPECT_TRUE(utf8::is_blank(" \t\r\n\v\f"));
  // A text made only of Unicode spaces, including the line separator U+2028, counts as blank.
  EXPECT_TRUE(utf8::is_blank(nbsp + ideo + "\xE2\x80\xA8"));
  EXPECT_FALSE(utf8::is_blank(nbsp + "x"));
  EXPECT_FALSE(utf8::is_blank("\xE2\x80\x8B"));
  EXPECT_FALSE(utf8::is_blank("\xE3\x80"));  // a truncated U+3000 is no blank
}

TEST(Utf8, LineBreakLength) {
  // CR LF counts as one two-byte break, but LF CR and CR CR stop after the first byte. 0x1C to
  // 0x1E count as breaks while 0x1F, tab and space do not. NEL counts 2 bytes, U+2028 and U+2029
  // count 3, and a truncated sequence counts 0.
  const std::pair<std::string, size_t> cases[] = {
      {"\r\nx", 2},
      {"\r", 1},
      {"\rx", 1},
      {"\r\r", 1},
      {"\n", 1},
      {"\n\r", 1},
      {"\v", 1},
      {"\f", 1},
      {"\x1c", 1},
      {"\x1e", 1},
      {"\x1f", 0},
      {"\t", 0},
      {" ", 0},
      {"x", 0},
      {"\xC2\x85", 2},
      {"\xC2\xA0", 0},
      {"\xE2\x80\xA8", 3},
      {"\xE2\x80\xA9", 3},
      {"\xE2\x80\xAF", 0},
      {"\xE2\x80", 0},
      {"\xC2", 0},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(utf8::line_break_length(text, 0), want) << testing::PrintToString(text);
  // Away from the start of the text.
  const std::string lines = "ab\r\ncd\xE2\x80\xA8";
  EXPECT_EQ(utf8::line_break_length(lines, 2), 2u);
  EXPECT_EQ(utf8::line_break_length(lines, 3), 1u);
  EXPECT_EQ(utf8::line_break_length(lines, 6), 3u);
}

}  // namespace
}  // namespace feltwise
