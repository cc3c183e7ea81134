// feltwise-cli equity: each hand's share of the pot over every run-out of a board, as the
// all-in curve computes it (exact up to 20000 run-outs, 8000 sampled boards with seed 0
// above).
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "hand_input.h"
#include "stats/equity.h"

namespace {

// Text printed to standard output on --help or -h, which ends the command with exit code 0 before
// any other argument is checked.
constexpr const char* kUsage =
    "usage: feltwise-cli equity HAND HAND... [--board CARDS]\n"
    "\n"
    "  HAND           two hole cards written together, such as AsKs (ranks 23456789TJQKA,\n"
    "                 suits cdhs); two or more hands\n"
    "  --board CARDS  the board so far: 0, 3, 4 or 5 cards written together, such as 2c7hTd\n"
    "\n"
    "Prints {\"board\": [cards], \"hands\": [{\"hand\", \"equity\"}...]}, each equity the hand's\n"
    "share of the pot from 0 to 1. Up to 20000 run-outs are all dealt; beyond that 8000\n"
    "boards are drawn at random, the same ones on every run.\n";

// Every bad-input path returns this result directly, so the command stops at the first error with
// exit code 2.
int fail(const std::string& message) {
  std::fprintf(stderr, "feltwise-cli equity: %s\n", message.c_str());
  return 2;
}

// The cards of `text`, two characters each; nothing when a code is not a standard card.
std::optional<std::vector<feltwise::Card>> cards_of(std::string_view text) {
  // Odd lengths fail here, before the text is cut into pairs. Empty text gives an empty vector: a
  // board of 0 cards, but never a hand, which needs exactly 2. For example, "2c7hTd" gives three
  // cards.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<feltwise::Card> out;
  for (size_t i = 0; i < text.size(); i += 2) {
    // Each pair is checked with deck_index first, so only codes it accepts reach card_from_text.
    if (!feltwise::deck_index(text.substr(i, 2))) return std::nullopt;
    out.push_back(feltwise::card_from_text(text.substr(i, 2)));
  }
  return out;
}

}  // namespace

// Hands and --board may come in any order; the board is accepted as "--board CARDS" or
// "--board=CARDS".
int equity_command(int argc, char** argv) {
  std::vector<feltwise::PlayerCards> hands;
  std::vector<feltwise::Card> board;
  bool board_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--board" || arg.starts_with("--board=")) {
      if (board_given) return fail("--board given twice");
      std::string_view value;
      if (arg == "--board") {
        if (i + 1 >= argc) return fail("--board needs the board's cards, such as 2c7hTd");
        value = argv[++i];
      } else {
        // Skips the 8 characters of "--board=", so "--board=" alone gives an empty board.
        value = arg.substr(8);
      }
      const auto parsed = cards_of(value);
      if (!parsed) return fail("bad board '" + std::string(value) + "' (cards such as 2c7hTd)");
      if (parsed->size() == 1 || parsed->size() == 2 || parsed->size() > 5)
        return fail("a board has 0, 3, 4 or 5 cards, not " + std::to_string(parsed->size()));
      board = *parsed;
      board_given = true;
      continue;
    }
    // Runs after the --board test so that option is not taken as unknown; any other argument
    // starting with "-" cannot be a hand.
    if (arg.starts_with("-")) return fail("unknown option '" + std::string(arg) + "'");
    const auto parsed = cards_of(arg);
    if (!parsed || parsed->size() != 2)
      return fail("bad hand '" + std::string(arg) + "' (two cards such as AsKs)");
    // The argument text itself becomes the player's name, so each output "hand" repeats it as
    // typed.
    hands.push_back(feltwise::PlayerCards{feltwise::Name::intern(arg), *parsed});
  }
  // A board alone is not enough: fewer than two hands fails.
  if (hands.size() < 2) return fail("two or more hands needed (try --help)");

  std::vector<feltwise::PlayerEquity> shares;
  try {
    // Cards shared between hands or with the board are not checked above; equity reports them by
    // throwing.
    shares = feltwise::equity(hands, board);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());  // a card given twice
  }
  // ordered_json keeps "board" before "hands", as the usage text shows.
  nlohmann::ordered_json out = {{"board", nlohmann::ordered_json::array()},
                                {"hands", nlohmann::ordered_json::array()}};
  for (feltwise::Card c : board) out["board"].push_back(c.str());
  for (const feltwise::PlayerEquity& e : shares)
    out["hands"].push_back({{"hand", e.player.str()}, {"equity", e.share}});
  print_json(out);
  return 0;
}
