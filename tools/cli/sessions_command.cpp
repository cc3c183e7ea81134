// feltwise-cli sessions: the hero's play sessions (without their statistics) as JSON.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "hand/hand_list.h"
#include "hand_input.h"
#include "stats/sessions.h"

namespace {

constexpr const char* kUsage =
    "usage: feltwise-cli sessions [--hero NAME] [--currency CODE] [--db PATH | FILE|FOLDER...]\n"
    "\n"
    "Prints a JSON array of the hero's sessions, oldest first: the hands split wherever more\n"
    "than 45 minutes pass between two of his hands, each session with index, started, ended,\n"
    "hands, net_cents and bb_per_100 (a session in several currencies gives its net per\n"
    "currency, net_cents_by_currency, after bb_per_100).\n"
    "\n"
    "  --hero NAME      the player whose sessions to list, as stored (default: the hands' own\n"
    "                   hero, the first one the hands name; a name seated in no hand is an\n"
    "                   error)\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "feltwise-cli sessions: %s\n", message.c_str());
  return 2;
}

}  // namespace

int sessions_command(int argc, char** argv) {
  std::optional<std::string> hero;
  std::string currency;
  HandSource source;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      // The help text is this command's usage followed by the shared currency and source
      // paragraphs.
      std::fwrite(kCurrencyUsage.data(), 1, kCurrencyUsage.size(), stdout);
      std::fwrite(kSourceUsage.data(), 1, kSourceUsage.size(), stdout);
      return 0;
    }
    bool missing = false;
    // A returned value means argv[i] named --hero; a missing or empty value is refused.
    if (std::optional<std::string> v = option_value(argc, argv, i, "--hero", missing)) {
      if (missing || v->empty()) return fail("--hero needs a name");
      hero = std::move(*v);
      continue;
    }
    if (std::optional<std::string> v = option_value(argc, argv, i, "--currency", missing)) {
      if (missing || v->empty()) return fail("--currency needs a currency code");
      currency = std::move(*v);
      continue;
    }
    std::string error;
    // take_source_arg reports whether it consumed the argument; a non-empty error means it did but
    // the argument was bad.
    if (take_source_arg(argc, argv, i, source, error)) {
      if (!error.empty()) return fail(error);
      continue;
    }
    // Anything that neither option nor the source takes ends the command.
    return fail("unknown option '" + std::string(arg) + "'");
  }

  std::string error;
  // On failure nothing is returned and error holds the message.
  const std::optional<std::vector<feltwise::Hand>> hands = load_source(source, error);
  if (!hands) return fail(error);
  // A given hero must be seated in some loaded hand; unknown_player returns the error text, or an
  // empty string when the name is found.
  if (hero) {
    if (const std::string unknown = unknown_player(feltwise::hand_refs(*hands), *hero);
        !unknown.empty())
      return fail(unknown);
  } else {
    // Without --hero, the first non-empty hero in load order is used; if no hand names one, hero
    // stays the empty string.
    hero.emplace();
    for (const feltwise::Hand& h : *hands) {
      if (!h.hero().empty()) {
        hero = std::string(h.hero().str());
        break;
      }
    }
  }

  // The hero is chosen from all loaded hands, before this currency filter narrows the hands that
  // are grouped.
  const CountedHands counted = in_currency(*hands, currency);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // Hands are split into sessions where the hero's gap exceeds kSessionGapMinutes, with money
  // counted under the filter's scope.
  for (const feltwise::Session& s :
       feltwise::group_sessions(counted.hands, *hero, feltwise::kSessionGapMinutes, counted.money))
    out.push_back(feltwise::to_json(s, false));
  print_json(out);
  return 0;
}
