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

// "--name value" or "--name=value" at argv[i]: the value (stepping i past it), or nothing when
// argv[i] is not this option. Sets `missing` when the value is absent.
std::optional<std::string> option_value(int argc, char** argv, int& i, std::string_view name,
                                        bool& missing) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) {
      missing = true;
      return std::string();
    }
    return std::string(argv[++i]);
  }
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
    return std::string(arg.substr(name.size() + 1));
  return std::nullopt;
}

// Reads the command line of `command`: "--help", the option `option` (its value handed to
// `take`, which returns an error text or "") and the hand source. Returns the exit code to end
// with (0 after the usage, 2 after a printed error), or nothing to go on.
std::optional<int> read_args(std::string_view command, const std::string& usage, int argc,
                             char** argv, std::string_view option,
                             const std::function<std::string(const std::string&)>& take,
                             HandSource& source) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
    bool missing = false;
    if (std::optional<std::string> v = option_value(argc, argv, i, option, missing)) {
      const std::string error = missing ? std::string(option) + " needs a value" : take(*v);
      if (!error.empty()) return fail(command, error);
      continue;
    }
    std::string error;
    if (!take_source_arg(argc, argv, i, source, error))
      return fail(command, "unknown option '" + std::string(arg) + "' (try --help)");
    if (!error.empty()) return fail(command, error);
  }
  return std::nullopt;
}

// Runs a command of the form "COMMAND --player NAME [--db PATH | FILE...]": reads the command
// line, loads the hands and prints `report` of them for the player.
int player_command(std::string_view command, const std::string& usage, int argc, char** argv,
                   nlohmann::ordered_json (*report)(feltwise::HandList, std::string_view)) {
  std::optional<std::string> player;
  HandSource source;
  const auto take_player = [&](const std::string& v) -> std::string {
    if (v.empty()) return "--player needs a name";
    player = v;
    return "";
  };
  if (std::optional<int> done = read_args(command, usage, argc, argv, "--player", take_player, source))
    return *done;
  if (!player) return fail(command, "--player NAME is required (try --help)");
  std::string error;
  const std::optional<std::vector<feltwise::Hand>> hands = load_source(source, error);
  if (!hands) return fail(command, error);
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(*hands);
  print_json(report(refs, *player));
  return 0;
}

nlohmann::ordered_json stats_report(feltwise::HandList hands, std::string_view player) {
  return feltwise::to_json(feltwise::compute_player_stats(hands, player));
}

}  // namespace

int stats_command(int argc, char** argv) {
  static const std::string usage = std::string(
      "usage: feltwise-cli stats --player NAME [--db PATH | FILE|FOLDER...]\n"
      "\n"
      "Prints the player's statistics over the hands as one JSON object.\n"
      "  --player NAME    the screen name\n") + std::string(kSourceUsage);
  return player_command("stats", usage, argc, argv, stats_report);
}

int opponents_command(int argc, char** argv) {
  static const std::string usage = std::string(
      "usage: feltwise-cli opponents [--min-hands N] [--db PATH | FILE|FOLDER...]\n"
      "\n"
      "Prints a JSON array with the statistics of every player other than the hands' owner,\n"
      "most hands first.\n"
      "  --min-hands N    leave out players with fewer hands (default 1)\n") +
      std::string(kSourceUsage);
  int64_t min_hands = 1;
  HandSource source;
  const auto take_min = [&](const std::string& v) -> std::string {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), min_hands);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || min_hands < 0)
      return "--min-hands needs a whole number of at least 0, not '" + v + "'";
    return "";
  };
  if (std::optional<int> done =
          read_args("opponents", usage, argc, argv, "--min-hands", take_min, source))
    return *done;
  std::string error;
  const std::optional<std::vector<feltwise::Hand>> hands = load_source(source, error);
  if (!hands) return fail("opponents", error);
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(*hands);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  const std::string hero = feltwise::choose_hero("", refs);
  for (const feltwise::PlayerStats& s : feltwise::opponent_stats(refs, hero, min_hands))
    out.push_back(feltwise::to_json(s));
  print_json(out);
  return 0;
}

int detail_command(int argc, char** argv) {
  static const std::string usage = std::string(
      "usage: feltwise-cli detail --player NAME [--db PATH | FILE|FOLDER...]\n"
      "\n"
      "Prints the player's full profile as one JSON object: overall statistics, preflop\n"
      "numbers per position, per-street actions and postflop lines, and steals.\n"
      "  --player NAME    the screen name\n") + std::string(kSourceUsage);
  return player_command("detail", usage, argc, argv, feltwise::player_detail);
}
