// feltwise-cli export: the hands CSV, the statistics CSV or the JSON hand records on standard
// output, written piece by piece as the export produces them.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "hand_input.h"
#include "stats/export.h"

namespace {

// The exports accepted as the first non-option argument, compared exactly, so case matters: "JSON"
// is rejected.
constexpr std::string_view kKinds[] = {"hands-csv", "stats-csv", "json"};

// Exit status 2 marks bad input; only a failed flush of the output gives 1.
int fail(const std::string& message) {
  std::fprintf(stderr, "feltwise-cli export: %s\n", message.c_str());
  return 2;
}

}  // namespace

int export_command(int argc, char** argv) {
  static const std::string usage =
      std::string(
          "usage: feltwise-cli export (hands-csv|stats-csv|json) [--hero NAME] [--db PATH | "
          "FILE|FOLDER...]\n"
          "\n"
          "  hands-csv        one row per hand, seen from the hero's side\n"
          "  stats-csv        the statistics of the hero and of every opponent, the money in one\n"
          "                   currency: the hero's most-played (only its hands' net_cents count)\n"
          "  json             every hand record, as one JSON array\n"
          "  --hero NAME      the hero, as stored (default: the first hand owner of the hands; "
          "the\n"
          "                   hands CSV leaves the hero's columns empty when there is none; a\n"
          "                   name seated in no hand is an error)\n") +
      std::string(kSourceUsage);
  std::optional<std::string> kind;
  std::optional<std::string> hero;
  HandSource source;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
    // A later --hero replaces an earlier one; substr(7) drops the "--hero=" prefix, so "--hero="
    // gives an empty name.
    if (arg == "--hero" || arg.starts_with("--hero=")) {
      if (arg == "--hero" && i + 1 >= argc) return fail("--hero needs a name");
      hero = arg == "--hero" ? std::string(argv[++i]) : std::string(arg.substr(7));
      continue;
    }
    // Only the first non-option argument names the export; every later one reaches take_source_arg
    // as a file or folder.
    if (!kind && !arg.starts_with("-")) {
      for (std::string_view k : kKinds)
        if (k == arg) kind = std::string(arg);
      if (!kind)
        return fail("unknown export '" + std::string(arg) + "' (hands-csv, stats-csv or json)");
      continue;
    }
    std::string error;
    // False means no source option matched; true with an error means "--db" without a usable path.
    if (!take_source_arg(argc, argv, i, source, error))
      return fail("unknown option '" + std::string(arg) + "' (try --help)");
    if (!error.empty()) return fail(error);
  }
  if (!kind) return fail("which export? hands-csv, stats-csv or json (try --help)");
  std::string error;
  const std::optional<std::vector<feltwise::Hand>> hands = load_source(source, error);
  if (!hands) return fail(error);
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(*hands);
  // An empty --hero skips the seat check and keeps the hero empty, so the hands CSV leaves the
  // hero's columns empty.
  if (hero && !hero->empty()) {
    if (const std::string unknown = unknown_player(refs, *hero); !unknown.empty())
      return fail(unknown);
  }
  // Without --hero, the first hand in id order with a non-empty hero names it; if no hand has one,
  // the hero stays "".
  if (!hero) {
    hero = "";
    for (const feltwise::Hand* h : refs)
      if (!h->hero().empty()) {
        hero = std::string(h->hero().str());
        break;
      }
  }
  // Each piece goes straight to stdout as the export produces it, so the whole text is never held
  // at once.
  const feltwise::TextSink sink = [](std::string_view piece) {
    std::fwrite(piece.data(), 1, piece.size(), stdout);
  };
  if (*kind == "hands-csv") {
    feltwise::export_hands_csv(refs, *hero, sink);
  } else if (*kind == "stats-csv") {
    feltwise::export_stats_csv(refs, *hero, sink);
  } else {
    feltwise::export_hands_json(refs, sink);
    // Only the JSON array gets a closing newline; the CSV exports end as their writers end them.
    std::fputc('\n', stdout);
  }
  // Buffered output can still fail here; a failed flush makes the exit status 1 after all the text
  // was handed over.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
