// Tests of the money ledger: invested, net and rake share on small hands with the awkward
// money moves (re-raising blinds, returned bets, walks, antes, rake rounding), saturation on
// absurd amounts, and the money balance of every generated and real hand: what the seats put
// in is the pot, and without a cash-out their nets add up to minus the rake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "generator.h"
#include "hand/parser.h"
#include "stats/ledger.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// A $0.01/$0.02 hand with Alice (seat 1, button), Bob (2), Carol (3) and Dave (4); `body`
// holds every line after the seats, the summary included.
std::string hand_text(std::string_view body) {
  std::string t =
      "PokerStars Hand #1: Hold'em No Limit ($0.01/$0.02 USD) - 2026/06/25 21:04:33 ET\n"
      "Table 'Wezen' 6-max Seat #1 is the button\n"
      "Seat 1: Alice ($10 in chips)\nSeat 2: Bob ($10 in chips)\n"
      "Seat 3: Carol ($10 in chips)\nSeat 4: Dave ($10 in chips)\n";
  t += body;
  return t;
}

Hand parse_one(std::string_view text) {
  std::vector<Hand> hands = parse_text(text);
  EXPECT_EQ(hands.size(), 1u);
  return hands.empty() ? Hand() : std::move(hands.front());
}

struct Money {
  const char* player;
  int64_t invested;
  int64_t net;
  int64_t rake_share;
};

struct LedgerCase {
  const char* name;
  const char* body;
  std::vector<Money> want;
};

const LedgerCase kLedgerCases[] = {
    {"a big blind re-raises, then folds to a shove: his raise counts from the blind already in",
     "Bob: posts small blind $0.01\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
     "Dave: raises $0.04 to $0.06\nAlice: folds\nBob: folds\n"
     "Carol: raises $0.12 to $0.18\nDave: raises $9.82 to $10 and is all-in\nCarol: folds\n"
     "Uncalled bet ($9.82) returned to Dave\nDave collected $0.37 from pot\n"
     "*** SUMMARY ***\nTotal pot $0.37 | Rake $0\n",
     {{"Carol", 18, -18, 0}, {"Dave", 18, 19, 0}, {"Bob", 1, -1, 0}, {"Alice", 0, 0, 0}}},
    {"a small blind completes, then re-raises: the call adds to his street wager",
     "Bob: posts small blind $0.01\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
     "Dave: folds\nAlice: folds\nBob: calls $0.01\nCarol: raises $0.06 to $0.08\n"
     "Bob: raises $0.16 to $0.24\nCarol: folds\nUncalled bet ($0.16) returned to Bob\n"
     "Bob collected $0.16 from pot\n*** SUMMARY ***\nTotal pot $0.16 | Rake $0\n",
     {{"Bob", 8, 8, 0}, {"Carol", 8, -8, 0}}},
    {"a big blind who folds loses exactly the blind",
     "Bob: posts small blind $0.01\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
     "Dave: raises $0.04 to $0.06\nAlice: folds\nBob: folds\nCarol: folds\n"
     "Uncalled bet ($0.04) returned to Dave\nDave collected $0.05 from pot\n"
     "*** SUMMARY ***\nTotal pot $0.05 | Rake $0\n",
     {{"Carol", 2, -2, 0}, {"Dave", 2, 3, 0}, {"Bob", 1, -1, 0}}},
    {"a walk: the big blind gets half his blind back and nets the small blind",
     "Bob: posts small blind $0.01\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
     "Dave: folds\nAlice: folds\nBob: folds\nUncalled bet ($0.01) returned to Carol\n"
     "Carol collected $0.02 from pot\n*** SUMMARY ***\nTotal pot $0.02 | Rake $0\n",
     {{"Carol", 1, 1, 0}, {"Bob", 1, -1, 0}}},
    {"an uncalled flop bet is returned in full; raises on later streets count from that street",
     "Bob: posts small blind $0.01\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
     "Dave: raises $0.04 to $0.06\nAlice: folds\nBob: folds\nCarol: calls $0.04\n"
     "*** FLOP *** [2c 7h Td]\nCarol: bets $0.10\nDave: raises $0.20 to $0.30\n"
     "Carol: raises $0.40 to $0.70\nDave: calls $0.40\n"
     "*** TURN *** [2c 7h Td] [Js]\nCarol: bets $0.50\nDave: folds\n"
     "Uncalled bet ($0.50) returned to Carol\nCarol collected $1.53 from pot\n"
     "*** SUMMARY ***\nTotal pot $1.53 | Rake $0\n",
     {{"Carol", 76, 77, 0}, {"Dave", 76, -76, 0}, {"Bob", 1, -1, 0}}},
    {"rake 10 shared over a 100-cent pot: 30 in pays (300 + 50) / 100 = 3; nothing in pays 0",
     "Carol: posts big blind $0.02\n*** HOLE CARDS ***\nDave: raises $0.28 to $0.30\n"
     "Alice: calls $0.30\nBob: folds\nCarol: calls $0.28\n*** FLOP *** [2c 7h Td]\n"
     "Carol: bets $0.05\nDave: calls $0.05\nAlice: folds\n*** TURN *** [2c 7h Td] [Js]\n"
     "Carol: checks\nDave: checks\n*** RIVER *** [2c 7h Td Js] [3d]\nCarol: checks\nDave: checks\n"
     "*** SHOW DOWN ***\nCarol: shows [Jh Jd] (three of a kind, Jacks)\nDave: mucks hand\n"
     "Carol collected $0.90 from pot\n*** SUMMARY ***\nTotal pot $1 | Rake $0.10\n",
     {{"Alice", 30, -30, 3}, {"Bob", 0, 0, 0}, {"Carol", 35, 55, 4}, {"Dave", 35, -35, 4}}},
    {"rake 3 over two players of 50: each share rounds half up to 2, together more than the rake",
     "Carol: posts big blind $0.02\n*** HOLE CARDS ***\nDave: raises $0.48 to $0.50\n"
     "Alice: folds\nBob: folds\nCarol: calls $0.48\n*** FLOP *** [2c 7h Td]\nCarol: checks\n"
     "Dave: checks\n*** TURN *** [2c 7h Td] [Js]\nCarol: checks\nDave: checks\n"
     "*** RIVER *** [2c 7h Td Js] [3d]\nCarol: checks\nDave: checks\n*** SHOW DOWN ***\n"
     "Carol: shows [Jh Jd] (three of a kind, Jacks)\nDave: mucks hand\n"
     "Carol collected $0.97 from pot\n*** SUMMARY ***\nTotal pot $1 | Rake $0.03\n",
     {{"Carol", 50, 47, 2}, {"Dave", 50, -50, 2}}},
    {"antes count in the total but not in the preflop wager; an ante alone pays a rake share",
     "Alice: posts the ante $0.05\nBob: posts the ante $0.05\nCarol: posts the ante $0.05\n"
     "Dave: posts the ante $0.05\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
     "Dave: raises $0.38 to $0.40\nAlice: folds\nBob: folds\nCarol: calls $0.38\n"
     "*** FLOP *** [2c 7h Td]\nCarol: checks\nDave: bets $0.20\nCarol: folds\n"
     "Uncalled bet ($0.20) returned to Dave\nDave collected $0.90 from pot\n"
     "*** SUMMARY ***\nTotal pot $1 | Rake $0.10\n",
     {{"Alice", 5, -5, 1}, {"Bob", 5, -5, 1}, {"Carol", 45, -45, 5}, {"Dave", 45, 45, 5}}},
};

TEST(Ledger, EdgeCases) {
  for (const LedgerCase& c : kLedgerCases) {
    SCOPED_TRACE(c.name);
    const Hand h = parse_one(hand_text(c.body));
    for (const Money& m : c.want) {
      SCOPED_TRACE(m.player);
      const Name p = Name::intern(m.player);
      EXPECT_EQ(invested_cents(h, p), m.invested);
      EXPECT_EQ(net_cents(h, p), m.net);
      EXPECT_EQ(rake_contribution_cents(h, p), m.rake_share);
    }
    // Every fixture balances: the seats put in the pot, and their nets lose only the rake.
    int64_t in = 0, nets = 0;
    for (const Seat& s : h.seats()) {
      in += invested_cents(h, s.player);
      nets += net_cents(h, s.player);
    }
    EXPECT_EQ(in, h.total_pot_cents());
    EXPECT_EQ(nets, -h.rake_cents());
  }
}

TEST(Ledger, PlayersOutsideTheHandAndTheHero) {
  const Hand h = parse_one(hand_text(
      "Bob: posts small blind $0.01\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
      "Dealt to Carol [Ah Kd]\nDave: raises $0.04 to $0.06\nAlice: folds\nBob: folds\n"
      "Carol: folds\nUncalled bet ($0.04) returned to Dave\nDave collected $0.04 from pot\n"
      "*** SUMMARY ***\nTotal pot $0.05 | Rake $0.01\n"));
  EXPECT_EQ(hero_net_cents(h), -2);  // Carol's hand
  const Name stranger = Name::intern("Stranger");
  EXPECT_EQ(invested_cents(h, stranger), 0);
  EXPECT_EQ(net_cents(h, stranger), 0);
  EXPECT_EQ(rake_contribution_cents(h, stranger), 0);

  // Without a "Dealt to" line the hand has no hero, who then has no money in it.
  const Hand anonymous = parse_one(
      hand_text("Bob: posts small blind $0.01\nCarol: posts big blind $0.02\n*** HOLE CARDS ***\n"
                "Dave: folds\nAlice: folds\nBob: folds\nUncalled bet ($0.01) returned to Carol\n"
                "Carol collected $0.02 from pot\n*** SUMMARY ***\nTotal pot $0.02 | Rake $0\n"));
  EXPECT_TRUE(anonymous.hero().empty());
  EXPECT_EQ(hero_net_cents(anonymous), 0);
}

TEST(Ledger, RakeShareCountsEverySeat) {
  // Shares against their definition: the rake times the player's part over the sum of
  // invested_cents over every seat, rounded half up.
  const auto expect_shares_by_definition = [](const Hand& h) {
    int64_t total = 0;
    for (const Seat& s : h.seats()) total += invested_cents(h, s.player);
    for (const Seat& s : h.seats()) {
      const int64_t mine = invested_cents(h, s.player);
      const int64_t want = mine > 0 ? (h.rake_cents() * mine + total / 2) / total : 0;
      EXPECT_EQ(rake_contribution_cents(h, s.player), want) << s.player.str();
    }
  };
  {
    SCOPED_TRACE("a name seated twice counts twice");
    const Hand h = parse_one(
        "PokerStars Hand #2: Hold'em No Limit ($0.01/$0.02 USD) - 2026/06/25 21:04:33 ET\n"
        "Table 'Wezen' 6-max Seat #1 is the button\n"
        "Seat 1: Alice ($10 in chips)\nSeat 2: Bob ($10 in chips)\nSeat 3: Alice ($10 in chips)\n"
        "Alice: posts small blind $0.10\nBob: posts big blind $0.20\n*** HOLE CARDS ***\n"
        "Alice: calls $0.10\nBob: checks\nBob collected $0.36 from pot\n"
        "*** SUMMARY ***\nTotal pot $0.40 | Rake $0.04\n");
    // Total 20 (Alice) × 2 + 20 (Bob) = 60: Alice pays (80 + 30) / 60 = 1, not (80 + 20) / 40 = 2.
    EXPECT_EQ(rake_contribution_cents(h, Name::intern("Alice")), 1);
    expect_shares_by_definition(h);
  }
  {
    SCOPED_TRACE("more seats than a table has");
    std::string text =
        "PokerStars Hand #3: Hold'em No Limit ($0.01/$0.02 USD) - 2026/06/25 21:04:33 ET\n"
        "Table 'Wezen' 6-max Seat #1 is the button\n";
    for (int i = 1; i <= 20; ++i) {
      const std::string p = std::to_string(i);
      text.append("Seat ").append(p).append(": P").append(p).append(" ($10 in chips)\n");
    }
    // Antes of 1, 2 or 3 cents: 41 in all.
    for (int i = 1; i <= 20; ++i) {
      text.append("P").append(std::to_string(i)).append(": posts the ante $0.0");
      text.append(std::to_string(1 + i % 3)).append("\n");
    }
    text += "P1: posts small blind $0.01\nP2: posts big blind $0.02\n*** HOLE CARDS ***\n";
    text +=
        "P3: raises $0.04 to $0.06\nP20: calls $0.06\nP2: raises $0.20 to $0.26\nP3: calls $0.20\n";
    text += "P20: folds\nP3 collected $0.87 from pot\n*** SUMMARY ***\nTotal pot $1 | Rake $0.13\n";
    const Hand h = parse_one(text);
    ASSERT_EQ(h.seats().size(), 20u);
    expect_shares_by_definition(h);
    EXPECT_GT(rake_contribution_cents(h, Name::intern("P20")), 0);
  }
}

TEST(Ledger, AbsurdAmountsSaturateInsteadOfOverflowing) {
  // Three bets of 5e18 cents each: the true total is beyond 64 bits. Such chips never add up,
  // so the hand is only ever read as one hand, not taken whole.
  const Hand h = *parse_hand(
      hand_text("*** HOLE CARDS ***\n*** FLOP *** [2c 7h Td]\nCarol: bets $50000000000000000\n"
                "*** TURN *** [2c 7h Td] [Js]\nCarol: bets $50000000000000000\n"
                "*** RIVER *** [2c 7h Td Js] [3d]\nCarol: bets $50000000000000000\n"
                "Dave collected $1 from pot\n*** SUMMARY ***\nTotal pot $1 | Rake $0.50\n"));
  const Name carol = Name::intern("Carol");
  EXPECT_EQ(invested_cents(h, carol), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(net_cents(h, carol), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(rake_contribution_cents(h, carol), 50);  // all the money in is hers
}

// ---- The money balance of whole hands ----

// Draw and stud games bet after every draw or card without the flop, turn and river markers,
// so the ledger sees all their betting as one preflop street; their raises cannot be read.
bool draw_or_stud(const Hand& h) {
  const std::string_view v = h.variant().str();
  for (std::string_view word : {"Draw", "Badugi", "Stud", "Razz"})
    if (v.find(word) != std::string_view::npos) return true;
  return false;
}

// What the balance checks saw.
struct Seen {
  int checked = 0, cash_outs = 0, raked = 0, incomplete = 0, draw = 0;
};

// Checks the money balance of hand `h`, parsed from `block`. Left out (and counted): hands
// whose text stops before the summary or that were cancelled (no pot, no collections, while
// the blinds already posted still count as put in), and draw or stud hands.
void check_balance(const Hand& h, std::string_view block, Seen& seen) {
  // A cash-out is paid beside the pot: the player's collection holds it, the pot does not.
  const bool cash_out = block.find(" cashed out the hand for ") != std::string_view::npos;
  const bool incomplete = block.find("*** SUMMARY ***") == std::string_view::npos ||
                          block.find("\nHand cancelled") != std::string_view::npos;
  const bool draw_game = draw_or_stud(h);
  seen.incomplete += incomplete;
  seen.draw += draw_game;
  if (incomplete || draw_game) return;
  SCOPED_TRACE("hand " + std::string(h.hand_id()));

  int64_t in = 0, nets = 0;
  for (const Seat& s : h.seats()) {
    in += invested_cents(h, s.player);
    nets += net_cents(h, s.player);
  }
  // Histories rewritten by Holdem Manager 1 state a total pot without the rake.
  const bool total_without_rake = h.total_pot_cents() + h.rake_cents() == in;
  if (!total_without_rake) {
    EXPECT_EQ(in, h.total_pot_cents());
  }
  if (cash_out) {
    ++seen.cash_outs;
  } else {
    EXPECT_EQ(nets, -h.rake_cents());
  }

  // Each share is the rounded proportion of the rake, so the shares stay within half a cent
  // per paying player of the rake, and none exceeds it.
  int64_t shares = 0, payers = 0;
  for (const Seat& s : h.seats()) {
    const int64_t mine = invested_cents(h, s.player);
    const int64_t share = rake_contribution_cents(h, s.player);
    EXPECT_GE(share, 0);
    EXPECT_LE(share, std::max<int64_t>(h.rake_cents(), 0));
    if (h.rake_cents() > 0 && mine > 0) {
      EXPECT_EQ(share, (h.rake_cents() * mine + in / 2) / in) << s.player.str();
      ++payers;
    }
    shares += share;
  }
  if (h.rake_cents() > 0) {
    ++seen.raked;
    EXPECT_LE(2 * std::abs(shares - h.rake_cents()), payers);
  }
  ++seen.checked;
}

TEST(Ledger, GeneratedHandsBalance) {
  gen::GenOptions options;
  options.seed = 23;
  options.hands = 40000;
  const std::string text = gen::generate_text(options);
  Seen seen;
  for (std::string_view block : split_hand_blocks(text)) {
    const std::optional<Hand> h = parse_hand(block);
    ASSERT_TRUE(h.has_value());
    check_balance(*h, block, seen);
    if (HasFailure()) return;  // one failing hand is enough to read
  }
  EXPECT_EQ(seen.checked, 40000);
  EXPECT_GT(seen.cash_outs, 20);  // cash-outs are common enough to be exercised
  EXPECT_GT(seen.raked, 10000);
}

TEST(Ledger, RealHandsBalance) {
  std::vector<fs::path> files;
  for (const auto& e :
       fs::recursive_directory_iterator(fs::path(FELTWISE_CORPUS_DIR) / "pokerstars"))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  ASSERT_GE(files.size(), 100u) << "corpus not found under " << FELTWISE_CORPUS_DIR;
  Seen seen;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    std::string storage;
    const std::string_view text = utf8::history_view(raw, storage);
    for (std::string_view block : split_hand_blocks(text))
      if (const std::optional<Hand> h = parse_hand(block)) check_balance(*h, block, seen);
  }
  // The corpus as found: its readable hands include cash-outs, hands cut off before their
  // summary, a cancelled hand and draw games; enough complete hands remain for the check to
  // mean something.
  EXPECT_GE(seen.checked, 15);
  EXPECT_GE(seen.cash_outs, 3);
  EXPECT_GE(seen.raked, 10);
  RecordProperty("checked", seen.checked);
  RecordProperty("skipped_incomplete", seen.incomplete);
  RecordProperty("skipped_draw", seen.draw);
}

}  // namespace
}  // namespace feltwise
