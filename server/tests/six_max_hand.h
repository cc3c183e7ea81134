// six_max_hand: the small six-seat hand of the statistics tests, written as hand-history text.
//
// Ann (seat 1, small blind), Ben (2, big blind), Cat, Dan, Eve and Fox (6, button) sit with $10
// each at $0.05/$0.10; the caller writes the lines after the blinds (hole cards, actions,
// streets) and, if it needs them, the lines after the summary's pot line.
//
// Test-only; keeps no state.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "hand/parser.h"

namespace feltwise {

// The text of hand #`id`: the table, the seats and the blinds, then `body`, then a summary
// with a $1 pot and `summary`.
inline std::string six_max_text(std::string_view body, std::string_view summary = "",
                                std::string_view id = "5001") {
  std::string t = "PokerStars Hand #" + std::string(id) +
                  ": Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:04:33 ET\n"
                  "Table 'Wezen' 6-max Seat #6 is the button\n"
                  "Seat 1: Ann ($10 in chips)\nSeat 2: Ben ($10 in chips)\n"
                  "Seat 3: Cat ($10 in chips)\nSeat 4: Dan ($10 in chips)\n"
                  "Seat 5: Eve ($10 in chips)\nSeat 6: Fox ($10 in chips)\n"
                  "Ann: posts small blind $0.05\nBen: posts big blind $0.10\n*** HOLE CARDS ***\n";
  t += body;
  t += "*** SUMMARY ***\nTotal pot $1 | Rake $0\n";
  t += summary;
  return t;
}

// six_max_text parsed as one hand; a text that is not one fails the test (and gives an empty
// hand). Its betting lines, not its money, are under test: its chips need not add up, so it is
// read as one hand (parse_hand) rather than taken whole.
inline Hand six_max_hand(std::string_view body, std::string_view summary = "",
                         std::string_view id = "5001") {
  const std::string t = six_max_text(body, summary, id);
  std::optional<Hand> hand = parse_hand(t);
  EXPECT_TRUE(hand.has_value()) << t;
  return hand ? std::move(*hand) : Hand();
}

}  // namespace feltwise
