// feltwise-cli stats, opponents and detail: a player's statistics, every opponent's, and a
// player's full profile, as JSON.
#include <charconv>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "hand_input.h"
#include "stats/playerdetail.h"
#include "stats/stats.h"

namespace {

int fail(std::string_view command, const std::string& message) {
  std::fprintf(stderr, "feltwise-cli %.*s: %s\n", static_cast<int>(command.size()), command.data(),
               message.c_str());
  return 2;
}

// An option of a command and what takes its value: an error text, or "".
struct Option {
  std::string_view name;
  std::function<std::string(const std::string&)> take;
};

// Takes the value of --currency into `currency`.
Option currency_option(std::string& currency) {
  return {"--currency", [&currency](const std::string& v) -> std::string {
            if (v.empty()) return "--currency needs a currency code";
            currency = v;
            return "";
          }};
}

// Reads the command line of `command`: "--help", the `options` and the hand source. Returns
// the exit code to end with (0 after the usage, 2 after a printed error), or nothing to go on.
std::optional<int> read_args(std::string_view command, const std::string& usage, int argc,
                             char** argv, const std::vector<Option>& options, HandSource& source) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
    bool taken = false;
    for (const Option& option : options) {
      bool missing = false;
      if (std::optional<std::string> v = option_value(argc, argv, i, option.name, missing)) {
        const std::string error =
            missing ? std::string(option.name) + " needs a value" : option.take(*v);
        if (!error.empty()) return fail(command, error);
        taken = true;
        break;
      }
    }
    if (taken) continue;
    std::string error;
    if (!take_source_arg(argc, argv, i, source, error))
      return fail(command, "unknown option '" + std::string(arg) + "' (try --help)");
    if (!error.empty()) return fail(command, error);
  }
  return std::nullopt;
}

// What a player command prints of the player's hands, their money counted under the scope.
using PlayerReport = nlohmann::ordered_json (*)(feltwise::HandList, std::string_view,
                                                feltwise::MoneyScope);

// Runs a command of the form "COMMAND --player NAME [--currency CODE] [--db PATH | FILE...]":
// reads the command line, loads the hands, checks that the player sits in one of them and
// prints `report` of the hands (of the currency, when one is given) for him.
int player_command(std::string_view command, const std::string& usage, int argc, char** argv,
                   PlayerReport report) {
  std::optional<std::string> player;
  std::string currency;
  HandSource source;
  const Option player_option = {"--player", [&](const std::string& v) -> std::string {
                                  if (v.empty()) return "--player needs a name";
                                  player = v;
                                  return "";
                                }};
  if (std::optional<int> done =
          read_args(command, usage, argc, argv, {player_option, currency_option(currency)}, source))
    return *done;
  if (!player) return fail(command, "--player NAME is required (try --help)");
  std::string error;
  const std::optional<std::vector<feltwise::Hand>> hands = load_source(source, error);
  if (!hands) return fail(command, error);
  if (const std::string unknown = unknown_player(feltwise::hand_refs(*hands), *player);
      !unknown.empty())
    return fail(command, unknown);
  const CountedHands counted = in_currency(*hands, currency);
  print_json(report(counted.hands, *player, counted.money));
  return 0;
}

nlohmann::ordered_json stats_report(feltwise::HandList hands, std::string_view player,
                                    feltwise::MoneyScope money) {
  return feltwise::to_json(feltwise::compute_player_stats(hands, player, money));
}

// The detail sums no money: the scope has chosen its hands already.
nlohmann::ordered_json detail_report(feltwise::HandList hands, std::string_view player,
                                     feltwise::MoneyScope) {
  return feltwise::player_detail(hands, player);
}

}  // namespace

int stats_command(int argc, char** argv) {
  static const std::string usage =
      std::string(
          "usage: feltwise-cli stats --player NAME [--currency CODE] [--db PATH | FILE|FOLDER...]\n"
          "\n"
          "Prints the player's statistics over the hands as one JSON object.\n"
          "  --player NAME    the screen name, as stored (a name seated in no hand is an "
          "error)\n") +
      std::string(kCurrencyUsage) + std::string(kSourceUsage);
  return player_command("stats", usage, argc, argv, stats_report);
}

int opponents_command(int argc, char** argv) {
  static const std::string usage =
      std::string(
          "usage: feltwise-cli opponents [--min-hands N] [--currency CODE] [--db PATH | "
          "FILE|FOLDER...]\n"
          "\n"
          "Prints a JSON array with the statistics of every player other than the hands' owner,\n"
          "most hands first.\n"
          "  --min-hands N    leave out players with fewer hands (default 1)\n") +
      std::string(kCurrencyUsage) + std::string(kSourceUsage);
  int64_t min_hands = 1;
  std::string currency;
  HandSource source;
  const auto take_min = [&](const std::string& v) -> std::string {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), min_hands);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || min_hands < 0)
      return "--min-hands needs a whole number of at least 0, not '" + v + "'";
    return "";
  };
  if (std::optional<int> done =
          read_args("opponents", usage, argc, argv,
                    {{"--min-hands", take_min}, currency_option(currency)}, source))
    return *done;
  std::string error;
  const std::optional<std::vector<feltwise::Hand>> hands = load_source(source, error);
  if (!hands) return fail("opponents", error);
  const CountedHands counted = in_currency(*hands, currency);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  const std::string hero = feltwise::choose_hero("", counted.hands);
  for (const feltwise::PlayerStats& s :
       feltwise::opponent_stats(counted.hands, hero, min_hands, counted.money))
    out.push_back(feltwise::to_json(s));
  print_json(out);
  return 0;
}

int detail_command(int argc, char** argv) {
  static const std::string usage =
      std::string(
          "usage: feltwise-cli detail --player NAME [--currency CODE] [--db PATH | "
          "FILE|FOLDER...]\n"
          "\n"
          "Prints the player's full profile as one JSON object: overall statistics, preflop\n"
          "numbers per position, per-street actions and postflop lines, and steals.\n"
          "  --player NAME    the screen name, as stored (a name seated in no hand is an error)\n"
          "  --currency CODE  only the hands of this currency (USD, EUR …, any case)\n") +
      std::string(kSourceUsage);
  return player_command("detail", usage, argc, argv, detail_report);
}
